#pragma once
// What the simulation view asks of the main frame around it: the ribbon's
// elements, the properties pane, the geometry-properties command, the
// experiment list pane and the script commands. The shell installs its
// implementation; until then every call goes to a host that does nothing
// (no ribbon elements), so views work in tests, which install fakes.

#include <QString>

class CMFCRibbonBaseElement;
class CMFCRibbonComboBox;
class CTarvelinView;

class IViewHost {
public:
    virtual ~IViewHost() = default;

    // The element with the id on the main frame's ribbon (visible elements
    // and the quick access toolbar), or null when the ribbon has none.
    virtual CMFCRibbonBaseElement* FindRibbonElement(int /*id*/) { return nullptr; }

    // Properties pane (each fill reads the active document itself).
    virtual void SetPropertiesMode(int /*mode*/) {}
    virtual void FillFluidProperties() {}
    virtual void FillChargedSphereProperties() {}
    virtual void FillLightSourceProperties() {}
    virtual void FillVideoRecordingProperties() {}
    // Shows the pane (activated at once) and gives it the keyboard focus.
    virtual void ShowPropertiesPane() {}
    // CMainFrame::ShowGeometryProperties.
    virtual void ShowGeometryProperties(int /*crystalMode*/, int /*geometryType*/) {}
    // Fills the pane's current page of document settings again from the
    // active document; other pages, the pane's visibility and focus stay.
    virtual void RefillDocumentProperties() {}

    // Experiment list pane: empty the tree, give the pane and its root item
    // the title, redraw; a hidden pane stays hidden.
    virtual void ResetExperimentListPane(const QString& /*title*/) {}

    // Macro scripts of the view's document: refill the ribbon's script combo
    // box, run the selected script, open the script dialog.
    virtual void FillScriptCombo(CTarvelinView& /*view*/) {}
    virtual void RunSelectedScript(CTarvelinView& /*view*/) {}
    virtual void ManageScripts(CTarvelinView& /*view*/) {}
};

// The installed host (never null). Not owned; null restores the host that
// does nothing.
IViewHost& ViewHost();
void SetViewHost(IViewHost* host);

// The installed host's experiment selector on the ribbon, or null.
CMFCRibbonComboBox* ExperimentCombo();
