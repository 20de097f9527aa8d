/*
 * Defines the electro-fluid material on top of the ferro-electro-fluid base. The constructor
 * replaces the base defaults, Serialize appends the sphere radius after the base record, Clone
 * copies the base values and the radius into a new object of the same geometry type, and
 * ApplyProperty tries "Sphere Radius" first.
 */
#include "core/ElectroFluidProperty.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CElectroFluidProperty, CFerroElectroFluidProperty)

CElectroFluidProperty::CElectroFluidProperty(int32_t geometryType) : CFerroElectroFluidProperty(geometryType)
{
    VolConcentration = 50.0;
    Temperature = 305.0;
    RelativePermittivity = 3.9;
    RelativePermeability = 3.0;
    Current = 0.0;
    ChargeDensity = 4700.0;
    MagneticMoment = 0.0;
    ElectricPolarization = 95.0;
    SphereRadius = 0.0;
}

void CElectroFluidProperty::Serialize(CArchive& ar)
{
    // The base record comes first, so loading reads the radius only after every base field.
    CFerroElectroFluidProperty::Serialize(ar);
    if (ar.IsStoring())
        ar << SphereRadius;
    else
        ar >> SphereRadius;
}

std::unique_ptr<CPolygonCrystalPropertyBase> CElectroFluidProperty::Clone() const
{
    auto copy = std::make_unique<CElectroFluidProperty>(GeometryType);
    copy->CopyValuesFrom(*this);
    copy->SphereRadius = SphereRadius;
    return copy;
}

bool CElectroFluidProperty::ApplyProperty(const QString& label, const QString& value)
{
    // The base handler runs only when the radius label is not applied here.
    return ApplyLabelledDouble(label, value,
                               {
                                   {"Sphere Radius", &SphereRadius},
                               })
           || CFerroElectroFluidProperty::ApplyProperty(label, value);
}
