#include "automation/AddinHost.h"

#include "automation/AddinManager.h"
#include "automation/AddinSettingsDlg.h"
#include "shell/AddinStartup.h"
#include "shell/MainFrame.h"

namespace {

CAddinRibbonBuild& RibbonBuild()
{
    static CAddinRibbonBuild build;
    return build;
}

class CAddinHostStartup final : public IAddinStartup {
public:
    void SetComponentCategory(const QString& category) override
    {
        theAddinManager.m_strComponentCategory = category;
    }
    void SetSettingsKey(const QString& key) override { theAddinManager.SetSettingsKey(key); }
    void InitializeAddins() override { theAddinManager.InitializeAddins(); }
    void LoadAddinSettings() override { theAddinManager.LoadAddinSettings(); }
    void CreateAddinRibbonElements() override
    {
        if (RibbonBuild().create)
            RibbonBuild().create();
    }
    void RearrangeRibbonAddinElements() override
    {
        if (RibbonBuild().rearrange)
            RibbonBuild().rearrange();
    }
};

} // namespace

void SetAddinRibbonBuild(CAddinRibbonBuild build)
{
    RibbonBuild() = std::move(build);
}

void InstallAddinHost()
{
    static CAddinHostStartup startup;
    SetAddinStartup(&startup);
    InstallAddinEventDelivery();
}

void ConnectAddinHost(CMainFrame* frame)
{
    frame->SetAddinSettingsDialog([frame](bool showBuiltinCheck) {
        CAddinSettingsDlg dialog(frame);
        dialog.m_bShowBuiltinOption = showBuiltinCheck ? 1 : 0;
        if (dialog.exec() == QDialog::Accepted)
            theAddinManager.SaveAddinSettings();
    });
    QObject::connect(frame, &CMainFrame::frameClosed, frame, [] { theAddinManager.UnloadAllAddins(); });
}
