#include "platform/ribbon/RibbonCategory.h"

CMFCRibbonCategory::CMFCRibbonCategory(const QString& name) : m_strName(name) {}

CMFCRibbonCategory::~CMFCRibbonCategory()
{
    qDeleteAll(m_arPanels);
}

CMFCRibbonPanel* CMFCRibbonCategory::AddPanel(const QString& name)
{
    auto* panel = new CMFCRibbonPanel(name);
    AddPanel(panel);
    return panel;
}

void CMFCRibbonCategory::AddPanel(CMFCRibbonPanel* panel)
{
    if (!panel)
        return;
    panel->SetParentCategory(this);
    m_arPanels.append(panel);
}

CMFCRibbonPanel* CMFCRibbonCategory::GetPanel(int index) const
{
    return index >= 0 && index < m_arPanels.size() ? m_arPanels[index] : nullptr;
}

CMFCRibbonBaseElement* CMFCRibbonCategory::FindByID(int id) const
{
    for (CMFCRibbonPanel* panel : m_arPanels) {
        auto* main = dynamic_cast<CMFCRibbonMainPanel*>(panel);
        if (CMFCRibbonBaseElement* found = main ? main->FindByID(id) : panel->FindByID(id))
            return found;
    }
    return nullptr;
}
