// Event delivery: before every event each add-in object is asked anew for the
// event interface and the member is called early bound. Strings go as BSTRs
// that are freed after the call; nothing is cached between deliveries.
//
// An exception out of an add-in is caught around that add-in's call: the
// add-ins after it still hear the event, and the raising code (a paint, a
// window procedure, the worker) never sees it.

#include "automation/AddinManager.h"

#include "core/AddinEventSink.h"
#include "platform/com/BStr.h"
#include "platform/com/Variant.h"

namespace {

// A BSTR for the length of one call.
class CallString {
public:
    // Converts once at construction. Built as a temporary inside the call expression, it lives
    // until the end of that full expression, so the add-in sees a valid BSTR for the whole call
    // and the string is freed right after.
    explicit CallString(const QString& s) : m_str(BstrFromQString(s)) {}
    ~CallString() { SysFreeString(m_str); }
    // Copying is forbidden because two copies would free the same BSTR.
    CallString(const CallString&) = delete;
    CallString& operator=(const CallString&) = delete;
    // The implicit conversion lets a temporary be passed straight to a BSTR parameter.
    operator BSTR() const { return m_str; }

private:
    BSTR m_str;
};

// The window-procedure argument: VT_UI4 with the whole 64-bit value in the
// 8-byte value field and the reserved words zero.
VARIANT MessageParam(uint64_t value)
{
    // Returned by value and built anew for each add-in's call, so no add-in sees a VARIANT that
    // another one received.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI4;
    v.ullVal = value;
    return v;
}

// QueryInterface for I and one call through it; false when the add-in has no
// such interface or the call failed.
template <class I, class Call>
bool CallThrough(IAddin* addin, Call&& call)
{
    // A successful QueryInterface hands back a reference that this function owns.
    I* sink = nullptr;
    if (FAILED(addin->QueryInterface(uuidof<I>(), reinterpret_cast<void**>(&sink))) || !sink)
        return false;
    HRESULT hr = E_FAIL;
    try {
        hr = call(sink);
    } catch (...) {
        // Released before rethrowing, so an add-in that throws leaves no extra reference on its
        // object.
        sink->Release();
        // The exception travels on to Broadcast or Targeted, which turn it into a false result.
        throw;
    }
    sink->Release();
    // Any success code counts, S_FALSE included; only a failure HRESULT gives false.
    return SUCCEEDED(hr);
}

// The installed sink: every event the program raises goes to theAddinManager.
class CAddinEventDelivery final : public IAddinEventSink {
public:
    // Every override forwards its arguments unchanged to the global manager; the int results of
    // the simulation and tree-view events go back to the raiser untouched.
    void FireOnBeforeAddinControlsLoad() override { theAddinManager.FireOnBeforeAddinControlsLoad(); }
    void FireOnApplicationLaunched() override { theAddinManager.FireOnApplicationLaunched(); }
    void FireOnApplicationClose() override { theAddinManager.FireOnApplicationClose(); }
    void FireMianWndProc(int32_t m, uint64_t w, uint64_t l) override { theAddinManager.FireMianWndProc(m, w, l); }
    void FireRibbonWndProc(int32_t m, uint64_t w, uint64_t l) override
    {
        theAddinManager.FireRibbonWndProc(m, w, l);
    }
    void FireViewWndProc(int32_t m, uint64_t w, uint64_t l) override { theAddinManager.FireViewWndProc(m, w, l); }
    void FireOnPropertyChanged(const QString& g, const QString& p, const QString& v) override
    {
        theAddinManager.FireOnPropertyChanged(g, p, v);
    }
    void FireOnNewDocument(const QString& n) override { theAddinManager.FireOnNewDocument(n); }
    void FireOnDocumentOpened(const QString& p) override { theAddinManager.FireOnDocumentOpened(p); }
    void FireOnCloseDocument(const QString& p) override { theAddinManager.FireOnCloseDocument(p); }
    void FireOnBeforeSaveDocument(const QString& p) override { theAddinManager.FireOnBeforeSaveDocument(p); }
    void FireOnAfterSaveDocument(const QString& p) override { theAddinManager.FireOnAfterSaveDocument(p); }
    void FireOnActivateView(int32_t a, const QString& c, const QString& p) override
    {
        theAddinManager.FireOnActivateView(a, c, p);
    }
    void FireOnInitializeSimulation(int32_t s, int32_t b3d, int32_t mode, const QString& e) override
    {
        theAddinManager.FireOnInitializeSimulation(s, b3d, mode, e);
    }
    void FireOnOwnerDrawCreate(int32_t s) override { theAddinManager.FireOnOwnerDrawCreate(s); }
    void FireOnDrawPredefinedScene(int32_t s, const QString& e) override
    {
        theAddinManager.FireOnDrawPredefinedScene(s, e);
    }
    void FireOnDrawSimulation(int32_t s) override { theAddinManager.FireOnDrawSimulation(s); }
    void FireOnOwnerDrawSimulation(int32_t s) override { theAddinManager.FireOnOwnerDrawSimulation(s); }
    void FireOnStatusChange(int32_t c, const QString& d, const QString& x) override
    {
        theAddinManager.FireOnStatusChange(c, d, x);
    }
    void FireOnInitializeLogFileInfo(int32_t s, const QString& e) override
    {
        theAddinManager.FireOnInitializeLogFileInfo(s, e);
    }
    void FireOnInitializeSimulationGraph(int32_t s, const QString& e) override
    {
        theAddinManager.FireOnInitializeSimulationGraph(s, e);
    }
    void FireOnInitializeSimulationVideoRecording(int32_t s, const QString& e) override
    {
        theAddinManager.FireOnInitializeSimulationVideoRecording(s, e);
    }
    int FireOnStartSimulation(int32_t s, const QString& e) override
    {
        return theAddinManager.FireOnStartSimulation(s, e);
    }
    int FireOnStopSimulation(int32_t s, const QString& e) override { return theAddinManager.FireOnStopSimulation(s, e); }
    int FireOnTreeNodeSelect(int32_t s, const QString& r, const QString& g, const QString& e) override
    {
        return theAddinManager.FireOnTreeNodeSelect(s, r, g, e);
    }
    int FireOnTreeNodeDblClick(int32_t s, const QString& r, const QString& g, const QString& e) override
    {
        return theAddinManager.FireOnTreeNodeDblClick(s, r, g, e);
    }
    int FireOnReloadExperiment(int32_t s, const QString& r, const QString& g, const QString& e) override
    {
        return theAddinManager.FireOnReloadExperiment(s, r, g, e);
    }
    void FireOnActivateSnapshot(const QString& p, const QString& g, const QString& s) override
    {
        theAddinManager.FireOnActivateSnapshot(p, g, s);
    }
    void FireOnAddSnapshot(const QString& p, const QString& g, const QString& s) override
    {
        theAddinManager.FireOnAddSnapshot(p, g, s);
    }
    void FireOnDeleteSnapshot(const QString& p, const QString& g, const QString& s) override
    {
        theAddinManager.FireOnDeleteSnapshot(p, g, s);
    }
    void FireOnDeleteAllSnapshot(const QString& p) override { theAddinManager.FireOnDeleteAllSnapshot(p); }
};

// Every add-in with its load flag set and an object, in session-ID order.
// The count is read again after each add-in. An add-in that throws misses
// the rest of its own call only: the add-ins after it still hear the event.
// True when the last add-in tried answered the interface and the call
// succeeded.
template <class I, class Call>
bool Broadcast(std::vector<CAddinInfo>& addins, Call&& call)
{
    // Starts true, so the result is true when no add-in is tried. Example: add-ins 0, 1 and 2 are
    // loaded; 0 succeeds, 1 lacks the interface and 2 succeeds, giving true, since only the last
    // one tried counts. Had 2 failed, the result would be false whatever 0 and 1 did.
    bool lastOk = true;
    // Uses indexes, with the size read on every pass, rather than iterators. Records appended
    // while an add-in handles the event therefore do not invalidate the loop, and a loaded add-in
    // appended this way is reached in the same broadcast.
    for (size_t i = 0; i < addins.size(); ++i) {
        // An add-in switched off in the load table, or one without an object, is skipped and
        // leaves the result unchanged.
        if (!addins[i].m_bLoaded || !addins[i].m_pAddin)
            continue;
        try {
            lastOk = CallThrough<I>(addins[i].m_pAddin, call);
        } catch (...) {
            // The failure is recorded and the loop goes on to the next add-in.
            lastOk = false;
        }
    }
    return lastOk;
}

// Only the add-in of the session ID, whatever its load flag.
template <class I, class Call>
bool Targeted(std::vector<CAddinInfo>& addins, int32_t sessionId, Call&& call)
{
    // IDs that are negative or too large are rejected before indexing; the cast to size_t comes
    // only after the negative test.
    if (sessionId < 0 || size_t(sessionId) >= addins.size())
        return false;
    // The load flag is not consulted here: the owner hears its own events even when switched off,
    // provided it has an object.
    IAddin* addin = addins[size_t(sessionId)].m_pAddin;
    if (!addin)
        return false;
    try {
        return CallThrough<I>(addin, call);
    } catch (...) {
        // An exception out of the owner becomes false, so the paint or worker that raised the
        // event carries on.
        return false;
    }
}

} // namespace

