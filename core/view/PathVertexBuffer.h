#pragma once
// The ray path of a run as a view draws it: vertex buffers of the view's
// context that take only the points added since the last frame, straight from
// the path's blocks, so that a frame costs the new points rather than the
// whole path. Each view that shows the path keeps one of these and calls
// Draw with the run's path; the path itself is stored once. The points lie in chunks
// of fixed size, each with its bounding box: the path never moves inside the
// server as it grows, and a frame draws only the chunks that reach into the
// view (a run's path soon leaves the picture, and a software renderer would
// otherwise transform and clip every point of it at every frame).

#include "platform/threadmsg/RunMemory.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CRayPath;

class CPathVertexBuffer {
public:
    // Points per chunk; each chunk after the first starts again with the
    // last point of the one before, so the strip stays joined.
    static constexpr size_t kChunkPoints = size_t(1) << 16;

    CPathVertexBuffer();
    ~CPathVertexBuffer();
    CPathVertexBuffer(const CPathVertexBuffer&) = delete;
    CPathVertexBuffer& operator=(const CPathVertexBuffer&) = delete;

    // Brings the buffers up to the run's path and draws it as one line strip
    // (nothing below two points). The view's context must be current.
    void Draw(const CRayPath& path);
    // The buffer for the next chunk is made ahead, on a thread of its own
    // in a context that shares the view's objects: the software renderer
    // clears a new buffer's memory page by page, milliseconds a chunk, and
    // the view's thread only takes one that is ready. True when one is
    // ready now (for the tests).
    bool SpareReady() const;
    // Deletes the path's buffers (the one made ahead stays for the next
    // path); the context must be current.
    void Release();

    // Chunks drawn by the last Draw and chunks held (for the tests).
    size_t ChunksDrawn() const { return m_nChunksDrawn; }
    size_t ChunkCount() const { return m_Chunks.size(); }

private:
    struct Chunk {
        unsigned Buffer = 0;
        size_t Count = 0; // points in the buffer
        float Lo[3] = {0, 0, 0};
        float Hi[3] = {0, 0, 0};
    };
    void Upload(const float* points, size_t count);
    // False when the box lies wholly outside the current view volume, widened
    // by the line's width so that no pixel of a wide line is lost.
    static bool BoxInView(const float clip[16], const float margin[2], const Chunk& chunk);

    class CMaker;
    // A buffer for the next chunk: one made ahead, or one made now.
    unsigned TakeChunkBuffer();

    std::vector<Chunk> m_Chunks;
    std::unique_ptr<CMaker> m_pMaker; // made with the first chunk
    size_t m_nPoints = 0; // path points taken
    uint64_t m_nGeneration = 0;
    size_t m_nChunksDrawn = 0;
    float m_Last[3] = {0, 0, 0}; // the last point uploaded
    tvmem::CRunMemoryCharge m_Charge; // the chunks' buffers, to the run's budget
};
