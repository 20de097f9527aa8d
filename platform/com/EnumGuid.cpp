/*
 * Serves a GUID list in batches. Create hands over the list and one reference, Next copies from
 * the cursor m_pos, Skip and Reset move that cursor, and Clone copies both list and cursor into an
 * independent enumerator.
 */
#include "platform/com/EnumGuid.h"

HRESULT CEnumGUID::Create(std::vector<GUID> items, IEnumGUID** ppenum)
{
    if (!ppenum)
        return E_POINTER;
    *ppenum = nullptr;
    CComObject<CEnumGUID>* e = nullptr;
    const HRESULT hr = CComObject<CEnumGUID>::CreateInstance(&e);
    if (FAILED(hr))
        return hr;
    e->m_items = std::move(items);
    e->AddRef();
    *ppenum = e;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumGUID::Next(ULONG celt, GUID* rgelt, ULONG* pceltFetched)
{
    if (!rgelt || (celt > 1 && !pceltFetched))
        return E_POINTER;
    ULONG n = 0;
    // Stops at whichever comes first, celt copied or the list's end: asking for 3 with 2 left
    // copies 2, reports 2 and returns S_FALSE.
    while (n < celt && m_pos < m_items.size())
        rgelt[n++] = m_items[m_pos++];
    if (pceltFetched)
        *pceltFetched = n;
    return n == celt ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumGUID::Skip(ULONG celt)
{
    const std::size_t left = m_items.size() - m_pos;
    // A skip past the end parks the cursor at the end instead of failing, so a later Next fetches
    // nothing.
    if (celt > left) {
        m_pos = m_items.size();
        return S_FALSE;
    }
    m_pos += celt;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumGUID::Reset()
{
    m_pos = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumGUID::Clone(IEnumGUID** ppenum)
{
    IEnumGUID* e = nullptr;
    const HRESULT hr = Create(m_items, &e);
    if (FAILED(hr))
        return hr;
    static_cast<CEnumGUID*>(e)->m_pos = m_pos;
    *ppenum = e;
    return S_OK;
}
