/*
 * Adds the cylinder's length and two radii to the geometry part, for the archive, for copies and
 * for property edits.
 */
#include "core/GeometryCylinder.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CGeometryCylinder, CGeometryPropertyBase)

CGeometryCylinder::CGeometryCylinder()
{
    // Overrides the display defaults; unlike the sphere, the cylinder starts at a Z position of
    // -1.5.
    ScreenMappingFactor = 10.0;
    XPos = YPos = 0.0;
    ZPos = -1.5;
    XYPlaneAngle = XYPlaneZAngle = 0.0;
    RelativePermittivity = 3.9;
    RelativePermeability = 1.0;
}

void CGeometryCylinder::Serialize(CArchive& ar)
{
    CGeometryPropertyBase::Serialize(ar);
    // The three values follow the geometry part, in the same order in both branches.
    if (ar.IsStoring())
        ar << CylinderLength << InnerCylinderRadius << OuterCylinderRadius;
    else
        ar >> CylinderLength >> InnerCylinderRadius >> OuterCylinderRadius;
}

std::unique_ptr<CGeometryPropertyBase> CGeometryCylinder::Clone() const
{
    // CopyValuesFrom copies only the display and geometry parts, so the three cylinder values are
    // copied by hand after it.
    auto copy = std::make_unique<CGeometryCylinder>();
    copy->CopyValuesFrom(*this);
    copy->CylinderLength = CylinderLength;
    copy->InnerCylinderRadius = InnerCylinderRadius;
    copy->OuterCylinderRadius = OuterCylinderRadius;
    return copy;
}

bool CGeometryCylinder::ApplyProperty(const QString& label, const QString& value)
{
    // Cylinder labels are tried first; any other label goes to the geometry part.
    return ApplyLabelledDouble(label, value,
                               {
                                   {"Cylinder Length", &CylinderLength},
                                   {"Inner Cylinder Radius", &InnerCylinderRadius},
                                   {"Outer Cylinder Radius", &OuterCylinderRadius},
                               })
           || CGeometryPropertyBase::ApplyProperty(label, value);
}
