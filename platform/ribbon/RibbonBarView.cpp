// Drawing of the ribbon bar: the widgets and menu entries that stand for the
// model's elements, rebuilt by RecalcLayout and kept in step by SyncView.

#include "platform/ribbon/RibbonBar.h"

#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonKeyTips.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

const char* const kElementProperty = "ribbonElement";
const char* const kExtraProperty = "ribbonMenuExtra";
constexpr int kSmallRows = 3;

QString PlainText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Large buttons carry their label on two lines, as a ribbon does.
QString TwoLines(const QString& text)
{
    if (text.size() < 10 || !text.contains(QLatin1Char(' ')))
        return text;
    const int middle = int(text.size()) / 2;
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && (best < 0 || qAbs(i - middle) < qAbs(best - middle)))
            best = i;
    QString result = text;
    result[best] = QLatin1Char('\n');
    return result;
}

bool IsLargeButton(const CMFCRibbonBaseElement* element)
{
    return element->IsAlwaysLarge() && element->GetRuntimeClassName() == QLatin1String("CMFCRibbonButton");
}

// A menu entry with a drop-down of its own whose face runs its own command
// ("Print" of the application menu): a click on the entry runs it, while
// resting on it opens the drop-down.
class CDefaultCommandFilter : public QObject {
public:
    CDefaultCommandFilter(QMenu* menu, std::function<void(CMFCRibbonBaseElement*)> execute)
        : QObject(menu), m_Execute(std::move(execute))
    {
        setObjectName(QStringLiteral("RibbonDefaultCommandFilter"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonRelease)
            return false;
        // The open drop-down takes the mouse, so the release over the entry
        // may reach the drop-down rather than the menu that holds the entry.
        const QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        QAction* action = nullptr;
        for (QWidget* w = qobject_cast<QMenu*>(watched); auto* menu = qobject_cast<QMenu*>(w);
             w = menu->parentWidget())
            if (menu->isVisible() && menu->geometry().contains(global)) {
                action = menu->actionAt(menu->mapFromGlobal(global));
                break;
            }
        if (!action || !action->menu() || !action->isEnabled())
            return false;
        const QVariant v = action->property(kElementProperty);
        auto* button = v.isValid() ? dynamic_cast<CMFCRibbonButton*>(
                                         reinterpret_cast<CMFCRibbonBaseElement*>(v.value<quintptr>()))
                                   : nullptr;
        if (!button || !button->IsDefaultCommand())
            return false;
        // The whole chain of menus closes, as after any chosen entry.
        for (QWidget* w = qobject_cast<QMenu*>(watched); auto* open = qobject_cast<QMenu*>(w);
             w = open->parentWidget())
            open->hide();
        m_Execute(button);
        return true;
    }

private:
    std::function<void(CMFCRibbonBaseElement*)> m_Execute;
};

} // namespace

void CMFCRibbonBar::ForgetViews()
{
    for (auto it = m_Views.begin(); it != m_Views.end(); ++it) {
        QObject* view = it.value();
        if (!view)
            continue;
        view->disconnect();
        view->setProperty(kElementProperty, QVariant());
    }
    m_Views.clear();
}

