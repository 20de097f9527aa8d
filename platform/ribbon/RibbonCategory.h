#pragma once
// A ribbon tab: a name and an ordered array of panels it owns. Like the
// panel's elements, the array is open to callers that reorder it.

#include "platform/ribbon/RibbonPanel.h"

class CMFCRibbonCategory {
public:
    explicit CMFCRibbonCategory(const QString& name = QString());
    CMFCRibbonCategory(const CMFCRibbonCategory&) = delete;
    CMFCRibbonCategory& operator=(const CMFCRibbonCategory&) = delete;
    ~CMFCRibbonCategory();

    QString GetName() const { return m_strName; }
    void SetName(const QString& name) { m_strName = name; }
    QString GetKeys() const { return m_strKeys; }
    void SetKeys(const QString& keys) { m_strKeys = keys; }

    // Appends a new panel and returns it.
    CMFCRibbonPanel* AddPanel(const QString& name);
    // Takes ownership of a panel made elsewhere (the application menu's).
    void AddPanel(CMFCRibbonPanel* panel);
    int GetPanelCount() const { return int(m_arPanels.size()); }
    CMFCRibbonPanel* GetPanel(int index) const;
    QList<CMFCRibbonPanel*>& PanelsArray() { return m_arPanels; }
    const QList<CMFCRibbonPanel*>& PanelsArray() const { return m_arPanels; }

    CMFCRibbonBaseElement* FindByID(int id) const;

    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }

private:
    QString m_strName;
    QString m_strKeys;
    QList<CMFCRibbonPanel*> m_arPanels;
    bool m_bVisible = true;
};
