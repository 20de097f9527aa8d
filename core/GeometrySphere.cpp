/*
 * Adds the sphere's outer and inner radius to the geometry part, for the archive, for copies and
 * for property edits.
 */
#include "core/GeometrySphere.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CGeometrySphere, CGeometryPropertyBase)

CGeometrySphere::CGeometrySphere()
{
    // Sets the display defaults again, with the sphere centred at the origin.
    ScreenMappingFactor = 10.0;
    XPos = YPos = ZPos = 0.0;
    XYPlaneAngle = XYPlaneZAngle = 0.0;
    RelativePermittivity = 3.9;
    RelativePermeability = 1.0;
}

void CGeometrySphere::Serialize(CArchive& ar)
{
    CGeometryPropertyBase::Serialize(ar);
    // The outer radius comes before the inner one in both branches; swapping the order in only one
    // branch would swap the two radii on load.
    if (ar.IsStoring())
        ar << OuterSphereRadius << InnerSphereRadius;
    else
        ar >> OuterSphereRadius >> InnerSphereRadius;
}

std::unique_ptr<CGeometryPropertyBase> CGeometrySphere::Clone() const
{
    // CopyValuesFrom copies the display and geometry parts only; the radii are copied by hand.
    auto copy = std::make_unique<CGeometrySphere>();
    copy->CopyValuesFrom(*this);
    copy->OuterSphereRadius = OuterSphereRadius;
    copy->InnerSphereRadius = InnerSphereRadius;
    return copy;
}

bool CGeometrySphere::ApplyProperty(const QString& label, const QString& value)
{
    // Sphere labels are tried first; any other label goes to the geometry part.
    return ApplyLabelledDouble(label, value,
                               {
                                   {"Outer Sphere Radius", &OuterSphereRadius},
                                   {"Inner Sphere Radius", &InnerSphereRadius},
                               })
           || CGeometryPropertyBase::ApplyProperty(label, value);
}
