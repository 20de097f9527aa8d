#include "platform/ribbon/RibbonKeyTips.h"

#include "platform/ribbon/KeyTipAssigner.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Dark text on a light face with a frame, whatever the look: the badges
// stand over the ribbon's own colours and must stay readable on all of them.
const char* const kBadgeStyle = "QLabel#RibbonKeyTip { background: #FBFBF4; color: #1B1B1B;"
                                " border: 1px solid #5A5A5A; border-radius: 2px; padding: 0px 3px; }";
const char* const kDisabledBadgeStyle = "QLabel#RibbonKeyTip { background: #F2F2F2; color: #666666;"
                                        " border: 1px solid #9A9A9A; border-radius: 2px; padding: 0px 3px; }";

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// The character a key press types as a tip, upper-cased; empty for any
// other key or a press with a command modifier.
QString TipCharacter(const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    const QString text = key->text();
    if (text.size() == 1 && text[0].isLetterOrNumber())
        return text.toUpper();
    if ((key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) || (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9))
        return QString(QChar(key->key()));
    return QString();
}

} // namespace

CRibbonKeyTips::CRibbonKeyTips(CMFCRibbonBar* bar) : QObject(bar), m_pBar(bar)
{
    qApp->installEventFilter(this);
}

CRibbonKeyTips::~CRibbonKeyTips()
{
    ClearBadges();
}

QStringList CRibbonKeyTips::ShownKeys() const
{
    QStringList keys;
    for (const Badge& badge : m_Badges)
        if (badge.label && badge.label->isVisible())
            keys << badge.keys;
    return keys;
}

bool CRibbonKeyTips::OwnsReceiver(QObject* receiver) const
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return false;
    if (m_Level == Level::Menu)
        for (const QPointer<QMenu>& menu : m_Menus)
            if (menu && widget->window() == menu)
                return true;
    return m_pBar->m_bKeyTips && m_pBar->isVisible() && widget->window() == m_pBar->window() &&
           !QApplication::activePopupWidget() && !QApplication::activeModalWidget();
}

bool CRibbonKeyTips::eventFilter(QObject* watched, QEvent* e)
{
    if (m_bDispatching)
        return false;
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return OwnsReceiver(watched) && HandleKey(e);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
        m_bAltPending = false;
        if (m_Level != Level::Off)
            End(false);
        return false;
    case QEvent::Show:
        // A drop-down opened by a tip gets its badges once it stands on screen.
        if (m_Level == Level::Menu && !m_Menus.isEmpty() && watched == m_Menus.last() && m_Badges.isEmpty())
            ShowMenu(m_Menus.last());
        return false;
    case QEvent::Hide:
        // Closed by a click or by the window losing focus.
        if (m_Level == Level::Menu)
            for (const QPointer<QMenu>& menu : std::as_const(m_Menus))
                if (menu == watched) {
                    End();
                    break;
                }
        return false;
    case QEvent::WindowDeactivate:
        m_bAltPending = false;
        if (m_Level != Level::Off && watched == m_pBar->window() && !QApplication::activePopupWidget())
            End();
        return false;
    case QEvent::ApplicationStateChange:
        m_bAltPending = false;
        if (m_Level != Level::Off && QGuiApplication::applicationState() != Qt::ApplicationActive)
            End();
        return false;
    default:
        return false;
    }
}