void InstallAddinEventDelivery()
{
    // A function-local static is built on the first call and lives until the program exits. Every
    // call passes the same address, so installing again changes nothing.
    static CAddinEventDelivery delivery;
    SetAddinEventSink(&delivery);
}

// ---- broadcasts ------------------------------------------------------------------------

void CAddinManager::FireOnBeforeAddinControlsLoad()
{
    // Goes through the ribbon toolbar interface, not the application one, so only add-ins that
    // implement that interface hear it.
    Broadcast<IRibbonToolbarEvents>(m_arrAddins, [](IRibbonToolbarEvents* s) { return s->OnBeforeAddinControlsLoad(); });
}

void CAddinManager::FireOnApplicationLaunched()
{
    Broadcast<IMainApplicationEvents>(m_arrAddins, [](IMainApplicationEvents* s) { return s->OnApplicationLaunched(); });
}

void CAddinManager::FireOnApplicationClose()
{
    Broadcast<IMainApplicationEvents>(m_arrAddins, [](IMainApplicationEvents* s) { return s->OnApplicationClose(); });
}

void CAddinManager::FireMianWndProc(int32_t msg, uint64_t wParam, uint64_t lParam)
{
    // Returns at once on every window message when no add-in is recorded; Broadcast would deliver
    // nothing in that case anyway.
    if (m_arrAddins.empty())
        return;
    Broadcast<IMainWindowEvents>(m_arrAddins, [&](IMainWindowEvents* s) {
        // Each add-in gets freshly built VARIANTs that hold the full 64-bit values.
        return s->MianWndProc(msg, MessageParam(wParam), MessageParam(lParam));
    });
}

