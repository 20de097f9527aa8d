// The add-in ribbon build and placement on the program's own ribbon
// description, with records made here: command ids, elements, where they
// stand, the load table, the application menu and the toolbar images.

#include "automation/AddinRibbon.h"
#include "core/ExperimentInfo.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonDescription.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

namespace {

// Builds one ribbon record from the four fields the tests vary; every other field keeps the value
// a default-constructed record has, so a test sets any extra placement, width or image field on
// the copy it gets back.
CRibbonAddinCommandInfo Control(int type, const QString& tab, const QString& group, const QString& label)
{
    CRibbonAddinCommandInfo r;
    r.m_nControlType = type;
    r.m_strTabName = tab;
    r.m_strGroupName = group;
    r.m_strControlName = label;
    return r;
}

// Takes the record by value and only adds a menu name. Records in one group that share a menu name
// end up as sub-items of a single drop-down, as the first test shows for "More".
CRibbonAddinCommandInfo InMenu(CRibbonAddinCommandInfo r, const QString& menu)
{
    r.m_strMenuName = menu;
    return r;
}

// Builds an application-menu record that asks to stand before the menu entry whose text equals
// `before`, ampersand included.
CAddinCommadInfo MenuCommand(const QString& label, const QString& before)
{
    CAddinCommadInfo c;
    c.m_strMenuName = label;
    c.m_strInsertBeforeMainMenu = before;
    c.m_nControlType = 2;
    return c;
}

// Category names in bar order, used to check where tabs landed.
QStringList Names(CMFCRibbonBar& bar)
{
    QStringList out;
    for (int i = 0; i < bar.GetCategoryCount(); ++i)
        out << bar.GetCategory(i)->GetName();
    return out;
}

// Panel names of a category; a null category yields an empty list because the loop condition
// checks it first.
QStringList Names(CMFCRibbonCategory* category)
{
    QStringList out;
    for (int i = 0; category && i < category->GetPanelCount(); ++i)
        out << category->GetPanel(i)->GetName();
    return out;
}

// Texts of a panel's elements (a combo box by its description).
QStringList Names(CMFCRibbonPanel* panel)
{
    QStringList out;
    for (int i = 0; panel && i < panel->GetCount(); ++i) {
        const CMFCRibbonBaseElement* e = panel->GetElement(i);
        out << (e->GetRuntimeClassName() == u"CMFCRibbonComboBox" ? e->GetDescription() : e->GetText());
    }
    return out;
}

class AddinRibbonBuild : public ::testing::Test {
protected:
    // Clears the recorded message boxes so each test sees only its own, then loads the ribbon
    // description from resources into the empty bar. A failed load stops the test here, with the
    // loader's error text.
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        QString error;
        ASSERT_TRUE(CRibbonDescription::Load(&bar, QStringLiteral(":/ribbon/ribbon307.xml"), &error))
            << error.toStdString();
    }

    // Adds an add-in and its load-table entry together. The returned reference points into
    // `addins`, so it is only valid until the next call, since push_back may reallocate; each test
    // finishes with one add-in before adding the next.
    CAddinInfo& Addin(const QString& name, bool listed = true)
    {
        CAddinInfo info;
        info.m_strName = name;
        addins.push_back(info);
        // Stored upper-cased, so a match has to ignore case; an unlisted add-in gets 0 and is not
        // built.
        loadTable.push_back({name.toUpper(), listed ? 1 : 0}); // the table ignores case
        return addins.back();
    }

    void Build()
    {
        // The image callback ignores both of its arguments and always returns the fixture's strip.
        // Elements for all add-ins are created first; only then does placement run over every
        // add-in, loaded or not, so a later record can move something an earlier add-in created.
        CreateAddinRibbonElements(bar, addins, loadTable, experiments, [this](int64_t, int64_t) { return strip; });
        RearrangeRibbonAddinElements(bar, addins);
    }

    CMFCRibbonPanel* Panel(const QString& tab, const QString& group)
    {
        // A tab that does not exist gives a null category to the panel lookup.
        return FindRibbonPanelByLabel(FindRibbonCategoryByLabel(&bar, tab), group);
    }

    CMFCRibbonBar bar;
    std::vector<CAddinInfo> addins;
    std::vector<CAddinLoadingInfo> loadTable;
    CExperimentList experiments;
    // Starts as a null image; only the icon test fills it.
    QImage strip;
};

