/*
 * Checks what the view draws and how it reacts to input. Display lists are replayed in OpenGL
 * feedback mode under a fixed orthographic box, and the returned tokens are parsed to count lines,
 * layer colours and off-plane depth. Rendered frames are sampled for known colours. The chunked
 * path buffer is compared against one plain line strip under different clip boxes. Mouse, key and
 * activation events are followed through to the trackball, to the add-in sink and to a recording
 * main-frame handler. A few tests build their own view without the fixture to check when the GL
 * context and lists appear.
 */
#include "tests/core/view/ViewFixture.h"

#include "core/FerroElectroFluidProperty.h"
#include "core/GeometryCylinder.h"
#include "core/GeometrySphere.h"
#include "core/RayPath.h"
#include "core/SimulationRun.h"
#include "core/view/PathVertexBuffer.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <set>

using namespace tvviewtest;

namespace {

// What a display list draws, read back in feedback mode with identity
// matrices and a wide orthographic box, so that nothing is clipped away.
struct Feedback {
    // Counts every line token, whatever its colour.
    int lines = 0;
    int layerLines = 0;      // colour (1, g, 0) or (0, g, 1): no other part has these
    int firstLayerLines = 0; // colour exactly (1, 0, 0)
    // Under the identity modelview and a -100..100 depth range, z = 0 maps to depth 0.5. A depth
    // more than 1e-4 away from that means a vertex about 0.02 units or more off the z = 0 plane.
    bool anyDepthOffPlane = false;
};

// Replays one display list with the view's context current. Both matrices are pushed and popped,
// so the view's own matrices are left unchanged.
Feedback Replay(CTarvelinView& view, GLuint list)
{
    Feedback fb;
    view.MakeContextCurrent();
    // 8 << 20 is 8,388,608 floats, room for about 560,000 line tokens of 15 values each.
    std::vector<GLfloat> buffer(8u << 20);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-100, 100, -100, 100, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // GL_3D_COLOR gives each vertex x, y, z and an RGBA colour, which is the seven values parsed
    // below.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(list);
    const int n = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    view.ReleaseContext();
    // glRenderMode returns a negative count on overflow and 0 when nothing was drawn; both fail
    // here.
    EXPECT_GT(n, 0) << "feedback buffer overflow or nothing drawn";

    const int vertexSize = 7; // x, y, z, r, g, b, a
    auto depthOff = [&](int at) { return std::abs(buffer[at + 2] - 0.5f) > 1e-4f; };
    for (int i = 0; i < n;) {
        const int token = static_cast<int>(buffer[i]);
        // A line token is followed by two vertices, so it takes 1 + 2 × 7 = 15 values.
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ++fb.lines;
            fb.anyDepthOffPlane = fb.anyDepthOffPlane || depthOff(i + 1) || depthOff(i + 1 + vertexSize);
            // Only the first vertex's colour is read, since both ends of a layer line share the
            // layer's colour.
            const float r = buffer[i + 1 + 3], g = buffer[i + 1 + 4], b = buffer[i + 1 + 5];
            // Even layers are red with any green and no blue, and odd layers are the reverse,
            // matching the colours SceneLayers hands out.
            const bool evenLayer = r == 1.0f && b == 0.0f;
            const bool oddLayer = r == 0.0f && b == 1.0f;
            if (evenLayer || oddLayer)
                ++fb.layerLines;
            if (r == 1.0f && g == 0.0f && b == 0.0f)
                ++fb.firstLayerLines;
            i += 1 + 2 * vertexSize;
        } else if (token == GL_POLYGON_TOKEN) {
            // A polygon token is followed by its vertex count and then that many vertices.
            i += 2 + static_cast<int>(buffer[i + 1]) * vertexSize;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN
                   || token == GL_COPY_PIXEL_TOKEN) {
            // These tokens carry one vertex each.
            i += 1 + vertexSize;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries one value.
            i += 2;
        } else {
            // An unknown token means the parse has lost its place, so the loop stops rather than
            // read on.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return fb;
}

class SceneTest : public ViewFixture {
protected:
    CFerroElectroFluidProperty& Material()
    {
        // The cast result is dereferenced without a check, so the current material must be a
        // CFerroElectroFluidProperty, and the geometry must be a sphere for Sphere().
        return *dynamic_cast<CFerroElectroFluidProperty*>(doc->SimulationSettings.Material.get());
    }
    CGeometrySphere& Sphere() { return *dynamic_cast<CGeometrySphere*>(Material().Geometry.get()); }
    // Polygon-crystal experiment selected, the sphere's radii and factor
    // set, then the drawing style chosen (which rebuilds the scene).
    void SetUpSphere(double outer, double inner, double factor, int styleCommand)
    {
        // The radii and factor are written after the experiment is chosen, so the choice cannot
        // reset them. The style command is what rebuilds the scene with them.
        ChooseExperiment(1);
        Sphere().OuterSphereRadius = outer;
        Sphere().InnerSphereRadius = inner;
        Material().ScreenMappingFactor = factor;
        view->OnCommand(styleCommand);
    }
};

TEST(SceneLayers, CountFollowsRadiiAndColoursAlternate)
{
    struct Case {
        double R, r;
        size_t layers;
    };
    // Layers are 0.08 apart between the radii. (3 - 1) / 0.08 = 25, and (1 - 0.1) / 0.08 = 11.25
    // gives 11. Equal radii, an inner radius above the outer, and a 0.05 gap all give none.
    for (const Case& c : {Case{3.0, 1.0, 25}, Case{1.0, 0.1, 11}, Case{1.0, 1.0, 0}, Case{1.0, 2.0, 0},
                          Case{0.5, 0.45, 0},
                          // Just below 25 steps of the widened single-precision 0.08,
                          // though the difference rounds to 2.0 in single precision.
                          Case{25 * static_cast<double>(0.08f) - 1e-12, 0.0, 24}}) {
        EXPECT_EQ(CTarvelinView::SceneLayers(c.R, c.r, 1).size(), c.layers) << c.R << " " << c.r;
    }
    // With factor 5, layer 3 sits at offset 3 × 0.08 with 75 stacks and 15 slices. Layer 2 (even)
    // is red-based and layer 3 (odd) is blue-based.
    const auto layers = CTarvelinView::SceneLayers(3.0, 1.0, 5);
    EXPECT_FLOAT_EQ(layers[3].offset, 3 * 0.08f);
    EXPECT_EQ(layers[3].stacks, 75);
    EXPECT_EQ(layers[3].slices, 15);
    EXPECT_FLOAT_EQ(layers[2].colour[0], 1.0f);
    EXPECT_FLOAT_EQ(layers[2].colour[1], 0.32f);
    EXPECT_FLOAT_EQ(layers[2].colour[2], 0.0f);
    EXPECT_FLOAT_EQ(layers[3].colour[0], 0.0f);
    EXPECT_FLOAT_EQ(layers[3].colour[2], 1.0f);
}

TEST_F(SceneTest, SphereSceneHasTwentyFiveLayersForRadiiThirtyAndTen)
{
    // Radii 30 and 10 with factor 10 give the same 25 layers that SceneLayers reports for 3.0 and
    // 1.0.
    SetUpSphere(30.0, 10.0, 10.0, ID_BUTTON_WIRE_FRAME);
    ASSERT_NE(view->m_SceneList.m_nListId, 0u);
    const Feedback fb = Replay(*view, view->m_SceneList.m_nListId);
    ASSERT_GT(fb.firstLayerLines, 0);
    // Every layer cylinder has as many lines as the first.
    EXPECT_EQ(fb.layerLines % fb.firstLayerLines, 0);
    // Only the first layer is exactly (1, 0, 0), and every layer draws the same number of lines.
    // Dividing the layer lines by the first layer's lines therefore counts the layers.
    EXPECT_EQ(fb.layerLines / fb.firstLayerLines, 25);
}

TEST_F(SceneTest, CylinderSceneHasItsLayersAndNoBall)
{
    SetUpSphere(30.0, 10.0, 10.0, ID_BUTTON_WIRE_FRAME);
    const Feedback sphere = Replay(*view, view->m_SceneList.m_nListId);
    // Geometry 2 is set directly on the settings. The cylinder's radii and length are then filled
    // in before the wire-frame command rebuilds the scene.
    doc->SimulationSettings.SetGeometry(2);
    auto& cylinder = dynamic_cast<CGeometryCylinder&>(*Material().Geometry);
    cylinder.OuterCylinderRadius = 30.0;
    cylinder.InnerCylinderRadius = 10.0;
    cylinder.CylinderLength = 20.0;
    Material().ScreenMappingFactor = 10.0;
    view->OnCommand(ID_BUTTON_WIRE_FRAME);
    const Feedback fb = Replay(*view, view->m_SceneList.m_nListId);
    ASSERT_GT(fb.firstLayerLines, 0);
    EXPECT_EQ(fb.layerLines % fb.firstLayerLines, 0);
    EXPECT_EQ(fb.layerLines / fb.firstLayerLines, 25);
    // The sphere's ball is drawn in lines of its own; the cylinder has only the conductor besides.
    EXPECT_LT(fb.lines - fb.layerLines, sphere.lines - sphere.layerLines);
}

// An inner radius equal to or above the outer removes every layer, while the other parts are still
// drawn.
TEST_F(SceneTest, NoLayersWhenInnerRadiusReachesOuter)
{
    SetUpSphere(30.0, 30.0, 10.0, ID_BUTTON_WIRE_FRAME);
    Feedback fb = Replay(*view, view->m_SceneList.m_nListId);
    EXPECT_GT(fb.lines, 0); // the sphere and the conductor are still there
    EXPECT_EQ(fb.layerLines, 0);
    SetUpSphere(30.0, 40.0, 10.0, ID_BUTTON_WIRE_FRAME);
    fb = Replay(*view, view->m_SceneList.m_nListId);
    EXPECT_EQ(fb.layerLines, 0);
}

TEST_F(SceneTest, TwoDimensionalAxesLackZ)
{
    ChooseExperiment(1);
    view->OnCommand(ID_BUTTON_3D_VIEW);
    // Stock list 0 holds the axes. In 3D they have 17 lines, some of them off the z = 0 plane.
    Feedback fb = Replay(*view, view->m_nStockList[0]);
    EXPECT_EQ(fb.lines, 3 + 4 + 5 + 5);
    EXPECT_TRUE(fb.anyDepthOffPlane);

    view->OnCommand(ID_BUTTON_2D_VIEW);
    fb = Replay(*view, view->m_nStockList[0]);
    // In 2D the axes have 11 lines, all at z = 0. No other stock list is made.
    EXPECT_EQ(fb.lines, 2 + 4 + 5);
    EXPECT_FALSE(fb.anyDepthOffPlane);
    for (int i = 1; i < CGLEnabledView::kStockListCount; ++i)
        EXPECT_EQ(view->m_nStockList[i], 0u);
}

TEST_F(SceneTest, PolygonCrystalFrameShowsSphereAxesLightSourceAndPath)
{
    // The solid style fills the sphere, and the trackball guides are on, so the axes show.
    SetUpSphere(10.0, 1.0, 10.0, ID_BUTTON_SOLID_OBJECT);
    EXPECT_TRUE(view->m_Trackball.m_bShowGuides);
    const QImage idle = Frame();
    ASSERT_TRUE(RunUntilPath(200));
    const QImage image = Frame();
    // The path adds white to the light source's white.
    EXPECT_GT(Pixels(image, qRgb(255, 255, 255), 4), Pixels(idle, qRgb(255, 255, 255), 4) + 10);
    EXPECT_GT(Pixels(image, qRgb(51, 128, 204)), 500);   // the outer sphere
    EXPECT_GT(Pixels(image, qRgb(255, 255, 255), 4), 20); // light source and path
    // The axes sit in the lower-left sixth.
    const QImage corner = image.copy(0, image.height() - image.height() / 6, image.width() / 6, image.height() / 6);
    EXPECT_GT(Pixels(corner, qRgb(255, 128, 128)) + Pixels(corner, qRgb(128, 255, 128)), 5);
}

// Lines that survive clipping in feedback mode under an orthographic box.
int ClippedLines(CTarvelinView& view, double half, const std::function<void()>& draw)
{
    view.MakeContextCurrent();
    // Room for every segment of the path however far the run went past the
    // points it was waited for (7 values a segment).
    std::vector<GLfloat> buffer(std::max<size_t>(16u << 20, 8 * (view.SimulationRun().Path().size() + 16)));
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-half, half, -half, half, -half, half);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int n = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    view.ReleaseContext();
    // Only overflow makes the count negative. Zero lines is allowed here, since a box may clip
    // everything away.
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    int lines = 0;
    for (int i = 0; i < n;) {
        const int token = static_cast<int>(buffer[i]);
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        ++lines;
        i += 1 + 2 * 3;
    }
    return lines;
}

TEST_F(SceneTest, PathChunksOutsideTheViewAreNotDrawnAndNoSegmentIsLost)
{
    SetUpSphere(10.0, 1.0, 10.0, ID_BUTTON_SOLID_OBJECT);
    ASSERT_TRUE(RunUntilPath(3 * CPathVertexBuffer::kChunkPoints + 10));
    // The copy is drawn below as one plain line strip, which is the reference for the chunked
    // drawing.
    const std::vector<vector> path = view->SimulationRun().PathCopy();
    const auto reference = [&] {
        glBegin(GL_LINE_STRIP);
        for (const vector& p : path)
            glVertex3f(p.x, p.y, p.z);
        glEnd();
    };
    CPathVertexBuffer buffer;
    const auto chunked = [&] { buffer.Draw(view->SimulationRun().Path()); };
    // Everything in view: every segment once, joints included.
    EXPECT_EQ(ClippedLines(*view, 1e7, chunked), int(path.size()) - 1);
    EXPECT_EQ(buffer.ChunksDrawn(), buffer.ChunkCount());
    EXPECT_GE(buffer.ChunkCount(), 4u);
    // Only the start in view: the far chunks are skipped, and what the
    // picture keeps is what the whole strip would leave.
    const double start = 5.0 * std::max({std::fabs(path[1].x), std::fabs(path[1].y), std::fabs(path[1].z), 1e-3f});
    const int expected = ClippedLines(*view, start, reference);
    EXPECT_GT(expected, 0);
    EXPECT_EQ(ClippedLines(*view, start, chunked), expected);
    EXPECT_LT(buffer.ChunksDrawn(), buffer.ChunkCount());
    // A box around a joint: the segments on both sides of it are kept.
    const vector& joint = path[CPathVertexBuffer::kChunkPoints - 1];
    const auto around = [&](const std::function<void()>& draw) {
        // The draw callback is captured by copy because the returned lambda outlives this call.
        // The joint is taken by reference into the path copy.
        return [&, draw] {
            glTranslatef(-joint.x, -joint.y, -joint.z);
            draw();
        };
    };
    // 1.5 times the largest coordinate gap to the next point keeps the segment across the joint
    // inside the box once the joint is moved to the origin.
    const double near = 1.5 * std::max({std::fabs(path[CPathVertexBuffer::kChunkPoints].x - joint.x),
                                         std::fabs(path[CPathVertexBuffer::kChunkPoints].y - joint.y),
                                         std::fabs(path[CPathVertexBuffer::kChunkPoints].z - joint.z)});
    const int jointLines = ClippedLines(*view, near, around(reference));
    EXPECT_GE(jointLines, 2);
    EXPECT_EQ(ClippedLines(*view, near, around(chunked)), jointLines);
    EXPECT_LT(buffer.ChunksDrawn(), buffer.ChunkCount());
    view->MakeContextCurrent();
    // The chunk buffers are released with the view's context current, the context they were drawn
    // in.
    buffer.Release();
    view->ReleaseContext();
}

TEST_F(SceneTest, AChunkBufferMadeAheadTakesTheNextPointsWithTheJointKept)
{
    // A path on a circle, grown past a chunk's end once the buffer for the
    // next chunk was made ahead on the maker's thread.
    CRayPath path;
    // Appends points on the unit circle, stepping 1e-4 rad from the current size up to the given
    // count. Repeated calls add only the new points, and every point fits in a box of half size 2.
    const auto grow = [&](size_t to) {
        for (size_t i = path.size(); i < to; ++i)
            path.Append(std::cos(i * 1e-4f), std::sin(i * 1e-4f), 0.0f);
    };
    CPathVertexBuffer buffer;
    const auto chunked = [&] { buffer.Draw(path); };
    grow(CPathVertexBuffer::kChunkPoints / 2);
    EXPECT_EQ(ClippedLines(*view, 2.0, chunked), int(path.size()) - 1);
    // The spare buffer for the next chunk is made on another thread. The test waits for it before
    // growing past the first chunk's end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return buffer.SpareReady(); }, 60000));
    grow(CPathVertexBuffer::kChunkPoints + 100);
    // Growing 100 points past the chunk end brings in the spare as the second chunk, and every
    // segment is still drawn once.
    EXPECT_EQ(ClippedLines(*view, 2.0, chunked), int(path.size()) - 1);
    EXPECT_EQ(buffer.ChunkCount(), 2u);
    // Taken: the next one is on its way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return buffer.SpareReady(); }, 60000));
    view->MakeContextCurrent();
    buffer.Release();
    view->ReleaseContext();
}

TEST_F(SceneTest, PlaceholderShowsIdleCubeInYellowSphere)
{
    ChooseExperiment(0);
    const QImage image = Frame();
    EXPECT_NE(view->m_nIdleTexture, 0u);
    // A colour tolerance of 40 lets the sphere's shaded yellow outline count.
    EXPECT_GT(Pixels(image, qRgb(255, 255, 0), 40), 50); // the sphere's outline
    // The picture's blue background on the cube faces.
    int bluish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Blue above 120 with red below 60 counts as the picture's background.
            if (qBlue(p) > 120 && qRed(p) < 60)
                ++bluish;
        }
    EXPECT_GT(bluish, 1000);
}

