#pragma once
// Base of every property record: the mapping factor and the position and the
// two angles of the object. Each record takes a changed property as (group
// label, property label, value text) and writes and reads itself in the
// document archive, base part first.

#include "platform/archive/Archive.h"

#include <QString>

class CSimulationDisplayProperty : public CObject {
    DECLARE_DYNAMIC(CSimulationDisplayProperty)

public:
    ~CSimulationDisplayProperty() override = default;

    // Record: the six doubles in field order (48 bytes).
    void Serialize(CArchive& ar) override;

    // Sets the field whose label equals propertyLabel exactly; the group label
    // is not used, an unknown label changes nothing.
    virtual void SetProperty(const QString& groupLabel, const QString& propertyLabel, const QString& valueText);

    double ScreenMappingFactor = 10.0; // "Screen Mapping Factor": screen units per millimetre
    double XPos = 0.0;                 // "X Pos"
    double YPos = 0.0;                 // "Y Pos"
    double ZPos = 0.0;                 // "Z Pos"
    double XYPlaneAngle = 0.0;         // "XY Plane Angle |t", degrees
    double XYPlaneZAngle = 0.0;        // "XY Plane|Z Angle |p", degrees

protected:
    CSimulationDisplayProperty() = default;
    // The label chain: each class tests its own labels, then its base's.
    // True when a field took the value.
    virtual bool ApplyProperty(const QString& propertyLabel, const QString& valueText);
    void CopyValuesFrom(const CSimulationDisplayProperty& other);
};
