// The simulation view's commands: the ribbon's experiment, geometry,
// visualisation, simulation-option and graph commands, their enable and
// check rules, and the synchronisation of the ribbon with the settings.

#include "core/view/TarvelinView.h"

#include <atomic>

#include "core/AddinEventSink.h"
#include "core/DocumentHost.h"
#include "core/ExperimentInfo.h"
#include "core/SimulationManager.h"
#include "core/TarvelinDoc.h"
#include "core/view/ViewHost.h"
#include "platform/archive/Archive.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonElements.h"

namespace {

// Maps 0 to 1 and every other value to 0, so a flag holding 2 or -1 is cleared by a toggle rather
// than set.
int32_t Toggled(int32_t value) { return value == 0 ? 1 : 0; }

// A switch that a run's worker reads at every step, flipped as a whole value.
void ToggleShared(int32_t& value)
{
    // The current value is read plainly and the new one is written through atomic_ref, so a worker
    // that reads the switch while it changes sees either the old or the new int, never a mix.
    // Relaxed order puts no other memory in order around this store.
    std::atomic_ref<int32_t>(value).store(Toggled(value), std::memory_order_relaxed);
}

void SetElementText(int id, const QString& text)
{
    // The element is looked up on the frame's ribbon at every call. When the ribbon has no element
    // with this id, nothing is set and nothing is reported.
    if (CMFCRibbonBaseElement* element = ViewHost().FindRibbonElement(id))
        element->SetText(text);
}

// Title handed to the host when the experiment list pane is reset, which happens when the
// placeholder item 0 of the experiment combo is chosen.
const QString kExperimentListTitle = QStringLiteral("Experiment List | Properties");

// The settings block as the document stores it: what a command changed of
// the document shows as a difference in these bytes.
QByteArray StoredBytes(CSimulationManager& settings)
{
    QByteArray bytes;
    // Any exception while serializing leaves the array empty. Two failed snapshots then compare
    // equal, and the command does not mark the document modified.
    try {
        CArchive ar(&bytes, CArchive::store);
        settings.Serialize(ar);
        // Flush comes before the archive goes out of scope so that the bytes hold everything
        // Serialize wrote when they are compared.
        ar.Flush();
    } catch (...) {
        bytes.clear();
    }
    return bytes;
}

} // namespace

