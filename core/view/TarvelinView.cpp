#include "core/view/TarvelinView.h"

#include "core/AddinEventSink.h"
#include "core/ExperimentInfo.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/GeometryCylinder.h"
#include "core/GeometrySphere.h"
#include "core/SimulationManager.h"
#include "core/SimulationRun.h"
#include "core/TarvelinDoc.h"
#include "core/view/QuadricDrawing.h"
#include "core/view/ViewPaneGroup.h"
#include "core/view/ViewHost.h"
#include "core/view/VirtualKeys.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonElements.h"
#include "platform/threadmsg/ThreadMessage.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

// unit(rotation by 45 degrees about Y * rotation by -30 degrees about X),
// with the half angles as the floats the view has always used.
unitquaternion InitialRotation()
{
    const float hy = 0.3926991f;
    const float hx = -0.2617994f;
    const quaternion aboutY(std::cos(hy), vector(0.0f, std::sin(hy), 0.0f));
    const quaternion aboutX(std::cos(hx), vector(std::sin(hx), 0.0f, 0.0f));
    return unitquaternion(aboutY * aboutX);
}

// The window-procedure event's parameters for a Qt event: the virtual key of
// a key event, the buttons and the packed client point of a mouse event.
void EventParameters(QEvent* e, uint64_t& wParam, uint64_t& lParam)
{
    wParam = 0;
    lParam = 0;
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        wParam = static_cast<uint64_t>(QtKeyToVirtualKey(k->key(), k->modifiers()));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = m->position().toPoint();
        uint64_t flags = 0;
        if (m->buttons() & Qt::LeftButton) flags |= 0x0001;
        if (m->buttons() & Qt::RightButton) flags |= 0x0002;
        if (m->modifiers() & Qt::ShiftModifier) flags |= 0x0004;
        if (m->modifiers() & Qt::ControlModifier) flags |= 0x0008;
        if (m->buttons() & Qt::MiddleButton) flags |= 0x0010;
        wParam = flags;
        lParam = (static_cast<uint64_t>(static_cast<uint16_t>(p.y())) << 16) | static_cast<uint16_t>(p.x());
        break;
    }
    default:
        break;
    }
}

} // namespace

CTarvelinView::CTarvelinView(CTarvelinDoc* document, QWidget* parent)
    : CGLEnabledView(parent),
      m_nQuadricNormals(GLU_NONE),
      m_nQuadricDrawStyle(GLU_LINE),
      m_nQuadricOrientation(GLU_OUTSIDE),
      m_Trackball(0.8f, InitialRotation()),
      m_pDocument(document)
{
    // Before anything can make the context (see SetupPixelFormat).
    SetupPixelFormat();
    CreateQuadric(m_Quadric, GLU_LINE, GLU_NONE, GLU_OUTSIDE);
    m_Trackball.m_vRimColor = vector(130.0f / 255.0f, 80.0f / 255.0f, 30.0f / 255.0f);
    m_Trackball.m_bShowGuides = 1;
    // Every move reaches the trackball, so that a constraint axis follows the
    // pointer before a drag starts.
    setMouseTracking(true);
    m_pGroup = std::make_shared<CViewPaneGroup>(Settings(), *this);
    MapCommands();
}

void CTarvelinView::SetDocument(CTarvelinDoc* document)
{
    if (document == m_pDocument || IsSimulationRunning())
        return;
    LeaveGroup();
    if (m_pDocument && m_pDocument->m_pViewTrackball == &m_Trackball)
        m_pDocument->m_pViewTrackball = nullptr;
    m_pDocument = document;
    m_pGroup = std::make_shared<CViewPaneGroup>(Settings(), *this);
}

void CTarvelinView::LeaveGroup()
{
    if (!m_pGroup)
        return;
    m_pGroup->Remove(*this);
    // The last view of the group ends the run.
    m_pGroup.reset();
}