TEST_F(SceneTest, IdleCubeShowsThePictureUpright)
{
    // In two dimensions the cube is not turned: its z = +0.55 face looks at
    // the viewer, 3.45 units away under a 40 degree field of view.
    view->OnCommand(ID_BUTTON_2D_VIEW);
    ChooseExperiment(0);
    const QImage frame = Frame();
    const QImage picture = QImage(QStringLiteral(":/bitmaps/327.bmp")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    // Half the face's width in pixels is 0.55 / (3.45 × tan 20°) × height/2. 3.45 × tan 20° ≈
    // 1.256, so a 180-pixel-high frame gives about 0.438 × 90 ≈ 39 pixels.
    const double half = 0.55 / (3.45 * std::tan(20.0 * M_PI / 180.0)) * frame.height() / 2.0;
    const double cx = frame.width() / 2.0, cy = frame.height() / 2.0;
    // Colours count as near when the summed channel differences stay under 60.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60;
    };
    int upright = 0, flipped = 0;
    for (double fy = 0.1; fy < 0.9; fy += 0.02)
        for (double fx = 0.1; fx < 0.9; fx += 0.02) {
            // About 40 × 40 points across the inner 80 % of the face are each compared with the
            // picture pixel at the same spot and with the vertically mirrored pixel.
            const QRgb seen = frame.pixel(int(cx + (2 * fx - 1) * half), int(cy + (2 * fy - 1) * half));
            const int px = int(fx * picture.width()), py = int(fy * picture.height());
            upright += near(seen, picture.pixel(px, py));
            flipped += near(seen, picture.pixel(px, picture.height() - 1 - py));
        }
    // Upright matches must be more than twice the flipped ones.
    EXPECT_GT(upright, 2 * flipped) << upright << " " << flipped;
}

