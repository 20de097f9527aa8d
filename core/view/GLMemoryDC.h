#pragma once
// The copy of the last frame drawn on screen, kept so that printing and print
// preview show that frame without rendering again.

#include <QImage>

class QPainter;
class QRect;

class CGLMemoryDC {
public:
    CGLMemoryDC() = default;
    virtual ~CGLMemoryDC() = default;

    // Drops any previous copy and makes a 32-bit image of the given size;
    // answers whether it was made.
    bool AllocateDIB(int width, int height);
    // Reads the pixels of the bound framebuffer (the current context's)
    // into the image, stretched from the source rectangle when the sizes
    // differ; nothing when there is no image.
    void CopyDataFromDC(const QRect& source);
    // Stretches the whole image onto the destination; nothing when empty.
    void StretchTo(QPainter& painter, const QRect& destination) const;

    bool IsEmpty() const { return m_Image.isNull(); }
    const QImage& Image() const { return m_Image; }
    void Clear() { m_Image = QImage(); }

private:
    QImage m_Image;
};