// Ids are handed out per add-in, ribbon records first, then menu records: First takes 2024 and
// 2025 for Fire and Aim and 2026 for Export. Second then takes 2027 for Polarize, 2028 for the
// "More" drop-down, 2029 for One and 2030 for Two.
TEST_F(AddinRibbonBuild, IdsRunThroughAddinsControlsThenMenuRecords)
{
    CAddinInfo& first = Addin("First");
    first.m_arrRibbonCommands = {Control(1, "Lab", "Beams", "Fire"), Control(1, "Lab", "Beams", "Aim")};
    first.m_arrMenuCommands = {MenuCommand("Export", "&Close")};
    Addin("Second").m_arrRibbonCommands = {Control(3, "Lab", "Beams", "Polarize"),
                                           InMenu(Control(1, "Lab", "Beams", "One"), "More"),
                                           InMenu(Control(3, "Lab", "Beams", "Two"), "More")};
    Build();

    const CAddinInfo& a = addins[0];
    const CAddinInfo& b = addins[1];
    EXPECT_EQ(a.m_arrRibbonCommands[0].m_nCommandID, 2024);
    EXPECT_EQ(a.m_arrRibbonCommands[1].m_nCommandID, 2025);
    EXPECT_EQ(a.m_arrMenuCommands[0].m_nCommandID, 2026);
    EXPECT_EQ(b.m_arrRibbonCommands[0].m_nCommandID, 2027);
    // The drop-down takes the id before its first item; the second item's menu id stays 0.
    EXPECT_EQ(b.m_arrRibbonCommands[1].m_nMenuCommandID, 2028);
    EXPECT_EQ(b.m_arrRibbonCommands[1].m_nCommandID, 2029);
    EXPECT_EQ(b.m_arrRibbonCommands[2].m_nMenuCommandID, 0);
    EXPECT_EQ(b.m_arrRibbonCommands[2].m_nCommandID, 2030);

    // One category and one panel for both add-ins, appended at the end.
    EXPECT_EQ(Names(bar).last(), u"Lab");
    CMFCRibbonPanel* beams = Panel("Lab", "Beams");
    ASSERT_TRUE(beams);
    EXPECT_EQ(Names(beams), QStringList({"Fire", "Aim", "Polarize", "More"}));
    // Type 3 becomes a check box when it stands in a panel.
    EXPECT_EQ(beams->GetElement(2)->GetRuntimeClassName(), u"CMFCRibbonCheckBox");
    CMFCRibbonBaseElement* more = beams->GetElement(3);
    EXPECT_EQ(more->GetID(), 2028);
    ASSERT_EQ(more->GetSubItems().size(), 2);
    // A check box inside a menu is a plain sub-item button.
    EXPECT_EQ(more->GetSubItems()[1]->GetRuntimeClassName(), u"CMFCRibbonButton");
    EXPECT_EQ(more->GetSubItems()[1]->GetID(), 2030);
    // Lookup by id also reaches sub-items inside a drop-down.
    EXPECT_EQ(bar.FindByID(2030), more->GetSubItems()[1]);
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
}

