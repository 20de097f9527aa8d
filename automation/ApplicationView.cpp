/*
 * Implements the view automation members as thin wrappers over the simulation view and
 * immediate-mode OpenGL. Members that issue GL calls first pass TV_GL_GUARD, which turns them into
 * a silent S_OK wherever GL calls are not allowed. Members that need a view pick it through
 * DrawingView, which prefers a remote client's bracketed view, then the view drawing the current
 * frame, then the active view. Scene and window members such as Refresh, UpdateDisplay and
 * GetClientRectInfo use the active view. Remote clients bracket their graphics calls with
 * BeginGraphicsCommands and EndGraphicsCommands, and only one client holds the bracket at a time.
 */
#include "automation/ApplicationView.h"

#include "automation/ApplicationRoad.h"
#include "automation/GLCall.h"
#include "automation/ScriptHost.h"
#include "core/view/QuadricDrawing.h"
#include "core/view/TarvelinView.h"

#include <GL/gl.h>

namespace {

using tvauto::ActiveView;

// The active view for a member that needs it; a call from the bus gets it
// only inside its own bracket, where the view's context is current. Called
// from inside a frame (an add-in's drawing event), it is the view drawing
// that frame: with a split window that may be a pane other than the active one.
CTarvelinView* DrawingView()
{
    if (tvcom::IsRemoteCall())
        return tvauto::RemoteGraphicsView();
    // qobject_cast returns null when the frame view is not a CTarvelinView, and the active view is
    // used instead.
    if (auto* drawing = qobject_cast<CTarvelinView*>(CGLEnabledView::FrameView()))
        return drawing;
    return ActiveView();
}

// Members that draw or compile act only where OpenGL calls may.
#define TV_GL_GUARD()                                                                                                \
    if (!tvauto::GLCallAllowed())                                                                                    \
        return S_OK

void UseLinePolygonMode(LONG bFill)
{
    // Only a bFill of 0 changes state, switching both faces to outlines; any other value keeps
    // whatever polygon mode is current.
    if (bFill == 0)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}

} // namespace

STDMETHODIMP CApplicationView::Refresh()
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    view->InvalidateView();
    return S_OK;
}

STDMETHODIMP CApplicationView::ResetScene()
{
    // Without an active view this does nothing but still answers S_OK, unlike Refresh.
    if (CTarvelinView* view = ActiveView())
        view->NewDisplayList();
    return S_OK;
}

STDMETHODIMP CApplicationView::UpdateDisplay()
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    // The scene is rebuilt before the invalidate, so the repaint draws the new lists.
    view->RebuildScene();
    view->InvalidateView();
    return S_OK;
}

STDMETHODIMP CApplicationView::InitailizeDisplayLists()
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    view->InitializeStockSlots();
    return S_OK;
}

STDMETHODIMP CApplicationView::StartStockDListDef()
{
    // The guard comes first: where GL calls are not allowed, the member answers S_OK even without
    // a view.
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    view->StartStockDListDef();
    return S_OK;
}

STDMETHODIMP CApplicationView::EndStockListDef()
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    view->EndStockListDef();
    return S_OK;
}

STDMETHODIMP CApplicationView::BeginDraw(LONG Mode)
{
    TV_GL_GUARD();
    // Mode is passed unchecked as the GL primitive enum. Calls up to EndDraw must be ones GL
    // accepts between glBegin and glEnd, such as vertices and colours.
    glBegin(static_cast<GLenum>(Mode));
    return S_OK;
}

STDMETHODIMP CApplicationView::EndDraw()
{
    TV_GL_GUARD();
    glEnd();
    return S_OK;
}

STDMETHODIMP CApplicationView::SetColorf(FLOAT red, FLOAT green, FLOAT blue)
{
    TV_GL_GUARD();
    glColor3f(red, green, blue);
    return S_OK;
}

STDMETHODIMP CApplicationView::SetVertexf(FLOAT x, FLOAT y, FLOAT z)
{
    TV_GL_GUARD();
    glVertex3f(x, y, z);
    return S_OK;
}

