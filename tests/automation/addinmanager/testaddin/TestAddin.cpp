// The add-ins of the manager's tests, all in one library: the last byte of
// the class id picks how the add-in behaves, the byte before numbers copies
// of it. Every call that reaches an add-in is written to one journal, which
// the tests read through TestAddinJournal.
#include "automation/sdk/TarvelinAddin.h"

#include <QThread>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace {

// BehaviourOf reads these values from the last byte of a class id. CJournalAddin compares only
// against specific members, so any byte not listed here, such as 9, records like Recording.
// Refused is handled in DllGetClassObject and AddinOnly in CreateTestAddin, so neither value
// reaches CJournalAddin's checks.
enum Behaviour : int {
    Recording = 0,
    FailingInitialize = 1,
    ThrowingInitialize = 2,
    AddinOnly = 3,
    Refused = 4,
    ThrowingEvents = 5,
    FailingEvents = 6,
    AbortingInitialize = 7,  // the process ends in OnInitialize
    CrashingConstructor = 8, // a write through a bad pointer while the add-in is made
};

// Serialises Note, TestAddinJournal and TestAddinClearJournal. Add-in calls may arrive on a thread
// other than the test's, as OnStartSimulation's worker flag records.
std::mutex g_JournalLock;
// Holds one line per call, in call order, shared by every add-in object the library makes. Each
// line starts with the session id, so the tests can tell copies apart.
QStringList g_Journal;
// Only TestAddinClearJournal sets this. Until then it is null, and every calling thread compares
// unequal to it, so OnStartSimulation reports worker=1.
QThread* g_UiThread = nullptr;

void Note(const QString& line)
{
    std::lock_guard<std::mutex> lock(g_JournalLock);
    g_Journal << line;
}

// Takes the last byte of Data4, which is the last two hex digits of the class-id string. For
// example, TestAddinClass(3, 5) gives "...-000000000005", so this returns 5 (ThrowingEvents).
int BehaviourOf(REFCLSID clsid)
{
    return clsid.Data4[7];
}

// Checks the high 16 bits of Data1. TestAddinClass(3) puts 0x7A1D0003 there, and 0x7A1D0003 >> 16
// == 0x7A1D. Every n up to 0xFFFF keeps that prefix.
bool IsTestClass(REFCLSID clsid)
{
    return clsid.Data1 >> 16 == 0x7A1D;
}

// Hands the class id from DllGetClassObject to the objects the factory makes, because the create
// function receives no class id of its own.
CLSID g_NextClass = GUID_NULL;

// Every event override funnels into Event. Event notes "<session>:<what>" and then applies the
// behaviour that was fixed when the object was made.
class CJournalAddin : public CTarvelinAddin {
public:
    // Reads the behaviour once, at construction, so it needs DllGetClassObject to have stored the
    // class id first. A later class-object request does not change an add-in that already exists.
    CJournalAddin() : m_Behaviour(BehaviourOf(g_NextClass))
    {
        // The write through a null pointer is volatile so that it is not removed. The process then
        // faults while the object is still being made.
        if (m_Behaviour == CrashingConstructor) {
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        }
    }

    // The Initialize line is noted before any behaviour acts, so throwing and aborting add-ins
    // still leave it. app=1 means m_pApp was set.
    HRESULT OnInitialize() override
    {
        Note(QStringLiteral("%1:Initialize app=%2").arg(m_lSessionID).arg(m_pApp ? 1 : 0));
        if (m_Behaviour == ThrowingInitialize)
            throw std::runtime_error("initialisation failed");
        if (m_Behaviour == AbortingInitialize)
            std::abort();
        // The lambda captures this, so a Hello command run later is noted under this add-in's
        // session id.
        AddCommand(QStringLiteral("Hello"), [this] {
            Note(QStringLiteral("%1:Hello").arg(m_lSessionID));
            return S_OK;
        });
        // A FailingInitialize add-in has already registered Hello by the time it returns E_FAIL.
        return m_Behaviour == FailingInitialize ? E_FAIL : S_OK;
    }
    // Notes the call whatever the behaviour, and never throws or fails.
    void OnUninitialize() override { Note(QStringLiteral("%1:Uninitialize").arg(m_lSessionID)); }

