#include "platform/ribbon/RibbonBar.h"

#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonKeyTips.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void AppendWithSubItems(QList<CMFCRibbonBaseElement*>& out, CMFCRibbonBaseElement* element)
{
    out.append(element);
    for (CMFCRibbonBaseElement* sub : element->GetSubItems())
        AppendWithSubItems(out, sub);
}

void AppendPanel(QList<CMFCRibbonBaseElement*>& out, const CMFCRibbonPanel* panel)
{
    for (CMFCRibbonBaseElement* element : panel->ElementsArray())
        AppendWithSubItems(out, element);
    if (auto* main = dynamic_cast<const CMFCRibbonMainPanel*>(panel))
        for (CMFCRibbonBaseElement* element : main->GetBottomElements())
            AppendWithSubItems(out, element);
}

} // namespace

CMFCRibbonBar::CMFCRibbonBar(QWidget* parent)
    : QWidget(parent), m_pRouter(&CCommandRouter::Instance()), m_pMainCategory(new CMFCRibbonCategory),
      m_strAppButton(QStringLiteral("File"))
{
    setObjectName(QStringLiteral("RibbonBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_pMainCategory->AddPanel(new CMFCRibbonMainPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tabRowWidget = new QWidget(this);
    tabRowWidget->setObjectName(QStringLiteral("RibbonTabRow"));
    tabRowWidget->setAttribute(Qt::WA_StyledBackground, true);
    m_pTabRow = new QHBoxLayout(tabRowWidget);
    m_pTabRow->setContentsMargins(2, 2, 4, 0);
    m_pTabRow->setSpacing(4);
    layout->addWidget(tabRowWidget);

    m_pAppButton = new QToolButton(tabRowWidget);
    m_pAppButton->setObjectName(QStringLiteral("RibbonAppButton"));
    m_pAppButton->setPopupMode(QToolButton::InstantPopup);
    m_pAppButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pTabRow->addWidget(m_pAppButton);

    m_pQuickAccess = new QWidget(tabRowWidget);
    m_pQuickAccess->setObjectName(QStringLiteral("RibbonQuickAccess"));
    auto* qatLayout = new QHBoxLayout(m_pQuickAccess);
    qatLayout->setContentsMargins(0, 0, 0, 0);
    qatLayout->setSpacing(1);
    m_pTabRow->addWidget(m_pQuickAccess);

    m_pTabs = new QTabBar(tabRowWidget);
    m_pTabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_pTabs->setDrawBase(false);
    m_pTabs->setExpanding(false);
    m_pTabs->setDocumentMode(true);
    m_pTabRow->addWidget(m_pTabs);
    m_pTabRow->addStretch(1);

    m_pTabElementsArea = new QWidget(tabRowWidget);
    m_pTabElementsArea->setObjectName(QStringLiteral("RibbonTabElements"));
    auto* tabElementsLayout = new QHBoxLayout(m_pTabElementsArea);
    tabElementsLayout->setContentsMargins(0, 0, 0, 0);
    tabElementsLayout->setSpacing(2);
    m_pTabRow->addWidget(m_pTabElementsArea);

    m_pPages = new QStackedWidget(this);
    m_pPages->setObjectName(QStringLiteral("RibbonPages"));
    layout->addWidget(m_pPages);

    connect(m_pTabs, &QTabBar::currentChanged, this, &CMFCRibbonBar::OnTabChanged);
    // A minimised ribbon shows the page of a clicked tab until a command runs.
    connect(m_pTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (m_bMinimized)
            m_pPages->setVisible(index != m_pTabs->currentIndex() || !m_pPages->isVisible());
    });
    connect(m_pTabs, &QTabBar::tabBarDoubleClicked, this, [this](int) { ToggleMinimizeState(); });
    connect(m_pRouter, &CCommandRouter::idleUpdate, this, &CMFCRibbonBar::UpdateCommandStates);
    m_pKeyTips = new CRibbonKeyTips(this);
}

CMFCRibbonBar::~CMFCRibbonBar()
{
    delete m_pKeyTips;
    m_pKeyTips = nullptr;
    disconnect(m_pRouter, nullptr, this, nullptr);
    m_bBuilding = true;
    ForgetViews();
    // Elements unhook themselves from the bar as they go.
    qDeleteAll(m_arCategories);
    m_arCategories.clear();
    delete m_pMainCategory;
    qDeleteAll(m_arTabElements);
    qDeleteAll(m_arQuickAccess);
}

CMFCRibbonCategory* CMFCRibbonBar::AddCategory(const QString& name)
{
    auto* category = new CMFCRibbonCategory(name);
    m_arCategories.append(category);
    return category;
}

bool CMFCRibbonBar::RemoveCategory(int index)
{
    if (index < 0 || index >= m_arCategories.size())
        return false;
    CMFCRibbonCategory* category = m_arCategories.takeAt(index);
    if (m_pActiveCategory == category)
        m_pActiveCategory = nullptr;
    m_TabCategories.removeAll(category);
    delete category;
    RecalcLayout();
    return true;
}

CMFCRibbonCategory* CMFCRibbonBar::GetCategory(int index) const
{
    return index >= 0 && index < m_arCategories.size() ? m_arCategories[index] : nullptr;
}

int CMFCRibbonBar::GetCategoryIndex(const CMFCRibbonCategory* category) const
{
    for (int i = 0; i < m_arCategories.size(); ++i)
        if (m_arCategories[i] == category)
            return i;
    return -1;
}

void CMFCRibbonBar::ShowCategory(int index, bool show)
{
    CMFCRibbonCategory* category = GetCategory(index);
    if (!category || category->IsVisible() == show)
        return;
    category->SetVisible(show);
    RecalcLayout();
}

bool CMFCRibbonBar::SetActiveCategory(CMFCRibbonCategory* category)
{
    if (!category || GetCategoryIndex(category) < 0 || !category->IsVisible())
        return false;
    m_pActiveCategory = category;
    const int tab = int(m_TabCategories.indexOf(category));
    if (tab >= 0 && m_pTabs->currentIndex() != tab)
        m_pTabs->setCurrentIndex(tab); // OnTabChanged follows
    else if (tab >= 0)
        m_pPages->setCurrentIndex(tab);
    emit activeCategoryChanged(GetCategoryIndex(category));
    return true;
}

CMFCRibbonMainPanel* CMFCRibbonBar::GetMainPanel() const
{
    return dynamic_cast<CMFCRibbonMainPanel*>(m_pMainCategory->GetPanel(0));
}

void CMFCRibbonBar::SetApplicationButtonText(const QString& text)
{
    m_strAppButton = text;
    m_pAppButton->setText(text);
}

void CMFCRibbonBar::AddToTabs(CMFCRibbonBaseElement* element)
{
    if (element)
        m_arTabElements.append(element);
}

void CMFCRibbonBar::AddToQuickAccess(CMFCRibbonBaseElement* element)
{
    if (element)
        m_arQuickAccess.append(element);
}

void CMFCRibbonBar::SetQuickAccessCommands(const QList<int>& ids)
{
    QList<CMFCRibbonBaseElement*> buttons;
    for (int id : ids) {
        const CMFCRibbonBaseElement* source = FindByID(id, false, true);
        if (!source)
            continue;
        auto* button = new CMFCRibbonButton(id, source->GetText(), source->GetIcon());
        button->SetIconName(source->GetIconName());
        button->SetDescription(source->GetDescription());
        button->SetToolTipText(source->GetToolTipText());
        buttons.append(button);
    }
    m_bBuilding = true;
    ForgetViews();
    qDeleteAll(m_arQuickAccess);
    m_arQuickAccess = buttons;
    m_bBuilding = false;
    RecalcLayout();
}

QList<int> CMFCRibbonBar::GetQuickAccessCommands() const
{
    QList<int> ids;
    for (const CMFCRibbonBaseElement* element : m_arQuickAccess)
        ids.append(element->GetID());
    return ids;
}

CMFCRibbonBaseElement* CMFCRibbonBar::FindByID(int id, bool bVisibleOnly, bool bExcludeQAT) const
{
    if (id == 0)
        return nullptr;
    if (CMFCRibbonBaseElement* found = m_pMainCategory->FindByID(id))
        return found;
    for (CMFCRibbonBaseElement* element : m_arTabElements)
        if (CMFCRibbonBaseElement* found = element->FindByID(id))
            return found;
    if (!bExcludeQAT)
        for (CMFCRibbonBaseElement* element : m_arQuickAccess)
            if (CMFCRibbonBaseElement* found = element->FindByID(id))
                return found;
    for (const CMFCRibbonCategory* category : m_arCategories) {
        if (bVisibleOnly && !category->IsVisible())
            continue;
        if (CMFCRibbonBaseElement* found = category->FindByID(id))
            return found;
    }
    return nullptr;
}

QList<CMFCRibbonBaseElement*> CMFCRibbonBar::GetAllElements() const
{
    QList<CMFCRibbonBaseElement*> all;
    AppendPanel(all, GetMainPanel());
    for (CMFCRibbonBaseElement* element : m_arTabElements)
        AppendWithSubItems(all, element);
    for (CMFCRibbonBaseElement* element : m_arQuickAccess)
        AppendWithSubItems(all, element);
    for (const CMFCRibbonCategory* category : m_arCategories)
        for (const CMFCRibbonPanel* panel : category->PanelsArray())
            AppendPanel(all, panel);
    return all;
}

void CMFCRibbonBar::RemoveAllCategories()
{
    m_bBuilding = true;
    ForgetViews();
    qDeleteAll(m_arCategories);
    m_arCategories.clear();
    m_TabCategories.clear();
    m_pActiveCategory = nullptr;
    GetMainPanel()->RemoveAll();
    delete m_pMainCategory;
    m_pMainCategory = new CMFCRibbonCategory;
    m_pMainCategory->AddPanel(new CMFCRibbonMainPanel);
    qDeleteAll(m_arTabElements);
    m_arTabElements.clear();
    qDeleteAll(m_arQuickAccess);
    m_arQuickAccess.clear();
    m_bBuilding = false;
    RecalcLayout();
}

void CMFCRibbonBar::ToggleMinimizeState()
{
    m_bMinimized = !m_bMinimized;
    ShowPagesForMinimizedState();
    emit minimizeStateChanged(m_bMinimized);
}

void CMFCRibbonBar::ShowPagesForMinimizedState()
{
    m_pPages->setVisible(!m_bMinimized);
}

void CMFCRibbonBar::SetWindows7Look(bool on, bool bRecalc)
{
    if (m_bWindows7Look == on)
        return;
    m_bWindows7Look = on;
    setProperty("windows7Look", on);
    if (bRecalc)
        RecalcLayout();
}

void CMFCRibbonBar::EnableKeyTips(bool enable)
{
    m_bKeyTips = enable;
    if (!enable && m_pKeyTips)
        m_pKeyTips->End();
}

void CMFCRibbonBar::EnableToolTips(bool enable, bool descriptions)
{
    m_bToolTips = enable;
    m_bToolTipDescriptions = descriptions;
}

void CMFCRibbonBar::UpdateElements(const QList<CMFCRibbonBaseElement*>& elements)
{
    for (CMFCRibbonBaseElement* element : elements) {
        if (element->GetID() == 0 || element->IsSeparator())
            continue;
        CCmdUI ui(element->GetID());
        m_pRouter->Update(ui);
        if (ui.m_Enabled)
            element->SetEnabled(*ui.m_Enabled);
        if (ui.m_Check)
            element->SetCheck(*ui.m_Check);
        if (ui.m_Radio)
            element->SetRadio(*ui.m_Radio);
        if (ui.m_Text)
            element->SetText(*ui.m_Text);
    }
}

void CMFCRibbonBar::UpdateCommandStates()
{
    if (m_bBuilding)
        return;
    // Top-level elements of every category, so that switching tabs shows the
    // right state at once; drop-down items are asked when their menu opens.
    QList<CMFCRibbonBaseElement*> elements = m_arTabElements;
    elements += m_arQuickAccess;
    for (const CMFCRibbonCategory* category : m_arCategories) {
        if (!category->IsVisible())
            continue;
        for (const CMFCRibbonPanel* panel : category->PanelsArray())
            elements += panel->ElementsArray();
    }
    UpdateElements(elements);
}

void CMFCRibbonBar::ExecuteElement(CMFCRibbonBaseElement* element)
{
    if (!element || element->GetID() == 0 || element->IsDisabled())
        return;
    const int id = element->GetID();
    if (m_bMinimized)
        m_pPages->setVisible(false);
    m_pRouter->Execute(id);
    UpdateCommandStates();
    // The command may have removed the element; its widget (a check box that
    // toggled itself) shows the model's state again.
    if (m_Views.contains(element))
        SyncView(element);
}

void CMFCRibbonBar::OnTabChanged(int tabIndex)
{
    if (m_bBuilding || tabIndex < 0 || tabIndex >= m_TabCategories.size())
        return;
    m_pPages->setCurrentIndex(tabIndex);
    if (m_bMinimized)
        m_pPages->setVisible(true);
    if (m_pActiveCategory != m_TabCategories[tabIndex]) {
        m_pActiveCategory = m_TabCategories[tabIndex];
        emit activeCategoryChanged(GetCategoryIndex(m_pActiveCategory));
    }
}
