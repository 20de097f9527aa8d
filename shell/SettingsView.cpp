#include "shell/SettingsView.h"

#include "core/AddinEventSink.h"
#include "core/SnapshotGroupInfo.h"
#include "core/SnapshotInfo.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/msgbox/MessageBoxService.h"
#include "shell/MainFrame.h"
#include "platform/docviewgui/DocManager.h"
#include "shell/TarvelinApp.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>

namespace {

std::function<std::time_t()>& Clock()
{
    static std::function<std::time_t()> clock;
    return clock;
}

// Images of the tree: 0 the root, 2 a group, 5 a snapshot.
QList<QIcon> TreeImages(const QStyle* style)
{
    return {style->standardIcon(QStyle::SP_DriveHDIcon), QIcon(), style->standardIcon(QStyle::SP_DirIcon),
            QIcon(), QIcon(), style->standardIcon(QStyle::SP_FileIcon)};
}

} // namespace

// Hands the editor of a label edit the pane started to the pane, and lets the
// pane decide at the end of any edit whether the tree keeps the new text. An
// edit the user cancels never reaches setModelData.
class CSettingsViewLabelDelegate : public QStyledItemDelegate {
public:
    explicit CSettingsViewLabelDelegate(CSettingsView* pane) : QStyledItemDelegate(pane), m_pPane(pane) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (m_pPane->m_bStartingEdit)
            m_pPane->m_pEditCtrl = editor;
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = m_pPane->Tree()->itemFromIndex(index);
        if (edit && item && m_pPane->OnEndLabelEdit(item, editor, edit->text()))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    CSettingsView* m_pPane;
};

CSettingsView::CSettingsView(QWidget* parent)
    : CGroupedTreePane(parent, QStringLiteral("SnapshotTree"), QStringLiteral("Experiment|Simulation File Snapshots"), 0)
{
    CViewTree* tree = Tree();
    tree->m_nGroupImage = 2;
    tree->m_nChildImage = 5;
    tree->m_bEditLabels = true;
    tree->SetImageList(TreeImages(style()));
    tree->setItemDelegate(new CSettingsViewLabelDelegate(this));
    // Labels are edited by the pane's commands, F2 or a click on the selected item's label.
    tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    tree->viewport()->installEventFilter(this);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnActivateSnapshot(); });

    MapCommand(ID_SNAPSHOT_CREATE_GROUP, [this] { OnCreateGroup(); });
    MapCommand(ID_TOOLBAR_CREATE_GROUP, [this] { OnCreateGroup(); });
    MapCommand(ID_SNAPSHOT_DELETE_GROUP, [this] { OnDeleteGroup(); });
    MapCommand(ID_SNAPSHOT_CREATE_SNAPSHOT, [this] { OnCreateSnapshot(); });
    MapCommand(ID_SNAPSHOT_ACTIVATE, [this] { OnActivateSnapshot(); });
    MapCommand(ID_SNAPSHOT_DELETE_SNAPSHOT, [this] { OnDeleteSnapshot(); });
    MapCommand(ID_SNAPSHOT_DELETE_ALL, [this] { OnDeleteAllSnapshots(); });
    MapCommand(ID_SNAPSHOT_RENAME, [this] { OnRename(); });
    MapCommand(ID_SNAPSHOT_REFRESH, [this] { OnRefresh(); });
    MapUpdate(ID_SNAPSHOT_CREATE_GROUP, [this](CCmdUI* p) { p->Enable(m_bRootClicked); });
    MapUpdate(ID_SNAPSHOT_DELETE_GROUP, [this](CCmdUI* p) { p->Enable(m_bGroupClicked); });
    MapUpdate(ID_SNAPSHOT_CREATE_SNAPSHOT, [this](CCmdUI* p) { p->Enable(m_bGroupClicked); });
    MapUpdate(ID_SNAPSHOT_ACTIVATE, [this](CCmdUI* p) { p->Enable(m_bSnapshotClicked); });
    MapUpdate(ID_SNAPSHOT_DELETE_SNAPSHOT, [this](CCmdUI* p) { p->Enable(m_bSnapshotClicked); });
    MapUpdate(ID_SNAPSHOT_DELETE_ALL, [this](CCmdUI* p) { p->Enable(m_bRootClicked || m_bGroupClicked); });
    MapUpdate(ID_SNAPSHOT_RENAME, [this](CCmdUI* p) { p->Enable(m_bSnapshotClicked || m_bGroupClicked); });

    BuildMenuAndToolBar();
}