void CAddinManager::FireRibbonWndProc(int32_t msg, uint64_t wParam, uint64_t lParam)
{
    if (m_arrAddins.empty())
        return;
    Broadcast<IRibbonToolbarEvents>(m_arrAddins, [&](IRibbonToolbarEvents* s) {
        return s->RibbonWndProc(msg, MessageParam(wParam), MessageParam(lParam));
    });
}

void CAddinManager::FireViewWndProc(int32_t msg, uint64_t wParam, uint64_t lParam)
{
    if (m_arrAddins.empty())
        return;
    Broadcast<IApplicationViewEvents>(m_arrAddins, [&](IApplicationViewEvents* s) {
        return s->ViewWndProc(msg, MessageParam(wParam), MessageParam(lParam));
    });
}

void CAddinManager::FireOnPropertyChanged(const QString& group, const QString& property, const QString& value)
{
    Broadcast<IPropertyWindowEvents>(m_arrAddins, [&](IPropertyWindowEvents* s) {
        // Three BSTRs are made for each add-in and freed after its call. Each is independent, so
        // the order in which the arguments are evaluated does not matter.
        return s->OnPropertyChanged(CallString(group), CallString(property), CallString(value));
    });
}

void CAddinManager::FireOnNewDocument(const QString& documentName)
{
    Broadcast<IApplicationDocumentEvents>(
        m_arrAddins, [&](IApplicationDocumentEvents* s) { return s->OnNewDocument(CallString(documentName)); });
}

void CAddinManager::FireOnDocumentOpened(const QString& path)
{
    Broadcast<IApplicationDocumentEvents>(
        m_arrAddins, [&](IApplicationDocumentEvents* s) { return s->OnDocumentOpened(CallString(path)); });
}

void CAddinManager::FireOnCloseDocument(const QString& path)
{
    Broadcast<IApplicationDocumentEvents>(
        m_arrAddins, [&](IApplicationDocumentEvents* s) { return s->OnCloseDocument(CallString(path)); });
}