STDMETHODIMP CApplicationView::ClearStockDispLists()
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    view->ClearStockDispLists();
    return S_OK;
}

STDMETHODIMP CApplicationView::BeginGraphicsCommands()
{
    CTarvelinView* view = ActiveView();
    // With no active view the call succeeds without opening any bracket.
    if (!view)
        return S_OK;
    // A client on the bus gets its own bracket, when no other client holds
    // one: while another does, the view is busy.
    if (tvcom::IsRemoteCall())
        return tvauto::OpenRemoteGraphicsBracket(*view) ? S_OK : kGraphicsBusy;
    view->BeginGraphicsCommands();
    return S_OK;
}

STDMETHODIMP CApplicationView::EndGraphicsCommands()
{
    // A remote end closes the bus bracket whatever view is active, and never calls the view's own
    // EndGraphicsCommands.
    if (tvcom::IsRemoteCall()) {
        tvauto::CloseRemoteGraphicsBracket();
        return S_OK;
    }
    // A local end goes to the active view, not to DrawingView.
    if (CTarvelinView* view = ActiveView())
        view->EndGraphicsCommands();
    return S_OK;
}

STDMETHODIMP CApplicationView::StartNewDisplayList()
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    // Here the view check runs before the guard, so a missing view answers E_FAIL even where GL
    // calls are not allowed.
    TV_GL_GUARD();
    // If the id is still 0 afterwards, no list is opened, and the calls that follow execute
    // directly instead of being compiled.
    view->EnsureSceneListId();
    // GL_COMPILE records the calls without executing them; the scene shows only when the list is
    // called, as DrawPredefinedQuadrics does.
    if (view->m_SceneList.m_nListId != 0)
        glNewList(view->m_SceneList.m_nListId, GL_COMPILE);
    return S_OK;
}

STDMETHODIMP CApplicationView::EndNewDisplayList()
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    GLint open = 0;
    // The list is ended only when the list being compiled is this view's scene list, so an End
    // with no open list, or with another list open, is ignored.
    glGetIntegerv(GL_LIST_INDEX, &open);
    if (open != 0 && static_cast<GLuint>(open) == view->m_SceneList.m_nListId)
        glEndList();
    return S_OK;
}

STDMETHODIMP CApplicationView::TranslateObject(FLOAT x, FLOAT y, FLOAT z)
{
    TV_GL_GUARD();
    glTranslatef(x, y, z);
    return S_OK;
}

STDMETHODIMP CApplicationView::RotateObject(FLOAT Angle, FLOAT x, FLOAT y, FLOAT z)
{
    TV_GL_GUARD();
    glRotatef(Angle, x, y, z);
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawSphere(DOUBLE Radius, LONG LogitudeSubdiv, LONG LatitudeSubdiv)
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    DrawQuadricSphere(*view, Radius, LogitudeSubdiv, LatitudeSubdiv);
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawCylinder(DOUBLE baseRadius, DOUBLE topRadius, DOUBLE height, LONG slices,
                                            LONG stacks)
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    DrawQuadricCylinder(*view, baseRadius, topRadius, height, slices, stacks);
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawDisk(DOUBLE innerRadius, DOUBLE outerRadius, LONG slices, LONG loops)
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    DrawQuadricDisk(*view, innerRadius, outerRadius, slices, loops);
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawPartialDisk(DOUBLE innerRadius, DOUBLE outerRadius, LONG slices, LONG loops,
                                               DOUBLE startAngle, DOUBLE sweepAngle)
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    DrawQuadricPartialDisk(*view, innerRadius, outerRadius, slices, loops, startAngle, sweepAngle);
    return S_OK;
}

STDMETHODIMP CApplicationView::UpdatePredefinedScene()
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    // Unlike UpdateDisplay, this does not invalidate, so the new scene shows only at the next
    // repaint.
    view->RebuildScene();
    return S_OK;
}

STDMETHODIMP CApplicationView::SetLineWidth(FLOAT Width)
{
    TV_GL_GUARD();
    glLineWidth(Width);
    return S_OK;
}

