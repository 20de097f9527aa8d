/*
 * Implements the settings block. A material record is created for the crystal mode, and it is
 * checked against the mode and geometry. The record is replaced when the geometry changes and
 * deep-copied for snapshots. Property edits are routed to the pane's target record, and the block
 * is stored and loaded in one fixed field order. The experiment list is built from an application
 * query that another thread may install; only the query object is shared and guarded by a mutex.
 */
#include "core/SimulationManager.h"

#include "core/ElectroFluidProperty.h"
#include "core/ExperimentInfo.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/ThinFilmProperty.h"
#include "platform/msgbox/MessageBoxService.h"

#include <mutex>
#include <typeinfo>

IMPLEMENT_DYNAMIC(CSimulationManager, CObject)

namespace {
// The lock guards only the function object. LoadBuiltinExperiments copies it out and calls it
// after unlocking, so a query that installs a new query does not deadlock.
std::mutex g_QueryLock;
std::function<bool()> g_LoadBuiltinQuery;
} // namespace

CSimulationManager::CSimulationManager() = default;

CSimulationManager::~CSimulationManager() = default;

std::shared_ptr<CPolygonCrystalPropertyBase> CSimulationManager::MakeMaterial(int32_t crystalMode,
                                                                           int32_t geometryType)
{
    // Any other mode gives null, so callers must check before dereferencing.
    switch (crystalMode) {
    case 1:
        return std::make_shared<CFerroElectroFluidProperty>(geometryType);
    case 2:
        return std::make_shared<CElectroFluidProperty>(geometryType);
    case 3:
        return std::make_shared<CThinFilmProperty>(geometryType);
    default:
        return nullptr;
    }
}

bool CSimulationManager::MaterialFitsSettings() const
{
    if (!Material || Material->GeometryType != GeometryType)
        return false;
    const CPolygonCrystalPropertyBase& material = *Material;
    // typeid gives the most-derived class, so a subclass of the named class does not fit. Example:
    // CrystalMode 2 with a CElectroFluidProperty made for geometry 1, while GeometryType is 2,
    // fails at the first test.
    const std::type_info& cls = typeid(material);
    switch (CrystalMode) {
    case 1:
        return cls == typeid(CFerroElectroFluidProperty);
    case 2:
        return cls == typeid(CElectroFluidProperty);
    case 3:
        return cls == typeid(CThinFilmProperty);
    default:
        return false;
    }
}

void CSimulationManager::SetGeometry(int32_t geometryType)
{
    GeometryType = geometryType;
    // If MakeMaterial throws, Material is left empty rather than holding the old record. A run
    // that still shares the old record keeps it alive.
    Material.reset();
    Material = MakeMaterial(CrystalMode, geometryType);
}

void CSimulationManager::CopyFrom(const CSimulationManager& src)
{
    // Without this guard, a self-copy would clone its own material record for no reason.
    if (this == &src)
        return;
    VisualizationMode = src.VisualizationMode;
    AuxiliaryFlag = src.AuxiliaryFlag;
    DisplayExpParamStatus = src.DisplayExpParamStatus;
    ExperimentType = src.ExperimentType;
    VisualizationMode3D = src.VisualizationMode3D;
    CrystalMode = src.CrystalMode;
    GeometryType = src.GeometryType;
    ShowOnlyLightPropagation = src.ShowOnlyLightPropagation;
    LastMousePoint = src.LastMousePoint;
    Trackball = src.Trackball;
    LightSource.CopyValuesFrom(src.LightSource);
    LogToCSVFileStatus = src.LogToCSVFileStatus;
    DisplayRealTimeGraphStatus = src.DisplayRealTimeGraphStatus;
    RecordSimulationAsVideoStatus = src.RecordSimulationAsVideoStatus;
    ExperimentNotes = src.ExperimentNotes;
    EnableVisualizationMode = src.EnableVisualizationMode;

    // The clone gives the snapshot its own material, so later edits do not reach the source.
    // Outside modes 1..3 this block's Material is left as it was.
    if (CrystalMode >= 1 && CrystalMode <= 3) {
        if (src.Material)
            Material = std::shared_ptr<CPolygonCrystalPropertyBase>(src.Material->Clone());
        else
            Material.reset();
    }
}

