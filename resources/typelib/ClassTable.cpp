/*
 * Holds the fixed table of the program's creatable classes and does the registration built on it.
 * Class lookup and ProgIDs come from the table, and class factories are registered with COM per
 * entry, then revoked later by their cookies. Three registry steps are written or removed
 * together: the application ID, the per-class scripts, and the type library with its interfaces.
 * Registering stops at the first failure, while unregistering goes on and reports the first
 * failure, with the first error message kept in the caller's string.
 */
#include "resources/typelib/ClassTable.h"

#include "resources/typelib/DispatchTable.h"

#include "platform/com/ComRuntime.h"
#include "platform/registrar/Registrar.h"
#include "platform/registry/RegKey.h"

namespace tvtypelib {

namespace {

// The controls' miscellaneous-status bits: recompose on resize, can't link
// inside, inside-out, activate when visible, set client site first.
constexpr DWORD kControlMiscStatus = 131473;

// FindClassEntry and RegisterClassObjects walk this array in order, and UpdateClassesRegistry runs
// each entry's script in the same order.
const ClassEntry kClasses[] = {
    {u"Addin", CLSID_Addin, IID_IAddin, 316, ":/registrar/Addin.rgs", false, 0, 0},
    {u"GraphCtrl2d", CLSID_GraphCtrl2d, IID_IGraphCtrl2d, 341, ":/registrar/GraphCtrl2d.rgs", true, 340,
     kControlMiscStatus},
    {u"ApplicationChart", CLSID_ApplicationChart, IID_IApplicationChart, 331, ":/registrar/ApplicationChart.rgs",
     false, 0, 0},
    {u"ApplicationDocument", CLSID_ApplicationDocument, IID_IApplicationDocument, 320,
     ":/registrar/ApplicationDocument.rgs", false, 0, 0},
    {u"ApplicationDocumentEvents", CLSID_ApplicationDocumentEvents, IID_IApplicationDocumentEvents, 328,
     ":/registrar/ApplicationDocumentEvents.rgs", false, 0, 0},
    {u"ApplicationSettings", CLSID_ApplicationSettings, IID_IApplicationSettings, 322,
     ":/registrar/ApplicationSettings.rgs", false, 0, 0},
    {u"ApplicationView", CLSID_ApplicationView, IID_IApplicationView, 321, ":/registrar/ApplicationView.rgs", false,
     0, 0},
    {u"ApplicationViewEvents", CLSID_ApplicationViewEvents, IID_IApplicationViewEvents, 325,
     ":/registrar/ApplicationViewEvents.rgs", false, 0, 0},
    {u"ExperimentTreeView", CLSID_ExperimentTreeView, IID_IExperimentTreeView, 335,
     ":/registrar/ExperimentTreeView.rgs", false, 0, 0},
    {u"ExperimentTreeViewEvents", CLSID_ExperimentTreeViewEvents, IID_IExperimentTreeViewEvents, 336,
     ":/registrar/ExperimentTreeViewEvents.rgs", false, 0, 0},
    {u"FileSettingsTreeView", CLSID_FileSettingsTreeView, IID_IFileSettingsTreeView, 339,
     ":/registrar/FileSettingsTreeView.rgs", false, 0, 0},
    {u"FileSettingsTreeViewEvents", CLSID_FileSettingsTreeViewEvents, IID_IFileSettingsTreeViewEvents, 338,
     ":/registrar/FileSettingsTreeViewEvents.rgs", false, 0, 0},
    {u"OpenGLView", CLSID_OpenGLView, IID_IOpenGLView, 342, ":/registrar/OpenGLView.rgs", false, 0, 0},
    {u"OpenGLViewEvents", CLSID_OpenGLViewEvents, IID_IOpenGLViewEvents, 343, ":/registrar/OpenGLViewEvents.rgs",
     false, 0, 0},
    {u"Experiment", CLSID_Experiment, IID_IExperiment, 329, ":/registrar/Experiment.rgs", false, 0, 0},
    {u"ExperimentEvents", CLSID_ExperimentEvents, IID_IExperimentEvents, 330, ":/registrar/ExperimentEvents.rgs",
     false, 0, 0},
    {u"GraphCtl", CLSID_GraphCtl, IID_IGraphCtl, 333, ":/registrar/GraphCtl.rgs", true, 332, kControlMiscStatus},
    {u"MainApplication", CLSID_MainApplication, IID_IMainApplication, 317, ":/registrar/MainApplication.rgs", false,
     0, 0},
    {u"MainApplicationEvents", CLSID_MainApplicationEvents, IID_IMainApplicationEvents, 318,
     ":/registrar/MainApplicationEvents.rgs", false, 0, 0},
    {u"MainWindow", CLSID_MainWindow, IID_IMainWindow, 319, ":/registrar/MainWindow.rgs", false, 0, 0},
    {u"MainWindowEvents", CLSID_MainWindowEvents, IID_IMainWindowEvents, 334, ":/registrar/MainWindowEvents.rgs",
     false, 0, 0},
    {u"PropertyWindow", CLSID_PropertyWindow, IID_IPropertyWindow, 324, ":/registrar/PropertyWindow.rgs", false, 0,
     0},
    {u"PropertyWindowEvents", CLSID_PropertyWindowEvents, IID_IPropertyWindowEvents, 327,
     ":/registrar/PropertyWindowEvents.rgs", false, 0, 0},
    {u"RibbonToolbar", CLSID_RibbonToolbar, IID_IRibbonToolbar, 323, ":/registrar/RibbonToolbar.rgs", false, 0, 0},
    {u"RibbonToolbarEvents", CLSID_RibbonToolbarEvents, IID_IRibbonToolbarEvents, 326,
     ":/registrar/RibbonToolbarEvents.rgs", false, 0, 0},
};

HRESULT RunScript(CRegistrar& registrar, const char* script, bool doRegister, QString* error)
{
    const QString path = QString::fromLatin1(script);
    // Fills error only while it is still empty, so when several scripts fail in one pass, the
    // first failure's path and message are kept.
    const HRESULT hr = doRegister ? registrar.RegisterResource(path) : registrar.UnregisterResource(path);
    if (FAILED(hr) && error && error->isEmpty())
        *error = path + QStringLiteral(": ") + registrar.LastError();
    return hr;
}

// Registering stops at the first failure; unregistering removes what it can
// and reports the first failure. Keeps the first failure in first and says
// whether to stop.
bool StopAfterStep(HRESULT hr, bool doRegister, HRESULT& first)
{
    // Example: while registering, a failing step sets first and returns true. While unregistering,
    // the same step sets first, if no earlier step failed, and returns false so the next step
    // still runs.
    if (SUCCEEDED(hr))
        return false;
    if (SUCCEEDED(first))
        first = hr;
    return doRegister;
}

} // namespace

QString ClassEntry::ProgID() const
{
    // Entry Addin gives its version-independent ID with ".1" appended.
    return VersionIndependentProgID() + QStringLiteral(".1");
}

QString ClassEntry::VersionIndependentProgID() const
{
    return QStringLiteral("Tarvelin.") + QString::fromUtf16(name);
}

std::span<const ClassEntry> ClassTable()
{
    return kClasses;
}

const ClassEntry* FindClassEntry(const CLSID& clsid)
{
    // Linear search over the table; a CLSID not in it gives null.
    for (const ClassEntry& e : kClasses)
        if (e.clsid == clsid)
            return &e;
    return nullptr;
}

HRESULT RegisterClassObjects(const std::function<ComCreatorFunc(const ClassEntry&)>& creatorOf, DWORD context,
                             DWORD flags, std::vector<DWORD>& cookies)
{
    for (const ClassEntry& e : kClasses) {
        // Entries with no creator, or every entry when creatorOf is empty, are skipped and get no
        // cookie.
        const ComCreatorFunc creator = creatorOf ? creatorOf(e) : nullptr;
        if (!creator)
            continue;
        CComPtr<IUnknown> factory;
        HRESULT hr = CComClassFactory::Create(creator, IID_IUnknown, reinterpret_cast<void**>(&factory));
        DWORD cookie = 0;
        if (SUCCEEDED(hr))
            hr = CoRegisterClassObject(e.clsid, factory, context, flags, &cookie);
        // On failure, the cookies of the classes already registered stay in the vector, so
        // RevokeClassObjects can still take them back.
        if (FAILED(hr))
            return hr;
        cookies.push_back(cookie);
    }
    return S_OK;
}

void RevokeClassObjects(std::vector<DWORD>& cookies)
{
    for (DWORD cookie : cookies)
        CoRevokeClassObject(cookie);
    // Cleared after revoking, so a second call revokes nothing.
    cookies.clear();
}

HRESULT UpdateAppIdRegistry(bool doRegister, QString* error)
{
    CRegistrar registrar;
    // Each APPID in the script is replaced by the application ID in string form.
    registrar.AddReplacement(QStringLiteral("APPID"), GuidToString(APPID_Tarvelin));
    return RunScript(registrar, kAppIdScript, doRegister, error);
}

HRESULT UpdateClassesRegistry(const QString& modulePath, bool doRegister, QString* error)
{
    CRegistryBatch batch; // the hive is written once, at the end
    CRegistrar registrar;
    // MODULE is the path in double quotes; MODULE_RAW is the path as it is.
    registrar.AddReplacement(QStringLiteral("MODULE"), u'"' + modulePath + u'"');
    registrar.AddReplacement(QStringLiteral("MODULE_RAW"), modulePath);
    registrar.AddReplacement(QStringLiteral("APPID"), GuidToString(APPID_Tarvelin));
    HRESULT first = S_OK;
    for (const ClassEntry& e : kClasses) {
        // OLEMISC is given this entry's status value before its script runs.
        registrar.AddReplacement(QStringLiteral("OLEMISC"), QString::number(e.miscStatus));
        if (StopAfterStep(RunScript(registrar, e.script, doRegister, error), doRegister, first))
            return first;
    }
    return first;
}

HRESULT UpdateTypeLibRegistry(const QString& modulePath, bool doRegister, QString* error)
{
    const LibraryInfo& lib = Library();
    const QString libid = GuidToString(lib.libid);
    const QString version = QStringLiteral("%1.%2").arg(lib.majorVersion).arg(lib.minorVersion);
    // For version 1.0 the key is TypeLib\{libid}\1.0, with the library ID in the form GuidToString
    // gives.
    const QString libKey = QStringLiteral("TypeLib\\") + libid + u'\\' + version;
    // The standard automation marshaler, which dual interfaces use.
    const QString marshaler = QStringLiteral("{00020424-0000-0000-C000-000000000046}");

    CRegistryBatch batch;
    LONG err = ERROR_SUCCESS;
    // Keeps the first error. ERROR_FILE_NOT_FOUND counts as success, so removing keys that are
    // already gone does not fail unregistering.
    auto note = [&err](LONG result) {
        if (err == ERROR_SUCCESS && result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
            err = result;
    };
    if (doRegister) {
        CRegKey key;
        note(key.Create(HKEY_CLASSES_ROOT, libKey));
        if (key.m_hKey) {
            note(key.SetStringValue(QString(), QString::fromUtf16(lib.name)));
            // The library's locale in hex, then the platform it was built for.
            note(key.SetKeyValue(QString::number(lib.lcid, 16) + QStringLiteral("\\win64"), modulePath));
            note(key.SetKeyValue(QStringLiteral("FLAGS"), QStringLiteral("0")));
            // HELPDIR is the module's directory: /opt/app/lib.so gives /opt/app. A path with no
            // slash, or with its only slash at the start, gives an empty value.
            const qsizetype slash = modulePath.lastIndexOf(u'/');
            note(key.SetKeyValue(QStringLiteral("HELPDIR"), slash > 0 ? modulePath.left(slash) : QString()));
        }
        // Stops at the first error, or when an interface key can't be created.
        for (int i = 0; i < lib.interfaceCount && err == ERROR_SUCCESS; ++i) {
            const InterfaceInfo& itf = *lib.interfaces[i];
            CRegKey ikey;
            note(ikey.Create(HKEY_CLASSES_ROOT, QStringLiteral("Interface\\") + GuidToString(itf.iid)));
            if (!ikey.m_hKey)
                break;
            note(ikey.SetStringValue(QString(), QString::fromUtf16(itf.name)));
            note(ikey.SetKeyValue(QStringLiteral("ProxyStubClsid32"), marshaler));
            note(ikey.SetKeyValue(QStringLiteral("ProxyStubClsid"), marshaler));
            note(ikey.SetKeyValue(QStringLiteral("TypeLib"), libid));
            note(ikey.SetKeyValue(QStringLiteral("TypeLib"), version, QStringLiteral("Version")));
        }
    } else {
        // Removes only this version's key, then removes the library ID key only if no other
        // version key or value is left under it.
        note(RegDeleteTreeW(HKEY_CLASSES_ROOT, libKey));
        CRegKey key;
        if (key.Open(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\") + libid) == ERROR_SUCCESS) {
            const bool empty = key.SubKeyNames().isEmpty() && key.ValueNames().isEmpty();
            key.Close();
            if (empty)
                note(RegDeleteKeyW(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\") + libid));
        }
        // Every interface key is tried even after an error, unlike when registering.
        for (int i = 0; i < lib.interfaceCount; ++i)
            note(RegDeleteTreeW(
                HKEY_CLASSES_ROOT, QStringLiteral("Interface\\") + GuidToString(lib.interfaces[i]->iid)));
    }
    if (err != ERROR_SUCCESS && error && error->isEmpty())
        *error = QStringLiteral("type library registration: registry error %1").arg(err);
    return err == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<std::uint32_t>(err));
}

HRESULT UpdateServerRegistry(const QString& modulePath, bool doRegister, QString* error)
{
    CRegistryBatch batch;
    HRESULT first = S_OK;
    // All three steps share one error string, so a failure in the application-ID step keeps its
    // message even if later steps fail too.
    for (int step = 0; step < 3; ++step) {
        const HRESULT hr = step == 0 ? UpdateAppIdRegistry(doRegister, error)
            : step == 1              ? UpdateClassesRegistry(modulePath, doRegister, error)
                                     : UpdateTypeLibRegistry(modulePath, doRegister, error);
        if (StopAfterStep(hr, doRegister, first))
            return first;
    }
    return first;
}

} // namespace tvtypelib