STDMETHODIMP CApplicationView::Set2DVertexf(FLOAT x, FLOAT y)
{
    TV_GL_GUARD();
    glVertex2f(x, y);
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawRectangle(FLOAT x1, FLOAT y1, FLOAT x2, FLOAT y2, LONG bFill)
{
    TV_GL_GUARD();
    UseLinePolygonMode(bFill);
    glRectf(x1, y1, x2, y2);
    return S_OK;
}

STDMETHODIMP CApplicationView::Draw2DLine(FLOAT x1, FLOAT y1, FLOAT x2, FLOAT y2)
{
    TV_GL_GUARD();
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
    return S_OK;
}

STDMETHODIMP CApplicationView::Draw3DLine(FLOAT x1, FLOAT y1, FLOAT z1, FLOAT x2, FLOAT y2, FLOAT z2)
{
    TV_GL_GUARD();
    glBegin(GL_LINES);
    glVertex3f(x1, y1, z1);
    glVertex3f(x2, y2, z2);
    glEnd();
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawPolygon(FLOAT* xAxisArray, FLOAT* yAxisArray, LONG ArrayCount, LONG bFill)
{
    // From another process the arrays are the bus server's storage.
    if (tvcom::IsRemoteCall() && ArrayCount > tvauto::kRemoteElements)
        return E_INVALIDARG;
    // The remote count check above runs even where GL calls are not allowed. For a local call,
    // both arrays must hold at least ArrayCount floats.
    TV_GL_GUARD();
    UseLinePolygonMode(bFill);
    glBegin(GL_POLYGON);
    // A zero or negative count emits an empty polygon.
    for (LONG i = 0; i < ArrayCount; ++i)
        glVertex2f(xAxisArray[i], yAxisArray[i]);
    glEnd();
    return S_OK;
}

STDMETHODIMP CApplicationView::InitializeEnvironment(LONG bShowAxis)
{
    // bShowAxis is handed to the view's axes list builder; without a view nothing happens.
    if (CTarvelinView* view = ActiveView())
        view->BuildAxesList(bShowAxis);
    return S_OK;
}

STDMETHODIMP CApplicationView::get_EnableOwnerDraw(LONG* pVal)
{
    if (!pVal)
        return E_POINTER;
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    *pVal = view->m_bOwnerDraw;
    return S_OK;
}

STDMETHODIMP CApplicationView::put_EnableOwnerDraw(LONG newVal)
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    view->m_bOwnerDraw = newVal;
    return S_OK;
}

STDMETHODIMP CApplicationView::Initialize()
{
    // Initialize only clears owner drawing, the same as put_EnableOwnerDraw(0).
    if (CTarvelinView* view = ActiveView())
        view->m_bOwnerDraw = 0;
    return S_OK;
}

STDMETHODIMP CApplicationView::PushMatrix()
{
    TV_GL_GUARD();
    glPushMatrix();
    return S_OK;
}

STDMETHODIMP CApplicationView::PopMatrix()
{
    TV_GL_GUARD();
    // Push and pop are not paired here: each call acts directly on the current GL matrix stack.
    glPopMatrix();
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawPredefinedQuadrics()
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    const CGLDisplayList& list = view->m_SceneList;
    // A scene list that was never created draws nothing.
    if (list.m_nListId == 0)
        return S_OK;
    // With m_bSaveState, the matrix and all attributes are saved around the call and restored in
    // reverse order, so whatever the list changes does not reach later drawing.
    if (list.m_bSaveState) {
        glPushMatrix();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
    }
    glCallList(list.m_nListId);
    if (list.m_bSaveState) {
        glPopAttrib();
        glPopMatrix();
    }
    return S_OK;
}

STDMETHODIMP CApplicationView::IssueRotation()
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    // The trackball's quaternion rotation is multiplied onto the current matrix, so it composes
    // with earlier translations and rotations.
    glMultMatrixf(view->m_Trackball.m_qRotation.rotationMatrix().m);
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawRotatedObject()
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    view->m_Trackball.DrawBall();
    return S_OK;
}

