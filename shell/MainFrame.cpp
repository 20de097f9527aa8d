#include "shell/MainFrame.h"

#include "core/AddinEventSink.h"
#include "core/view/TarvelinView.h"
#include "platform/docking/DockingManager.h"
#include "platform/docviewgui/MDIChildWnd.h"
#include "platform/docviewgui/View.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/threadmsg/ThreadMessageWindow.h"
#include "shell/FrameStateCheck.h"
#include "shell/OutputWnd.h"
#include "shell/PropertiesWnd.h"
#include "shell/ScriptCommands.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"
#include "platform/docview/Document.h"
#include "platform/docviewgui/DocManager.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

CMainFrame* g_pMainFrame = nullptr;

const QString kSimulationRunningText =
    QStringLiteral("Please Stop the Simulation before you close the Application...");

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrame"));
    m_nAppLook = AfxGetAppProfile().GetProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), 216);
    g_pMainFrame = this;
}

CMainFrame::~CMainFrame()
{
    CCommandRouter& router = CCommandRouter::Instance();
    if (router.FrameTarget() == this) {
        router.SetFrameTarget(nullptr);
        router.SetActiveTargetsProvider({});
    }
    if (&ViewHost() == this)
        SetViewHost(nullptr);
    if (&SimulationOutputHost() == this)
        SetSimulationOutputHost(nullptr);
    if (&DocumentHost() == this)
        SetDocumentHost(nullptr);
    // The message window goes first: no report may reach a half-destroyed frame.
    delete m_pThreadWindow;
    m_pThreadWindow = nullptr;
    if (m_pRibbon)
        m_pRibbon->removeEventFilter(this);
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

CMainFrame* CMainFrame::Get()
{
    return g_pMainFrame;
}

bool CMainFrame::OnCreate(bool loadBuiltinExperiments)
{
    // Tabbed document windows (a close button on each tab, no icons) once the
    // frame is shown.
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("MdiArea"));
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    setCentralWidget(central);

    CreateRibbon(loadBuiltinExperiments);
    RestoreQuickAccess();
    CreateStatusBar();

    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::South);
    // Docking markers while a pane is dragged; auto-hide at all four sides.
    m_pDocking = new CDockingManager(this);
    m_pDocking->EnableAutoHide(Qt::AllDockWidgetAreas);
    CreateOutlookBar();
    CreateCaptionBar();
    centralLayout->addWidget(m_pCaptionBar);
    centralLayout->addWidget(m_pMdiArea, 1);

    if (!CreateDockingWindows())
        return false;
    SetDockingWindowIcons();

    OnApplicationLook(m_nAppLook);
    MapFrameCommands();
    CreateAccelerators();
    UpdateFrameTitle();

    CCommandRouter& router = CCommandRouter::Instance();
    router.SetFrameTarget(this);
    router.SetActiveTargetsProvider([this] { return ActiveTargets(); });
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub)
            m_pLastActive = sub;
        if (sub)
            connect(sub, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateFrameTitle, Qt::UniqueConnection);
        UpdateFrameTitle();
        ShowCloseButtonOnActiveTab();
        CCommandRouter::Instance().RequestIdleUpdate();
        // The last document window gone: once it has left the area, the
        // pages of its records leave the property pane.
        if (!sub)
            QTimer::singleShot(0, this, [this] {
                if (m_pProperties && !ActiveSimulationView())
                    m_pProperties->ForgetDocumentPage();
            });
    });
    RestoreWindowState();

    InstallThreadMessageWindow();
    SetViewHost(this);
    m_pScriptCommands = std::make_unique<CScriptCommands>(*this);
    SetScriptHost(m_pScriptCommands.get());
    SetSimulationOutputHost(this);
    SetDocumentHost(this);
    m_bCreated = true;
    return true;
}

QList<CCmdTarget*> CMainFrame::ActiveTargets() const
{
    QList<CCmdTarget*> targets;
    QMdiSubWindow* sub = ActiveDocumentWindow();
    if (!sub)
        return targets;
    auto* child = dynamic_cast<CMDIChildWnd*>(sub);
    if (child && child->GetActiveView() && child->GetActiveView()->GetCommandTarget())
        targets.append(child->GetActiveView()->GetCommandTarget());
    if (auto* widgetTarget = dynamic_cast<CCmdTarget*>(sub->widget()); widgetTarget && !targets.contains(widgetTarget))
        targets.append(widgetTarget);
    if (child)
        targets.append(child);
    return targets;
}

