#include "shell/TarvelinApp.h"

#include "core/AddinEventSink.h"
#include "core/SimulationManager.h"
#include "core/TarvelinDoc.h"
#include "core/view/GLEnabledView.h"
#include "core/view/TarvelinView.h"
#include "platform/com/ComRuntime.h"
#include "platform/dbus/BusServer.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/docviewgui/DocTemplate.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/scripting/ScriptEngines.h"
#include "shell/AboutDlg.h"
#include "shell/FrameSetup.h"
#include "shell/AddinStartup.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"
#include "shell/RecoveryManager.h"
#include "shell/SessionRestart.h"
#include "shell/ShellRegistration.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QResource>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

CTarvelinApp theApp;

namespace {

CTarvelinApp* g_pApp = nullptr;

// Command ids of the explorer context menu.
constexpr int ID_EXPLORER_ACTIVATE = 32840;
constexpr int ID_EXPLORER_RELOAD = 32841;

// Takes ".tvl" files dropped on the main window.
class CDropHandler : public QObject {
public:
    explicit CDropHandler(CTarvelinApp& app, QObject* parent) : QObject(parent), m_App(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* de = static_cast<QDropEvent*>(e);
            if (de->mimeData()->hasUrls()) {
                de->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* de = static_cast<QDropEvent*>(e);
            const QList<QUrl> urls = de->mimeData()->urls();
            de->acceptProposedAction();
            for (const QUrl& url : urls) {
                if (url.isLocalFile())
                    m_App.OpenDocumentFile(url.toLocalFile());
            }
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    CTarvelinApp& m_App;
};

} // namespace

// The compiled-in resources, moved behind a resource file registered before
// them: the first registered file that holds a path is the one read.
static void ReregisterCompiledResources()
{
    Q_CLEANUP_RESOURCE(ribbon);
    Q_INIT_RESOURCE(ribbon);
    Q_CLEANUP_RESOURCE(view);
    Q_INIT_RESOURCE(view);
    Q_CLEANUP_RESOURCE(registrar);
    Q_INIT_RESOURCE(registrar);
    Q_CLEANUP_RESOURCE(tv_view_bitmaps);
    Q_INIT_RESOURCE(tv_view_bitmaps);
}

CTarvelinApp* AfxGetApp()
{
    return g_pApp;
}

CTarvelinApp::CTarvelinApp()
{
    m_pPrevious = g_pApp;
    g_pApp = this;
    MapAppCommands();
}

CTarvelinApp::~CTarvelinApp()
{
    if (g_pApp == this)
        g_pApp = m_pPrevious;
    // Only an object that installed itself may touch the router: theApp goes
    // after the router at the program's end.
    if (m_bRouterTarget && CCommandRouter::Instance().AppTarget() == this)
        CCommandRouter::Instance().SetAppTarget(nullptr);
}

QString CTarvelinApp::LoadString(int id)
{
    switch (id) {
    case 100: return QStringLiteral("OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
    case 130: return QStringLiteral("\nTarvelin\nTarvelin\nTarvelin Files (*.tvl)\n.tvl\nTarvelin.Document\nTarvelin.Document");
    case 305: return QStringLiteral("Explorer");
    case 306: return QStringLiteral("Edit");
    case 57344: return QStringLiteral("Tarvelin");
    case 61707: return QStringLiteral("System registry entries have been removed and the INI file (if any) was deleted.");
    case 61708: return QStringLiteral("Not all of the system registry entries (or INI file) were removed.");
    default: return QString();
    }
}

void CTarvelinApp::MapAppCommands()
{
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(ID_FILE_NEW, [this] { DocManager().OnFileNew(); });
    MapCommand(ID_FILE_OPEN, [this] {
        // Opening goes through the application, so the add-ins hear of it.
        const QString path = DocManager().PromptOpenFileName();
        if (!path.isEmpty())
            OpenDocumentFile(path);
    });
    MapCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](int id) { OnOpenRecentFile(id - ID_FILE_MRU_FILE1); });
    MapUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](CCmdUI* p) {
        const QString path = DocManager().RecentFiles()[p->m_nID - ID_FILE_MRU_FILE1];
        p->Enable(!path.isEmpty());
        if (!path.isEmpty())
            p->SetText(QStringLiteral("&%1 %2").arg(p->m_nID - ID_FILE_MRU_FILE1 + 1).arg(QFileInfo(path).fileName()));
    });
}