void CMFCRibbonBar::RecalcLayout()
{
    // The tips stand on widgets about to go.
    if (m_pKeyTips)
        m_pKeyTips->End();
    m_bBuilding = true;
    ForgetViews();

    for (CMFCRibbonBaseElement* element : GetAllElements())
        element->SetParentRibbonBar(this);
    for (CMFCRibbonCategory* category : m_arCategories)
        for (CMFCRibbonPanel* panel : category->PanelsArray()) {
            panel->SetParentCategory(category);
            for (CMFCRibbonBaseElement* element : panel->ElementsArray())
                element->SetParentPanel(panel);
        }

    while (m_pPages->count() > 0) {
        QWidget* page = m_pPages->widget(0);
        m_pPages->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    while (m_pTabs->count() > 0)
        m_pTabs->removeTab(0);
    m_TabCategories.clear();

    BuildTabRow();

    for (CMFCRibbonCategory* category : m_arCategories) {
        if (!category->IsVisible())
            continue;
        m_TabCategories.append(category);
        m_pTabs->addTab(PlainText(category->GetName()));
        m_pPages->addWidget(BuildCategoryPage(category));
    }
    if (!m_pActiveCategory || !m_TabCategories.contains(m_pActiveCategory))
        m_pActiveCategory = m_TabCategories.isEmpty() ? nullptr : m_TabCategories.first();
    const int tab = int(m_TabCategories.indexOf(m_pActiveCategory));
    if (tab >= 0) {
        m_pTabs->setCurrentIndex(tab);
        m_pPages->setCurrentIndex(tab);
    }
    ShowPagesForMinimizedState();
    m_bBuilding = false;
    UpdateCommandStates();
    // A hidden tab bar takes its new tabs without asking for a new size, and
    // the row would keep the width of the old ones behind scroll arrows.
    m_pTabs->updateGeometry();
    m_pTabRow->invalidate();
    updateGeometry();
}

void CMFCRibbonBar::BuildTabRow()
{
    m_pAppButton->setText(m_strAppButton);
    if (m_pAppMenu) {
        // A command chosen from this very menu may be what lays the bar out again.
        m_pAppButton->setMenu(nullptr);
        m_pAppMenu->deleteLater();
    }
    QList<CMFCRibbonBaseElement*> menuItems = GetMainPanel()->ElementsArray();
    m_pAppMenu = BuildMenu(menuItems, this, kApplicationMenu);
    m_pAppMenu->setObjectName(QStringLiteral("RibbonApplicationMenu"));
    const QList<CMFCRibbonBaseElement*>& bottom = GetMainPanel()->GetBottomElements();
    if (!bottom.isEmpty()) {
        m_pAppMenu->addSeparator();
        AddMenuItems(m_pAppMenu, bottom);
    }
    m_pAppButton->setMenu(m_pAppMenu);

    const auto clearLayout = [](QWidget* area) {
        while (QLayoutItem* item = area->layout()->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    };
    clearLayout(m_pQuickAccess);
    for (CMFCRibbonBaseElement* element : m_arQuickAccess)
        m_pQuickAccess->layout()->addWidget(BuildElement(element, false, m_pQuickAccess));
    m_pQuickAccess->setVisible(!m_arQuickAccess.isEmpty());

    clearLayout(m_pTabElementsArea);
    for (CMFCRibbonBaseElement* element : m_arTabElements)
        m_pTabElementsArea->layout()->addWidget(BuildElement(element, false, m_pTabElementsArea));
}

QWidget* CMFCRibbonBar::BuildCategoryPage(CMFCRibbonCategory* category)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("RibbonPage"));
    page->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    for (CMFCRibbonPanel* panel : category->PanelsArray())
        layout->addWidget(BuildPanel(panel));
    layout->addStretch(1);
    return page;
}

