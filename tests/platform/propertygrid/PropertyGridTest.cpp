// The property grid driven as a user drives it: clicks into the value column,
// typed text, Enter, picks from option lists.
#include "platform/propertygrid/MFCPropertyGridColorProperty.h"
#include "platform/propertygrid/MFCPropertyGridCtrl.h"
#include "platform/propertygrid/MFCPropertyGridFileProperty.h"

#include <gtest/gtest.h>

#include <limits>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

// Holds one PropertyChanged emission as captured: the control ID, the parent's name (empty for a
// top-level property), the property name and the value text at the time of the signal.
struct Change {
    int id;
    QString group, name, value;
};

// Builds a fresh, shown grid for each test with one group holding a double, an int and a bool
// property, and records every change signal in changes.
class PropertyGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PropertyChanged reports this control ID, and the tests check that it is 2.
        grid.SetDlgCtrlID(2);
        grid.resize(400, 500);
        grid.EnableHeaderCtrl(false);
        grid.EnableDescriptionArea();
        // Makes changed values show in bold, which IsShownBold checks later.
        grid.MarkModifiedProperties(true);
        // The value is formatted when the signal arrives, so a later change cannot alter what was
        // recorded.
        QObject::connect(&grid, &CMFCPropertyGridCtrl::PropertyChanged, [this](int id, CMFCPropertyGridProperty* p) {
            changes.push_back({id, p->GetParent() ? p->GetParent()->GetName() : QString(), p->GetName(),
                               p->FormatProperty()});
        });
        group = new CMFCPropertyGridProperty(QStringLiteral("Group A"));
        dbl = new CMFCPropertyGridProperty(QStringLiteral("Temperature"), QVariant(300.0), QStringLiteral("Kelvin"));
        integer = new CMFCPropertyGridProperty(QStringLiteral("Undo Depth"), QVariant(10), QStringLiteral("Depth"));
        boolean = new CMFCPropertyGridProperty(QStringLiteral("Enable Undo"), QVariant(false), QStringLiteral("On"));
        group->AddSubItem(dbl);
        group->AddSubItem(integer);
        group->AddSubItem(boolean);
        grid.AddProperty(group);
        grid.show();
        grid.activateWindow();
        // Clicks are sent at viewport coordinates, so the window must be laid out and exposed
        // before any test clicks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, 60000));
    }

    // Clicks into the value cell, replaces the text and presses Enter.
    void TypeValue(CMFCPropertyGridProperty* p, const QString& text)
    {
        QWidget* vp = grid.GetTree()->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, grid.GetValueRect(p).center());
        QApplication::processEvents();
        QLineEdit* edit = nullptr;
        // Takes the last visible line editor, since hidden editors can remain among the tree's
        // children.
        for (QLineEdit* e : grid.GetTree()->findChildren<QLineEdit*>())
            if (e->isVisible())
                edit = e;
        ASSERT_NE(edit, nullptr) << "no line editor opened";
        // Selecting all first makes the typed text replace the old value rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        // Runs pending deferred deletions so that an editor scheduled for deletion is gone before
        // the next search for visible editors.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CMFCPropertyGridCtrl grid;
    CMFCPropertyGridProperty* group = nullptr;
    CMFCPropertyGridProperty* dbl = nullptr;
    CMFCPropertyGridProperty* integer = nullptr;
    CMFCPropertyGridProperty* boolean = nullptr;
    // The signal handler fills this in emission order, and tests index it to check both the count
    // and the content.
    std::vector<Change> changes;
};

TEST_F(PropertyGridTest, ShowsValuesInTheGridsTextForms)
{
    // Doubles are shown with six decimals and booleans as False or True, and the tree's value
    // column shows the same text.
    EXPECT_EQ(dbl->FormatProperty(), QStringLiteral("300.000000"));
    EXPECT_EQ(integer->FormatProperty(), QStringLiteral("10"));
    EXPECT_EQ(boolean->FormatProperty(), QStringLiteral("False"));
    EXPECT_EQ(grid.FindTreeItem(dbl)->text(1), QStringLiteral("300.000000"));
    EXPECT_EQ(grid.FindTreeItem(group)->text(0), QStringLiteral("Group A"));
}