    STDMETHOD(OnBeforeAddinControlsLoad)() override { return Event(QStringLiteral("OnBeforeAddinControlsLoad")); }
    STDMETHOD(OnApplicationLaunched)() override { return Event(QStringLiteral("OnApplicationLaunched")); }
    STDMETHOD(OnApplicationClose)() override { return Event(QStringLiteral("OnApplicationClose")); }
    // These lines all contain "WndProc ", which is the text TestAddinEvents filters out. The name
    // is passed as it stands, so the journal shows "MianWndProc".
    STDMETHOD(MianWndProc)(LONG msg, VARIANT w, VARIANT l) override { return WndProc(u"MianWndProc", msg, w, l); }
    STDMETHOD(RibbonWndProc)(LONG msg, VARIANT w, VARIANT l) override { return WndProc(u"RibbonWndProc", msg, w, l); }
    STDMETHOD(ViewWndProc)(LONG msg, VARIANT w, VARIANT l) override { return WndProc(u"ViewWndProc", msg, w, l); }
    // The three texts are joined with '|'. Two-argument arg fills %1 to %3 in a single pass.
    STDMETHOD(OnPropertyChanged)(BSTR g, BSTR p, BSTR v) override
    {
        return Event(QStringLiteral("OnPropertyChanged %1|%2|%3").arg(Text(g), Text(p), Text(v)));
    }
    STDMETHOD(OnNewDocument)(BSTR n) override { return Event(QStringLiteral("OnNewDocument ") + Text(n)); }
    STDMETHOD(OnDocumentOpened)(BSTR p) override { return Event(QStringLiteral("OnDocumentOpened ") + Text(p)); }
    STDMETHOD(OnCloseDocument)(BSTR p) override { return Event(QStringLiteral("OnCloseDocument ") + Text(p)); }
    STDMETHOD(OnBeforeSaveDocument)(BSTR p) override { return Event(QStringLiteral("OnBeforeSaveDocument ") + Text(p)); }
    STDMETHOD(OnAfterSaveDocument)(BSTR p) override { return Event(QStringLiteral("OnAfterSaveDocument ") + Text(p)); }
    // arg(a) fills %1, then the two-string arg fills %2 and %3. For example, a=2, c="X", p="Y"
    // gives "OnActivateView 2|X|Y".
    STDMETHOD(OnActivateView)(LONG a, BSTR c, BSTR p) override
    {
        return Event(QStringLiteral("OnActivateView %1|%2|%3").arg(a).arg(Text(c), Text(p)));
    }
    STDMETHOD(OnInitializeSimulation)(LONG b3d, LONG mode, BSTR e) override
    {
        return Event(QStringLiteral("OnInitializeSimulation %1|%2|%3").arg(b3d).arg(mode).arg(Text(e)));
    }
    STDMETHOD(OnOwnerDrawCreate)() override { return Event(QStringLiteral("OnOwnerDrawCreate")); }
    STDMETHOD(OnDrawPredefinedScene)(BSTR e) override { return Event(QStringLiteral("OnDrawPredefinedScene ") + Text(e)); }
    STDMETHOD(OnDrawSimulation)() override { return Event(QStringLiteral("OnDrawSimulation")); }
    STDMETHOD(OnOwnerDrawSimulation)() override { return Event(QStringLiteral("OnOwnerDrawSimulation")); }
    STDMETHOD(OnStatusChange)(LONG c, BSTR d, BSTR x) override
    {
        return Event(QStringLiteral("OnStatusChange %1|%2|%3").arg(c).arg(Text(d), Text(x)));
    }
    STDMETHOD(OnInitializeLogFileInfo)(BSTR e) override { return Event(QStringLiteral("OnInitializeLogFileInfo ") + Text(e)); }
    STDMETHOD(OnInitializeSimulationGraph)(BSTR e) override
    {
        return Event(QStringLiteral("OnInitializeSimulationGraph ") + Text(e));
    }
    STDMETHOD(OnInitializeSimulationVideoRecording)(BSTR e) override
    {
        return Event(QStringLiteral("OnInitializeSimulationVideoRecording ") + Text(e));
    }
    // worker=1 whenever the calling thread is not the one handed to TestAddinClearJournal.
    STDMETHOD(OnStartSimulation)(BSTR e) override
    {
        const bool worker = QThread::currentThread() != g_UiThread;
        return Event(QStringLiteral("OnStartSimulation %1 worker=%2").arg(Text(e)).arg(worker ? 1 : 0));
    }
    STDMETHOD(OnStopSimulation)(BSTR e) override { return Event(QStringLiteral("OnStopSimulation ") + Text(e)); }
    // All three tree events share the Tree format: "<name> <s>|<r>|<g>|<e>".
    STDMETHOD(OnTreeNodeSelect)(LONG s, BSTR r, BSTR g, BSTR e) override { return Tree(u"OnTreeNodeSelect", s, r, g, e); }
    STDMETHOD(OnTreeNodeDblClick)(LONG s, BSTR r, BSTR g, BSTR e) override { return Tree(u"OnTreeNodeDblClick", s, r, g, e); }
    STDMETHOD(OnReloadExperiment)(LONG s, BSTR r, BSTR g, BSTR e) override { return Tree(u"OnReloadExperiment", s, r, g, e); }
    // All three snapshot events share the Snapshot format. OnDeleteAllSnapshot takes only a path
    // and goes straight to Event.
    STDMETHOD(OnActivateSnapshot)(BSTR p, BSTR g, BSTR s) override { return Snapshot(u"OnActivateSnapshot", p, g, s); }
    STDMETHOD(OnAddSnapshot)(BSTR p, BSTR g, BSTR s) override { return Snapshot(u"OnAddSnapshot", p, g, s); }
    STDMETHOD(OnDeleteSnapshot)(BSTR p, BSTR g, BSTR s) override { return Snapshot(u"OnDeleteSnapshot", p, g, s); }
    STDMETHOD(OnDeleteAllSnapshot)(BSTR p) override { return Event(QStringLiteral("OnDeleteAllSnapshot ") + Text(p)); }
    // About also goes through Event, so ThrowingEvents and FailingEvents apply to it as well.
    STDMETHOD(About)() override { return Event(QStringLiteral("About")); }

private:
    // Notes the call before throwing or failing, so the journal shows every event, including those
    // that ended in an error. All behaviours other than the two event ones return S_OK.
    HRESULT Event(const QString& what)
    {
        Note(QStringLiteral("%1:").arg(m_lSessionID) + what);
        if (m_Behaviour == ThrowingEvents)
            throw std::runtime_error("event failed");
        return m_Behaviour == FailingEvents ? E_FAIL : S_OK;
    }
    // Records the message number, w's vt, the ullVal members of both w and l, and w's ulVal, which
    // is the 32-bit member of the same union.
    HRESULT WndProc(const char16_t* name, LONG msg, const VARIANT& w, const VARIANT& l)
    {
        return Event(QStringLiteral("%1 %2|vt=%3|%4|%5|low=%6")
                         .arg(QString::fromUtf16(name))
                         .arg(msg)
                         .arg(w.vt)
                         .arg(w.ullVal)
                         .arg(l.ullVal)
                         .arg(w.ulVal));
    }
    HRESULT Tree(const char16_t* name, LONG s, BSTR r, BSTR g, BSTR e)
    {
        return Event(QStringLiteral("%1 %2|%3|%4|%5").arg(QString::fromUtf16(name)).arg(s).arg(Text(r), Text(g), Text(e)));
    }
    HRESULT Snapshot(const char16_t* name, BSTR p, BSTR g, BSTR s)
    {
        return Event(QStringLiteral("%1 %2|%3|%4").arg(QString::fromUtf16(name), Text(p), Text(g), Text(s)));
    }

