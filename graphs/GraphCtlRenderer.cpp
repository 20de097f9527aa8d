/*
 * Draws one frame of the graph with the fixed-function OpenGL pipeline from the CGraphCtlState
 * passed in. Besides the state, the renderer keeps only a reused vertex buffer and the font used
 * for text. InitializeContext sets depth state. DrawFrame then sets the projection and camera and
 * draws the cube, grids, tick values, labels and each element; while a drag is tracked in a mode
 * other than 3, only a coloured axis sketch is drawn instead. Data points are mapped into the unit
 * cube centred at the origin, and points outside the state's range are left out.
 */
#include "graphs/GraphCtlRenderer.h"

#include "platform/gl/FontBitmaps.h"

#include <QFontDatabase>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

void Colour(uint32_t rgb)
{
    // Sets the current vertex colour from the three components that RgbComponents gives for a
    // packed colour.
    const auto c = RgbComponents(rgb);
    glColor3f(c[0], c[1], c[2]);
}

bool Inside(const GraphPoint3D& p, const GraphRange& r)
{
    // The range is laid out as xmin, xmax, ymin, ymax, zmin, zmax, and the bounds are inclusive. A
    // NaN coordinate fails every comparison and so counts as outside.
    return r[0] <= p.x && p.x <= r[1] && r[2] <= p.y && p.y <= r[3] && r[4] <= p.z && p.z <= r[5];
}

struct Mapped {
    float x, y, z;
};

Mapped Map(const GraphPoint3D& p, const GraphRange& r)
{
    // Each axis is mapped from its own pair of range bounds into cube coordinates, independently
    // of the other axes.
    return {MapToCube(p.x, r[0], r[1]), MapToCube(p.y, r[2], r[3]), MapToCube(p.z, r[4], r[5])};
}

QByteArray FormatG(float value)
{
    char buffer[64];
    // %g gives at most six significant digits and drops trailing zeros: 2.5 prints as 2.5 and
    // 1234567 as 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return QByteArray(buffer);
}

} // namespace

void CGraphCtlRenderer::InitializeContext()
{
    // Depth is cleared to the far plane and tested, so nearer geometry hides farther geometry.
    // Point size starts at 1 until an element sets its own.
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glPointSize(1.0f);
}

