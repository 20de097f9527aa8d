#pragma once
// The standard component categories manager over the classes hive: a class
// implements category C when "CLSID\{class}\Implemented Categories\{C}"
// exists, and requires C when "CLSID\{class}\Required Categories\{C}" does.
// Classes are listed in the order of the hive's CLSID subkeys, as found at
// the time of the EnumClassesOfCategories call.

#include "platform/com/ComObject.h"

class CCatInformation : public CComObjectRootEx<CComMultiThreadModel>, public ICatInformation {
public:
    BEGIN_COM_MAP(CCatInformation)
    COM_INTERFACE_ENTRY(ICatInformation)
    END_COM_MAP()

    // Creator for the class object of CLSID_StdComponentCategoriesMgr.
    static HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv);

    STDMETHOD(EnumCategories)(LCID lcid, IEnumCATEGORYINFO** ppenumCategoryInfo) override;
    STDMETHOD(GetCategoryDesc)(REFCATID rcatid, LCID lcid, LPWSTR* pszDesc) override;
    STDMETHOD(EnumClassesOfCategories)(ULONG cImplemented, const CATID* rgcatidImpl, ULONG cRequired,
                                       const CATID* rgcatidReq, IEnumCLSID** ppenumClsid) override;
    STDMETHOD(IsClassOfCategories)(REFCLSID rclsid, ULONG cImplemented, const CATID* rgcatidImpl,
                                   ULONG cRequired, const CATID* rgcatidReq) override;
    STDMETHOD(EnumImplCategoriesOfClass)(REFCLSID rclsid, IEnumCATID** ppenumCatid) override;
    STDMETHOD(EnumReqCategoriesOfClass)(REFCLSID rclsid, IEnumCATID** ppenumCatid) override;
};
