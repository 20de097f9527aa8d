#pragma once
// CMainApplication: the host's application object (coclass MainApplication)
// that the add-in manager creates once at start-up and hands to every add-in
// in IAddin::Initialize. SetAddInInfo passes an add-in's ribbon description
// on to the reader that the add-in manager installs (SetAddInInfoReader);
// SetGraphInfo does nothing.

#include "automation/AddinInfo.h"
#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

#include <QString>

class CXmlNodeList;

#include <functional>

class CMainApplication : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CMainApplication, &CLSID_MainApplication>,
                         public IDispatchImpl<IMainApplication> {
public:
    BEGIN_COM_MAP(CMainApplication)
    COM_INTERFACE_ENTRY(IMainApplication)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // Reads an add-in's customUI description into its record: session ID,
    // module instance handle, the description text (a null BSTR arrives as
    // the empty text), the toolbar resource and the reserved text. Its result
    // is the result of SetAddInInfo.
    using AddInInfoReader = std::function<HRESULT(LONG lSessionID, LONGLONG lInstanceHandle,
                                                  const QString& xmlMenuToolbarIDCmdInfo, LONGLONG lToobarRes,
                                                  const QString& reserved)>;
    // Installed once by the add-in manager; with none installed SetAddInInfo
    // answers S_OK and records nothing.
    static void SetAddInInfoReader(AddInInfoReader reader);

    STDMETHOD(SetAddInInfo)(LONG lSessionID, LONGLONG lInstanceHandle, BSTR strXMLMenuToolbarIDCmdInfo,
                            LONGLONG lToobarRes, BSTR Reserved) override;
    STDMETHOD(SetGraphInfo)(LONG SessionID, LONG NoOfCharts) override;

    // The customUI reader (MainApplicationAddinInfo.cpp). ParseAddinXML takes
    // the add-in's name and appends one control record per "button",
    // "checkBox" and "comboBox" element to info, kind by kind; false, after a
    // message, when the text can't be read. ParseAddinControls reads one kind.
    static BOOL ParseAddinXML(const QString& xml, CAddinInfo& info);
    static BOOL ParseAddinControls(CXmlNodeList& controls, CAddinInfo& info, int32_t controlType);
};
