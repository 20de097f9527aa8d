#pragma once
// The property grid: top-level items (groups with their sub-items, or value
// items) shown as a two-column tree of labels and values, edited in place,
// with an optional header, a description area for the selected item, an
// alphabetic mode (all value items in one sorted list) and bold values for
// items whose value differs from the original one.
//
// A value that the user changes is handed to OnPropertyChanged, which emits
// PropertyChanged with the grid's control id: the registered change
// notification of the system's grid, as a signal.

#include "platform/propertygrid/MFCPropertyGridProperty.h"

#include <QFont>
#include <QHash>
#include <QWidget>

#include <vector>

class QLabel;
class QFrame;
class QTreeWidget;
class QTreeWidgetItem;

class CMFCPropertyGridCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CMFCPropertyGridCtrl(QWidget* parent = nullptr);
    ~CMFCPropertyGridCtrl() override;

    void SetDlgCtrlID(int id) { m_CtrlId = id; }
    int GetDlgCtrlID() const { return m_CtrlId; }

    // Appends a top-level item; the grid owns it. -1 when the item is null or
    // already in the grid. The item shows once the grid is laid out
    // (adjustLayout, AdjustLayout or a resize).
    int AddProperty(CMFCPropertyGridProperty* property, bool redraw = true, bool adjustLayout = true);
    // Removes and deletes every item.
    void RemoveAll();
    int GetPropertyCount() const { return static_cast<int>(m_Properties.size()); }
    CMFCPropertyGridProperty* GetProperty(int index) const;

    void EnableHeaderCtrl(bool enable = true, const QString& leftColumn = QStringLiteral("Property"),
                          const QString& rightColumn = QStringLiteral("Value"));
    bool IsHeaderCtrl() const { return m_Header; }
    void EnableDescriptionArea(bool enable = true);
    bool IsDescriptionArea() const { return m_DescriptionArea; }
    void SetVSDotNetLook(bool set = true);
    void MarkModifiedProperties(bool mark = true, bool redraw = true);
    void SetAlphabeticMode(bool set = true);
    bool IsAlphabeticMode() const { return m_Alphabetic; }
    // Expands or collapses every group; ignored in alphabetic mode.
    void ExpandAll(bool expand = true);

    // Rebuilds the shown tree from the items.
    void AdjustLayout();
    void RedrawWindow();
    void SetListFont(const QFont& font);

    CMFCPropertyGridProperty* GetCurSel() const;
    void SetCurSel(CMFCPropertyGridProperty* property);

    // Called for every value the user changed.
    virtual void OnPropertyChanged(CMFCPropertyGridProperty* property);

    // The colour editor's pop-up closes through this; a derived grid may keep
    // it from closing.
    virtual void CloseColorPopup();

    // What is shown, for the panes and their tests.
    QTreeWidget* GetTree() const { return m_Tree; }
    QTreeWidgetItem* FindTreeItem(const CMFCPropertyGridProperty* property) const;
    QRect GetValueRect(const CMFCPropertyGridProperty* property) const;
    QRect GetNameRect(const CMFCPropertyGridProperty* property) const;
    QString GetDescriptionName() const;
    QString GetDescriptionText() const;
    bool IsShownBold(const CMFCPropertyGridProperty* property) const;

    // Used by the items and the editors.
    void ForgetProperty(CMFCPropertyGridProperty* property);
    void CommitText(CMFCPropertyGridProperty* property, const QString& text);
    void CommitColor(CMFCPropertyGridProperty* property, uint32_t color);
    CMFCPropertyGridProperty* PropertyAt(const QTreeWidgetItem* item) const;

signals:
    void PropertyChanged(int controlId, CMFCPropertyGridProperty* property);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Labels take half of the list's width, values the rest.
    void SplitColumns(int width);
    void Rebuild();
    void AddTreeItems(CMFCPropertyGridProperty* property, QTreeWidgetItem* parentItem);
    QTreeWidgetItem* MakeTreeItem(CMFCPropertyGridProperty* property);
    void RefreshItem(CMFCPropertyGridProperty* property);
    void UpdateDescription();
    bool IsLive(const CMFCPropertyGridProperty* property) const;

    int m_CtrlId = 0;
    std::vector<CMFCPropertyGridProperty*> m_Properties;
    QHash<const CMFCPropertyGridProperty*, QTreeWidgetItem*> m_Items;
    QTreeWidget* m_Tree = nullptr;
    QFrame* m_DescFrame = nullptr;
    QLabel* m_DescName = nullptr;
    QLabel* m_DescText = nullptr;
    QString m_LeftColumn = QStringLiteral("Property");
    QString m_RightColumn = QStringLiteral("Value");
    bool m_Header = true;
    bool m_DescriptionArea = false;
    bool m_VSDotNetLook = false;
    bool m_MarkModified = false;
    bool m_Alphabetic = false;
};
