#pragma once
// CTarvelinAddin: the base class of a Tarvelin add-in. An add-in derives one
// class from it, overrides the events it cares about, names its ribbon
// methods with AddCommand, and ends its source with
//
//   TARVELIN_ADDIN(CMyAddin, "My add-in")
//
// which exports the library's entry points: DllGetClassObject (the program
// creates the add-in through it) and DllRegisterServer / DllUnregisterServer
// (called by tarvelin-regaddin to enter the add-in in the classes hive under
// the program's add-in category, or to take it out again). The class id
// comes from the build: tarvelin_add_addin in cmake/TarvelinAddin.cmake
// (its CLSID argument, or one made from the add-in's name and folder).
//
// Every event member answers S_OK and does nothing until overridden;
// GetControlStatus answers E_NOTIMPL (the control keeps its state).
// OnStartSimulation comes on the simulation worker thread, every other call
// on the user-interface thread.

#include "platform/com/ComObject.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Variant.h"
#include "platform/registry/RegKey.h"
#include "resources/typelib/Tarvelin.h"

#include <QString>

#include <dlfcn.h>

#include <functional>
#include <vector>

#ifndef TARVELIN_ADDIN_CATEGORY
// The program's add-in category.
#define TARVELIN_ADDIN_CATEGORY "{66EBC8D5-A4D0-48C4-978B-55D1B34E157B}"
#endif

