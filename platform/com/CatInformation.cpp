/*
 * Answers category queries by reading the classes hive through CRegKey on every call, so nothing
 * is cached and results follow the hive as it is at that moment. CategoriesOf turns a class's
 * category subkeys into GUIDs, and Qualifies applies the implemented and required filters to one
 * class. EnumClassesOfCategories runs Qualifies over every CLSID subkey and hands the matches to
 * CEnumGUID. A count of ULONG(-1) switches the matching filter off, and its array is then not
 * read.
 */
#include "platform/com/CatInformation.h"

#include "platform/com/EnumGuid.h"
#include "platform/registry/RegKey.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
const QString kImplemented = QStringLiteral("Implemented Categories");
const QString kRequired = QStringLiteral("Required Categories");

// Gives an empty list when the key cannot be opened; subkey names that are not a braced GUID are
// skipped, and the order is that of SubKeyNames.
std::vector<GUID> CategoriesOf(const QString& classKey, const QString& which)
{
    std::vector<GUID> out;
    CRegKey key;
    if (key.Open(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + classKey + u'\\' + which, KEY_READ) != ERROR_SUCCESS)
        return out;
    for (const QString& name : key.SubKeyNames()) {
        GUID g;
        if (GuidFromString(name, g))
            out.push_back(g);
    }
    return out;
}

// Linear search; a count of 0 matches nothing.
bool Contains(const CATID* list, ULONG count, const GUID& g)
{
    for (ULONG i = 0; i < count; ++i)
        if (list[i] == g)
            return true;
    return false;
}

// The implemented test needs one shared category, so it fails with cImpl 0 or for a class listing
// no implemented categories. The required test works the other way: a class requiring nothing
// passes, and with cReq 0 a class requiring anything fails.
bool Qualifies(const QString& classKey, ULONG cImpl, const CATID* rgImpl, ULONG cReq, const CATID* rgReq)
{
    if (cImpl != ULONG(-1)) {
        const std::vector<GUID> impl = CategoriesOf(classKey, kImplemented);
        const bool any = std::any_of(impl.begin(), impl.end(), [&](const GUID& g) { return Contains(rgImpl, cImpl, g); });
        if (!any)
            return false;
    }
    if (cReq != ULONG(-1)) {
        // Every category the class requires must be one the caller offers.
        for (const GUID& g : CategoriesOf(classKey, kRequired))
            if (!Contains(rgReq, cReq, g))
                return false;
    }
    return true;
}
} // namespace

HRESULT CCatInformation::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    return CComCreator<CCatInformation>::CreateInstance(pUnkOuter, riid, ppv);
}

// Category listing is not provided, but the out pointer is still nulled so the caller never sees a
// stale value.
HRESULT STDMETHODCALLTYPE CCatInformation::EnumCategories(LCID, IEnumCATEGORYINFO** ppenumCategoryInfo)
{
    if (ppenumCategoryInfo)
        *ppenumCategoryInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CCatInformation::GetCategoryDesc(REFCATID rcatid, LCID lcid, LPWSTR* pszDesc)
{
    if (!pszDesc)
        return E_POINTER;
    *pszDesc = nullptr;
    CRegKey key;
    if (key.Open(HKEY_CLASSES_ROOT, QStringLiteral("Component Categories\\") + GuidToString(rcatid), KEY_READ)
        != ERROR_SUCCESS)
        return CAT_E_CATIDNOEXIST;
    QString desc;
    // The value is named by the locale in lower-case hex from QString::number, e.g. lcid 0x409
    // gives "409"; otherwise the key's first value is used.
    if (key.QueryStringValue(QString::number(lcid, 16), desc) != ERROR_SUCCESS) {
        const QStringList names = key.ValueNames();
        if (names.isEmpty() || key.QueryStringValue(names.first(), desc) != ERROR_SUCCESS)
            return CAT_E_NODESCRIPTION;
    }
    // One extra unit holds the terminator; the caller owns the block and frees it with
    // CoTaskMemFree.
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((static_cast<std::size_t>(desc.size()) + 1) * sizeof(WCHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    std::memcpy(out, desc.utf16(), static_cast<std::size_t>(desc.size()) * sizeof(WCHAR));
    out[desc.size()] = 0;
    *pszDesc = out;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CCatInformation::EnumClassesOfCategories(ULONG cImplemented, const CATID* rgcatidImpl,
                                                                   ULONG cRequired, const CATID* rgcatidReq,
                                                                   IEnumCLSID** ppenumClsid)
{
    if (!ppenumClsid)
        return E_POINTER;
    *ppenumClsid = nullptr;
    // A null array is accepted only where its count is 0 or ULONG(-1), since Qualifies then never
    // reads it.
    if ((cImplemented != ULONG(-1) && cImplemented && !rgcatidImpl)
        || (cRequired != ULONG(-1) && cRequired && !rgcatidReq))
        return E_INVALIDARG;
    std::vector<GUID> classes;
    CRegKey root;
    if (root.Open(HKEY_CLASSES_ROOT, QStringLiteral("CLSID"), KEY_READ) == ERROR_SUCCESS) {
        for (const QString& name : root.SubKeyNames()) {
            GUID g;
            if (!GuidFromString(name, g))
                continue;
            // The subkey's own text is passed so the lookups use the spelling found in the hive.
            if (Qualifies(name, cImplemented, rgcatidImpl, cRequired, rgcatidReq))
                classes.push_back(g);
        }
    }
    return CEnumGUID::Create(std::move(classes), ppenumClsid);
}

HRESULT STDMETHODCALLTYPE CCatInformation::IsClassOfCategories(REFCLSID rclsid, ULONG cImplemented,
                                                               const CATID* rgcatidImpl, ULONG cRequired,
                                                               const CATID* rgcatidReq)
{
    // Missing keys read as empty category lists, so an unregistered class is judged like one that
    // lists no categories.
    return Qualifies(GuidToString(rclsid), cImplemented, rgcatidImpl, cRequired, rgcatidReq) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CCatInformation::EnumImplCategoriesOfClass(REFCLSID rclsid, IEnumCATID** ppenumCatid)
{
    return CEnumGUID::Create(CategoriesOf(GuidToString(rclsid), kImplemented), ppenumCatid);
}

HRESULT STDMETHODCALLTYPE CCatInformation::EnumReqCategoriesOfClass(REFCLSID rclsid, IEnumCATID** ppenumCatid)
{
    return CEnumGUID::Create(CategoriesOf(GuidToString(rclsid), kRequired), ppenumCatid);
}