CSettingsView::~CSettingsView() = default;

void CSettingsView::BuildMenuAndToolBar()
{
    m_pMenu = new QMenu(QStringLiteral("Snapshot"), this);
    m_pMenu->setObjectName(QStringLiteral("SnapshotMenu"));
    const std::pair<int, const char*> items[] = {
        {ID_SNAPSHOT_CREATE_GROUP, "Create Group"},
        {ID_SNAPSHOT_DELETE_GROUP, "Delete Group"},
        {0, nullptr},
        {ID_SNAPSHOT_CREATE_SNAPSHOT, "Create Snapshot"},
        {ID_SNAPSHOT_ACTIVATE, "Activate Snapshot"},
        {0, nullptr},
        {ID_SNAPSHOT_DELETE_SNAPSHOT, "Delete Snapshot"},
        {ID_SNAPSHOT_DELETE_ALL, "Delete All Snapshots"},
        {0, nullptr},
        {ID_SNAPSHOT_RENAME, "Rename"},
        {0, nullptr},
        {ID_SNAPSHOT_REFRESH, "Refresh"},
    };
    for (const auto& [id, text] : items) {
        if (!text) {
            m_pMenu->addSeparator();
            continue;
        }
        QAction* action = m_pMenu->addAction(QString::fromUtf8(text));
        action->setData(id);
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    connect(m_pMenu, &QMenu::aboutToShow, this, &CSettingsView::UpdateMenu);

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("SnapshotToolBar"));
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(16, 16));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Button 144 opens the "Snapshot" menu and shows the image of the sort command 145.
    m_pMenuButton = new QToolButton(m_pToolBar);
    m_pMenuButton->setObjectName(QStringLiteral("SnapshotMenuButton"));
    m_pMenuButton->setProperty("commandId", int(ID_SNAPSHOT_MENU_BUTTON));
    m_pMenuButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    m_pMenuButton->setMenu(m_pMenu);
    m_pMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_pToolBar->addWidget(m_pMenuButton);
    QAction* createGroup = m_pToolBar->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder),
                                                 QStringLiteral("Create Group"));
    createGroup->setData(int(ID_TOOLBAR_CREATE_GROUP));
    connect(createGroup, &QAction::triggered, this, [this] { OnCommand(ID_TOOLBAR_CREATE_GROUP); });
    SetToolBar(m_pToolBar);
}

void CSettingsView::UpdateMenu()
{
    for (QAction* action : m_pMenu->actions()) {
        if (action->isSeparator())
            continue;
        CCmdUI ui(action->data().toInt());
        // Commands without an update rule stay enabled.
        OnUpdateCommand(&ui);
        action->setEnabled(ui.m_Enabled.value_or(true));
    }
}

void CSettingsView::SetClock(std::function<std::time_t()> clock) { Clock() = std::move(clock); }

QString CSettingsView::Timestamp(const char* format)
{
    const std::time_t now = Clock() ? Clock()() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[256] = {};
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return QString::fromLocal8Bit(text, qsizetype(n));
}

void CSettingsView::LoadFromDocument(CTarvelinDoc* doc)
{
    ResetTree();
    m_pDocument = doc;
    if (!doc)
        return;
    for (const auto& group : doc->SnapshotGroups)
        for (const auto& snapshot : group->Snapshots)
            AddSnapshotItem(group->GroupName, snapshot->SnapshotName)->parent()->setExpanded(true);
    RootItem()->setExpanded(true);
}

bool CSettingsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Tree()->viewport() && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        OnContextMenu(menuEvent->globalPos(), menuEvent->reason() == QContextMenuEvent::Keyboard);
        return true;
    }
    return CGroupedTreePane::eventFilter(watched, event);
}