void CAddinManager::FireOnBeforeSaveDocument(const QString& path)
{
    Broadcast<IApplicationDocumentEvents>(
        m_arrAddins, [&](IApplicationDocumentEvents* s) { return s->OnBeforeSaveDocument(CallString(path)); });
}

void CAddinManager::FireOnAfterSaveDocument(const QString& path)
{
    Broadcast<IApplicationDocumentEvents>(
        m_arrAddins, [&](IApplicationDocumentEvents* s) { return s->OnAfterSaveDocument(CallString(path)); });
}

void CAddinManager::FireOnActivateView(int32_t bActivate, const QString& current, const QString& previous)
{
    // bActivate is passed through exactly as the raiser gave it.
    Broadcast<IApplicationViewEvents>(m_arrAddins, [&](IApplicationViewEvents* s) {
        return s->OnActivateView(bActivate, CallString(current), CallString(previous));
    });
}

void CAddinManager::FireOnStatusChange(int32_t statusCode, const QString& desc, const QString& extra)
{
    // Status changes go to every loaded add-in, not only to the owner of the running experiment.
    Broadcast<IExperimentEvents>(m_arrAddins, [&](IExperimentEvents* s) {
        return s->OnStatusChange(statusCode, CallString(desc), CallString(extra));
    });
}

void CAddinManager::FireOnActivateSnapshot(const QString& path, const QString& group, const QString& snapshot)
{
    Broadcast<IFileSettingsTreeViewEvents>(m_arrAddins, [&](IFileSettingsTreeViewEvents* s) {
        return s->OnActivateSnapshot(CallString(path), CallString(group), CallString(snapshot));
    });
}

void CAddinManager::FireOnAddSnapshot(const QString& path, const QString& group, const QString& snapshot)
{
    Broadcast<IFileSettingsTreeViewEvents>(m_arrAddins, [&](IFileSettingsTreeViewEvents* s) {
        return s->OnAddSnapshot(CallString(path), CallString(group), CallString(snapshot));
    });
}

void CAddinManager::FireOnDeleteSnapshot(const QString& path, const QString& group, const QString& snapshot)
{
    Broadcast<IFileSettingsTreeViewEvents>(m_arrAddins, [&](IFileSettingsTreeViewEvents* s) {
        return s->OnDeleteSnapshot(CallString(path), CallString(group), CallString(snapshot));
    });
}

void CAddinManager::FireOnDeleteAllSnapshot(const QString& path)
{
    // Carries the path alone, with no group or snapshot name.
    Broadcast<IFileSettingsTreeViewEvents>(
        m_arrAddins, [&](IFileSettingsTreeViewEvents* s) { return s->OnDeleteAllSnapshot(CallString(path)); });
}

// ---- checked broadcasts: the experiment list pane ---------------------------------------

int CAddinManager::FireOnTreeNodeSelect(int32_t sessionId, const QString& root, const QString& group,
                                        const QString& experiment)
{
    // An invalid ID returns 0 without any delivery. A valid ID only opens the gate: the event
    // still goes to every loaded add-in, each receiving the same sessionId.
    if (!IsValidSession(sessionId))
        return 0;
    // Returns 1 even when no loaded add-in has an object, because Broadcast starts true; otherwise
    // the last add-in tried decides.
    return Broadcast<IExperimentTreeViewEvents>(m_arrAddins, [&](IExperimentTreeViewEvents* s) {
        return s->OnTreeNodeSelect(sessionId, CallString(root), CallString(group), CallString(experiment));
    }) ? 1 : 0;
}

int CAddinManager::FireOnTreeNodeDblClick(int32_t sessionId, const QString& root, const QString& group,
                                          const QString& experiment)
{
    if (!IsValidSession(sessionId))
        return 0;
    // Follows the same gate and result rule as node selection.
    return Broadcast<IExperimentTreeViewEvents>(m_arrAddins, [&](IExperimentTreeViewEvents* s) {
        return s->OnTreeNodeDblClick(sessionId, CallString(root), CallString(group), CallString(experiment));
    }) ? 1 : 0;
}

