#pragma once
// One item of the property grid: a group that holds sub-items, or a value item
// with a label, a typed value, a description and optionally a list of options.
// Values are doubles, 32-bit integers, booleans or texts (the kinds the panes
// use); file, folder and colour items derive from this class.
//
// The value's text form while it is shown and typed follows the grid's rules:
// a double as "%lf" (six decimals), an integer in decimal, a boolean as "True"
// or "False"; typed text is read back by kind (TextToVar).

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

class CMFCPropertyGridCtrl;

class CMFCPropertyGridProperty {
public:
    enum class Kind { Group, Value, File, Folder, Colour };

    // A group: a label and no value.
    explicit CMFCPropertyGridProperty(const QString& groupName, uint64_t data = 0, bool isValueList = false);
    // A value item. A boolean value gets the options "True" and "False" and
    // cannot be typed.
    CMFCPropertyGridProperty(const QString& name, const QVariant& value, const QString& description = {},
                             uint64_t data = 0);
    virtual ~CMFCPropertyGridProperty();

    CMFCPropertyGridProperty(const CMFCPropertyGridProperty&) = delete;
    CMFCPropertyGridProperty& operator=(const CMFCPropertyGridProperty&) = delete;

    virtual Kind GetKind() const { return m_IsGroup ? Kind::Group : Kind::Value; }
    bool IsGroup() const { return m_IsGroup; }

    QString GetName() const { return m_Name; }
    QString GetDescription() const { return m_Description; }
    void SetDescription(const QString& description) { m_Description = description; }

    QVariant GetValue() const { return m_Value; }
    // Sets the value keeping its kind where the new value converts to it.
    virtual void SetValue(const QVariant& value);
    // True when the value differs from the original one (shown bold when the
    // grid marks modified values).
    bool IsModified() const { return m_Modified; }

    // Sub-items (groups only). False when this item is not a group or already
    // holds that very object; on success the group owns the item.
    bool AddSubItem(CMFCPropertyGridProperty* item);
    int GetSubItemsCount() const { return static_cast<int>(m_SubItems.size()); }
    CMFCPropertyGridProperty* GetSubItem(int index) const;
    CMFCPropertyGridProperty* GetParent() const { return m_Parent; }

    // Options offered in a drop-down list. With insertUnique an option whose
    // text is already there is not added again (false is returned).
    bool AddOption(const QString& option, bool insertUnique = true);
    int GetOptionCount() const { return static_cast<int>(m_Options.size()); }
    QStringList GetOptions() const { return m_Options; }

    // Whether the value may be typed (option lists and buttons still work).
    void AllowEdit(bool allow = true) { m_AllowEdit = allow; }
    bool IsAllowEdit() const { return m_AllowEdit; }

    // Items with a button beside the value (file, folder and colour items,
    // and derived items that answer true) get it in their editor; a click
    // reaches OnClickButton unless the grid handles the kind itself.
    virtual bool HasButton() const { return false; }
    virtual void OnClickButton(const QPoint& point) { (void)point; }

    void Expand(bool expand = true) { m_Expanded = expand; }
    bool IsExpanded() const { return m_Expanded; }


    // The text the grid shows for the value.
    virtual QString FormatProperty() const;
    // Reads a typed text into the value by the value's kind; false when the
    // kind takes no text.
    virtual bool TextToVar(const QString& text);

    // The grid's own reading of typed numbers, exposed for the panes' tests.
    static double ReadLeadingDouble(const QString& text);
    static int32_t ReadLeadingInt(const QString& text);

protected:
    void UpdateModified();

private:
    friend class CMFCPropertyGridCtrl;
    void SetOwnerList(CMFCPropertyGridCtrl* owner);

    QString m_Name;
    QString m_Description;
    QVariant m_Value;
    QVariant m_OriginalValue;
    bool m_IsGroup = false;
    bool m_AllowEdit = true;
    bool m_Expanded = true;
    bool m_Modified = false;
    QStringList m_Options;
    std::vector<CMFCPropertyGridProperty*> m_SubItems;
    CMFCPropertyGridProperty* m_Parent = nullptr;
    CMFCPropertyGridCtrl* m_Owner = nullptr;
};
