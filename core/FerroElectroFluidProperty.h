#pragma once
// The magnetic-fluid material: the fluid's concentration, temperature,
// permittivity, permeability and moments, and the material's dimensions,
// conductivity, current and charge density. The ray step reads these values.

#include "core/PolygonCrystalPropertyBase.h"

class CFerroElectroFluidProperty : public CPolygonCrystalPropertyBase {
    DECLARE_DYNAMIC(CFerroElectroFluidProperty)

public:
    explicit CFerroElectroFluidProperty(int32_t geometryType);

    // Record: crystal part, then the eleven fluid doubles (172 bytes + geometry).
    void Serialize(CArchive& ar) override;
    std::unique_ptr<CPolygonCrystalPropertyBase> Clone() const override;

    double VolConcentration = 50.0;      // "Vol Concentration", percent
    double Temperature = 300.0;          // "Temperature", kelvin
    double RelativePermittivity = 2.1;   // "Relative Permitivity"
    double RelativePermeability = 1.0;   // "Relative Permiability"
    double MaterialLength = 30.0;        // "Length of the Material", mm
    double MaterialThickness = 4.0;      // "Thickness of the Material", mm
    double Conductivity = 5.85;          // "Conductivity"
    double Current = 100.0;              // "Current", milliamperes
    double ChargeDensity = 0.0;          // "Charge Density"
    double MagneticMoment = 4.0;         // "Magnetic Moment"
    double ElectricPolarization = 0.0;   // "Electric Polarization"

protected:
    bool ApplyProperty(const QString& propertyLabel, const QString& valueText) override;
    void CopyValuesFrom(const CFerroElectroFluidProperty& other);
};
