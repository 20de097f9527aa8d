#pragma once
// Key tips of the ribbon bar: pressing and releasing Alt in the bar's window
// puts a letter badge on the application button, each tab and the elements
// of the tab row; a tab's letter opens the tab and badges its controls; a
// control's letter runs it, and a drop-down or menu opens with badges on its
// entries. Escape goes back one level; a click, another key or the window
// losing focus ends key-tip mode. The letters are chosen per level by
// CKeyTipAssigner from the elements' keys and texts.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class CMFCRibbonBar;
class CMFCRibbonBaseElement;
class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

class CRibbonKeyTips : public QObject {
    Q_OBJECT
public:
    enum class Level { Off, TabRow, Controls, Menu };

    explicit CRibbonKeyTips(CMFCRibbonBar* bar);
    ~CRibbonKeyTips() override;

    Level GetLevel() const { return m_Level; }
    // The badges now shown, each with the widget it stands on.
    struct Badge {
        QString keys;            // the tip, chosen from the three texts below
        QString text;            // the target's text, '&' marking its mnemonic
        QString given;           // keys the description gives the target
        QString fallback;        // for a target whose text has no letter
        QPointer<QWidget> owner; // the bar, or the menu the entry belongs to
        QRect anchor;            // the target, in the owner's coordinates
        bool centred = true;     // centred under the target, or at its left
        bool inside = false;     // centred on the target's lower edge, within it
        bool enabled = true;
        std::function<void()> run;
        QPointer<QLabel> label;
    };
    const QList<Badge>& Badges() const { return m_Badges; }
    QStringList ShownKeys() const;

    void ShowTabRow();
    // Leaves key-tip mode; a minimised ribbon's page opened by a tip closes
    // again unless told otherwise.
    void End(bool closePage = true);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool OwnsReceiver(QObject* receiver) const;
    bool HandleKey(QEvent* e);
    void Type(const QString& ch);
    void Back();
    void ShowControls();
    void ShowMenu(QMenu* menu);
    void OpenButtonMenu(QToolButton* button, Level returnTo);
    void ActivateMenuEntry(QMenu* menu, QAction* action);
    void ClearBadges();
    void Present(QList<Badge> badges);
    bool ElementBadge(CMFCRibbonBaseElement* element, Badge& badge);
    void RunElement(CMFCRibbonBaseElement* element);
    void Dispatch(QWidget* receiver, int key);

    CMFCRibbonBar* m_pBar;
    Level m_Level = Level::Off;
    Level m_MenuReturn = Level::Off; // where Escape from the outermost menu goes
    QList<QPointer<QMenu>> m_Menus;  // the open drop-down and its open sub-menus
    QList<Badge> m_Badges;
    QString m_strTyped;
    bool m_bAltPending = false;
    bool m_bDispatching = false;
    bool m_bOpenedPages = false;
};