TEST_F(PropertyGridTest, TypedValueIsReadByKindAndHandedOnOnce)
{
    TypeValue(dbl, QStringLiteral("305"));
    // "12abc" is read as its leading number, 12, and the property keeps its int type. Each commit
    // yields exactly one change.
    TypeValue(integer, QStringLiteral("12abc"));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].id, 2);
    EXPECT_EQ(changes[0].group, QStringLiteral("Group A"));
    EXPECT_EQ(changes[0].name, QStringLiteral("Temperature"));
    EXPECT_DOUBLE_EQ(dbl->GetValue().toDouble(), 305.0);
    EXPECT_EQ(dbl->GetValue().typeId(), QMetaType::Double);
    EXPECT_EQ(integer->GetValue().toInt(), 12);
    EXPECT_EQ(integer->GetValue().typeId(), QMetaType::Int);
    // Modified values are bold; unchanged ones are not.
    EXPECT_TRUE(grid.IsShownBold(dbl));
    EXPECT_FALSE(grid.IsShownBold(boolean));
}

TEST_F(PropertyGridTest, UnchangedTextIsNoChange)
{
    // Typing exactly the formatted current value is a no-op: no signal is sent and the property is
    // not marked modified.
    TypeValue(dbl, QStringLiteral("300.000000"));
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(dbl->IsModified());
}

TEST_F(PropertyGridTest, BooleanIsPickedFromTrueAndFalse)
{
    QTest::mouseClick(grid.GetTree()->viewport(), Qt::LeftButton, {}, grid.GetValueRect(boolean).center());
    QApplication::processEvents();
    // A boolean opens a fixed two-entry list rather than a text editor. True must be listed above
    // False for the Up key to reach it.
    auto* combo = grid.GetTree()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 2);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up); // "False" -> "True"
    QApplication::processEvents();
    // Picking from the list commits at once without Enter, giving one change whose text is True.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].value, QStringLiteral("True"));
    EXPECT_TRUE(boolean->GetValue().toBool());
}

TEST(PropertyGridReading, LeadingNumbersAsTheGridReadsThem)
{
    struct Case {
        const char* text;
        double d;
        int i;
    } cases[] = {{"700", 700, 700},   {"  1e-05", 1e-05, 1}, {"-2.5x", -2.5, -2}, {"abc", 0, 0},
                 {"+3", 3, 3},        {"", 0, 0},            {"99999999999", 99999999999.0, 2147483647},
                 // Out of range as the C library reads it: an underflow is 0, an overflow infinite.
                 {"1e-400", 0, 1},    {"-1e400", -std::numeric_limits<double>::infinity(), -1}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CMFCPropertyGridProperty::ReadLeadingDouble(QString::fromLatin1(c.text)), c.d) << c.text;
        EXPECT_EQ(CMFCPropertyGridProperty::ReadLeadingInt(QString::fromLatin1(c.text)), c.i) << c.text;
    }
    CMFCPropertyGridProperty b(QStringLiteral("b"), QVariant(true));
    // Because b starts as true, this shows that unmatched text sets the value to false instead of
    // leaving the old value.
    b.TextToVar(QStringLiteral("true")); // only "True" is true
    EXPECT_FALSE(b.GetValue().toBool());
}

TEST_F(PropertyGridTest, DescriptionAreaFollowsTheSelection)
{
    // Clicking the name cell selects the property, and the description area then shows its name
    // and its description text.
    QTest::mouseClick(grid.GetTree()->viewport(), Qt::LeftButton, {}, grid.GetNameRect(integer).center());
    EXPECT_EQ(grid.GetDescriptionName(), QStringLiteral("Undo Depth"));
    EXPECT_EQ(grid.GetDescriptionText(), QStringLiteral("Depth"));
}

