/*
 * Keeps the fluid material's eleven values in step with its crystal part across the archive,
 * copies and property edits. Serialize and CopyValuesFrom each handle the base part first and the
 * fluid values after it. ApplyProperty tries the fluid labels before passing a label down the base
 * chain.
 */
#include "core/FerroElectroFluidProperty.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CFerroElectroFluidProperty, CPolygonCrystalPropertyBase)

CFerroElectroFluidProperty::CFerroElectroFluidProperty(int32_t geometryType)
    : CPolygonCrystalPropertyBase(geometryType)
{
    // Overrides the zero Z position the base constructor sets: -1.57 for geometry type 1, 0.75 for
    // every other type.
    ZPos = geometryType == 1 ? -1.57 : 0.75;
}

void CFerroElectroFluidProperty::Serialize(CArchive& ar)
{
    // The base part writes the crystal values and any geometry record, so the fluid doubles come
    // after the geometry record.
    CPolygonCrystalPropertyBase::Serialize(ar);
    // Both branches must name the same fields in the same order; one field out of place shifts
    // every later value of the record.
    if (ar.IsStoring())
        ar << VolConcentration << Temperature << RelativePermittivity << RelativePermeability << MaterialLength
           << MaterialThickness << Conductivity << Current << ChargeDensity << MagneticMoment
           << ElectricPolarization;
    else
        ar >> VolConcentration >> Temperature >> RelativePermittivity >> RelativePermeability >> MaterialLength
            >> MaterialThickness >> Conductivity >> Current >> ChargeDensity >> MagneticMoment
            >> ElectricPolarization;
}

std::unique_ptr<CPolygonCrystalPropertyBase> CFerroElectroFluidProperty::Clone() const
{
    // The constructor builds a default geometry for the source's type, and CopyValuesFrom then
    // replaces it with a copy of the source's geometry.
    auto copy = std::make_unique<CFerroElectroFluidProperty>(GeometryType);
    copy->CopyValuesFrom(*this);
    return copy;
}

void CFerroElectroFluidProperty::CopyValuesFrom(const CFerroElectroFluidProperty& o)
{
    CPolygonCrystalPropertyBase::CopyValuesFrom(o);
    VolConcentration = o.VolConcentration;
    Temperature = o.Temperature;
    RelativePermittivity = o.RelativePermittivity;
    RelativePermeability = o.RelativePermeability;
    MaterialLength = o.MaterialLength;
    MaterialThickness = o.MaterialThickness;
    Conductivity = o.Conductivity;
    Current = o.Current;
    ChargeDensity = o.ChargeDensity;
    MagneticMoment = o.MagneticMoment;
    ElectricPolarization = o.ElectricPolarization;
}

bool CFerroElectroFluidProperty::ApplyProperty(const QString& label, const QString& value)
{
    // The || passes the label to the base only when this table does not take it, so a label listed
    // here hides the same label further down the chain.
    return ApplyLabelledDouble(label, value,
                               {
                                   {"Vol Concentration", &VolConcentration},
                                   {"Temperature", &Temperature},
                                   {"Relative Permitivity", &RelativePermittivity},
                                   {"Relative Permiability", &RelativePermeability},
                                   {"Length of the Material", &MaterialLength},
                                   {"Thickness of the Material", &MaterialThickness},
                                   {"Conductivity", &Conductivity},
                                   {"Current", &Current},
                                   {"Charge Density", &ChargeDensity},
                                   {"Magnetic Moment", &MagneticMoment},
                                   {"Electric Polarization", &ElectricPolarization},
                               })
           || CPolygonCrystalPropertyBase::ApplyProperty(label, value);
}
