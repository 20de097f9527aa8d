// The frame's menus 128 (no document open) and 130 (a document open), shown where the frame
// offers its menus with a ribbon: its context menu over the bars and pane captions. Each lists
// the panes by name and the visual styles of the menus' texts; 130 adds the two views of the
// active document. A command's prompt shows in the status bar while its item is pointed at.

#include "shell/MainFrame.h"

#include "platform/ribbon/CmdUI.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>

namespace {

struct MenuItem {
    int id;
    const char* text;
};

// The visual styles of menus 128 and 130.
const MenuItem kLooks[] = {{ID_VIEW_APPLOOK_WIN_2000, "Windows &2000"},       {ID_VIEW_APPLOOK_OFF_XP, "Office &XP"},
                           {ID_VIEW_APPLOOK_WIN_XP, "&Windows XP"},           {ID_VIEW_APPLOOK_OFF_2003, "Office 200&3"},
                           {ID_VIEW_APPLOOK_VS_2005, "Visual Studio 200&5"}, {ID_VIEW_APPLOOK_VS_2008, "Visual Studio 200&8"}};

// The panes in the order of the Home tab's View panel, which the menus follow.
const int kPaneOrder[] = {ID_VIEW_EXPERIMENTWND, ID_VIEW_FILESETTINGSWND, ID_VIEW_PROPERTIESWND, ID_VIEW_OUTPUTWND,
                          ID_VIEW_NOTESWND};

// The views of menu 130: their texts are their prompts.
const int kViews[] = {ID_2D_VIEW, ID_3D_VIEW};

QAction* AddCommand(QMenu* menu, int id, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setStatusTip(CMainFrame::CommandPrompt(id));
    action->setCheckable(true);
    CCmdUI state(id);
    if (CCommandRouter::Instance().Update(state)) {
        action->setEnabled(state.m_Enabled.value_or(true));
        action->setChecked(state.m_Check.value_or(0) != 0 || state.m_Radio.value_or(false));
    } else {
        action->setEnabled(false);
    }
    QObject::connect(action, &QAction::triggered, menu, [id] { CCommandRouter::Instance().Execute(id); });
    return action;
}

} // namespace

QString CMainFrame::OutlookBarName() { return QStringLiteral("Outlook Bar"); }

QString CMainFrame::CommandPrompt(int id)
{
    switch (id) {
    case ID_2D_VIEW: return QStringLiteral("2 Dimensional View");
    case ID_3D_VIEW: return QStringLiteral("3 Dimensional View");
    default: return QString();
    }
}

int CMainFrame::CurrentMenuId() const
{
    return m_pMdiArea && !m_pMdiArea->subWindowList().isEmpty() ? 130 : 128;
}

QMenu* CMainFrame::createPopupMenu()
{
    // The panes by name, in the Home tab's order wherever the menu is
    // opened, each checked as the Home tab checks it (an auto-hidden pane
    // on its side bar counts as shown) and toggled as the Home tab toggles it.
    // The window's own menu lists them as they happen to be stacked, with an
    // auto-hidden pane unchecked; only its other entries are kept.
    QMenu* menu = new QMenu(this);
    for (int paneId : kPaneOrder) {
        QDockWidget* dock = PaneDock(paneId);
        if (!dock)
            continue;
        QAction* action = menu->addAction(dock->windowTitle());
        action->setObjectName(QStringLiteral("pane-%1").arg(paneId));
        action->setCheckable(true);
        action->setChecked(IsPaneVisible(paneId));
        connect(action, &QAction::triggered, this, [this, paneId] { TogglePane(paneId); });
    }
    if (m_pNavigationBar)
        menu->addAction(m_pNavigationBar->toggleViewAction());
    if (QMenu* own = QMainWindow::createPopupMenu()) {
        bool separated = false;
        for (QAction* action : own->actions()) {
            const auto* dock = qobject_cast<QDockWidget*>(action->parent());
            if (dock || action->isSeparator() || !action->isVisible())
                continue;
            if (!separated)
                menu->addSeparator();
            separated = true;
            menu->addAction(action);
        }
        delete own; // its entries belong to the bars, not to it
    }
    menu->setObjectName(QStringLiteral("FrameMenu%1").arg(CurrentMenuId()));
    // A pop-up's items tell only the pop-up what they are about: the frame shows it.
    connect(menu, &QMenu::hovered, this, [this](QAction* action) { statusBar()->showMessage(action->statusTip()); });
    connect(menu, &QMenu::aboutToHide, this, [this] { statusBar()->clearMessage(); });
    if (CurrentMenuId() == 130) {
        menu->addSeparator();
        for (int id : kViews)
            AddCommand(menu, id, CommandPrompt(id));
    }
    menu->addSeparator();
    auto* looks = new QActionGroup(menu);
    for (const MenuItem& item : kLooks) {
        QAction* action = AddCommand(menu, item.id, QString::fromLatin1(item.text));
        action->setChecked(m_nAppLook == item.id);
        looks->addAction(action);
    }
    return menu;
}