bool CRibbonKeyTips::HandleKey(QEvent* e)
{
    auto* key = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::ShortcutOverride) {
        // While tips are shown, their letters and Escape are the tips' own.
        if (m_Level == Level::Off || (key->key() != Qt::Key_Escape && TipCharacter(key).isEmpty()))
            return false;
        e->accept();
        return true;
    }
    if (key->key() == Qt::Key_Alt) {
        if (key->isAutoRepeat())
            return m_Level != Level::Off;
        if (e->type() == QEvent::KeyPress) {
            m_bAltPending = (key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) == Qt::NoModifier;
            return false;
        }
        // Alt pressed and released with nothing in between toggles the tips.
        if (!m_bAltPending)
            return false;
        m_bAltPending = false;
        if (m_Level == Level::Off)
            ShowTabRow();
        else
            End();
        return true;
    }
    if (e->type() != QEvent::KeyPress) {
        return false;
    }
    if (!IsModifierKey(key->key()))
        m_bAltPending = false;
    if (m_Level == Level::Off || IsModifierKey(key->key()))
        return false;
    if (key->key() == Qt::Key_Escape) {
        if (m_strTyped.isEmpty()) {
            Back();
            return true;
        }
        // Half a two-character tip typed: the level's tips show again.
        m_strTyped.clear();
        for (const Badge& badge : std::as_const(m_Badges))
            if (badge.label)
                badge.label->show();
        return true;
    }
    const QString ch = TipCharacter(key);
    if (ch.isEmpty()) {
        // Any other key leaves key-tip mode and does what it always does.
        End(false);
        return false;
    }
    Type(ch);
    return true;
}

void CRibbonKeyTips::Type(const QString& ch)
{
    const QString typed = m_strTyped + ch;
    const Badge* exact = nullptr;
    int matches = 0;
    for (const Badge& badge : std::as_const(m_Badges))
        if (badge.keys.startsWith(typed)) {
            ++matches;
            if (badge.keys == typed)
                exact = &badge;
        }
    if (matches == 0) {
        QApplication::beep();
        return;
    }
    if (exact) {
        m_strTyped.clear();
        if (!exact->enabled) {
            for (const Badge& badge : std::as_const(m_Badges))
                if (badge.label)
                    badge.label->show();
            QApplication::beep();
            return;
        }
        const std::function<void()> run = exact->run;
        run();
        return;
    }
    // The beginning of two-character tips: only those stay shown.
    m_strTyped = typed;
    for (const Badge& badge : std::as_const(m_Badges))
        if (badge.label)
            badge.label->setVisible(badge.keys.startsWith(typed));
}

void CRibbonKeyTips::Back()
{
    switch (m_Level) {
    case Level::Off:
        return;
    case Level::TabRow:
        End();
        return;
    case Level::Controls:
        if (m_bOpenedPages && m_pBar->m_bMinimized)
            m_pBar->m_pPages->setVisible(false);
        m_bOpenedPages = false;
        ShowTabRow();
        return;
    case Level::Menu:
        break;
    }
    // Escape closes the innermost drop-down the way the menu itself would.
    QPointer<QMenu> innermost = m_Menus.isEmpty() ? nullptr : m_Menus.takeLast();
    if (innermost && innermost->isVisible())
        Dispatch(innermost, Qt::Key_Escape);
    if (!m_Menus.isEmpty() && m_Menus.last()) {
        ShowMenu(m_Menus.last());
        return;
    }
    m_Menus.clear();
    if (m_MenuReturn == Level::Controls)
        ShowControls();
    else
        ShowTabRow();
}

void CRibbonKeyTips::End(bool closePage)
{
    ClearBadges();
    m_Menus.clear();
    m_strTyped.clear();
    if (m_bOpenedPages && closePage && m_pBar->m_bMinimized)
        m_pBar->m_pPages->setVisible(false);
    m_bOpenedPages = false;
    m_Level = Level::Off;
}

void CRibbonKeyTips::ClearBadges()
{
    for (Badge& badge : m_Badges)
        delete badge.label.data();
    m_Badges.clear();
    m_strTyped.clear();
}

