// Key tips in the running frame: Alt and letters typed wherever the focus
// is in the window reach the ribbon's commands.
#include "FrameFixture.h"

#include "core/ExperimentInfo.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonElements.h"
#include "platform/ribbon/RibbonKeyTips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 60000));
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
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 60000));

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

// A control's letter comes from its label, never from what it shows: the
// experiment box and the controls after it keep their letters whether or not
// an experiment is chosen.
TEST_F(KeyTipsFrameTest, LettersStayPutWhenTheExperimentBoxChangesItsValue)
{
    Make();
    g_ExperimentList.Add("Select the Simulation Experiment", -2);
    g_ExperimentList.Add("Polygon Crystal Simulation", -1);
    frame->FillExperimentCombo();
    g_ExperimentList.RemoveAll();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 60000));
    frame->findChild<QMdiArea*>()->setFocus();
    Idle();
    CRibbonKeyTips& tips = *Ribbon().KeyTips();
    auto* combo = qobject_cast<QComboBox*>(Ribbon().ElementWidget(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_TRUE(combo);
    // The box's letter is the one of the badge standing on the box.
    auto studyLetters = [&] {
        Press(Qt::Key_Alt);
        Press(Qt::Key_S);
        EXPECT_EQ(tips.GetLevel(), Level::Controls);
        QString box;
        const QRect at(combo->mapTo(&Ribbon(), QPoint()), combo->size());
        for (const CRibbonKeyTips::Badge& badge : tips.Badges())
            if (badge.anchor.contains(at))
                box = badge.keys;
        return std::pair{box, tips.ShownKeys()};
    };

    const auto [boxBefore, before] = studyLetters();
    ASSERT_FALSE(boxBefore.isEmpty());
    const QString stop = KeysOf(QStringLiteral("Stop"));
    ASSERT_FALSE(stop.isEmpty());
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    // The frame chooses the experiment (without a document the box is
    // disabled for the user).
    auto* model = dynamic_cast<CMFCRibbonComboBox*>(Ribbon().FindByID(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_TRUE(model);
    model->SelectItem(1);
    Idle();
    ASSERT_EQ(combo->currentText(), "Polygon Crystal Simulation");

    const auto [boxAfter, after] = studyLetters();
    EXPECT_EQ(boxAfter, boxBefore);
    EXPECT_EQ(KeysOf(QStringLiteral("Stop")), stop);
    EXPECT_EQ(after, before);
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    EXPECT_EQ(tips.GetLevel(), Level::Off);
}

} // namespace
