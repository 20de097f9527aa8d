#pragma once
// The light source: where the ray starts, its two launch angles and the wavelength.

#include "core/SimulationDisplayProperty.h"

class CLightSource : public CSimulationDisplayProperty {
    DECLARE_DYNAMIC(CLightSource)

public:
    CLightSource();

    // Record: display part, wavelength (56 bytes).
    void Serialize(CArchive& ar) override;
    void CopyValuesFrom(const CLightSource& other);

    double Wavelength = 700.0; // "Wavelength", nanometres

protected:
    bool ApplyProperty(const QString& propertyLabel, const QString& valueText) override;
};