CDocManager& CTarvelinApp::DocManager()
{
    if (!m_pDocManager)
        m_pDocManager = std::make_unique<CDocManager>();
    return *m_pDocManager;
}

CMainFrame* CTarvelinApp::MainFrame() const
{
    return m_pMainWnd.data();
}

const CTarvelinApp::ContextMenu* CTarvelinApp::GetContextMenu(int menuId) const
{
    for (const auto& [id, menu] : m_ContextMenus)
        if (id == menuId)
            return &menu;
    return nullptr;
}

void CTarvelinApp::PreLoadState()
{
    m_ContextMenus.clear();
    m_ContextMenus.append({119, ContextMenu{LoadString(306),
                                            {{ID_EDIT_CUT, QStringLiteral("Cu&t")},
                                             {ID_EDIT_COPY, QStringLiteral("&Copy")},
                                             {ID_EDIT_PASTE, QStringLiteral("&Paste")}}}});
    m_ContextMenus.append({174, ContextMenu{LoadString(305),
                                            {{ID_EXPLORER_ACTIVATE, QStringLiteral("Activate")},
                                             {ID_EXPLORER_RELOAD, QStringLiteral("Reload")}}}});
}

bool CTarvelinApp::ReadOEMSettings()
{
    if (!m_OEMSettings.Read(OemIniPath()))
        return false;
    m_strAppName = m_OEMSettings.AppTitle;
    return true;
}

bool CTarvelinApp::LoadOEMResources(const QString& name)
{
    // A resource file holds data only, so taking it from the OEM file's
    // folder runs nothing that came with it.
    const QString path = QDir::current().absoluteFilePath(name);
    if (!QFileInfo(path).isFile() || !QResource::registerResource(path))
        return false;
    m_strOEMResourceFile = path;
    ReregisterCompiledResources();
    return true;
}

bool CTarvelinApp::InitInstance()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return InitInstance(arguments);
}

