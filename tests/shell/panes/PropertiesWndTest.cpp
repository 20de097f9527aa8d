// The Properties pane: its start-up content, the record groups of each mode,
// and the change path from a typed value to the add-ins, the settings block
// and the view.
#include "core/AddinEventSink.h"
#include "core/ElectroFluidProperty.h"
#include "core/GeometryCylinder.h"
#include "core/SimulationManager.h"
#include "platform/audio/AudioInputDevices.h"
#include "shell/CustomDlgProp.h"
#include "shell/PropertiesWnd.h"

#include "tests/support/PropertyGridInput.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// One reported property change as group, property and value text. The defaulted == compares all
// three fields, so a test can check a recorded change against an expected triple in one assertion.
struct Triple {
    QString group, property, value;
    bool operator==(const Triple&) const = default;
};

// SetUp installs this as the add-in event sink. It appends every change the pane reports to
// add-ins in call order, so tests can count the changes, index them, or read the last value sent.
class CRecordingSink : public IAddinEventSink {
public:
    void FireOnPropertyChanged(const QString& g, const QString& p, const QString& v) override
    {
        changes.push_back({g, p, v});
    }
    std::vector<Triple> changes;
};

// Stands in for the pane's host. It hands back whatever settings object and document path a test
// assigns, and records each view-refresh call. With settings left null there is no active view,
// and with pathName left empty the document counts as unsaved.
class CFakeHost : public IPropertiesWndHost {
public:
    CSimulationManager* ActiveSettings() override { return settings; }
    void OnPropertyValueChanged(const QString& g, const QString& p, const QString& v) override
    {
        refreshed.push_back({g, p, v});
        // The hook runs after the call is recorded, so a test can check state at the moment the
        // view is told to redraw. MagneticFluidGroups uses it to compare the sink's count with the
        // refresh count.
        if (onRefresh)
            onRefresh();
    }
    std::function<void()> onRefresh;
    QString ActiveDocumentPathName() override { return pathName; }
    // Null until a test points it at a local CSimulationManager. Tests that leave it null exercise
    // the path with no active view.
    CSimulationManager* settings = nullptr;
    QString pathName;
    std::vector<Triple> refreshed;
};

class PropertiesWndTest : public ::testing::Test {
protected:
    // Order matters here. Old message boxes are cleared so each test sees only its own. The sink
    // and host are in place before any edit can fire. The pane is shown and exposed so value
    // rectangles and mouse clicks have real on-screen geometry.
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        SetAddinEventSink(&sink);
        pane.SetHost(&host);
        pane.resize(420, 760);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, 60000));
    }
    // Clears the global sink pointer so nothing reaches this fixture's sink after the fixture is
    // destroyed.
    void TearDown() override { SetAddinEventSink(nullptr); }

    CMFCPropertyGridCtrlEx& Grid() { return pane.GetPropList(); }

    // The groups of the grid as (label, item count).
    std::vector<std::pair<QString, int>> Groups()
    {
        // Lists the top-level properties in grid order with their sub-item counts. Tests compare
        // whole vectors, so both the order of the groups and their sizes are checked.
        std::vector<std::pair<QString, int>> out;
        for (int i = 0; i < Grid().GetPropertyCount(); ++i)
            out.emplace_back(Grid().GetProperty(i)->GetName(), Grid().GetProperty(i)->GetSubItemsCount());
        return out;
    }

    CMFCPropertyGridProperty* Item(const QString& group, const QString& name)
    {
        return tvtest::FindGridItem(Grid(), name, group);
    }

    // Clicks into the value cell, types the text and presses Enter.
    void Type(CMFCPropertyGridProperty* item, const QString& text)
    {
        ASSERT_NE(item, nullptr);
        // The item is made current first so the value cell the helper clicks belongs to the
        // selected row.
        Grid().SetCurSel(item);
        tvtest::TypeIntoGridItem(Grid(), item, text);
        // Destroys objects scheduled with deleteLater, such as an editor closed by Enter, before
        // the test goes on to look up or click anything.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Members are destroyed in reverse order, so the pane goes before the host and sink it points
    // to.
    CRecordingSink sink;
    CFakeHost host;
    CPropertiesWnd pane;
};

