#pragma once
// A GLU quadric that a view owns; made by CGLEnabledView::CreateQuadric.

struct GLUquadric;

class CGLQuadric {
public:
    CGLQuadric() = default;
    ~CGLQuadric();
    CGLQuadric(const CGLQuadric&) = delete;
    CGLQuadric& operator=(const CGLQuadric&) = delete;

    // Deletes the quadric held so far (if any).
    void Reset();

    GLUquadric* m_pQuadric = nullptr;
};