bool CTarvelinApp::InitInstance(const QStringList& arguments)
{
    m_nStartupExitCode = 1;

    // The OEM file may rename the program and name a resource file that
    // takes the place of the program's own; one that can't be loaded is
    // passed over in silence.
    if (ReadOEMSettings() && !m_OEMSettings.OEMResDLL.isEmpty())
        LoadOEMResources(m_OEMSettings.OEMResDLL);
    AddinStartup().SetComponentCategory(m_OEMSettings.ComponentCategory);
    AddinStartup().SetSettingsKey(m_OEMSettings.AddinSettingsKey());

    if (m_bOleFailsForTest || FAILED(OleInitialize(nullptr))) {
        AfxMessageBox(LoadString(100));
        return false;
    }
    m_bOleInitialized = true;

    // The profile: HKEY_CURRENT_USER\Software\Halvory\<application name>.
    CAppProfile& profile = AfxGetAppProfile();
    profile.SetRegistryKey(QStringLiteral("Halvory"));
    profile.SetProfileName(m_strAppName);
    SetMessageBoxCaption(m_strAppName);
    DocManager().LoadRecentFileList();

    m_bLoadBuiltinExperiments =
        profile.GetProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 0) != 0;
    CSimulationManager::SetLoadBuiltinExperimentsQuery([] {
        const CTarvelinApp* app = AfxGetApp();
        return app && app->m_bLoadBuiltinExperiments;
    });

    RegisterDocumentTemplate();
    if (!CreateMainFrame())
        return false;

    m_CmdInfo = CCommandLineInfo();
    m_CmdInfo.Parse(arguments);

    if (FAILED(m_Module.RegisterClassObjects()))
        return false;

    // The document type as the desktop knows it; the desktop groups the windows under its entry.
    {
        const CMultiDocTemplate* t = DocManager().GetDocTemplate();
        CShellRegistration shell(m_strAppName, t->GetDocString(CMultiDocTemplate::regFileTypeId),
                                 t->GetDocString(CMultiDocTemplate::filterName),
                                 t->GetDocString(CMultiDocTemplate::filterExt));
        QGuiApplication::setDesktopFileName(shell.DesktopEntryName());
        if (m_bShellRegistration && m_CmdInfo.m_nShellCommand != CCommandLineInfo::AppUnregister)
            shell.RegisterDocumentType();
    }
    // The objects other programs create; a client's server owns the bus name
    // itself (an ordinary start takes it with the document hand-over below).
    if (m_bSingleInstance && m_CmdInfo.m_nShellCommand != CCommandLineInfo::AppRegister &&
        m_CmdInfo.m_nShellCommand != CCommandLineInfo::AppUnregister) {
        m_pBusServer = std::make_unique<tvdbus::CBusServer>();
        if (!m_pBusServer->Start(IsAutomationStart()))
            m_pBusServer.reset();
    }
    if (IsAutomationStart()) {
        // A client's server: no window; it ends with the last object a client holds.
        StartAutomationLifetime();
        m_bInitDone = true;
        m_nStartupExitCode = 0;
        return true;
    }

    // Failures of the registration are not reported.
    if (m_CmdInfo.m_nShellCommand == CCommandLineInfo::AppUnregister) {
        m_Module.UpdateRegistryAppId(false);
        m_Module.UpdateRegistryClasses(false);
        UpdateScriptEngineRegistry(false);
        if (m_bShellRegistration)
            CShellRegistration::UnregisterBusActivation();
    } else {
        m_Module.UpdateRegistryAppId(true);
        m_Module.UpdateRegistryClasses(true);
        UpdateScriptEngineRegistry(true);
        // The bus starts the server for a client as the classes hive names it.
        if (m_bShellRegistration)
            CShellRegistration::RegisterBusActivation(m_Module.ModulePath());
    }

    if (!ProcessShellCommand())
        return false;

    // The add-ins and their ribbon controls; results are not checked.
    CSimulationManager::BuildExperimentList();
    AddinStartup().InitializeAddins();
    AddinStartup().LoadAddinSettings();
    AddinEvents().FireOnBeforeAddinControlsLoad();
    AddinStartup().CreateAddinRibbonElements();
    AddinStartup().RearrangeRibbonAddinElements();
    if (CMFCRibbonBar* ribbon = m_pMainWnd->GetRibbonBar())
        ribbon->RecalcLayout();
    AddinEvents().FireOnBeforeAddinControlsLoad();
    m_pMainWnd->LoadSettings();
    m_pMainWnd->FillExperimentCombo();

    if (m_pMainWnd->IsLoadLastOpenedFile()) {
        const QString last = DocManager().RecentFiles()[0];
        if (CMDIChildWnd* active = DocManager().GetActiveFrame()) {
            // The window asks to save a modified document; its close is handled at once.
            DocManager().CloseFrame(active);
        }
        if (!last.isEmpty())
            OpenDocumentFile(last);
    }

    // Without a window manager a maximised window keeps its first size: take
    // the screen's free area first.
    if (QScreen* screen = m_pMainWnd->screen())
        m_pMainWnd->setGeometry(screen->availableGeometry());
    m_pMainWnd->showMaximized();
    // Showing the window activates it, and an activated frame re-activates
    // its active view: the view brings the ribbon in line with its document,
    // the experiment combo box filled above included. Only here: a view that
    // is re-activated later would reload the notes pane from the document's
    // last saved notes and drop what the user typed since.
    if (CView* view = DocManager().GetActiveView()) {
        view->OnActivateView(true, view, view);
        // A document opened before the box was filled learns only now that
        // its experiment is an add-in's: that add-in sets up its scene as
        // when the experiment is picked by hand.
        CTarvelinView* simulation = CSimulationViewAdapter::SimulationViewOf(view);
        if (simulation && simulation->m_nAddinSessionID >= 0) {
            simulation->RebuildScene();
            simulation->update();
        }
    }

    StartRecovery();
    // The session manager restarts the program with what the session's end keeps.
    m_pSessionRestart = std::make_unique<CSessionRestart>([this] {
        return m_pRecovery ? m_pRecovery->SessionId() : QString();
    });
    m_pSessionRestart->Start();

    if (m_bSingleInstance) {
        m_pSingleInstance = std::make_unique<CSingleInstance>();
        m_pSingleInstance->Start(
            m_pBusServer.get(),
            [this](const QString& path) {
                OpenDocumentFile(path);
                if (m_pMainWnd) {
                    m_pMainWnd->raise();
                    m_pMainWnd->activateWindow();
                }
            },
            &DocManager());
    }

    ReportSettingsFile();
    AddinEvents().FireOnApplicationLaunched();
    m_bInitDone = true;
    m_nStartupExitCode = 0;
    return true;
}

