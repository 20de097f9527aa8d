#pragma once
// The 3-D graph control's state: the look of the cube, the axis range, the
// camera and the elements (data series) with their plotted points. The
// control's members change it; a frame is drawn from it alone. The rules that
// need no window (plotting and the plotted-data range, auto range, the
// camera's answer to a drag, the mapping of a value into the cube) live here
// so they can be used and checked without a display.

#include "platform/com/ComBase.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct GraphPoint3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One element; the values are those of a new element.
struct GraphElementInfo {
    int32_t bHasData = 0;
    int32_t Show = 1;
    int32_t SurfaceFill = 1;
    int32_t SurfaceFlat = 0;
    int32_t Light = 0;
    int32_t LightX = 40;
    int32_t LightY = 100;
    int32_t LightZ = 80;
    int32_t LightAmbient = 80;
    int32_t LightDiffuse = 50;
    int32_t LightSpecular = 50;
    int32_t MaterialAmbient = 50;
    int32_t MaterialDiffuse = 50;
    int32_t MaterialSpecular = 40;
    int32_t MaterialShininess = 70;
    int32_t MaterialEmission = 50;
    OLE_COLOR LineColor = 0x646464;
    OLE_COLOR PointColor = 0x646464;
    int32_t Type = 2; // 0 line, 1 points, 2 line and points, 3 surface
    float LineWidth = 0.0f;
    float PointSize = 0.0f;
    std::vector<GraphPoint3D> Points;
};

// Axis values in the order xmin, xmax, ymin, ymax, zmin, zmax.
using GraphRange = std::array<double, 6>;

struct CGraphCtlState {
    int16_t Appearance = 0;
    OLE_COLOR BackColor = 0xFFFFFF;
    OLE_COLOR CaptionColor = 0xFF8080;
    OLE_COLOR XGridColor = 0x0000FF;
    OLE_COLOR YGridColor = 0x00FF00;
    OLE_COLOR ZGridColor = 0xFF0000;
    QString Caption = QStringLiteral("Orbigraph3D");
    // A label may be null (a null BSTR was put): it is then drawn as nothing.
    QString XLabel = QStringLiteral("X");
    QString YLabel = QStringLiteral("Y");
    QString ZLabel = QStringLiteral("Z");
    int32_t Projection = 0; // 0 perspective, 1 orthographic
    int16_t TrackMode = 0;  // 0 nothing, 1 zoom, 2 rotate, 3 pan
    float Distance = 4.5f;
    bool Tracking = false;
    int32_t LastX = 0;
    int32_t LastY = 0;
    float AngleX = 30.0f;
    float AngleY = -45.0f;
    float AngleZ = 0.0f;
    bool HasData = false;
    int32_t XGridNumber = 2;
    int32_t YGridNumber = 2;
    int32_t ZGridNumber = 2;
    GraphRange Range = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
    GraphRange DataRange = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<GraphElementInfo> Elements;

    bool IsValidElement(int id) const { return id >= 0 && id < static_cast<int>(Elements.size()); }

    // The range becomes r when every minimum lies below its maximum; false
    // (nothing changed) otherwise.
    bool SetRange(const GraphRange& r);
    // SetRange with the plotted-data range, or 0 .. 1 on every axis without data.
    bool AutoRange();
    // Appends the point (narrowed to floats) to a valid element and widens
    // the plotted-data range to the floor and ceiling of its values.
    void Plot(double x, double y, double z, int element);
    // The camera's answer to the mouse moving to (x, y) while tracking; the
    // point is remembered in every mode. True when the picture changed.
    bool Track(int32_t x, int32_t y);
};

// The 0 .. 1 red, green and blue of an RGB colour (red in the low byte).
std::array<float, 3> RgbComponents(uint32_t rgb);
// An OLE colour as RGB: system colours (high byte 0x80) resolved through the
// platform's palette; anything else taken as RGB.
uint32_t TranslateOleColor(OLE_COLOR colour);
// A value of an axis mapped into the cube [-0.5, 0.5]: (v - min) / (max - min)
// - 0.5, with the width narrowed to float and the result narrowed to float.
inline float MapToCube(double v, double min, double max)
{
    const float width = static_cast<float>(max - min);
    return static_cast<float>((v - min) / width - 0.5);
}
// The tick value i of N on an axis, computed in single precision as drawn.
float TickValue(double min, double max, int i, int n);