QMdiSubWindow* CMainFrame::ActiveDocumentWindow() const
{
    if (!m_pMdiArea)
        return nullptr;
    // The active window stays the active one while the focus is in a pane.
    if (QMdiSubWindow* sub = m_pMdiArea->activeSubWindow())
        return sub;
    if (QMdiSubWindow* sub = m_pMdiArea->currentSubWindow())
        return sub;
    if (m_pLastActive && m_pMdiArea->subWindowList().contains(m_pLastActive.data()))
        return m_pLastActive;
    // A window never activated is in no activation history.
    QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (windows.isEmpty())
        windows = m_pMdiArea->subWindowList();
    return windows.isEmpty() ? nullptr : windows.last();
}

CTarvelinView* CMainFrame::ActiveSimulationView() const
{
    QMdiSubWindow* sub = ActiveDocumentWindow();
    if (!sub)
        return nullptr;
    if (auto* child = dynamic_cast<CMDIChildWnd*>(sub); child && child->GetActiveView()) {
        if (CTarvelinView* view = CSimulationViewAdapter::SimulationViewOf(child->GetActiveView()))
            return view;
        if (auto* view = dynamic_cast<CTarvelinView*>(child->GetActiveView()->GetCommandTarget()))
            return view;
        if (auto* view = dynamic_cast<CTarvelinView*>(child->GetActiveView()->GetViewWidget()))
            return view;
    }
    if (auto* view = dynamic_cast<CTarvelinView*>(sub->widget()))
        return view;
    return sub->widget() ? sub->widget()->findChild<CTarvelinView*>() : nullptr;
}

bool CMainFrame::IsSimulationActive() const
{
    if (m_SimulationActive)
        return m_SimulationActive();
    const CTarvelinView* view = ActiveSimulationView();
    return view && view->IsSimulationRunning();
}

void CMainFrame::UseTabbedDocumentWindows()
{
    if (!m_pMdiArea || m_pMdiArea->viewMode() == QMdiArea::TabbedView)
        return;
    // A document window added to a hidden tabbed area never becomes its active
    // window, and the start-up makes its document before the frame is shown;
    // so the area shows plain windows until the frame is first shown.
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_pMdiArea->setDocumentMode(true);
    m_pMdiArea->setTabsClosable(true);
    m_pMdiArea->setTabsMovable(true);
    m_pMdiArea->setTabShape(QTabWidget::Rounded);
    if (auto* tabs = m_pMdiArea->findChild<QTabBar*>())
        tabs->setExpanding(false);
    ShowCloseButtonOnActiveTab();
}

void CMainFrame::ShowCloseButtonOnActiveTab()
{
    auto* tabs = m_pMdiArea ? m_pMdiArea->findChild<QTabBar*>() : nullptr;
    if (!tabs || m_pMdiArea->viewMode() != QMdiArea::TabbedView)
        return;
    for (int i = 0; i < tabs->count(); ++i)
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = tabs->tabButton(i, side))
                button->setVisible(i == tabs->currentIndex());
}

void CMainFrame::UpdateFrameTitle()
{
    // The document's name before the application's.
    const QString app = AfxGetAppProfile().ProfileName();
    QMdiSubWindow* sub = ActiveDocumentWindow();
    QString title = sub ? sub->windowTitle() : QString();
    title.remove(QStringLiteral("[*]"));
    setWindowTitle(title.isEmpty() ? app : title + QStringLiteral(" - ") + app);
}

void CMainFrame::SaveWindowState()
{
    CAppProfile& profile = AfxGetAppProfile();
    profile.WriteProfileBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState"), saveState());
    if (m_pDocking)
        profile.WriteProfileBinary(QStringLiteral("Workspace"), QStringLiteral("AutoHidePanes"),
                                   m_pDocking->SaveState());
    if (m_pRibbon)
        profile.WriteProfileInt(QStringLiteral("Workspace"), QStringLiteral("RibbonMinimized"), m_pRibbon->IsMinimized());
}