QString CTarvelinApp::RefusedSettingsText()
{
    return QStringLiteral("The settings file %1 can't be read as a regular file of at most 64 MB: the default "
                          "settings are used, and no settings are saved.")
        .arg(QDir::toNativeSeparators(RegistryHiveFile(HKEY_CURRENT_USER)));
}

QString CTarvelinApp::DamagedSettingsText(const QString& copy)
{
    return QStringLiteral("The settings file %1 was damaged: it is kept as %2, and the settings that could not be "
                          "read of it are back to their defaults.")
        .arg(QDir::toNativeSeparators(RegistryHiveFile(HKEY_CURRENT_USER)), QDir::toNativeSeparators(copy));
}

void CTarvelinApp::ReportSettingsFile()
{
    if (!m_pMainWnd)
        return;
    // A refused file: the profile reads as empty and is never written (platform/registry).
    if (RegistryHiveRefused(HKEY_CURRENT_USER)) {
        m_pMainWnd->statusBar()->showMessage(RefusedSettingsText(), 60000);
        return;
    }
    // A damaged one was copied aside when it was read, and is written over with what was read.
    const QString copy = RegistryTakeDamagedCopy(HKEY_CURRENT_USER);
    if (!copy.isEmpty())
        m_pMainWnd->statusBar()->showMessage(DamagedSettingsText(copy), 60000);
}

void CTarvelinApp::StartRecovery()
{
    // Automatic saves of modified documents, and what programs that ended
    // without closing their documents left to recover.
    m_pRecovery = std::make_unique<CRecoveryManager>(DocManager());
    m_pRecovery->SetOpeners(
        [this](const QString& copy, const QString& path, const QString& title) {
            return OpenRecoveredDocument(copy, path, title);
        },
        [this](const QString& path) { return OpenDocumentFile(path); });
    QPointer<CMainFrame> frame = m_pMainWnd;
    m_pRecovery->SetStatusReporter([frame](const QString& text) {
        if (frame)
            frame->statusBar()->showMessage(text, 30000);
    });
    // Restarted by the session manager: what that session's end kept comes back unasked.
    if (m_CmdInfo.m_nShellCommand == CCommandLineInfo::RestartByRestartManager)
        m_pRecovery->SetRestartedSession(m_CmdInfo.m_strRestartIdentifier);
    if (!m_pRecovery->Start())
        m_pRecovery.reset();
}

void CTarvelinApp::RegisterDocumentTemplate()
{
    CDocManager& manager = DocManager();
    if (manager.GetDocTemplate())
        return;
    manager.AddDocTemplate(new CMultiDocTemplate(
        LoadString(130), [] { return new CTarvelinDoc(); },
        [](CDocument* doc) { return CSimulationViewAdapter::Create(dynamic_cast<CTarvelinDoc*>(doc)); },
        [](CDocManager& m, CDocument* doc) { return new CChildFrame(m, doc); }));
}

