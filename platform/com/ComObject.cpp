/*
 * Keeps the process-wide count of live objects and the callback run when that count reaches zero.
 * It also resolves QueryInterface through an interface map and implements the class factory that
 * CComCoClass::GetClassObject hands out.
 */
#include "platform/com/ComObject.h"

#include <mutex>

namespace {
std::atomic<LONG> g_moduleLocks{0};
std::mutex g_handlerMutex;
std::function<void()> g_unlockedHandler;
} // namespace

void ComModuleLock()
{
    ++g_moduleLocks;
}

void ComModuleUnlock()
{
    // Only the decrement that reaches zero runs the handler; it is copied under the mutex and
    // called outside it, so the handler may itself call SetComModuleUnlockedHandler without
    // deadlocking.
    if (--g_moduleLocks == 0) {
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> lock(g_handlerMutex);
            handler = g_unlockedHandler;
        }
        if (handler)
            handler();
    }
}

LONG ComModuleLockCount()
{
    return g_moduleLocks.load();
}

void SetComModuleUnlockedHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_unlockedHandler = std::move(handler);
}

HRESULT ComInternalQueryInterface(void* pThis, const ComMapEntry* entries, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!entries || !entries[0].piid)
        return E_NOINTERFACE;
    const ComMapEntry* hit = nullptr;
    // IUnknown always resolves to entry 0, so every query for it returns the same pointer, which
    // COM uses as object identity.
    if (iid == IID_IUnknown) {
        hit = &entries[0];
    } else {
        for (const ComMapEntry* e = entries; e->piid; ++e) {
            if (*e->piid == iid) {
                hit = e;
                break;
            }
        }
    }
    if (!hit)
        return E_NOINTERFACE;
    // The entry's offset, added to the object's start, gives the interface's base-class subobject.
    auto* unk = reinterpret_cast<IUnknown*>(static_cast<char*>(pThis) + hit->offset);
    unk->AddRef();
    *ppv = unk;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CComClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = nullptr;
    if (!m_creator)
        return E_UNEXPECTED;
    // An aggregated object may only be asked for its inner IUnknown.
    if (pUnkOuter && riid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    return m_creator(pUnkOuter, riid, ppvObject);
}

HRESULT STDMETHODCALLTYPE CComClassFactory::LockServer(BOOL fLock)
{
    if (fLock)
        ComModuleLock();
    else
        ComModuleUnlock();
    return S_OK;
}

HRESULT CComClassFactory::Create(ComCreatorFunc creator, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The NoLock wrapper keeps a class object from counting toward the module lock.
    auto* factory = new (std::nothrow) CComObjectNoLock<CComClassFactory>();
    if (!factory)
        return E_OUTOFMEMORY;
    factory->SetCreator(creator);
    // The temporary reference keeps the factory alive through QueryInterface; if the query fails,
    // Release drops the count to 0 and deletes it, and on success only the caller's reference
    // remains.
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}