void CSettingsView::OnContextMenu(const QPoint& globalPos, bool fromKeyboard)
{
    m_bRootClicked = m_bGroupClicked = m_bSnapshotClicked = false;
    if (fromKeyboard)
        return;
    CViewTree* tree = Tree();
    QTreeWidgetItem* item = tree->itemAt(tree->viewport()->mapFromGlobal(globalPos));
    if (!item)
        return;
    tree->setCurrentItem(item);
    if (item == RootItem())
        m_bRootClicked = true;
    else if (item->childCount() > 0 || item->parent() == RootItem())
        m_bGroupClicked = true;
    else
        m_bSnapshotClicked = true;
    tree->setFocus();
    m_pMenu->popup(globalPos);
}

QString CSettingsView::ParentText(QTreeWidgetItem* item)
{
    return item && item->parent() ? item->parent()->text(0) : QString();
}

QString CSettingsView::DocumentPath() const { return m_pDocument ? m_pDocument->GetPathName() : QString(); }

void CSettingsView::SaveDocument()
{
    if (m_pDocument && AfxGetApp())
        AfxGetApp()->DocManager().DoFileSave(m_pDocument);
}

void CSettingsView::MarkModified()
{
    if (m_pDocument)
        m_pDocument->SetModifiedFlag(true);
}

void CSettingsView::EditLabel(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_bStartingEdit = true;
    Tree()->editItem(item);
    m_bStartingEdit = false;
}

void CSettingsView::OnCreateGroup()
{
    if (!m_pDocument) {
        AfxMessageBox(QStringLiteral("Failed to Add Snapshot Group..."));
        return;
    }
    if (m_pDocument->GetPathName().isEmpty()) {
        AfxMessageBox(QStringLiteral("Please Save the File Before Creating the Sanpshot.."));
        return;
    }
    QTreeWidgetItem* selected = Tree()->currentItem();
    if (!selected)
        return;
    if (selected != RootItem()) {
        AfxMessageBox(QStringLiteral("The Selected Item is Not Root Item"));
        return;
    }
    const QString name = QStringLiteral("New Group_") + Timestamp("%a_%B_%d_%Y_%H_%M_%S");
    if (!m_pDocument->AddSnapshotGroup(name)) {
        AfxMessageBox(QStringLiteral("Failed to Add Snapshot Group..."));
        return;
    }
    MarkModified();
    QTreeWidgetItem* item = Tree()->FindOrInsertItem(name, RootItem());
    if (item->parent())
        item->parent()->setExpanded(true);
    Tree()->setCurrentItem(item);
    EditLabel(item);
}

void CSettingsView::OnDeleteGroup()
{
    QTreeWidgetItem* selected = Tree()->currentItem();
    if (!selected)
        return;
    const QString name = selected->text(0);
    // Deleting every snapshot may reset the tree (the root selected): the
    // item is looked up again afterwards.
    const QPersistentModelIndex index(Tree()->indexFromItem(selected));
    OnDeleteAllSnapshots();
    if (m_pDocument && m_pDocument->DeleteSnapshotGroup(name)) {
        MarkModified();
        if (index.isValid())
            delete Tree()->itemFromIndex(index);
    } else {
        AfxMessageBox(QStringLiteral("Failed to Delete Snapshot Group"));
    }
}

void CSettingsView::OnCreateSnapshot()
{
    QTreeWidgetItem* selected = Tree()->currentItem();
    if (!selected || !selected->parent() || selected->parent() != RootItem())
        return;
    const QString group = selected->text(0);
    const QString name = QStringLiteral("New Snapshot_") + Timestamp("%B_%d_%Y_%H_%M_%S");
    // The snapshot is taken of the settings as they stand on disk as well.
    SaveDocument();
    if (m_pDocument && m_pDocument->AddSnapshot(group, name)) {
        MarkModified();
        QTreeWidgetItem* item = Tree()->InsertGroupChildItem(group, name, RootItem());
        item->parent()->setExpanded(true);
        item->setExpanded(true);
        AddinEvents().FireOnAddSnapshot(DocumentPath(), group, name);
        Tree()->setCurrentItem(item);
        EditLabel(item);
    } else {
        AfxMessageBox(QStringLiteral("Failed to Create Snapshot "));
    }
}

