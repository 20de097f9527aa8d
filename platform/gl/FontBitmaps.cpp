#include "platform/gl/FontBitmaps.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

namespace tvgl {

QFont FontFromDescription(const QString& faceName, int height, bool bold, bool italic)
{
    QFont font(faceName);
    font.setPixelSize(height == 0 ? 16 : std::abs(height));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

namespace {

// One glyph as a 1-bit bitmap in the layout glBitmap expects: rows bottom
// up, most significant bit first, each row padded to whole bytes.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    std::vector<GLubyte> bits;
};

GlyphBitmap Rasterise(const QFont& font, const QFontMetrics& fm, const QString& ch, int advance)
{
    GlyphBitmap g;
    const int h = fm.height();
    const QRect ink = fm.boundingRect(ch);
    const int w = std::max(advance, ink.right() + 1);
    if (w <= 0 || h <= 0)
        return g;
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(0);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(0, fm.ascent(), ch);
    }
    g.width = w;
    g.height = h;
    const int rowBytes = (w + 7) / 8;
    g.bits.assign(static_cast<size_t>(rowBytes) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uchar* src = img.constScanLine(h - 1 - y);
        GLubyte* dst = g.bits.data() + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < w; ++x)
            if (src[x] >= 128)
                dst[x / 8] |= static_cast<GLubyte>(0x80u >> (x % 8));
    }
    return g;
}

// Rasterised glyphs by font and character: a text drawn every frame makes
// its lists anew each time, and drawing the glyphs with QPainter is what
// costs, so each glyph is drawn once.
struct CachedGlyph {
    int advance = 0;
    GlyphBitmap bitmap;
};

const CachedGlyph& Glyph(const QFont& font, const QFontMetrics& fm, char32_t code)
{
    static QHash<QString, QHash<char32_t, CachedGlyph>> cache;
    QHash<char32_t, CachedGlyph>& glyphs = cache[font.key()];
    auto it = glyphs.find(code);
    if (it == glyphs.end()) {
        const QString ch = QString::fromUcs4(&code, 1);
        const bool printable = QChar::isPrint(code);
        CachedGlyph g;
        g.advance = printable ? fm.horizontalAdvance(ch) : 0;
        if (printable)
            g.bitmap = Rasterise(font, fm, ch, g.advance);
        it = glyphs.insert(code, std::move(g));
    }
    return *it;
}

// Glyph bitmaps are byte-aligned rows: unpack them so, restored by glPopClientAttrib.
void PushBitmapUnpacking()
{
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
}

} // namespace

bool UseFontBitmaps(const QFont& font, int first, int count, unsigned int listBase)
{
    if (!QOpenGLContext::currentContext() || listBase == 0 || count <= 0)
        return false;
    const QFontMetrics fm(font);
    PushBitmapUnpacking();
    bool ok = true;
    // Glyphs without ink still get a (blank) bitmap: some drivers take a null
    // bitmap inside a display list for a failed allocation.
    const GLubyte blank[4] = {0, 0, 0, 0};
    for (int i = 0; i < count && ok; ++i) {
        const CachedGlyph& cached = Glyph(font, fm, static_cast<char32_t>(first + i));
        const GlyphBitmap& g = cached.bitmap;
        const int advance = cached.advance;
        glNewList(listBase + static_cast<unsigned>(i), GL_COMPILE);
        glBitmap(g.width, g.height, 0.0f, static_cast<GLfloat>(fm.descent()), static_cast<GLfloat>(advance), 0.0f,
                 g.bits.empty() ? blank : g.bits.data());
        glEndList();
        ok = glGetError() == GL_NO_ERROR;
    }
    glPopClientAttrib();
    return ok;
}

void DrawGlyphs(const QFont& font, const QString& text)
{
    if (!QOpenGLContext::currentContext() || text.isEmpty())
        return;
    const QFontMetrics fm(font);
    PushBitmapUnpacking();
    const GLubyte blank[4] = {0, 0, 0, 0};
    for (const char32_t code : text.toUcs4()) {
        const CachedGlyph& cached = Glyph(font, fm, code);
        const GlyphBitmap& g = cached.bitmap;
        glBitmap(g.width, g.height, 0.0f, static_cast<GLfloat>(fm.descent()), static_cast<GLfloat>(cached.advance),
                 0.0f, g.bits.empty() ? blank : g.bits.data());
    }
    glPopClientAttrib();
}

} // namespace tvgl
