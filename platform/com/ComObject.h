#pragma once
// Building blocks for COM objects (after the class library's ATL): a root
// class with the reference count, an interface map that drives
// QueryInterface, the concrete object wrappers for a class created alone
// (CComObject) or inside an outer object (CComAggObject), the class object
// (CComClassFactory) and the co-class helper.
//
//   class CMainWindow : public CComObjectRootEx<CComSingleThreadModel>,
//                       public CComCoClass<CMainWindow, &CLSID_MainWindow>,
//                       public IMainWindow {
//   public:
//       BEGIN_COM_MAP(CMainWindow)
//           COM_INTERFACE_ENTRY(IMainWindow)
//           COM_INTERFACE_ENTRY(IDispatch)
//       END_COM_MAP()
//       ...
//   };
//
// The first map entry also answers for IUnknown. Every live object made by
// CComObject/CComAggObject holds the module lock (the process's "objects
// alive" count); class objects do not.

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

#include <atomic>
#include <functional>
#include <new>

// ---- Module lock --------------------------------------------------------------

void ComModuleLock();
void ComModuleUnlock();
LONG ComModuleLockCount();
// Called (on the unlocking thread) whenever the count drops back to 0; a
// process started for a COM client uses it to end when its last object goes.
void SetComModuleUnlockedHandler(std::function<void()> handler);

// ---- Interface map --------------------------------------------------------------

struct ComMapEntry {
    const IID* piid;          // null ends the map
    std::ptrdiff_t offset;    // of the interface inside the object
};

// QueryInterface over a map: IUnknown gives the first entry. A reference is
// added through the interface handed out.
HRESULT ComInternalQueryInterface(void* pThis, const ComMapEntry* entries, REFIID iid, void** ppv);

template <class Base, class Derived>
std::ptrdiff_t ComOffsetOfClass()
{
    Derived* d = reinterpret_cast<Derived*>(0x10000);
    return reinterpret_cast<char*>(static_cast<Base*>(d)) - reinterpret_cast<char*>(d);
}
template <class Base, class Branch, class Derived>
std::ptrdiff_t ComOffsetOfClass2()
{
    Derived* d = reinterpret_cast<Derived*>(0x10000);
    return reinterpret_cast<char*>(static_cast<Base*>(static_cast<Branch*>(d))) - reinterpret_cast<char*>(d);
}

#define BEGIN_COM_MAP(x)                                                                           \
public:                                                                                            \
    using _ComMapClass = x;                                                                        \
    static const ComMapEntry* _GetEntries()                                                        \
    {                                                                                              \
        static const ComMapEntry _entries[] = {
// The interface itf, a base class of the object.
#define COM_INTERFACE_ENTRY(itf) {&uuidof<itf>(), ComOffsetOfClass<itf, _ComMapClass>()},
// The interface under another IID.
#define COM_INTERFACE_ENTRY_IID(iid, itf) {&(iid), ComOffsetOfClass<itf, _ComMapClass>()},
// itf reached through base `branch` (e.g. IDispatch when several bases derive from it).
#define COM_INTERFACE_ENTRY2(itf, branch) {&uuidof<itf>(), ComOffsetOfClass2<itf, branch, _ComMapClass>()},
#define END_COM_MAP()                                                                              \
    {nullptr, 0}                                                                                   \
    }                                                                                              \
    ;                                                                                              \
    return _entries;                                                                               \
    }                                                                                              \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppv)                                        \
    {                                                                                              \
        return ComInternalQueryInterface(this, _GetEntries(), iid, ppv);                           \
    }                                                                                              \
    IUnknown* GetUnknown()                                                                         \
    {                                                                                              \
        return reinterpret_cast<IUnknown*>(reinterpret_cast<char*>(this) + _GetEntries()[0].offset); \
    }                                                                                              \
    STDMETHOD_(ULONG, AddRef)() override = 0;                                                      \
    STDMETHOD_(ULONG, Release)() override = 0;                                                     \
    STDMETHOD(QueryInterface)(REFIID, void**) override = 0;

// A class that refuses to be aggregated (its factory answers CLASS_E_NOAGGREGATION).
#define DECLARE_NOT_AGGREGATABLE(x) static constexpr bool kComAggregatable = false;

// ---- Object roots ---------------------------------------------------------------

struct CComSingleThreadModel {};
struct CComMultiThreadModel {};

class CComObjectRootBase {
public:
    static constexpr bool kComAggregatable = true;

    // Hooks for the object: after construction (a failure destroys the new
    // object) and before destruction.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    ULONG InternalAddRef() { return static_cast<ULONG>(++m_dwRef); }
    ULONG InternalRelease() { return static_cast<ULONG>(--m_dwRef); }
    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** ppv) { return m_pOuterUnknown->QueryInterface(iid, ppv); }
    // The outer object when aggregated, else null.
    IUnknown* GetOuterUnknown() const { return m_pOuterUnknown; }

    std::atomic<LONG> m_dwRef{0};
    IUnknown* m_pOuterUnknown = nullptr;
};

// Both threading models count atomically; the parameter names the model the
// class was written for.
template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
};
using CComObjectRoot = CComObjectRootEx<CComSingleThreadModel>;

// ---- Concrete objects -------------------------------------------------------------

