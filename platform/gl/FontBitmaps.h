#pragma once
// Bitmap glyphs of a font as OpenGL display lists: list base + i draws the
// glyph of character first + i at the raster position with glBitmap and moves
// the raster position by the glyph's advance. Glyphs are rasterised with
// QPainter, so any font the system offers can be used.

#include <QFont>

namespace tvgl {

// The font of a Windows-style description: cell height in pixels (a negative
// height means character height, as there), weight 700 for bold, else 400.
QFont FontFromDescription(const QString& faceName, int height, bool bold, bool italic);

// Compiles count lists starting at listBase for the characters first ...
// first + count - 1 in the current context. Answers false when no context is
// current or a list could not be made.
bool UseFontBitmaps(const QFont& font, int first, int count, unsigned int listBase);

// Draws the glyphs of text at the raster position, as the lists above do,
// for characters that no list holds. Needs a current context.
void DrawGlyphs(const QFont& font, const QString& text);

} // namespace tvgl
