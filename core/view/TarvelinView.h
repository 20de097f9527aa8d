#pragma once
// CTarvelinView: the view of an experiment document. An OpenGL view that
// shows the experiment's scene (a layered sphere or cylinder with its
// conductor), turns it with the trackball, draws the ray path of a running
// simulation from the light source, lets the add-in that owns the selected
// experiment draw instead, and otherwise shows an idle scene (a textured
// cube inside a yellow sphere). It is also the command target of the
// experiment, visualisation and simulation commands of the ribbon.
//
// The document/view layer creates one per document window:
//     auto* view = new CTarvelinView(doc, childFrame);
//     ... show it, then view->OnInitialUpdate();
// and calls OnActivateView whenever the window becomes active or inactive.
// The frame around it is reached through ViewHost() (core/view/ViewHost.h),
// the document's panes through DocumentHost(), the add-ins through
// AddinEvents().

#include "core/BallController.h"
#include "core/SimulationViewHooks.h"
#include "core/Vector.h"
#include "core/view/GLDisplayList.h"
#include "core/view/GLEnabledView.h"
#include "core/view/PathVertexBuffer.h"
#include "core/view/GLQuadric.h"
#include "platform/ribbon/CmdTarget.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CSimulationManager;
class CSimulationRun;
class CViewPaneGroup;
class CTarvelinDoc;
class QMenu;

class CTarvelinView : public CGLEnabledView, public CCmdTarget, public ISimulationViewHooks {
    Q_OBJECT
public:
    explicit CTarvelinView(CTarvelinDoc* document = nullptr, QWidget* parent = nullptr);
    ~CTarvelinView() override;

    CTarvelinDoc* GetDocument() const { return m_pDocument; }
    // Attaches the view to a document (before OnInitialUpdate; not while a
    // run is active).
    void SetDocument(CTarvelinDoc* document);
    // The document's settings block (a view without document has a private
    // one, so that a lone view still works).
    CSimulationManager& Settings() const;

    // Document/view lifecycle.
    void OnInitialUpdate();
    // The first update of a view made for a new pane split from source: it
    // joins the source's run, shows the same scene and starts from the
    // source's rotation (its trackball is its own from then on). The
    // document is left as it is.
    void OnInitialUpdateAsPane(CTarvelinView& source);
    // The view's pane is closing: it lets go of the run and the document at
    // once (it is destroyed later), so that nothing of it outlives either.
    void DetachFromDocument();
    // The view's window has closed and the document may go before the view
    // does: the view keeps no pointer to it (its run, idle by then, stays).
    void ForgetDocument();
    // The other views that share this view's run (the window's other panes).
    std::vector<CTarvelinView*> PaneViews() const;
    // Shows the scene of another pane of the same document: the experiment,
    // the draw style and the built-in scene lists.
    void TakeSceneFrom(const CTarvelinView& source);
    void OnActivateView(bool activate, CTarvelinView* activatedView, CTarvelinView* deactivatedView);

    // OpenGL hooks.
    void OnCreateGL() override;
    void OnSizeGL(int cx, int cy) override;
    void OnDrawGL() override;
    void GetPixelFormatOptions(int& colourChoice, int& depthChoice, int& doubleBuffer) override;

    // Scene.
    void RebuildScene();
    void BuildAxesList(int32_t drawAxes);
    void NewDisplayList();
    void DrawScene();
    void DrawLightSource();
    void DrawLightPath();
    void DrawIdleScene();
    void BuildSceneList();
    void ReadExperimentCombo();
    // Gives m_SceneList its id on first use (the context is current).
    void EnsureSceneListId();

