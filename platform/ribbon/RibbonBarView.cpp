// Drawing of the ribbon bar: the widgets and menu entries that stand for the
// model's elements, rebuilt by RecalcLayout and kept in step by SyncView.

#include "platform/ribbon/RibbonBar.h"

#include "platform/ribbon/CommandRouter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaEnum>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kElementProperty = "ribbonElement";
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
    m_pAppMenu = BuildMenu(menuItems, this);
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
    int rows = 0;
    const auto closeColumn = [&] {
        if (column)
            column->addStretch(1);
        column = nullptr;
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
        column->addWidget(BuildElement(element, false, frame), 0, Qt::AlignLeft);
        ++rows;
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
        if (element->HasMenu()) {
            button->setMenu(BuildMenu(element->GetSubItems(), button));
            auto* buttonElement = dynamic_cast<CMFCRibbonButton*>(element);
            button->setPopupMode(buttonElement && buttonElement->IsDefaultCommand() ? QToolButton::MenuButtonPopup
                                                                                     : QToolButton::InstantPopup);
        }
        connect(button, &QToolButton::clicked, button, [this, element] { ExecuteElement(element); });
        widget = button;
        view = button;
    }
    view->setProperty(kElementProperty, QVariant::fromValue(quintptr(element)));
    m_Views.insert(element, view);
    SyncView(element);
    return widget;
}

QMenu* CMFCRibbonBar::BuildMenu(const QList<CMFCRibbonBaseElement*>& items, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    AddMenuItems(menu, items);
    return menu;
}

void CMFCRibbonBar::AddMenuItems(QMenu* menu, const QList<CMFCRibbonBaseElement*>& items)
{
    for (CMFCRibbonBaseElement* element : items) {
        const QString cls = element->GetRuntimeClassName();
        if (cls == QLatin1String("CMFCRibbonSeparator")) {
            menu->addSeparator();
            continue;
        }
        if (cls == QLatin1String("CMFCRibbonLabel")) {
            menu->addSection(PlainText(element->GetText()));
            continue;
        }
        QAction* action = nullptr;
        if (element->HasMenu()) {
            QMenu* sub = menu->addMenu(element->GetText());
            sub->setToolTipsVisible(true);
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
        action->setCheckable(element->IsChecked() || element->IsRadio());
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