QWidget* CMFCRibbonBar::BuildPanel(CMFCRibbonPanel* panel)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("RibbonPanel"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(4, 2, 4, 1);
    outer->setSpacing(1);
    auto* content = new QHBoxLayout;
    content->setSpacing(3);
    outer->addLayout(content, 1);

    QVBoxLayout* column = nullptr;
    QWidget* first = nullptr; // the column's first element
    int rows = 0;
    const auto closeColumn = [&] {
        // A button alone in its column (an add-in's one command in its group)
        // stands the column's full height: it is drawn and takes clicks over
        // the whole of the group's face, not just over its line of text.
        if (column && rows == 1 && qobject_cast<QToolButton*>(first)) {
            column->setAlignment(first, {});
            first->setSizePolicy(first->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        } else if (column) {
            column->addStretch(1);
        }
        column = nullptr;
        first = nullptr;
        rows = 0;
    };
    for (CMFCRibbonBaseElement* element : panel->ElementsArray()) {
        if (element->IsSeparator()) {
            closeColumn();
            content->addWidget(BuildElement(element, false, frame));
            continue;
        }
        if (IsLargeButton(element)) {
            closeColumn();
            content->addWidget(BuildElement(element, true, frame), 0, Qt::AlignTop);
            continue;
        }
        if (!column || rows == kSmallRows) {
            closeColumn();
            column = new QVBoxLayout;
            column->setSpacing(1);
            content->addLayout(column);
        }
        QWidget* widget = BuildElement(element, false, frame);
        column->addWidget(widget, 0, Qt::AlignLeft);
        if (rows++ == 0)
            first = widget;
    }
    closeColumn();

    auto* label = new QLabel(PlainText(panel->GetName()), frame);
    label->setObjectName(QStringLiteral("RibbonPanelLabel"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(label);
    return frame;
}

QWidget* CMFCRibbonBar::BuildElement(CMFCRibbonBaseElement* element, bool large, QWidget* parent)
{
    const QString cls = element->GetRuntimeClassName();
    QWidget* widget = nullptr;
    QObject* view = nullptr;
    if (cls == QLatin1String("CMFCRibbonSeparator")) {
        auto* line = new QFrame(parent);
        line->setObjectName(QStringLiteral("RibbonSeparator"));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }
    if (cls == QLatin1String("CMFCRibbonLabel")) {
        auto* label = new QLabel(PlainText(element->GetText()), parent);
        widget = label;
        view = label;
    } else if (cls == QLatin1String("CMFCRibbonCheckBox")) {
        auto* check = new QCheckBox(element->GetText(), parent);
        check->setObjectName(QStringLiteral("RibbonCheckBox"));
        connect(check, &QCheckBox::clicked, check, [this, element] { ExecuteElement(element); });
        widget = check;
        view = check;
    } else if (auto* comboElement = dynamic_cast<CMFCRibbonComboBox*>(element)) {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        if (!comboElement->GetText().isEmpty())
            row->addWidget(new QLabel(PlainText(comboElement->GetText()), box));
        auto* combo = new QComboBox(box);
        combo->setObjectName(QStringLiteral("RibbonComboBox"));
        combo->setEditable(comboElement->HasEditBox());
        combo->setFixedWidth(comboElement->GetWidth());
        row->addWidget(combo);
        connect(combo, &QComboBox::activated, combo, [this, comboElement](int index) {
            comboElement->SelectItem(index);
            ExecuteElement(comboElement);
        });
        widget = box;
        view = combo;
    } else {
        auto* button = new QToolButton(parent);
        button->setObjectName(large ? QStringLiteral("RibbonLargeButton") : QStringLiteral("RibbonButton"));
        button->setAutoRaise(true);
        button->setProperty("large", large);
        if (large) {
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(32, 32));
            button->setMinimumWidth(48);
        } else {
            button->setIconSize(QSize(16, 16));
        }
        if (element->HasMenu() || m_MenuExtenders.contains(element->GetID())) {
            button->setMenu(BuildMenu(element->GetSubItems(), button, element->GetID()));
            auto* buttonElement = dynamic_cast<CMFCRibbonButton*>(element);
            button->setPopupMode(buttonElement && buttonElement->IsDefaultCommand() ? QToolButton::MenuButtonPopup
                                                                                     : QToolButton::InstantPopup);
        }
        connect(button, &QToolButton::clicked, button, [this, element] { ExecuteElement(element); });
        widget = button;
        view = button;
    }
    view->setProperty(kElementProperty, QVariant::fromValue(quintptr(element)));
    view->installEventFilter(this);
    m_Views.insert(element, view);
    SyncView(element);
    return widget;
}

QMenu* CMFCRibbonBar::BuildMenu(const QList<CMFCRibbonBaseElement*>& items, QWidget* parent, int ownerId)
{
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    menu->installEventFilter(this);
    // Menus are drawn on the list colours whatever the ribbon's own text
    // colour: marks and headings take the colour of the entries' text.
    QPalette palette = menu->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::Text));
        palette.setColor(group, QPalette::WindowText, palette.color(group, QPalette::Text));
    }
    menu->setPalette(palette);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, ownerId] {
        UpdateMenu(menu);
        ExtendMenu(menu, ownerId);
    });
    AddMenuItems(menu, items);
    return menu;
}

void CMFCRibbonBar::SetMenuExtender(int id, MenuExtender extender)
{
    if (extender)
        m_MenuExtenders.insert(id, std::move(extender));
    else
        m_MenuExtenders.remove(id);
}

void CMFCRibbonBar::ExtendMenu(QMenu* menu, int ownerId)
{
    for (QAction* action : menu->actions())
        if (action->property(kExtraProperty).toBool()) {
            menu->removeAction(action);
            if (action->parent() == menu)
                action->deleteLater();
        }
    const auto extender = m_MenuExtenders.constFind(ownerId);
    if (ownerId == 0 || extender == m_MenuExtenders.constEnd())
        return;
    const QList<QAction*> before = menu->actions();
    (*extender)(menu);
    for (QAction* action : menu->actions())
        if (!before.contains(action))
            action->setProperty(kExtraProperty, true);
}