bool CTarvelinApp::CreateMainFrame()
{
    auto* frame = new CMainFrame();
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!frame->OnCreate(m_bLoadBuiltinExperiments)) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    // The add-ins' settings dialog, command handlers and ribbon build.
    RunFrameSetupSteps(frame);
    m_nAppLook = frame->GetAppLook();
    frame->SetApplicationDocumentHost(this);
    DocManager().SetMdiArea(frame->MdiArea());
    frame->setAcceptDrops(true);
    InstallDropHandler();

    CCommandRouter& router = CCommandRouter::Instance();
    router.SetAppTarget(this);
    m_bRouterTarget = true;
    CDocManager* manager = &DocManager();
    router.SetActiveTargetsProvider([manager] { return manager->ActiveTargets(); });
    // The frame changes the visual style; the application keeps the current one.
    QObject::connect(&router, &CCommandRouter::commandExecuted, frame, [this, frame](int id) {
        if (id >= ID_VIEW_APPLOOK_WIN_2000 && id <= ID_VIEW_APPLOOK_WINDOWS_7)
            m_nAppLook = frame->GetAppLook();
    });
    return true;
}

void CTarvelinApp::InstallDropHandler()
{
    delete m_pDropHandler;
    m_pDropHandler = new CDropHandler(*this, m_pMainWnd);
    m_pMainWnd->installEventFilter(m_pDropHandler);
}

bool CTarvelinApp::ProcessShellCommand()
{
    switch (m_CmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
    case CCommandLineInfo::RestartByRestartManager:
        DocManager().OnFileNew();
        return true;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(m_CmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        PrintDocumentFile(m_CmdInfo.m_strFileName, m_CmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo);
        m_nStartupExitCode = 0;
        return false;
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::FileDDENoShow:
    case CCommandLineInfo::FileNothing:
        return true;
    case CCommandLineInfo::AppRegister:
        m_nStartupExitCode = 0;
        return false;
    case CCommandLineInfo::AppUnregister: {
        const bool removed = UnregisterApplication();
        if (!m_CmdInfo.m_bRunEmbedded)
            AfxMessageBox(LoadString(removed ? 61707 : 61708));
        m_nStartupExitCode = 0;
        return false;
    }
    }
    return true;
}

bool CTarvelinApp::UnregisterApplication()
{
    bool ok = true;
    if (m_bShellRegistration) {
        const CMultiDocTemplate* t = DocManager().GetDocTemplate();
        CShellRegistration shell(m_strAppName, t->GetDocString(CMultiDocTemplate::regFileTypeId),
                                 t->GetDocString(CMultiDocTemplate::filterName),
                                 t->GetDocString(CMultiDocTemplate::filterExt));
        ok = shell.UnregisterDocumentType();
    }
    if (!AfxGetAppProfile().DeleteAppKey())
        ok = false;
    return ok;
}

bool CTarvelinApp::PrintDocumentFile(const QString& path, bool toNamedPrinter)
{
    CDocument* doc = OpenDocumentFile(path);
    if (!doc)
        return false;
    CTarvelinView* view = CSimulationViewAdapter::SimulationViewOf(DocManager().GetActiveView());
    if (!view)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (toNamedPrinter)
        printer.setPrinterName(m_CmdInfo.m_strPrinterName);
    view->PrintTo(printer);
    return true;
}

CDocument* CTarvelinApp::OpenDocumentFile(const QString& path)
{
    CDocument* doc = DocManager().OpenDocumentFile(path);
    AddinEvents().FireOnDocumentOpened(path);
    RebuildActiveScene();
    return doc;
}

CDocument* CTarvelinApp::OpenRecoveredDocument(const QString& copyPath, const QString& pathName, const QString& title)
{
    CDocument* doc = DocManager().OpenDocumentCopy(copyPath, pathName, title);
    if (doc) {
        AddinEvents().FireOnDocumentOpened(pathName);
        RebuildActiveScene();
    }
    return doc;
}

void CTarvelinApp::RebuildActiveScene()
{
    if (CTarvelinView* view = CSimulationViewAdapter::SimulationViewOf(DocManager().GetActiveView()))
        view->RebuildScene();
}

void CTarvelinApp::OnOpenRecentFile(int index)
{
    CDocManager& manager = DocManager();
    const QString path = manager.RecentFiles()[index];
    if (path.isEmpty())
        return;
    if (!OpenDocumentFile(path)) {
        // A file that is gone leaves the list.
        manager.RecentFiles().Remove(index);
        manager.RecentFiles().WriteList(AfxGetAppProfile());
        emit manager.recentFilesChanged();
    }
}

void CTarvelinApp::OnFilePrintSetup()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    QPrintDialog dialog(m_pPrinter.get(), m_pMainWnd);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Every later print, quick print and preview of a view uses this choice.
    CGLEnabledView::SetPrinterSetup(
        [name = m_pPrinter->printerName(), layout = m_pPrinter->pageLayout()](QPrinter& printer) {
            printer.setPrinterName(name);
            printer.setPageLayout(layout);
        });
}