void CRibbonKeyTips::ShowTabRow()
{
    ClearBadges();
    m_Level = Level::TabRow;
    QList<Badge> badges;
    if (m_pBar->m_pAppButton->isVisible()) {
        Badge app;
        app.text = m_pBar->m_strAppButton;
        app.owner = m_pBar;
        app.anchor = QRect(m_pBar->m_pAppButton->mapTo(m_pBar, QPoint()), m_pBar->m_pAppButton->size());
        app.run = [this] { OpenButtonMenu(m_pBar->m_pAppButton, Level::TabRow); };
        badges << app;
    }
    QTabBar* tabs = m_pBar->m_pTabs;
    for (int i = 0; i < m_pBar->m_TabCategories.size() && i < tabs->count(); ++i) {
        CMFCRibbonCategory* category = m_pBar->m_TabCategories[i];
        Badge tab;
        tab.text = category->GetName();
        tab.given = category->GetKeys();
        tab.owner = m_pBar;
        const QRect r = tabs->tabRect(i);
        tab.anchor = QRect(tabs->mapTo(m_pBar, r.topLeft()), r.size());
        tab.run = [this, category] {
            if (!m_pBar->m_TabCategories.contains(category) || !m_pBar->SetActiveCategory(category)) {
                End();
                return;
            }
            if (m_pBar->m_bMinimized && !m_pBar->m_pPages->isVisible()) {
                m_pBar->m_pPages->setVisible(true);
                m_bOpenedPages = true;
            }
            ShowControls();
        };
        badges << tab;
    }
    for (const QList<CMFCRibbonBaseElement*>* row : {&m_pBar->m_arTabElements, &m_pBar->m_arQuickAccess})
        for (CMFCRibbonBaseElement* element : *row) {
            Badge badge;
            if (ElementBadge(element, badge))
                badges << badge;
        }
    Present(badges);
}

void CRibbonKeyTips::ShowControls()
{
    ClearBadges();
    m_Level = Level::Controls;
    QList<Badge> badges;
    if (CMFCRibbonCategory* category = m_pBar->m_pActiveCategory)
        for (CMFCRibbonPanel* panel : category->PanelsArray())
            for (CMFCRibbonBaseElement* element : panel->ElementsArray()) {
                Badge badge;
                if (ElementBadge(element, badge)) {
                    QObject* view = m_pBar->m_Views.value(element);
                    auto* button = qobject_cast<QToolButton*>(view);
                    badge.centred = button && button->property("large").toBool();
                    if (badge.centred) {
                        // On the lower edge of a large button's picture: under
                        // the button would be on its group's caption.
                        badge.inside = true;
                        badge.anchor.setHeight(std::min(badge.anchor.height(), button->iconSize().height() + 6));
                    } else if (auto* check = qobject_cast<QCheckBox*>(view)) {
                        // Beside a check box's box, which shows its state.
                        QStyleOptionButton option;
                        option.initFrom(check);
                        const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
                        badge.anchor.setLeft(badge.anchor.left() + box.right() + 1);
                    }
                    badges << badge;
                }
            }
    Present(badges);
}

bool CRibbonKeyTips::ElementBadge(CMFCRibbonBaseElement* element, Badge& badge)
{
    const QString cls = element->GetRuntimeClassName();
    if (cls == QLatin1String("CMFCRibbonSeparator") || cls == QLatin1String("CMFCRibbonLabel"))
        return false;
    auto* view = qobject_cast<QWidget*>(m_pBar->m_Views.value(element));
    // A widget just laid out shows a moment later; one on a hidden page never.
    if (!view || !view->isVisibleTo(m_pBar))
        return false;
    // A combo box's label stands beside it: the tip covers both.
    QWidget* area = qobject_cast<QComboBox*>(view) ? view->parentWidget() : view;
    badge.text = element->GetText();
    badge.given = element->GetKeys();
    badge.fallback = element->GetToolTipText().isEmpty() ? element->GetDescription() : element->GetToolTipText();
    // A control without a label of its own (a combo box) goes by the caption
    // of its group, else by its id; never by the value it shows, so that its
    // letter, and the letters of the controls after it, stay put.
    if (badge.fallback.isEmpty())
        if (const CMFCRibbonPanel* panel = element->GetParentPanel())
            badge.fallback = panel->GetName();
    if (badge.fallback.isEmpty() && element->GetID() > 0)
        badge.fallback = QString::number(element->GetID());
    badge.owner = m_pBar;
    badge.anchor = QRect(area->mapTo(m_pBar, QPoint()), area->size());
    badge.enabled = view->isEnabled() && !element->IsDisabled();
    badge.run = [this, element] { RunElement(element); };
    return true;
}

