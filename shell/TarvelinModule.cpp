/*
 * Keeps a process-wide table from class ID to the function that makes that class's class object,
 * and uses it to register one class object per class-table entry with COM. A class without a
 * source, or with a null one, gets a placeholder factory whose creation answers
 * CLASS_E_CLASSNOTAVAILABLE, so every table entry is still registered. The cookies are kept in
 * registration order, and withdrawal consumes them from the front. The registry updates load the
 * compiled-in registrar scripts first, then write the AppID, class and type-library entries that
 * name this executable.
 */
#include "shell/TarvelinModule.h"

#include "platform/com/ComRuntime.h"
#include "platform/registrar/Registrar.h"
#include "platform/registry/RegKey.h"
#include "resources/typelib/ClassTable.h"
#include "resources/typelib/DispatchTable.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <map>

// The registrar scripts are compiled into a static library: name them so the
// linker keeps them.
static void InitRegistrarResources()
{
    Q_INIT_RESOURCE(registrar);
}

namespace {

// Byte-wise ordering, which gives std::map a strict weak order; two IDs are the same key only when
// all their bytes match.
struct ClsidLess {
    bool operator()(const CLSID& a, const CLSID& b) const { return memcmp(&a, &b, sizeof(CLSID)) < 0; }
};

// A function-local static is built on its first call, so a SetClassObjectSource made during
// start-up finds the map constructed whatever the order in which translation units start.
std::map<CLSID, CTarvelinModule::GetClassObjectFunc, ClsidLess>& Sources()
{
    // Filled by the object model's registration at start-up (SetClassObjectSource).
    static std::map<CLSID, CTarvelinModule::GetClassObjectFunc, ClsidLess> sources;
    return sources;
}

// The creation function behind the placeholder; it clears *ppv so that a caller never reads a
// stale pointer.
HRESULT NotAvailable(IUnknown*, REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT PlaceholderClassObject(REFIID riid, void** ppv)
{
    return CComClassFactory::Create(&NotAvailable, riid, ppv);
}

} // namespace

// A later call for the same class ID replaces the earlier source.
void CTarvelinModule::SetClassObjectSource(REFCLSID clsid, GetClassObjectFunc source)
{
    Sources()[clsid] = source;
}

HRESULT CTarvelinModule::RegisterClassObjects()
{
    for (const tvtypelib::ClassEntry& entry : tvtypelib::ClassTable()) {
        auto it = Sources().find(entry.clsid);
        // A stored null source is treated like a missing one.
        GetClassObjectFunc source = it != Sources().end() && it->second ? it->second : &PlaceholderClassObject;
        IUnknown* unk = nullptr;
        HRESULT hr = source(IID_IUnknown, reinterpret_cast<void**>(&unk));
        if (FAILED(hr))
            return hr;
        DWORD cookie = 0;
        hr = CoRegisterClassObject(entry.clsid, unk, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        // CoRegisterClassObject keeps its own reference, so the one the source handed over is
        // released whether or not registration succeeded.
        unk->Release();
        if (FAILED(hr))
            return hr;
        // A cookie is stored only after a success, so m_Cookies always equals what is registered.
        m_Cookies.push_back(cookie);
    }
    return S_OK;
}

HRESULT CTarvelinModule::RevokeClassObjects()
{
    HRESULT hr = S_OK;
    size_t revoked = 0;
    for (; revoked < m_Cookies.size(); ++revoked) {
        hr = CoRevokeClassObject(m_Cookies[revoked]);
        if (FAILED(hr))
            break;
    }
    // Only the withdrawn prefix is erased, and the failing cookie stays first for a later call;
    // with three cookies and a failure on the second, one is erased and two remain.
    m_Cookies.erase(m_Cookies.begin(), m_Cookies.begin() + qsizetype(revoked));
    return hr;
}

QString CTarvelinModule::ModulePath() const
{
    return QCoreApplication::applicationFilePath();
}

HRESULT CTarvelinModule::UpdateRegistryAppId(bool bRegister)
{
    // The scripts live in a static library's resources, which must be initialised before the
    // registrar reads them.
    InitRegistrarResources();
    return tvtypelib::UpdateAppIdRegistry(bRegister);
}

HRESULT CTarvelinModule::UpdateRegistryClasses(bool bRegister)
{
    InitRegistrarResources();
    CRegistryBatch batch; // the hive is written once, at the end
    const HRESULT first = tvtypelib::UpdateClassesRegistry(ModulePath(), bRegister);
    const HRESULT hr = bRegister ? RegisterTypeLib() : UnRegisterTypeLib();
    // The type library is updated even when the class scripts failed; the earlier failure is the
    // one reported, otherwise the type library's result.
    return SUCCEEDED(first) ? hr : first;
}

HRESULT CTarvelinModule::RegisterTypeLib()
{
    // The type library is compiled into the program: its entry names the
    // program file, as a library bound into an executable's resources does.
    return tvtypelib::UpdateTypeLibRegistry(ModulePath(), true);
}

HRESULT CTarvelinModule::UnRegisterTypeLib()
{
    return tvtypelib::UpdateTypeLibRegistry(ModulePath(), false);
}
