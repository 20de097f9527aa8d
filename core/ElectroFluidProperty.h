#pragma once
// The electro-fluid (charged sphere) material: the magnetic-fluid values with
// other defaults, and the sphere's radius.

#include "core/FerroElectroFluidProperty.h"

class CElectroFluidProperty : public CFerroElectroFluidProperty {
    DECLARE_DYNAMIC(CElectroFluidProperty)

public:
    explicit CElectroFluidProperty(int32_t geometryType);

    // Record: magnetic-fluid part, sphere radius (180 bytes + geometry).
    void Serialize(CArchive& ar) override;
    std::unique_ptr<CPolygonCrystalPropertyBase> Clone() const override;

    double SphereRadius = 0.0; // "Sphere Radius"

protected:
    bool ApplyProperty(const QString& propertyLabel, const QString& valueText) override;
};