void CRibbonKeyTips::RunElement(CMFCRibbonBaseElement* element)
{
    QObject* view = m_pBar->m_Views.value(element);
    if (auto* combo = qobject_cast<QComboBox*>(view)) {
        End(false);
        combo->setFocus(Qt::ShortcutFocusReason);
        combo->showPopup();
        return;
    }
    auto* button = qobject_cast<QToolButton*>(view);
    if (button && button->menu()) {
        OpenButtonMenu(button, m_Level);
        return;
    }
    End(false);
    m_pBar->ExecuteElement(element);
}

void CRibbonKeyTips::OpenButtonMenu(QToolButton* button, Level returnTo)
{
    QMenu* menu = button->menu();
    if (!menu) {
        End();
        return;
    }
    ClearBadges();
    m_Level = Level::Menu;
    m_MenuReturn = returnTo;
    m_Menus = {menu};
    // Where the button drops it down; the menu gets its badges as it shows.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    if (m_Level == Level::Menu && m_Badges.isEmpty() && menu->isVisible())
        ShowMenu(menu);
}

void CRibbonKeyTips::ShowMenu(QMenu* menu)
{
    ClearBadges();
    m_Level = Level::Menu;
    QList<Badge> badges;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || qobject_cast<QWidgetAction*>(action) ||
            action->text().isEmpty())
            continue;
        Badge badge;
        badge.text = action->text();
        if (const CMFCRibbonBaseElement* element = CMFCRibbonBar::ElementOfView(action))
            badge.given = element->GetKeys();
        badge.owner = menu;
        badge.anchor = menu->actionGeometry(action);
        badge.centred = false;
        badge.enabled = action->isEnabled();
        QPointer<QAction> entry(action);
        QPointer<QMenu> owner(menu);
        badge.run = [this, owner, entry] {
            if (owner && entry)
                ActivateMenuEntry(owner, entry);
            else
                End();
        };
        badges << badge;
    }
    Present(badges);
}

void CRibbonKeyTips::ActivateMenuEntry(QMenu* menu, QAction* action)
{
    menu->setActiveAction(action);
    if (QMenu* sub = action->menu()) {
        // Opened as the arrow key opens it, so that the sub-menu belongs to
        // the chain that a chosen entry closes.
        Dispatch(menu, menu->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right);
        if (!sub->isVisible()) {
            End();
            return;
        }
        m_Menus.append(sub);
        ShowMenu(sub);
        return;
    }
    // Chosen as Enter chooses it: the chain of menus closes, then it runs.
    End(false);
    Dispatch(menu, Qt::Key_Return);
}

void CRibbonKeyTips::Dispatch(QWidget* receiver, int key)
{
    QPointer<CRibbonKeyTips> self(this);
    m_bDispatching = true;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(receiver, &press);
    if (self)
        m_bDispatching = false;
}

void CRibbonKeyTips::Present(QList<Badge> badges)
{
    QList<CKeyTipAssigner::Source> sources;
    for (const Badge& badge : std::as_const(badges))
        sources.append({badge.given, badge.text, badge.fallback});
    const QStringList keys = CKeyTipAssigner::Assign(sources);
    for (qsizetype i = 0; i < badges.size(); ++i) {
        Badge& badge = badges[i];
        badge.keys = keys[i];
        if (!badge.owner)
            continue;
        auto* label = new QLabel(badge.keys, badge.owner);
        label->setObjectName(QStringLiteral("RibbonKeyTip"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QLatin1String(badge.enabled ? kBadgeStyle : kDisabledBadgeStyle));
        label->adjustSize();
        label->resize(qMax(label->width(), label->height()), label->height());
        const QRect& a = badge.anchor;
        // Centred tips hang from the target's lower edge, clear of its text.
        QPoint at = badge.centred ? QPoint(a.center().x() - label->width() / 2,
                                           badge.inside ? a.bottom() + 1 - label->height() : a.bottom() - 2)
                                  : QPoint(a.left() + 2, a.center().y() - label->height() / 2 + 2);
        // Kept inside the owner, so that a tip at an edge stays whole.
        const QSize room = badge.owner->size() - label->size();
        at.setX(qBound(0, at.x(), qMax(0, room.width())));
        at.setY(qBound(0, at.y(), qMax(0, room.height())));
        label->move(at);
        label->raise();
        label->show();
        badge.label = label;
    }
    m_Badges = badges;
}