TEST_F(SceneTest, DragAndKeysTurnTheScene)
{
    ChooseExperiment(1);
    const QImage before = Frame();
    const float s0 = view->m_Trackball.m_qRotation.s;
    // A left-button drag turns the trackball and stores the release point in the settings.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(150, 120));
    QTest::mouseMove(view.get(), QPoint(190, 130));
    QTest::mouseMove(view.get(), QPoint(230, 140));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(230, 140));
    EXPECT_NE(view->m_Trackball.m_qRotation.s, s0);
    EXPECT_EQ(doc->SimulationSettings.LastMousePoint, QPoint(230, 140));
    const QImage dragged = Frame();
    EXPECT_NE(dragged, before);

    const float s1 = view->m_Trackball.m_qRotation.s;
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_NE(view->m_Trackball.m_qRotation.s, s1);
    EXPECT_NE(Frame(), dragged);
    // Delete brings the rotation back to a scalar part of 1. Keypad 4 turns it so that the axis
    // has a negative y.
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_FLOAT_EQ(view->m_Trackball.m_qRotation.s, 1.0f);
    QTest::keyClick(view.get(), Qt::Key_4, Qt::KeypadModifier);
    EXPECT_LT(view->m_Trackball.m_qRotation.v.y, 0.0f);
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(view->m_Trackball.m_bArcballMode, 1);
    // Tab is not used while no drag is active, so focus stays unless the window is not active.
    QTest::keyClick(view.get(), Qt::Key_Tab); // not dragging: nothing, and focus stays
    EXPECT_TRUE(view->hasFocus() || !view->isActiveWindow());
}

