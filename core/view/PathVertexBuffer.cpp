#include "core/view/PathVertexBuffer.h"

#include "core/RayPath.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>

#include <GL/gl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// A buffer of a chunk's size; a context must be current.
unsigned NewChunkBuffer()
{
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLuint buffer = 0;
    gl->glGenBuffers(1, &buffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(CPathVertexBuffer::kChunkPoints * 3 * sizeof(float)), nullptr,
                     GL_DYNAMIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

} // namespace

// Keeps one chunk buffer ready, made on its own thread in a context that
// shares the view's objects, and makes the next whenever it is taken.
class CPathVertexBuffer::CMaker {
public:
    // On the user-interface thread, with the view's context.
    explicit CMaker(QOpenGLContext* share)
    {
        m_Surface.setFormat(share->format());
        m_Surface.create();
        m_Context.setFormat(share->format());
        m_Context.setShareContext(share);
        if (!m_Surface.isValid() || !m_Context.create())
            return;
        m_pThread.reset(QThread::create([this, home = QThread::currentThread()] { Run(home); }));
        m_Context.moveToThread(m_pThread.get());
        m_pThread->start();
    }
    ~CMaker()
    {
        {
            std::lock_guard guard(m_Lock);
            m_bQuit = true;
        }
        m_Changed.notify_all();
        if (m_pThread)
            m_pThread->wait();
    }
    // A buffer made ahead, or 0 when none is ready (yet); the next is made.
    unsigned Take()
    {
        unsigned buffer = 0;
        {
            std::lock_guard guard(m_Lock);
            buffer = std::exchange(m_nReady, 0u);
        }
        m_Changed.notify_all();
        return buffer;
    }
    bool Ready() const
    {
        std::lock_guard guard(m_Lock);
        return m_nReady != 0;
    }

private:
    void Run(QThread* home)
    {
        if (m_Context.makeCurrent(&m_Surface)) {
            std::unique_lock guard(m_Lock);
            for (;;) {
                m_Changed.wait(guard, [this] { return m_bQuit || m_nReady == 0; });
                if (m_bQuit)
                    break;
                guard.unlock();
                const unsigned buffer = NewChunkBuffer();
                // Finished here before the view's context uses it.
                glFinish();
                guard.lock();
                m_nReady = buffer;
            }
            // One not taken goes with this context's share of the objects.
            if (m_nReady != 0)
                m_Context.extraFunctions()->glDeleteBuffers(1, &m_nReady);
            m_Context.doneCurrent();
        }
        // Destroyed where it was made.
        m_Context.moveToThread(home);
    }

    QOffscreenSurface m_Surface;
    QOpenGLContext m_Context;
    std::unique_ptr<QThread> m_pThread;
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    unsigned m_nReady = 0;
    bool m_bQuit = false;
};

CPathVertexBuffer::CPathVertexBuffer() = default;

CPathVertexBuffer::~CPathVertexBuffer() = default;

bool CPathVertexBuffer::SpareReady() const { return m_pMaker && m_pMaker->Ready(); }

unsigned CPathVertexBuffer::TakeChunkBuffer()
{
    if (!m_pMaker)
        m_pMaker = std::make_unique<CMaker>(QOpenGLContext::currentContext());
    const unsigned ahead = m_pMaker->Take();
    return ahead != 0 ? ahead : NewChunkBuffer();
}

void CPathVertexBuffer::Draw(const CRayPath& path)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();

    // The points come straight from the path's blocks: the buffers and the
    // stored path are the only copies.
    uint64_t generation = m_nGeneration;
    const auto startOverIfNew = [&] {
        if (generation != m_nGeneration) {
            // Another run's path (or the path emptied): start over.
            Release();
            m_nGeneration = generation;
        }
    };
    const size_t total = path.ReadFrom(generation, m_nPoints, [&](const float* xyz, size_t n) {
        startOverIfNew();
        Upload(xyz, n);
    });
    startOverIfNew();
    m_nPoints = total;

    m_nChunksDrawn = 0;
    if (m_nPoints < 2)
        return;
    // Where the points land: clip co-ordinates = projection x model-view.
    float modelView[16], projection[16], clip[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + r] * modelView[c * 4 + k];
            clip[c * 4 + r] = sum;
        }
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat lineWidth = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    // Half the line's width and two pixels more, as a share of the view.
    const float pixels = lineWidth / 2.0f + 2.0f;
    const float margin[2] = {2.0f * pixels / float(std::max(1, viewport[2])),
                             2.0f * pixels / float(std::max(1, viewport[3]))};

    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const Chunk& chunk : m_Chunks) {
        if (chunk.Count < 2 || !BoxInView(clip, margin, chunk))
            continue;
        gl->glBindBuffer(GL_ARRAY_BUFFER, chunk.Buffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        // One strip draws the same n - 1 segments as separate lines.
        glDrawArrays(GL_LINE_STRIP, 0, GLsizei(chunk.Count));
        ++m_nChunksDrawn;
    }
    glPopClientAttrib();
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CPathVertexBuffer::Upload(const float* points, size_t count)
{
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    while (count > 0) {
        if (m_Chunks.empty() || m_Chunks.back().Count == kChunkPoints) {
            Chunk next;
            next.Buffer = TakeChunkBuffer();
            gl->glBindBuffer(GL_ARRAY_BUFFER, next.Buffer);
            if (!m_Chunks.empty()) {
                // The joint: the last point of the full chunk comes first.
                const float* last = m_Last;
                gl->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(3 * sizeof(float)), last);
                next.Count = 1;
                std::copy(last, last + 3, next.Lo);
                std::copy(last, last + 3, next.Hi);
            } else {
                std::copy(points, points + 3, next.Lo);
                std::copy(points, points + 3, next.Hi);
            }
            m_Chunks.push_back(next);
            // The buffer's memory is the program's own with a software
            // renderer: it counts as the run's path.
            m_Charge.Add(kChunkPoints * 3 * sizeof(float));
        }
        Chunk& open = m_Chunks.back();
        const size_t n = std::min(count, kChunkPoints - open.Count);
        gl->glBindBuffer(GL_ARRAY_BUFFER, open.Buffer);
        gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(open.Count * 3 * sizeof(float)),
                            GLsizeiptr(n * 3 * sizeof(float)), points);
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                open.Lo[k] = std::min(open.Lo[k], points[i * 3 + k]);
                open.Hi[k] = std::max(open.Hi[k], points[i * 3 + k]);
            }
        open.Count += n;
        std::copy(points + (n - 1) * 3, points + n * 3, m_Last);
        points += n * 3;
        count -= n;
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool CPathVertexBuffer::BoxInView(const float clip[16], const float margin[2], const Chunk& chunk)
{
    // The box is out when all eight corners lie outside one plane of the
    // view volume; the planes are linear in clip co-ordinates, so this holds
    // for corners behind the eye as well.
    float corner[8][4];
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? chunk.Hi[0] : chunk.Lo[0], (i & 2) ? chunk.Hi[1] : chunk.Lo[1],
                            (i & 4) ? chunk.Hi[2] : chunk.Lo[2]};
        for (int r = 0; r < 4; ++r)
            corner[i][r] = clip[r] * p[0] + clip[4 + r] * p[1] + clip[8 + r] * p[2] + clip[12 + r];
    }
    const auto allOutside = [&](auto distance) {
        for (const auto& c : corner)
            if (distance(c) >= 0.0f)
                return false;
        return true;
    };
    const float wx = 1.0f + margin[0];
    const float wy = 1.0f + margin[1];
    if (allOutside([&](const float* c) { return c[0] + wx * c[3]; }) ||
        allOutside([&](const float* c) { return wx * c[3] - c[0]; }) ||
        allOutside([&](const float* c) { return c[1] + wy * c[3]; }) ||
        allOutside([&](const float* c) { return wy * c[3] - c[1]; }) ||
        allOutside([&](const float* c) { return c[2] + c[3]; }) ||
        allOutside([&](const float* c) { return c[3] - c[2]; }))
        return false;
    return true;
}

void CPathVertexBuffer::Release()
{
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        for (Chunk& chunk : m_Chunks)
            if (chunk.Buffer != 0)
                context->extraFunctions()->glDeleteBuffers(1, &chunk.Buffer);
    }
    // The maker and the buffer it holds stay for the next path.
    m_Chunks.clear();
    m_Charge.Reset();
    m_nPoints = 0;
    m_nChunksDrawn = 0;
}
