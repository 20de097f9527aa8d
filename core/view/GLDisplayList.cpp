/*
 * Frees the owned display list on destruction, only when a context is current.
 */
#include "core/view/GLDisplayList.h"

#include <QOpenGLContext>

#include <GL/gl.h>

CGLDisplayList::~CGLDisplayList()
{
    if (m_nListId != 0 && QOpenGLContext::currentContext())
        glDeleteLists(m_nListId, 1);
}