TEST_F(SceneTest, TwoDimensionalSceneIgnoresTheTrackball)
{
    ChooseExperiment(1);
    view->OnCommand(ID_BUTTON_2D_VIEW);
    const QImage before = Frame();
    // In 2D the keys must leave the frame unchanged, pixel for pixel.
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(Frame(), before);
}

TEST_F(SceneTest, WindowEventsReachTheAddinsWithKeyAndPoint)
{
    sink.wndProc.clear();
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(12, 34));
    bool key = false, mouse = false;
    for (const auto& c : sink.wndProc) {
        key = key || (c.msg == QEvent::KeyPress && c.wParam == 37);
        // The mouse point is packed with y in the high 16 bits and x in the low: (34 << 16) | 12.
        // For the key, the code the test expects for Left is 37.
        mouse = mouse || (c.msg == QEvent::MouseButtonPress && c.lParam == ((34u << 16) | 12u));
    }
    EXPECT_TRUE(key);
    EXPECT_TRUE(mouse);
}

// What reaches the main frame through the cross-thread message.
class RecordingFrame : public IThreadMessageHandler {
public:
    intptr_t OnThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data) override
    {
        if (auto* text = dynamic_cast<CThreadMsgText*>(data.get()))
            lines << QStringLiteral("%1 %2").arg(code).arg(text->Text);
        else if (auto* point = dynamic_cast<CThreadMsgPoint*>(data.get()))
            lines << QStringLiteral("%1 (%2, %3)").arg(code).arg(point->x).arg(point->y);
        // The same result is returned for every message, whatever its content.
        return 1;
    }
    QStringList lines;
};

