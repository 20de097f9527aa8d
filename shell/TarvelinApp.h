#pragma once
// CTarvelinApp: the application object (one instance, theApp). It starts the
// program: the OEM file, the registry profile, the document template, the
// main frame, the command line, the class objects of the automation server
// and its registration, the shell command, the add-ins and their ribbon
// controls, the frame's settings and the most recent file; and it ends it
// (the add-ins hear of it, the class objects are withdrawn). It answers the
// About, New, Open, Print Setup and recent-file commands and holds the values
// other parts read through it: whether the built-in experiments are loaded,
// the new-document options, the OEM settings and the visual style.

#include "core/DocumentHost.h"
#include "core/NewFileAdvancedOptions.h"
#include "platform/ribbon/CmdTarget.h"
#include "shell/CommandLineInfo.h"
#include "shell/OEMSettings.h"
#include "shell/TarvelinModule.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class CDocManager;
class CDocument;
class CMainFrame;
class CRecoveryManager;
class CSessionRestart;
class CSingleInstance;
class CTarvelinDoc;
class QObject;
class QPrinter;
namespace tvdbus {
class CBusServer;
}

class CTarvelinApp : public CCmdTarget, public IDocumentHost {
public:
    CTarvelinApp();
    ~CTarvelinApp() override;

    // The start-up; true when the program is to run its message loop. The
    // arguments are those after the program name (default: the process's).
    bool InitInstance();
    bool InitInstance(const QStringList& arguments);
    // The shutdown; the program's exit code.
    int ExitInstance();
    // Opens (or activates) a document; null when it failed.
    CDocument* OpenDocumentFile(const QString& path);
    // Opens an automatically saved copy as the document it was (its path, or
    // its title when untitled), marked modified; null when it failed.
    CDocument* OpenRecoveredDocument(const QString& copyPath, const QString& pathName, const QString& title);
    // Before the saved state is restored: the context menus.
    void PreLoadState();
    // Reads "OEM.ini" of the current directory; true when it exists.
    bool ReadOEMSettings();
    // Makes the resource file (Qt's binary resource format; a relative name
    // is taken from the current directory) the first place every resource is
    // looked up; the program's own stay behind it for what it lacks. False,
    // and nothing changed, when it can't be loaded.
    bool LoadOEMResources(const QString& name);

    // Values the other parts read.
    bool m_bLoadBuiltinExperiments = false;
    CNewFileAdvancedOptions m_NewFileOptions;
    COEMSettings m_OEMSettings;
    int m_nAppLook = 216;
    bool m_bHiColorIcons = true;

    // The application's name (AppTitle), under which the profile is kept.
    QString AppName() const { return m_strAppName; }
    CMainFrame* MainFrame() const;
    CDocManager& DocManager();
    CTarvelinModule& Module() { return m_Module; }
    // The exit code of a start-up that ended without the message loop (0 when
    // the shell command was carried out, 1 when the start-up failed).
    int StartupExitCode() const { return m_nStartupExitCode; }
    // True for a start by a COM client (no window, no add-ins).
    bool IsAutomationStart() const { return m_CmdInfo.m_bRunEmbedded || m_CmdInfo.m_bRunAutomated; }

    // Context menus registered by PreLoadState.
    struct ContextMenuItem {
        int id;
        QString text;
    };
    struct ContextMenu {
        QString name;
        QList<ContextMenuItem> items;
    };
    // Null when no menu of that resource id is registered.
    const ContextMenu* GetContextMenu(int menuId) const;

    // The texts of the program's string table this object uses, by id.
    static QString LoadString(int id);

    // The About box (command 57664).
    void OnAppAbout();
    // What the status bar says at start-up when the user's settings file is refused (not a
    // regular file, or too large): the program then runs with the default settings.
    static QString RefusedSettingsText();
    // What it says when the settings file was damaged: the file as it was is kept as that copy,
    // and the settings that could not be read of it are back to their defaults.
    static QString DamagedSettingsText(const QString& copy);

    // Whether OLE failing is simulated (tests).
    void SetOleInitFailsForTest(bool fails) { m_bOleFailsForTest = fails; }
    // Registration of the desktop entry and the file's MIME type; tests turn it off.
    void SetShellRegistrationEnabled(bool enabled) { m_bShellRegistration = enabled; }
    // Serving the session bus (second starts hand their file over, other
    // programs reach the automation objects); tests turn it off.
    void SetSingleInstanceEnabled(bool enabled) { m_bSingleInstance = enabled; }
    // A server started by a client that no client uses ends after this long
    // (60 s; tests shorten it).
    void SetAutomationIdleTimeout(int milliseconds) { m_nAutomationIdleMs = milliseconds; }
    // The objects served to other processes (null when the bus isn't served).
    tvdbus::CBusServer* BusServer() const { return m_pBusServer.get(); }
    // The automatic saves and the recovery of documents (null for a client's
    // server, or when the recovery folder can't be used).
    CRecoveryManager* Recovery() const { return m_pRecovery.get(); }
    // The registration with the desktop session manager for a restart (null for a client's
    // server).
    CSessionRestart* SessionRestart() const { return m_pSessionRestart.get(); }

    // IDocumentHost: the application's part.
    CNewFileAdvancedOptions NewFileOptions() override { return m_NewFileOptions; }

private:
    void MapAppCommands();
    void RegisterDocumentTemplate();
    bool CreateMainFrame();
    bool ProcessShellCommand();
    bool PrintDocumentFile(const QString& path, bool toNamedPrinter);
    bool UnregisterApplication();
    void OnOpenRecentFile(int index);
    void OnFilePrintSetup();
    void InstallDropHandler();
    void RebuildActiveScene();
    void StartRecovery();
    void ReportSettingsFile();
    // A client's server ends once no client holds an object.
    void StartAutomationLifetime();
    void EndAutomationServerIfUnused();

    QString m_strAppName = QStringLiteral("Tarvelin");
    QString m_strOEMResourceFile;
    CCommandLineInfo m_CmdInfo;
    CTarvelinModule m_Module;
    std::unique_ptr<CDocManager> m_pDocManager;
    QPointer<CMainFrame> m_pMainWnd;
    std::unique_ptr<CSingleInstance> m_pSingleInstance;
    std::unique_ptr<tvdbus::CBusServer> m_pBusServer;
    std::unique_ptr<CRecoveryManager> m_pRecovery;
    std::unique_ptr<CSessionRestart> m_pSessionRestart;
    int m_nAutomationIdleMs = 60000;
    bool m_bEndCheckPending = false;
    std::unique_ptr<QPrinter> m_pPrinter;
    QObject* m_pDropHandler = nullptr;
    QList<QPair<int, ContextMenu>> m_ContextMenus;
    bool m_bOleInitialized = false;
    bool m_bOleFailsForTest = false;
    bool m_bShellRegistration = true;
    bool m_bSingleInstance = true;
    bool m_bInitDone = false;
    bool m_bRouterTarget = false;
    int m_nStartupExitCode = 0;
    CTarvelinApp* m_pPrevious = nullptr;
};

// The one application object.
extern CTarvelinApp theApp;
// The current application object (a test's own object while it lives).
CTarvelinApp* AfxGetApp();
