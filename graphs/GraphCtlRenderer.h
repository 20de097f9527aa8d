#pragma once
// Draws one frame of the 3-D graph from its state with OpenGL 1.1 into the
// context current on the calling thread: projection, camera, the cube's back
// faces, the grids, the "%g" tick values and the labels as raster text
// (glyph lists 1000-1255 made before the first text and deleted after the
// last), and the
// elements (line strips and points from vertex arrays, surfaces as quads),
// or only the axes preview while the user drags to turn or zoom.

#include "graphs/GraphCtlState.h"

#include <QFont>

#include <vector>

class CGraphCtlRenderer {
public:
    // Context set-up: depth cleared to the far value, depth test on, point size 1.
    static void InitializeContext();
    // viewport w x h; aspect the projection's aspect ratio.
    void DrawFrame(const CGraphCtlState& state, int w, int h, float aspect);

private:
    void DrawCube(const CGraphCtlState& state);
    void DrawGrids(const CGraphCtlState& state);
    void DrawTicksAndLabels(const CGraphCtlState& state);
    void DrawAxesPreview();
    void DrawElement(const CGraphCtlState& state, const GraphElementInfo& e);
    void DrawSurface(const CGraphCtlState& state, const GraphElementInfo& e);
    void DrawText(float x, float y, float z, const QByteArray& text);
    void DrawLabel(float x, float y, float z, const QString& text);

    QFont m_Font;
    bool m_bGlyphs = false;
    std::vector<float> m_Vertices; // reused between frames
};
