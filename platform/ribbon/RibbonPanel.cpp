#include "platform/ribbon/RibbonPanel.h"

CMFCRibbonPanel::CMFCRibbonPanel(const QString& name) : m_strName(name) {}

CMFCRibbonPanel::~CMFCRibbonPanel()
{
    qDeleteAll(m_arElements);
}

void CMFCRibbonPanel::Add(CMFCRibbonBaseElement* element)
{
    Insert(element, int(m_arElements.size()));
}

void CMFCRibbonPanel::Insert(CMFCRibbonBaseElement* element, int index)
{
    if (!element)
        return;
    element->SetParentPanel(this);
    if (index < 0 || index > m_arElements.size())
        index = int(m_arElements.size());
    m_arElements.insert(index, element);
}

void CMFCRibbonPanel::RemoveAll()
{
    qDeleteAll(m_arElements);
    m_arElements.clear();
}

CMFCRibbonBaseElement* CMFCRibbonPanel::GetElement(int index) const
{
    return index >= 0 && index < m_arElements.size() ? m_arElements[index] : nullptr;
}

CMFCRibbonBaseElement* CMFCRibbonPanel::FindByID(int id) const
{
    for (CMFCRibbonBaseElement* element : m_arElements)
        if (CMFCRibbonBaseElement* found = element->FindByID(id))
            return found;
    return nullptr;
}

CMFCRibbonMainPanel::~CMFCRibbonMainPanel()
{
    qDeleteAll(m_arBottom);
}

void CMFCRibbonMainPanel::AddToBottom(CMFCRibbonBaseElement* element)
{
    if (!element)
        return;
    element->SetParentPanel(this);
    m_arBottom.append(element);
}

CMFCRibbonBaseElement* CMFCRibbonMainPanel::FindByID(int id) const
{
    if (CMFCRibbonBaseElement* found = CMFCRibbonPanel::FindByID(id))
        return found;
    for (CMFCRibbonBaseElement* element : m_arBottom)
        if (CMFCRibbonBaseElement* found = element->FindByID(id))
            return found;
    return nullptr;
}

