/*
 * Holds the material records' simulation settings and owns their surface geometry. The constructor
 * chooses the geometry class from the geometry type. Serialize writes the geometry record last,
 * and CopyValuesFrom gives each copy a geometry record of its own.
 */
#include "core/PolygonCrystalPropertyBase.h"

#include <atomic>

#include "core/GeometryCylinder.h"
#include "core/GeometrySphere.h"
#include "core/ValueText.h"

IMPLEMENT_DYNAMIC(CPolygonCrystalPropertyBase, CSimulationDisplayProperty)

CPolygonCrystalPropertyBase::CPolygonCrystalPropertyBase(int32_t geometryType) : GeometryType(geometryType)
{
    // Overrides the display defaults for every material.
    ScreenMappingFactor = 10.0;
    XPos = YPos = ZPos = 0.0;
    XYPlaneAngle = XYPlaneZAngle = 0.0;
    // Any type other than 1 or 2 leaves Geometry null, so no geometry record is written or read
    // for it.
    if (geometryType == 1)
        Geometry = std::make_unique<CGeometrySphere>();
    else if (geometryType == 2)
        Geometry = std::make_unique<CGeometryCylinder>();
}

CPolygonCrystalPropertyBase::~CPolygonCrystalPropertyBase() = default;

void CPolygonCrystalPropertyBase::Serialize(CArchive& ar)
{
    CSimulationDisplayProperty::Serialize(ar);
    if (ar.IsStoring()) {
        ar << SimulationStepX << SimulationStepY << SimulationStepZ << SimulationInterval;
        // Each flag goes out as a byte of 0 or 1, whatever nonzero value it holds.
        for (uint8_t flag : GraphSeriesFlags)
            ar << static_cast<uint8_t>(flag ? 1 : 0);
        ar << GeometryType;
    } else {
        ar >> SimulationStepX >> SimulationStepY >> SimulationStepZ >> SimulationInterval;
        for (uint8_t& flag : GraphSeriesFlags) {
            uint8_t b = 0;
            ar >> b;
            // Any nonzero byte loads as 1.
            flag = b ? 1 : 0;
        }
        int32_t storedType = 0;
        // Read only to step past it; the type the object was built with decides which geometry
        // record follows.
        ar >> storedType;
    }
    // On load the stored record must match the constructed geometry class, or the fields that
    // follow are read out of place.
    if (Geometry)
        Geometry->Serialize(ar);
}

bool CPolygonCrystalPropertyBase::ApplyProperty(const QString& label, const QString& value)
{
    if (label == QLatin1String("Simulation Interval")) {
        // Read by a run's worker at every step: stored whole.
        std::atomic_ref<int32_t>(SimulationInterval).store(ValueTextToInt32(value), std::memory_order_relaxed);
        return true;
    }
    // Step labels are tried next; anything else goes to the display part.
    return ApplyLabelledDouble(label, value,
                               {
                                   {"Simulation Step X", &SimulationStepX},
                                   {"Simulation Step Y", &SimulationStepY},
                                   {"Simulation Step Z", &SimulationStepZ},
                               })
           || CSimulationDisplayProperty::ApplyProperty(label, value);
}

void CPolygonCrystalPropertyBase::CopyValuesFrom(const CPolygonCrystalPropertyBase& o)
{
    CSimulationDisplayProperty::CopyValuesFrom(o);
    SimulationStepX = o.SimulationStepX;
    SimulationStepY = o.SimulationStepY;
    SimulationStepZ = o.SimulationStepZ;
    SimulationInterval = o.SimulationInterval;
    for (int i = 0; i < 4; ++i)
        GraphSeriesFlags[i] = o.GraphSeriesFlags[i];
    GeometryType = o.GeometryType;
    // Replaces any existing geometry with a deep copy of the source's, or with null when the
    // source has none, so the two records never share a geometry.
    Geometry = o.Geometry ? o.Geometry->Clone() : nullptr;
}