    // Commands and the ribbon.
    void UpdateRibbonState();
    void OnComboSelectExperiment();
    void OnPropertyValueChanged(const QString& group, const QString& property, const QString& value);
    void ResetExperimentListPane();
    void On2DimensionalView();
    void On3DimensionalView();
    void OnButtonRefreshScene();
    void OnButtonFerroFluid();
    void OnButtonElectroFluid();
    void OnButtonThinFilm();
    void OnButtonWireFrame();
    void OnButtonSolidObject();
    void OnButtonPoints();
    void OnButtonSilhouette();
    void OnButtonGeometrySphere();
    void OnButtonGeometryCylendrical();
    void OnButtonGeometryEliptical();
    void OnButtonGeometryCubic();
    void OnButtonGeometryHexagonal();
    void OnButtonGeometryOctogonal();
    void OnButtonCrystalModeProperties();
    void OnButtonGeometryProperties();
    void OnButtonLightSourceProperties();
    void OnButton2DView();
    void OnButton3DView();
    void OnCheckTracePath();
    void OnToggleTracePath();
    void OnCheckDisplayExperimentalParams();
    void OnCheckLogSimulationResults();
    void OnCheckDispalyGraphInRealTime();
    void OnCheckRecordSimulation();
    void OnCheckDistanceRefrcativeIndex();
    void OnCheckDistancePermeability();
    void OnCheckDistanceXyAngle();
    void OnCheckDistanceXyzPlaneAngle();
    void OnButtonRunScript();
    void OnButtonManageScript();
    void FillScriptCombo();

    // The run: Start and Stop of the ribbon (and of the automation's
    // experiment object); whether a run is active (Start disabled, Stop enabled).
    void OnButtonStartSimulation();
    void OnButtonStopSimulation();
    void StopSimulation();
    bool IsSimulationRunning() const;
    // The view's run (its path, its log for the experiment object).
    CSimulationRun& SimulationRun() const;
    // True when the window may close now; otherwise the run is asked to stop
    // and simulationEnded() tells when the window may close.
    bool RequestClose();

    // ISimulationViewHooks.
    void ReadExperimentCombo(QString& experimentName, int32_t& sessionId) override;
    QString DocumentPath() override;
    void InvalidateView() override;
    void OnSimulationEnded() override;

    // Context menu 119 at a screen point (shown without blocking).
    QMenu* ShowContextMenu(const QPoint& globalPos);

    // One layer cylinder of the sphere and cylinder scenes.
    struct SceneLayer {
        float offset;     // a = i * 0.08
        float colour[3];
        int slices;
        int stacks;
    };
    // The layers between the inner radius r and the outer radius R.
    static std::vector<SceneLayer> SceneLayers(double outerRadius, double innerRadius, int stackFactor);

    int32_t m_bPropertiesShown = 0;
    int32_t m_nQuadricNormals;
    int32_t m_nQuadricDrawStyle;
    int32_t m_nQuadricOrientation;
    CGLDisplayList m_SceneList;
    int32_t m_nStackFactor = 5;
    CGLQuadric m_Quadric;
    int32_t m_bOwnerDraw = 0;
    uint32_t m_nIdleTexture = 0;
    CPathVertexBuffer m_PathBuffer;
    CBallController m_Trackball;
    QString m_strExperimentName;
    int32_t m_nAddinSessionID = -1;

signals:
    // The run has ended (a close that waited for it may go on now).
    void simulationEnded();

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void MapCommands();
    void Rebuild();
    void Sync();
    void LeaveGroup();
    void ToggleGraphSeries(int index);
    void BuildGeometryScene(int32_t geometryType);
    void CloseListIfOpen();
    void BuildBuiltinLists();

    CTarvelinDoc* m_pDocument = nullptr;
    // The panes of this view's window that share its run (this view among them).
    std::shared_ptr<CViewPaneGroup> m_pGroup;
    mutable std::unique_ptr<CSimulationManager> m_pOwnSettings;
    bool m_bCaptured = false;
    bool m_bBuiltinListsPending = false;
    // Another pane changed to a scene this view does not build: its list is
    // emptied at its next frame.
    bool m_bEmptySceneListPending = false;
    // What this view's own lists show, whatever experiment is chosen now (a view keeps its
    // scene until it is rebuilt or emptied): a pane split off it shows the same.
    bool m_bShowsBuiltinScene = false;
    bool m_bShowsAxes = false;
    bool m_bAxesPending = false;
    QPointer<QMenu> m_pContextMenu;
};
