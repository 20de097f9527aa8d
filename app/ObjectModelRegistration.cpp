#include "app/ObjectModelRegistration.h"

#include "automation/Addin.h"
#include "automation/AddinCommandRouting.h"
#include "automation/AddinHost.h"
#include "automation/ApplicationChart.h"
#include "automation/ApplicationDocument.h"
#include "automation/ApplicationDocumentEvents.h"
#include "automation/ApplicationSettings.h"
#include "automation/ApplicationView.h"
#include "automation/ApplicationViewEvents.h"
#include "automation/Experiment.h"
#include "automation/ExperimentEvents.h"
#include "automation/ExperimentTreeView.h"
#include "automation/ExperimentTreeViewEvents.h"
#include "automation/FileSettingsTreeView.h"
#include "automation/FileSettingsTreeViewEvents.h"
#include "automation/MainApplication.h"
#include "automation/MainApplicationEvents.h"
#include "automation/MainWindow.h"
#include "automation/MainWindowEvents.h"
#include "automation/OpenGLView.h"
#include "automation/OpenGLViewEvents.h"
#include "automation/PropertyWindow.h"
#include "automation/PropertyWindowEvents.h"
#include "automation/RibbonToolbar.h"
#include "automation/RibbonToolbarEvents.h"
#include "automation/ShellServices.h"
#include "graphs/GraphCtl.h"
#include "graphs/GraphCtrl2d.h"
#include "shell/AddinExperiments.h"
#include "shell/FrameSetup.h"
#include "shell/MacroRunner.h"
#include "resources/typelib/BusTypes.h"
#include "shell/TarvelinModule.h"

namespace {

template <class T>
void Source()
{
    CTarvelinModule::SetClassObjectSource(T::GetObjectCLSID(), &T::GetClassObject);
}

} // namespace

void RegisterObjectModel()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The classes the module registers as a local server (it keeps the
    // class table's order whatever the order here).
    Source<CAddin>();
    Source<CApplicationDocumentEvents>();
    Source<CApplicationSettings>();
    Source<CApplicationViewEvents>();
    Source<CExperimentEvents>();
    Source<CExperimentTreeView>();
    Source<CExperimentTreeViewEvents>();
    Source<CFileSettingsTreeView>();
    Source<CFileSettingsTreeViewEvents>();
    Source<CMainApplication>();
    Source<CMainApplicationEvents>();
    Source<CMainWindowEvents>();
    Source<COpenGLViewEvents>();
    Source<CPropertyWindowEvents>();
    Source<CRibbonToolbar>();
    Source<CRibbonToolbarEvents>();
    Source<CGraphCtrl2d>();
    Source<CApplicationView>();
    Source<COpenGLView>();
    Source<CApplicationChart>();
    Source<CGraphCtl>();
    Source<CMainWindow>();
    Source<CApplicationDocument>();
    Source<CExperiment>();
    Source<CPropertyWindow>();

    // What the bus serves: the type library's interfaces and classes.
    tvtypelib::InstallBusTypes();
    SetMacroRunner(&ScriptHostMacroRunner());
    SetAddinExperiments(&AddinManagerExperiments());
    // A new main frame gets the add-in settings dialog and unloading first,
    // then the add-ins' command handlers and ribbon build.
    AddFrameSetupStep(&ConnectAddinHost);
    AddFrameSetupStep(&ConnectAddinRibbon);
    // The add-in manager's start-up steps and its event delivery.
    InstallAddinHost();
}