int CAddinManager::FireOnReloadExperiment(int32_t sessionId, const QString& root, const QString& group,
                                          const QString& experiment)
{
    if (!IsValidSession(sessionId))
        return 0;
    // A 0 here means the ID was invalid, or the last loaded add-in tried lacked the interface,
    // failed or threw.
    return Broadcast<IExperimentTreeViewEvents>(m_arrAddins, [&](IExperimentTreeViewEvents* s) {
        return s->OnReloadExperiment(sessionId, CallString(root), CallString(group), CallString(experiment));
    }) ? 1 : 0;
}

// ---- targeted: the owner of the current experiment ---------------------------------------

void CAddinManager::FireOnInitializeSimulation(int32_t sessionId, int32_t b3DMode, int32_t visualizationMode,
                                               const QString& experiment)
{
    // Only the session's add-in gets the event. A bad ID or a missing object makes this a no-op,
    // and the result is dropped.
    Targeted<IApplicationViewEvents>(m_arrAddins, sessionId, [&](IApplicationViewEvents* s) {
        return s->OnInitializeSimulation(b3DMode, visualizationMode, CallString(experiment));
    });
}

void CAddinManager::FireOnOwnerDrawCreate(int32_t sessionId)
{
    // Called without a string argument, so the lambda captures nothing.
    Targeted<IApplicationViewEvents>(m_arrAddins, sessionId,
                                     [](IApplicationViewEvents* s) { return s->OnOwnerDrawCreate(); });
}

void CAddinManager::FireOnDrawPredefinedScene(int32_t sessionId, const QString& experiment)
{
    Targeted<IApplicationViewEvents>(m_arrAddins, sessionId, [&](IApplicationViewEvents* s) {
        // The experiment name is made into a BSTR only after the owner has answered the interface.
        return s->OnDrawPredefinedScene(CallString(experiment));
    });
}

void CAddinManager::FireOnDrawSimulation(int32_t sessionId)
{
    // Raised by painting: each call does a fresh QueryInterface and Release on the owner, and any
    // failure is silently ignored.
    Targeted<IApplicationViewEvents>(m_arrAddins, sessionId,
                                     [](IApplicationViewEvents* s) { return s->OnDrawSimulation(); });
}

void CAddinManager::FireOnOwnerDrawSimulation(int32_t sessionId)
{
    Targeted<IApplicationViewEvents>(m_arrAddins, sessionId,
                                     [](IApplicationViewEvents* s) { return s->OnOwnerDrawSimulation(); });
}

void CAddinManager::FireOnInitializeLogFileInfo(int32_t sessionId, const QString& experiment)
{
    Targeted<IExperimentEvents>(m_arrAddins, sessionId, [&](IExperimentEvents* s) {
        // Goes through the experiment interface, unlike the drawing events above, which go through
        // the view interface.
        return s->OnInitializeLogFileInfo(CallString(experiment));
    });
}

void CAddinManager::FireOnInitializeSimulationGraph(int32_t sessionId, const QString& experiment)
{
    Targeted<IExperimentEvents>(m_arrAddins, sessionId, [&](IExperimentEvents* s) {
        return s->OnInitializeSimulationGraph(CallString(experiment));
    });
}

void CAddinManager::FireOnInitializeSimulationVideoRecording(int32_t sessionId, const QString& experiment)
{
    Targeted<IExperimentEvents>(m_arrAddins, sessionId, [&](IExperimentEvents* s) {
        return s->OnInitializeSimulationVideoRecording(CallString(experiment));
    });
}

int CAddinManager::FireOnStartSimulation(int32_t sessionId, const QString& experiment)
{
    // On the simulation worker: the add-in's run happens inside this call.
    return Targeted<IExperimentEvents>(m_arrAddins, sessionId, [&](IExperimentEvents* s) {
        // Gives 1 only when the owner has an object, answers IExperimentEvents and its call
        // succeeds. A bad ID, a missing interface, a failure or an exception each give 0.
        return s->OnStartSimulation(CallString(experiment));
    }) ? 1 : 0;
}

int CAddinManager::FireOnStopSimulation(int32_t sessionId, const QString& experiment)
{
    return Targeted<IExperimentEvents>(m_arrAddins, sessionId, [&](IExperimentEvents* s) {
        // Follows the same result rule as start and reaches the owner whatever its load flag says.
        return s->OnStopSimulation(CallString(experiment));
    }) ? 1 : 0;
}