void CSimulationManager::SetPropertyValue(int32_t paneMode, const QString& groupLabel, const QString& propertyLabel,
                                          const QString& valueText)
{
    // PaneVideoRecording and unknown modes fall to the default case and change nothing.
    switch (paneMode) {
    case PaneNone:
        AfxMessageBox(QStringLiteral("Property None"));
        break;
    case PaneApplication:
        AfxMessageBox(QStringLiteral("Application Mode"));
        break;
    case PaneMaterial:
        if (Material)
            Material->SetProperty(groupLabel, propertyLabel, valueText);
        break;
    case PaneGeometry:
        if (Material && Material->Geometry)
            Material->Geometry->SetProperty(groupLabel, propertyLabel, valueText);
        break;
    case PaneLightSource:
        LightSource.SetProperty(groupLabel, propertyLabel, valueText);
        break;
    default:
        break;
    }
}

CFerroElectroFluidProperty* CSimulationManager::FluidMaterial() const
{
    // A record of any class outside that hierarchy yields null.
    return dynamic_cast<CFerroElectroFluidProperty*>(Material.get());
}

void CSimulationManager::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << VisualizationMode << AuxiliaryFlag << DisplayExpParamStatus << ExperimentType << VisualizationMode3D
           << CrystalMode << GeometryType << ShowOnlyLightPropagation;
        ar << LogToCSVFileStatus << DisplayRealTimeGraphStatus << RecordSimulationAsVideoStatus;
        ar << ExperimentNotes;
        // The point is written as 8 bytes, little-endian whatever the host order. Example: x = 258
        // gives the bytes 02 01 00 00, and x = −1 gives FF FF FF FF.
        const int32_t point[2] = {LastMousePoint.x(), LastMousePoint.y()};
        uint8_t raw[8];
        for (int i = 0; i < 2; ++i)
            for (int b = 0; b < 4; ++b)
                raw[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(point[i]) >> (8 * b));
        ar.Write(raw, sizeof raw);
        Trackball.Serialize(ar);
        LightSource.Serialize(ar);
        // The reader decides by CrystalMode and GeometryType which record follows
        // (none for a crystal mode outside 1..3), so exactly that record is
        // written; a record that does not fit them (never made so by the program's
        // own paths) is replaced by a default one so that the file stays readable.
        if (GeometryType != 0 && CrystalMode >= 1 && CrystalMode <= 3) {
            // The fit check keeps the written record consistent with the CrystalMode and
            // GeometryType just stored, which the reader relies on.
            if (Material && MaterialFitsSettings())
                Material->Serialize(ar);
            else
                MakeMaterial(CrystalMode, GeometryType)->Serialize(ar);
        }
        return;
    }

    int32_t geometryType = 0;
    // CrystalMode is read before the geometry so that SetGeometry creates the record of the right
    // class. ShowOnlyLightPropagation then follows, in the same position as when writing.
    ar >> VisualizationMode >> AuxiliaryFlag >> DisplayExpParamStatus >> ExperimentType >> VisualizationMode3D
        >> CrystalMode >> geometryType;
    SetGeometry(geometryType);
    ar >> ShowOnlyLightPropagation;
    ar >> LogToCSVFileStatus >> DisplayRealTimeGraphStatus >> RecordSimulationAsVideoStatus;
    ar >> ExperimentNotes;
    uint8_t raw[8];
    if (ar.Read(raw, sizeof raw) != static_cast<qint64>(sizeof raw))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    int32_t point[2];
    for (int i = 0; i < 2; ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(raw[i * 4 + b]) << (8 * b);
        // Casting back to int32 restores negative values; for example, FF FF FF FF gives −1.
        point[i] = static_cast<int32_t>(v);
    }
    LastMousePoint = QPoint(point[0], point[1]);
    Trackball.Serialize(ar);
    LightSource.Serialize(ar);
    // SetGeometry above already made the fresh record of the type read; nothing has touched it since.
    if (GeometryType != 0 && Material)
        Material->Serialize(ar);
}

void CSimulationManager::BuildExperimentList()
{
    // The list is emptied first, so rebuilding does not duplicate entries.
    g_ExperimentList.RemoveAll();
    g_ExperimentList.Add(QStringLiteral("Select the Simulation Experiment"), -2);
    if (LoadBuiltinExperiments()) {
        g_ExperimentList.Add(QStringLiteral("Polygon Crystal Simulation"), -1);
        g_ExperimentList.Add(QStringLiteral("Directional Coupler Simulation"), -1);
    }
}

void CSimulationManager::SetLoadBuiltinExperimentsQuery(std::function<bool()> query)
{
    std::lock_guard<std::mutex> lock(g_QueryLock);
    g_LoadBuiltinQuery = std::move(query);
}

bool CSimulationManager::LoadBuiltinExperiments()
{
    std::function<bool()> query;
    {
        std::lock_guard<std::mutex> lock(g_QueryLock);
        query = g_LoadBuiltinQuery;
    }
    // With no installed query the setting counts as off, and the list holds only the placeholder.
    return query ? query() : false;
}