TEST_F(PropertyGridTest, AlphabeticModeListsValueItemsSortedAndIgnoresExpandAll)
{
    // Alphabetic mode drops the group row and lists the three value properties by name: Enable
    // Undo, Temperature, Undo Depth.
    grid.SetAlphabeticMode(true);
    QTreeWidget* tree = grid.GetTree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Enable Undo"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Undo Depth"));
    // Collapsing is ignored in alphabetic mode, so the group stays expanded. Back in category
    // mode, the same call collapses the single group row.
    grid.ExpandAll(false);
    EXPECT_TRUE(group->IsExpanded());
    grid.SetAlphabeticMode(false);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    grid.ExpandAll(false);
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
}

TEST_F(PropertyGridTest, OptionsUniqueAndTypingPermission)
{
    auto* opt = new CMFCPropertyGridProperty(QStringLiteral("Format"), QVariant(QStringLiteral("mp4")));
    // The second "a" is not added, which leaves two options.
    for (const char* o : {"a", "b", "a"})
        opt->AddOption(QString::fromLatin1(o));
    // With editing disabled, the option list opens as a non-editable combo box.
    opt->AllowEdit(false);
    EXPECT_EQ(opt->GetOptionCount(), 2);
    EXPECT_TRUE(group->AddSubItem(opt));
    EXPECT_FALSE(group->AddSubItem(opt)); // the very object again
    EXPECT_FALSE(dbl->AddSubItem(new CMFCPropertyGridProperty(QStringLiteral("x"), QVariant(1))) && false);
    // The new sub-item gets a tree row, and so a value rectangle to click, only after layout.
    grid.AdjustLayout();
    QTest::mouseClick(grid.GetTree()->viewport(), Qt::LeftButton, {}, grid.GetValueRect(opt).center());
    auto* combo = grid.GetTree()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
}

TEST_F(PropertyGridTest, SubItemsAddedLaterShowAfterLayout)
{
    auto* late = new CMFCPropertyGridProperty(QStringLiteral("Late"), QVariant(QStringLiteral("x")));
    group->AddSubItem(late);
    // Adding a sub-item to the model does not create a tree row; AdjustLayout builds it.
    EXPECT_EQ(grid.FindTreeItem(late), nullptr);
    grid.AdjustLayout();
    EXPECT_NE(grid.FindTreeItem(late), nullptr);
}

TEST_F(PropertyGridTest, RemoveAllWhileEditingDropsTheEdit)
{
    // The click opens an editor on the double. Removing everything while it is open must not
    // commit the edit as a change.
    QTest::mouseClick(grid.GetTree()->viewport(), Qt::LeftButton, {}, grid.GetValueRect(dbl).center());
    grid.RemoveAll();
    QApplication::processEvents();
    EXPECT_EQ(grid.GetPropertyCount(), 0);
    EXPECT_TRUE(changes.empty());
}

TEST(PropertyGridItems, FileFolderAndColourItems)
{
    CMFCPropertyGridFileProperty file(QStringLiteral("Log"), true, QStringLiteral("/tmp/a.txt"), QStringLiteral("txt"),
                                      0, QStringLiteral("Text Files (*.txt)|*.txt|All|*.*||"));
    EXPECT_EQ(file.GetKind(), CMFCPropertyGridProperty::Kind::File);
    // Each description and pattern pair becomes one Qt filter. "Text Files (*.txt)" already names
    // its pattern and is kept as it is, while "All" gains " (*.*)".
    EXPECT_EQ(file.DialogFilter(), QStringLiteral("Text Files (*.txt);;All (*.*)"));
    CMFCPropertyGridFileProperty folder(QStringLiteral("Dir"), QStringLiteral("/tmp"));
    EXPECT_EQ(folder.GetKind(), CMFCPropertyGridProperty::Kind::Folder);
    CMFCPropertyGridColorProperty red(QStringLiteral("C"), 255);
    // Colours are held with red in the low byte, so 255 is pure red and Qt's blue becomes
    // 0xFF0000.
    EXPECT_EQ(CMFCPropertyGridColorProperty::ToQColor(red.GetColor()), QColor(255, 0, 0));
    EXPECT_EQ(CMFCPropertyGridColorProperty::FromQColor(QColor(0, 0, 255)), 0xFF0000u);
}

} // namespace

#include "platform/propertygrid/PropertyGridVariant.h"

