#pragma once
// CApplicationView (coclass ApplicationView): add-ins, scripts and outside
// programs draw into the active simulation view with OpenGL and GLU, manage
// its display lists (the twenty stock lists and the view's own list), use
// its trackball, read its size, run macro scripts and open the script
// dialog. The object keeps nothing: every call finds the active view anew.
// The drawing members act on the context current on the calling thread: the
// view's while it draws (the add-ins' drawing events) and between
// BeginGraphicsCommands and EndGraphicsCommands.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CApplicationView : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CApplicationView, &CLSID_ApplicationView>,
                         public IDispatchImpl<IApplicationView> {
public:
    BEGIN_COM_MAP(CApplicationView)
    COM_INTERFACE_ENTRY(IApplicationView)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // BeginGraphicsCommands of a client on the bus while another client
    // holds the bracket (HRESULT_FROM_WIN32(ERROR_BUSY)).
    static constexpr HRESULT kGraphicsBusy = MakeHResult(0x800700AAu);

    STDMETHOD(Refresh)() override;
    STDMETHOD(ResetScene)() override;
    STDMETHOD(UpdateDisplay)() override;
    STDMETHOD(InitailizeDisplayLists)() override;
    STDMETHOD(StartStockDListDef)() override;
    STDMETHOD(EndStockListDef)() override;
    STDMETHOD(BeginDraw)(LONG Mode) override;
    STDMETHOD(EndDraw)() override;
    STDMETHOD(SetColorf)(FLOAT red, FLOAT green, FLOAT blue) override;
    STDMETHOD(SetVertexf)(FLOAT x, FLOAT y, FLOAT z) override;
    STDMETHOD(ClearStockDispLists)() override;
    STDMETHOD(BeginGraphicsCommands)() override;
    STDMETHOD(EndGraphicsCommands)() override;
    STDMETHOD(StartNewDisplayList)() override;
    STDMETHOD(EndNewDisplayList)() override;
    STDMETHOD(TranslateObject)(FLOAT x, FLOAT y, FLOAT z) override;
    STDMETHOD(RotateObject)(FLOAT Angle, FLOAT x, FLOAT y, FLOAT z) override;
    STDMETHOD(DrawSphere)(DOUBLE Radius, LONG LogitudeSubdiv, LONG LatitudeSubdiv) override;
    STDMETHOD(DrawCylinder)(DOUBLE baseRadius, DOUBLE topRadius, DOUBLE height, LONG slices, LONG stacks) override;
    STDMETHOD(DrawDisk)(DOUBLE innerRadius, DOUBLE outerRadius, LONG slices, LONG loops) override;
    STDMETHOD(DrawPartialDisk)(DOUBLE innerRadius, DOUBLE outerRadius, LONG slices, LONG loops, DOUBLE startAngle,
                               DOUBLE sweepAngle) override;
    STDMETHOD(UpdatePredefinedScene)() override;
    STDMETHOD(SetLineWidth)(FLOAT Width) override;
    STDMETHOD(Set2DVertexf)(FLOAT x, FLOAT y) override;
    STDMETHOD(DrawRectangle)(FLOAT x1, FLOAT y1, FLOAT x2, FLOAT y2, LONG bFill) override;
    STDMETHOD(Draw2DLine)(FLOAT x1, FLOAT y1, FLOAT x2, FLOAT y2) override;
    STDMETHOD(Draw3DLine)(FLOAT x1, FLOAT y1, FLOAT z1, FLOAT x2, FLOAT y2, FLOAT z2) override;
    STDMETHOD(DrawPolygon)(FLOAT* xAxisArray, FLOAT* yAxisArray, LONG ArrayCount, LONG bFill) override;
    STDMETHOD(InitializeEnvironment)(LONG bShowAxis) override;
    STDMETHOD(get_EnableOwnerDraw)(LONG* pVal) override;
    STDMETHOD(put_EnableOwnerDraw)(LONG newVal) override;
    STDMETHOD(Initialize)() override;
    STDMETHOD(PushMatrix)() override;
    STDMETHOD(PopMatrix)() override;
    STDMETHOD(DrawPredefinedQuadrics)() override;
    STDMETHOD(IssueRotation)() override;
    STDMETHOD(DrawRotatedObject)() override;
    STDMETHOD(SetViewPort)(LONG x, LONG y, LONG Width, LONG height) override;
    STDMETHOD(PushAttrribute)(ULONG Mask) override;
    STDMETHOD(PopAttrribute)() override;
    STDMETHOD(Enable)(LONG Capability) override;
    STDMETHOD(Disable)(LONG Capability) override;
    STDMETHOD(DrawStockDispLists)() override;
    STDMETHOD(GetClientRectInfo)(LONG* Left, LONG* Top, LONG* Right, LONG* Bottom) override;
    STDMETHOD(ClientRectWidth)(LONG* Width) override;
    STDMETHOD(ClientRectHeight)(LONG* height) override;
    STDMETHOD(SetBkgColor)(FLOAT red, FLOAT green, FLOAT blue, FLOAT Alpha) override;
    STDMETHOD(SetDepth)(FLOAT Depth) override;
    STDMETHOD(SetLightInfo)(LONG Light, LONG PName, FLOAT* Params) override;
    STDMETHOD(SetFontInfo)(BSTR FontName, LONG height, LONG bBold, LONG bItalic) override;
    STDMETHOD(RunScript)(BSTR Script, BSTR* pResult) override;
    STDMETHOD(RunScriptEx)(BSTR Script, LONG ScriptType, BSTR* pResult) override;
    STDMETHOD(LaunchManageScriptDialog)() override;
};
