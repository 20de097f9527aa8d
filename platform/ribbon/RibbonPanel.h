#pragma once
// A group of a ribbon category: a name and an ordered array of elements it
// owns. The array is open to callers that reorder it; the bar shows the new
// order at its next RecalcLayout. The application menu is a main panel: its
// elements are the menu's entries and its bottom elements the buttons under
// the menu (Exit).

#include "platform/ribbon/RibbonElements.h"

class CMFCRibbonCategory;

class CMFCRibbonPanel {
public:
    explicit CMFCRibbonPanel(const QString& name = QString());
    CMFCRibbonPanel(const CMFCRibbonPanel&) = delete;
    CMFCRibbonPanel& operator=(const CMFCRibbonPanel&) = delete;
    virtual ~CMFCRibbonPanel();

    QString GetName() const { return m_strName; }
    void SetName(const QString& name) { m_strName = name; }

    // Takes ownership.
    void Add(CMFCRibbonBaseElement* element);
    void Insert(CMFCRibbonBaseElement* element, int index);
    void RemoveAll();

    int GetCount() const { return int(m_arElements.size()); }
    CMFCRibbonBaseElement* GetElement(int index) const;
    QList<CMFCRibbonBaseElement*>& ElementsArray() { return m_arElements; }
    const QList<CMFCRibbonBaseElement*>& ElementsArray() const { return m_arElements; }

    CMFCRibbonBaseElement* FindByID(int id) const;

    void SetParentCategory(CMFCRibbonCategory* category) { m_pParent = category; }

protected:
    QString m_strName;
    QList<CMFCRibbonBaseElement*> m_arElements;
    CMFCRibbonCategory* m_pParent = nullptr;
};

class CMFCRibbonMainPanel : public CMFCRibbonPanel {
public:
    CMFCRibbonMainPanel() = default;
    ~CMFCRibbonMainPanel() override;

    void AddToBottom(CMFCRibbonBaseElement* element);
    const QList<CMFCRibbonBaseElement*>& GetBottomElements() const { return m_arBottom; }

    CMFCRibbonBaseElement* FindByID(int id) const;

private:
    QList<CMFCRibbonBaseElement*> m_arBottom;
};