void CGraphCtlRenderer::DrawFrame(const CGraphCtlState& state, int w, int h, float aspect)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Projection 1 gives an orthographic box two units wide; any other value gives a 30-degree
    // perspective with the caller's aspect. Geometry nearer than 3 or farther than 20 from the eye
    // is clipped.
    if (state.Projection == 1)
        glOrtho(-1.0, 1.0, -1.0, 1.0, 3.0, 20.0);
    else
        gluPerspective(30.0, aspect, 3.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // The background is cleared to the stored BackColor, translated from OLE_COLOR.
    const auto bg = RgbComponents(TranslateOleColor(state.BackColor));
    glClearColor(bg[0], bg[1], bg[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The scene is pushed back by Distance and then turned about X, Y and Z in that order. The
    // push and pop leave the modelview matrix as it was loaded.
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -state.Distance);
    glRotatef(state.AngleX, 1.0f, 0.0f, 0.0f);
    glRotatef(state.AngleY, 0.0f, 1.0f, 0.0f);
    glRotatef(state.AngleZ, 0.0f, 0.0f, 1.0f);
    // During a drag, the full scene is drawn only in track mode 3; the other modes show the axis
    // sketch.
    if (!state.Tracking || state.TrackMode == 3) {
        DrawCube(state);
        DrawGrids(state);
        DrawTicksAndLabels(state);
        for (const GraphElementInfo& e : state.Elements)
            DrawElement(state, e);
    } else {
        DrawAxesPreview();
    }
    glPopMatrix();
    // glFinish blocks until every command above has completed.
    glFinish();
}

void CGraphCtlRenderer::DrawCube(const CGraphCtlState& state)
{
    glLineWidth(1.0f);
    const uint32_t xc = TranslateOleColor(state.XGridColor);
    const uint32_t yc = TranslateOleColor(state.YGridColor);
    const uint32_t zc = TranslateOleColor(state.ZGridColor);
    // One connected strip of 12 vertices outlines the three back faces that meet at corner A. The
    // z = -0.5 face takes the X grid colour, the x = -0.5 face the Y colour, and the y = -0.5 face
    // the Z colour.
    glBegin(GL_LINE_STRIP);
    Colour(xc);
    glVertex3f(-0.5f, -0.5f, -0.5f); // A
    glVertex3f(0.5f, -0.5f, -0.5f);  // B
    glVertex3f(0.5f, 0.5f, -0.5f);   // C
    glVertex3f(-0.5f, 0.5f, -0.5f);  // D
    Colour(yc);
    glVertex3f(-0.5f, -0.5f, -0.5f); // A
    glVertex3f(-0.5f, 0.5f, -0.5f);  // D
    glVertex3f(-0.5f, 0.5f, 0.5f);   // E
    glVertex3f(-0.5f, -0.5f, 0.5f);  // F
    Colour(zc);
    glVertex3f(-0.5f, -0.5f, -0.5f); // A
    glVertex3f(-0.5f, -0.5f, 0.5f);  // F
    glVertex3f(0.5f, -0.5f, 0.5f);   // G
    glVertex3f(0.5f, -0.5f, -0.5f);  // B
    glEnd();
}

void CGraphCtlRenderer::DrawGrids(const CGraphCtlState& state)
{
    const uint32_t xc = TranslateOleColor(state.XGridColor);
    const uint32_t yc = TranslateOleColor(state.YGridColor);
    const uint32_t zc = TranslateOleColor(state.ZGridColor);
    glBegin(GL_LINES);
    // Each axis gets count+1 lines at t = i/count - 0.5; count 4 gives -0.5, -0.25, 0, 0.25 and
    // 0.5. Each line is drawn on two back faces, in the colour of the face it lies on. The setters
    // clamp count to 1..10.
    for (int i = 0; i <= state.XGridNumber; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(state.XGridNumber) - 0.5f;
        Colour(xc);
        glVertex3f(t, -0.5f, -0.5f);
        glVertex3f(t, 0.5f, -0.5f);
        Colour(zc);
        glVertex3f(t, -0.5f, -0.5f);
        glVertex3f(t, -0.5f, 0.5f);
    }
    for (int i = 0; i <= state.YGridNumber; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(state.YGridNumber) - 0.5f;
        Colour(xc);
        glVertex3f(-0.5f, t, -0.5f);
        glVertex3f(0.5f, t, -0.5f);
        Colour(yc);
        glVertex3f(-0.5f, t, -0.5f);
        glVertex3f(-0.5f, t, 0.5f);
    }
    for (int i = 0; i <= state.ZGridNumber; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(state.ZGridNumber) - 0.5f;
        Colour(zc);
        glVertex3f(-0.5f, -0.5f, t);
        glVertex3f(0.5f, -0.5f, t);
        Colour(yc);
        glVertex3f(-0.5f, -0.5f, t);
        glVertex3f(-0.5f, 0.5f, t);
    }
    glEnd();
}

void CGraphCtlRenderer::DrawTicksAndLabels(const CGraphCtlState& state)
{
    // The system font is read again on every call, so a change of system font shows in the next
    // frame.
    m_Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_Font.setStyleStrategy(QFont::NoAntialias);
    // The texts are drawn one after the other: the glyph lists are made once
    // for all of them and deleted after the last.
    m_bGlyphs = tvgl::UseFontBitmaps(m_Font, 0, 256, 1000);
    const GraphRange& r = state.Range;
    const uint32_t xc = TranslateOleColor(state.XGridColor);
    const uint32_t yc = TranslateOleColor(state.YGridColor);
    const uint32_t zc = TranslateOleColor(state.ZGridColor);
    Colour(xc);
    for (int i = 0; i <= state.XGridNumber; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(state.XGridNumber) - 0.5f;
        // Tick values sit at the same t as the grid lines. TickValue gives the range value for
        // step i of count, and the X values are placed at z = 0.8, outside the cube.
        DrawText(t, -0.5f, 0.8f, FormatG(TickValue(r[0], r[1], i, state.XGridNumber)));
    }
    Colour(yc);
    for (int i = 0; i <= state.YGridNumber; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(state.YGridNumber) - 0.5f;
        DrawText(-0.5f, t, 0.8f, FormatG(TickValue(r[2], r[3], i, state.YGridNumber)));
    }
    Colour(zc);
    for (int i = 0; i <= state.ZGridNumber; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(state.ZGridNumber) - 0.5f;
        DrawText(0.7f, -0.5f, t, FormatG(TickValue(r[4], r[5], i, state.ZGridNumber)));
    }
    Colour(xc);
    DrawLabel(0.0f, 0.7f, -0.5f, state.XLabel);
    Colour(yc);
    DrawLabel(0.7f, 0.0f, -0.5f, state.YLabel);
    Colour(zc);
    DrawLabel(-0.5f, 0.7f, 0.0f, state.ZLabel);
    // Frees the 256 lists made above once the last label is drawn.
    glDeleteLists(1000, 256);
}

void CGraphCtlRenderer::DrawText(float x, float y, float z, const QByteArray& text)
{
    if (text.isEmpty() || !m_bGlyphs)
        return;
    glRasterPos3f(x, y, z);
    glListBase(1000);
    // Each byte of text is an offset from list base 1000, so byte 65 calls list 1065. glFlush
    // pushes the bitmaps out after each text.
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.constData());
    glFlush();
}