void CTarvelinView::DetachFromDocument()
{
    LeaveGroup();
    ForgetDocument();
}

void CTarvelinView::ForgetDocument()
{
    if (m_pDocument && m_pDocument->m_pViewTrackball == &m_Trackball)
        m_pDocument->m_pViewTrackball = nullptr;
    m_pDocument = nullptr;
}

CSimulationRun& CTarvelinView::SimulationRun() const { return m_pGroup->Run(); }

std::vector<CTarvelinView*> CTarvelinView::PaneViews() const
{
    std::vector<CTarvelinView*> views;
    if (m_pGroup)
        for (CTarvelinView* view : m_pGroup->Views())
            if (view != this)
                views.push_back(view);
    return views;
}

CTarvelinView::~CTarvelinView()
{
    // The run's worker uses this view and its document: it lets go first
    // (and ends when no other pane shares it).
    LeaveGroup();
    if (m_pDocument && m_pDocument->m_pViewTrackball == &m_Trackball)
        m_pDocument->m_pViewTrackball = nullptr;
    // The lists and the texture below go with this context.
    if (HasContext()) {
        makeCurrent();
        if (m_nIdleTexture != 0)
            glDeleteTextures(1, &m_nIdleTexture);
        m_PathBuffer.Release();
        if (m_Trackball.m_nRimList != 0)
            glDeleteLists(static_cast<GLuint>(m_Trackball.m_nRimList), 1);
    } else {
        m_SceneList.Forget();
    }
}

CSimulationManager& CTarvelinView::Settings() const
{
    if (m_pDocument)
        return m_pDocument->SimulationSettings;
    if (!m_pOwnSettings) {
        m_pOwnSettings = std::make_unique<CSimulationManager>();
        m_pOwnSettings->SetGeometry(1);
    }
    return *m_pOwnSettings;
}

// ---- OpenGL hooks ----