TEST_F(SceneTest, AddinExperimentHearsItsSceneEventsInOrder)
{
    // Index 0 in the combo is the placeholder, so the added entry must come after it.
    CExperimentInfo* entry = g_ExperimentList.Add(QStringLiteral("Add-in Lens"), 0);
    host.FillExperimentCombo();
    const int index = host.Combo()->FindItem(entry->ExperimentName);
    ASSERT_GT(index, 0);
    sink.events.clear();
    ChooseExperiment(index);
    const QString style = QString::number(GLU_SILHOUETTE);
    // Choosing the entry sends the init event and then the predefined event. The last status
    // carries session id 0.
    EXPECT_EQ(sink.events.mid(0, 2), (QStringList{QStringLiteral("init 0|1|") + style + QStringLiteral("|Add-in Lens"),
                                                   QStringLiteral("predefined 0|Add-in Lens")}));
    EXPECT_EQ(sink.events.last(), QStringLiteral("status 10001|Add-in Lens|0"));
    sink.events.clear();
    Frame();
    // Every frame (a pending paint may come first) hands the drawing over.
    EXPECT_FALSE(sink.events.isEmpty());
    // Every event after a frame must be a draw event for session 0.
    EXPECT_EQ(sink.events.count(QStringLiteral("draw 0")), sink.events.size());

    // An add-in that takes over the drawing while it hears the first event.
    sink.onInitialize = [this] { view->m_bOwnerDraw = 1; };
    sink.events.clear();
    view->OnCommand(ID_BUTTON_SELECT_SURFACE_GEOMETRY);
    EXPECT_EQ(sink.events, (QStringList{QStringLiteral("init 0|1|") + style + QStringLiteral("|Add-in Lens"),
                                        QStringLiteral("ownercreate 0"), QStringLiteral("predefined 0|Add-in Lens")}));
    sink.events.clear();
    Frame();
    EXPECT_FALSE(sink.events.isEmpty());
    EXPECT_EQ(sink.events.count(QStringLiteral("ownerdraw 0")), sink.events.size());
    sink.onInitialize = nullptr;
    // The hook and the added entry are cleared, or they would remain for later tests.
    g_ExperimentList.RemoveAll();
}

