/*
 * Turns the stored pixel-format options into a compatibility-profile QSurfaceFormat, and turns GL
 * error codes into text through GLU. PixelFormatFromOptions maps the choice indices to bit counts,
 * and CompatibilityFormat then maps those bit counts to per-channel buffer sizes, depth and swap
 * behaviour.
 */
#include "platform/gl/GLSurface.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace tvgl {

PixelFormatRequest PixelFormatFromOptions(int colourChoice, int depthChoice, int doubleBuffer)
{
    PixelFormatRequest r;
    // Choice 2 and any unknown choice fall to 24 bits; for example, colourChoice 7 gives 24.
    switch (colourChoice) {
    case 0: r.colourBits = 8; break;
    case 1: r.colourBits = 16; break;
    case 3: r.colourBits = 32; break;
    default: r.colourBits = 24; break;
    }
    // Any other depth choice leaves the request's default of 16 bits.
    switch (depthChoice) {
    case 0: r.depthBits = 16; break;
    case 1: r.depthBits = 32; break;
    default: break;
    }
    r.doubleBuffer = doubleBuffer != 0;
    return r;
}

QSurfaceFormat CompatibilityFormat(const PixelFormatRequest& request)
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    // Sizes are lower bounds for the window system; 8-bit colour-index
    // visuals no longer exist, so an 8-bit request asks for 3-3-2 RGB.
    switch (request.colourBits) {
    // Each case sets the red, green and blue sizes; only the 32-bit request also asks for an alpha
    // buffer, and 24 or any unknown size gets 8-8-8 without alpha.
    case 8:
        f.setRedBufferSize(3);
        f.setGreenBufferSize(3);
        f.setBlueBufferSize(2);
        break;
    case 16:
        f.setRedBufferSize(5);
        f.setGreenBufferSize(6);
        f.setBlueBufferSize(5);
        break;
    case 32:
        f.setRedBufferSize(8);
        f.setGreenBufferSize(8);
        f.setBlueBufferSize(8);
        f.setAlphaBufferSize(8);
        break;
    default:
        f.setRedBufferSize(8);
        f.setGreenBufferSize(8);
        f.setBlueBufferSize(8);
        break;
    }
    f.setDepthBufferSize(request.depthBits);
    // The format explicitly asks for no stencil planes.
    f.setStencilBufferSize(0);
    f.setSwapBehavior(request.doubleBuffer ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    return f;
}

QString ErrorString(unsigned int code)
{
    const GLubyte* text = gluErrorString(static_cast<GLenum>(code));
    // A code that GLU does not know yields null, which comes back as an empty string.
    if (!text)
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char*>(text));
}

} // namespace tvgl
