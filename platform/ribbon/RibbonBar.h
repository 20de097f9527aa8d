#pragma once
// The ribbon bar: the model (ordered arrays of categories, the application
// menu, the elements at the right end of the tab row, the quick access
// elements) and the widget that draws it. Clicks become commands routed by
// id (CCommandRouter); at idle time the bar asks the update handlers for the
// state of every element it shows. Callers that rearrange the arrays call
// RecalcLayout to see the new order drawn.

#include "platform/ribbon/RibbonCategory.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CCommandRouter;
class CRibbonKeyTips;
class QAction;
class QBoxLayout;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

class CMFCRibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit CMFCRibbonBar(QWidget* parent = nullptr);
    ~CMFCRibbonBar() override;


    // Categories (tabs), in order.
    CMFCRibbonCategory* AddCategory(const QString& name);
    // Removes and deletes the category at index; false when there is none.
    bool RemoveCategory(int index);
    int GetCategoryCount() const { return int(m_arCategories.size()); }
    CMFCRibbonCategory* GetCategory(int index) const;
    int GetCategoryIndex(const CMFCRibbonCategory* category) const;
    QList<CMFCRibbonCategory*>& CategoriesArray() { return m_arCategories; }
    void ShowCategory(int index, bool show = true);

    CMFCRibbonCategory* GetActiveCategory() const { return m_pActiveCategory; }
    // False when the category is not one of the bar's visible categories.
    bool SetActiveCategory(CMFCRibbonCategory* category);

    // The application button's menu: the main category's first panel.
    CMFCRibbonMainPanel* GetMainPanel() const;
    void SetApplicationButtonText(const QString& text);

    // Elements at the right end of the tab row and of the quick access bar; owned.
    void AddToTabs(CMFCRibbonBaseElement* element);
    const QList<CMFCRibbonBaseElement*>& GetTabElements() const { return m_arTabElements; }
    void AddToQuickAccess(CMFCRibbonBaseElement* element);
    const QList<CMFCRibbonBaseElement*>& GetQuickAccessElements() const { return m_arQuickAccess; }
    // Replaces the quick access elements by buttons for the commands with
    // these ids, text and picture taken from the bar's own element of each
    // (an id no element has is left out), and lays the bar out again.
    void SetQuickAccessCommands(const QList<int>& ids);
    QList<int> GetQuickAccessCommands() const;

    // The first element with the id: application menu, tab-row elements,
    // quick access bar (unless excluded), then the categories (only the
    // visible ones unless told otherwise).
    CMFCRibbonBaseElement* FindByID(int id, bool bVisibleOnly = true, bool bExcludeQAT = false) const;
    // Every category, panel, element and sub-item's element with an id, in order.
    QList<CMFCRibbonBaseElement*> GetAllElements() const;

    // Draws the arrays as they now stand.
    void RecalcLayout();
    // Empties the whole model (before a description is loaded).
    void RemoveAllCategories();

    bool IsMinimized() const { return m_bMinimized; }
    void ToggleMinimizeState();
    void SetWindows7Look(bool on, bool bRecalc = true);
    void EnableToolTips(bool enable, bool descriptions);
    void EnableKeyTips(bool enable);
    // Key tips (Alt pressed and released in the bar's window).
    CRibbonKeyTips* KeyTips() const { return m_pKeyTips; }

    // Asks the update handlers for every element shown (idle time, before a menu opens).
    void UpdateCommandStates();

    // Entries that the owner adds to the drop-down of the element with the id
    // each time it opens, below the element's own sub-items (the open windows
    // of the "Windows" button). The entries added last time are removed first.
    using MenuExtender = std::function<void(QMenu* menu)>;
    void SetMenuExtender(int id, MenuExtender extender);
    // The id under which an extender adds entries to the application menu.
    static constexpr int kApplicationMenu = -1;

    // The owner's tool tip for an element's command id, asked before the
    // element's own texts are used; no value means "use the element's".
    using ToolTipProvider = std::function<std::optional<QString>(int id)>;
    void SetToolTipProvider(ToolTipProvider provider) { m_ToolTipProvider = std::move(provider); }
    // Told the command id of an element whose tool tip is about to show
    // (a button, check box or combo box of a page, or a menu entry).
    using ToolTipShownHandler = std::function<void(int id)>;
    void SetToolTipShownHandler(ToolTipShownHandler handler) { m_ToolTipShown = std::move(handler); }

    // Sees every event of the bar's own window after the bar has handled it.
    using EventObserver = std::function<void(QEvent* e)>;
    void SetEventObserver(EventObserver observer) { m_EventObserver = std::move(observer); }

    // Widgets and menu entries drawing an element (tests drive them with input events).
    QWidget* ElementWidget(int id) const;
    QAction* ElementAction(int id) const;
    QTabBar* TabBar() const { return m_pTabs; }
    QToolButton* ApplicationButton() const { return m_pAppButton; }

    // Called by the model.
    void ElementChanged(CMFCRibbonBaseElement* element);
    void ElementDestroyed(CMFCRibbonBaseElement* element);

    // Runs the element's command.
    void ExecuteElement(CMFCRibbonBaseElement* element);

    // The element a widget or menu entry of the bar stands for; null for any other.
    static CMFCRibbonBaseElement* ElementOfView(const QObject* view);

