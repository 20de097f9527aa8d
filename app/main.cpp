#include "app/ObjectModelRegistration.h"
#include "shell/CommandLineInfo.h"
#include "shell/MessageBoxGui.h"
#include "shell/SessionRestart.h"
#include "shell/SingleInstance.h"
#include "shell/TarvelinApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The object model's classes, the bus types and the add-in host, before
    // anything else runs.
    RegisterObjectModel();
    // The application connects to the desktop session manager; losing it must not end the program.
    CSessionRestart::KeepSessionLossHarmless();
    QApplication app(argc, argv);

    // A file opened from the desktop goes to the program that already runs.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    CCommandLineInfo cmdInfo;
    cmdInfo.Parse(arguments);
    if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen && !cmdInfo.m_bRunEmbedded &&
        !cmdInfo.m_bRunAutomated && CSingleInstance::HandOff(cmdInfo.m_strFileName))
        return 0;

    CMessageBoxGui messageBoxes;
    SetMessageBoxService(&messageBoxes);

    theApp.PreLoadState();
    int exitCode = 0;
    if (theApp.InitInstance(arguments)) {
        // A client's server has no window whose closing would end the loop.
        if (theApp.IsAutomationStart())
            QApplication::setQuitOnLastWindowClosed(false);
        app.exec();
        exitCode = theApp.ExitInstance();
    } else {
        const int startupCode = theApp.StartupExitCode();
        theApp.ExitInstance();
        exitCode = startupCode;
    }
    SetMessageBoxService(nullptr);
    return exitCode;
}
