#pragma once
// Base of the surface geometry records (sphere, cylinder): the surface's own
// relative permittivity and permeability.

#include "core/SimulationDisplayProperty.h"

#include <memory>

class CGeometryPropertyBase : public CSimulationDisplayProperty {
    DECLARE_DYNAMIC(CGeometryPropertyBase)

public:
    // Record: display part, permittivity, permeability (64 bytes).
    void Serialize(CArchive& ar) override;

    // An independent copy of the same class with every value equal.
    virtual std::unique_ptr<CGeometryPropertyBase> Clone() const = 0;

    double RelativePermittivity = 3.9;  // "Relative Permitivity"
    double RelativePermeability = 1.0;  // "Relative Permiability"

protected:
    CGeometryPropertyBase() = default;
    bool ApplyProperty(const QString& propertyLabel, const QString& valueText) override;
    void CopyValuesFrom(const CGeometryPropertyBase& other);
};
