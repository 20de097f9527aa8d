#include "graphs/GraphCtlState.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>

bool CGraphCtlState::SetRange(const GraphRange& r)
{
    if (!(r[0] < r[1] && r[2] < r[3] && r[4] < r[5]))
        return false;
    // An endless axis has no ticks and nothing maps into it.
    for (double v : r)
        if (!std::isfinite(v))
            return false;
    Range = r;
    return true;
}

bool CGraphCtlState::AutoRange()
{
    return SetRange(HasData ? DataRange : GraphRange{0.0, 1.0, 0.0, 1.0, 0.0, 1.0});
}

void CGraphCtlState::Plot(double x, double y, double z, int element)
{
    GraphElementInfo& e = Elements[static_cast<size_t>(element)];
    e.Points.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    e.bHasData = 1;
    // A point that is not a number or infinite is kept but never drawn; it
    // must not make the plotted-data range useless for AutoRange.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return;
    const double v[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
        double& lo = DataRange[static_cast<size_t>(axis * 2)];
        double& hi = DataRange[static_cast<size_t>(axis * 2 + 1)];
        if (!HasData) {
            lo = std::floor(v[axis]);
            hi = std::ceil(v[axis]);
        } else {
            if (v[axis] < lo)
                lo = std::floor(v[axis]);
            if (v[axis] > hi)
                hi = std::ceil(v[axis]);
        }
    }
    HasData = true;
}

bool CGraphCtlState::Track(int32_t x, int32_t y)
{
    bool changed = false;
    switch (TrackMode) {
    case 1:
        Distance += static_cast<float>(LastX - x) / 100.0f;
        changed = true;
        break;
    case 2:
        AngleX += static_cast<float>(y - LastY) * 0.5f;
        AngleY += static_cast<float>(x - LastX) * 0.5f;
        changed = true;
        break;
    case 3: {
        const double dx = static_cast<double>(x - LastX) / 100.0;
        const double dy = static_cast<double>(y - LastY) / 100.0;
        const GraphRange& r = Range;
        changed = SetRange({r[0] - dx, r[1] - dx, r[2] + dy, r[3] + dy, r[4] + dx, r[5] + dx});
        break;
    }
    default:
        break;
    }
    LastX = x;
    LastY = y;
    return changed;
}

std::array<float, 3> RgbComponents(uint32_t rgb)
{
    return {static_cast<float>(rgb & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 16) & 0xFF) / 255.0f};
}

namespace {

uint32_t ToRgb(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

} // namespace

uint32_t TranslateOleColor(OLE_COLOR colour)
{
    if ((colour & 0xFF000000u) != 0x80000000u)
        return colour & 0x00FFFFFFu;
    // The system colours a container may hand out as ambient colours.
    const QPalette pal = qGuiApp ? QGuiApplication::palette() : QPalette();
    switch (colour & 0xFFu) {
    case 5: // window
        return ToRgb(pal.color(QPalette::Base));
    case 6: // window frame
    case 16: // button shadow
        return ToRgb(pal.color(QPalette::Dark));
    case 8: // window text
        return ToRgb(pal.color(QPalette::Text));
    case 13: // highlight
        return ToRgb(pal.color(QPalette::Highlight));
    case 14: // highlighted text
        return ToRgb(pal.color(QPalette::HighlightedText));
    case 18: // button text
        return ToRgb(pal.color(QPalette::ButtonText));
    case 20: // button highlight
        return ToRgb(pal.color(QPalette::Light));
    case 15: // button face
    default:
        return ToRgb(pal.color(QPalette::Button));
    }
}

float TickValue(double min, double max, int i, int n)
{
    const float step = static_cast<float>((max - min) / n);
    const float offset = step * static_cast<float>(i);
    return static_cast<float>(min + offset);
}
