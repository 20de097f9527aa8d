#include "platform/ribbon/RibbonElements.h"

#include "platform/ribbon/RibbonBar.h"

CMFCRibbonBaseElement::CMFCRibbonBaseElement(int id, const QString& text) : m_nID(id), m_strText(text) {}

CMFCRibbonBaseElement::~CMFCRibbonBaseElement()
{
    if (m_pRibbonBar)
        m_pRibbonBar->ElementDestroyed(this);
    qDeleteAll(m_arSubItems);
}

void CMFCRibbonBaseElement::SetText(const QString& text)
{
    if (text == m_strText)
        return;
    m_strText = text;
    NotifyChanged();
}

void CMFCRibbonBaseElement::SetDescription(const QString& text)
{
    m_strDescription = text;
    NotifyChanged();
}

void CMFCRibbonBaseElement::SetToolTipText(const QString& text)
{
    m_strToolTip = text;
    NotifyChanged();
}

void CMFCRibbonBaseElement::SetEnabled(bool enabled)
{
    if (m_bDisabled == !enabled)
        return;
    m_bDisabled = !enabled;
    NotifyChanged();
}

void CMFCRibbonBaseElement::SetCheck(int check)
{
    if (m_nCheck == check)
        return;
    m_nCheck = check;
    NotifyChanged();
}

void CMFCRibbonBaseElement::SetRadio(bool on)
{
    if (m_bRadio == on && m_bRadioChoice)
        return;
    m_bRadio = on;
    m_bRadioChoice = true;
    NotifyChanged();
}

CMFCRibbonBaseElement* CMFCRibbonBaseElement::FindByID(int id)
{
    if (m_nID == id && id != 0)
        return this;
    for (CMFCRibbonBaseElement* sub : m_arSubItems) {
        if (CMFCRibbonBaseElement* found = sub->FindByID(id))
            return found;
    }
    return nullptr;
}

void CMFCRibbonBaseElement::SetParentRibbonBar(CMFCRibbonBar* bar)
{
    m_pRibbonBar = bar;
    for (CMFCRibbonBaseElement* sub : m_arSubItems)
        sub->SetParentRibbonBar(bar);
}

void CMFCRibbonBaseElement::NotifyChanged()
{
    if (m_pRibbonBar)
        m_pRibbonBar->ElementChanged(this);
}

CMFCRibbonButton::CMFCRibbonButton(int id, const QString& text, const QIcon& icon) : CMFCRibbonBaseElement(id, text)
{
    m_Icon = icon;
}

void CMFCRibbonButton::AddSubItem(CMFCRibbonBaseElement* item, int index)
{
    if (!item)
        return;
    item->SetParentPanel(m_pParentPanel);
    item->SetParentRibbonBar(m_pRibbonBar);
    if (index < 0 || index > m_arSubItems.size())
        m_arSubItems.append(item);
    else
        m_arSubItems.insert(index, item);
    NotifyChanged();
}

CMFCRibbonCheckBox::CMFCRibbonCheckBox(int id, const QString& text) : CMFCRibbonButton(id, text) {}

CMFCRibbonComboBox::CMFCRibbonComboBox(int id, bool hasEditBox, int width, const QString& label)
    : CMFCRibbonButton(id, label), m_bHasEditBox(hasEditBox), m_nWidth(width > 0 ? width : 108)
{
}

int CMFCRibbonComboBox::AddItem(const QString& text, DWORD_PTR data)
{
    const int existing = FindItem(text);
    if (existing >= 0)
        return existing;
    m_Items.append({text, data});
    NotifyChanged();
    return int(m_Items.size()) - 1;
}

void CMFCRibbonComboBox::RemoveAllItems()
{
    m_Items.clear();
    m_nCurSel = -1;
    m_strEdit.clear();
    NotifyChanged();
}

QString CMFCRibbonComboBox::GetItem(int index) const
{
    return index >= 0 && index < m_Items.size() ? m_Items[index].text : QString();
}

DWORD_PTR CMFCRibbonComboBox::GetItemData(int index) const
{
    return index >= 0 && index < m_Items.size() ? m_Items[index].data : 0;
}

int CMFCRibbonComboBox::FindItem(const QString& text) const
{
    for (int i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].text == text)
            return i;
    return -1;
}

bool CMFCRibbonComboBox::SelectItem(int index)
{
    if (index < 0 || index >= m_Items.size())
        return false;
    if (m_nCurSel != index || m_strEdit != m_Items[index].text) {
        m_nCurSel = index;
        m_strEdit = m_Items[index].text;
        NotifyChanged();
    }
    return true;
}

bool CMFCRibbonComboBox::SelectItem(const QString& text)
{
    return SelectItem(FindItem(text));
}
