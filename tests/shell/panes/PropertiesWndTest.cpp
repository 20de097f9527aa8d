// The Properties pane: its start-up content, the record groups of each mode,
// and the change path from a typed value to the add-ins, the settings block
// and the view.
#include "core/AddinEventSink.h"
#include "core/ElectroFluidProperty.h"
#include "core/GeometryCylinder.h"
#include "core/SimulationManager.h"
#include "shell/PropertiesWnd.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

struct Triple {
    QString group, property, value;
    bool operator==(const Triple&) const = default;
};

class CRecordingSink : public IAddinEventSink {
public:
    void FireOnPropertyChanged(const QString& g, const QString& p, const QString& v) override
    {
        changes.push_back({g, p, v});
    }
    std::vector<Triple> changes;
};

class CFakeHost : public IPropertiesWndHost {
public:
    CSimulationManager* ActiveSettings() override { return settings; }
    void OnPropertyValueChanged(const QString& g, const QString& p, const QString& v) override
    {
        refreshed.push_back({g, p, v});
    }
    CSimulationManager* settings = nullptr;
    std::vector<Triple> refreshed;
};

class PropertiesWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        SetAddinEventSink(&sink);
        pane.SetHost(&host);
        pane.resize(420, 760);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }
    void TearDown() override { SetAddinEventSink(nullptr); }

    CMFCPropertyGridCtrlEx& Grid() { return pane.GetPropList(); }

    // The groups of the grid as (label, item count).
    std::vector<std::pair<QString, int>> Groups()
    {
        std::vector<std::pair<QString, int>> out;
        for (int i = 0; i < Grid().GetPropertyCount(); ++i)
            out.emplace_back(Grid().GetProperty(i)->GetName(), Grid().GetProperty(i)->GetSubItemsCount());
        return out;
    }

    CMFCPropertyGridProperty* Item(const QString& group, const QString& name)
    {
        for (int i = 0; i < Grid().GetPropertyCount(); ++i) {
            CMFCPropertyGridProperty* g = Grid().GetProperty(i);
            if (g->GetName() != group)
                continue;
            for (int j = 0; j < g->GetSubItemsCount(); ++j)
                if (g->GetSubItem(j)->GetName() == name)
                    return g->GetSubItem(j);
        }
        return nullptr;
    }

    // Clicks into the value cell, types the text and presses Enter.
    void Type(CMFCPropertyGridProperty* item, const QString& text)
    {
        ASSERT_NE(item, nullptr);
        Grid().SetCurSel(item);
        Grid().GetTree()->scrollToItem(Grid().FindTreeItem(item));
        QTest::mouseClick(Grid().GetTree()->viewport(), Qt::LeftButton, {}, Grid().GetValueRect(item).center());
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : Grid().GetTree()->findChildren<QLineEdit*>())
            if (e->isVisible())
                edit = e;
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CRecordingSink sink;
    CFakeHost host;
    CPropertiesWnd pane;
};

TEST_F(PropertiesWndTest, StartsWithTheApplicationSettings)
{
    EXPECT_EQ(pane.GetPaneMode(), 1);
    EXPECT_EQ(Groups(), (std::vector<std::pair<QString, int>>{{QStringLiteral("Application Settings"), 2}}));
    EXPECT_EQ(Item(QStringLiteral("Application Settings"), QStringLiteral("Enable Undo"))->GetValue(), QVariant(false));
    EXPECT_EQ(Item(QStringLiteral("Application Settings"), QStringLiteral("Undo Depth"))->GetValue(), QVariant(10));
    EXPECT_EQ(pane.GetObjectCombo()->currentText(), QStringLiteral("Properties Window"));
    EXPECT_FALSE(pane.GetObjectCombo()->isEnabled());
    EXPECT_EQ(Grid().GetDlgCtrlID(), 2);
    EXPECT_TRUE(Grid().IsDescriptionArea());
    EXPECT_FALSE(Grid().IsHeaderCtrl());
}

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
    pane.OnPropertyChanged(2, Item(QStringLiteral("Application Settings"), QStringLiteral("Enable Undo")));
    EXPECT_EQ(sink.changes.back().value, QStringLiteral("-1"));
}

