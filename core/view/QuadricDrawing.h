#pragma once
// The four GLU quadric shapes drawn with a view's quadric settings (normals,
// draw style, orientation). Each call makes a new quadric with the view's
// error callback, draws the shape and deletes the quadric: nothing is cached.
// Used by the view's idle scene and by the view automation.

class CTarvelinView;

void DrawQuadricSphere(const CTarvelinView& view, double radius, int slices, int stacks);
void DrawQuadricCylinder(const CTarvelinView& view, double baseRadius, double topRadius, double height, int slices,
                         int stacks);
void DrawQuadricDisk(const CTarvelinView& view, double innerRadius, double outerRadius, int slices, int loops);
void DrawQuadricPartialDisk(const CTarvelinView& view, double innerRadius, double outerRadius, int slices, int loops,
                            double startAngle, double sweepAngle);
