#include "shell/ExperimentListView.h"

#include "shell/AddinExperiments.h"
#include "core/AddinEventSink.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

namespace {

constexpr int ID_EXPLORER_ACTIVATE = 32840;
constexpr int ID_EXPLORER_RELOAD = 32841;
constexpr int ID_EXPERIMENT_TOOLBAR_BUTTON = 135;

} // namespace

CExperimentListView::CExperimentListView(QWidget* parent)
    : CGroupedTreePane(parent, QStringLiteral("ExperimentTree"), QStringLiteral("Experiment List | Properties"), 2)
{
    // Group, experiment, selected experiment (also the root's image).
    Tree()->SetImageList({style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon),
                          style()->standardIcon(QStyle::SP_DirOpenIcon)});
    Tree()->m_nGroupImage = 0;
    Tree()->m_nChildImage = 1;
    Tree()->m_nChildSelectedImage = 2;

    // Toolbar 169: its one button has no handler, so it shows disabled.
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("ExperimentListToolBar"));
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(16, 15));
    QAction* button = m_pToolBar->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), QString());
    button->setData(ID_EXPERIMENT_TOOLBAR_BUTTON);
    button->setEnabled(false);
    SetToolBar(m_pToolBar);

    Tree()->viewport()->installEventFilter(this);
    connect(Tree(), &QTreeWidget::currentItemChanged, this, [this] { RaiseExperimentEvent(TreeEvent::Select); });
    connect(Tree(), &QTreeWidget::itemDoubleClicked, this, [this] { RaiseExperimentEvent(TreeEvent::DoubleClick); });
    ResetTree();
}

void CExperimentListView::ReloadExperimentList()
{
    ResetTree();
    QString experiment;
    int32_t sessionId = -1;
    if (CMainFrame* frame = CMainFrame::Get())
        frame->GetSelectedExperiment(experiment, sessionId);
    if (sessionId < 0)
        return;
    if (!AddinExperiments().IsAddinSession(sessionId))
        return;
    m_nSessionID = sessionId;
    for (const auto& [group, experiments] : AddinExperiments().ExperimentGroups(sessionId))
        for (const QString& name : experiments)
            AddExperimentItem(group, name);
    update();
}

void CExperimentListView::ExpandItem(const QString& group, int action)
{
    QTreeWidgetItem* item = Tree()->FindItemByText(group, RootItem());
    if (!item)
        return;
    CViewTree::Expand(RootItem(), action);
    CViewTree::Expand(item, action);
}

void CExperimentListView::SelectExperiment(int32_t sessionId, const QString& group, const QString& experiment)
{
    if (m_nSessionID < 0 || m_nSessionID != sessionId)
        return;
    QTreeWidgetItem* groupItem = Tree()->FindItemByText(group, RootItem());
    QTreeWidgetItem* item = groupItem ? Tree()->FindItemByText(experiment, groupItem) : nullptr;
    if (item)
        Tree()->setCurrentItem(item);
}

void CExperimentListView::OnActivateExperiment()
{
    RaiseExperimentEvent(TreeEvent::DoubleClick);
}

void CExperimentListView::OnReload()
{
    RaiseExperimentEvent(TreeEvent::Reload);
}

void CExperimentListView::RaiseExperimentEvent(TreeEvent which)
{
    if (m_nSessionID < 0)
        return;
    QTreeWidgetItem* item = Tree()->currentItem();
    // Only experiments: the root and the groups have children.
    if (!item || item->childCount() > 0 || !item->parent())
        return;
    const QString experiment = item->text(0);
    const QString group = item->parent()->text(0);
    const QString root = RootItem() ? RootItem()->text(0) : QString();
    switch (which) {
    case TreeEvent::Select: AddinEvents().FireOnTreeNodeSelect(m_nSessionID, root, group, experiment); break;
    case TreeEvent::DoubleClick: AddinEvents().FireOnTreeNodeDblClick(m_nSessionID, root, group, experiment); break;
    case TreeEvent::Reload: AddinEvents().FireOnReloadExperiment(m_nSessionID, root, group, experiment); break;
    }
}

bool CExperimentListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Tree()->viewport() && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        OnContextMenu(e->pos(), e->reason() == QContextMenuEvent::Mouse, e->globalPos());
        return true;
    }
    return CGroupedTreePane::eventFilter(watched, event);
}

void CExperimentListView::OnContextMenu(const QPoint& viewportPos, bool byMouse, const QPoint& globalPos)
{
    bool wanted = false;
    if (byMouse) {
        if (QTreeWidgetItem* item = Tree()->itemAt(viewportPos)) {
            Tree()->setCurrentItem(item);
            wanted = item->childCount() == 0 && item->parent() && item->parent() != RootItem();
        }
    }
    Tree()->setFocus();
    if (!wanted)
        return;

    QString activate = QStringLiteral("Activate");
    QString reload = QStringLiteral("Reload");
    if (const CTarvelinApp* app = AfxGetApp()) {
        if (const CTarvelinApp::ContextMenu* menu = app->GetContextMenu(174)) {
            for (const CTarvelinApp::ContextMenuItem& i : menu->items) {
                if (i.id == ID_EXPLORER_ACTIVATE)
                    activate = i.text;
                else if (i.id == ID_EXPLORER_RELOAD)
                    reload = i.text;
            }
        }
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ExperimentListMenu"));
    QAction* activateAction = menu.addAction(activate);
    activateAction->setData(ID_EXPLORER_ACTIVATE);
    menu.addSeparator();
    QAction* reloadAction = menu.addAction(reload);
    reloadAction->setData(ID_EXPLORER_RELOAD);
    connect(activateAction, &QAction::triggered, this, &CExperimentListView::OnActivateExperiment);
    connect(reloadAction, &QAction::triggered, this, &CExperimentListView::OnReload);
    menu.exec(globalPos);
}
