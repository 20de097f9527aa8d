/*
 * Implements the process's COM runtime: a per-thread initialisation counter, a mutex-guarded table
 * of registered class objects, and creation by CLSID. CoGetClassObject looks first in the table,
 * then at the built-in component categories manager, then at an in-process server whose path comes
 * from the classes hive, loaded once and cached by path. CoCreateInstance asks that chain for an
 * IClassFactory and, only when no class is registered, hands local-server requests to the
 * installed activator. GUID and ProgID conversions read default values from the classes hive, and
 * returned strings are allocated with CoTaskMemAlloc.
 */
#include "platform/com/ComRuntime.h"

#include "platform/com/CatInformation.h"
#include "platform/registry/RegKey.h"

#include <QFile>
#include <QHash>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <mutex>
#include <vector>

namespace {

// Counts calls per thread only; nothing in creation checks it.
thread_local int t_initCount = 0;

// One registration: object holds a reference owned by the table, flags never carry
// REGCLS_SUSPENDED (kept in suspended instead), and used marks a single-use entry that has already
// answered.
struct ClassEntry {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
    DWORD context;
    DWORD flags;
    bool suspended;
    bool used;
};

std::mutex g_tableMutex;
// Never destroyed: the class objects registered for the life of the process
// stay held by it until the very end, and late lookups find a valid table.
std::vector<ClassEntry>& g_classTable = *new std::vector<ClassEntry>;
// Starting at 1 keeps 0, which CoRegisterClassObject writes on failure, from naming any entry.
DWORD g_nextCookie = 1;
// Guarded by g_tableMutex like the table.
LocalServerActivator g_localActivator;

std::mutex g_libraryMutex;
// Keyed by the path text exactly as read from the registry; guarded by g_libraryMutex.
QHash<QString, DllGetClassObjectFunc> g_libraries;

// Example: an entry registered for CLSCTX_LOCAL_SERVER with REGCLS_MULTIPLEUSE matches a request
// for CLSCTX_INPROC_SERVER through the second test.
bool ContextMatches(const ClassEntry& e, DWORD wanted)
{
    if (e.context & wanted)
        return true;
    // A multiple-use local-server registration also serves the process itself.
    return (e.context & CLSCTX_LOCAL_SERVER) && (e.flags & REGCLS_MULTIPLEUSE) && (wanted & CLSCTX_INPROC_SERVER);
}

// A held reference to the registered class object, or null.
IUnknown* FindRegistered(REFCLSID clsid, DWORD context)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (ClassEntry& e : g_classTable) {
        if (e.clsid != clsid || e.suspended || !ContextMatches(e, context))
            continue;
        // Neither multi-use flag set means single use: the first lookup marks the entry, and later
        // ones skip it.
        if ((e.flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) == 0) {
            if (e.used)
                continue;
            e.used = true;
        }
        // AddRef happens under the lock, so a concurrent CoRevokeClassObject cannot release the
        // object before the caller holds its own reference.
        e.object->AddRef();
        return e.object;
    }
    return nullptr;
}

QString StripQuotes(QString s)
{
    s = s.trimmed();
    // Example: "\"/opt/a.so\"" becomes /opt/a.so; a lone quote character (size 1) is left as it
    // is.
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        s = s.mid(1, s.size() - 2);
    return s;
}

HRESULT LoadInprocServer(const QString& path, DllGetClassObjectFunc* entry)
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    // Each path is loaded at most once; repeat lookups return the cached entry point.
    auto it = g_libraries.constFind(path);
    if (it != g_libraries.constEnd()) {
        *entry = it.value();
        return S_OK;
    }
    // Only a regular file is handed to the loader: it opens the file blocking, so a FIFO
    // would hold the caller until a writer comes, and a device or directory is no library.
    // (A name without a folder is looked for by the loader in the library folders.)
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('/')) {
        struct stat st {};
        if (::stat(native.constData(), &st) != 0) {
            qWarning("In-process server %s can't be loaded: %s", qPrintable(path), std::strerror(errno));
            return CO_E_DLLNOTFOUND;
        }
        if (!S_ISREG(st.st_mode)) {
            qWarning("In-process server %s can't be loaded: not a regular file", qPrintable(path));
            return CO_E_DLLNOTFOUND;
        }
    }
    void* handle = dlopen(native.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning("In-process server %s can't be loaded: %s", qPrintable(path), dlerror());
        return CO_E_DLLNOTFOUND;
    }
    void* sym = dlsym(handle, "DllGetClassObject");
    if (!sym) {
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    // Loaded servers stay in the process: objects they made may still be alive.
    auto fn = reinterpret_cast<DllGetClassObjectFunc>(sym);
    // The handle is deliberately never closed, so the cached function pointer stays valid.
    g_libraries.insert(path, fn);
    *entry = fn;
    return S_OK;
}

