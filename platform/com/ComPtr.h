/*
 * Manages COM interface pointers by reference count: each non-empty CComPtr owns exactly one
 * reference, taken by AddRef on construction or assignment and given back by Release on
 * destruction, reassignment or Release(). Moving transfers the reference without touching the
 * count, while Attach and Detach hand over ownership with no AddRef or Release. CComQIPtr fills
 * the same pointer by QueryInterface, so it owns whatever reference the queried object hands out.
 * The member CoCreateInstance forwards to the free runtime function with the interface ID of T.
 */
#pragma once
// Reference-counting smart pointers over COM interfaces (the class library's
// CComPtr and CComQIPtr): one reference held, released on destruction.

#include "platform/com/Interfaces.h"

#include <memory>
#include <utility>

template <class T>
class CComPtr {
public:
    T* p = nullptr;

    CComPtr() = default;
    CComPtr(std::nullptr_t) {}
    CComPtr(T* lp) : p(lp)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr()
    {
        if (p)
            p->Release();
    }
    // The new pointer is AddRef'd before the old one is released, so assigning the pointer already
    // held (count 1) goes 1 to 2 to 1 instead of freeing the object first.
    CComPtr& operator=(T* lp)
    {
        if (lp)
            lp->AddRef();
        T* old = p;
        p = lp;
        if (old)
            old->Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        // Without this check a self-move would null p through other.p and then release the
        // reference, leaving the pointer empty.
        if (this != std::addressof(other)) {
            T* old = p;
            p = other.p;
            other.p = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    operator T*() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    // For out-parameters: the pointer must be empty.
    T** operator&() { return &p; }
    explicit operator bool() const { return p != nullptr; }
    bool operator!() const { return p == nullptr; }
    void Release()
    {
        T* old = p;
        p = nullptr;
        if (old)
            old->Release();
    }
    // Takes over lp's reference without AddRef; the previously held reference is released first.
    void Attach(T* lp)
    {
        if (p)
            p->Release();
        p = lp;
    }
    // The caller now owns the reference and must Release it.
    T* Detach()
    {
        T* r = p;
        p = nullptr;
        return r;
    }
    // Hands out a new reference.
    HRESULT CopyTo(T** ppT) const
    {
        if (!ppT)
            return E_POINTER;
        *ppT = p;
        if (p)
            p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (!p)
            return E_POINTER;
        return p->QueryInterface(uuidof<Q>(), reinterpret_cast<void**>(pp));
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD ctx = 0x17 /*CLSCTX_ALL*/);
};

// Queries its interface from whatever it is given.
template <class T, const IID* piid = nullptr>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() = default;
    // Any interface pointer: queried for T (a new reference when it answers).
    template <class U>
    CComQIPtr(U* unk)
    {
        if (!unk)
            return;
        // piid, when given, selects the interface ID; otherwise the one tied to T is used.
        if constexpr (piid == nullptr)
            unk->QueryInterface(uuidof<T>(), reinterpret_cast<void**>(&this->p));
        else
            unk->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
    }
};

// Typed QueryInterface on a raw pointer.
template <class Q>
HRESULT ComQueryInterface(IUnknown* unk, Q** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    if (!unk)
        return E_POINTER;
    return unk->QueryInterface(uuidof<Q>(), reinterpret_cast<void**>(pp));
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

template <class T>
HRESULT CComPtr<T>::CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD ctx)
{
    // Refuses to overwrite a held pointer, which would otherwise lose its reference.
    if (p)
        return E_UNEXPECTED;
    return ::CoCreateInstance(clsid, outer, ctx, uuidof<T>(), reinterpret_cast<void**>(&p));
}
