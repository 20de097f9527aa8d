#pragma once
// The cylindrical surface geometry (geometry type 2): length, inner and outer radius.

#include "core/GeometryPropertyBase.h"

class CGeometryCylinder : public CGeometryPropertyBase {
    DECLARE_DYNAMIC(CGeometryCylinder)

public:
    CGeometryCylinder();

    // Record: geometry part, length, inner radius, outer radius (88 bytes).
    void Serialize(CArchive& ar) override;
    std::unique_ptr<CGeometryPropertyBase> Clone() const override;

    double CylinderLength = 15.0;      // "Cylinder Length", mm
    double InnerCylinderRadius = 2.0;  // "Inner Cylinder Radius", mm
    double OuterCylinderRadius = 10.0; // "Outer Cylinder Radius", mm

protected:
    bool ApplyProperty(const QString& propertyLabel, const QString& valueText) override;
};
