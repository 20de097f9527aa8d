// The type information of one interface, read from its dispatch table.

#include "platform/com/DispatchTables.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace tvcom {

namespace {

// A FUNCDESC with the storage it points into; ReleaseFuncDesc deletes it.
struct OwnedFuncDesc {
    // ReleaseFuncDesc casts the caller's FUNCDESC pointer straight back to OwnedFuncDesc, so
    // moving this member from offset zero would make that delete free the wrong address.
    FUNCDESC desc;                           // first member: the caller's pointer is this one
    // The ELEMDESC array that desc.lprgelemdescParam points into. It is filled completely before
    // data() is taken, so no later push_back moves it under that pointer.
    std::vector<ELEMDESC> params;
    // Pointee TYPEDESCs for by-reference parameters. Each sits behind its own unique_ptr, so its
    // address stays fixed while the vector grows, and the lptdesc fields in params stay valid.
    std::vector<std::unique_ptr<TYPEDESC>> pointees;
};

// A by-reference type becomes VT_PTR, with lptdesc naming a new pointee owned by owner; for
// example VT_BYREF|VT_I4 gives VT_PTR pointing at a VT_I4 TYPEDESC. Every other type is returned
// as it is.
TYPEDESC TypeDescOf(VARTYPE vt, OwnedFuncDesc& owner)
{
    TYPEDESC t{};
    if (vt & VT_BYREF) {
        owner.pointees.push_back(std::make_unique<TYPEDESC>());
        owner.pointees.back()->vt = VARTYPE(vt & ~VT_BYREF);
        t.vt = VT_PTR;
        t.lptdesc = owner.pointees.back().get();
    } else {
        t.vt = vt;
    }
    return t;
}

// Describes one InterfaceInfo as a dual dispatch interface. Only references to library and info
// are kept, so both must outlive every reference to this object.
class CTableTypeInfo final : public ITypeInfo {
public:
    CTableTypeInfo(const LibraryInfo& library, const InterfaceInfo& info) : m_library(library), m_info(info) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
            *ppv = static_cast<ITypeInfo*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1 in m_refs, so the creator already owns one reference without calling
    // AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP GetTypeAttr(TYPEATTR** ppTypeAttr) override
    {
        if (!ppTypeAttr)
            return E_POINTER;
        const LibraryInfo& lib = m_library;
        // The caller owns this zeroed TYPEATTR and must give it back through ReleaseTypeAttr,
        // which deletes it; fields not set below stay zero.
        auto* attr = new TYPEATTR;
        std::memset(attr, 0, sizeof(*attr));
        attr->guid = m_info.iid;
        attr->lcid = lib.lcid;
        attr->memidConstructor = MEMBERID_NIL;
        attr->memidDestructor = MEMBERID_NIL;
        attr->typekind = TKIND_DISPATCH;
        attr->cFuncs = static_cast<WORD>(m_info.funcCount);
        attr->cImplTypes = 1;
        // Seven pointer-sized slots; with 8-byte pointers that is 56 bytes.
        attr->cbSizeVft = static_cast<WORD>(7 * sizeof(void*));
        attr->cbAlignment = static_cast<WORD>(alignof(void*));
        attr->wTypeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION
                           | TYPEFLAG_FDISPATCHABLE;
        attr->wMajorVerNum = lib.majorVersion;
        attr->wMinorVerNum = lib.minorVersion;
        *ppTypeAttr = attr;
        return S_OK;
    }
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { delete pTypeAttr; }

    STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override
    {
        if (!ppFuncDesc)
            return E_POINTER;
        *ppFuncDesc = nullptr;
        // An out-of-range index returns TYPE_E_ELEMENTNOTFOUND and leaves *ppFuncDesc null.
        if (index >= static_cast<UINT>(m_info.funcCount))
            return TYPE_E_ELEMENTNOTFOUND;
        const FuncInfo& f = m_info.funcs[index];
        // One allocation holds the descriptor and all storage it points into, so ReleaseFuncDesc
        // frees everything with a single delete.
        auto* owned = new OwnedFuncDesc;
        std::memset(&owned->desc, 0, sizeof(FUNCDESC));
        for (int k = 0; k < f.paramCount; ++k) {
            ELEMDESC e{};
            e.tdesc = TypeDescOf(f.params[k].vt, *owned);
            // Every parameter is reported as an in parameter, whatever its type in the table.
            e.paramdesc.wParamFlags = PARAMFLAG_FIN;
            owned->params.push_back(e);
        }
        FUNCDESC& d = owned->desc;
        d.memid = f.dispid;
        // A method with no parameters gets a null array rather than data() of an empty vector.
        d.lprgelemdescParam = owned->params.empty() ? nullptr : owned->params.data();
        d.funckind = FUNC_DISPATCH;
        // PropGet and PropPut become the matching property kinds; every other kind is reported as
        // a plain method.
        d.invkind = f.kind == FuncKind::PropGet   ? INVOKE_PROPERTYGET
                    : f.kind == FuncKind::PropPut ? INVOKE_PROPERTYPUT
                                                  : INVOKE_FUNC;
        d.callconv = CC_STDCALL;
        d.cParams = static_cast<SHORT>(f.paramCount);
        // oVft is a byte offset: slot 7 with 8-byte pointers gives 56.
        d.oVft = static_cast<SHORT>(f.vtableSlot * static_cast<int>(sizeof(void*)));
        // A table return type of VT_EMPTY means the function returns nothing, so it is reported as
        // VT_VOID.
        d.elemdescFunc.tdesc.vt = f.retvalType == VT_EMPTY ? VARTYPE(VT_VOID) : f.retvalType;
        *ppFuncDesc = &owned->desc;
        return S_OK;
    }
    STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* pFuncDesc) override
    {
        // Only pointers that came from GetFuncDesc may be passed here; this relies on desc being
        // at offset zero of OwnedFuncDesc.
        delete reinterpret_cast<OwnedFuncDesc*>(pFuncDesc);
    }

