// Key tips of the ribbon: the letters chosen per level, and the bar driven
// with Alt, letters, Escape and clicks.
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/KeyTipAssigner.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonDescription.h"
#include "platform/ribbon/RibbonKeyTips.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace {

using Level = CRibbonKeyTips::Level;

// Tests key tip assignment and the ribbon's key tip mode. CKeyTipAssigner::Assign is checked on
// its own: a given key comes first, then an '&' mnemonic, then the first free character of the
// text, the fallback text and the alphabet, and on crowded levels longer tips that never begin
// with another tip. The fixture loads a ribbon description into a shown CMFCRibbonBar, makes
// itself the router's frame target, and maps a set of command ids to a lambda that records each
// run in executed. Tests then press Alt, letters and Escape and check the level, the badges shown
// and the commands run. Keys go to the open drop-down while there is one, since a popup takes the
// keyboard while it is shown.
QStringList Assign(const QList<CKeyTipAssigner::Source>& sources)
{
    return CKeyTipAssigner::Assign(sources);
}

QList<CKeyTipAssigner::Source> Texts(const QStringList& texts)
{
    QList<CKeyTipAssigner::Source> out;
    // Each text becomes a source with no given key and no fallback; the fields go in the order
    // keys, text, fallback.
    for (const QString& t : texts)
        out.append({QString(), t, QString()});
    return out;
}

