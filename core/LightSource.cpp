/*
 * Adds the wavelength to the display part, for the archive, for copies and for property edits.
 */
#include "core/LightSource.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CLightSource, CSimulationDisplayProperty)

CLightSource::CLightSource()
{
    // Overrides the display defaults: the source starts at (-1, -1, -1), at angles of 35 and 45
    // degrees.
    ScreenMappingFactor = 10.0;
    XPos = YPos = ZPos = -1.0;
    XYPlaneAngle = 35.0;
    XYPlaneZAngle = 45.0;
}

void CLightSource::Serialize(CArchive& ar)
{
    // The wavelength follows the display part in both directions.
    CSimulationDisplayProperty::Serialize(ar);
    if (ar.IsStoring())
        ar << Wavelength;
    else
        ar >> Wavelength;
}

void CLightSource::CopyValuesFrom(const CLightSource& other)
{
    // Public, unlike the crystal and geometry versions: it copies the display part, then the
    // wavelength.
    CSimulationDisplayProperty::CopyValuesFrom(other);
    Wavelength = other.Wavelength;
}

bool CLightSource::ApplyProperty(const QString& label, const QString& value)
{
    // Any label other than "Wavelength" goes to the display part.
    return ApplyLabelledDouble(label, value,
                               {
                                   {"Wavelength", &Wavelength},
                               })
           || CSimulationDisplayProperty::ApplyProperty(label, value);
}
