/*
 * Implements the base property record. It writes and reads the six doubles in one fixed order,
 * routes a labelled value text to the field of that label, and copies the values from another
 * record. Derived records extend the label chain through ApplyProperty and write their own part
 * after this one.
 */
#include "core/SimulationDisplayProperty.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CSimulationDisplayProperty, CObject)

void CSimulationDisplayProperty::Serialize(CArchive& ar)
{
    // Reading uses the same order as writing; changing either list alone would shift every field
    // of the file.
    if (ar.IsStoring())
        ar << ScreenMappingFactor << XPos << YPos << ZPos << XYPlaneAngle << XYPlaneZAngle;
    else
        ar >> ScreenMappingFactor >> XPos >> YPos >> ZPos >> XYPlaneAngle >> XYPlaneZAngle;
}

void CSimulationDisplayProperty::SetProperty(const QString& /*groupLabel*/, const QString& propertyLabel,
                                             const QString& valueText)
{
    // ApplyProperty's result is dropped, so an unknown label is silently ignored here.
    ApplyProperty(propertyLabel, valueText);
}

bool CSimulationDisplayProperty::ApplyProperty(const QString& label, const QString& value)
{
    // The labels are matched exactly as listed, so they must stay identical to the property grid's
    // texts. A derived class tests its own labels first and falls back to this table.
    return ApplyLabelledDouble(label, value,
                               {
                                   {"Screen Mapping Factor", &ScreenMappingFactor},
                                   {"X Pos", &XPos},
                                   {"Y Pos", &YPos},
                                   {"XY Plane Angle |t", &XYPlaneAngle},
                                   {"XY Plane|Z Angle |p", &XYPlaneZAngle},
                                   {"Z Pos", &ZPos},
                               });
}

void CSimulationDisplayProperty::CopyValuesFrom(const CSimulationDisplayProperty& o)
{
    // Only the six values are copied, not the dynamic class of o. CSimulationManager::CopyFrom
    // uses this for its light source.
    ScreenMappingFactor = o.ScreenMappingFactor;
    XPos = o.XPos;
    YPos = o.YPos;
    ZPos = o.ZPos;
    XYPlaneAngle = o.XYPlaneAngle;
    XYPlaneZAngle = o.XYPlaneZAngle;
}