// Each id gets a handler through MapCommand. Ids with a MapUpdate rule also get their enable or
// check state from the current settings whenever the ribbon asks.
void CTarvelinView::MapCommands()
{
    auto always = [](CCmdUI* ui) { ui->Enable(true); };
    // Wraps a member handler in a lambda that captures this. Commands mapped this way never touch
    // the document's modified flag.
    auto command = [this](int id, void (CTarvelinView::*handler)()) {
        MapCommand(id, [this, handler] { (this->*handler)(); });
    };
    // A command of the user's that changes the document's settings marks the
    // document modified, as an edit in the property pane does (automation
    // calls reach the handlers directly and leave the flag alone).
    auto setting = [this](int id, void (CTarvelinView::*handler)()) {
        // The settings are snapshot before and after the handler runs. For example, pressing
        // Sphere while GeometryType is already 1 leaves the bytes equal, so the flag is not set;
        // pressing Cubic changes them and sets it. Without an attached document nothing is marked.
        MapCommand(id, [this, handler] {
            const QByteArray before = StoredBytes(Settings());
            (this->*handler)();
            if (m_pDocument && StoredBytes(Settings()) != before)
                m_pDocument->SetModifiedFlag(true);
        });
    };

    setting(ID_2D_VIEW, &CTarvelinView::On2DimensionalView);
    // The 2D check tests for 0 and the 3D check below tests for any nonzero value, so exactly one
    // of the two is checked.
    MapUpdate(ID_2D_VIEW, [this](CCmdUI* ui) { ui->SetCheck(Settings().VisualizationMode == 0 ? 1 : 0); });
    setting(ID_3D_VIEW, &CTarvelinView::On3DimensionalView);
    MapUpdate(ID_3D_VIEW, [this](CCmdUI* ui) { ui->SetCheck(Settings().VisualizationMode != 0 ? 1 : 0); });

    // The crystal mode face only redraws; the mode itself changes through the Ferro, Electro and
    // Thin Film buttons below.
    command(ID_BUTTON_POLYGON_CRYSTAL_MODE, &CTarvelinView::OnButtonRefreshScene);
    MapUpdate(ID_BUTTON_POLYGON_CRYSTAL_MODE, always);
    setting(ID_BUTTON_FERRO_FLUID, &CTarvelinView::OnButtonFerroFluid);
    setting(ID_BUTTON_ELECTRO_FLUID, &CTarvelinView::OnButtonElectroFluid);
    setting(ID_BUTTON_THIN_FILM, &CTarvelinView::OnButtonThinFilm);

    // Drop-down faces: their own command does nothing.
    MapCommand(ID_BUTTON_VISUALIZATION_MODEL, [] {});
    // The model drop-down is usable only in 3D, that is, when VisualizationMode is nonzero.
    MapUpdate(ID_BUTTON_VISUALIZATION_MODEL,
              [this](CCmdUI* ui) { ui->Enable(Settings().VisualizationMode != 0); });
    setting(ID_BUTTON_WIRE_FRAME, &CTarvelinView::OnButtonWireFrame);
    setting(ID_BUTTON_SOLID_OBJECT, &CTarvelinView::OnButtonSolidObject);
    setting(ID_BUTTON_POINTS, &CTarvelinView::OnButtonPoints);
    setting(ID_BUTTON_SILHOUETTE, &CTarvelinView::OnButtonSilhouette);

    command(ID_BUTTON_START_SIMULATION, &CTarvelinView::OnButtonStartSimulation);
    // Start and Stop read the same IsSimulationRunning with opposite results, so one is enabled at
    // any time.
    MapUpdate(ID_BUTTON_START_SIMULATION, [this](CCmdUI* ui) { ui->Enable(!IsSimulationRunning()); });
    command(ID_BUTTON_STOP_SIMULATION, &CTarvelinView::OnButtonStopSimulation);
    MapUpdate(ID_BUTTON_STOP_SIMULATION, [this](CCmdUI* ui) { ui->Enable(IsSimulationRunning()); });

    command(ID_BUTTON_SELECT_SURFACE_GEOMETRY, &CTarvelinView::OnButtonRefreshScene);
    setting(ID_BUTTON_GEOMETRY_SPHERE, &CTarvelinView::OnButtonGeometrySphere);
    setting(ID_BUTTON_GEOMETRY_CYLENDRICAL, &CTarvelinView::OnButtonGeometryCylendrical);
    setting(ID_BUTTON_GEOMETRY_ELIPTICAL, &CTarvelinView::OnButtonGeometryEliptical);
    setting(ID_BUTTON_GEOMETRY_CUBIC, &CTarvelinView::OnButtonGeometryCubic);
    setting(ID_BUTTON_GEOMETRY_HEXAGONAL, &CTarvelinView::OnButtonGeometryHexagonal);
    setting(ID_BUTTON_GEOMETRY_OCTOGONAL, &CTarvelinView::OnButtonGeometryOctogonal);
    // The property-page buttons open panes and change no settings themselves, so they go through
    // command, not setting.
    command(ID_BUTTON_CRYSTAL_MODE_PROPERTIES, &CTarvelinView::OnButtonCrystalModeProperties);
    command(ID_BUTTON_GEOMETRY_PROPERTIES, &CTarvelinView::OnButtonGeometryProperties);
    command(ID_BUTTON_LIGHT_SOURCE_PROPERTIES, &CTarvelinView::OnButtonLightSourceProperties);

    MapCommand(ID_BUTTON_VIEW, [] {});
    // Gated by EnableVisualizationMode, a field separate from VisualizationMode, which decides the
    // button's text.
    MapUpdate(ID_BUTTON_VIEW, [this](CCmdUI* ui) { ui->Enable(Settings().EnableVisualizationMode != 0); });
    setting(ID_BUTTON_2D_VIEW, &CTarvelinView::OnButton2DView);
    setting(ID_BUTTON_3D_VIEW, &CTarvelinView::OnButton3DView);

    // Picking an experiment goes through setting, so a changed ExperimentType marks the document
    // modified.
    setting(ID_COMBO_SELECT_EXPERIMENT, &CTarvelinView::OnComboSelectExperiment);
    MapUpdate(ID_COMBO_SELECT_EXPERIMENT, always);

    setting(ID_CHECK_TRACE_PATH, &CTarvelinView::OnCheckTracePath);
    MapUpdate(ID_CHECK_TRACE_PATH, [this](CCmdUI* ui) { ui->SetCheck(Settings().ShowOnlyLightPropagation ? 1 : 0); });
    setting(ID_TOGGLE_TRACE_PATH, &CTarvelinView::OnToggleTracePath);
    // Both trace-path commands show the same check. They differ in their handlers: the toggle also
    // rebuilds and repaints.
    MapUpdate(ID_TOGGLE_TRACE_PATH, [this](CCmdUI* ui) { ui->SetCheck(Settings().ShowOnlyLightPropagation ? 1 : 0); });
    setting(ID_CHECK_DISPLAY_EXPERIMENTAL_PARAMS, &CTarvelinView::OnCheckDisplayExperimentalParams);
    MapUpdate(ID_CHECK_DISPLAY_EXPERIMENTAL_PARAMS,
              [this](CCmdUI* ui) { ui->SetCheck(Settings().DisplayExpParamStatus ? 1 : 0); });
    setting(ID_CHECK_LOG_SIMULATION_RESULTS, &CTarvelinView::OnCheckLogSimulationResults);
    MapUpdate(ID_CHECK_LOG_SIMULATION_RESULTS,
              [this](CCmdUI* ui) { ui->SetCheck(Settings().LogToCSVFileStatus ? 1 : 0); });
    setting(ID_CHECK_DISPALY_GRAPH_IN_REAL_TIME, &CTarvelinView::OnCheckDispalyGraphInRealTime);
    MapUpdate(ID_CHECK_DISPALY_GRAPH_IN_REAL_TIME,
              [this](CCmdUI* ui) { ui->SetCheck(Settings().DisplayRealTimeGraphStatus ? 1 : 0); });
    setting(ID_CHECK_RECORD_SIMULATION, &CTarvelinView::OnCheckRecordSimulation);
    MapUpdate(ID_CHECK_RECORD_SIMULATION,
              [this](CCmdUI* ui) { ui->SetCheck(Settings().RecordSimulationAsVideoStatus ? 1 : 0); });

    // Each row ties a check to an index into GraphSeriesFlags. The update reads that index and the
    // handler toggles the same one, so the two must stay in step; Permeability uses 1 in both.
    const struct {
        int id;
        int byte;
        void (CTarvelinView::*handler)();
    } series[] = {
        {ID_CHECK_DISTANCE_REFRCATIVE_INDEX, 0, &CTarvelinView::OnCheckDistanceRefrcativeIndex},
        {ID_CHECK_DISTANCE_PERMEABILITY, 1, &CTarvelinView::OnCheckDistancePermeability},
        {ID_CHECK_DISTANCE_XY_ANGLE, 2, &CTarvelinView::OnCheckDistanceXyAngle},
        {ID_CHECK_DISTANCE_XYZ_PLANE_ANGLE, 3, &CTarvelinView::OnCheckDistanceXyzPlaneAngle},
    };
    for (const auto& s : series) {
        setting(s.id, s.handler);
        // Copied out of the loop variable so the lambda captures a plain int by value.
        const int byte = s.byte;
        MapUpdate(s.id, [this, byte](CCmdUI* ui) {
            // Without a material record the check is disabled and shows unchecked, and the handler
            // does nothing either.
            const CPolygonCrystalPropertyBase* material = Settings().Material.get();
            // Without a material record there is no series to show.
            ui->Enable(material != nullptr);
            ui->SetCheck(material && material->GraphSeriesFlags[byte] ? 1 : 0);
        });
    }

    // Selecting an entry in the script list runs nothing by itself.
    MapCommand(ID_COMBO_SCRIPT_LIST, [] {});
    command(ID_BUTTON_RUN_SCRIPT, &CTarvelinView::OnButtonRunScript);
    command(ID_BUTTON_MANAGE_SCRIPT, &CTarvelinView::OnButtonManageScript);

    command(ID_FILE_PRINT, &CTarvelinView::OnFilePrint);
    command(ID_FILE_PRINT_DIRECT, &CTarvelinView::OnFilePrintDirect);
    command(ID_FILE_PRINT_PREVIEW, &CTarvelinView::OnFilePrintPreview);
}

