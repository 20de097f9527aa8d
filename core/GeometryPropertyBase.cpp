/*
 * Handles the surface's permittivity and permeability between the display part and the sphere and
 * cylinder classes. Each method does the display part first and these two values after it.
 */
#include "core/GeometryPropertyBase.h"

#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CGeometryPropertyBase, CSimulationDisplayProperty)

void CGeometryPropertyBase::Serialize(CArchive& ar)
{
    // The display part comes first, so a derived class's own values always follow these two.
    CSimulationDisplayProperty::Serialize(ar);
    if (ar.IsStoring())
        ar << RelativePermittivity << RelativePermeability;
    else
        ar >> RelativePermittivity >> RelativePermeability;
}

bool CGeometryPropertyBase::ApplyProperty(const QString& label, const QString& value)
{
    // A label missing from this table falls through to the display part.
    return ApplyLabelledDouble(label, value,
                               {
                                   {"Relative Permitivity", &RelativePermittivity},
                                   {"Relative Permiability", &RelativePermeability},
                               })
           || CSimulationDisplayProperty::ApplyProperty(label, value);
}

void CGeometryPropertyBase::CopyValuesFrom(const CGeometryPropertyBase& other)
{
    // Protected: the sphere and cylinder Clone methods call it and then copy their own fields.
    CSimulationDisplayProperty::CopyValuesFrom(other);
    RelativePermittivity = other.RelativePermittivity;
    RelativePermeability = other.RelativePermeability;
}