TEST_F(PropertiesWndTest, StartsWithTheApplicationSettings)
{
    // At start-up the pane is in mode 1 and holds one group of two items: a boolean that defaults
    // to false and an integer depth that defaults to 10.
    EXPECT_EQ(pane.GetPaneMode(), 1);
    EXPECT_EQ(Groups(), (std::vector<std::pair<QString, int>>{{QStringLiteral("Application Settings"), 2}}));
    EXPECT_EQ(Item(QStringLiteral("Application Settings"), QStringLiteral("Enable Undo"))->GetValue(), QVariant(false));
    EXPECT_EQ(Item(QStringLiteral("Application Settings"), QStringLiteral("Undo Depth"))->GetValue(), QVariant(10));
    // Both values can be read in the list, not only kept.
    const QRect list = Grid().GetTree()->viewport()->rect();
    // Each pair is a label and the text expected in column 1. The loop checks that the text is
    // rendered, and that the visible part of the value cell is at least as wide as that text, so
    // the value is not clipped.
    for (const auto& [label, shown] : {std::pair{"Enable Undo", "False"}, std::pair{"Undo Depth", "10"}}) {
        CMFCPropertyGridProperty* item = Item(QStringLiteral("Application Settings"), QString::fromLatin1(label));
        EXPECT_EQ(Grid().FindTreeItem(item)->text(1), QString::fromLatin1(shown)) << label;
        const QRect cell = Grid().GetValueRect(item);
        // Intersecting the cell with the viewport rectangle keeps only the part of the cell that
        // is actually on screen.
        EXPECT_GE(list.intersected(cell).width(), Grid().GetTree()->fontMetrics().horizontalAdvance(shown)) << label;
    }
    // The object combo shows a title but is disabled in this mode.
    EXPECT_EQ(pane.GetObjectCombo()->currentText(), QStringLiteral("Properties Window"));
    EXPECT_FALSE(pane.GetObjectCombo()->isEnabled());
    // Id 2 is the control id that OnPropertyChanged routes. OtherControlsAndNoActiveViewHandling
    // passes 3 to show that other ids are ignored.
    EXPECT_EQ(Grid().GetDlgCtrlID(), 2);
    EXPECT_TRUE(Grid().IsDescriptionArea());
    EXPECT_FALSE(Grid().IsHeaderCtrl());
}

// One typed value should produce exactly one add-in notification and one view refresh, both
// carrying the same triple.
TEST_F(PropertiesWndTest, ApplicationSettingChangesTravelTheChangePath)
{
    CSimulationManager settings;
    host.settings = &settings;
    Type(Item(QStringLiteral("Application Settings"), QStringLiteral("Undo Depth")), QStringLiteral("12"));
    const Triple depth{QStringLiteral("Application Settings"), QStringLiteral("Undo Depth"), QStringLiteral("12")};
    ASSERT_EQ(sink.changes.size(), 1u);
    EXPECT_EQ(sink.changes[0], depth);
    ASSERT_EQ(host.refreshed.size(), 1u);
    EXPECT_EQ(host.refreshed[0], depth);

    // The boolean is picked from its list: "True" is handed on as -1.
    Item(QStringLiteral("Application Settings"), QStringLiteral("Enable Undo"))->SetValue(QVariant(true));
    // SetValue does not go through the editor, so the change handler is called directly with the
    // grid's id 2 to run the same routing.
    pane.OnPropertyChanged(2, Item(QStringLiteral("Application Settings"), QStringLiteral("Enable Undo")));
    EXPECT_EQ(sink.changes.back().value, QStringLiteral("-1"));
}

TEST_F(PropertiesWndTest, OtherControlsAndNoActiveViewHandling)
{
    // A foreign control id makes the handler return 1 without notifying anyone.
    EXPECT_EQ(pane.OnPropertyChanged(3, Item(QStringLiteral("Application Settings"), QStringLiteral("Undo Depth"))), 1);
    EXPECT_TRUE(sink.changes.empty());
    // No active view: the add-ins still hear it, nothing else is touched.
    Type(Item(QStringLiteral("Application Settings"), QStringLiteral("Undo Depth")), QStringLiteral("3"));
    EXPECT_EQ(sink.changes.size(), 1u);
    EXPECT_TRUE(host.refreshed.empty());
}