// rebuild = sync, rebuild the scene, invalidate.
void CTarvelinView::Rebuild()
{
    // The ribbon is synced first, which also rereads the experiment combo. Only then is the scene
    // rebuilt from the settings and a repaint scheduled.
    UpdateRibbonState();
    RebuildScene();
    update();
}

// Sync only refreshes the ribbon; it neither rebuilds nor repaints.
void CTarvelinView::Sync() { UpdateRibbonState(); }

// These two handlers only set the mode. Unlike OnButton2DView and OnButton3DView, they leave the
// scene as it is until the next rebuild.
void CTarvelinView::On2DimensionalView() { Settings().VisualizationMode = 0; }
void CTarvelinView::On3DimensionalView() { Settings().VisualizationMode = 1; }

void CTarvelinView::OnButtonRefreshScene()
{
    RebuildScene();
    update();
}

void CTarvelinView::OnButtonFerroFluid()
{
    // Each fluid button sets its crystal mode (1, 2 or 3, shown as the modes[] names) and then
    // forces geometry 1, Sphere. It rebuilds after each step, so the first rebuild still uses the
    // previous geometry.
    Settings().CrystalMode = 1;
    Rebuild();
    Settings().SetGeometry(1);
    Rebuild();
}

void CTarvelinView::OnButtonElectroFluid()
{
    Settings().CrystalMode = 2;
    Rebuild();
    Settings().SetGeometry(1);
    Rebuild();
}