// No add-in can use up the command ids of those after it: each takes at most
// its share, none goes past the last routed id, a refused record leaves no
// empty tab, and each add-in refused anything hears it once. A full share in
// one group still draws.
TEST_F(AddinRibbonBuild, EachAddinTakesAtMostItsShareOfCommandIds)
{
    const auto buttons = [](int n, const QString& tab) {
        std::vector<CRibbonAddinCommandInfo> v;
        for (int i = 0; i < n; ++i)
            v.push_back(Control(1, tab, "G", QStringLiteral("B%1").arg(i)));
        return v;
    };
    CAddinInfo& big = Addin("Big");
    big.m_arrRibbonCommands = buttons(kMaxAddinCommandIDs + 100, "Big");
    big.m_arrMenuCommands = {MenuCommand("Export", "&Close")};
    Addin("Small").m_arrRibbonCommands = {Control(1, "Small", "G", "One"), InMenu(Control(1, "Small", "G", "Two"), "More")};
    // Eighteen more add-ins, each asking for a full share, so the id range runs out before the
    // last one.
    for (int k = 0; k < 18; ++k)
        Addin(QStringLiteral("Fill%1").arg(k)).m_arrRibbonCommands = buttons(kMaxAddinCommandIDs, QStringLiteral("Fill%1").arg(k));
    Build();

    // Big's overflow is cut at exactly one share; the extra records and its menu record get id 0
    // and no element.
    EXPECT_EQ(Panel("Big", "G")->GetCount(), kMaxAddinCommandIDs);
    EXPECT_EQ(addins[0].m_arrRibbonCommands[kMaxAddinCommandIDs - 1].m_nCommandID, 2024 + kMaxAddinCommandIDs - 1);
    EXPECT_EQ(addins[0].m_arrRibbonCommands[kMaxAddinCommandIDs].m_nCommandID, 0);
    EXPECT_EQ(addins[0].m_arrMenuCommands[0].m_nCommandID, 0);
    EXPECT_FALSE(Names(bar.GetMainPanel()).contains("Export"));
    // Small starts right after Big's share: One takes small, the drop-down small+1 and Two
    // small+2, so the next free id is small+3.
    const int small = 2024 + kMaxAddinCommandIDs;
    EXPECT_EQ(addins[1].m_arrRibbonCommands[0].m_nCommandID, small);
    EXPECT_EQ(addins[1].m_arrRibbonCommands[1].m_nMenuCommandID, small + 1);
    EXPECT_EQ(addins[1].m_arrRibbonCommands[1].m_nCommandID, small + 2);

    int last = 0;
    QStringList refused;
    for (const CAddinInfo& a : addins)
        for (const CRibbonAddinCommandInfo& r : a.m_arrRibbonCommands)
            last = std::max({last, r.m_nCommandID, r.m_nMenuCommandID});
    // Every id, including drop-down ids, is checked; the largest one handed out equals the last
    // routed id.
    EXPECT_EQ(last, kLastAddinCommandID);
    EXPECT_EQ(FindRibbonCategoryByLabel(&bar, "Fill17"), nullptr);
    const auto message = [](const char* name, int shown) {
        return QString::fromUtf16(kTooManyAddinControls).arg(QString::fromLatin1(name)).arg(shown).arg(kMaxAddinCommandIDs);
    };
    // Fill0 to Fill15 each take a full share from small+3, so Fill16 starts at small+3+16*share
    // and gets only the ids left up to the last one, counted inclusively; Fill17 gets none.
    const int fill16 = kLastAddinCommandID - (small + 3 + 16 * kMaxAddinCommandIDs) + 1;
    // One message per add-in that was refused anything, in add-in order, with its name, the count
    // it got and the share size. Small and Fill0 to Fill15 get none.
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              (QStringList{message("Big", kMaxAddinCommandIDs), message("Fill16", fill16), message("Fill17", 0)}));

    // The full group is drawn: its first and last buttons show their texts.
    ASSERT_TRUE(bar.SetActiveCategory(FindRibbonCategoryByLabel(&bar, "Big")));
    // The bar must be shown and exposed before buttons can be grabbed; the wait allows up to a
    // minute.
    bar.resize(1600, 140);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
    // Checks the first and the last button of the full group.
    for (int id : {2024, 2024 + kMaxAddinCommandIDs - 1}) {
        QWidget* button = bar.ElementWidget(id);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible());
        // Within the 16-bit coordinates of the window system.
        EXPECT_LT(button->mapTo(button->window(), QPoint(button->width(), 0)).x(), 32767);
        const QImage image = button->grab().toImage();
        // The top-left pixel is taken as background; the button counts as drawn if any pixel
        // differs from it.
        const QRgb background = image.pixel(0, 0);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = image.pixel(x, y) != background;
        EXPECT_TRUE(drawn) << id;
    }
}

