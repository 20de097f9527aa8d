/*
 * Holds an RGB32 image read from the current OpenGL framebuffer and paints it scaled through a
 * QPainter. AllocateDIB sets the target size, CopyDataFromDC fills it, and StretchTo draws it.
 */
#include "core/view/GLMemoryDC.h"

#include <QOpenGLContext>
#include <QPainter>
#include <QRect>

#include <GL/gl.h>

bool CGLMemoryDC::AllocateDIB(int width, int height)
{
    // The old image is dropped first, so a failed or zero-size allocation leaves the copy empty.
    m_Image = QImage();
    if (width <= 0 || height <= 0)
        return false;
    m_Image = QImage(width, height, QImage::Format_RGB32);
    return !m_Image.isNull();
}

void CGLMemoryDC::CopyDataFromDC(const QRect& source)
{
    if (m_Image.isNull() || !QOpenGLContext::currentContext() || source.isEmpty())
        return;
    QImage grab(source.width(), source.height(), QImage::Format_RGB32);
    // Pixel-store state is saved and reset so rows come out tightly packed, matching RGB32
    // scanlines of width × 4 bytes.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // BGRA bytes are the little-endian layout of QImage::Format_RGB32.
    glReadPixels(source.x(), source.y(), source.width(), source.height(), GL_BGRA, GL_UNSIGNED_BYTE, grab.bits());
    glPopClientAttrib();
    // The frame's alpha is whatever the drawing left there; the copy is opaque.
    for (int y = 0; y < grab.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(grab.scanLine(y));
        for (int x = 0; x < grab.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    // OpenGL returns the bottom row first, so the rows are flipped to put the top row first.
    grab = grab.mirrored(false, true);
    if (grab.size() != m_Image.size())
        grab = grab.scaled(m_Image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_Image = grab.convertToFormat(QImage::Format_RGB32);
}

void CGLMemoryDC::StretchTo(QPainter& painter, const QRect& destination) const
{
    if (m_Image.isNull())
        return;
    painter.drawImage(destination, m_Image);
}