void CMFCRibbonBar::AddMenuItems(QMenu* menu, const QList<CMFCRibbonBaseElement*>& items)
{
    if (!menu->findChild<QObject*>(QStringLiteral("RibbonDefaultCommandFilter"), Qt::FindDirectChildrenOnly))
        menu->installEventFilter(
            new CDefaultCommandFilter(menu, [this](CMFCRibbonBaseElement* element) { ExecuteElement(element); }));
    for (CMFCRibbonBaseElement* element : items) {
        const QString cls = element->GetRuntimeClassName();
        if (cls == QLatin1String("CMFCRibbonSeparator")) {
            menu->addSeparator();
            continue;
        }
        if (cls == QLatin1String("CMFCRibbonLabel")) {
            // A heading over the entries; as a widget, the menu is made wide
            // enough for the whole text.
            auto* heading = new QWidgetAction(menu);
            auto* label = new QLabel(PlainText(element->GetText()), menu);
            label->setObjectName(QStringLiteral("RibbonMenuLabel"));
            label->setContentsMargins(8, 3, 8, 3);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            QPalette palette = label->palette();
            palette.setColor(QPalette::Disabled, QPalette::WindowText, palette.color(QPalette::Active, QPalette::Text));
            label->setPalette(palette);
            heading->setDefaultWidget(label);
            heading->setEnabled(false);
            menu->addAction(heading);
            continue;
        }
        QAction* action = nullptr;
        if (element->HasMenu()) {
            QMenu* sub = menu->addMenu(element->GetText());
            sub->setToolTipsVisible(true);
            sub->installEventFilter(this);
            connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateMenu(sub); });
            AddMenuItems(sub, element->GetSubItems());
            action = sub->menuAction();
        } else {
            action = menu->addAction(element->GetText());
            connect(action, &QAction::triggered, action, [this, element] { ExecuteElement(element); });
        }
        action->setProperty(kElementProperty, QVariant::fromValue(quintptr(element)));
        m_Views.insert(element, action);
        SyncView(element);
    }
}

void CMFCRibbonBar::UpdateMenu(QMenu* menu)
{
    QList<CMFCRibbonBaseElement*> elements;
    for (QAction* action : menu->actions()) {
        const QVariant v = action->property(kElementProperty);
        if (!v.isValid())
            continue;
        auto* element = reinterpret_cast<CMFCRibbonBaseElement*>(v.value<quintptr>());
        if (m_Views.value(element) == action)
            elements.append(element);
    }
    UpdateElements(elements);
}

void CMFCRibbonBar::SyncView(CMFCRibbonBaseElement* element)
{
    QObject* view = m_Views.value(element);
    if (!view)
        return;
    const bool enabled = !element->IsDisabled();
    const QString tip = ToolTipFor(element);
    if (auto* action = qobject_cast<QAction*>(view)) {
        action->setText(element->GetText());
        action->setEnabled(enabled);
        // One of a group of choices shows a radio mark, set or not.
        if (element->IsRadioChoice() && !action->actionGroup())
            if (auto* menu = qobject_cast<QMenu*>(action->parent())) {
                auto* group = menu->findChild<QActionGroup*>(QStringLiteral("RibbonRadioGroup"),
                                                             Qt::FindDirectChildrenOnly);
                if (!group) {
                    group = new QActionGroup(menu);
                    group->setObjectName(QStringLiteral("RibbonRadioGroup"));
                    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
                }
                group->addAction(action);
            }
        action->setCheckable(element->IsChecked() || element->IsRadio() || element->IsRadioChoice());
        action->setChecked(element->IsChecked() || element->IsRadio());
        action->setIcon(ResolveIcon(element));
        action->setToolTip(tip);
        return;
    }
    auto* widget = qobject_cast<QWidget*>(view);
    if (!widget)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        auto* model = static_cast<CMFCRibbonComboBox*>(element);
        combo->setEnabled(enabled);
        QSignalBlocker block(combo);
        bool same = combo->count() == model->GetCount();
        for (int i = 0; same && i < combo->count(); ++i)
            same = combo->itemText(i) == model->GetItem(i);
        if (!same) {
            combo->clear();
            for (int i = 0; i < model->GetCount(); ++i)
                combo->addItem(model->GetItem(i));
        }
        combo->setCurrentIndex(model->GetCurSel());
        if (combo->isEditable())
            combo->setEditText(model->GetEditText());
        if (combo->width() != model->GetWidth())
            combo->setFixedWidth(model->GetWidth());
        combo->setToolTip(tip);
        return;
    }
    widget->setEnabled(enabled);
    widget->setToolTip(tip);
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setText(element->GetText());
        check->setChecked(element->IsChecked());
    } else if (auto* button = qobject_cast<QToolButton*>(widget)) {
        const bool large = button->property("large").toBool();
        const QIcon icon = ResolveIcon(element);
        const bool inTabRow = button->parentWidget() == m_pTabElementsArea;
        if (inTabRow && !icon.isNull()) {
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else if (!large) {
            button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        }
        button->setText(large ? TwoLines(element->GetText()) : element->GetText());
        button->setIcon(icon);
        button->setCheckable(element->IsChecked() || element->IsRadio());
        button->setChecked(element->IsChecked() || element->IsRadio());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(PlainText(element->GetText()));
    }
}

