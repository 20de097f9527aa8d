#include "core/SimulationDisplayProperty.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CSimulationDisplayProperty, CObject)

void CSimulationDisplayProperty::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << ScreenMappingFactor << XPos << YPos << ZPos << XYPlaneAngle << XYPlaneZAngle;
    else
        ar >> ScreenMappingFactor >> XPos >> YPos >> ZPos >> XYPlaneAngle >> XYPlaneZAngle;
}

void CSimulationDisplayProperty::SetProperty(const QString& /*groupLabel*/, const QString& propertyLabel,
                                             const QString& valueText)
{
    ApplyProperty(propertyLabel, valueText);
}

bool CSimulationDisplayProperty::ApplyProperty(const QString& label, const QString& value)
{
    double* field = nullptr;
    if (label == QLatin1String("Screen Mapping Factor"))
        field = &ScreenMappingFactor;
    else if (label == QLatin1String("X Pos"))
        field = &XPos;
    else if (label == QLatin1String("Y Pos"))
        field = &YPos;
    else if (label == QLatin1String("XY Plane Angle |t"))
        field = &XYPlaneAngle;
    else if (label == QLatin1String("XY Plane|Z Angle |p"))
        field = &XYPlaneZAngle;
    else if (label == QLatin1String("Z Pos"))
        field = &ZPos;
    if (!field)
        return false;
    *field = ValueTextToDouble(value);
    return true;
}

void CSimulationDisplayProperty::CopyValuesFrom(const CSimulationDisplayProperty& o)
{
    ScreenMappingFactor = o.ScreenMappingFactor;
    XPos = o.XPos;
    YPos = o.YPos;
    ZPos = o.ZPos;
    XYPlaneAngle = o.XYPlaneAngle;
    XYPlaneZAngle = o.XYPlaneZAngle;
}