void CTarvelinView::OnCreateGL()
{
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    const GLfloat diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat ambient[] = {0.3f, 0.3f, 0.3f, 1.0f};
    const GLfloat position[] = {1.0f, 1.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
    BuildFontDisplayLists(QStringLiteral("Arial"), 20, 0, 0);
    if (m_bBuiltinListsPending)
        BuildBuiltinLists();
}

void CTarvelinView::OnSizeGL(int cx, int cy)
{
    m_Trackball.m_fViewWidth = static_cast<float>(cx);
    m_Trackball.m_fViewHeight = static_cast<float>(cy);
    CGLEnabledView::OnSizeGL(cx, cy);
}

void CTarvelinView::GetPixelFormatOptions(int& colourChoice, int& depthChoice, int& doubleBuffer)
{
    colourChoice = 1;
    depthChoice = 0;
    doubleBuffer = 1;
}

void CTarvelinView::OnDrawGL()
{
    // Scene lists another pane asked for are built here, in this context.
    if (m_bBuiltinListsPending)
        BuildBuiltinLists();
    if (m_bAxesPending) {
        m_bAxesPending = false;
        BuildAxesList(1);
    }
    if (m_bEmptySceneListPending) {
        m_bEmptySceneListPending = false;
        m_bShowsBuiltinScene = false;
        if (m_SceneList.m_nListId != 0) {
            glNewList(m_SceneList.m_nListId, GL_COMPILE);
            glEndList();
        }
    }
    if (m_bOwnerDraw == 0)
        DrawScene();
    else if (m_nAddinSessionID >= 0)
        AddinEvents().FireOnOwnerDrawSimulation(m_nAddinSessionID);
    else
        PostThreadText(THREADMSG_STATUS_PANE1, QStringLiteral("Error | Owner Draw Called in Main Routine.."));
}

// ---- frame ----

void CTarvelinView::DrawScene()
{
    glPushMatrix();
    if (Settings().VisualizationMode != 0)
        glMultMatrixf(m_Trackball.m_qRotation.rotationMatrix().m);

    glPushMatrix();
    if (m_SceneList.m_nListId != 0) {
        if (m_SceneList.m_bSaveState) {
            glPushMatrix();
            glPushAttrib(GL_ALL_ATTRIB_BITS);
        }
        glCallList(m_SceneList.m_nListId);
        if (m_SceneList.m_bSaveState) {
            glPopAttrib();
            glPopMatrix();
        }
    }
    m_Trackball.DrawBall();
    glViewport(0, 0, ToDevicePixels(m_rcClient.Width() / 6), ToDevicePixels(m_rcClient.Height() / 6));
    glPopMatrix();

    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    DrawStockDispLists();
    glPopAttrib();

    glViewport(0, 0, ToDevicePixels(m_rcClient.Width()), ToDevicePixels(m_rcClient.Height()));
    DrawLightSource();
    glPopMatrix();
}

void CTarvelinView::DrawLightSource()
{
    if (m_nAddinSessionID != -1 && m_nAddinSessionID != -2) {
        AddinEvents().FireOnDrawSimulation(m_nAddinSessionID);
        return;
    }
    if (m_nAddinSessionID == -1 && CSimulationManager::LoadBuiltinExperiments() && !m_strExperimentName.isEmpty()) {
        const CLightSource& light = Settings().LightSource;
        glTranslatef(static_cast<float>(light.XPos), static_cast<float>(light.YPos), static_cast<float>(light.ZPos));
        if (m_Quadric.m_pQuadric)
            gluSphere(m_Quadric.m_pQuadric, 0.05, 45, 45);
        DrawLightPath();
        return;
    }
    DrawIdleScene();
}

void CTarvelinView::DrawLightPath()
{
    glPushMatrix();
    glLineWidth(3.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    // No run while the view is being destroyed (its run waits for the worker).
    if (m_pGroup)
        m_PathBuffer.Draw(m_pGroup->Run().Path());
    glLineWidth(1.0f);
    glPopMatrix();
}

void CTarvelinView::DrawIdleScene()
{
    if (m_nIdleTexture == 0) {
        QImage picture(QStringLiteral(":/bitmaps/327.bmp"));
        if (!picture.isNull()) {
            // A bitmap's rows run bottom-up, so its first row is the bottom
            // of the picture and lands at t = 0: the faces show it upright.
            picture = picture.convertToFormat(QImage::Format_RGB888).mirrored(false, true);
            glGenTextures(1, &m_nIdleTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glBindTexture(GL_TEXTURE_2D, m_nIdleTexture);
            // Rows of a 24-bit QImage are padded to four bytes, as GL expects here.
            gluBuild2DMipmaps(GL_TEXTURE_2D, 3, picture.width(), picture.height(), GL_RGB, GL_UNSIGNED_BYTE,
                              picture.constBits());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
    }
    if (m_nIdleTexture == 0)
        return;

    const float d = 0.55f;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_nIdleTexture);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    // z = +d
    glTexCoord2f(0, 0); glVertex3f(-d, -d, d);
    glTexCoord2f(1, 0); glVertex3f(d, -d, d);
    glTexCoord2f(1, 1); glVertex3f(d, d, d);
    glTexCoord2f(0, 1); glVertex3f(-d, d, d);
    // z = -d
    glTexCoord2f(1, 0); glVertex3f(-d, -d, -d);
    glTexCoord2f(1, 1); glVertex3f(-d, d, -d);
    glTexCoord2f(0, 1); glVertex3f(d, d, -d);
    glTexCoord2f(0, 0); glVertex3f(d, -d, -d);
    // y = +d
    glTexCoord2f(0, 1); glVertex3f(-d, d, -d);
    glTexCoord2f(0, 0); glVertex3f(-d, d, d);
    glTexCoord2f(1, 0); glVertex3f(d, d, d);
    glTexCoord2f(1, 1); glVertex3f(d, d, -d);
    // y = -d
    glTexCoord2f(1, 1); glVertex3f(-d, -d, -d);
    glTexCoord2f(0, 1); glVertex3f(d, -d, -d);
    glTexCoord2f(0, 0); glVertex3f(d, -d, d);
    glTexCoord2f(1, 0); glVertex3f(-d, -d, d);
    // x = +d
    glTexCoord2f(1, 0); glVertex3f(d, -d, -d);
    glTexCoord2f(1, 1); glVertex3f(d, d, -d);
    glTexCoord2f(0, 1); glVertex3f(d, d, d);
    glTexCoord2f(0, 0); glVertex3f(d, -d, d);
    // x = -d
    glTexCoord2f(0, 0); glVertex3f(-d, -d, -d);
    glTexCoord2f(1, 0); glVertex3f(-d, -d, d);
    glTexCoord2f(1, 1); glVertex3f(-d, d, d);
    glTexCoord2f(0, 1); glVertex3f(-d, d, -d);
    glEnd();

    glColor3f(1.0f, 1.0f, 0.0f);
    DrawQuadricSphere(*this, 1.0, 25, 25);
    glDisable(GL_TEXTURE_2D);
}

// ---- scene list ----

void CTarvelinView::EnsureSceneListId()
{
    if (m_SceneList.m_nListId == 0)
        m_SceneList.m_nListId = glGenLists(1);
}

void CTarvelinView::CloseListIfOpen()
{
    GLint open = 0;
    glGetIntegerv(GL_LIST_INDEX, &open);
    if (open != 0)
        glEndList();
}

void CTarvelinView::NewDisplayList()
{
    if (!HasContext())
        return;
    const bool wasCurrent = IsContextCurrent();
    if (!wasCurrent)
        makeCurrent();
    EnsureSceneListId();
    glNewList(m_SceneList.m_nListId, GL_COMPILE);
    glEndList();
    m_bShowsBuiltinScene = false;
    if (m_bBeginMadeCurrent || !wasCurrent)
        ReleaseContext();
}

void CTarvelinView::RebuildScene()
{
    CSimulationManager& settings = Settings();
    m_nStackFactor = 1;
    switch (settings.VisualizationMode3D) {
    case 1:
        m_nStackFactor = 5;
        m_nQuadricDrawStyle = GLU_LINE;
        break;
    case 2: m_nQuadricDrawStyle = GLU_FILL; break;
    case 3: m_nQuadricDrawStyle = GLU_POINT; break;
    case 4: m_nQuadricDrawStyle = GLU_SILHOUETTE; break;
    default: break;
    }

    if (m_nAddinSessionID == -1 && CSimulationManager::LoadBuiltinExperiments()) {
        m_bOwnerDraw = 0;
        BuildBuiltinLists();
    } else {
        m_bOwnerDraw = 0;
        AddinEvents().FireOnInitializeSimulation(m_nAddinSessionID, settings.VisualizationMode != 0 ? 1 : 0,
                                                 m_nQuadricDrawStyle, m_strExperimentName);
        if (m_bOwnerDraw)
            AddinEvents().FireOnOwnerDrawCreate(m_nAddinSessionID);
        AddinEvents().FireOnDrawPredefinedScene(m_nAddinSessionID, m_strExperimentName);
    }

    // A document read from a file, an untitled one restored from its automatic copy included,
    // turns as it was stored.
    if (m_pDocument && (!m_pDocument->GetPathName().isEmpty() || m_pDocument->IsReadFromFile())) {
        // The copy forgets the rim list; drop it here rather than leak it.
        if (m_Trackball.m_nRimList != 0 && HasContext()) {
            const bool wasCurrent = IsContextCurrent();
            if (!wasCurrent)
                makeCurrent();
            glDeleteLists(static_cast<GLuint>(m_Trackball.m_nRimList), 1);
            if (!wasCurrent)
                doneCurrent();
        }
        m_Trackball = settings.Trackball;
        // The stored size is that of the window it was saved from; the mouse
        // must map onto this window.
        if (m_rcClient.Width() > 0 && m_rcClient.Height() > 0) {
            m_Trackball.m_fViewWidth = static_cast<float>(m_rcClient.Width());
            m_Trackball.m_fViewHeight = static_cast<float>(m_rcClient.Height());
        }
    }
    if (m_pDocument)
        m_pDocument->m_pViewTrackball = &m_Trackball;
    update();
    for (CTarvelinView* pane : PaneViews())
        pane->TakeSceneFrom(*this);
}

void CTarvelinView::TakeSceneFrom(const CTarvelinView& source)
{
    m_strExperimentName = source.m_strExperimentName;
    m_nAddinSessionID = source.m_nAddinSessionID;
    m_nQuadricNormals = source.m_nQuadricNormals;
    m_nQuadricDrawStyle = source.m_nQuadricDrawStyle;
    m_nQuadricOrientation = source.m_nQuadricOrientation;
    m_nStackFactor = source.m_nStackFactor;
    // Owner drawing is the active pane's; the others show the scene.
    m_bOwnerDraw = 0;
    // Built at the next frame, when this view's context is current anyway:
    // the caller may be drawing in a context of its own. The pane shows what
    // the source shows: the document made at start keeps the scene built
    // before the experiment box was filled, though its box shows none.
    const bool builtin = m_nAddinSessionID < 0 && CSimulationManager::LoadBuiltinExperiments()
        && source.m_bShowsBuiltinScene;
    m_bBuiltinListsPending = builtin;
    m_bEmptySceneListPending = !builtin;
    m_bAxesPending = !builtin && source.m_bShowsAxes;
    m_bShowsBuiltinScene = builtin;
    m_bShowsAxes = builtin || source.m_bShowsAxes;
    update();
}

void CTarvelinView::OnInitialUpdateAsPane(CTarvelinView& source)
{
    if (source.m_pGroup && source.m_pGroup != m_pGroup && !IsSimulationRunning()) {
        LeaveGroup();
        m_pGroup = source.m_pGroup;
        m_pGroup->Add(*this);
    }
    // The partial copy: rotation, radius and rim colour.
    m_Trackball = source.m_Trackball;
    m_Trackball.m_bShowGuides = 1;
    m_Trackball.MouseUp();
    // The properties pane already shows this document.
    m_bPropertiesShown = source.m_bPropertiesShown;
    TakeSceneFrom(source);
}

void CTarvelinView::BuildBuiltinLists()
{
    m_bShowsBuiltinScene = true;
    m_bShowsAxes = true;
    // Without a context yet (the window not shown so far) the lists are
    // built when the context comes.
    m_bBuiltinListsPending = !HasContext();
    if (m_bBuiltinListsPending)
        return;
    BuildAxesList(1);
    const bool wasCurrent = IsContextCurrent();
    BeginGraphicsCommands();
    BuildSceneList();
    if (m_bBeginMadeCurrent && !wasCurrent)
        ReleaseContext();
}

std::vector<CTarvelinView::SceneLayer> CTarvelinView::SceneLayers(double outerRadius, double innerRadius,
                                                                   int stackFactor)
{
    std::vector<SceneLayer> layers;
    // The step is the single-precision 0.08 widened, so a radius difference
    // of 2 gives 25 layers (2 / 0.0799999982 is just above 25).
    const double quotient = (outerRadius - innerRadius) / static_cast<double>(0.08f);
    if (!std::isfinite(quotient))
        return layers;
    const double n = std::floor(quotient);
    if (n <= 0.0)
        return layers;
    const int count = n > 100000.0 ? 100000 : static_cast<int>(n);
    layers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float a = static_cast<float>(i) * 0.08f;
        SceneLayer layer{};
        layer.offset = a;
        if (i % 2 == 0) {
            layer.colour[0] = 1.0f;
            layer.colour[1] = 2.0f * a;
            layer.colour[2] = 0.0f;
        } else {
            layer.colour[0] = 0.0f;
            layer.colour[1] = 2.0f * a;
            layer.colour[2] = 1.0f;
        }
        layer.slices = 15;
        layer.stacks = 15 * stackFactor;
        layers.push_back(layer);
    }
    return layers;
}

void CTarvelinView::BuildSceneList()
{
    const CSimulationManager& settings = Settings();
    if (settings.ShowOnlyLightPropagation) {
        EnsureSceneListId();
        glNewList(m_SceneList.m_nListId, GL_COMPILE);
        CloseListIfOpen();
        return;
    }
    if (settings.CrystalMode != 1 && settings.CrystalMode != 2)
        return;
    BuildGeometryScene(settings.GeometryType);
}

namespace {

// Translation to a record's position, then its XY-plane angle about the
// position vector, accumulating like every step of the scene list.
void PlaceAt(const CSimulationDisplayProperty& p)
{
    glTranslatef(static_cast<float>(p.XPos), static_cast<float>(p.YPos), static_cast<float>(p.ZPos));
    glRotatef(static_cast<float>(p.XYPlaneAngle), static_cast<float>(p.XPos), static_cast<float>(p.YPos),
              static_cast<float>(p.ZPos));
}

} // namespace

// A sphere: the blue ball, the conductor through it, and layers that step along the conductor
// and shorten as they widen. A cylinder: the conductor, and layers that all span its length.
void CTarvelinView::BuildGeometryScene(int32_t geometryType)
{
    const CSimulationManager& settings = Settings();
    auto* material = dynamic_cast<CFerroElectroFluidProperty*>(settings.Material.get());
    auto* geometry = material ? material->Geometry.get() : nullptr;
    auto* sphere = geometryType == 1 ? dynamic_cast<CGeometrySphere*>(geometry) : nullptr;
    auto* cylinder = geometryType == 2 ? dynamic_cast<CGeometryCylinder*>(geometry) : nullptr;
    // Nothing to draw without the records the scene is made of.
    if (!sphere && !cylinder)
        return;
    const double F = material->ScreenMappingFactor;
    const double R = (sphere ? sphere->OuterSphereRadius : cylinder->OuterCylinderRadius) / F;
    const double r = (sphere ? sphere->InnerSphereRadius : cylinder->InnerCylinderRadius) / F;

    CGLQuadric quadric;
    CreateQuadric(quadric, m_nQuadricDrawStyle, m_nQuadricNormals, m_nQuadricOrientation);
    if (!quadric.m_pQuadric)
        return;
    EnsureSceneListId();
    glNewList(m_SceneList.m_nListId, GL_COMPILE);

    PlaceAt(*geometry);
    if (sphere) {
        glColor3f(0.2f, 0.5f, 0.8f);
        gluSphere(quadric.m_pQuadric, R, 45, 45);
        PlaceAt(*material);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    const double conductorRadius = material->MaterialThickness / 200.0;
    gluCylinder(quadric.m_pQuadric, conductorRadius, conductorRadius, material->MaterialLength / F, 15, 25);

    if (sphere)
        glTranslatef(0.0f, 0.0f, static_cast<float>((material->MaterialLength / F - 2.0 * R) * 0.5));
    else
        PlaceAt(*material);
    for (const SceneLayer& layer : SceneLayers(R, r, m_nStackFactor)) {
        glColor3f(layer.colour[0], layer.colour[1], layer.colour[2]);
        if (sphere)
            glTranslatef(0.0f, 0.0f, 0.08f);
        const double radius = layer.offset + r;
        const double length = sphere ? 2.0 * R - 2.0 * layer.offset : cylinder->CylinderLength / F;
        gluCylinder(quadric.m_pQuadric, radius, radius, length, layer.slices, layer.stacks);
    }
    CloseListIfOpen();
}

void CTarvelinView::BuildAxesList(int32_t drawAxes)
{
    m_bShowsAxes = drawAxes != 0;
    InitializeStockSlots();
    StartStockDListDef();
    if (!m_bStockListOpen)
        return;
    if (drawAxes != 0) {
        const bool threeD = Settings().VisualizationMode != 0;
        glBegin(GL_LINES);
        glColor3f(1.0f, 0.5f, 0.5f);
        glVertex3f(0, 0, 0); glVertex3f(1, 0, 0);
        glColor3f(0.5f, 1.0f, 0.5f);
        glVertex3f(0, 0, 0); glVertex3f(0, 1, 0);
        if (threeD) {
            glColor3f(0.5f, 0.5f, 1.0f);
            glVertex3f(0, 0, 0); glVertex3f(0, 0, 1);
        }
        glEnd();

        glBegin(GL_LINES);
        glColor3f(1.0f, 0.5f, 0.5f);
        glVertex3f(1.1f, 0.1f, 0); glVertex3f(1.3f, -0.1f, 0);
        glVertex3f(1.3f, 0.1f, 0); glVertex3f(1.1f, -0.1f, 0);
        glVertex3f(1, 0, 0); glVertex3f(0.9f, 0.1f, 0);
        glVertex3f(1, 0, 0); glVertex3f(0.9f, -0.1f, 0);
        glColor3f(0.5f, 1.0f, 0.5f);
        glVertex3f(-0.1f, 1.3f, 0); glVertex3f(0, 1.2f, 0);
        glVertex3f(0.1f, 1.3f, 0); glVertex3f(0, 1.2f, 0);
        glVertex3f(0, 1.2f, 0); glVertex3f(0, 1.1f, 0);
        glVertex3f(0, 1, 0); glVertex3f(0.1f, 0.9f, 0);
        glVertex3f(0, 1, 0); glVertex3f(-0.1f, 0.9f, 0);
        if (threeD) {
            glColor3f(0.5f, 0.5f, 1.0f);
            glVertex3f(0, -0.1f, 1.3f); glVertex3f(0, 0.1f, 1.3f);
            glVertex3f(0, 0.1f, 1.3f); glVertex3f(0, -0.1f, 1.1f);
            glVertex3f(0, -0.1f, 1.1f); glVertex3f(0, 0.1f, 1.1f);
            glVertex3f(0, 0, 1); glVertex3f(0, 0.1f, 0.9f);
            glVertex3f(0, 0, 1); glVertex3f(0, -0.1f, 0.9f);
        }
        glEnd();
    }
    EndStockListDef();
}

void CTarvelinView::ReadExperimentCombo()
{
    CMFCRibbonComboBox* combo = ExperimentCombo();
    if (!combo)
        return;
    // A document read from a file before the ribbon's experiments are listed
    // (one given on the command line) keeps its stored experiment: the empty
    // box says nothing about it.
    if (combo->GetCount() == 0 && m_pDocument && (!m_pDocument->GetPathName().isEmpty() || m_pDocument->IsReadFromFile()))
        return;
    const int sel = combo->GetCurSel();
    Settings().ExperimentType = sel;
    m_strExperimentName = combo->GetItem(sel);
    if (const DWORD_PTR data = combo->GetItemData(sel))
        m_nAddinSessionID = reinterpret_cast<const CExperimentInfo*>(data)->SessionID;
}

// ---- the run ----

bool CTarvelinView::IsSimulationRunning() const { return m_pGroup && m_pGroup->Run().IsSimulationRunning(); }

void CTarvelinView::OnButtonStartSimulation()
{
    if (!m_pGroup)
        return;
    m_pGroup->SetStartingView(this);
    m_pGroup->Run().OnButtonStartSimulation();
}

void CTarvelinView::OnButtonStopSimulation() { StopSimulation(); }

void CTarvelinView::StopSimulation()
{
    if (m_pGroup)
        m_pGroup->Run().StopSimulation();
}

bool CTarvelinView::RequestClose() { return !m_pGroup || m_pGroup->Run().RequestClose(); }

void CTarvelinView::ReadExperimentCombo(QString& experimentName, int32_t& sessionId)
{
    ReadExperimentCombo();
    experimentName = m_strExperimentName;
    sessionId = m_nAddinSessionID;
}

QString CTarvelinView::DocumentPath() { return m_pDocument ? m_pDocument->GetPathName() : QString(); }

void CTarvelinView::InvalidateView() { CGLEnabledView::InvalidateView(); }

void CTarvelinView::OnSimulationEnded()
{
    // Start and Stop change state: the ribbon asks the handlers again.
    CCommandRouter::Instance().RequestIdleUpdate();
    update();
    emit simulationEnded();
}

// ---- input ----

bool CTarvelinView::event(QEvent* e)
{
    const QEvent::Type type = e->type();
    uint64_t wParam = 0, lParam = 0;
    EventParameters(e, wParam, lParam);
    const bool result = CGLEnabledView::event(e);
    AddinEvents().FireViewWndProc(static_cast<int32_t>(type), wParam, lParam);
    return result;
}

void CTarvelinView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        CGLEnabledView::mousePressEvent(e);
        return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    const int32_t mode = (mods & Qt::ControlModifier) ? 1 : (mods & Qt::ShiftModifier) ? 2 : 0;
    m_Trackball.MouseDown(e->position().toPoint(), mode);
    m_bCaptured = true;
    update();
}

void CTarvelinView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_Trackball.MouseUp();
        m_bCaptured = false;
        update();
        return;
    }
    if (e->button() == Qt::RightButton) {
        ShowContextMenu(mapToGlobal(e->position().toPoint()));
        return;
    }
    CGLEnabledView::mouseReleaseEvent(e);
}

