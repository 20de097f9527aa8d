// Key tips in the running frame: Alt and letters typed wherever the focus
// is in the window reach the ribbon's commands.
#include "FrameFixture.h"

#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonKeyTips.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>

namespace {

using Level = CRibbonKeyTips::Level;

class KeyTipsFrameTest : public FrameTest {
protected:
    // Keys go where the window system sends them: the open drop-down, else
    // the focus widget of the active window.
    static QWidget* KeyTarget()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    }
    static void Press(Qt::Key key) { QTest::keyClick(KeyTarget(), key); }

    QString KeysOf(const QString& text)
    {
        for (const CRibbonKeyTips::Badge& badge : Ribbon().KeyTips()->Badges())
            if (badge.text == text)
                return badge.keys;
        return QString();
    }
};

TEST_F(KeyTipsFrameTest, AltAndLettersFromTheDocumentAreaRunRibbonCommands)
{
    Make();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->findChild<QMdiArea*>()->setFocus();
    Idle();
    CRibbonKeyTips& tips = *Ribbon().KeyTips();

    Press(Qt::Key_Alt);
    ASSERT_EQ(tips.GetLevel(), Level::TabRow);
    EXPECT_EQ(tips.ShownKeys(), (QStringList{"F", "H", "B", "P", "S", "E", "T", "A"}));

    // Home, then "Operation Output Window": the pane goes and comes back.
    QDockWidget* output = frame->PaneDock(ID_VIEW_OUTPUTWND);
    ASSERT_FALSE(output->isHidden());
    Press(Qt::Key_H);
    ASSERT_EQ(tips.GetLevel(), Level::Controls);
    const QString key = KeysOf(QStringLiteral("Operation Output Window"));
    ASSERT_EQ(key, "O");
    Press(Qt::Key_O);
    EXPECT_TRUE(output->isHidden());
    EXPECT_EQ(tips.GetLevel(), Level::Off);
    EXPECT_FALSE(qobject_cast<QCheckBox*>(Ribbon().ElementWidget(ID_VIEW_OUTPUTWND))->isChecked());
    Press(Qt::Key_Alt);
    Press(Qt::Key_H);
    Press(Qt::Key_O);
    EXPECT_FALSE(output->isHidden());

    // The Style menu's entries by their mnemonics.
    Press(Qt::Key_Alt);
    Press(Qt::Key_T);
    ASSERT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    EXPECT_EQ(tips.ShownKeys(), (QStringList{"B", "L", "S", "A", "D"}));
    Press(Qt::Key_A);
    EXPECT_EQ(frame->GetAppLook(), 218);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 2000));

    // The application menu, then Escape twice and a click on the document area.
    Press(Qt::Key_Alt);
    Press(Qt::Key_F);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    const QStringList entries = tips.ShownKeys();
    EXPECT_EQ(entries.mid(0, 8), (QStringList{"N", "O", "S", "A", "P", "T", "C", "X"}));
    Press(Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(tips.GetLevel(), Level::TabRow);
    QWidget* area = frame->findChild<QMdiArea*>()->viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
    EXPECT_EQ(tips.GetLevel(), Level::Off);
    EXPECT_TRUE(Ribbon().findChildren<QLabel*>(QStringLiteral("RibbonKeyTip")).isEmpty());
}

} // namespace