void CMainFrame::RestoreWindowState()
{
    QByteArray state;
    CAppProfile& profile = AfxGetAppProfile();
    bool kept = profile.GetProfileBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState"), state);
    if (kept) {
        // A layout is applied only whole; otherwise the panes stay as created, the default
        // layout, with none auto-hidden.
        const QByteArray defaults = saveState();
        if (!CFrameStateCheck::IsSound(state)) {
            qWarning("The kept window layout (%lld bytes) can't be read; the default layout is used",
                     static_cast<long long>(state.size()));
            kept = false;
        } else if (!restoreState(state)) {
            qWarning("The kept window layout can't be applied; the default layout is used");
            restoreState(defaults);
            kept = false;
        }
    }
    // Which panes are auto-hidden (the window's state has them hidden where
    // they dock when pinned again).
    QByteArray autoHide;
    if (kept)
        profile.GetProfileBinary(QStringLiteral("Workspace"), QStringLiteral("AutoHidePanes"), autoHide);
    if (m_pDocking)
        m_pDocking->RestoreState(autoHide);
    if (m_pRibbon && profile.GetProfileInt(QStringLiteral("Workspace"), QStringLiteral("RibbonMinimized"), 0) &&
        !m_pRibbon->IsMinimized())
        m_pRibbon->ToggleMinimizeState();
}