    // Set only in the constructor and read by OnInitialize and Event.
    int m_Behaviour;
};

// An add-in with IAddin alone: no IDispatch, no event interface.
class CBareAddin : public CComObjectRootEx<CComSingleThreadModel>, public IAddin {
public:
    // The COM map lists IAddin alone, so a query for any other interface fails. The IDispatch
    // methods below exist only to fill IAddin's table and return E_NOTIMPL.
    BEGIN_COM_MAP(CBareAddin)
    COM_INTERFACE_ENTRY(IAddin)
    END_COM_MAP()

    STDMETHOD(Initialize)(LONG lSessionID, IMainApplication*, VARIANT) override
    {
        // The session id is stored because Uninitialize's LONG argument is ignored. If Initialize
        // never ran, the Uninitialize line shows -1.
        m_lSessionID = lSessionID;
        // The " bare" suffix separates this line from CJournalAddin's "Initialize app=" line.
        Note(QStringLiteral("%1:Initialize bare").arg(lSessionID));
        return S_OK;
    }
    STDMETHOD(Uninitialize)(LONG) override
    {
        Note(QStringLiteral("%1:Uninitialize").arg(m_lSessionID));
        return S_OK;
    }
    STDMETHOD(About)() override { return S_OK; }
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

private:
    LONG m_lSessionID = -1;
};

// AddinOnly gets CBareAddin; every other behaviour, including CrashingConstructor, gets
// CJournalAddin. Refused never gets here, because DllGetClassObject turns it away first.
HRESULT CreateTestAddin(IUnknown* outer, REFIID riid, void** ppv)
{
    if (BehaviourOf(g_NextClass) == AddinOnly)
        return tvaddin::CreateAddin<CBareAddin>(outer, riid, ppv);
    return tvaddin::CreateAddin<CJournalAddin>(outer, riid, ppv);
}

} // namespace

// *ppv is cleared before any check, so each failure after the null test leaves it null. Class ids
// without the test prefix, and Refused ones, get CLASS_E_CLASSNOTAVAILABLE.
TV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsTestClass(rclsid) || BehaviourOf(rclsid) == Refused)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The manager creates right after asking for the class object, one add-in at a time.
    g_NextClass = rclsid;
    // The factory carries no class id. Every object it makes reads g_NextClass at creation time.
    return CComClassFactory::Create(&CreateTestAddin, riid, ppv);
}

// Hands out a copy taken under the lock. Callers reach this through dlsym on a library opened with
// RTLD_NOLOAD, so it is found only once the library has been loaded.
TV_COM_EXPORT void TestAddinJournal(QStringList* out)
{
    std::lock_guard<std::mutex> lock(g_JournalLock);
    *out = g_Journal;
}

// Clearing and setting the UI thread happen in one locked step. ClearTestAddinJournal passes the
// calling thread.
TV_COM_EXPORT void TestAddinClearJournal(QThread* uiThread)
{
    std::lock_guard<std::mutex> lock(g_JournalLock);
    g_Journal.clear();
    g_UiThread = uiThread;
}
