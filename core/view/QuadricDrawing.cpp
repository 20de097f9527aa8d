/*
 * Each function draws one GLU shape with a quadric made for that call alone from the view's draw
 * style, normals and orientation; the quadric is deleted on return, so calls share no state.
 */
#include "core/view/QuadricDrawing.h"

#include "core/view/GLQuadric.h"
#include "core/view/TarvelinView.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

template <typename Draw>
void WithViewQuadric(const CTarvelinView& view, Draw draw)
{
    // A local, so its destructor deletes the quadric when the function returns, whether or not the
    // shape was drawn.
    CGLQuadric quadric;
    CGLEnabledView::CreateQuadric(quadric, view.m_nQuadricDrawStyle, view.m_nQuadricNormals,
                                  view.m_nQuadricOrientation);
    // Without a quadric nothing is drawn and the caller is not told.
    if (quadric.m_pQuadric)
        draw(quadric.m_pQuadric);
}

} // namespace

void DrawQuadricSphere(const CTarvelinView& view, double radius, int slices, int stacks)
{
    // The lambda captures by reference; it runs before this call returns, so the arguments are
    // still alive.
    WithViewQuadric(view, [&](GLUquadric* q) { gluSphere(q, radius, slices, stacks); });
}

void DrawQuadricCylinder(const CTarvelinView& view, double baseRadius, double topRadius, double height, int slices,
                         int stacks)
{
    WithViewQuadric(view, [&](GLUquadric* q) { gluCylinder(q, baseRadius, topRadius, height, slices, stacks); });
}

void DrawQuadricDisk(const CTarvelinView& view, double innerRadius, double outerRadius, int slices, int loops)
{
    WithViewQuadric(view, [&](GLUquadric* q) { gluDisk(q, innerRadius, outerRadius, slices, loops); });
}

void DrawQuadricPartialDisk(const CTarvelinView& view, double innerRadius, double outerRadius, int slices, int loops,
                            double startAngle, double sweepAngle)
{
    WithViewQuadric(view, [&](GLUquadric* q) {
        // GLU takes startAngle and sweepAngle in degrees.
        gluPartialDisk(q, innerRadius, outerRadius, slices, loops, startAngle, sweepAngle);
    });
}