signals:
    void activeCategoryChanged(int index);
    void minimizeStateChanged(bool minimized);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class CRibbonKeyTips;

    void BuildTabRow();
    QWidget* BuildCategoryPage(CMFCRibbonCategory* category);
    QWidget* BuildPanel(CMFCRibbonPanel* panel);
    QWidget* BuildElement(CMFCRibbonBaseElement* element, bool large, QWidget* parent);
    QMenu* BuildMenu(const QList<CMFCRibbonBaseElement*>& items, QWidget* parent, int ownerId = 0);
    void ExtendMenu(QMenu* menu, int ownerId);
    void AddMenuItems(QMenu* menu, const QList<CMFCRibbonBaseElement*>& items);
    void SyncView(CMFCRibbonBaseElement* element);
    void UpdateElements(const QList<CMFCRibbonBaseElement*>& elements);
    void UpdateMenu(QMenu* menu);
    QIcon ResolveIcon(const CMFCRibbonBaseElement* element) const;
    QString ToolTipFor(const CMFCRibbonBaseElement* element) const;
    void ForgetViews();
    void OnTabChanged(int tabIndex);
    void ShowPagesForMinimizedState();

    CCommandRouter* m_pRouter;
    QList<CMFCRibbonCategory*> m_arCategories;
    CMFCRibbonCategory* m_pMainCategory;
    CMFCRibbonCategory* m_pActiveCategory = nullptr;
    QList<CMFCRibbonBaseElement*> m_arTabElements;
    QList<CMFCRibbonBaseElement*> m_arQuickAccess;
    QString m_strAppButton;
    bool m_bMinimized = false;
    bool m_bWindows7Look = false;
    bool m_bToolTips = true;
    bool m_bToolTipDescriptions = true;
    bool m_bKeyTips = true;
    bool m_bBuilding = false;

    QBoxLayout* m_pTabRow = nullptr;
    QToolButton* m_pAppButton = nullptr;
    QMenu* m_pAppMenu = nullptr;
    QWidget* m_pQuickAccess = nullptr;
    QTabBar* m_pTabs = nullptr;
    QWidget* m_pTabElementsArea = nullptr;
    QStackedWidget* m_pPages = nullptr;
    QList<CMFCRibbonCategory*> m_TabCategories;
    QHash<const CMFCRibbonBaseElement*, QPointer<QObject>> m_Views;
    QHash<int, MenuExtender> m_MenuExtenders;
    ToolTipProvider m_ToolTipProvider;
    ToolTipShownHandler m_ToolTipShown;
    EventObserver m_EventObserver;
    CRibbonKeyTips* m_pKeyTips = nullptr;
};
