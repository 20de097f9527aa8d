#pragma once
// The settings block of one experiment document: view and experiment switches,
// the experiment type, crystal mode and geometry, output switches, the last
// mouse point, a stored copy of the trackball, the light source, the material
// record of the current crystal mode and the experiment notes. Every snapshot
// holds a full copy.
//
// The material record is made only by SetGeometry (and copied by CopyFrom), so
// it is always of the class CrystalMode names: 1 CFerroElectroFluidProperty,
// 2 CElectroFluidProperty, 3 CThinFilmProperty, none otherwise. It is shared so
// that a run keeps the record it started with alive when the block replaces it.

#include "core/BallController.h"
#include "core/LightSource.h"
#include "core/PolygonCrystalPropertyBase.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CFerroElectroFluidProperty;

class CSimulationManager : public CObject {
    DECLARE_DYNAMIC(CSimulationManager)

public:
    // Property-pane modes, as SetPropertyValue takes them.
    enum PaneMode : int32_t {
        PaneNone = 0,
        PaneApplication = 1,
        PaneMaterial = 2,
        PaneGeometry = 3,
        PaneLightSource = 4,
        PaneVideoRecording = 5,
    };

    CSimulationManager();
    ~CSimulationManager() override;
    CSimulationManager(const CSimulationManager&) = delete;
    CSimulationManager& operator=(const CSimulationManager&) = delete;

    // GeometryType = geometryType and a fresh material record of CrystalMode
    // with that geometry: every material value goes back to its default.
    void SetGeometry(int32_t geometryType);

    // Makes this block an independent copy of source (snapshots).
    void CopyFrom(const CSimulationManager& source);

    // One changed property of the property grid, routed by the pane's mode to
    // the material record (2), its geometry record (3) or the light source (4).
    // Modes 0 and 1 show a message box; a record that does not exist changes nothing.
    void SetPropertyValue(int32_t paneMode, const QString& groupLabel, const QString& propertyLabel,
                          const QString& valueText);

    // Stores or loads the block. EnableVisualizationMode is not in the archive.
    void Serialize(CArchive& ar) override;

    // The material record as a fluid (magnetic or electro), or null.
    CFerroElectroFluidProperty* FluidMaterial() const;

    // (Re)fills g_ExperimentList: the placeholder, then the two built-in
    // experiments when the application's LoadBuiltinExperiments setting is on.
    static void BuildExperimentList();
    // The application's LoadBuiltinExperiments setting, as BuildExperimentList
    // reads it. The application installs its query at start-up; without one the
    // setting counts as off.
    static void SetLoadBuiltinExperimentsQuery(std::function<bool()> query);
    static bool LoadBuiltinExperiments();

    // A new material record of a crystal mode (null outside 1..3) with its defaults.
    static std::shared_ptr<CPolygonCrystalPropertyBase> MakeMaterial(int32_t crystalMode, int32_t geometryType);
    // True when Material is of the class CrystalMode names and made for GeometryType.
    bool MaterialFitsSettings() const;

    int32_t VisualizationMode = 1;     // 0 two-dimensional, 1 three-dimensional view
    int32_t AuxiliaryFlag = 1;         // stored and copied only
    int32_t DisplayExpParamStatus = 1; // each step's parameter text to the output pane
    int32_t ExperimentType = 1;        // selected index of the experiment combo box (0 none)
    int32_t VisualizationMode3D = 4;   // 1 wire frame, 2 solid, 3 points, 4 silhouette
    int32_t CrystalMode = 1;           // 1 magnetic fluid, 2 electro fluid, 3 thin film
    int32_t GeometryType = 0;          // 0 none yet, 1 sphere, 2 cylinder, 3 .. 6 other shapes
    int32_t ShowOnlyLightPropagation = 0;
    QPoint LastMousePoint;             // last mouse position while dragging in the view
    CBallController Trackball;         // stored copy of the view's trackball
    CLightSource LightSource;
    std::shared_ptr<CPolygonCrystalPropertyBase> Material;
    int32_t LogToCSVFileStatus = 0;
    int32_t DisplayRealTimeGraphStatus = 1;
    int32_t RecordSimulationAsVideoStatus = 0;
    QString ExperimentNotes;           // rich text of the notes pane
    int32_t EnableVisualizationMode = 1; // enables the view-selection button
};