TEST_F(PropertiesWndTest, MagneticFluidGroups)
{
    CSimulationManager settings;
    // CrystalMode 1 with geometry 1 in mode 2 yields four groups with 6, 5, 6 and 4 items.
    settings.CrystalMode = 1;
    settings.SetGeometry(1);
    host.settings = &settings;
    pane.SetPaneMode(2);
    pane.FillFluidProperties();
    EXPECT_EQ(Groups(), (std::vector<std::pair<QString, int>>{
                            {QStringLiteral("Ferro | Electro | Other Fluid Properties"), 6},
                            {QStringLiteral("Current | Charge | Other Material Properties"), 5},
                            {QStringLiteral("Co-Ordinate | Angle | Scale Properties"), 6},
                            {QStringLiteral("Polygon Crystall Simulaion Properties"), 4}}));
    // The sixth item (index 5) of the coordinate group is the scale factor used for screen
    // mapping.
    EXPECT_EQ(Grid().GetProperty(2)->GetSubItem(5)->GetName(), QStringLiteral("Screen Mapping Factor"));
    EXPECT_EQ(Item(QStringLiteral("Ferro | Electro | Other Fluid Properties"), QStringLiteral("Magnetic Moment"))
                  ->GetDescription(),
              QStringLiteral("Magnetic Moment Per Unit Volume in terms of Bohr Magneton = 9.274009994(57)") +
                  QChar(0x00D7) + QStringLiteral("10^-24 A/M2 Or J/T"));
    // Simulation Interval is held as an int, so the typed "75" lands as the integer 75 in the
    // material record.
    EXPECT_EQ(Item(QStringLiteral("Polygon Crystall Simulaion Properties"), QStringLiteral("Simulation Interval"))
                  ->GetValue()
                  .typeId(),
              QMetaType::Int);

    // Edits reach the material record through the mode-2 routing: the
    // add-ins hear first, then the record changes, then the view redraws.
    host.onRefresh = [&] {
        EXPECT_EQ(sink.changes.size(), host.refreshed.size());
        if (host.refreshed.back().property == QStringLiteral("Temperature")) {
            EXPECT_EQ(settings.FluidMaterial()->Temperature, 305.0);
        }
    };
    Type(Item(QStringLiteral("Polygon Crystall Simulaion Properties"), QStringLiteral("Simulation Interval")),
         QStringLiteral("75"));
    Type(Item(QStringLiteral("Ferro | Electro | Other Fluid Properties"), QStringLiteral("Temperature")),
         QStringLiteral("305"));
    // Two edits give two notifications, whose values keep the text exactly as typed.
    ASSERT_EQ(sink.changes.size(), 2u);
    EXPECT_EQ(sink.changes[0].value, QStringLiteral("75"));
    EXPECT_EQ(sink.changes[1].value, QStringLiteral("305"));
    EXPECT_EQ(settings.FluidMaterial()->SimulationInterval, 75);
    EXPECT_EQ(settings.FluidMaterial()->Temperature, 305.0);
    EXPECT_EQ(host.refreshed.size(), 2u);
}

TEST_F(PropertiesWndTest, ElectroFluidAddsTheChargedSphereOnce)
{
    CSimulationManager settings;
    // CrystalMode 2 adds a fifth group, the charged sphere, holding a single radius item.
    settings.CrystalMode = 2;
    settings.SetGeometry(2);
    host.settings = &settings;
    pane.SetPaneMode(2);
    pane.FillChargedSphereProperties();
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[4], (std::pair<QString, int>{QStringLiteral("Charged Sphere Properties"), 1}));
    EXPECT_EQ(Item(QStringLiteral("Charged Sphere Properties"), QStringLiteral("Sphere Radius"))->GetDescription(),
              QStringLiteral("Radius of the Sphere "));
}

