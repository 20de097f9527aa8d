#pragma once
// The spherical surface geometry (geometry type 1): inner and outer radius.

#include "core/GeometryPropertyBase.h"

class CGeometrySphere : public CGeometryPropertyBase {
    DECLARE_DYNAMIC(CGeometrySphere)

public:
    CGeometrySphere();

    // Record: geometry part, outer radius, inner radius (80 bytes).
    void Serialize(CArchive& ar) override;
    std::unique_ptr<CGeometryPropertyBase> Clone() const override;

    double OuterSphereRadius = 10.0; // "Outer Sphere Radius", mm
    double InnerSphereRadius = 1.0;  // "Inner Sphere Radius", mm

protected:
    bool ApplyProperty(const QString& propertyLabel, const QString& valueText) override;
};
