#pragma once
// CMainApplication: the host's application object (coclass MainApplication)
// that the add-in manager creates once at start-up and hands to every add-in
// in IAddin::Initialize. SetAddInInfo reads an add-in's customUI description
// into the add-in's record in the add-in manager; SetGraphInfo does nothing.

#include "automation/AddinInfo.h"
#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

#include <QString>

class CXmlNodeList;


class CMainApplication : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CMainApplication, &CLSID_MainApplication>,
                         public IDispatchImpl<IMainApplication> {
public:
    BEGIN_COM_MAP(CMainApplication)
    COM_INTERFACE_ENTRY(IMainApplication)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // E_FAIL when the description could not be read (the image values and
    // whatever was read before the failure stay in the record), E_INVALIDARG
    // for a session ID that names no add-in (nothing changes).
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