STDMETHODIMP CApplicationView::SetViewPort(LONG x, LONG y, LONG Width, LONG height)
{
    TV_GL_GUARD();
    // Only the GL viewport of the current context changes; m_rcClient, which GetClientRectInfo
    // reads, is not touched here.
    glViewport(x, y, Width, height);
    return S_OK;
}

STDMETHODIMP CApplicationView::PushAttrribute(ULONG Mask)
{
    TV_GL_GUARD();
    glPushAttrib(Mask);
    return S_OK;
}

STDMETHODIMP CApplicationView::PopAttrribute()
{
    TV_GL_GUARD();
    glPopAttrib();
    return S_OK;
}

STDMETHODIMP CApplicationView::Enable(LONG Capability)
{
    TV_GL_GUARD();
    glEnable(static_cast<GLenum>(Capability));
    return S_OK;
}

STDMETHODIMP CApplicationView::Disable(LONG Capability)
{
    TV_GL_GUARD();
    glDisable(static_cast<GLenum>(Capability));
    return S_OK;
}

STDMETHODIMP CApplicationView::DrawStockDispLists()
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    view->DrawStockDispLists();
    return S_OK;
}

STDMETHODIMP CApplicationView::GetClientRectInfo(LONG* Left, LONG* Top, LONG* Right, LONG* Bottom)
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    // Each pointer is filled only if it is not null. The values come from the view's stored client
    // rectangle, not from a fresh query of the widget.
    const GLViewRect& rc = view->m_rcClient;
    if (Left)
        *Left = rc.left;
    if (Top)
        *Top = rc.top;
    if (Right)
        *Right = rc.right;
    if (Bottom)
        *Bottom = rc.bottom;
    return S_OK;
}

STDMETHODIMP CApplicationView::ClientRectWidth(LONG* Width)
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    if (Width)
        *Width = view->m_rcClient.Width();
    return S_OK;
}

STDMETHODIMP CApplicationView::ClientRectHeight(LONG* height)
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    if (height)
        *height = view->m_rcClient.Height();
    return S_OK;
}

STDMETHODIMP CApplicationView::SetBkgColor(FLOAT red, FLOAT green, FLOAT blue, FLOAT Alpha)
{
    TV_GL_GUARD();
    glClearColor(red, green, blue, Alpha);
    return S_OK;
}

STDMETHODIMP CApplicationView::SetDepth(FLOAT Depth)
{
    TV_GL_GUARD();
    glClearDepth(static_cast<double>(Depth));
    return S_OK;
}

STDMETHODIMP CApplicationView::SetLightInfo(LONG Light, LONG PName, FLOAT* Params)
{
    TV_GL_GUARD();
    // Params goes straight to glLightfv, so it must hold as many floats as GL reads for PName, up
    // to four.
    glLightfv(static_cast<GLenum>(Light), static_cast<GLenum>(PName), Params);
    return S_OK;
}

STDMETHODIMP CApplicationView::SetFontInfo(BSTR FontName, LONG height, LONG bBold, LONG bItalic)
{
    TV_GL_GUARD();
    CTarvelinView* view = DrawingView();
    if (!view)
        return E_FAIL;
    view->BuildFontDisplayLists(QStringFromBstr(FontName), height, bBold, bItalic);
    return S_OK;
}

STDMETHODIMP CApplicationView::RunScript(BSTR Script, BSTR* pResult)
{
    // RunScript is RunScriptEx with ScriptType 0.
    return RunScriptEx(Script, 0, pResult);
}

STDMETHODIMP CApplicationView::RunScriptEx(BSTR Script, LONG ScriptType, BSTR* pResult)
{
    QString result;
    const HRESULT hr = CScriptHost::RunScript(QStringFromBstr(Script), ScriptType, result);
    // The result string is written whenever pResult is given, even when hr reports a failure.
    if (pResult)
        *pResult = BstrFromQString(result);
    return hr;
}

STDMETHODIMP CApplicationView::LaunchManageScriptDialog()
{
    CTarvelinView* view = ActiveView();
    if (!view)
        return E_FAIL;
    view->OnButtonManageScript();
    return S_OK;
}
