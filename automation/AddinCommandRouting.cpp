#include "automation/AddinCommandRouting.h"

#include "automation/AddinManager.h"
#include "automation/AddinRibbon.h"
#include "core/ExperimentInfo.h"
#include "platform/ribbon/CmdUI.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonBar.h"
#include "automation/AddinHost.h"
#include "shell/MainFrame.h"

#include <QPointer>

void OnAddinCommand(CAddinManager& manager, CMFCRibbonBar* ribbon, int id)
{
    const CMFCRibbonBaseElement* element = ribbon ? ribbon->FindByID(id) : nullptr;
    manager.InvokeAddinCommand(id, element ? element->GetText() : QString());
}

void OnUpdateAddinCommand(CAddinManager& manager, CCmdUI* cmdUI)
{
    if (!cmdUI)
        return;
    int32_t controlType = 0;
    int32_t status = 0;
    if (FAILED(manager.GetControlStatus(cmdUI->m_nID, controlType, status)))
        return;
    if (controlType == 3)
        cmdUI->SetCheck(status);
    else if (controlType == 1)
        cmdUI->Enable(status != 0);
}

QString AddinToolTipText(CAddinManager& manager, int id)
{
    return manager.GetMenuCommandInfo(id).m_strDesc;
}

void ConnectAddinCommands(CMainFrame& frame, CAddinManager& manager)
{
    frame.SetAddinCommandHandlers([&frame, &manager](int id) { OnAddinCommand(manager, frame.GetRibbonBar(), id); },
                                  [&manager](CCmdUI* cmdUI) { OnUpdateAddinCommand(manager, cmdUI); });
    frame.SetAddinToolTipHandler([&manager](int id) { return AddinToolTipText(manager, id); });
    // While an add-in command's tip shows, the message pane shows the
    // command's status text, which no add-in fills: the pane is emptied.
    if (CMFCRibbonBar* ribbon = frame.GetRibbonBar())
        ribbon->SetToolTipShownHandler([&frame, &manager](int id) {
            if (id >= ID_ADDIN_COMMAND_FIRST && id <= ID_ADDIN_COMMAND_LAST)
                frame.SetStatusbarMessage(manager.GetMenuCommandInfo(id).m_strStatusText);
        });
}

void ConnectAddinRibbon(CMainFrame* frame)
{
    if (!frame)
        return;
    ConnectAddinCommands(*frame, theAddinManager);
    QPointer<CMainFrame> guarded(frame);
    SetAddinRibbonBuild({[guarded] {
                             if (CMFCRibbonBar* ribbon = guarded ? guarded->GetRibbonBar() : nullptr)
                                 CreateAddinRibbonElements(*ribbon, theAddinManager.m_arrAddins,
                                                           theAddinManager.m_arrLoadingInfo, g_ExperimentList);
                         },
                         [guarded] {
                             if (CMFCRibbonBar* ribbon = guarded ? guarded->GetRibbonBar() : nullptr)
                                 RearrangeRibbonAddinElements(*ribbon, theAddinManager.m_arrAddins);
                         }});
}