class CTarvelinAddin : public CComObjectRootEx<CComSingleThreadModel>,
                       public IAddin,
                       public IMainApplicationEvents,
                       public IMainWindowEvents,
                       public IRibbonToolbarEvents,
                       public IPropertyWindowEvents,
                       public IApplicationDocumentEvents,
                       public IApplicationViewEvents,
                       public IExperimentEvents,
                       public IExperimentTreeViewEvents,
                       public IFileSettingsTreeViewEvents,
                       public IOpenGLViewEvents {
public:
    BEGIN_COM_MAP(CTarvelinAddin)
    COM_INTERFACE_ENTRY(IAddin)
    COM_INTERFACE_ENTRY2(IDispatch, IAddin)
    COM_INTERFACE_ENTRY(IMainApplicationEvents)
    COM_INTERFACE_ENTRY(IMainWindowEvents)
    COM_INTERFACE_ENTRY(IRibbonToolbarEvents)
    COM_INTERFACE_ENTRY(IPropertyWindowEvents)
    COM_INTERFACE_ENTRY(IApplicationDocumentEvents)
    COM_INTERFACE_ENTRY(IApplicationViewEvents)
    COM_INTERFACE_ENTRY(IExperimentEvents)
    COM_INTERFACE_ENTRY(IExperimentTreeViewEvents)
    COM_INTERFACE_ENTRY(IFileSettingsTreeViewEvents)
    COM_INTERFACE_ENTRY(IOpenGLViewEvents)
    END_COM_MAP()

    virtual ~CTarvelinAddin() { ReleaseApplication(); }

    // ---- what an add-in overrides -------------------------------------------
    // Right after creation; the session ID and the application object are set.
    virtual HRESULT OnInitialize() { return S_OK; }
    // When the main window closes.
    virtual void OnUninitialize() {}

    // ---- IAddin ----------------------------------------------------------------
    STDMETHOD(Initialize)(LONG lSessionID, IMainApplication* pApp, VARIANT /*bFirstTime*/) override
    {
        m_lSessionID = lSessionID;
        ReleaseApplication();
        m_pApp = pApp;
        if (m_pApp)
            m_pApp->AddRef();
        return OnInitialize();
    }
    STDMETHOD(Uninitialize)(LONG /*lSessionID*/) override
    {
        OnUninitialize();
        ReleaseApplication();
        return S_OK;
    }
    STDMETHOD(About)() override { return S_OK; }

    // ---- IDispatch: the add-in's ribbon methods by name ----------------------
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override
    {
        if (!pctinfo)
            return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** ppTInfo) override
    {
        if (ppTInfo)
            *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override
    {
        if (!rgszNames || !rgDispId || cNames == 0)
            return E_INVALIDARG;
        for (UINT i = 0; i < cNames; ++i)
            rgDispId[i] = DISPID_UNKNOWN;
        const QString wanted = rgszNames[0] ? QString::fromUtf16(rgszNames[0]) : QString();
        for (size_t i = 0; i < m_Commands.size(); ++i) {
            if (m_Commands[i].name.compare(wanted, Qt::CaseInsensitive) == 0) {
                rgDispId[0] = static_cast<DISPID>(i + 1);
                return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                      EXCEPINFO*, UINT*) override
    {
        if (dispIdMember < 1 || size_t(dispIdMember) > m_Commands.size() || !(wFlags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        if (pDispParams && pDispParams->cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        if (pVarResult)
            VariantInit(pVarResult);
        return m_Commands[size_t(dispIdMember - 1)].run();
    }

    // ---- events (override what the add-in needs) ------------------------------
    STDMETHOD(OnApplicationLaunched)() override { return S_OK; }
    STDMETHOD(OnApplicationClose)() override { return S_OK; }
    STDMETHOD(MianWndProc)(LONG, VARIANT, VARIANT) override { return S_OK; }
    STDMETHOD(OnBeforeAddinControlsLoad)() override { return S_OK; }
    STDMETHOD(OnAfterAddinControlsLoad)() override { return S_OK; }
    STDMETHOD(GetControlStatus)(BSTR, LONG*) override { return E_NOTIMPL; }
    STDMETHOD(RibbonWndProc)(LONG, VARIANT, VARIANT) override { return S_OK; }
    STDMETHOD(OnPropertyChanged)(BSTR, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnNewDocument)(BSTR) override { return S_OK; }
    STDMETHOD(OnDocumentOpened)(BSTR) override { return S_OK; }
    STDMETHOD(OnCloseDocument)(BSTR) override { return S_OK; }
    STDMETHOD(OnBeforeSaveDocument)(BSTR) override { return S_OK; }
    STDMETHOD(OnAfterSaveDocument)(BSTR) override { return S_OK; }
    STDMETHOD(OnDrawSimulation)() override { return S_OK; }
    STDMETHOD(OnInitializeSimulation)(LONG, LONG, BSTR) override { return S_OK; }
    STDMETHOD(OnDrawPredefinedScene)(BSTR) override { return S_OK; }
    STDMETHOD(OnOwnerDrawSimulation)() override { return S_OK; }
    STDMETHOD(OnOwnerDrawCreate)() override { return S_OK; }
    STDMETHOD(ViewWndProc)(LONG, VARIANT, VARIANT) override { return S_OK; }
    STDMETHOD(OnActivateView)(LONG, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnStartSimulation)(BSTR) override { return S_OK; }
    STDMETHOD(OnStopSimulation)(BSTR) override { return S_OK; }
    STDMETHOD(OnStatusChange)(LONG, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnError)(LONG, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnInitializeLogFileInfo)(BSTR) override { return S_OK; }
    STDMETHOD(OnInitializeSimulationGraph)(BSTR) override { return S_OK; }
    STDMETHOD(OnInitializeSimulationVideoRecording)(BSTR) override { return S_OK; }
    STDMETHOD(OnTreeNodeSelect)(LONG, BSTR, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnTreeNodeDblClick)(LONG, BSTR, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnReloadExperiment)(LONG, BSTR, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnActivateSnapshot)(BSTR, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnAddSnapshot)(BSTR, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnDeleteSnapshot)(BSTR, BSTR, BSTR) override { return S_OK; }
    STDMETHOD(OnDeleteAllSnapshot)(BSTR) override { return S_OK; }
    STDMETHOD(OnEvent)(LONG, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT) override { return S_OK; }

protected:
    // A method the ribbon can run by name (customUI "onAction"/"onChange").
    void AddCommand(const QString& name, std::function<HRESULT()> run) { m_Commands.push_back({name, std::move(run)}); }

    // An object of the program's type library, created in-process
    // (ExperimentTreeView, Experiment, ApplicationView, ...). Null on failure.
    template <class I>
    static I* CreateHostObject(REFCLSID clsid)
    {
        I* object = nullptr;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<I>(), reinterpret_cast<void**>(&object))))
            return nullptr;
        return object;
    }

    static QString Text(BSTR s) { return QStringFromBstr(s); }

    LONG m_lSessionID = -1;
    IMainApplication* m_pApp = nullptr;

private:
    void ReleaseApplication()
    {
        if (m_pApp) {
            IMainApplication* app = m_pApp;
            m_pApp = nullptr;
            app->Release();
        }
    }

    struct Command {
        QString name;
        std::function<HRESULT()> run;
    };
    std::vector<Command> m_Commands;
};

namespace tvaddin {

// The class id the build gave the add-in.
inline CLSID ClassId()
{
    CLSID clsid = GUID_NULL;
    GuidFromString(QStringLiteral(TARVELIN_ADDIN_CLSID), clsid);
    return clsid;
}

// The file of this library (any address inside it finds it).
inline QString ModulePath(const void* inside)
{
    Dl_info info{};
    if (!dladdr(inside, &info) || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

// Makes the add-in object and hands out riid; an add-in is never aggregated.
template <class T>
HRESULT CreateAddin(IUnknown* outer, REFIID riid, void** ppv)
{
    if (outer && ppv) {
        *ppv = nullptr;
        return CLASS_E_NOAGGREGATION;
    }
    return CComCreator<T>::CreateInstance(nullptr, riid, ppv);
}

template <class T>
HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (rclsid != ClassId())
        return CLASS_E_CLASSNOTAVAILABLE;
    return CComClassFactory::Create(&CreateAddin<T>, riid, ppv);
}

// Enters the add-in in the classes hive (CLSID\{...} with its description,
// InprocServer32 = this library, the add-in category) or removes it.
inline HRESULT UpdateRegistry(const QString& description, const QString& modulePath, bool bRegister)
{
    constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201u);
    const QString classKey = QStringLiteral("CLSID\\") + GuidToString(ClassId());
    if (!bRegister) {
        const LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
    }
    if (modulePath.isEmpty())
        return SELFREG_E_CLASS;
    CRegistryBatch batch;
    CRegKey key;
    if (key.Create(HKEY_CLASSES_ROOT, classKey) != ERROR_SUCCESS ||
        key.SetStringValue(QString(), description) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    CRegKey server;
    if (server.Create(key, QStringLiteral("InprocServer32")) != ERROR_SUCCESS ||
        server.SetStringValue(QString(), modulePath) != ERROR_SUCCESS ||
        server.SetStringValue(QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    CRegKey category;
    if (category.Create(key, QStringLiteral("Implemented Categories\\") + QStringLiteral(TARVELIN_ADDIN_CATEGORY)) !=
        ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    return S_OK;
}

} // namespace tvaddin

// The entry points of an add-in library whose add-in class is Class.
#define TARVELIN_ADDIN(Class, Description)                                                         \
    TV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)             \
    {                                                                                              \
        return tvaddin::GetClassObject<Class>(rclsid, riid, ppv);                                  \
    }                                                                                              \
    TV_COM_EXPORT HRESULT DllRegisterServer()                                                      \
    {                                                                                              \
        return tvaddin::UpdateRegistry(QStringLiteral(Description),                                \
                                       tvaddin::ModulePath(reinterpret_cast<const void*>(&DllGetClassObject)), \
                                       true);                                                      \
    }                                                                                              \
    TV_COM_EXPORT HRESULT DllUnregisterServer()                                                    \
    {                                                                                              \
        return tvaddin::UpdateRegistry(QStringLiteral(Description), QString(), false);             \
    }