void CGraphCtlRenderer::DrawLabel(float x, float y, float z, const QString& text)
{
    // The glyph lists hold the characters 0-255; a label with others (the
    // 8-bit texts of this platform are UTF-8) has its glyphs drawn one by one.
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
    if (latin1) {
        // toLatin1 loses nothing here, because every character was checked to be below 256.
        DrawText(x, y, z, text.toLatin1());
        return;
    }
    if (!m_bGlyphs)
        return;
    glRasterPos3f(x, y, z);
    tvgl::DrawGlyphs(m_Font, text);
    glFlush();
}

void CGraphCtlRenderer::DrawAxesPreview()
{
    // Axis sketch for tracking: red X along the bottom of the z = -0.5 face, green Y up its left
    // edge, and blue Z in the plane x = -0.5. Each has an arrow head and a small mark beyond the
    // tip. Each table row is one segment, given as from-a, from-b, to-a, to-b.
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    const float xs[][4] = {{-0.5f, -0.5f, 0.5f, -0.5f}, {0.4f, -0.4f, 0.5f, -0.5f}, {0.4f, -0.6f, 0.5f, -0.5f},
                           {0.6f, -0.6f, 0.7f, -0.4f},  {0.7f, -0.6f, 0.6f, -0.4f}};
    for (const auto& s : xs) {
        glVertex3f(s[0], s[1], -0.5f);
        glVertex3f(s[2], s[3], -0.5f);
    }
    glColor3f(0.0f, 1.0f, 0.0f);
    const float ys[][4] = {{-0.5f, -0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, -0.4f, 0.4f}, {-0.5f, 0.5f, -0.6f, 0.4f},
                           {-0.5f, 0.6f, -0.5f, 0.7f},  {-0.5f, 0.7f, -0.6f, 0.8f}, {-0.6f, 0.8f, -0.5f, 0.7f},
                           {-0.5f, 0.7f, -0.4f, 0.8f}};
    for (const auto& s : ys) {
        glVertex3f(s[0], s[1], -0.5f);
        glVertex3f(s[2], s[3], -0.5f);
    }
    // The Z axis lies in the plane x = -0.5; the pairs are (y, z).
    glColor3f(0.0f, 0.0f, 1.0f);
    const float zs[][4] = {{-0.5f, -0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, -0.6f, 0.4f}, {-0.5f, 0.5f, -0.4f, 0.4f},
                           {-0.4f, 0.7f, -0.4f, 0.6f},  {-0.4f, 0.6f, -0.6f, 0.7f}, {-0.6f, 0.7f, -0.6f, 0.6f}};
    for (const auto& s : zs) {
        glVertex3f(-0.5f, s[0], s[1]);
        glVertex3f(-0.5f, s[2], s[3]);
    }
    glEnd();
}

