#pragma once
// CApplicationDocument: the automation object of the active document
// (coclass ApplicationDocument). It keeps add-in settings in the document,
// opens, creates and closes documents, and reads and sets the document's
// output and visualisation switches. No state of its own: every call finds
// the active document anew.
//
// With no document window open, the getters of the four output switches give
// 0; the add-in setting members, the puts and the visualisation getters
// answer E_FAIL and change nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CApplicationDocument : public CComObjectRootEx<CComSingleThreadModel>,
                             public CComCoClass<CApplicationDocument, &CLSID_ApplicationDocument>,
                             public IDispatchImpl<IApplicationDocument> {
public:
    BEGIN_COM_MAP(CApplicationDocument)
    COM_INTERFACE_ENTRY(IApplicationDocument)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(SetAddinSettingsAsString)(BSTR PluginName, BSTR Key, BSTR Value) override;
    STDMETHOD(GetAddinSettingsAsString)(BSTR PluginName, BSTR Key, BSTR* Value) override;
    STDMETHOD(OpenDocument)(BSTR FilePath) override;
    STDMETHOD(CloseActiveDocument)() override;
    STDMETHOD(LaunchNewDocument)() override;
    STDMETHOD(get_LogToCSVFileStatus)(LONG* pVal) override;
    STDMETHOD(put_LogToCSVFileStatus)(LONG newVal) override;
    STDMETHOD(get_DisplayRealTimeGraphStatus)(LONG* pVal) override;
    STDMETHOD(put_DisplayRealTimeGraphStatus)(LONG newVal) override;
    STDMETHOD(get_RecordSimulationAsVideoStatus)(LONG* pVal) override;
    STDMETHOD(put_RecordSimulationAsVideoStatus)(LONG newVal) override;
    STDMETHOD(get_DisplayExpParamStatus)(LONG* pVal) override;
    STDMETHOD(put_DisplayExpParamStatus)(LONG newVal) override;
    STDMETHOD(get_VisualizationMode)(LONG* pVal) override;
    STDMETHOD(put_VisualizationMode)(LONG newVal) override;
    STDMETHOD(get_VisualizationMode3D)(LONG* pVal) override;
    STDMETHOD(put_VisualizationMode3D)(LONG newVal) override;
    STDMETHOD(get_EnableVisualizationMode)(LONG* pVal) override;
    STDMETHOD(put_EnableVisualizationMode)(LONG newVal) override;
    STDMETHOD(get_ShowGraphInMainWindow)(LONG* pVal) override;
    STDMETHOD(put_ShowGraphInMainWindow)(LONG newVal) override;
};
