#pragma once
// The 3-D graph control of the type library (coclass GraphCtl, dual interface
// IGraphCtl): a unit cube with coloured back faces, grids, tick values and
// axis labels in which elements (data series) are drawn as lines, points or a
// surface, seen through a camera that a left-button drag zooms, turns or
// pans. Refused calls leave an error object for the caller and answer
// DISP_E_EXCEPTION (ISupportErrorInfo answers yes for IGraphCtl). The window
// is an OpenGL widget (CGraphCtlWindow) that draws a frame from the state.

#include "graphs/GraphCtlState.h"
#include "graphs/GraphCtrlHost.h"
#include "platform/com/ErrorInfo.h"
#include "resources/typelib/DispatchImpl.h"
#include "resources/typelib/Tarvelin.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>

class CGraphCtlWindow;

class CGraphCtl : public CComObjectRootEx<CComSingleThreadModel>,
                  public CComCoClass<CGraphCtl, &CLSID_GraphCtl>,
                  public IDispatchImpl<IGraphCtl>,
                  public ISupportErrorInfoImpl<&IID_IGraphCtl>,
                  public IGraphControlWindow {
public:
    DECLARE_NOT_AGGREGATABLE(CGraphCtl)
    BEGIN_COM_MAP(CGraphCtl)
    COM_INTERFACE_ENTRY(IGraphCtl)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IGraphControlWindow)
    END_COM_MAP()

    CGraphCtl();
    virtual ~CGraphCtl();

    // Puts the class object into the process's class table.
    static HRESULT RegisterClassObject(DWORD* cookie);

    const CGraphCtlState& State() const { return m_State; }
    CGraphCtlState& State() { return m_State; }

    // The container's ambient background colour and appearance, taken when
    // the control is activated.
    void QuickActivate(OLE_COLOR ambientBackColor, int32_t ambientAppearance);

    // The packed bottom-up 24-bit device-independent bitmap of a picture:
    // a 40-byte header, then the rows from the bottom up in blue-green-red
    // order, each padded to 4 bytes. The width is first rounded down to a
    // multiple of 4 (8 and 24 bits per screen pixel) or 2 (16 bits).
    static QByteArray BuildClipboardDib(const QImage& picture, int screenBitsPerPixel);

    // IGraphControlWindow
    STDMETHOD(CreateControlWindow)(QWidget* parent, QWidget** window) override;

    // IGraphCtl
    STDMETHOD(get_CaptionColor)(OLE_COLOR* pVal) override;
    STDMETHOD(put_CaptionColor)(OLE_COLOR newVal) override;
    STDMETHOD(SetRange)(DOUBLE xmin, DOUBLE xmax, DOUBLE ymin, DOUBLE ymax, DOUBLE zmin, DOUBLE zmax) override;
    STDMETHOD(AutoRange)() override;
    STDMETHOD(ShowPropertyPages)() override;
    STDMETHOD(get_TrackMode)(SHORT* pVal) override;
    STDMETHOD(put_TrackMode)(SHORT newVal) override;
    STDMETHOD(get_Projection)(SHORT* pVal) override;
    STDMETHOD(put_Projection)(SHORT newVal) override;
    STDMETHOD(get_XLabel)(BSTR* pVal) override;
    STDMETHOD(put_XLabel)(BSTR newVal) override;
    STDMETHOD(get_YLabel)(BSTR* pVal) override;
    STDMETHOD(put_YLabel)(BSTR newVal) override;
    STDMETHOD(get_ZLabel)(BSTR* pVal) override;
    STDMETHOD(put_ZLabel)(BSTR newVal) override;
    STDMETHOD(get_XGridNumber)(SHORT* pVal) override;
    STDMETHOD(put_XGridNumber)(SHORT newVal) override;
    STDMETHOD(get_YGridNumber)(SHORT* pVal) override;
    STDMETHOD(put_YGridNumber)(SHORT newVal) override;
    STDMETHOD(get_ZGridNumber)(SHORT* pVal) override;
    STDMETHOD(put_ZGridNumber)(SHORT newVal) override;
    STDMETHOD(get_XGridColor)(OLE_COLOR* pVal) override;
    STDMETHOD(put_XGridColor)(OLE_COLOR newVal) override;
    STDMETHOD(get_YGridColor)(OLE_COLOR* pVal) override;
    STDMETHOD(put_YGridColor)(OLE_COLOR newVal) override;
    STDMETHOD(get_ZGridColor)(OLE_COLOR* pVal) override;
    STDMETHOD(put_ZGridColor)(OLE_COLOR newVal) override;
    STDMETHOD(AddElement)() override;
    STDMETHOD(DeleteElement)(SHORT ElementID) override;
    STDMETHOD(ClearGraph)() override;
    STDMETHOD(get_ElementLineColor)(SHORT ElementID, OLE_COLOR* pVal) override;
    STDMETHOD(put_ElementLineColor)(SHORT ElementID, OLE_COLOR newVal) override;
    STDMETHOD(get_ElementPointColor)(SHORT ElementID, OLE_COLOR* pVal) override;
    STDMETHOD(put_ElementPointColor)(SHORT ElementID, OLE_COLOR newVal) override;
    STDMETHOD(get_ElementLineWidth)(SHORT ElementID, FLOAT* pVal) override;
    STDMETHOD(put_ElementLineWidth)(SHORT ElementID, FLOAT newVal) override;
    STDMETHOD(get_ElementPointSize)(SHORT ElementID, FLOAT* pVal) override;
    STDMETHOD(put_ElementPointSize)(SHORT ElementID, FLOAT newVal) override;
    STDMETHOD(get_ElementType)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementType)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(PlotXYZ)(DOUBLE x, DOUBLE y, DOUBLE z, SHORT ElementID) override;
    STDMETHOD(get_ElementShow)(SHORT ElementID, LONG* pVal) override;
    STDMETHOD(put_ElementShow)(SHORT ElementID, LONG newVal) override;
    STDMETHOD(get_ElementSurfaceFill)(SHORT ElementID, LONG* pVal) override;
    STDMETHOD(put_ElementSurfaceFill)(SHORT ElementID, LONG newVal) override;
    STDMETHOD(get_ElementSurfaceFlat)(SHORT ElementID, LONG* pVal) override;
    STDMETHOD(put_ElementSurfaceFlat)(SHORT ElementID, LONG newVal) override;
    STDMETHOD(get_ElementLight)(SHORT ElementID, LONG* pVal) override;
    STDMETHOD(put_ElementLight)(SHORT ElementID, LONG newVal) override;
    STDMETHOD(get_ElementLightingAmbient)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementLightingAmbient)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(get_ElementLightingDiffuse)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementLightingDiffuse)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(get_ElementLightingSpecular)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementLightingSpecular)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(get_ElementMaterialAmbient)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementMaterialAmbient)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(get_ElementMaterialDiffuse)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementMaterialDiffuse)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(get_ElementMaterialSpecular)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementMaterialSpecular)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(get_ElementMaterialShinines)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementMaterialShinines)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(get_ElementMaterialEmission)(SHORT ElementID, SHORT* pVal) override;
    STDMETHOD(put_ElementMaterialEmission)(SHORT ElementID, SHORT newVal) override;
    STDMETHOD(SetLightCoordinates)(SHORT ElementID, FLOAT x, FLOAT y, FLOAT z) override;
    STDMETHOD(CopyToClipboard)() override;
    STDMETHOD(get_Lighting)(SHORT ElementID, LONG* pVal) override;
    STDMETHOD(put_Lighting)(SHORT ElementID, LONG newVal) override;
    STDMETHOD(get_GraphCtrlObj)(IDispatch** pVal) override;
    STDMETHOD(OnPrint)(VARIANT pDC, VARIANT pPrintInfo) override;
    STDMETHOD(Print)(BSTR Title) override;

private:
    // The control asks for a new frame.
    void Redraw();
    HRESULT Refuse(const char* text);
    template <class T, class F>
    HRESULT GetElementField(SHORT id, T* pVal, F field);
    template <class T, class F>
    HRESULT PutElementField(SHORT id, T value, F field, const char* refusal = " never allows you that!");

    CGraphCtlState m_State;
    QPointer<CGraphCtlWindow> m_Window;
};
