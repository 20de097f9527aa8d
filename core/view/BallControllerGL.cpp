// The trackball's overlay: the rim while an arcball drag runs, or the guides
// of the constraint axes. Drawn in normalised window units, independent of
// the scene's projection, with the caller's context current.

#include "core/BallController.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {
// Current, polygon stipple, pixel mode, lighting, depth buffer, accumulation
// buffer, viewport and enable groups.
constexpr GLbitfield kOverlayAttribs = GL_CURRENT_BIT | GL_POLYGON_STIPPLE_BIT | GL_PIXEL_MODE_BIT | GL_LIGHTING_BIT
                                       | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_VIEWPORT_BIT | GL_ENABLE_BIT;
static_assert(kOverlayAttribs == 0x2B71);
} // namespace

void CBallController::InitDisplayLists()
{
    m_nRimList = static_cast<int32_t>(glGenLists(1));
    if (m_nRimList == 0)
        return;
    GLUquadric* quadric = gluNewQuadric();
    if (!quadric)
        return;
    gluQuadricDrawStyle(quadric, GLU_LINE);
    gluQuadricNormals(quadric, GLU_NONE);
    glNewList(static_cast<GLuint>(m_nRimList), GL_COMPILE);
    gluDisk(quadric, m_fRadius, m_fRadius, 24, 1);
    glEndList();
    gluDeleteQuadric(quadric);
}

void CBallController::DrawBall()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    if (m_nRimList == 0)
        InitDisplayLists();

    glPushAttrib(kOverlayAttribs);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    if (m_bShowGuides && m_nConstraintMode != FreeRotation) {
        DrawConstraints();
    } else if (m_bRimVisible) {
        glColor3f(m_vRimColor.x, m_vRimColor.y, m_vRimColor.z);
        glCallList(static_cast<GLuint>(m_nRimList));
    }
    glPopAttrib();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void CBallController::DrawConstraints()
{
    glColor3f(0.0f, 0.75f, 0.0f);
    const GLuint rim = static_cast<GLuint>(m_nRimList);
    switch (m_nConstraintMode) {
    case FixedAxes: {
        const float r = m_fRadius;
        glCallList(rim);
        glBegin(GL_LINES);
        glVertex3f(-r, 0.0f, 0.0f);
        glVertex3f(r, 0.0f, 0.0f);
        glVertex3f(0.0f, -r, 0.0f);
        glVertex3f(0.0f, r, 0.0f);
        glEnd();
        break;
    }
    case ObjectAxes:
        glPushMatrix();
        glMultMatrixf(m_matRotation.m);
        glCallList(rim);
        glRotated(90.0, 1.0, 0.0, 0.0);
        glCallList(rim);
        glRotated(90.0, 0.0, 1.0, 0.0);
        glCallList(rim);
        glPopMatrix();
        break;
    default:
        break;
    }
}
