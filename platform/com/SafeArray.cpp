/*
 * Implements SAFEARRAY storage on the C heap. Each descriptor is allocated behind a small head
 * room holding its element type, and its bounds are stored reversed so dimension 1 sits last. The
 * data is one flat block in which dimension 1 varies fastest. Element types that own strings,
 * interfaces or nested variants are copied and released one element at a time, while every other
 * type moves as raw bytes. A lock count blocks destruction, and AccessData/UnaccessData take and
 * drop a lock around direct use of pvData.
 */
#include "platform/com/SafeArray.h"

#include "platform/com/Interfaces.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// The element type is kept in a DWORD right before the descriptor, as COM
// does for arrays made with a type; the block starts 16 bytes earlier to stay aligned.
constexpr std::size_t kHeadRoom = 16;

// Every array made here carries FADF_HAVEVARTYPE because Allocate always writes the type word.
// Owning types add the bit that marks what each element holds.
USHORT FeaturesOf(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    default:
        return FADF_HAVEVARTYPE;
    }
}

VARTYPE StoredVartype(const SAFEARRAY* psa)
{
    // Reads the DWORD that Allocate wrote just before the descriptor; memcpy copies it out without
    // dereferencing a cast pointer.
    DWORD vt = 0;
    std::memcpy(&vt, reinterpret_cast<const unsigned char*>(psa) - sizeof(DWORD), sizeof(DWORD));
    return static_cast<VARTYPE>(vt);
}

std::size_t ElementCount(const SAFEARRAY* psa)
{
    // Starting at 1 gives the empty product; a dimension with 0 elements makes the total 0, which
    // callers treat as no data.
    std::size_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i)
        n *= psa->rgsabound[i].cElements;
    return n;
}

// Dimension 1 is the last stored bound and varies fastest.
bool CellOffset(const SAFEARRAY* psa, const LONG* idx, std::size_t& cell)
{
    // Example: created with bounds {3, lb 0} then {2, lb 1}, index {2, 2} gives local 2 at stride
    // 1 plus local 1 at stride 3, which is cell 5.
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
        // Widening to long long keeps idx - lLbound from overflowing a LONG when the two lie far
        // apart.
        const long long local = static_cast<long long>(idx[d]) - b.lLbound;
        if (local < 0 || local >= static_cast<long long>(b.cElements))
            return false;
        offset += static_cast<std::size_t>(local) * stride;
        stride *= b.cElements;
    }
    cell = offset;
    return true;
}

// Elements of these types own something (a string, an interface, a nested
// variant) that clearing or copying has to release or duplicate; every other
// element is plain bytes.
bool OwnsResources(VARTYPE vt) { return vt == VT_BSTR || vt == VT_VARIANT || vt == VT_UNKNOWN || vt == VT_DISPATCH; }

void ClearElement(VARTYPE vt, void* p)
{
    // Each case leaves the element null or empty, so clearing it again or overwriting it later
    // finds nothing to release.
    switch (vt) {
    case VT_BSTR: {
        BSTR* s = static_cast<BSTR*>(p);
        SysFreeString(*s);
        *s = nullptr;
        break;
    }
    case VT_VARIANT:
        VariantClear(static_cast<VARIANT*>(p));
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown** u = static_cast<IUnknown**>(p);
        if (*u)
            (*u)->Release();
        *u = nullptr;
        break;
    }
    default:
        break;
    }
}

// Copies one element from src to dst (both point at element storage); dst holds nothing.
HRESULT CopyElement(VARTYPE vt, ULONG size, void* dst, const void* src)
{
    switch (vt) {
    case VT_BSTR: {
        BSTR s = *static_cast<const BSTR*>(src);
        BSTR c = nullptr;
        // A null BSTR copies as null, and copying by the stored length keeps any embedded null
        // characters.
        if (s) {
            c = SysAllocStringLen(s, SysStringLen(s));
            if (!c)
                return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(dst) = c;
        return S_OK;
    }
    case VT_VARIANT:
        // VariantCopy clears its destination first, so dst must be made a valid empty variant
        // before it sees the bytes.
        VariantInit(static_cast<VARIANT*>(dst));
        return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* u = *static_cast<IUnknown* const*>(src);
        if (u)
            u->AddRef();
        *static_cast<IUnknown**>(dst) = u;
        return S_OK;
    }
    default:
        std::memcpy(dst, src, size);
        return S_OK;
    }
}