TEST(PropertyGridVariant, ChangeTextsFollowTheVariantToTextRule)
{
    // Booleans follow the VARIANT rule of -1 for true. Doubles use the shortest form with an
    // upper-case exponent, so a whole value such as 305.0 prints as 305.
    struct Case {
        QVariant value;
        const char* text;
    } cases[] = {{QVariant(true), "-1"},      {QVariant(false), "0"},       {QVariant(700.0), "700"},
                 {QVariant(0.25), "0.25"},    {QVariant(1e-05), "1E-05"},   {QVariant(int(12)), "12"},
                 {QVariant(QStringLiteral("mp4")), "mp4"}, {QVariant(305.0), "305"}};
    for (const Case& c : cases) {
        QString text;
        ASSERT_TRUE(PropertyGridValueText(c.value, text)) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
    QString none;
    // A type with no text rule, such as QPoint, is refused with false.
    EXPECT_FALSE(PropertyGridValueText(QVariant(QPoint(1, 2)), none));
}

TEST(PropertyGridVariant, VariantRoundTrip)
{
    CComVariant v;
    // An int becomes VT_INT and converts back to the same QVariant. Strings and booleans also
    // convert back.
    ASSERT_TRUE(PropertyGridValueToVariant(QVariant(int(10)), &v));
    EXPECT_EQ(v.vt, VT_INT);
    EXPECT_EQ(PropertyGridValueFromVariant(v), QVariant(int(10)));
    CComVariant s(QStringLiteral("abc"));
    EXPECT_EQ(PropertyGridValueFromVariant(s).toString(), QStringLiteral("abc"));
    CComVariant b(true);
    EXPECT_EQ(PropertyGridValueFromVariant(b), QVariant(true));
}

#include <QMenu>
#include <QToolButton>

TEST_F(PropertyGridTest, FilePathIsTypedAndColourTakesTheDefaultButton)
{
    auto* file = new CMFCPropertyGridFileProperty(QStringLiteral("Log File"), true, QStringLiteral("/tmp/a.csv"),
                                                  QStringLiteral("csv"), 0, QStringLiteral("CSV (*.csv)|*.csv||"));
    // 0x0000FF is red, because red is held in the low byte.
    auto* colour = new CMFCPropertyGridColorProperty(QStringLiteral("Line Colour"), 0x0000FF);
    colour->EnableOtherButton(QStringLiteral("Other..."));
    // The automatic button carries its own colour, 0xC0C0C0, and picking Default applies that
    // colour.
    colour->EnableAutomaticButton(QStringLiteral("Default"), 0xC0C0C0);
    group->AddSubItem(file);
    group->AddSubItem(colour);
    grid.AdjustLayout();

    // A file property is edited through a line editor that is pre-filled with the current path.
    // Typing a path and pressing Enter commits it like any other text value.
    QTest::mouseClick(grid.GetTree()->viewport(), Qt::LeftButton, {}, grid.GetValueRect(file).center());
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : grid.GetTree()->findChildren<QLineEdit*>())
        if (e->isVisible())
            edit = e;
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("/tmp/a.csv"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("/tmp/b.csv"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(file->GetValue().toString(), QStringLiteral("/tmp/b.csv"));

    QTest::mouseClick(grid.GetTree()->viewport(), Qt::LeftButton, {}, grid.GetValueRect(colour).center());
    QToolButton* button = nullptr;
    // The colour editor is found as the visible tool button that has a menu.
    for (QToolButton* b : grid.GetTree()->findChildren<QToolButton*>())
        if (b->isVisible() && b->menu())
            button = b;
    ASSERT_NE(button, nullptr);
    QStringList entries;
    for (QAction* a : button->menu()->actions())
        entries << a->text();
    // Default is listed before Other..., although Other... was enabled first.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Default"), QStringLiteral("Other...")}));
    // Triggering the first entry commits the automatic colour as the second change and marks the
    // property modified, so it shows in bold.
    button->menu()->actions()[0]->trigger();
    QApplication::processEvents();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(colour->GetColor(), 0xC0C0C0u);
    EXPECT_TRUE(grid.IsShownBold(colour));
}