void CTarvelinView::OnButtonThinFilm()
{
    Settings().CrystalMode = 3;
    Rebuild();
    Settings().SetGeometry(1);
    Rebuild();
}

void CTarvelinView::OnButtonWireFrame()
{
    // Draw styles 1 to 4 match the models[] names in UpdateRibbonState. The ribbon text follows at
    // once and the scene is rebuilt, but no repaint is requested here.
    Settings().VisualizationMode3D = 1;
    Sync();
    RebuildScene();
}

void CTarvelinView::OnButtonSolidObject()
{
    Settings().VisualizationMode3D = 2;
    Sync();
    RebuildScene();
}

void CTarvelinView::OnButtonPoints()
{
    Settings().VisualizationMode3D = 3;
    Sync();
    RebuildScene();
}

void CTarvelinView::OnButtonSilhouette()
{
    Settings().VisualizationMode3D = 4;
    Sync();
    RebuildScene();
}

// Geometry numbers 1 to 6 match the geometries[] names, Sphere to Octagonal. The comma operator
// runs SetGeometry and then Rebuild.
void CTarvelinView::OnButtonGeometrySphere() { Settings().SetGeometry(1), Rebuild(); }
void CTarvelinView::OnButtonGeometryCylendrical() { Settings().SetGeometry(2), Rebuild(); }
void CTarvelinView::OnButtonGeometryEliptical() { Settings().SetGeometry(3), Rebuild(); }
void CTarvelinView::OnButtonGeometryCubic() { Settings().SetGeometry(4), Rebuild(); }
void CTarvelinView::OnButtonGeometryHexagonal() { Settings().SetGeometry(5), Rebuild(); }
void CTarvelinView::OnButtonGeometryOctogonal() { Settings().SetGeometry(6), Rebuild(); }

void CTarvelinView::OnButtonCrystalModeProperties()
{
    // Without the built-in experiments, the button shows the video recording properties and leaves
    // the pane mode untouched.
    if (!CSimulationManager::LoadBuiltinExperiments()) {
        ViewHost().FillVideoRecordingProperties();
        return;
    }
    ViewHost().SetPropertiesMode(CSimulationManager::PaneMaterial);
    // Mode 1 fills the fluid page and mode 2 the charged-sphere page. Mode 3 and any other value
    // fill nothing extra, but the pane is still shown.
    switch (Settings().CrystalMode) {
    case 1: ViewHost().FillFluidProperties(); break;
    case 2: ViewHost().FillChargedSphereProperties(); break;
    default: break;
    }
    ViewHost().ShowPropertiesPane();
}

void CTarvelinView::OnButtonGeometryProperties()
{
    ViewHost().ShowGeometryProperties(Settings().CrystalMode, Settings().GeometryType);
}

