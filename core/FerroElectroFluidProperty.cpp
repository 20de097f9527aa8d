#include "core/FerroElectroFluidProperty.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CFerroElectroFluidProperty, CPolygonCrystalPropertyBase)

CFerroElectroFluidProperty::CFerroElectroFluidProperty(int32_t geometryType)
    : CPolygonCrystalPropertyBase(geometryType)
{
    ZPos = geometryType == 1 ? -1.57 : 0.75;
}

void CFerroElectroFluidProperty::Serialize(CArchive& ar)
{
    CPolygonCrystalPropertyBase::Serialize(ar);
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
    struct Entry {
        const char* label;
        double CFerroElectroFluidProperty::*field;
    };
    static const Entry kFields[] = {
        {"Vol Concentration", &CFerroElectroFluidProperty::VolConcentration},
        {"Temperature", &CFerroElectroFluidProperty::Temperature},
        {"Relative Permitivity", &CFerroElectroFluidProperty::RelativePermittivity},
        {"Relative Permiability", &CFerroElectroFluidProperty::RelativePermeability},
        {"Length of the Material", &CFerroElectroFluidProperty::MaterialLength},
        {"Thickness of the Material", &CFerroElectroFluidProperty::MaterialThickness},
        {"Conductivity", &CFerroElectroFluidProperty::Conductivity},
        {"Current", &CFerroElectroFluidProperty::Current},
        {"Charge Density", &CFerroElectroFluidProperty::ChargeDensity},
        {"Magnetic Moment", &CFerroElectroFluidProperty::MagneticMoment},
        {"Electric Polarization", &CFerroElectroFluidProperty::ElectricPolarization},
    };
    for (const Entry& e : kFields) {
        if (label == QLatin1String(e.label)) {
            this->*e.field = ValueTextToDouble(value);
            return true;
        }
    }
    return CPolygonCrystalPropertyBase::ApplyProperty(label, value);
}