void CGraphCtlRenderer::DrawElement(const CGraphCtlState& state, const GraphElementInfo& e)
{
    // Hidden elements and elements without data are skipped before any lighting state is touched.
    if (!e.bHasData || !e.Show)
        return;
    const bool lit = e.Light != 0;
    if (lit) {
        const float d = state.Distance;
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        // Light coordinates act as percentages across the view: 50 is the centre, and 100 units
        // span Distance. For example, LightX 100 with Distance 6 puts the light at x = (100 - 50)
        // * 6 / 100 = 3. A w of 1 makes it a positional light, placed under the current camera
        // matrix.
        const GLfloat position[4] = {static_cast<float>(e.LightX - 50) * d / 100.0f,
                                     static_cast<float>(e.LightY - 50) * d / 100.0f,
                                     static_cast<float>(e.LightZ - 50) * d / 100.0f, 1.0f};
        // Percent values become grey levels: 80 gives 0.8 in each of red, green and blue.
        auto grey = [](int32_t percent, float alpha) {
            const float p = static_cast<float>(percent) / 100.0f;
            return std::array<GLfloat, 4>{p, p, p, alpha};
        };
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_AMBIENT, grey(e.LightAmbient, 0.0f).data());
        glLightfv(GL_LIGHT0, GL_DIFFUSE, grey(e.LightDiffuse, 0.0f).data());
        glLightfv(GL_LIGHT0, GL_SPECULAR, grey(e.LightSpecular, 0.0f).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey(e.MaterialAmbient, 0.0f).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey(e.MaterialDiffuse, 1.0f).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, grey(e.MaterialSpecular, 0.0f).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, grey(e.MaterialEmission, 0.0f).data());
        // Shininess as a percent is mapped to OpenGL's 0 to 128 range and clamped: 50 gives 64,
        // 150 gives 128, and -10 gives 0.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                    std::min(128.0f, std::max(0.0f, static_cast<float>(e.MaterialShininess) * 128.0f / 100.0f)));
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        // With colour material enabled, the glColor calls below feed the material colour that
        // lighting uses.
        glEnable(GL_COLOR_MATERIAL);
    }
    // Type 0 draws a line, 1 points, and 2 both, as the two draw calls below show; 3 draws a
    // surface, and any other type draws nothing.
    if (e.Type == 0 || e.Type == 1 || e.Type == 2) {
        // Only the points inside the range, in plotting order: a line joins
        // the neighbours of a point left out.
        const GraphRange& r = state.Range;
        // m_Vertices is reused across elements and frames, so its capacity is kept. glDrawArrays
        // reads it within this call.
        m_Vertices.clear();
        m_Vertices.reserve(e.Points.size() * 3);
        for (const GraphPoint3D& p : e.Points) {
            if (!Inside(p, r))
                continue;
            const Mapped m = Map(p, r);
            m_Vertices.push_back(m.x);
            m_Vertices.push_back(m.y);
            m_Vertices.push_back(m.z);
        }
        const GLsizei count = static_cast<GLsizei>(m_Vertices.size() / 3);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m_Vertices.data());
        if (e.Type == 0 || e.Type == 2) {
            // A width or size of 0 or less keeps whatever value was last set, for example by an
            // earlier element.
            if (e.LineWidth > 0.0f)
                glLineWidth(e.LineWidth);
            Colour(e.LineColor);
            glDrawArrays(GL_LINE_STRIP, 0, count);
        }
        if (e.Type == 1 || e.Type == 2) {
            if (e.PointSize > 0.0f)
                glPointSize(e.PointSize);
            Colour(e.PointColor);
            glDrawArrays(GL_POINTS, 0, count);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
    } else if (e.Type == 3) {
        DrawSurface(state, e);
    }
    // Only lighting is switched off again. LIGHT0, depth test and colour material stay enabled for
    // later drawing.
    if (lit)
        glDisable(GL_LIGHTING);
}

void CGraphCtlRenderer::DrawSurface(const CGraphCtlState& state, const GraphElementInfo& e)
{
    glPolygonMode(GL_FRONT_AND_BACK, e.SurfaceFill ? GL_FILL : GL_LINE);
    glShadeModel(e.SurfaceFlat ? GL_FLAT : GL_SMOOTH);
    const GraphRange& r = state.Range;
    const size_t n = e.Points.size();
    // Points are taken as a grid of side s = floor(sqrt(n)), stored row after row, and point k
    // forms a quad with points k+s, k+s+1 and k+1. For example, 16 points give s = 4 and k runs
    // from 0 to 10.
    const size_t s = static_cast<size_t>(std::sqrt(static_cast<double>(n)));
    static const float colours[4][3] = {{0.2f, 0.8f, 1.0f}, {0.6f, 0.7f, 1.0f}, {0.7f, 0.9f, 1.0f}, {0.7f, 0.8f, 1.0f}};
    glBegin(GL_QUADS);
    for (size_t k = 0; k + s + 1 < n; ++k) {
        const GraphPoint3D* p[4] = {&e.Points[k], &e.Points[k + s], &e.Points[k + s + 1], &e.Points[k + 1]};
        // A quad is skipped when its first corner is outside the range. Each remaining corner is
        // tested again below before it is sent.
        if (!Inside(*p[0], r))
            continue;
        Mapped m[4];
        for (int c = 0; c < 4; ++c)
            m[c] = Map(*p[c], r);
        // The normal is built from the x difference between corners 0 and 3, the z difference
        // between corners 1 and 0, and the matching y differences. It is then scaled to unit
        // length, and a zero-length normal is passed on unscaled.
        const float a = m[0].x - m[3].x;
        const float b = m[1].z - m[0].z;
        float nx = (m[0].y - m[3].y) * b;
        float ny = -b * a;
        float nz = (m[1].y - m[0].y) * a;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0.0f) {
            nx /= len;
            ny /= len;
            nz /= len;
        }
        glNormal3f(nx, ny, nz);
        for (int c = 0; c < 4; ++c) {
            if (!Inside(*p[c], r))
                continue;
            // Each corner gets a fixed pale blue tint by its position in the quad. When the
            // element is lit, colour material passes that tint to lighting.
            glColor3f(colours[c][0], colours[c][1], colours[c][2]);
            glVertex3f(m[c].x, m[c].y, m[c].z);
        }
    }
    glEnd();
    // What is drawn after the surface (the caption among it) expects filled polygons.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
}
