#pragma once
// The ray path of a run as the view draws it: a vertex buffer of the view's
// context that takes only the points added since the last frame, so that a
// frame costs the new points rather than the whole path, and the path lock
// is held only while those points are copied out.

#include <cstddef>
#include <cstdint>
#include <vector>

class CSimulationRun;

class CPathVertexBuffer {
public:
    CPathVertexBuffer() = default;
    CPathVertexBuffer(const CPathVertexBuffer&) = delete;
    CPathVertexBuffer& operator=(const CPathVertexBuffer&) = delete;

    // Brings the buffer up to the run's path and draws it as one line strip
    // (nothing below two points). The view's context must be current.
    void Draw(const CSimulationRun& run);
    // Deletes the buffer; the context must be current.
    void Release();
    // The context went away with the buffer in it.
    void Forget();

private:
    unsigned m_nBuffer = 0;
    size_t m_nCapacity = 0; // points the buffer can hold
    size_t m_nPoints = 0;   // points uploaded
    uint64_t m_nGeneration = 0;
    std::vector<float> m_Tail; // reused for the copied points
};