TEST_F(SceneTest, FrameHearsOwnerDrawErrorAndDragPosition)
{
    RecordingFrame frame;
    CThreadMessageWindow window(&frame);
    // The recorder becomes the main window, so messages meant for the main frame reach it.
    window.SetAsMainWindow();
    ChooseExperiment(1);
    // Owner draw with a built-in experiment selected sends an error text to the main frame as
    // message code 1.
    view->m_bOwnerDraw = 1; // while a built-in experiment is selected
    Frame();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.lines.contains(QStringLiteral("1 Error | Owner Draw Called in Main Routine..")));
    view->m_bOwnerDraw = 0;

    frame.lines.clear();
    // A move without a button held reports nothing. After the drag, only code 6 with the release
    // point arrives.
    QTest::mouseMove(view.get(), QPoint(20, 30)); // no drag: nothing to report
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(50, 60));
    QTest::mouseMove(view.get(), QPoint(70, 65));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(70, 65));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.lines, QStringList{QStringLiteral("6 (70, 65)")});
}

// Qt's message handler is a plain function pointer, so the capture-less lambda below records into
// this global.
QStringList g_Warnings;

TEST(SceneBeforeShow, ViewAddedToAShownWindowAsksForItsPixelFormatInTime)
{
    // Document windows open in a tabbed area that is already on screen, next
    // to a maximised one: the new window gets its context before it is
    // polished.
    QMdiArea window;
    window.setViewMode(QMdiArea::TabbedView);
    window.resize(320, 240);
    window.addSubWindow(new QWidget)->showMaximized();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    g_Warnings.clear();
    // The handler is installed only while the new view gets its context, and the previous one is
    // restored before any assertion.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        g_Warnings << m;
    });
    CTarvelinDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    auto* view = new CTarvelinView(&doc);
    auto* child = new QMdiSubWindow;
    child->setWidget(view);
    window.addSubWindow(child);
    child->showMaximized();
    // Waits up to 5 s for the context of a view opened next to a maximised window.
    const bool made = QTest::qWaitFor([&] { return view->HasContext(); }, 5000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(made);
    // A format set once the context exists is ignored (and warned about).
    for (const QString& w : g_Warnings)
        EXPECT_FALSE(w.contains(QStringLiteral("setting the format has no effect"))) << qPrintable(w);
}

