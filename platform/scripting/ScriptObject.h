#pragma once
// The plumbing of the small objects the script engines make for themselves
// (and hand to the programs they run): a reference count of one thread, the
// object deleting itself when it drops to 0; QueryInterface for IUnknown and
// the interfaces the object lists, the first of them answering for IUnknown;
// dispatch objects without type information; and an enumerator over copies
// of values.

#include "platform/com/Com.h"
#include "platform/scripting/ScriptValues.h"

#include <algorithm>
#include <vector>

// An object of the interfaces First and More, deleted by its last Release.
template <class First, class... More>
class CScriptObject : public First, public More... {
public:
    virtual ~CScriptObject() = default;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == uuidof<First>())
            *ppv = static_cast<First*>(this);
        else
            ((riid == uuidof<More>() ? void(*ppv = static_cast<More*>(this)) : void()), ...);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_Ref; }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG r = --m_Ref;
        if (r == 0)
            delete this;
        return r;
    }

protected:
    ULONG m_Ref = 1;
};

// An IDispatch (with the further interfaces More) that has no type information.
template <class... More>
class CScriptDispatch : public CScriptObject<IDispatch, More...> {
public:
    STDMETHOD(GetTypeInfoCount)(UINT* p) override
    {
        if (p)
            *p = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** pp) override
    {
        if (pp)
            *pp = nullptr;
        return E_NOTIMPL;
    }
};

// Enumerates copies of its items (VARIANTs, or types built on VARIANT).
template <class Item>
class CVariantEnum final : public CScriptObject<IEnumVARIANT> {
public:
    explicit CVariantEnum(std::vector<Item> items) : m_Items(std::move(items)) {}

    STDMETHOD(Next)(ULONG celt, VARIANT* out, ULONG* fetched) override
    {
        ULONG n = 0;
        for (; n < celt && m_At < m_Items.size(); ++n, ++m_At) {
            VariantInit(&out[n]);
            VariantCopy(&out[n], &m_Items[m_At]);
        }
        if (fetched)
            *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG celt) override
    {
        m_At = std::min(m_Items.size(), m_At + celt);
        return m_At < m_Items.size() ? S_OK : S_FALSE;
    }
    STDMETHOD(Reset)() override
    {
        m_At = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(IEnumVARIANT** out) override
    {
        if (!out)
            return E_POINTER;
        auto* copy = new CVariantEnum(m_Items);
        copy->m_At = m_At;
        *out = copy;
        return S_OK;
    }

private:
    std::vector<Item> m_Items;
    size_t m_At = 0;
};