    STDMETHODIMP GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override
    {
        // A null array is accepted when cMaxNames is 0. The member is still looked up, so the call
        // returns either S_OK with zero names or TYPE_E_ELEMENTNOTFOUND.
        if (!pcNames || (cMaxNames && !rgBstrNames))
            return E_POINTER;
        *pcNames = 0;
        const FuncInfo* f = nullptr;
        // The kinds are tried in order and the first match is kept, so a DISPID shared by a getter
        // and a setter reports the getter's names.
        for (FuncKind kind : {FuncKind::Method, FuncKind::PropGet, FuncKind::PropPut})
            if (!f)
                f = m_info.Find(memid, kind);
        if (!f)
            return TYPE_E_ELEMENTNOTFOUND;
        // The member name comes first, then the parameter names, cut off at cMaxNames; cMaxNames 2
        // on a three-parameter method gives the name and the first parameter. The caller owns each
        // BSTR.
        UINT count = 0;
        if (count < cMaxNames)
            rgBstrNames[count++] = SysAllocString(f->name);
        for (int k = 0; k < f->paramCount && count < cMaxNames; ++k)
            rgBstrNames[count++] = SysAllocString(f->params[k].name);
        *pcNames = count;
        return S_OK;
    }

    STDMETHODIMP GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override
    {
        // Forwards to the namespace-level lookup over the same table, with IID_NULL.
        return tvcom::GetIDsOfNames(m_info, IID_NULL, rgszNames, cNames, pMemId);
    }

    STDMETHODIMP Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override
    {
        // Forwards to the namespace-level table dispatcher, passing the caller's instance pointer.
        return tvcom::Invoke(m_info, pvInstance, memid, IID_NULL, wFlags, pDispParams, pVarResult,
                                 pExcepInfo, puArgErr);
    }

    STDMETHODIMP GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                  DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override
    {
        const char16_t* name = nullptr;
        const char* help = nullptr;
        // MEMBERID_NIL asks about the interface itself, which has a name but no help string.
        if (memid == MEMBERID_NIL) {
            name = m_info.name;
        } else {
            // The first function with a matching dispid wins; the loop stops as soon as name is
            // set.
            for (int i = 0; i < m_info.funcCount && !name; ++i)
                if (m_info.funcs[i].dispid == memid) {
                    name = m_info.funcs[i].name;
                    help = m_info.funcs[i].helpString;
                }
            if (!name)
                return TYPE_E_ELEMENTNOTFOUND;
        }
        if (pBstrName)
            *pBstrName = SysAllocString(name);
        if (pBstrDocString)
            *pBstrDocString = help ? BstrFromQString(QString::fromUtf8(help)) : nullptr;
        if (pdwHelpContext)
            *pdwHelpContext = 0;
        if (pBstrHelpFile)
            *pBstrHelpFile = nullptr;
        return S_OK;
    }

    STDMETHODIMP GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override
    {
        if (!pImplTypeFlags)
            return E_POINTER;
        // Only index 0 exists, the single implemented type counted in cImplTypes, and it has no
        // flags.
        if (index != 0)
            return TYPE_E_ELEMENTNOTFOUND;
        *pImplTypeFlags = 0;
        return S_OK;
    }

    // The program looks up names, DISPIDs and member lists only; references to
    // other types and the containing library are not offered.
    STDMETHODIMP GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    // No variables are described, so every index is not found, and ReleaseVarDesc below has
    // nothing to free.
    STDMETHODIMP GetVarDesc(UINT, VARDESC**) override { return TYPE_E_ELEMENTNOTFOUND; }
    STDMETHODIMP GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP_(void) ReleaseVarDesc(VARDESC*) override {}

private:
    const LibraryInfo& m_library;
    const InterfaceInfo& m_info;
    // Atomic, so AddRef and Release may run on different threads.
    std::atomic<ULONG> m_refs{1};
};

} // namespace

// The caller receives the single initial reference and must end it with Release.
ITypeInfo* CreateTypeInfo(const LibraryInfo& library, const InterfaceInfo& info)
{
    return new CTableTypeInfo(library, info);
}

} // namespace tvcom