TEST_F(PropertiesWndTest, OtherControlsAndNoActiveViewHandling)
{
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
    EXPECT_EQ(Grid().GetProperty(2)->GetSubItem(5)->GetName(), QStringLiteral("Screen Mapping Factor"));
    EXPECT_EQ(Item(QStringLiteral("Ferro | Electro | Other Fluid Properties"), QStringLiteral("Magnetic Moment"))
                  ->GetDescription(),
              QStringLiteral("Magnetic Moment Per Unit Volume in terms of Bohr Magneton = 9.274009994(57)") +
                  QChar(0x00D7) + QStringLiteral("10^-24 A/M2 Or J/T"));
    EXPECT_EQ(Item(QStringLiteral("Polygon Crystall Simulaion Properties"), QStringLiteral("Simulation Interval"))
                  ->GetValue()
                  .typeId(),
              QMetaType::Int);

    // Edits reach the material record through the mode-2 routing.
    Type(Item(QStringLiteral("Polygon Crystall Simulaion Properties"), QStringLiteral("Simulation Interval")),
         QStringLiteral("75"));
    Type(Item(QStringLiteral("Ferro | Electro | Other Fluid Properties"), QStringLiteral("Temperature")),
         QStringLiteral("305"));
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
    EXPECT_EQ(settings.Material->Geometry->XPos, 4.5);
    EXPECT_EQ(settings.Material->XPos, 0.0);

    pane.FillLightSourceProperties();
    EXPECT_EQ(pane.GetPaneMode(), 4);
    EXPECT_EQ(Groups(), (std::vector<std::pair<QString, int>>{
                            {QStringLiteral("Light Source Properties"), 1},
                            {QStringLiteral("Co-Ordinate | Angle | Scale Properties"), 6}}));
    EXPECT_TRUE(Grid().GetProperty(1)->GetSubItem(5)->GetDescription().endsWith(
        QStringLiteral("Default 1mm=10.0 Screen Units")));
    Type(Item(QStringLiteral("Light Source Properties"), QStringLiteral("Wavelength")), QStringLiteral("0.00001"));
    EXPECT_EQ(sink.changes.back().value, QStringLiteral("1E-05"));
    EXPECT_EQ(settings.LightSource.Wavelength, 1e-05);
}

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

TEST_F(PropertiesWndTest, VideoRecordingModeWithoutDocument)
{
    pane.FillVideoRecordingProperties();
    EXPECT_EQ(pane.GetPaneMode(), 5);
    EXPECT_EQ(Grid().GetPropertyCount(), 0);
#ifdef TV_HAS_VIDEO_RECORDING_INFO
    // A profile that keeps what is written.
    class CMemoryProfile : public IVideoRecordingProfile {
    public:
        int GetProfileInt(const QString& s, const QString& e, int d) override { return ints.value(s + e, d); }
        QString GetProfileString(const QString& s, const QString& e, const QString& d) override
        {
            return strings.value(s + e, d);
        }
        bool WriteProfileInt(const QString& s, const QString& e, int v) override
        {
            ints[s + e] = v;
            return true;
        }
        bool WriteProfileString(const QString& s, const QString& e, const QString& v) override
        {
            strings[s + e] = v;
            return true;
        }
        QMap<QString, int> ints;
        QMap<QString, QString> strings;
    } profile;
    SetVideoRecordingProfile(&profile);
    auto* group = new CMFCPropertyGridProperty(QString::fromLatin1(kVideoRecordingSection));
    auto* rate = new CMFCPropertyGridProperty(QStringLiteral("Video Frame Rate"), QVariant(int(15)));
    group->AddSubItem(rate);
    Grid().AddProperty(group);
    Type(rate, QStringLiteral("25"));
    EXPECT_EQ(sink.changes.size(), 1u);
    EXPECT_TRUE(host.refreshed.empty());
    EXPECT_EQ(pane.GetRecordingInfo().m_nFrameRate, 25);
    CVideoRecordingInfo reloaded;
    reloaded.LoadVideoRecordingSettings();
    EXPECT_EQ(reloaded.m_nFrameRate, 25);
    SetVideoRecordingProfile(nullptr);
#endif
}

TEST_F(PropertiesWndTest, SortAndExpandCommands)
{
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
    Grid().GetProperty(0)->Expand(false);
    Grid().AdjustLayout();
    sort->trigger();
    EXPECT_TRUE(Grid().IsAlphabeticMode());
    EXPECT_TRUE(sort->isChecked());
    expand->trigger(); // ignored in alphabetic mode
    EXPECT_FALSE(Grid().GetProperty(0)->IsExpanded());
    sort->trigger();
    EXPECT_FALSE(Grid().IsAlphabeticMode());
    EXPECT_FALSE(sort->isChecked());
    expand->trigger();
    EXPECT_TRUE(Grid().GetProperty(0)->IsExpanded());
}

TEST_F(PropertiesWndTest, Screenshot)
{
    const QByteArray dir = qgetenv("TV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TV_SCREENSHOT_DIR to take pictures";
    CSimulationManager settings;
    settings.CrystalMode = 2;
    settings.SetGeometry(1);
    host.settings = &settings;
    pane.SetPaneMode(2);
    pane.FillChargedSphereProperties();
    Type(Item(QStringLiteral("Ferro | Electro | Other Fluid Properties"), QStringLiteral("Temperature")),
         QStringLiteral("305"));
    Grid().SetCurSel(Item(QStringLiteral("Ferro | Electro | Other Fluid Properties"), QStringLiteral("Magnetic Moment")));
    QTest::qWait(50);
    pane.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/properties_pane.png"));
}

} // namespace