TEST_F(PropertiesWndTest, GeometryAndLightSourceGroups)
{
    CSimulationManager settings;
    // Mode 3 with the cylinder fill gives two groups, and the coordinate group here has 5 items
    // rather than the 6 seen in mode 2.
    settings.CrystalMode = 1;
    settings.SetGeometry(2);
    host.settings = &settings;
    pane.SetPaneMode(3);
    pane.FillCylinderProperties();
    EXPECT_EQ(Groups(), (std::vector<std::pair<QString, int>>{
                            {QStringLiteral("Cylinder Properties"), 5},
                            {QStringLiteral("Co-Ordinate | Angle | Scale Properties"), 5}}));
    // X Pos goes to the geometry record in mode 3.
    Type(Item(QStringLiteral("Co-Ordinate | Angle | Scale Properties"), QStringLiteral("X Pos")), QStringLiteral("4.5"));
    // In mode 3 the position goes to the geometry record, and the material's own XPos keeps its
    // default of 0.
    EXPECT_EQ(settings.Material->Geometry->XPos, 4.5);
    EXPECT_EQ(settings.Material->XPos, 0.0);

    // Filling the light-source page switches the pane to mode 4 by itself. The coordinate group is
    // back to 6 items, and its last item's description ends with the default scale.
    pane.FillLightSourceProperties();
    EXPECT_EQ(pane.GetPaneMode(), 4);
    EXPECT_EQ(Groups(), (std::vector<std::pair<QString, int>>{
                            {QStringLiteral("Light Source Properties"), 1},
                            {QStringLiteral("Co-Ordinate | Angle | Scale Properties"), 6}}));
    EXPECT_TRUE(Grid().GetProperty(1)->GetSubItem(5)->GetDescription().endsWith(
        QStringLiteral("Default 1mm=10.0 Screen Units")));
    // The typed "0.00001" is passed to the add-ins as "1E-05" and stored in the light source as
    // the double 1e-05.
    Type(Item(QStringLiteral("Light Source Properties"), QStringLiteral("Wavelength")), QStringLiteral("0.00001"));
    EXPECT_EQ(sink.changes.back().value, QStringLiteral("1E-05"));
    EXPECT_EQ(settings.LightSource.Wavelength, 1e-05);
}

// SetPaneMode alone changes only the routing mode. The grid keeps the four groups built in mode 2
// until a fill call rebuilds it.
TEST_F(PropertiesWndTest, GeometryTypeThreeKeepsTheGridButRoutesByTheNewMode)
{
    CSimulationManager settings;
    settings.CrystalMode = 1;
    settings.SetGeometry(1);
    host.settings = &settings;
    pane.SetPaneMode(2);
    pane.FillFluidProperties();
    // What the geometry command does for type 3: mode 3, grid left as it was.
    pane.SetPaneMode(3);
    EXPECT_EQ(Groups().size(), 4u);
    EXPECT_EQ(pane.GetPaneMode(), 3);
}

// A profile that keeps what is written.
class CMemoryProfile : public IVideoRecordingProfile {
public:
    // Each entry is keyed as section, a '|' and then the entry name, so section "S" and entry "E"
    // give "S|E". A read of an absent key returns the caller's default.
    int GetProfileInt(const QString& s, const QString& e, int d) override { return ints.value(s + '|' + e, d); }
    QString GetProfileString(const QString& s, const QString& e, const QString& d) override
    {
        return strings.value(s + '|' + e, d);
    }
    // Writes always succeed and overwrite any earlier value under the same key.
    bool WriteProfileInt(const QString& s, const QString& e, int v) override
    {
        ints[s + '|' + e] = v;
        return true;
    }
    bool WriteProfileString(const QString& s, const QString& e, const QString& v) override
    {
        strings[s + '|' + e] = v;
        return true;
    }
    QMap<QString, int> ints;
    QMap<QString, QString> strings;
};