// Builds its own view without the fixture and turns the built-in experiments on for it.
TEST(SceneBeforeShow, ListsAreBuiltWhenTheContextComes)
{
    CSimulationManager::SetLoadBuiltinExperimentsQuery([] { return true; });
    CSimulationManager::BuildExperimentList();
    CTarvelinDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CTarvelinView view(&doc);
    // Before the view is shown it has no context, so no list can be compiled yet.
    view.OnInitialUpdate(); // not shown yet: no context
    EXPECT_EQ(view.m_SceneList.m_nListId, 0u);
    ASSERT_TRUE(ShowAndWait(view));
    // Showing the view creates the context, which compiles both the scene list and the axes list.
    EXPECT_NE(view.m_SceneList.m_nListId, 0u);
    EXPECT_NE(view.m_nStockList[0], 0u);
    CSimulationManager::SetLoadBuiltinExperimentsQuery({});
}

TEST_F(SceneTest, RightButtonShowsEditMenuWithoutHandlers)
{
    // The right click opens a three-item cut, copy and paste menu. No item has a handler, so all
    // three are disabled.
    QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(40, 40));
    auto* menu = view->findChild<QMenu*>(QStringLiteral("menu119"));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Cu&t\tCtrl+X"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("&Copy\tCtrl+C"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("&Paste\tCtrl+V"));
    EXPECT_EQ(actions[1]->data().toInt(), 57634);
    for (QAction* a : actions)
        EXPECT_FALSE(a->isEnabled());
    menu->close();
}

TEST_F(SceneTest, SavedDocumentReturnsToStoredRotationOnRebuild)
{
    const QString path = tvtest::NewTempDir() + QStringLiteral("/exp.tvl");
    // The view's trackball is copied into the settings, as a save would do, before writing the
    // file.
    doc->SimulationSettings.Trackball = view->m_Trackball; // as a save stores it
    ASSERT_TRUE(doc->SaveTo(path));
    const float stored = doc->SimulationSettings.Trackball.m_qRotation.s;
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_NE(view->m_Trackball.m_qRotation.s, stored);
    // The sphere command rebuilds the scene, which brings the rotation back to the stored one
    // after the two key turns. The document then points at the view's own trackball.
    view->OnCommand(ID_BUTTON_GEOMETRY_SPHERE);
    EXPECT_FLOAT_EQ(view->m_Trackball.m_qRotation.s, stored);
    EXPECT_EQ(doc->m_pViewTrackball, &view->m_Trackball);
    EXPECT_FLOAT_EQ(view->m_Trackball.m_fViewWidth, 300.0f);
}

} // namespace