void CTarvelinApp::OnAppAbout()
{
    CAboutDlg dialog(m_pMainWnd);
    dialog.exec();
}

void CTarvelinApp::StartAutomationLifetime()
{
    auto check = [this] {
        // Looked at once the release has been answered and the event loop is
        // back: a client may create its next object in between.
        if (m_bEndCheckPending)
            return;
        m_bEndCheckPending = true;
        QTimer::singleShot(250, m_pMainWnd.data(), [this] {
            m_bEndCheckPending = false;
            EndAutomationServerIfUnused();
        });
    };
    QPointer<CMainFrame> frame = m_pMainWnd;
    SetComModuleUnlockedHandler([frame, check] {
        if (frame)
            QMetaObject::invokeMethod(frame.data(), check, Qt::QueuedConnection);
    });
    if (m_pBusServer)
        QObject::connect(m_pBusServer.get(), &tvdbus::CBusServer::objectReleased, m_pMainWnd.data(), check);
    // Never used by a client: ends after the idle time.
    QTimer::singleShot(m_nAutomationIdleMs, m_pMainWnd.data(), [this] { EndAutomationServerIfUnused(); });
}

void CTarvelinApp::EndAutomationServerIfUnused()
{
    // The documents and graphs a client made hold no client; only the
    // objects that clients still hold keep the server.
    if (m_pBusServer && m_pBusServer->ObjectCount() > 0)
        return;
    if (!m_pBusServer && ComModuleLockCount() > 0)
        return;
    QCoreApplication::quit();
}

int CTarvelinApp::ExitInstance()
{
    // Before any document closes: a normal end removes the automatic copies,
    // the end of the desktop session keeps them for the next start.
    m_pSessionRestart.reset();
    if (m_pRecovery)
        m_pRecovery->Shutdown();
    AddinEvents().FireOnApplicationClose();
    if (m_pSingleInstance)
        m_pSingleInstance->Stop();
    if (IsAutomationStart())
        SetComModuleUnlockedHandler({});
    // Clients' objects go before the class objects are withdrawn.
    if (m_pBusServer) {
        m_pBusServer->Stop();
        m_pBusServer.reset();
    }
    m_Module.RevokeClassObjects();
    if (m_bOleInitialized) {
        OleUninitialize();
        m_bOleInitialized = false;
    }
    if (!m_strOEMResourceFile.isEmpty()) {
        QResource::unregisterResource(m_strOEMResourceFile);
        m_strOEMResourceFile.clear();
    }
    // The documents and the frame go before the application's own services.
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments();
    delete m_pMainWnd.data();
    m_pDropHandler = nullptr;
    m_pRecovery.reset();
    m_pDocManager.reset();
    if (m_bRouterTarget) {
        CCommandRouter& router = CCommandRouter::Instance();
        if (router.AppTarget() == this)
            router.SetAppTarget(nullptr);
        router.SetActiveTargetsProvider({});
        m_bRouterTarget = false;
    }
    return m_bInitDone ? 0 : m_nStartupExitCode;
}