TEST_F(AddinRibbonBuild, TabsGroupsAndControlsArePlacedBesideWhatTheyName)
{
    // Both tab anchors are set; the expected order shows Lab just before Help, not after Home.
    CRibbonAddinCommandInfo beforeHelp = Control(1, "Lab", "Beams", "Fire");
    beforeHelp.m_strTabInsertBeforeQ = "Help";
    beforeHelp.m_strTabInsertAfterQ = "Home"; // before wins
    CRibbonAddinCommandInfo afterHome = Control(1, "Bench", "Tools", "Clamp");
    afterHome.m_strTabInsertAfterQ = "Home";
    CRibbonAddinCommandInfo group = Control(1, "Study", "Optics", "Lens");
    // Study already exists in the loaded description, so Optics is moved among its panels to stand
    // after Visualization.
    group.m_strGroupInsertAfterQ = "Visualization";
    CRibbonAddinCommandInfo beforeStart = Control(1, "Study", "Simulation Operations", "Prime");
    beforeStart.m_strControlInsertBeforeQ = "Start";
    CRibbonAddinCommandInfo combo = Control(4, "Lab", "Beams", "Wavelength");
    CRibbonAddinCommandInfo afterCombo = Control(3, "Lab", "Beams", "Filter");
    afterCombo.m_strControlInsertBeforeQ = "Wavelength"; // a combo box is found by its label
    CRibbonAddinCommandInfo misspelt = Control(1, "Lab", "Beams", "Stray");
    // An anchor naming no element leaves Stray where it was created, at the end, and draws no
    // message.
    misspelt.m_strControlInsertBeforeQ = "Fyre";
    Addin("A").m_arrRibbonCommands = {beforeHelp, afterHome, group, beforeStart, combo, afterCombo, misspelt};
    Build();

    // Bench goes right after Home and Lab right before Help; the loaded tabs keep their order.
    EXPECT_EQ(Names(bar), QStringList({"Home", "Bench", "Basic Setup", "Polygon Crystal Setup", "Study", "Lab",
                                       "Help"}));
    EXPECT_EQ(Names(FindRibbonCategoryByLabel(&bar, "Study")),
              QStringList({"Visualization", "Optics", "Simulation Options", "Experimental Setup",
                           "Simulation Operations"}));
    EXPECT_EQ(Names(Panel("Study", "Simulation Operations")), QStringList({"Prime", "Start", "Stop"}));
    // Created in the order Fire, Wavelength, Filter, Stray; Filter is then moved in front of the
    // combo box it names.
    EXPECT_EQ(Names(Panel("Lab", "Beams")), QStringList({"Fire", "Filter", "Wavelength", "Stray"}));
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
}

TEST_F(AddinRibbonBuild, ALaterAddinMovesWhatAnEarlierOnePlaced)
{
    Addin("A").m_arrRibbonCommands = {Control(1, "Lab", "Beams", "Fire")};
    CRibbonAddinCommandInfo mover = Control(1, "Lab", "Beams", "Fire");
    mover.m_strTabInsertBeforeQ = "Home";
    // B is listed as off, yet its record still moves the tab; B adds no second Fire, so the panel
    // keeps only A's button.
    Addin("B", false).m_arrRibbonCommands = {mover}; // not built, still placed
    Build();
    EXPECT_EQ(Names(bar).first(), u"Lab");
    EXPECT_EQ(Names(Panel("Lab", "Beams")), QStringList({"Fire"}));
}

TEST_F(AddinRibbonBuild, SwitchedOffAddinGetsNothingAndItsExperimentsAreUnlisted)
{
    Addin("On").m_arrRibbonCommands = {Control(1, "Lab", "Beams", "Fire")};
    CAddinInfo& off = Addin("Off", false);
    off.m_arrRibbonCommands = {Control(1, "Dark", "Hidden", "Nope")};
    off.m_arrMenuCommands = {MenuCommand("Nope", "")};
    // Unknown is listed when added, but its table entry is removed on the next line.
    CAddinInfo& unknown = Addin("Unknown");
    unknown.m_arrRibbonCommands = {Control(1, "Dark", "Hidden", "Nope")};
    loadTable.pop_back(); // a name missing from the table is switched off too
    // Experiments are tied by their second value: the one tied to -1 stays listed, and those tied
    // to 1 and 2, the positions of Off and Unknown, are unlisted.
    CExperimentInfo* builtin = experiments.Add("Prism", -1);
    CExperimentInfo* ofOn = experiments.Add("Beam", 0);
    CExperimentInfo* ofOff = experiments.Add("Shadow", 1);
    CExperimentInfo* ofUnknown = experiments.Add("Void", 2);
    // Counted before the build so the check afterwards shows that Off's menu record added no
    // entry.
    const int menuEntries = bar.GetMainPanel()->GetCount();
    Build();

    EXPECT_EQ(addins[0].m_bLoaded, 1);
    EXPECT_EQ(addins[1].m_bLoaded, 0);
    EXPECT_EQ(addins[2].m_bLoaded, 0);
    EXPECT_FALSE(FindRibbonCategoryByLabel(&bar, "Dark"));
    EXPECT_EQ(addins[1].m_arrRibbonCommands[0].m_nCommandID, 0);
    EXPECT_EQ(addins[1].m_arrMenuCommands[0].m_nCommandID, 0);
    EXPECT_EQ(bar.GetMainPanel()->GetCount(), menuEntries);
    EXPECT_EQ(builtin->Listed, 1);
    EXPECT_EQ(ofOn->Listed, 1);
    EXPECT_EQ(ofOff->Listed, 0);
    EXPECT_EQ(ofUnknown->Listed, 0);
}