QString ReadDefault(const QString& path)
{
    CRegKey key;
    // A missing key or value both yield an empty string, which callers treat as absent.
    if (key.Open(HKEY_CLASSES_ROOT, path, KEY_READ) != ERROR_SUCCESS)
        return QString();
    QString value;
    if (key.QueryStringValue(QString(), value) != ERROR_SUCCESS)
        return QString();
    return value;
}

QString OleString(LPCOLESTR s)
{
    return s ? QString::fromUtf16(s) : QString();
}

LPOLESTR TaskString(const QString& s)
{
    // One extra OLECHAR holds the terminator; the caller frees the result with CoTaskMemFree, and
    // null signals allocation failure.
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((static_cast<std::size_t>(s.size()) + 1) * sizeof(OLECHAR)));
    if (!out)
        return nullptr;
    std::memcpy(out, s.utf16(), static_cast<std::size_t>(s.size()) * sizeof(OLECHAR));
    out[s.size()] = 0;
    return out;
}

} // namespace

// ---- initialisation ----------------------------------------------------------------

HRESULT CoInitialize(LPVOID pvReserved)
{
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID, DWORD)
{
    // Post-increment: only the call that finds the count at 0 returns S_OK.
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Unbalanced CoUninitialize calls cannot push the count below zero.
    if (t_initCount > 0)
        --t_initCount;
}

HRESULT OleInitialize(LPVOID pvReserved)
{
    return CoInitialize(pvReserved);
}

void OleUninitialize()
{
    CoUninitialize();
}

// ---- class table ---------------------------------------------------------------------

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags, DWORD* lpdwRegister)
{
    if (!pUnk || !lpdwRegister)
        return E_INVALIDARG;
    *lpdwRegister = 0;
    // This reference is the one CoRevokeClassObject releases.
    pUnk->AddRef();
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const DWORD cookie = g_nextCookie++;
    // The suspended bit is split out of flags so lookups test a single field and
    // CoResumeClassObjects only has to clear it.
    g_classTable.push_back({cookie, rclsid, pUnk, dwClsContext, flags & ~DWORD(REGCLS_SUSPENDED),
                            (flags & REGCLS_SUSPENDED) != 0, false});
    *lpdwRegister = cookie;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister)
{
    IUnknown* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        for (auto it = g_classTable.begin(); it != g_classTable.end(); ++it) {
            if (it->cookie == dwRegister) {
                object = it->object;
                g_classTable.erase(it);
                break;
            }
        }
    }
    // Release runs after the lock is dropped: if it destroys the object and that code re-enters
    // the table, the non-recursive mutex would otherwise deadlock.
    if (!object)
        return CO_E_OBJNOTREG;
    object->Release();
    return S_OK;
}

HRESULT CoResumeClassObjects()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    // Resumes every suspended entry at once, whoever registered it.
    for (ClassEntry& e : g_classTable)
        e.suspended = false;
    return S_OK;
}

void CoSetLocalServerActivator(LocalServerActivator activator)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_localActivator = std::move(activator);
}

// ---- creation ----------------------------------------------------------------------------

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;

    // The table reference is only borrowed for the QueryInterface; the interface the caller gets
    // is its own reference.
    if (IUnknown* registered = FindRegistered(rclsid, dwClsContext)) {
        const HRESULT hr = registered->QueryInterface(riid, ppv);
        registered->Release();
        return hr;
    }

    // The component categories manager is always served in-process, whatever the registry says.
    if (rclsid == CLSID_StdComponentCategoriesMgr && (dwClsContext & CLSCTX_SERVER))
        return CComClassFactory::Create(&CCatInformation::CreateInstance, riid, ppv);

    // A registry path is consulted only when in-process servers are allowed; an empty path falls
    // through to REGDB_E_CLASSNOTREG.
    if (dwClsContext & CLSCTX_INPROC_SERVER) {
        const QString path = ComInprocServerPath(rclsid);
        if (!path.isEmpty()) {
            DllGetClassObjectFunc entry = nullptr;
            const HRESULT hr = LoadInprocServer(path, &entry);
            if (FAILED(hr))
                return hr;
            // The server's entry point runs outside g_libraryMutex, so it may itself create
            // objects through this runtime.
            return entry(rclsid, riid, ppv);
        }
    }
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr)) {
        hr = factory->CreateInstance(pUnkOuter, riid, ppv);
        factory->Release();
        return hr;
    }
    // Only a missing class falls back to the activator; aggregation (pUnkOuter) is not passed to
    // it. Other failures return unchanged.
    if (hr == REGDB_E_CLASSNOTREG && (dwClsContext & CLSCTX_LOCAL_SERVER) && !pUnkOuter) {
        LocalServerActivator activator;
        {
            std::lock_guard<std::mutex> lock(g_tableMutex);
            // The activator is copied under the lock and called outside it, so it can call back
            // into the class table.
            activator = g_localActivator;
        }
        if (activator)
            return activator(rclsid, riid, ppv);
    }
    return hr;
}