// An object created alone.
template <class Base>
class CComObject final : public Base {
public:
    CComObject() { ComModuleLock(); }
    ~CComObject()
    {
        this->m_dwRef = 1; // a stray AddRef/Release pair in FinalRelease must not delete twice
        this->FinalRelease();
        ComModuleUnlock();
    }
    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG l = this->InternalRelease();
        if (l == 0)
            delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override { return this->_InternalQueryInterface(iid, ppv); }

    // A new object with no reference held (count 0), FinalConstruct run.
    static HRESULT CreateInstance(CComObject<Base>** pp)
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        auto* p = new (std::nothrow) CComObject<Base>();
        if (!p)
            return E_OUTOFMEMORY;
        p->InternalAddRef();
        const HRESULT hr = p->FinalConstruct();
        p->InternalRelease();
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        *pp = p;
        return S_OK;
    }
};

// Like CComObject but does not hold the module lock (class objects).
template <class Base>
class CComObjectNoLock final : public Base {
public:
    ~CComObjectNoLock()
    {
        this->m_dwRef = 1;
        this->FinalRelease();
    }
    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG l = this->InternalRelease();
        if (l == 0)
            delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override { return this->_InternalQueryInterface(iid, ppv); }
};

// The inner part of an aggregated object: its interfaces delegate IUnknown to the outer object.
template <class Base>
class CComContainedObject : public Base {
public:
    explicit CComContainedObject(IUnknown* outer) { this->m_pOuterUnknown = outer; }
    STDMETHOD_(ULONG, AddRef)() override { return this->OuterAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return this->OuterRelease(); }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override { return this->OuterQueryInterface(iid, ppv); }
};

// An object created inside an outer object. This wrapper is the inner
// (non-delegating) IUnknown that the outer object keeps; every other
// interface delegates to the outer object.
template <class Base>
class CComAggObject final : public IUnknown {
public:
    explicit CComAggObject(IUnknown* outer) : m_contained(outer) { ComModuleLock(); }
    ~CComAggObject()
    {
        m_dwRef = 1;
        m_contained.FinalRelease();
        ComModuleUnlock();
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++m_dwRef); }
    STDMETHOD_(ULONG, Release)() override
    {
        const LONG l = --m_dwRef;
        if (l == 0)
            delete this;
        return static_cast<ULONG>(l);
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (iid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, ppv);
    }
    static HRESULT CreateInstance(IUnknown* outer, CComAggObject<Base>** pp)
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (!outer)
            return E_INVALIDARG;
        auto* p = new (std::nothrow) CComAggObject<Base>(outer);
        if (!p)
            return E_OUTOFMEMORY;
        p->AddRef();
        const HRESULT hr = p->m_contained.FinalConstruct();
        p->m_dwRef--;
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        *pp = p;
        return S_OK;
    }

    CComContainedObject<Base> m_contained;
    std::atomic<LONG> m_dwRef{0};
};

// ---- Creation and class objects ---------------------------------------------------

using ComCreatorFunc = HRESULT (*)(IUnknown* pUnkOuter, REFIID riid, void** ppv);

// Creates T alone or, with an outer object, aggregated (then only IUnknown may be asked for).
template <class T>
struct CComCreator {
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer) {
            if constexpr (!T::kComAggregatable) {
                return CLASS_E_NOAGGREGATION;
            } else {
                if (riid != IID_IUnknown)
                    return CLASS_E_NOAGGREGATION;
                CComAggObject<T>* p = nullptr;
                HRESULT hr = CComAggObject<T>::CreateInstance(outer, &p);
                if (FAILED(hr))
                    return hr;
                p->AddRef();
                hr = p->QueryInterface(riid, ppv);
                p->Release();
                return hr;
            }
        }
        CComObject<T>* p = nullptr;
        HRESULT hr = CComObject<T>::CreateInstance(&p);
        if (FAILED(hr))
            return hr;
        p->AddRef();
        hr = p->QueryInterface(riid, ppv);
        p->Release();
        return hr;
    }
};

// The standard class object: makes instances through a creator function.
class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComMultiThreadModel> {
public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    void SetCreator(ComCreatorFunc creator) { m_creator = creator; }

    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    STDMETHOD(LockServer)(BOOL fLock) override;

    // A new class object (one reference, handed out as riid).
    static HRESULT Create(ComCreatorFunc creator, REFIID riid, void** ppv);

private:
    ComCreatorFunc m_creator = nullptr;
};

// Co-class helper: the class's CLSID, creation and its class object.
template <class T, const CLSID* pclsid = &GUID_NULL>
class CComCoClass {
public:
    static const CLSID& GetObjectCLSID() { return *pclsid; }
    static HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
    {
        return CComCreator<T>::CreateInstance(pUnkOuter, riid, ppv);
    }
    template <class Q>
    static HRESULT CreateInstance(Q** pp)
    {
        return CreateInstance(nullptr, uuidof<Q>(), reinterpret_cast<void**>(pp));
    }
    static HRESULT GetClassObject(REFIID riid, void** ppv)
    {
        return CComClassFactory::Create(&CComCoClass::CreateInstance, riid, ppv);
    }
    // Records an error object for the caller (source: the class's ProgID)
    // and returns hRes, for a member that refuses a call.
    static HRESULT Error(const QString& description, REFIID iid = GUID_NULL, HRESULT hRes = DISP_E_EXCEPTION)
    {
        return AtlReportError(*pclsid, description, iid, hRes);
    }
};