void CTarvelinView::OnButtonLightSourceProperties() { ViewHost().FillLightSourceProperties(); }

// Unlike On2DimensionalView, this rebuilds the scene and repaints.
void CTarvelinView::OnButton2DView()
{
    Settings().VisualizationMode = 0;
    Rebuild();
}

void CTarvelinView::OnButton3DView()
{
    Settings().VisualizationMode = 1;
    Rebuild();
}

void CTarvelinView::OnCheckTracePath()
{
    // A plain assignment, not ToggleShared. Only the ribbon is synced; the scene changes at its
    // next rebuild.
    Settings().ShowOnlyLightPropagation = Toggled(Settings().ShowOnlyLightPropagation);
    Sync();
}

void CTarvelinView::OnToggleTracePath()
{
    Settings().ShowOnlyLightPropagation = Toggled(Settings().ShowOnlyLightPropagation);
    RebuildScene();
    update();
}

void CTarvelinView::OnCheckDisplayExperimentalParams()
{
    // These four switches are read by a running worker at every step, so they are flipped through
    // ToggleShared.
    ToggleShared(Settings().DisplayExpParamStatus);
    Sync();
}

void CTarvelinView::OnCheckLogSimulationResults()
{
    ToggleShared(Settings().LogToCSVFileStatus);
    Sync();
}

void CTarvelinView::OnCheckDispalyGraphInRealTime()
{
    ToggleShared(Settings().DisplayRealTimeGraphStatus);
    Sync();
}

void CTarvelinView::OnCheckRecordSimulation()
{
    ToggleShared(Settings().RecordSimulationAsVideoStatus);
    Sync();
}

void CTarvelinView::ToggleGraphSeries(int index)
{
    // Callers pass 0 to 3, the series indices. When there is no material record, the call is
    // silently ignored.
    if (CPolygonCrystalPropertyBase* material = Settings().Material.get())
        material->GraphSeriesFlags[index] = material->GraphSeriesFlags[index] == 0 ? 1 : 0;
}

void CTarvelinView::OnCheckDistanceRefrcativeIndex() { ToggleGraphSeries(0); }
void CTarvelinView::OnCheckDistancePermeability() { ToggleGraphSeries(1); }
void CTarvelinView::OnCheckDistanceXyAngle() { ToggleGraphSeries(2); }
void CTarvelinView::OnCheckDistanceXyzPlaneAngle() { ToggleGraphSeries(3); }

void CTarvelinView::OnButtonRunScript() { ViewHost().RunSelectedScript(*this); }
void CTarvelinView::OnButtonManageScript() { ViewHost().ManageScripts(*this); }
void CTarvelinView::FillScriptCombo() { ViewHost().FillScriptCombo(*this); }

// Which property changed is ignored: any edit rebuilds the whole scene and repaints.
void CTarvelinView::OnPropertyValueChanged(const QString&, const QString&, const QString&)
{
    RebuildScene();
    update();
}