void CMFCRibbonBar::ElementChanged(CMFCRibbonBaseElement* element)
{
    if (m_Views.contains(element))
        SyncView(element);
}

void CMFCRibbonBar::ElementDestroyed(CMFCRibbonBaseElement* element)
{
    QObject* view = m_Views.take(element);
    if (!view)
        return;
    view->disconnect();
    view->setProperty(kElementProperty, QVariant());
    if (auto* widget = qobject_cast<QWidget*>(view))
        widget->setEnabled(false);
    else if (auto* action = qobject_cast<QAction*>(view))
        action->setEnabled(false);
}

CMFCRibbonBaseElement* CMFCRibbonBar::ElementOfView(const QObject* view)
{
    const QVariant v = view ? view->property(kElementProperty) : QVariant();
    return v.isValid() ? reinterpret_cast<CMFCRibbonBaseElement*>(v.value<quintptr>()) : nullptr;
}

QWidget* CMFCRibbonBar::ElementWidget(int id) const
{
    for (auto it = m_Views.begin(); it != m_Views.end(); ++it)
        if (it.key()->GetID() == id)
            if (auto* widget = qobject_cast<QWidget*>(it.value()))
                return widget;
    return nullptr;
}

QAction* CMFCRibbonBar::ElementAction(int id) const
{
    for (auto it = m_Views.begin(); it != m_Views.end(); ++it)
        if (it.key()->GetID() == id)
            if (auto* action = qobject_cast<QAction*>(it.value()))
                return action;
    return nullptr;
}

QIcon CMFCRibbonBar::ResolveIcon(const CMFCRibbonBaseElement* element) const
{
    if (!element->GetIcon().isNull())
        return element->GetIcon();
    const QString name = element->GetIconName();
    if (name.isEmpty())
        return QIcon();
    if (name.startsWith(QLatin1String("std:"))) {
        const QMetaEnum e = QMetaEnum::fromType<QStyle::StandardPixmap>();
        bool ok = false;
        const int value = e.keyToValue(name.mid(4).toLatin1().constData(), &ok);
        return ok ? style()->standardIcon(QStyle::StandardPixmap(value)) : QIcon();
    }
    if (name.startsWith(QLatin1Char(':')))
        return QIcon(name);
    return QIcon::fromTheme(name);
}

QString CMFCRibbonBar::ToolTipFor(const CMFCRibbonBaseElement* element) const
{
    if (!m_bToolTips)
        return QString();
    if (m_ToolTipProvider && element->GetID() != 0)
        if (std::optional<QString> tip = m_ToolTipProvider(element->GetID()))
            return *tip;
    QString title = element->GetToolTipText();
    if (title.isEmpty())
        title = PlainText(element->GetText());
    if (title.isEmpty())
        title = element->GetDescription();
    const QString description = m_bToolTipDescriptions ? element->GetDescription() : QString();
    if (description.isEmpty() || description == title)
        return title;
    return QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), description.toHtmlEscaped());
}

bool CMFCRibbonBar::event(QEvent* e)
{
    if (!m_EventObserver)
        return QWidget::event(e);
    // A copy: handling the event may delete the bar (a deferred delete).
    const EventObserver observer = m_EventObserver;
    const bool result = QWidget::event(e);
    observer(e);
    return result;
}

bool CMFCRibbonBar::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::ToolTip || !m_ToolTipShown)
        return QWidget::eventFilter(watched, e);
    QObject* view = watched;
    if (auto* menu = qobject_cast<QMenu*>(watched))
        view = menu->actionAt(static_cast<QHelpEvent*>(e)->pos());
    const QVariant v = view ? view->property(kElementProperty) : QVariant();
    if (v.isValid()) {
        const auto* element = reinterpret_cast<const CMFCRibbonBaseElement*>(v.value<quintptr>());
        if (m_Views.value(element) == view && element->GetID() != 0)
            m_ToolTipShown(element->GetID());
    }
    return QWidget::eventFilter(watched, e);
}