// Runs the recording page against an in-memory profile and a fixed list of two audio devices.
class VideoRecordingPageTest : public PropertiesWndTest {
protected:
    void SetUp() override
    {
        // The profile and the device source are installed before the base SetUp, so they are
        // already in place when the pane is shown.
        SetVideoRecordingProfile(&profile);
        SetAudioInputDeviceSource([] { return QStringList{QStringLiteral("Built-in Mic"), QStringLiteral("USB Mic")}; });
        PropertiesWndTest::SetUp();
        // The pane read the recording settings before the profile was ours.
        pane.RecordingInfo() = CVideoRecordingInfo();
        pane.RecordingInfo().LoadVideoRecordingSettings();
    }
    // Undoes SetUp's global settings, and also clears the folder-open handler that a test may have
    // replaced.
    void TearDown() override
    {
        PropertiesWndTest::TearDown();
        SetAudioInputDeviceSource({});
        SetVideoRecordingProfile(nullptr);
        CCustomDlgProp::SetOpenHandler({});
    }
    // The recording group's label is the profile section name, which is why the expected profile
    // keys are built as kGroup, '|' and the row label.
    const QString kGroup = QString::fromLatin1(kVideoRecordingSection);

    // Opens the value's list and clicks the option.
    void Pick(CMFCPropertyGridProperty* item, const QString& option)
    {
        ASSERT_NE(item, nullptr);
        Grid().SetCurSel(item);
        // Clicking the value cell of the current row opens its drop-down editor.
        QTest::mouseClick(Grid().GetTree()->viewport(), Qt::LeftButton, {}, Grid().GetValueRect(item).center());
        QComboBox* combo = nullptr;
        // Takes the last visible combo among the tree's children, so hidden editors left from
        // earlier edits are skipped.
        for (QComboBox* c : Grid().GetTree()->findChildren<QComboBox*>())
            if (c->isVisible())
                combo = c;
        ASSERT_NE(combo, nullptr);
        // A non-editable combo means the value can only be picked from the list, never typed.
        ASSERT_FALSE(combo->isEditable());
        const int target = combo->findText(option);
        ASSERT_GE(target, 0);
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        // The popup must be exposed before its row rectangle can be clicked reliably.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window(), 60000));
        const QRect row = list->visualRect(list->model()->index(target, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        // Lets the pick be committed, then destroys the editor it leaves behind.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CMemoryProfile profile;
};

TEST_F(VideoRecordingPageTest, FirstStartShowsTheDefaultsAndTheDocumentFolder)
{
    // With a saved path, the folder row shows the document's directory, which is the path without
    // its file name.
    host.pathName = QStringLiteral("/home/ana/runs/first.tvl");
    pane.InitApplicationSettings();
    pane.FillVideoRecordingProperties();
    EXPECT_EQ(pane.GetPaneMode(), 5);
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(Groups()[0].first, kGroup);

    // One expected row: its label, the displayed text (every value is a string), the option list,
    // whether free typing is allowed, and a description, where null skips the description check.
    struct Row {
        const char* label;
        QString value;
        QStringList options;
        bool typed;
        const char* description;
    };
    const Row rows[] = {
        {"Video Frame Rate", "15", {"5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60"}, true,
         "Select the Video Frame Rate ie Frames Per Second(FPS)"},
        {"Record with Audio", "No", {"Yes", "No"}, false,
         "Slect this Option if you want to Record with Default Audio Input Device"},
        {"Select Audio Device", "Built-in Mic", {"Built-in Mic", "USB Mic"}, false,
         "Slect the Audio Recording Input Device"},
        {"Video Quality", "Medium", {"Lowest", "Low", "Medium", "High", "Highest"}, false,
         "Select The Video Quality.High quality video is associated with larger video file size."},
        {"Add Date Time In File", "No", {"Yes", "No"}, false, "Append Date Time In Video File Name"},
        {"Video Format", "mp4", {"mp4"}, false, "Select the Video Output file Format"},
        {"Screen Recording App", "Framorix", {"Framorix", "FFMPEG"}, false, nullptr},
        {"Show Output Folder", "/home/ana/runs", {}, false, "Show Video Recording Folder Path"},
    };
    CMFCPropertyGridProperty* group = Grid().GetProperty(0);
    ASSERT_EQ(group->GetSubItemsCount(), 8);
    // Only the frame rate accepts typed values. Every other row must be picked from its list, and
    // the folder row has no options at all.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(rows[i].label);
        CMFCPropertyGridProperty* item = group->GetSubItem(i);
        EXPECT_EQ(item->GetName(), QString::fromLatin1(rows[i].label));
        EXPECT_EQ(item->GetValue().typeId(), QMetaType::QString);
        EXPECT_EQ(item->GetValue().toString(), rows[i].value);
        EXPECT_EQ(item->GetOptions(), rows[i].options);
        EXPECT_EQ(item->IsAllowEdit(), rows[i].typed);
        if (rows[i].description) {
            EXPECT_EQ(item->GetDescription(), QString::fromLatin1(rows[i].description));
        }
    }
    // The description of the recording-application row is checked by its opening text only.
    EXPECT_TRUE(group->GetSubItem(6)->GetDescription().startsWith(QStringLiteral(
        "Select The Screen Recording Application Framorix.exe or FFMPEG.exe. Framorix.exe is the native screen "
        "recoding application while FFMPEG Application is a Free Popular Screen Recording Tool available at ")));
    // The default device stays in memory until the next change is saved.
    EXPECT_EQ(pane.GetRecordingInfo().m_strAudioDevice, QStringLiteral("Built-in Mic"));
    // Showing the defaults writes nothing to the profile.
    EXPECT_TRUE(profile.strings.isEmpty());

    // The folder button opens the folder.
    QStringList opened;
    // The handler is replaced so the button click records the path instead of opening a folder.
    CCustomDlgProp::SetOpenHandler([&](const QString& path) { opened << path; });
    CMFCPropertyGridProperty* folder = group->GetSubItem(7);
    EXPECT_TRUE(folder->HasButton());
    Grid().SetCurSel(folder);
    // Clicking the value cell brings up the row's button. The last visible tool button under the
    // tree is taken as that button.
    QTest::mouseClick(Grid().GetTree()->viewport(), Qt::LeftButton, {}, Grid().GetValueRect(folder).center());
    QToolButton* button = nullptr;
    for (QToolButton* b : Grid().GetTree()->findChildren<QToolButton*>())
        if (b->isVisible())
            button = b;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/home/ana/runs")});
}

TEST_F(VideoRecordingPageTest, AnUnsavedDocumentHasNoFolderAndNoDevicesKeepTheStoredName)
{
    // No devices and no document path: the device row is empty with no options, and so is the
    // folder row.
    SetAudioInputDeviceSource([] { return QStringList(); });
    pane.FillVideoRecordingProperties();
    CMFCPropertyGridProperty* group = Grid().GetProperty(0);
    ASSERT_EQ(group->GetSubItemsCount(), 8);
    EXPECT_EQ(group->GetSubItem(2)->GetValue().toString(), QString());
    EXPECT_EQ(group->GetSubItem(2)->GetOptionCount(), 0);
    EXPECT_EQ(group->GetSubItem(7)->GetValue().toString(), QString());
}

TEST_F(VideoRecordingPageTest, ChangesUpdateTheSettingsAndWriteThemAtOnce)
{
    pane.FillVideoRecordingProperties();
    // A rate that is not among the options, typed.
    Type(Item(kGroup, QStringLiteral("Video Frame Rate")), QStringLiteral("24"));
    EXPECT_EQ(pane.GetRecordingInfo().m_nFrameRate, 24);
    EXPECT_EQ(profile.ints.value(kGroup + QStringLiteral("|Video Frame Rate")), 24);
    // The default device reaches the profile with this first saved change.
    EXPECT_EQ(profile.strings.value(kGroup + QStringLiteral("|Select Audio Device")), QStringLiteral("Built-in Mic"));

    // Picking "Highest" stores both the text and the number 1 for it, and saves the text under the
    // quality key.
    Pick(Item(kGroup, QStringLiteral("Video Quality")), QStringLiteral("Highest"));
    EXPECT_EQ(pane.GetRecordingInfo().m_strVideoQuality, QStringLiteral("Highest"));
    EXPECT_EQ(pane.GetRecordingInfo().m_nVideoQuality, 1);
    EXPECT_EQ(profile.strings.value(kGroup + QStringLiteral("|Video Quality")), QStringLiteral("Highest"));

    // "Yes" is stored as the int 1, while the add-ins receive the text "Yes".
    Pick(Item(kGroup, QStringLiteral("Record with Audio")), QStringLiteral("Yes"));
    EXPECT_EQ(pane.GetRecordingInfo().m_bRecordWithAudio, 1);
    EXPECT_EQ(profile.ints.value(kGroup + QStringLiteral("|Record with Audio")), 1);

    // Every change also reached the add-ins; no document, so no view.
    ASSERT_EQ(sink.changes.size(), 3u);
    EXPECT_EQ(sink.changes[0], (Triple{kGroup, QStringLiteral("Video Frame Rate"), QStringLiteral("24")}));
    EXPECT_EQ(sink.changes[2], (Triple{kGroup, QStringLiteral("Record with Audio"), QStringLiteral("Yes")}));
    EXPECT_TRUE(host.refreshed.empty());

    // Changes of the grid in another mode never reach the record.
    pane.InitApplicationSettings();
    Type(Item(QStringLiteral("Application Settings"), QStringLiteral("Undo Depth")), QStringLiteral("12"));
    EXPECT_EQ(pane.GetRecordingInfo().m_nFrameRate, 24);
}

TEST_F(PropertiesWndTest, SortAndExpandCommands)
{
    // The toolbar actions are found by the command id kept in their data.
    QAction* sort = nullptr;
    QAction* expand = nullptr;
    for (QAction* a : pane.GetToolBar()->actions()) {
        if (a->data().toInt() == CPropertiesWnd::ID_SORTPROPERTIES)
            sort = a;
        if (a->data().toInt() == CPropertiesWnd::ID_EXPAND_ALL)
            expand = a;
    }
    ASSERT_TRUE(sort && expand);
    EXPECT_EQ(sort->toolTip(), QStringLiteral("Sort"));
    EXPECT_EQ(expand->toolTip(), QStringLiteral("Experimental Parameters"));
    // Collapsing group 0 first makes the effect of the expand command visible.
    Grid().GetProperty(0)->Expand(false);
    Grid().AdjustLayout();
    sort->trigger();
    EXPECT_TRUE(Grid().IsAlphabeticMode());
    EXPECT_TRUE(sort->isChecked());
    // While sorted alphabetically, the expand command leaves the collapsed group as it is.
    expand->trigger(); // ignored in alphabetic mode
    EXPECT_FALSE(Grid().GetProperty(0)->IsExpanded());
    sort->trigger();
    EXPECT_FALSE(Grid().IsAlphabeticMode());
    EXPECT_FALSE(sort->isChecked());
    // In category mode the same command expands the group again.
    expand->trigger();
    EXPECT_TRUE(Grid().GetProperty(0)->IsExpanded());
}

TEST_F(PropertiesWndTest, Screenshot)
{
    // The picture goes to TV_SCREENSHOT_DIR for a person to look at, else to a folder of the test's.
    QString dir = qEnvironmentVariable("TV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = tvtest::NewTempDir(QStringLiteral("screenshots"));
    // The picture shows the charged-sphere layout after a Temperature edit, with Magnetic Moment
    // selected so the description area holds its text.
    CSimulationManager settings;
    settings.CrystalMode = 2;
    settings.SetGeometry(1);
    host.settings = &settings;
    pane.SetPaneMode(2);
    pane.FillChargedSphereProperties();
    Type(Item(QStringLiteral("Ferro | Electro | Other Fluid Properties"), QStringLiteral("Temperature")),
         QStringLiteral("305"));
    Grid().SetCurSel(Item(QStringLiteral("Ferro | Electro | Other Fluid Properties"), QStringLiteral("Magnetic Moment")));
    // Flushes posted and pending events so the grab captures the final painted state.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QImage picture = pane.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dir + QStringLiteral("/properties_pane.png")));
}

} // namespace