void CTarvelinView::UpdateRibbonState()
{
    // With no model button on the ribbon, everything is skipped, including the combo read below.
    if (!ViewHost().FindRibbonElement(ID_BUTTON_VISUALIZATION_MODEL))
        return;
    const CSimulationManager& settings = Settings();
    // The geometry and crystal-mode texts are set only when the built-in experiments are loaded;
    // the model and view texts are set always.
    const bool builtins = CSimulationManager::LoadBuiltinExperiments();
    if (builtins) {
        static const char* const geometries[] = {"Sphere", "Cylindrical", "Eliptical", "Cubic", "Hexagonal",
                                                 "Octagonal"};
        // Values outside 1 to 6 leave the button's previous text.
        if (settings.GeometryType >= 1 && settings.GeometryType <= 6)
            SetElementText(ID_BUTTON_SELECT_SURFACE_GEOMETRY,
                           QString::fromLatin1(geometries[settings.GeometryType - 1]));
    }
    static const char* const models[] = {"3D Wire Frame", "3D Solid Object", "3D Points", "3D Silhouette"};
    if (settings.VisualizationMode3D >= 1 && settings.VisualizationMode3D <= 4)
        SetElementText(ID_BUTTON_VISUALIZATION_MODEL, QString::fromLatin1(models[settings.VisualizationMode3D - 1]));
    if (builtins) {
        static const char* const modes[] = {"Magnetic Fluid Mode", "Electro Fluid Mode", "Thin Film Mode"};
        if (settings.CrystalMode >= 1 && settings.CrystalMode <= 3)
            SetElementText(ID_BUTTON_POLYGON_CRYSTAL_MODE, QString::fromLatin1(modes[settings.CrystalMode - 1]));
    }
    SetElementText(ID_BUTTON_VIEW,
                   settings.VisualizationMode != 0 ? QStringLiteral("3D View") : QStringLiteral("2D View"));
    // An experiment the filled box does not list (an add-in's that is not
    // loaded now) shows as the placeholder, and the document keeps its own
    // choice: the box would otherwise still show the choice of the document
    // that was active before, and this document would take it over.
    const int32_t experiment = settings.ExperimentType;
    bool listed = true;
    CMFCRibbonComboBox* combo = ExperimentCombo();
    if (combo && combo->GetCount() > 0) {
        // An experiment below 1 selects item 0. For example, experiment 7 in a box of 5 items
        // fails to select, so item 0 is shown and read. ExperimentType is then put back to 7, so
        // the document keeps its own choice.
        listed = combo->SelectItem(experiment < 1 ? 0 : experiment);
        if (!listed)
            combo->SelectItem(0);
    }
    ReadExperimentCombo();
    if (!listed)
        Settings().ExperimentType = experiment;
}

void CTarvelinView::OnComboSelectExperiment()
{
    CMFCRibbonComboBox* combo = ExperimentCombo();
    // Without a combo, the current ExperimentType is kept as the selection.
    const int sel = combo ? combo->GetCurSel() : Settings().ExperimentType;
    Settings().ExperimentType = sel;
    ReadExperimentCombo();
    // Taken after ReadExperimentCombo, so the status event below carries the session of the newly
    // chosen experiment.
    const QString sessionText = QString::number(m_nAddinSessionID);
    RebuildScene();
    update();
    // Choosing the placeholder also starts a new display list and resets the experiment list pane.
    if (sel == 0) {
        NewDisplayList();
        ResetExperimentListPane();
    }
    AddinEvents().FireOnStatusChange(sel == 0 ? 10000 : 10001, m_strExperimentName, sessionText);
}

void CTarvelinView::ResetExperimentListPane() { ViewHost().ResetExperimentListPane(kExperimentListTitle); }

void CTarvelinView::OnInitialUpdate()
{
    // A new, never-read document gets crystal mode 1 with geometry 1. This is done by a direct
    // call, so the modified flag stays clear.
    UpdateRibbonState();
    m_Trackball.MouseUp();
    // The new-document set-up is for a new document alone: one read from a file keeps what it
    // stores, an untitled one restored from its automatic copy included.
    if (!m_pDocument || (m_pDocument->GetPathName().isEmpty() && !m_pDocument->IsReadFromFile()))
        OnButtonFerroFluid();
    FillScriptCombo();
}

void CTarvelinView::OnActivateView(bool activate, CTarvelinView* activatedView, CTarvelinView* deactivatedView)
{
    UpdateRibbonState();
    // The first activation of each view fills the crystal-mode page. Later ones refill the pane
    // only when this view is the one becoming active.
    if (!m_bPropertiesShown) {
        OnButtonCrystalModeProperties();
        m_bPropertiesShown = 1;
    } else if (activate && activatedView == this) {
        // The pane shows the document the user now works in: a page of another
        // document's values would take edits the user can't see.
        ViewHost().RefillDocumentProperties();
    }
    // Notes and the snapshot pane follow the activated view's document, even when this call is for
    // the view being deactivated.
    if (activatedView) {
        if (CTarvelinDoc* doc = activatedView->GetDocument()) {
            doc->ShowNotes(doc->SimulationSettings.ExperimentNotes);
            DocumentHost().LoadSnapshotPane(doc);
        }
    }
    // A null view, or a view without a document, gives an empty path.
    auto pathOf = [](CTarvelinView* view) {
        return view && view->GetDocument() ? view->GetDocument()->GetPathName() : QString();
    };
    AddinEvents().FireOnActivateView(activate ? 1 : 0, pathOf(activatedView), pathOf(deactivatedView));
    update();
}