SAFEARRAY* Allocate(VARTYPE vt, UINT cDims)
{
    // The SAFEARRAY already holds one bound, so only cDims - 1 are added: two dimensions take 16 +
    // sizeof(SAFEARRAY) + sizeof(SAFEARRAYBOUND) bytes.
    const std::size_t descSize = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    // calloc zeroes cLocks, pvData and the bounds, so an array with no elements keeps pvData null.
    auto* block = static_cast<unsigned char*>(std::calloc(1, kHeadRoom + descSize));
    if (!block)
        return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kHeadRoom);
    const DWORD stored = vt;
    // The type word fills the last 4 bytes of the head room, directly against the descriptor,
    // where StoredVartype reads it.
    std::memcpy(block + kHeadRoom - sizeof(DWORD), &stored, sizeof(DWORD));
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = FeaturesOf(vt);
    psa->cbElements = SafeArrayElementSize(vt);
    return psa;
}

void FreeDescriptor(SAFEARRAY* psa)
{
    // Steps back over the head room to reach the block calloc returned; only descriptors from
    // Allocate may come here.
    std::free(reinterpret_cast<unsigned char*>(psa) - kHeadRoom);
}
} // namespace

ULONG SafeArrayElementSize(VARTYPE vt)
{
    // Types outside this switch give 0, which SafeArrayCreate takes as unsupported and refuses.
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound)
{
    // The descriptor keeps cDims in a USHORT, hence the 0xFFFF limit.
    if (cDims == 0 || cDims > 0xFFFF || !rgsabound || SafeArrayElementSize(vt) == 0)
        return nullptr;
    const ULONG size = SafeArrayElementSize(vt);
    std::size_t count = 1;
    for (UINT i = 0; i < cDims; ++i) {
        const std::size_t n = rgsabound[i].cElements;
        // Keeps count * size within 32 bits. With 8-byte elements, 0x10000 by 0x10000 passes the
        // first dimension and is refused at the second, since 0x10000 > 8191; a dimension of 0
        // skips the check and makes count 0.
        if (n != 0 && count > (std::numeric_limits<std::uint32_t>::max() / size) / n)
            return nullptr;
        count *= n;
    }
    SAFEARRAY* psa = Allocate(vt, cDims);
    if (!psa)
        return nullptr;
    for (UINT i = 0; i < cDims; ++i)
        psa->rgsabound[cDims - 1 - i] = rgsabound[i];
    // A zero-element array still gets a descriptor, with pvData left null.
    if (count) {
        psa->pvData = std::calloc(count, size);
        if (!psa->pvData) {
            FreeDescriptor(psa);
            return nullptr;
        }
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    SAFEARRAYBOUND b{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    // A locked array, for example between AccessData and UnaccessData, is left intact.
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    const VARTYPE vt = StoredVartype(psa);
    if (psa->pvData) {
        // Owning elements are released one by one before the block is freed in one step.
        if (OwnsResources(vt)) {
            const std::size_t n = ElementCount(psa);
            auto* data = static_cast<unsigned char*>(psa->pvData);
            for (std::size_t i = 0; i < n; ++i)
                ClearElement(vt, data + i * psa->cbElements);
        }
        std::free(psa->pvData);
    }
    FreeDescriptor(psa);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    // A null source gives S_OK with a null copy, not an error.
    if (!psa)
        return S_OK;
    const VARTYPE vt = StoredVartype(psa);
    SAFEARRAY* out = Allocate(vt, psa->cDims);
    if (!out)
        return E_OUTOFMEMORY;
    std::memcpy(out->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    const std::size_t n = ElementCount(psa);
    // Plain types duplicate with one memcpy. Owning ones go through CopyElement into zeroed
    // storage, so after a failure midway the uncopied rest is null and SafeArrayDestroy(out)
    // clears only what was copied.
    if (n && psa->pvData && !OwnsResources(vt)) {
        out->pvData = std::malloc(n * psa->cbElements);
        if (!out->pvData) {
            FreeDescriptor(out);
            return E_OUTOFMEMORY;
        }
        std::memcpy(out->pvData, psa->pvData, n * psa->cbElements);
    } else if (n && psa->pvData) {
        out->pvData = std::calloc(n, psa->cbElements);
        if (!out->pvData) {
            FreeDescriptor(out);
            return E_OUTOFMEMORY;
        }
        auto* src = static_cast<unsigned char*>(psa->pvData);
        auto* dst = static_cast<unsigned char*>(out->pvData);
        for (std::size_t i = 0; i < n; ++i) {
            const HRESULT hr = CopyElement(vt, psa->cbElements, dst + i * psa->cbElements, src + i * psa->cbElements);
            if (FAILED(hr)) {
                SafeArrayDestroy(out);
                return hr;
            }
        }
    }
    *ppsaOut = out;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa)
{
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa)
{
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = StoredVartype(psa);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppv)
{
    if (!psa || !rgIndices || !ppv)
        return E_INVALIDARG;
    std::size_t cell = 0;
    // rgIndices gives one index per dimension, dimension 1 first; any index out of range gives
    // DISP_E_BADINDEX.
    if (!CellOffset(psa, rgIndices, cell))
        return DISP_E_BADINDEX;
    *ppv = static_cast<unsigned char*>(psa->pvData) + cell * psa->cbElements;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices || !pv)
        return E_INVALIDARG;
    void* cell = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &cell);
    if (FAILED(hr))
        return hr;
    // pv receives a copy: a BSTR is duplicated and an interface AddRef'd, so the caller owns and
    // releases what it gets.
    return CopyElement(StoredVartype(psa), psa->cbElements, pv, cell);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, const void* pv)
{
    if (!psa || !rgIndices)
        return E_INVALIDARG;
    void* cell = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &cell);
    if (FAILED(hr))
        return hr;
    const VARTYPE vt = StoredVartype(psa);
    switch (vt) {
    case VT_BSTR: {
        // pv is the BSTR itself.
        BSTR s = static_cast<BSTR>(const_cast<void*>(pv));
        // The new string is copied before the old one is cleared. A failed allocation leaves the
        // cell unchanged, and putting a cell's own BSTR back still works.
        BSTR c = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !c)
            return E_OUTOFMEMORY;
        ClearElement(vt, cell);
        *static_cast<BSTR*>(cell) = c;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        // pv is the interface pointer itself.
        IUnknown* u = static_cast<IUnknown*>(const_cast<void*>(pv));
        // AddRef before clearing keeps the object alive when pv is the very interface already in
        // the cell.
        if (u)
            u->AddRef();
        ClearElement(vt, cell);
        *static_cast<IUnknown**>(cell) = u;
        return S_OK;
    }
    case VT_VARIANT:
        if (!pv)
            return E_INVALIDARG;
        // VariantCopy releases what the cell held before copying in the new value.
        return VariantCopy(static_cast<VARIANT*>(cell), static_cast<const VARIANT*>(pv));
    default:
        if (!pv)
            return E_INVALIDARG;
        std::memcpy(cell, pv, psa->cbElements);
        return S_OK;
    }
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    // Locks nest: each Lock needs its own Unlock before SafeArrayDestroy succeeds.
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    // Unlocking an array with no locks fails instead of taking the count below zero.
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    // The lock taken here is the one SafeArrayUnaccessData drops; while it is held,
    // SafeArrayDestroy refuses the array.
    SafeArrayLock(psa);
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa)
{
    return SafeArrayUnlock(psa);
}
