/*
 * Checks the GL helpers: pixel-format option numbers become a PixelFormatRequest and then a
 * compatibility-profile QSurfaceFormat, error codes from both GL and GLU map to GLU's text, font
 * descriptions become QFonts, and creating display lists fails when no context is current.
 */
#include "platform/gl/FontBitmaps.h"
#include "platform/gl/GLSurface.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

TEST(GLSurface, PixelFormatChoicesMapToSizes)
{
    struct Case {
        int colour, depth, dbl;
        int colourBits, depthBits;
        bool doubleBuffer;
    };
    // Read from the table: colour choices 0 to 3 give 8, 16, 24 and 32 bits, and the out-of-range
    // 7 and -1 both give 24. Depth choice 1 gives 32 bits and the others give 16. Only a dbl of 0
    // turns double buffering off.
    const Case cases[] = {
        {0, 0, 1, 8, 16, true},   {1, 0, 1, 16, 16, true}, {2, 1, 0, 24, 32, false},
        {3, 5, 1, 32, 16, true},  {7, 0, 1, 24, 16, true}, {-1, 1, 2, 24, 32, true},
    };
    for (const Case& c : cases) {
        const tvgl::PixelFormatRequest r = tvgl::PixelFormatFromOptions(c.colour, c.depth, c.dbl);
        EXPECT_EQ(r.colourBits, c.colourBits) << c.colour;
        EXPECT_EQ(r.depthBits, c.depthBits) << c.depth;
        EXPECT_EQ(r.doubleBuffer, c.doubleBuffer) << c.dbl;
        const QSurfaceFormat f = tvgl::CompatibilityFormat(r);
        EXPECT_EQ(f.profile(), QSurfaceFormat::CompatibilityProfile);
        EXPECT_EQ(f.depthBufferSize(), c.depthBits);
        // An unset alpha size is reported as -1, so it is clamped to 0 before the channel sum is
        // compared with the requested colour bits.
        EXPECT_EQ(f.redBufferSize() + f.greenBufferSize() + f.blueBufferSize() + std::max(0, f.alphaBufferSize()),
                  c.colourBits);
    }
}

TEST(GLSurface, ErrorStringIsGluText)
{
    EXPECT_EQ(tvgl::ErrorString(GL_INVALID_ENUM), QStringLiteral("invalid enumerant"));
    EXPECT_EQ(tvgl::ErrorString(GLU_INVALID_VALUE), QStringLiteral("invalid value"));
}

TEST(FontBitmaps, DescriptionGivesWeightAndSize)
{
    const QFont bold = tvgl::FontFromDescription(QStringLiteral("Arial"), 20, true, true);
    EXPECT_EQ(bold.pixelSize(), 20);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_TRUE(bold.italic());
    // A negative size is taken by its magnitude, so -12 gives a pixel size of 12.
    const QFont plain = tvgl::FontFromDescription(QStringLiteral("Arial"), -12, false, false);
    EXPECT_EQ(plain.pixelSize(), 12);
    EXPECT_EQ(plain.weight(), QFont::Normal);
}

TEST(FontBitmaps, NoContextMakesNoLists)
{
    EXPECT_FALSE(tvgl::UseFontBitmaps(QFont(), 0, 127, 1));
}