TEST(KeyTipAssignerTest, MnemonicsFirstThenFirstFreeLetterUniquePerLevel)
{
    struct Case {
        const char* name;
        QList<CKeyTipAssigner::Source> sources;
        QStringList expected;
    };
    // In the tab row Help finds H taken and takes E, and Style finds S taken and takes T; among
    // the last cases "3D View" finds D taken and takes V, and "42" falls back to 4 because it has
    // no letter.
    const std::vector<Case> cases = {
        {"application menu",
         Texts({"&New", "&Open...", "&Save", "Save &As...", "Print", "Se&ttings", "&Close", "E&xit"}),
         {"N", "O", "S", "A", "P", "T", "C", "X"}},
        {"tab row", Texts({"File", "Home", "Basic Setup", "Polygon Crystal Setup", "Study", "Help", "Style", "About"}),
         {"F", "H", "B", "P", "S", "E", "T", "A"}},
        {"a later mnemonic keeps its letter", Texts({"Stop", "&Start"}), {"T", "S"}},
        {"a clashing mnemonic falls back to the text", Texts({"&Save", "&Start"}), {"S", "T"}},
        {"'&&' is a literal ampersand", Texts({"A&&B", "Fish && &Chips"}), {"A", "C"}},
        {"given keys come first",
         {{"q", "Alpha", QString()}, {QString(), "&Quit", QString()}},
         {"Q", "U"}},
        {"no letter in the text: the fallback, then the alphabet",
         {{QString(), QString(), "Experiment"}, {QString(), "", QString()}, {QString(), "12", QString()}},
         {"E", "A", "1"}},
        {"all letters of the text taken", Texts({"Ab", "Ba", "Ab"}), {"A", "B", "C"}},
        {"letters before digits", Texts({"2D View", "3D View", "42"}), {"D", "V", "4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Assign(c.sources), c.expected) << c.name;
}

TEST(KeyTipAssignerTest, CrowdedLevelsGetPrefixFreeTipsInRangeHoweverManyItems)
{
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
    // Item counts on both sides of where tips grow longer (36 singles,
    // 36 * 36 pairs, 36 * 36 * 36 triples); the same text for all, a text of
    // their own, or given keys of two characters among them.
    enum class Texts { Same, Own, SomeGiven };
    // longest is the expected length of the longest tip: 36 items fit in single characters; once a
    // tip begins with a character, that character can no longer be a tip itself, so 1296 (36 × 36)
    // items still fit in pairs, while 1297 need a triple.
    const struct {
        int count;
        Texts texts;
        int longest;
    } cases[] = {
        {36, Texts::Same, 1},     {37, Texts::Same, 2},     {120, Texts::Own, 2},       {1295, Texts::Same, 2},
        {1296, Texts::Own, 2},    {1297, Texts::Same, 3},   {1297, Texts::SomeGiven, 3}, {1500, Texts::Own, 3},
        {46656, Texts::Same, 3},  {46657, Texts::Same, 4},
    };
    for (const auto& c : cases) {
        QList<CKeyTipAssigner::Source> sources;
        for (int i = 0; i < c.count; ++i) {
            CKeyTipAssigner::Source source;
            source.text = c.texts == Texts::Same ? QStringLiteral("Run") : QStringLiteral("Tab %1").arg(i);
            // Every hundredth item gets a two-character given key Q0 to Q9; with 1297 items that
            // is the 13 indices 0 to 1200, so Q0, Q1 and Q2 occur twice and cannot all be kept.
            if (c.texts == Texts::SomeGiven && i % 100 == 0)
                source.keys = QStringLiteral("Q%1").arg(i / 100 % 10);
            sources.append(source);
        }
        const QStringList tips = CKeyTipAssigner::Assign(sources);
        ASSERT_EQ(tips.size(), c.count);
        // A repeated tip makes the set smaller than the number of items.
        const QSet<QString> all(tips.begin(), tips.end());
        EXPECT_EQ(all.size(), c.count) << c.count << ": tips repeat";
        qsizetype longest = 0;
        for (const QString& tip : tips) {
            ASSERT_FALSE(tip.isEmpty()) << c.count;
            longest = std::max(longest, tip.size());
            for (const QChar ch : tip)
                ASSERT_TRUE(alphabet.contains(ch)) << c.count << ": " << tip.toStdString();
            // No shorter beginning of a tip may itself be a tip, or typing it would run that item
            // before the longer tip is complete.
            for (qsizetype len = 1; len < tip.size(); ++len)
                ASSERT_FALSE(all.contains(tip.left(len))) << c.count << ": " << tip.toStdString() << " begins another";
        }
        EXPECT_EQ(longest, c.longest) << c.count;
        // With fewer than 100 items that share a text, the first item still gets its text's first
        // letter, R.
        if (c.texts == Texts::Same && c.count < 100) {
            EXPECT_EQ(tips[0], "R") << c.count;
        }
    }
}

// Deriving from CCmdTarget lets the fixture be the frame target that the routed commands reach.
class KeyTipsTest : public ::testing::Test, public CCmdTarget {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(CRibbonDescription::Load(&bar, QStringLiteral(":/ribbon/ribbon307.xml"), &error))
            << error.toStdString();
        CCommandRouter::Instance().SetFrameTarget(this);
        // Only these ids are mapped; a button whose id nobody handles counts as disabled (see Fold
        // below), so this list decides which controls can run.
        for (int id : {ID_FILE_NEW, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_APP_EXIT, 32783, 32863, 57648, 216, 57664, 32806,
                       32807, 32808, ID_COMBO_SELECT_EXPERIMENT})
            MapCommand(id, [this, id] { executed.append(id); });
        bar.resize(1400, 140);
        bar.show();
        bar.activateWindow();
        // Losing activation ends key tip mode, so SetUp waits until the bar is the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&bar, 60000));
    }
    void TearDown() override
    {
        // A drop-down left open by a failed test would take the next test's keys.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        CCommandRouter::Instance().SetFrameTarget(nullptr);
    }

    CRibbonKeyTips& tips() { return *bar.KeyTips(); }

    // Where keys go: the open drop-down while there is one, else the bar.
    static QWidget* KeyTarget(QWidget* fallback)
    {
        QWidget* popup = QApplication::activePopupWidget();
        return popup ? popup : fallback;
    }
    void PressAlt() { QTest::keyClick(KeyTarget(&bar), Qt::Key_Alt); }
    void Press(Qt::Key key) { QTest::keyClick(KeyTarget(&bar), key); }

    // Null when no popup is open or the popup is not a QMenu.
    QMenu* OpenMenu() const { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    // The badges stand on the widgets they name and are on screen.
    void ExpectBadgesShownOn(QWidget* owner)
    {
        for (const CRibbonKeyTips::Badge& badge : tips().Badges()) {
            ASSERT_TRUE(badge.label);
            EXPECT_EQ(badge.label->parentWidget(), owner);
            EXPECT_TRUE(badge.label->isVisible());
            EXPECT_EQ(badge.label->text(), badge.keys);
            // The badge's rectangle must overlap its anchor, the rectangle of the item it names.
            EXPECT_TRUE(badge.label->geometry().intersects(badge.anchor)) << badge.keys.toStdString();
        }
    }

    CMFCRibbonBar bar;
    QList<int> executed;
};

TEST_F(KeyTipsTest, AltShowsTheTabRowATabsLetterItsControlsAndAControlsLetterRunsIt)
{
    PressAlt();
    EXPECT_EQ(tips().GetLevel(), Level::TabRow);
    EXPECT_EQ(tips().ShownKeys(), (QStringList{"F", "H", "B", "P", "S", "E", "T", "A"}));
    ExpectBadgesShownOn(&bar);

    // S picks Study from the tab row keys shown above.
    Press(Qt::Key_S); // Study
    EXPECT_EQ(tips().GetLevel(), Level::Controls);
    EXPECT_EQ(bar.GetActiveCategory()->GetName(), "Study");
    // Select View, Select the Visualization Model, the four checks, Recording
    // Settings, the experiment combo box, Start, Stop.
    const QStringList controls = tips().ShownKeys();
    EXPECT_EQ(controls.size(), 10) << controls.join(' ').toStdString();
    EXPECT_EQ(QSet<QString>(controls.begin(), controls.end()).size(), controls.size());
    ExpectBadgesShownOn(&bar);
    QString start;
    for (const CRibbonKeyTips::Badge& badge : tips().Badges())
        if (badge.text == "Start")
            start = badge.keys;
    ASSERT_EQ(start.size(), 1);

    // Qt::Key_A to Qt::Key_Z have the codes of the upper-case letters, so a tip's letter converts
    // straight to a key.
    Press(Qt::Key(start[0].unicode()));
    EXPECT_EQ(executed, (QList<int>{32783}));
    EXPECT_EQ(tips().GetLevel(), Level::Off);
    // Badges are QLabel children named RibbonKeyTip, and none may remain once the mode has ended.
    EXPECT_TRUE(bar.findChildren<QLabel*>(QStringLiteral("RibbonKeyTip")).isEmpty());

    // A combo box's letter opens its list.
    auto* combo = qobject_cast<QComboBox*>(bar.ElementWidget(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_TRUE(combo);
    // One item is added so the list has something to show when it opens.
    combo->addItem(QStringLiteral("Sphere"));
    PressAlt();
    Press(Qt::Key_S);
    QString comboKey;
    for (const CRibbonKeyTips::Badge& badge : tips().Badges())
        if (badge.text.isEmpty())
            comboKey = badge.keys;
    ASSERT_EQ(comboKey.size(), 1);
    Press(Qt::Key(comboKey[0].unicode()));
    EXPECT_EQ(tips().GetLevel(), Level::Off);
    EXPECT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 60000));
    combo->hidePopup();
    EXPECT_TRUE(QTest::qWaitFor([&] { return combo->hasFocus(); }, 60000)); // the list closed, the box keeps the keys
}

TEST_F(KeyTipsTest, DropDownsOpenWithBadgesOnTheirEntriesAndEscapeGoesBackOneLevel)
{
    PressAlt();
    Press(Qt::Key_F); // the application menu
    QMenu* appMenu = OpenMenu();
    ASSERT_TRUE(appMenu);
    EXPECT_EQ(tips().GetLevel(), Level::Menu);
    EXPECT_EQ(tips().ShownKeys(), (QStringList{"N", "O", "S", "A", "P", "T", "C", "X"}));
    ExpectBadgesShownOn(appMenu);

    // P in the application menu is Print, which opens a drop-down of its own while the application
    // menu stays open.
    Press(Qt::Key_P); // Print's own drop-down
    QMenu* print = OpenMenu();
    ASSERT_TRUE(print && print != appMenu);
    EXPECT_TRUE(appMenu->isVisible());
    EXPECT_EQ(tips().ShownKeys(), (QStringList{"Q", "V", "U"}));
    ExpectBadgesShownOn(print);

    Press(Qt::Key_Escape); // back to the application menu
    EXPECT_FALSE(print->isVisible());
    EXPECT_EQ(OpenMenu(), appMenu);
    EXPECT_EQ(tips().ShownKeys(), (QStringList{"N", "O", "S", "A", "P", "T", "C", "X"}));
    Press(Qt::Key_Escape); // back to the tab row
    EXPECT_FALSE(appMenu->isVisible());
    EXPECT_EQ(tips().GetLevel(), Level::TabRow);
    EXPECT_EQ(tips().ShownKeys().size(), 8);

    // A drop-down entry runs its command and closes the whole chain.
    Press(Qt::Key_F);
    Press(Qt::Key_P);
    // F, P, V goes from the tab row to the application menu, then to Print's drop-down, then to
    // its V entry, which runs ID_FILE_PRINT_PREVIEW.
    Press(Qt::Key_V);
    EXPECT_EQ(executed, (QList<int>{ID_FILE_PRINT_PREVIEW}));
    EXPECT_EQ(tips().GetLevel(), Level::Off);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !appMenu->isVisible() && !print->isVisible(); }, 60000));

    // The Style menu of the tab row; its entries carry their mnemonics.
    PressAlt();
    // T is the Style item of the tab row, which opens a menu instead of a page of controls.
    Press(Qt::Key_T);
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(tips().ShownKeys(), (QStringList{"B", "L", "S", "A", "D"}));
    Press(Qt::Key_L);
    EXPECT_EQ(executed, (QList<int>{ID_FILE_PRINT_PREVIEW, 216}));

    // A tab's drop-down button, and Escape from its menu back to the controls.
    PressAlt();
    Press(Qt::Key_S);
    QString selectView;
    for (const CRibbonKeyTips::Badge& badge : tips().Badges())
        if (badge.text == "Select View")
            selectView = badge.keys;
    ASSERT_EQ(selectView.size(), 1);
    // Select View opens a menu; Escape from it goes back to the Study controls, not to the tab
    // row.
    Press(Qt::Key(selectView[0].unicode()));
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(tips().ShownKeys(), (QStringList{"D", "V"}));
    Press(Qt::Key_Escape);
    EXPECT_EQ(tips().GetLevel(), Level::Controls);
    Press(Qt::Key_Escape);
    EXPECT_EQ(tips().GetLevel(), Level::TabRow);
    Press(Qt::Key_Escape);
    EXPECT_EQ(tips().GetLevel(), Level::Off);
    EXPECT_TRUE(bar.findChildren<QLabel*>(QStringLiteral("RibbonKeyTip")).isEmpty());
}

