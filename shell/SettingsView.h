#pragma once
// The "File Settings View" pane: the snapshot groups and snapshots of one
// document as a tree under a root item. Its context menu, its toolbar's menu
// button and double-clicks create, rename, activate and delete groups and
// snapshots through the document's snapshot operations; the tree follows each
// operation that succeeded and the add-ins hear of every snapshot added,
// activated or deleted. The commands work on the tree's selected item; which
// of them are enabled follows the kind of item right-clicked last.

#include "platform/ribbon/CmdTarget.h"
#include "shell/GroupedTreePane.h"

#include <QPointer>

#include <ctime>
#include <functional>

class CTarvelinDoc;
class QMenu;
class QToolBar;
class QToolButton;

class CSettingsView : public CGroupedTreePane, public CCmdTarget {
    Q_OBJECT
public:
    enum {
        IDR_SNAPSHOT_MENU = 320,
        IDR_TOOLBAR = 171,
        ID_SNAPSHOT_MENU_BUTTON = 144,
        ID_TOOLBAR_CREATE_GROUP = 143,
        ID_SORTING_SORTBYACCESS = 145,
        ID_SNAPSHOT_CREATE_GROUP = 32844,
        ID_SNAPSHOT_REFRESH = 32845,
        ID_SNAPSHOT_DELETE_GROUP = 32846,
        ID_SNAPSHOT_CREATE_SNAPSHOT = 32847,
        ID_SNAPSHOT_DELETE_SNAPSHOT = 32848,
        ID_SNAPSHOT_DELETE_ALL = 32849,
        ID_SNAPSHOT_ACTIVATE = 32850,
        ID_SNAPSHOT_RENAME = 32854,
    };

    explicit CSettingsView(QWidget* parent = nullptr);
    ~CSettingsView() override;

    // Refills the tree from the document (none: only the root).
    void LoadFromDocument(CTarvelinDoc* doc);
    // The document whose snapshots the tree shows (not owned).
    CTarvelinDoc* Document() const { return m_pDocument; }
    void ForgetDocument() { m_pDocument = nullptr; }
    // Under the root, finds or inserts the group, then appends the snapshot.
    QTreeWidgetItem* AddSnapshotItem(const QString& group, const QString& snapshot)
    {
        return AddGroupedItem(group, snapshot);
    }
    // The item with that label, searched from the root down, gets the tree's
    // expand action (1 collapse, 2 expand, 3 toggle); nothing when none has it.
    void ExpandItem(const QString& label, int action) { CViewTree::Expand(Tree()->FindItemByText(label, RootItem()), action); }

    // Commands.
    void OnCreateGroup();
    void OnDeleteGroup();
    void OnCreateSnapshot();
    void OnActivateSnapshot();
    void OnDeleteSnapshot();
    void OnDeleteAllSnapshots();
    void OnRename();
    void OnRefresh();

    // The "Snapshot" menu (context menu and toolbar menu button).
    QMenu* SnapshotMenu() const { return m_pMenu; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    bool IsRootClicked() const { return m_bRootClicked; }
    bool IsGroupClicked() const { return m_bGroupClicked; }
    bool IsSnapshotClicked() const { return m_bSnapshotClicked; }

    // The clock of the generated group and snapshot names (tests fix it).
    static void SetClock(std::function<std::time_t()> clock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CSettingsViewLabelDelegate;

    void BuildMenuAndToolBar();
    void OnContextMenu(const QPoint& globalPos, bool fromKeyboard);
    // Enables the menu's items by the update rules.
    void UpdateMenu();
    // Starts the label edit of the item; its editor becomes the pane's.
    void EditLabel(QTreeWidgetItem* item);
    // The end of a label edit; true when the tree keeps the new text.
    bool OnEndLabelEdit(QTreeWidgetItem* item, QWidget* editor, const QString& newText);
    // The class library's save of the pane's document (Save As when it has no path).
    void SaveDocument();
    // A user's change through the pane: the document asks to be saved.
    void MarkModified();
    QString DocumentPath() const;
    static QString ParentText(QTreeWidgetItem* item);
    static QString Timestamp(const char* format);

    bool m_bRootClicked = false;
    bool m_bGroupClicked = false;
    bool m_bSnapshotClicked = false;
    // The editor of the label edit the pane itself started last; it is gone
    // once that edit has ended.
    QPointer<QWidget> m_pEditCtrl;
    bool m_bStartingEdit = false;
    CTarvelinDoc* m_pDocument = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QToolButton* m_pMenuButton = nullptr;
    QMenu* m_pMenu = nullptr;
};