void CTarvelinView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    m_Trackball.MouseMove(point);
    if (m_bCaptured) {
        update();
        Settings().LastMousePoint = point;
        PostThreadMessage(THREADMSG_MOUSE_POSITION, std::make_unique<CThreadMsgPoint>(point.x(), point.y()));
    }
}

void CTarvelinView::keyPressEvent(QKeyEvent* e)
{
    const int vk = QtKeyToVirtualKey(e->key(), e->modifiers());
    if (vk == 32)
        m_Trackball.m_bArcballMode = m_Trackball.m_bArcballMode ? 0 : 1;
    m_Trackball.Key(vk);
    // Esc ends a drag the trackball was in; the mouse is no longer followed.
    if (vk == CBallController::VK_ESCAPE)
        m_bCaptured = false;
    update();
    // Keys end here, as with the window's default processing; they do not
    // travel on to the frame.
    e->accept();
}

bool CTarvelinView::focusNextPrevChild(bool)
{
    // Tab belongs to the trackball (next constraint axis), not to focus.
    return false;
}

void CTarvelinView::contextMenuEvent(QContextMenuEvent* e)
{
    // The mouse's menu comes with the right button's release; this one is
    // the keyboard's.
    if (e->reason() == QContextMenuEvent::Mouse) {
        e->accept();
        return;
    }
    ShowContextMenu(e->globalPos());
}

QMenu* CTarvelinView::ShowContextMenu(const QPoint& globalPos)
{
    if (m_pContextMenu)
        m_pContextMenu->deleteLater();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu119"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const struct {
        const char* text;
        int id;
    } items[] = {
        {"Cu&t\tCtrl+X", ID_EDIT_CUT},
        {"&Copy\tCtrl+C", ID_EDIT_COPY},
        {"&Paste\tCtrl+V", ID_EDIT_PASTE},
    };
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setData(item.id);
        // Commands go to the view; an item without a handler is disabled.
        action->setEnabled(HasCommandHandler(item.id));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    m_pContextMenu = menu;
    menu->popup(globalPos);
    return menu;
}