void CMainFrame::MapFrameCommands()
{
    MapCommand(ID_WINDOW_MANAGER, [this] { OnWindowManager(); });
    for (int pane : {ID_VIEW_EXPERIMENTWND, ID_VIEW_FILESETTINGSWND, ID_VIEW_PROPERTIESWND}) {
        MapCommand(pane, [this, pane] { ShowPane(pane, true, true); });
        MapUpdate(pane, [](CCmdUI* p) { p->Enable(true); });
    }
    const std::pair<int, int> toggles[] = {
        {ID_VIEW_OUTPUTWND, ID_VIEW_OUTPUTWND},
        {ID_VIEW_CAPTION_BAR, ID_VIEW_PROPERTIESWND},
        {ID_VIEW_EXPERIMENT, ID_VIEW_EXPERIMENTWND},
        {ID_VIEW_FILE_SETTINGS, ID_VIEW_FILESETTINGSWND},
        {ID_CHECK_EXPERIMENT_NOTES, ID_VIEW_NOTESWND},
    };
    for (const auto& [command, pane] : toggles) {
        MapCommand(command, [this, pane = pane] { TogglePane(pane); });
        MapUpdate(command, [this, pane = pane](CCmdUI* p) { p->SetCheck(IsPaneVisible(pane)); });
    }
    MapCommand(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    MapUpdate(ID_VIEW_STATUS_BAR, [this](CCmdUI* p) { p->SetCheck(statusBar()->isVisible()); });
    MapCommand(ID_CHECK_FULL_SCREEN, [this] { OnCheckFullScreen(); });
    MapUpdate(ID_CHECK_FULL_SCREEN, [this](CCmdUI* p) { p->SetCheck(m_bFullScreen); });
    MapCommandRange(ID_VIEW_APPLOOK_WIN_2000, ID_VIEW_APPLOOK_WINDOWS_7, [this](int id) { OnApplicationLook(id); });
    MapUpdateRange(ID_VIEW_APPLOOK_WIN_2000, ID_VIEW_APPLOOK_WINDOWS_7,
                   [this](CCmdUI* p) { p->SetRadio(p->m_nID == m_nAppLook); });
    MapCommand(ID_TOOLS_OPTIONS, [this] { OnRibbonCustomize(); });
    MapCommand(ID_CHECK_LOAD_LAST_OPENED_FILE, [this] {
        m_bLoadLastOpenedFile = !m_bLoadLastOpenedFile;
        if (layout())
            layout()->invalidate();
    });
    MapUpdate(ID_CHECK_LOAD_LAST_OPENED_FILE, [this](CCmdUI* p) { p->SetCheck(m_bLoadLastOpenedFile); });
    // The grid shows the recording settings; the pane is neither shown nor focused.
    MapCommand(ID_BUTTON_RECORDING_SETTINGS, [this] { FillVideoRecordingProperties(); });
    MapUpdate(ID_BUTTON_RECORDING_SETTINGS, [this](CCmdUI* p) {
        auto* child = dynamic_cast<CMDIChildWnd*>(ActiveDocumentWindow());
        p->Enable((child && child->GetActiveView()) || ActiveSimulationView());
    });
    MapCommand(ID_BUTTON_APP_SETTINGS, [this] {
        if (m_AddinSettingsDialog)
            m_AddinSettingsDialog(false);
    });
    MapCommand(ID_BUTTON_APP_SETTINGS_BUILTIN, [this] {
        if (m_AddinSettingsDialog)
            m_AddinSettingsDialog(true);
    });
    MapCommand(ID_BUTTON_ADDIN_WIZARD, [this] { StartAddinWizard(); });
    MapCommand(ID_NEXT_PANE, [this] { MoveToNextPane(false); });
    MapCommand(ID_PREV_PANE, [this] { MoveToNextPane(true); });
    MapCommand(ID_BUTTON_HELP_TOPICS, [this] { OpenWebPage(QStringLiteral("/help.aspx")); });
    MapCommand(ID_BUTTON_HELP_FEEDBACK, [this] { OpenWebPage(QStringLiteral("/product-forum.aspx")); });
    MapCommand(ID_BUTTON_HELP_CONTACT, [this] { OpenWebPage(QStringLiteral("/contact.aspx")); });
    MapCommand(ID_BUTTON_HELP_REGISTER, [this] { OpenWebPage(QStringLiteral("/Login.aspx")); });
    // The About box is the application's: the command travels on as 57664.
    MapCommand(ID_BUTTON_HELP_ABOUT, [] { CCommandRouter::Instance().Execute(ID_APP_ABOUT); });
    MapCommand(ID_APP_EXIT, [this] { close(); });
    // Another window on the active document.
    MapCommand(ID_WINDOW_NEW, [this] {
        auto* child = dynamic_cast<CMDIChildWnd*>(ActiveDocumentWindow());
        if (child && child->GetActiveDocument() && AfxGetApp())
            AfxGetApp()->DocManager().CreateNewWindow(child->GetActiveDocument());
    });
    MapUpdate(ID_WINDOW_NEW, [this](CCmdUI* p) {
        auto* child = dynamic_cast<CMDIChildWnd*>(ActiveDocumentWindow());
        p->Enable(child && child->GetActiveDocument());
    });
    MapCommandRange(ID_ADDIN_COMMAND_FIRST, ID_ADDIN_COMMAND_LAST, [this](int id) {
        if (m_AddinCommand)
            m_AddinCommand(id);
    });
    MapUpdateRange(ID_ADDIN_COMMAND_FIRST, ID_ADDIN_COMMAND_LAST, [this](CCmdUI* p) {
        if (m_AddinUpdate)
            m_AddinUpdate(p);
    });
}

void CMainFrame::CreateAccelerators()
{
    struct Accelerator {
        int id;
        QList<QKeySequence> keys;
    };
    const Accelerator accelerators[] = {
        {ID_EDIT_COPY, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_CUT, {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_PASTE, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_EDIT_UNDO, {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
        {ID_FILE_NEW, {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {ID_FILE_OPEN, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {ID_FILE_PRINT, {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {ID_FILE_SAVE, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {ID_NEXT_PANE, {QKeySequence(Qt::Key_F6)}},
        {ID_PREV_PANE, {QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
        {ID_BUTTON_APP_SETTINGS, {QKeySequence(Qt::CTRL | Qt::Key_T)}},
        {ID_BUTTON_APP_SETTINGS_BUILTIN, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T)}},
    };
    for (const Accelerator& a : accelerators) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("accelerator-%1").arg(a.id));
        action->setShortcuts(a.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = a.id;
        connect(action, &QAction::triggered, this, [id] { CCommandRouter::Instance().Execute(id); });
        addAction(action);
    }
}

void CMainFrame::SetAddinSettingsDialog(std::function<void(bool)> dialog)
{
    m_AddinSettingsDialog = std::move(dialog);
}

void CMainFrame::SetAddinCommandHandlers(std::function<void(int)> command, std::function<void(CCmdUI*)> update)
{
    m_AddinCommand = std::move(command);
    m_AddinUpdate = std::move(update);
}

QString CMainFrame::WebSiteBaseAddress()
{
    return AfxGetAppProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("WebSiteAddress"),
                                               QStringLiteral("https://www.tarvelin.example.org"));
}

void CMainFrame::OpenWebPage(const QString& page)
{
    // The result is not checked: a browser that can't be started is the desktop's to report.
    QDesktopServices::openUrl(QUrl(WebSiteBaseAddress() + page));
}

QString CMainFrame::DefaultAddinWizardProgram()
{
    // Beside the program's own file, never in the current directory, which
    // anyone who hands the user a folder can fill.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugforge"));
}

void CMainFrame::StartAddinWizard()
{
    const QString program = m_strWizardProgram.isEmpty() ? DefaultAddinWizardProgram() : m_strWizardProgram;
    // An argument vector, never a shell; the wizard runs on in a session of
    // its own and the frame doesn't wait for it.
    if (!QProcess::startDetached(program, QStringList(), QDir::currentPath()))
        AfxMessageBox(QStringLiteral("Failed to Run Plugforge Application"), MB_ICONERROR);
}

void CMainFrame::FillWindowsMenu(QMenu* menu)
{
    const QList<QMdiSubWindow*> windows = m_pMdiArea ? m_pMdiArea->subWindowList() : QList<QMdiSubWindow*>();
    menu->addSeparator();
    QMdiSubWindow* active = ActiveDocumentWindow();
    // The first nine windows by number; the dialog reaches all of them.
    for (int i = 0; i < windows.size() && i < 9; ++i) {
        QMdiSubWindow* window = windows[i];
        QString title = window->windowTitle();
        title.remove(QStringLiteral("[*]"));
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title));
        action->setCheckable(true);
        action->setChecked(window == active);
        QPointer<QMdiSubWindow> target(window);
        connect(action, &QAction::triggered, this, [this, target] {
            if (target && m_pMdiArea)
                m_pMdiArea->setActiveSubWindow(target);
        });
    }
    if (!windows.isEmpty())
        menu->addSeparator();
    QAction* manager = menu->addAction(QStringLiteral("&Windows..."));
    connect(manager, &QAction::triggered, this, [] { CCommandRouter::Instance().Execute(ID_WINDOW_MANAGER); });
}

void CMainFrame::OnWindowManager()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Windows"));
    auto* list = new QListWidget(&dialog);
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    for (QMdiSubWindow* w : windows)
        list->addItem(w->windowTitle());
    list->setCurrentRow(int(windows.indexOf(m_pMdiArea->activeSubWindow())));
    auto* activate = new QPushButton(QStringLiteral("&Activate"), &dialog);
    auto* closeWindow = new QPushButton(QStringLiteral("&Close Window"), &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    auto* side = new QVBoxLayout;
    side->addWidget(activate);
    side->addWidget(closeWindow);
    side->addStretch(1);
    side->addWidget(buttons);
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(list, 1);
    layout->addLayout(side);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(activate, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        if (row >= 0 && row < windows.size())
            m_pMdiArea->setActiveSubWindow(windows[row]);
        dialog.accept();
    });
    connect(closeWindow, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        if (row >= 0 && row < windows.size() && windows[row]->close())
            delete list->takeItem(row);
    });
    dialog.exec();
}

void CMainFrame::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    UseTabbedDocumentWindows();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (IsSimulationActive()) {
        AfxMessageBox(kSimulationRunningText, MB_OK);
        e->ignore();
        return;
    }
    SaveSettings();
    SaveWindowState();
    ResetGraphs();
    // Every modified document is offered for saving before any window
    // closes: a cancel at any prompt keeps all documents open. A document the
    // user chose not to save is closed without a second prompt.
    CDocManager* manager = AfxGetApp() ? &AfxGetApp()->DocManager() : nullptr;
    QList<CDocument*> declined;
    if (manager) {
        for (CDocument* doc : manager->Documents()) {
            if (!manager->SaveModified(doc)) {
                e->ignore();
                return;
            }
            if (doc->IsModified())
                declined.append(doc);
        }
        for (CDocument* doc : declined)
            doc->SetModifiedFlag(false);
    }
    if (m_pMdiArea) {
        m_pMdiArea->closeAllSubWindows();
        if (!m_pMdiArea->subWindowList().isEmpty()) {
            // A window that stays (a busy view) keeps its document's changes marked.
            for (CDocument* doc : declined)
                if (manager->Documents().contains(doc))
                    doc->SetModifiedFlag(true);
            e->ignore();
            return;
        }
    }
    // The documents whose windows have just closed go now, while the add-ins
    // that hear of it are still loaded, not after the frame has closed.
    if (manager)
        manager->CloseAllDocuments();
    e->accept();
    QMainWindow::closeEvent(e);
    emit frameClosed();
}

namespace {

uint64_t PackPoint(const QPoint& p)
{
    return (uint64_t(uint16_t(p.y())) << 16) | uint16_t(p.x());
}

} // namespace

// The (wParam, lParam) of an event, where the event carries them naturally.
std::pair<uint64_t, uint64_t> AddinEventParams(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        return {uint64_t(me->buttons()), PackPoint(me->position().toPoint())};
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        return {uint64_t(ke->nativeVirtualKey() ? ke->nativeVirtualKey() : quint32(ke->key())), 0};
    }
    default:
        return {0, 0};
    }
}

bool CMainFrame::event(QEvent* e)
{
    const int type = e->type();
    const auto [wParam, lParam] = AddinEventParams(e);
    const bool result = QMainWindow::event(e);
    AddinEvents().FireMianWndProc(type, wParam, lParam);
    return result;
}

