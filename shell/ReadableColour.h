#pragma once
// Colour contrast as screen-reading guidelines measure it: the ratio of the
// relative luminances of two colours (1 to 21), and a text colour moved just
// far enough towards black or white to be read on its backgrounds.

#include <QColor>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tvcolour {

inline double RelativeLuminance(const QColor& c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least contrast of the colour against any of the backgrounds.
inline double LeastContrast(const QColor& colour, std::initializer_list<QColor> backgrounds)
{
    double least = 21.0;
    for (const QColor& b : backgrounds)
        least = std::min(least, ContrastRatio(colour, b));
    return least;
}

// The colour itself when it reads on every background with the ratio;
// otherwise the first blend of it towards black or white (whichever reads
// better) that does, keeping as much of its hue as can be kept.
inline QColor Readable(const QColor& colour, std::initializer_list<QColor> backgrounds, double ratio = 4.5)
{
    if (LeastContrast(colour, backgrounds) >= ratio)
        return colour;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor target = LeastContrast(white, backgrounds) >= LeastContrast(black, backgrounds) ? white : black;
    QColor mixed = colour;
    for (int step = 1; step <= 40; ++step) {
        const double t = step / 40.0;
        mixed = QColor(static_cast<int>(std::lround(colour.red() + (target.red() - colour.red()) * t)),
                       static_cast<int>(std::lround(colour.green() + (target.green() - colour.green()) * t)),
                       static_cast<int>(std::lround(colour.blue() + (target.blue() - colour.blue()) * t)));
        if (LeastContrast(mixed, backgrounds) >= ratio)
            break;
    }
    return mixed;
}

} // namespace tvcolour