TEST_F(AddinRibbonBuild, MenuRecordsStandBeforeTheNamedApplicationMenuEntry)
{
    // "&Close" matches an existing entry exactly; "Close" without the ampersand matches none, so
    // Import ends up at the end of the menu.
    Addin("A").m_arrMenuCommands = {MenuCommand("Export", "&Close"), MenuCommand("Import", "Close")};
    Build();
    CMFCRibbonMainPanel* menu = bar.GetMainPanel();
    QStringList texts;
    for (int i = 0; i < menu->GetCount(); ++i)
        texts << menu->GetElement(i)->GetText();
    texts.removeAll(QString()); // separators
    EXPECT_EQ(texts, QStringList({"&New", "&Open...", "&Save", "Save &As...", "Print", "Se&ttings", "Export",
                                  "&Close", "Import"}));
    // With no ribbon records, the first menu record takes the first id.
    EXPECT_EQ(bar.FindByID(2024)->GetText(), u"Export");
}

TEST_F(AddinRibbonBuild, ComboBoxesWidthsItemsAndUnknownTypes)
{
    CRibbonAddinCommandInfo plain = Control(4, "Lab", "Beams", "Plain");
    CRibbonAddinCommandInfo zero = Control(4, "Lab", "Beams", "Zero");
    // A width of 0 falls back to the same 250 that an untouched record gets.
    zero.m_nItemWidth = 0;
    CRibbonAddinCommandInfo narrow = Control(4, "Lab", "Beams", "Narrow");
    narrow.m_nItemWidth = 120;
    // Four items are offered; " 12x" is dropped, leaving three, while the negative id -3 is kept
    // as item data.
    for (auto [id, label] : {std::pair{"405", "Violet"}, {"7", "Red"}, {" 12x", "Red"}, {"-3", "Infra"}}) {
        auto item = std::make_unique<CListItemInfo>();
        item->m_strID = id;
        item->m_strLabel = label;
        narrow.m_pItemList->push_back(std::move(item));
    }
    // Type 2 in a ribbon record is not a known control: it draws the message, gets id 0 and adds
    // no element, so the panel holds three combo boxes.
    Addin("A").m_arrRibbonCommands = {plain, zero, narrow, Control(2, "Lab", "Beams", "Odd")};
    Build();

    CMFCRibbonPanel* beams = Panel("Lab", "Beams");
    ASSERT_EQ(beams->GetCount(), 3);
    auto combo = [&](int i) { return dynamic_cast<CMFCRibbonComboBox*>(beams->GetElement(i)); };
    ASSERT_TRUE(combo(0) && combo(1) && combo(2));
    EXPECT_EQ(combo(0)->GetWidth(), 250);
    EXPECT_EQ(combo(1)->GetWidth(), 250);
    EXPECT_EQ(combo(2)->GetWidth(), 120);
    // A combo box with an item list starts with empty text and no edit box.
    EXPECT_TRUE(combo(2)->GetText().isEmpty());
    EXPECT_FALSE(combo(2)->HasEditBox());
    ASSERT_EQ(combo(2)->GetCount(), 3);
    EXPECT_EQ(combo(2)->GetItem(1), u"Red");
    EXPECT_EQ(combo(2)->GetItemData(0), DWORD_PTR(405));
    EXPECT_EQ(combo(2)->GetItemData(1), DWORD_PTR(7));
    EXPECT_EQ(intptr_t(combo(2)->GetItemData(2)), -3);
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList("Unknown control Type. Not Implemented"));
    EXPECT_EQ(addins[0].m_arrRibbonCommands[3].m_nCommandID, 0);
}

TEST_F(AddinRibbonBuild, RecordWithoutTabAndGroupGetsUnnamedCategoryAndPanel)
{
    // Empty tab and group names still create a category and a panel, both unnamed, appended at the
    // end and shared by the two records.
    Addin("A").m_arrRibbonCommands = {Control(1, "", "", "Loose"), Control(1, "", "", "Also")};
    Build();
    EXPECT_EQ(Names(bar).last(), QString());
    EXPECT_EQ(Names(Panel("", "")), QStringList({"Loose", "Also"}));
}