QString ComInprocServerPath(REFCLSID clsid)
{
    return StripQuotes(ReadDefault(QStringLiteral("CLSID\\") + GuidToString(clsid) + QStringLiteral("\\InprocServer32")));
}

// ---- GUID text and ProgIDs -------------------------------------------------------------

HRESULT CLSIDFromString(const QString& text, CLSID* pclsid)
{
    if (!pclsid)
        return E_INVALIDARG;
    // Text starting with a brace must parse as a GUID; anything else is tried as a ProgID.
    if (text.startsWith(u'{')) {
        if (GuidFromString(text, *pclsid))
            return S_OK;
        return CO_E_CLASSSTRING;
    }
    return CLSIDFromProgID(text, pclsid);
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid)
{
    // A null string yields GUID_NULL with S_OK.
    if (!lpsz) {
        if (!pclsid)
            return E_INVALIDARG;
        *pclsid = GUID_NULL;
        return S_OK;
    }
    return CLSIDFromString(OleString(lpsz), pclsid);
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid)
{
    if (!piid)
        return E_INVALIDARG;
    if (!lpsz) {
        *piid = GUID_NULL;
        return S_OK;
    }
    return GuidFromString(OleString(lpsz), *piid) ? S_OK : E_INVALIDARG;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz)
{
    if (!lplpsz)
        return E_INVALIDARG;
    *lplpsz = TaskString(GuidToString(rclsid));
    return *lplpsz ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz)
{
    return StringFromCLSID(riid, lplpsz);
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
    const QString s = GuidToString(rguid);
    // cchMax must fit the text plus its terminator, and the return value counts that terminator.
    if (!lpsz || cchMax < s.size() + 1)
        return 0;
    std::memcpy(lpsz, s.utf16(), static_cast<std::size_t>(s.size()) * sizeof(OLECHAR));
    lpsz[s.size()] = 0;
    return static_cast<int>(s.size()) + 1;
}

HRESULT CLSIDFromProgID(const QString& progId, CLSID* lpclsid)
{
    if (!lpclsid)
        return E_INVALIDARG;
    // A backslash would let the name reach other registry paths than "<ProgID>\CLSID".
    if (progId.isEmpty() || progId.contains(u'\\'))
        return CO_E_CLASSSTRING;
    QString name = progId;
    // CurVer chains are short; the bound stops a loop of keys naming each other.
    for (int depth = 0; depth < 8; ++depth) {
        const QString clsidText = ReadDefault(name + QStringLiteral("\\CLSID"));
        if (!clsidText.isEmpty())
            return GuidFromString(clsidText.trimmed(), *lpclsid) ? S_OK : CO_E_CLASSSTRING;
        const QString curVer = ReadDefault(name + QStringLiteral("\\CurVer"));
        if (curVer.isEmpty() || curVer.contains(u'\\') || curVer.compare(name, Qt::CaseInsensitive) == 0)
            break;
        name = curVer;
    }
    return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid)
{
    if (!lpszProgID)
        return E_INVALIDARG;
    return CLSIDFromProgID(OleString(lpszProgID), lpclsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID)
{
    if (!lplpszProgID)
        return E_INVALIDARG;
    *lplpszProgID = nullptr;
    const QString progId = ReadDefault(QStringLiteral("CLSID\\") + GuidToString(clsid) + QStringLiteral("\\ProgID"));
    if (progId.isEmpty())
        return REGDB_E_CLASSNOTREG;
    *lplpszProgID = TaskString(progId);
    return *lplpszProgID ? S_OK : E_OUTOFMEMORY;
}
