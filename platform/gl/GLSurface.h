#pragma once
// Surface formats and error texts for the fixed-function OpenGL views. The
// views draw with OpenGL 1.1 calls (display lists, glBegin/glEnd, GLU
// quadrics), so every context they get is a compatibility-profile one.

#include <QString>
#include <QSurfaceFormat>

namespace tvgl {

// Colour choice: 0 = 8 bits, 1 = 16, 2 = 24, 3 = 32, anything else 24.
// Depth choice: 0 = 16 bits, 1 = 32, anything else keeps the default of 16.
struct PixelFormatRequest {
    int colourBits = 24;
    int depthBits = 16;
    bool doubleBuffer = true;
};

PixelFormatRequest PixelFormatFromOptions(int colourChoice, int depthChoice, int doubleBuffer);

// A compatibility-profile format asking for at least the given sizes.
QSurfaceFormat CompatibilityFormat(const PixelFormatRequest& request);

// The GLU description of an OpenGL or GLU error code ("no error" for 0).
QString ErrorString(unsigned int code);

} // namespace tvgl
