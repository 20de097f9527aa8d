#pragma once
// The application's main window: a multi-document frame (tabbed document
// windows) with the ribbon, a status bar with two panes and five docking
// panes. It receives the cross-thread message, answers the window, pane,
// settings and help commands, keeps its switches in the registry profile,
// refuses to close while a simulation runs and hands the events it processes
// on to the add-ins. It also serves the views, the runs and the documents
// through their host interfaces.
//
// The class is split by concern: MainFrame.cpp (creation, commands, close),
// MainFrameRibbon.cpp, MainFramePanes.cpp, MainFrameThreadMessage.cpp
// (status bar, output and graphs), MainFrameSettings.cpp (profile values and
// visual styles).

#include "core/DocumentHost.h"
#include "core/FrameReports.h"
#include "core/SimulationOutputHost.h"
#include "core/view/ViewHost.h"
#include "platform/ribbon/CmdTarget.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

class CDockingManager;
class CExperimentListView;
class CScriptCommands;
class CExpermentNotesView;
class CMFCRibbonBar;
class CSettingsView;
class CTarvelinView;
class IPropertiesWndHost;
class IThreadMessageHandler;
class CThreadMessageWindow;
class COutputWnd;
class CPropertiesWnd;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

class CMainFrame : public QMainWindow,
                   public CCmdTarget,
                   public IFrameReports,
                   public IViewHost,
                   public ISimulationOutputHost,
                   public IDocumentHost {
    Q_OBJECT
public:
    // Reads the visual style from the profile ("Workspace", "ApplicationLook").
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The frame as the application's main window (null when there is none).
    static CMainFrame* Get();

    // Builds the bars and panes and installs the frame as the target of the
    // cross-thread message and as host of views, runs and documents. With
    // loadBuiltinExperiments 0 the ribbon loses "Polygon Crystal Setup".
    // False when a part could not be made (the start-up then ends).
    bool OnCreate(bool loadBuiltinExperiments);

    // Window parts.
    CMFCRibbonBar* GetRibbonBar() const { return m_pRibbon; }
    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CExperimentListView* GetExperimentListPane() const { return m_pExperimentList; }
    CSettingsView* GetSettingsPane() const { return m_pSettings; }
    CExpermentNotesView* GetNotesPane() const { return m_pNotes; }
    COutputWnd* GetOutputPane() const { return m_pOutput; }
    CPropertiesWnd* GetPropertiesPane() const { return m_pProperties; }
    // The dock widget of a pane by its id (133, 134, 149, 150, 251).
    QDockWidget* PaneDock(int paneId) const;
    // Shows or hides a pane wherever it is docked, on an auto-hide side bar too.
    void ShowPane(int paneId, bool show, bool activate);
    bool IsPaneVisible(int paneId) const;
    // Pin buttons, auto-hide side bars and docking markers of the panes.
    CDockingManager* DockingManager() const { return m_pDocking; }
    QLabel* StatusPane(int index) const;

    // The active document window and its simulation view (null when none).
    QMdiSubWindow* ActiveDocumentWindow() const;
    CTarvelinView* ActiveSimulationView() const;

    // Switches.
    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsLoadLastOpenedFile() const { return m_bLoadLastOpenedFile; }
    int GetAppLook() const { return m_nAppLook; }
    // MainFrameMenus.cpp: the navigation bar's name (string 258); the prompt of a command of the
    // frame's menus (empty when it has none); the frame's menu as it stands (128 with no
    // document open, 130 with one), shown over the bars and pane captions.
    static QString OutlookBarName();
    static QString CommandPrompt(int id);
    int CurrentMenuId() const;
    QMenu* createPopupMenu() override;
    // The navigation bar's page animation ("Workspace", "OutlookAnimation", default 1).
    bool IsOutlookAnimation() const { return m_bOutlookAnimation; }

    // Operations other parts call.
    void SetStatusbarMessage(const QString& text) override;
    void Set2ndStatusbarMessage(const QString& text) override;
    void AddOperationStatus(const QString& text) override;
    void ResetAllOutputWindows();
    void ShowMousePosition(int32_t x, int32_t y) override;
    void ShowGeometryProperties(int crystalMode, int geometryType) override;
    // Text and session ID of the experiment combo box's selection; false
    // (outputs unchanged) when the ribbon has no such combo box.
    bool GetSelectedExperiment(QString& text, int32_t& sessionId) const;
    // Refills the experiment combo box from the listed entries of the experiment list.
    void FillExperimentCombo();
    void LoadSettings();
    void SaveSettings();
    void OnApplicationLook(int id);
    void OnCheckFullScreen();
    void SetupGraph(int32_t index, const QString& title, const QString& xTitle, const QString& yTitle,
                    bool show) override;
    CVideoRecordingInfo GetVideoRecordingSettings() override;
    // The chart object's chart window mode: stored and handed back, used by nothing else.
    int32_t m_nChartWindowMode = 0;

    // The address the help pages and the About box's link are opened at
    // (profile "Settings", "WebSiteAddress").
    static QString WebSiteBaseAddress();

    // Hooks for what other parts of the program own.
    // The add-in settings dialog (Ctrl+T without, Ctrl+Alt+T with the check
    // box of the built-in experiments); it saves the load settings itself.
    void SetAddinSettingsDialog(std::function<void(bool showBuiltinCheck)> dialog);
    // The commands 2024 to 11024 of the add-ins' ribbon controls.
    void SetAddinCommandHandlers(std::function<void(int id)> command, std::function<void(CCmdUI*)> update);
    // The tool tips of those commands: the description of the add-in menu
    // record with the id (empty when none has it).
    void SetAddinToolTipHandler(std::function<QString(int id)> tip) { m_AddinToolTip = std::move(tip); }
    // The tool tip the frame gives a command of the add-ins (79 characters at most).
    QString OnToolTipText(int id) const;
    // The script commands the views ask the frame for.
    void SetScriptHost(IViewHost* host) { m_pScriptHost = host; }
    // The application's part of the document host (new-file options, lock).
    void SetApplicationDocumentHost(IDocumentHost* host) { m_pAppDocumentHost = host; }
    // Whether a run is active, where the run isn't the active view's (the
    // default asks the active simulation view).
    void SetSimulationActiveQuery(std::function<bool()> query) { m_SimulationActive = std::move(query); }
    // The program file of the add-in project wizard (default:
    // DefaultAddinWizardProgram()).
    void SetAddinWizardProgram(const QString& program) { m_strWizardProgram = program; }
    // "plugforge" beside the program's own executable.
    static QString DefaultAddinWizardProgram();

    // IFrameReports (the cross-thread message).
    void AddError(const QString& text) override;
    void AddResult(const QString& text) override;
    void ResetOperationStatus() override;
    void ResetErrors() override;
    void ResetResults() override;
    void ResetGraphs() override;
    int32_t GetGraphCount() override;
    IDispatch* GetGraphDispatch(int32_t index) override;

    // IViewHost.
    CMFCRibbonBaseElement* FindRibbonElement(int id) override;
    void SetPropertiesMode(int mode) override;
    void FillFluidProperties() override;
    void FillChargedSphereProperties() override;
    void FillLightSourceProperties() override;
    void FillVideoRecordingProperties() override;
    void ShowPropertiesPane() override;
    // Fills the property pane's current page of document settings again from
    // the active document (after its settings were replaced as a whole, and
    // whenever another document window becomes active).
    void RefillDocumentProperties() override;
    void ResetExperimentListPane(const QString& title) override;
    void FillScriptCombo(CTarvelinView& view) override;
    void RunSelectedScript(CTarvelinView& view) override;
    void ManageScripts(CTarvelinView& view) override;

    // ISimulationOutputHost.
    bool CreateGraphs(int32_t count, int32_t type) override;
    void Set2dAxisRange(int32_t index, int32_t axisType, double minValue, double maxValue) override;
    void LayoutGraphs() override;

    // IDocumentHost.
    void SetNotesText(CTarvelinDoc* doc, const QString& rtf) override;
    std::optional<QString> GetNotesRtf(CTarvelinDoc* doc) override;
    void ForgetNotes(CTarvelinDoc* doc) override;
    void LoadSnapshotPane(CTarvelinDoc* doc) override;
    void ResetSnapshotPane(CTarvelinDoc* doc) override;
    CNewFileAdvancedOptions NewFileOptions() override;
    void LockApp() override;
    void UnlockApp() override;

signals:
    // The window has really closed (after the save prompts): the add-ins are
    // unloaded now.
    void frameClosed();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // MainFrame.cpp
    void MapFrameCommands();
    void UpdateFrameTitle();
    void UseTabbedDocumentWindows();
    void ShowCloseButtonOnActiveTab();
    // The docking layout, kept in the profile between runs.
    void SaveWindowState();
    void RestoreWindowState();
    void CreateAccelerators();
    void OnWindowManager();
    void FillWindowsMenu(QMenu* menu);
    void OpenWebPage(const QString& page);
    void StartAddinWizard();
    bool IsSimulationActive() const;
    QList<CCmdTarget*> ActiveTargets() const;
    // MainFrameNextPane.cpp: F6 and Shift+F6.
    QList<QWidget*> PaneCycle() const;
    void MoveToNextPane(bool previous);
    // MainFrameRibbon.cpp
    void CreateRibbon(bool loadBuiltinExperiments);
    // MainFrameCustomize.cpp: the quick access commands (command 220).
    void OnRibbonCustomize();
    void RestoreQuickAccess();
    // MainFramePanes.cpp
    bool CreateDockingWindows();
    void SetDockingWindowIcons();
    void CreateOutlookBar();
    void CreateCaptionBar();
    void TogglePane(int paneId);
    // MainFrameThreadMessage.cpp
    void CreateStatusBar();
    void InstallThreadMessageWindow();
    QDockWidget* CreateOutputPane();
    // MainFrameProperties.cpp
    QDockWidget* CreatePropertiesPane();

    bool m_bFullScreen = false;
    bool m_bLoadLastOpenedFile = false;
    int m_nAppLook = 216;
    bool m_bOutlookAnimation = true;
    CMFCRibbonBar* m_pRibbon = nullptr;
    QLabel* m_pStatusPane1 = nullptr;
    QLabel* m_pStatusPane2 = nullptr;
    QMdiArea* m_pMdiArea = nullptr;
    QPointer<QMdiSubWindow> m_pLastActive;
    QWidget* m_pCaptionBar = nullptr;
    QDockWidget* m_pNavigationBar = nullptr;
    CDockingManager* m_pDocking = nullptr;

    CExperimentListView* m_pExperimentList = nullptr;
    CSettingsView* m_pSettings = nullptr;
    COutputWnd* m_pOutput = nullptr;
    CPropertiesWnd* m_pProperties = nullptr;
    CExpermentNotesView* m_pNotes = nullptr;
    QList<QDockWidget*> m_Docks;
    std::unique_ptr<ISimulationOutputHost> m_pOutputHost;
    std::unique_ptr<IPropertiesWndHost> m_pPropertiesHost;

    std::unique_ptr<IThreadMessageHandler> m_pThreadHandler;
    CThreadMessageWindow* m_pThreadWindow = nullptr;

    std::function<void(bool)> m_AddinSettingsDialog;
    std::function<void(int)> m_AddinCommand;
    std::function<void(CCmdUI*)> m_AddinUpdate;
    std::function<QString(int)> m_AddinToolTip;
    std::function<bool()> m_SimulationActive;
    IViewHost* m_pScriptHost = nullptr;
    std::unique_ptr<CScriptCommands> m_pScriptCommands;  // the installed script host
    IDocumentHost* m_pAppDocumentHost = nullptr;
    QString m_strWizardProgram;
    bool m_bCreated = false;
};

// The (wParam, lParam) of a window event, as the add-ins' window-procedure
// events carry them.
std::pair<uint64_t, uint64_t> AddinEventParams(QEvent* e);