TEST_F(KeyTipsTest, AClickFocusLossAnotherKeyOrAltAgainEndsTheMode)
{
    // A click, wherever it lands.
    PressAlt();
    ASSERT_EQ(tips().GetLevel(), Level::TabRow);
    // The point (2, 2) lands in the tab bar's corner, and the mode must end whatever the click
    // hits.
    QTest::mouseClick(bar.TabBar(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(tips().GetLevel(), Level::Off);
    EXPECT_TRUE(bar.findChildren<QLabel*>(QStringLiteral("RibbonKeyTip")).isEmpty());

    // A click outside an open drop-down closes it and ends the mode.
    PressAlt();
    Press(Qt::Key_F);
    QMenu* menu = OpenMenu();
    ASSERT_TRUE(menu);
    // (-20, -20) lies outside the menu, so the click closes it without choosing an entry.
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 60000));
    EXPECT_EQ(tips().GetLevel(), Level::Off);
    EXPECT_TRUE(executed.isEmpty());

    // The window losing focus.
    PressAlt();
    Press(Qt::Key_H);
    ASSERT_EQ(tips().GetLevel(), Level::Controls);
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 60000));
    // The level changes only once activation has moved to the other window, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tips().GetLevel() == Level::Off; }, 60000));
    other.hide();
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar, 60000));

    // Alt again; a key that is no tip.
    PressAlt();
    // A second Alt while the tab row shows turns the mode off.
    PressAlt();
    EXPECT_EQ(tips().GetLevel(), Level::Off);
    PressAlt();
    // Down is no letter, and unlike the unknown letter Q further on it ends the mode.
    Press(Qt::Key_Down);
    EXPECT_EQ(tips().GetLevel(), Level::Off);

    // Alt held with another key (Alt+F4, Alt+Backspace) shows no tips.
    QTest::keyPress(&bar, Qt::Key_Alt);
    QTest::keyClick(&bar, Qt::Key_Backspace, Qt::AltModifier);
    QTest::keyRelease(&bar, Qt::Key_Alt);
    EXPECT_EQ(tips().GetLevel(), Level::Off);
    EXPECT_TRUE(executed.isEmpty());
}

