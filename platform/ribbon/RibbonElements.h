#pragma once
// The ribbon's elements: buttons (with drop-down sub-items), check boxes,
// combo boxes with item data, labels and separators. They are plain model
// objects in the arrays of a panel (or of a button's sub-items); the ribbon
// bar draws them and keeps the drawing in step when a setter changes one.

#include <QIcon>
#include <QList>
#include <QString>

#include <cstdint>

class CMFCRibbonBar;
class CMFCRibbonPanel;

using DWORD_PTR = std::uintptr_t;

class CMFCRibbonBaseElement {
public:
    explicit CMFCRibbonBaseElement(int id = 0, const QString& text = QString());
    CMFCRibbonBaseElement(const CMFCRibbonBaseElement&) = delete;
    CMFCRibbonBaseElement& operator=(const CMFCRibbonBaseElement&) = delete;
    virtual ~CMFCRibbonBaseElement();

    // Name of the element's class, as the add-in placement tells combo boxes apart.
    virtual QString GetRuntimeClassName() const { return QStringLiteral("CMFCRibbonBaseElement"); }

    int GetID() const { return m_nID; }
    QString GetText() const { return m_strText; }
    void SetText(const QString& text);
    QString GetDescription() const { return m_strDescription; }
    void SetDescription(const QString& text);
    QString GetToolTipText() const { return m_strToolTip; }
    void SetToolTipText(const QString& text);
    QString GetKeys() const { return m_strKeys; }
    void SetKeys(const QString& keys) { m_strKeys = keys; }

    // Icon: a picture of its own (add-in elements) or a named one
    // ("std:SP_..." for a style's standard picture, ":/..." for a resource).
    QIcon GetIcon() const { return m_Icon; }
    QString GetIconName() const { return m_strIconName; }
    void SetIconName(const QString& name) { m_strIconName = name; }
    bool IsAlwaysLarge() const { return m_bAlwaysLarge; }
    void SetAlwaysLarge(bool large) { m_bAlwaysLarge = large; }

    // State set by the update handlers.
    bool IsDisabled() const { return m_bDisabled; }
    void SetEnabled(bool enabled);
    bool IsChecked() const { return m_nCheck != 0; }
    void SetCheck(int check);
    bool IsRadio() const { return m_bRadio; }
    void SetRadio(bool on);
    // Whether an update handler ever gave the element a radio mark: then it
    // is drawn as one of a group of choices, marked or not.
    bool IsRadioChoice() const { return m_bRadioChoice; }

    bool IsSeparator() const { return GetRuntimeClassName() == QLatin1String("CMFCRibbonSeparator"); }

    // Sub-items of a drop-down (buttons only; empty otherwise), owned.
    const QList<CMFCRibbonBaseElement*>& GetSubItems() const { return m_arSubItems; }
    bool HasMenu() const { return !m_arSubItems.isEmpty(); }

    // This element or the first of its sub-items with the id.
    virtual CMFCRibbonBaseElement* FindByID(int id);

    CMFCRibbonPanel* GetParentPanel() const { return m_pParentPanel; }
    void SetParentPanel(CMFCRibbonPanel* panel) { m_pParentPanel = panel; }
    // The bar that draws the element (set when the bar lays itself out).
    void SetParentRibbonBar(CMFCRibbonBar* bar);

protected:
    void NotifyChanged();

    int m_nID;
    QString m_strText;
    QString m_strDescription;
    QString m_strToolTip;
    QString m_strKeys;
    QIcon m_Icon;
    QString m_strIconName;
    bool m_bAlwaysLarge = false;
    bool m_bDisabled = false;
    int m_nCheck = 0;
    bool m_bRadio = false;
    bool m_bRadioChoice = false;
    QList<CMFCRibbonBaseElement*> m_arSubItems;
    CMFCRibbonPanel* m_pParentPanel = nullptr;
    CMFCRibbonBar* m_pRibbonBar = nullptr;
};

// A push button; with sub-items a drop-down. A drop-down whose own command
// runs when its face is clicked is a split button (default command).
class CMFCRibbonButton : public CMFCRibbonBaseElement {
public:
    explicit CMFCRibbonButton(int id = 0, const QString& text = QString(), const QIcon& icon = QIcon());
    QString GetRuntimeClassName() const override { return QStringLiteral("CMFCRibbonButton"); }

    // Takes ownership; index -1 appends.
    void AddSubItem(CMFCRibbonBaseElement* item, int index = -1);

    bool IsDefaultCommand() const { return m_bDefaultCommand; }
    void SetDefaultCommand(bool on) { m_bDefaultCommand = on; }

private:
    bool m_bDefaultCommand = false;
};

class CMFCRibbonCheckBox : public CMFCRibbonButton {
public:
    explicit CMFCRibbonCheckBox(int id = 0, const QString& text = QString());
    QString GetRuntimeClassName() const override { return QStringLiteral("CMFCRibbonCheckBox"); }
};

// A combo box whose items carry a data word. The list never holds two items
// with the same text.
class CMFCRibbonComboBox : public CMFCRibbonButton {
public:
    CMFCRibbonComboBox(int id = 0, bool hasEditBox = false, int width = -1, const QString& label = QString());
    QString GetRuntimeClassName() const override { return QStringLiteral("CMFCRibbonComboBox"); }

    // Index of the new item, or the index of the item that already has the text.
    int AddItem(const QString& text, DWORD_PTR data = 0);
    // Empties the list, the selection and the shown text.
    void RemoveAllItems();
    int GetCount() const { return int(m_Items.size()); }
    QString GetItem(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int FindItem(const QString& text) const;

    int GetCurSel() const { return m_nCurSel; }
    // False (selection unchanged) for an index outside the list.
    bool SelectItem(int index);
    bool SelectItem(const QString& text);
    QString GetEditText() const { return m_strEdit; }

    bool HasEditBox() const { return m_bHasEditBox; }
    int GetWidth() const { return m_nWidth; }

private:
    struct Item {
        QString text;
        DWORD_PTR data;
    };
    QList<Item> m_Items;
    int m_nCurSel = -1;
    QString m_strEdit;
    bool m_bHasEditBox;
    int m_nWidth;
};

class CMFCRibbonLabel : public CMFCRibbonBaseElement {
public:
    explicit CMFCRibbonLabel(const QString& text) : CMFCRibbonBaseElement(0, text) {}
    QString GetRuntimeClassName() const override { return QStringLiteral("CMFCRibbonLabel"); }
};

class CMFCRibbonSeparator : public CMFCRibbonBaseElement {
public:
    CMFCRibbonSeparator() = default;
    QString GetRuntimeClassName() const override { return QStringLiteral("CMFCRibbonSeparator"); }
};
