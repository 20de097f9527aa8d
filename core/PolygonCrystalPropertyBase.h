#pragma once
// Base of the material records: the simulation's step sizes, its interval, the
// real-time graph switches, and the owned surface geometry record (a sphere for
// geometry type 1, a cylinder for 2, none for the other shapes).

#include "core/GeometryPropertyBase.h"
#include "core/SimulationDisplayProperty.h"

#include <cstdint>
#include <memory>

class CPolygonCrystalPropertyBase : public CSimulationDisplayProperty {
    DECLARE_DYNAMIC(CPolygonCrystalPropertyBase)

public:
    ~CPolygonCrystalPropertyBase() override;

    // Record: display part; step X, Y, Z; int32 interval; four flag bytes; int32
    // geometry type; then the geometry record (84 bytes + geometry). Loading
    // discards the stored geometry type: the constructed one decides what follows.
    void Serialize(CArchive& ar) override;

    // An independent copy of the same class, its geometry record copied too.
    virtual std::unique_ptr<CPolygonCrystalPropertyBase> Clone() const = 0;

    // Index of each real-time graph switch in GraphSeriesFlags.
    enum GraphSeries { RefractiveIndexGraph = 0, PermeabilityGraph = 1, XYAngleGraph = 2, XYZPlaneAngleGraph = 3 };

    double SimulationStepX = 0.01;   // "Simulation Step X"
    double SimulationStepY = 0.01;   // "Simulation Step Y"
    double SimulationStepZ = 0.01;   // "Simulation Step Z"
    int32_t SimulationInterval = 50; // "Simulation Interval", milliseconds
    uint8_t GraphSeriesFlags[4] = {1, 1, 1, 1};
    int32_t GeometryType = 0;        // the geometry the record was made for
    std::unique_ptr<CGeometryPropertyBase> Geometry;

protected:
    explicit CPolygonCrystalPropertyBase(int32_t geometryType);
    bool ApplyProperty(const QString& propertyLabel, const QString& valueText) override;
    // Copies every value of the crystal part and a copy of the geometry record.
    void CopyValuesFrom(const CPolygonCrystalPropertyBase& other);
};