TEST_F(KeyTipsTest, UnknownAndDisabledLettersDoNothingAndAddedControlsTakePart)
{
    // Controls that arrive later (as an add-in's do) get letters of their own.
    CMFCRibbonCategory* addin = bar.AddCategory(QStringLiteral("Optics Lab"));
    CMFCRibbonPanel* panel = addin->AddPanel(QStringLiteral("Lenses"));
    panel->Add(new CMFCRibbonButton(2024, QStringLiteral("Focus")));
    panel->Add(new CMFCRibbonButton(2025, QStringLiteral("Fold"))); // nobody handles it: disabled
    panel->Add(new CMFCRibbonCheckBox(32863, QStringLiteral("Show Beam")));
    bool focused = false;
    MapCommand(2024, [&] { focused = true; });
    // RecalcLayout makes widgets for the added tab, and the wait below lets them appear before Alt
    // is pressed.
    bar.RecalcLayout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.ElementWidget(2024) && bar.ElementWidget(ID_APP_ABOUT)->isVisible(); }));

    PressAlt();
    const QStringList row = tips().ShownKeys();
    ASSERT_EQ(row.size(), 9);
    // The new tab gets O, its first letter, because no built-in tab uses it.
    EXPECT_EQ(row[6], "O"); // "Optics Lab"
    Press(Qt::Key_Q);       // no such tip
    EXPECT_EQ(tips().GetLevel(), Level::TabRow);
    Press(Qt::Key_O);
    ASSERT_EQ(tips().GetLevel(), Level::Controls);
    // Focus takes F, Fold finds F taken and takes O, and Show Beam takes S.
    EXPECT_EQ(tips().ShownKeys(), (QStringList{"F", "O", "S"}));
    ExpectBadgesShownOn(&bar);
    // O is Fold, whose id has no handler: its badge is shown, but pressing it runs nothing and the
    // level stays.
    Press(Qt::Key_O); // disabled: the mode stays
    EXPECT_EQ(tips().GetLevel(), Level::Controls);
    EXPECT_TRUE(executed.isEmpty());
    Press(Qt::Key_S); // a check box runs its command
    EXPECT_EQ(executed, (QList<int>{32863}));
    PressAlt();
    Press(Qt::Key_O);
    Press(Qt::Key_F);
    EXPECT_TRUE(focused);

    // The description can switch key tips off.
    bar.EnableKeyTips(false);
    PressAlt();
    EXPECT_EQ(tips().GetLevel(), Level::Off);
}

