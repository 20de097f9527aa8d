#pragma once
// A GUID enumerator over a fixed list (IEnumGUID = IEnumCLSID = IEnumCATID).

#include "platform/com/ComObject.h"

#include <vector>

class CEnumGUID : public CComObjectRootEx<CComMultiThreadModel>, public IEnumGUID {
public:
    BEGIN_COM_MAP(CEnumGUID)
    COM_INTERFACE_ENTRY(IEnumGUID)
    END_COM_MAP()

    // A new enumerator (one reference) over the list.
    static HRESULT Create(std::vector<GUID> items, IEnumGUID** ppenum);

    STDMETHOD(Next)(ULONG celt, GUID* rgelt, ULONG* pceltFetched) override;
    STDMETHOD(Skip)(ULONG celt) override;
    STDMETHOD(Reset)() override;
    STDMETHOD(Clone)(IEnumGUID** ppenum) override;

private:
    std::vector<GUID> m_items;
    std::size_t m_pos = 0;
};
