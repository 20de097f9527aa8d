#include "core/view/PathVertexBuffer.h"

#include "core/SimulationRun.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <algorithm>

void CPathVertexBuffer::Draw(const CSimulationRun& run)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();

    uint64_t generation = m_nGeneration;
    const size_t total = run.CopyPathTail(generation, m_nPoints, m_Tail);
    if (generation != m_nGeneration || total < m_nPoints) {
        // Another run's path (or the path emptied): start over.
        m_nGeneration = generation;
        m_nPoints = 0;
    }
    const size_t added = m_Tail.size() / 3;
    if (m_nBuffer == 0)
        gl->glGenBuffers(1, &m_nBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_nBuffer);
    const size_t needed = m_nPoints + added;
    if (needed > m_nCapacity) {
        // Grow by doubling; the points already there move inside the server.
        const size_t capacity = std::max<size_t>({needed, m_nCapacity * 2, size_t(1024)});
        GLuint bigger = 0;
        gl->glGenBuffers(1, &bigger);
        gl->glBindBuffer(GL_ARRAY_BUFFER, bigger);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * 3 * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
        if (m_nPoints > 0) {
            gl->glBindBuffer(GL_COPY_READ_BUFFER, m_nBuffer);
            gl->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_ARRAY_BUFFER, 0, 0,
                                    GLsizeiptr(m_nPoints * 3 * sizeof(float)));
            gl->glBindBuffer(GL_COPY_READ_BUFFER, 0);
        }
        gl->glDeleteBuffers(1, &m_nBuffer);
        m_nBuffer = bigger;
        m_nCapacity = capacity;
    }
    if (added > 0)
        gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(m_nPoints * 3 * sizeof(float)),
                            GLsizeiptr(m_Tail.size() * sizeof(float)), m_Tail.data());
    m_nPoints = needed;

    if (m_nPoints >= 2) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        // One strip draws the same n - 1 segments as separate lines.
        glDrawArrays(GL_LINE_STRIP, 0, GLsizei(m_nPoints));
        glPopClientAttrib();
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CPathVertexBuffer::Release()
{
    if (m_nBuffer != 0)
        if (QOpenGLContext* context = QOpenGLContext::currentContext())
            context->extraFunctions()->glDeleteBuffers(1, &m_nBuffer);
    Forget();
}

void CPathVertexBuffer::Forget()
{
    m_nBuffer = 0;
    m_nCapacity = 0;
    m_nPoints = 0;
}