void CSettingsView::OnActivateSnapshot()
{
    QTreeWidgetItem* selected = Tree()->currentItem();
    if (!selected)
        return;
    const QString snapshot = selected->text(0);
    const QString group = ParentText(selected);
    if (m_pDocument && m_pDocument->ActivateSnapshot(group, snapshot)) {
        MarkModified();
        CMainFrame* frame = CMainFrame::Get();
        CTarvelinView* view = frame ? frame->ActiveSimulationView() : nullptr;
        if (view)
            view->OnInitialUpdate();
        AddinEvents().FireOnActivateSnapshot(DocumentPath(), group, snapshot);
        if (frame) {
            // The view may have gone while the add-ins were told.
            if ((view = frame->ActiveSimulationView()))
                view->OnComboSelectExperiment();
            // The property pane shows the activated values, not the replaced ones.
            frame->RefillDocumentProperties();
            frame->SetStatusbarMessage(QStringLiteral("Activated Snapshot '%1' in Group '%2'").arg(snapshot, group));
        }
    } else {
        AfxMessageBox(QStringLiteral("No Snapshot Selected to Activate.."));
    }
}

void CSettingsView::OnDeleteSnapshot()
{
    QTreeWidgetItem* selected = Tree()->currentItem();
    if (!selected)
        return;
    const QString snapshot = selected->text(0);
    const QString group = ParentText(selected);
    if (m_pDocument && m_pDocument->DeleteSnapshot(group, snapshot)) {
        MarkModified();
        AddinEvents().FireOnDeleteSnapshot(DocumentPath(), group, snapshot);
        delete selected;
    } else {
        AfxMessageBox(QStringLiteral("Failed to Delete Snapshot "));
    }
}

void CSettingsView::OnDeleteAllSnapshots()
{
    QTreeWidgetItem* selected = Tree()->currentItem();
    if (!selected)
        return;
    if (selected == RootItem()) {
        if (m_pDocument && m_pDocument->DeleteAllSnapshots()) {
            MarkModified();
            const QString path = DocumentPath();
            ResetTree();
            AddinEvents().FireOnDeleteAllSnapshot(path);
        } else {
            AfxMessageBox(QStringLiteral("Failed to Delete All the Snapshots... "));
        }
        return;
    }
    if (selected->parent() != RootItem() || selected->childCount() == 0)
        return;
    const QString group = selected->text(0);
    int failed = 0;
    for (int i = 0; i < selected->childCount();) {
        QTreeWidgetItem* child = selected->child(i);
        const QString snapshot = child->text(0);
        if (m_pDocument && m_pDocument->DeleteSnapshot(group, snapshot)) {
            MarkModified();
            AddinEvents().FireOnDeleteSnapshot(DocumentPath(), group, snapshot);
            delete child;
        } else {
            ++failed;
            ++i;
        }
    }
    if (failed > 0)
        AfxMessageBox(QStringLiteral("Failed to Delete Some of the Snapshots... "));
}

void CSettingsView::OnRefresh()
{
    if (CMainFrame* frame = CMainFrame::Get())
        if (CTarvelinView* view = frame->ActiveSimulationView())
            view->OnInitialUpdate();
}

void CSettingsView::OnRename()
{
    Tree()->setFocus();
    EditLabel(Tree()->currentItem());
}

bool CSettingsView::OnEndLabelEdit(QTreeWidgetItem* /*edited*/, QWidget* editor, const QString& newText)
{
    QTreeWidgetItem* selected = Tree()->currentItem();
    if (!selected)
        return false;
    if (!m_pEditCtrl || m_pEditCtrl != editor) {
        AfxMessageBox(QStringLiteral("Failed to Rename .. Please try again using Rename Menu.."));
        return false;
    }
    const QString oldName = selected->text(0);
    if (selected->parent() && selected->parent() == RootItem()) {
        if (m_pDocument && m_pDocument->RenameSnapshotGroup(oldName, newText)) {
            MarkModified();
            return true;
        }
        AfxMessageBox(QStringLiteral("Failed to Rename the Group.. A Group with the Same Name Might Already Exists.."));
        return false;
    }
    if (selected->childCount() > 0)
        return false;
    const QString group = ParentText(selected);
    if (m_pDocument && m_pDocument->RenameSnapshot(group, oldName, newText)) {
        // The tree shows the new name before the document is saved under it.
        selected->setText(0, newText);
        MarkModified();
        SaveDocument();
        return true;
    }
    AfxMessageBox(QStringLiteral("Failed to Rename the Snapshot.. A Snapshot with the Same Name Might Already Exists.."));
    return false;
}