TEST_F(AddinRibbonBuild, IconsComeFromTheToolbarStrip)
{
    // A strip 48 wide and 15 high holds three 16 by 15 images.
    strip = QImage(48, 15, QImage::Format_RGB32); // three images
    strip.fill(Qt::red);
    CRibbonAddinCommandInfo second = Control(1, "Lab", "Beams", "Second");
    second.m_nImageIndex = 2;
    CRibbonAddinCommandInfo outside = Control(1, "Lab", "Beams", "Outside");
    outside.m_nImageIndex = 3;
    CAddinCommadInfo menu = MenuCommand("Export", "");
    menu.m_nMenuToolbarIndex = 0;
    CAddinInfo& a = Addin("A");
    a.m_arrRibbonCommands = {second, outside, Control(1, "Lab", "Beams", "None")};
    a.m_arrMenuCommands = {menu};
    Build();
    // Image index 2 is the last image in the strip, so Second gets a 16 by 15 icon.
    EXPECT_FALSE(bar.FindByID(2024)->GetIcon().isNull());
    EXPECT_EQ(bar.FindByID(2024)->GetIcon().availableSizes().value(0), QSize(16, 15));
    // Index 3 is past the strip and gives no icon; None, with its index left at its default, has
    // none either.
    EXPECT_TRUE(bar.FindByID(2025)->GetIcon().isNull());
    EXPECT_TRUE(bar.FindByID(2026)->GetIcon().isNull());
    // The menu record takes id 2027 after the three ribbon records, and toolbar index 0 gives it
    // the first image.
    EXPECT_FALSE(bar.FindByID(2027)->GetIcon().isNull());
}

// The same source and target indices are applied to categories, panels and elements, and all three
// orders must agree. For example, before with 3 and 1 puts D in front of B, giving ADBC, and after
// with 0 and 3 puts A behind D, giving BCDA.
TEST(AddinRibbonMoves, BeforeAndAfterOnEveryArray)
{
    struct Case {
        bool before;
        int source;
        int target;
        const char* result;
    } const cases[] = {
        {true, 3, 1, "ADBC"}, {true, 0, 2, "BACD"}, {true, 2, 2, "ABCD"}, {true, 0, 3, "BCAD"},
        {false, 3, 0, "ADBC"}, {false, 0, 2, "BCAD"}, {false, 2, 2, "ABCD"}, {false, 2, 1, "ABCD"},
        {false, 0, 3, "BCDA"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's flag and indices.
        SCOPED_TRACE(::testing::Message() << c.before << c.source << c.target);
        // A fresh bar for each case, so the moves never build on each other.
        CMFCRibbonBar bar;
        for (const char* name : {"A", "B", "C", "D"})
            bar.AddCategory(name);
        CMFCRibbonCategory* panels = bar.GetCategory(0);
        for (const char* name : {"A", "B", "C", "D"})
            panels->AddPanel(name);
        CMFCRibbonPanel* elements = panels->GetPanel(0);
        for (const char* name : {"A", "B", "C", "D"})
            elements->Add(new CMFCRibbonButton(1, name));

        // A move onto itself, or after the element that already precedes it, leaves ABCD
        // unchanged.
        if (c.before) {
            MoveRibbonCategoryBefore(&bar, c.source, c.target);
            MoveRibbonPanelBefore(panels, c.source, c.target);
            MoveRibbonElementBefore(elements, c.source, c.target);
        } else {
            MoveRibbonCategoryAfter(&bar, c.source, c.target);
            MoveRibbonPanelAfter(panels, c.source, c.target);
            MoveRibbonElementAfter(elements, c.source, c.target);
        }
        QString categoriesOrder, panelsOrder, elementsOrder;
        for (int i = 0; i < 4; ++i) {
            categoriesOrder += bar.GetCategory(i)->GetName();
            panelsOrder += panels->GetPanel(i)->GetName();
            elementsOrder += elements->GetElement(i)->GetText();
        }
        EXPECT_EQ(categoriesOrder, QString::fromLatin1(c.result));
        EXPECT_EQ(panelsOrder, QString::fromLatin1(c.result));
        EXPECT_EQ(elementsOrder, QString::fromLatin1(c.result));
    }
}

} // namespace
