#include "core/view/GLQuadric.h"

#include <GL/gl.h>
#include <GL/glu.h>

CGLQuadric::~CGLQuadric() { Reset(); }

void CGLQuadric::Reset()
{
    // A GLU quadric is plain client memory, so no context is needed here.
    if (m_pQuadric)
        gluDeleteQuadric(m_pQuadric);
    m_pQuadric = nullptr;
}