TEST_F(KeyTipsTest, CrowdedTabsTakeTwoCharacterTipsTypedOneAfterTheOther)
{
    CMFCRibbonCategory* addin = bar.AddCategory(QStringLiteral("Many"));
    QList<int> ran;
    // Forty buttons are more than the 36 single characters, so some tips on this level take two
    // characters.
    for (int i = 0; i < 40; ++i) {
        CMFCRibbonPanel* panel = addin->AddPanel(QString());
        panel->Add(new CMFCRibbonButton(3000 + i, QStringLiteral("Go")));
        MapCommand(3000 + i, [&ran, i] { ran.append(i); });
    }
    bar.RecalcLayout();
    bar.SetActiveCategory(addin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.ElementWidget(3039) && bar.ElementWidget(3039)->isVisible(); }));

    PressAlt();
    Press(Qt::Key_M);
    ASSERT_EQ(tips().GetLevel(), Level::Controls);
    const QList<CRibbonKeyTips::Badge>& badges = tips().Badges();
    // The last badge belongs to button 3039, which records 39 when it runs.
    ASSERT_EQ(badges.size(), 40);
    const QString last = badges.last().keys;
    ASSERT_EQ(last.size(), 2);
    // Typing the first character of a two-character tip leaves the level unchanged and shows only
    // the tips that begin with it.
    Press(Qt::Key(last[0].unicode()));
    EXPECT_EQ(tips().GetLevel(), Level::Controls);
    for (const QString& shown : tips().ShownKeys())
        EXPECT_TRUE(shown.startsWith(last[0]));
    // Escape after a partial tip undoes the narrowing instead of leaving the level.
    Press(Qt::Key_Escape); // the whole level again
    EXPECT_EQ(tips().ShownKeys().size(), 40);
    EXPECT_EQ(tips().GetLevel(), Level::Controls);
    Press(Qt::Key(last[0].unicode()));
    Press(Qt::Key(last[1].unicode()));
    EXPECT_EQ(ran, (QList<int>{39}));
    EXPECT_EQ(tips().GetLevel(), Level::Off);
}

TEST_F(KeyTipsTest, AMinimisedRibbonShowsTheTabsPageUntilEscape)
{
    // Once the ribbon is minimised its pages widget is hidden; choosing a tab by its key shows the
    // page only while the Controls level lasts.
    bar.ToggleMinimizeState();
    QWidget* pages = bar.findChild<QWidget*>(QStringLiteral("RibbonPages"));
    ASSERT_TRUE(pages);
    ASSERT_FALSE(pages->isVisible());
    PressAlt();
    Press(Qt::Key_H);
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(tips().GetLevel(), Level::Controls);
    EXPECT_EQ(tips().ShownKeys().size(), 8); // seven checks and Windows
    Press(Qt::Key_Escape);
    EXPECT_FALSE(pages->isVisible());
    EXPECT_EQ(tips().GetLevel(), Level::TabRow);
    Press(Qt::Key_Escape);
}

} // namespace
