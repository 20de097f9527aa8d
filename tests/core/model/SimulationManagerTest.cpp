/*
 * Tests the settings block's archive layout and its round trip for each crystal mode and geometry,
 * and how SetGeometry swaps in a fresh material record chosen by CrystalMode. They also cover how
 * property edits are routed by pane, that CopyFrom makes a deep copy, how a truncated archive
 * fails, and how the global experiment list is built. Byte offsets are derived step by step from
 * kTrackballAt, and the total sizes add a material part that depends on the mode and geometry.
 */
#include "core/ElectroFluidProperty.h"
#include "core/ExperimentInfo.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/GeometryCylinder.h"
#include "core/GeometrySphere.h"
#include "core/SimulationManager.h"
#include "core/ThinFilmProperty.h"

#include "ArchiveBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// One Serialize method serves both directions: StoreBytes hands it a storing archive and returns
// the bytes written.
QByteArray Store(CSimulationManager& block)
{
    return tvtest::StoreBytes([&](CArchive& ar) { block.Serialize(ar); });
}

// Feeds the bytes back through the same Serialize in loading mode, so any change to the field
// order must match on both sides.
void Load(const QByteArray& bytes, CSimulationManager& block)
{
    tvtest::LoadBytes(bytes, [&](CArchive& ar) { block.Serialize(ar); });
}

// 32 + 12 bytes of leading ints (the eleven int32s checked below), 4 bytes of empty notes, then 8
// bytes of mouse point, which puts the trackball at 56.
constexpr int kTrackballAt = 32 + 12 + 4 + 8;
// The trackball record takes 280 bytes, so the light starts at 336; seven doubles (56 bytes) end
// at 392.
constexpr int kLightAt = kTrackballAt + 280;
constexpr int kMaterialAt = kLightAt + 56;

TEST(SettingsBlock, DefaultBlockLayout)
{
    CSimulationManager block;
    CBallController defaultBall; // made first: the records carry the live-instance counts
    const QByteArray b = Store(block);
    // ASSERT rather than EXPECT, because every offset read below relies on the buffer being
    // exactly 392 bytes long.
    ASSERT_EQ(b.size(), kMaterialAt); // no material record while GeometryType is 0
    const int32_t ints[] = {1, 1, 1, 1, 4, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(tvtest::I32At(b, 4 * i), ints[i]) << i;
    EXPECT_EQ(b.mid(44, 4), QByteArray::fromHex("fffeff00")); // empty notes
    EXPECT_EQ(b.mid(48, 8), QByteArray(8, '\0'));             // mouse point
    // The trackball slot must match a standalone CBallController's stored bytes, so the block
    // embeds that record unchanged.
    EXPECT_EQ(b.mid(kTrackballAt, 280), tvtest::StoreBytes([&](CArchive& ar) { defaultBall.Serialize(ar); }));
    const double light[] = {10, -1, -1, -1, 35, 45, 700};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(tvtest::F64At(b, kLightAt + 8 * i), light[i]) << i;
}

TEST(SettingsBlock, RoundTripsEveryCrystalModeAndGeometry)
{
    struct Case {
        int32_t crystal, geometry;
        int materialBytes;
    };
    // The sizes fit a part per mode (172, 180, 84 for modes 1, 2, 3) plus a part per geometry (80
    // for 1, 88 for 2, 0 for 4 and 5): for example {2, 1} gives 180 + 80 = 260.
    const Case cases[] = {{1, 1, 252}, {1, 2, 260}, {2, 1, 260}, {2, 4, 180}, {3, 2, 172}, {3, 5, 84}};
    for (const Case& c : cases) {
        CSimulationManager block;
        block.CrystalMode = c.crystal;
        block.SetGeometry(c.geometry);
        block.ExperimentNotes = QStringLiteral("{\\rtf1 notes \u00e9}");
        block.LastMousePoint = QPoint(-3, 640);
        block.LogToCSVFileStatus = 1;
        block.EnableVisualizationMode = 0;
        block.Material->SimulationStepX = 0.5;
        if (block.Material->Geometry)
            block.Material->Geometry->RelativePermeability = 7;
        const QByteArray b = Store(block);
        // The notes take 3 + 1 bytes plus two per UTF-16 unit: this 15-unit string gives 34, and
        // an empty string gives the 4 bytes seen at offset 44.
        const int notesBytes = 3 + 1 + 2 * block.ExperimentNotes.size();
        EXPECT_EQ(b.size(), 32 + 12 + notesBytes + 8 + 280 + 56 + c.materialBytes) << c.crystal << c.geometry;

        CSimulationManager back;
        Load(b, back);
        EXPECT_EQ(back.GeometryType, c.geometry);
        EXPECT_EQ(back.ExperimentNotes, block.ExperimentNotes);
        EXPECT_EQ(back.LastMousePoint, QPoint(-3, 640));
        EXPECT_EQ(back.LogToCSVFileStatus, 1);
        EXPECT_EQ(back.EnableVisualizationMode, 1); // not in the archive
        ASSERT_TRUE(back.Material);
        EXPECT_TRUE(back.MaterialFitsSettings());
        EXPECT_EQ(back.Material->SimulationStepX, 0.5);
        // Storing the loaded block again must give identical bytes, so nothing is lost or
        // reordered on the way back.
        EXPECT_EQ(Store(back), b);
    }
}

TEST(SettingsBlock, SetGeometryMakesTheRecordOfTheCrystalMode)
{
    CSimulationManager block;
    EXPECT_FALSE(block.Material);
    block.SetGeometry(1);
    EXPECT_NE(dynamic_cast<CGeometrySphere*>(block.Material->Geometry.get()), nullptr);
    EXPECT_EQ(typeid(*block.Material), typeid(CFerroElectroFluidProperty));
    block.Material->SimulationInterval = 9;
    // SetGeometry builds a new record instead of editing the old one, so the interval of 9 set
    // above is gone.
    block.SetGeometry(2); // every value back to its default
    EXPECT_EQ(block.Material->SimulationInterval, 50);
    EXPECT_NE(dynamic_cast<CGeometryCylinder*>(block.Material->Geometry.get()), nullptr);

    block.CrystalMode = 2;
    block.SetGeometry(4);
    EXPECT_EQ(typeid(*block.Material), typeid(CElectroFluidProperty));
    EXPECT_EQ(block.Material->Geometry, nullptr);
    const QByteArray before = Store(block);
    // Mode 2 with geometry 4 has no geometry object, so a geometry-pane edit is dropped and the
    // stored bytes stay the same.
    block.SetPropertyValue(CSimulationManager::PaneGeometry, QString(), QStringLiteral("Relative Permitivity"),
                           QStringLiteral("9"));
    EXPECT_EQ(Store(block), before);

    block.CrystalMode = 3;
    block.SetGeometry(1);
    EXPECT_EQ(typeid(*block.Material), typeid(CThinFilmProperty));
    // A mode outside 1 to 3 gets no record at all.
    block.CrystalMode = 7;
    block.SetGeometry(1);
    EXPECT_FALSE(block.Material);
}

TEST(SettingsBlock, RunKeepsItsRecordWhenTheBlockReplacesIt)
{
    CSimulationManager block;
    block.SetGeometry(1);
    std::shared_ptr<CPolygonCrystalPropertyBase> running = block.Material;
    running->XPos = 4;
    // SetGeometry swaps the shared pointer, so a holder of the old record keeps the old values and
    // its GeometryType.
    block.SetGeometry(2);
    EXPECT_EQ(running->XPos, 4);
    EXPECT_EQ(running->GeometryType, 1);
}

TEST(SettingsBlock, PropertyChangesGoByPaneMode)
{
    CSimulationManager block;
    tvtest::MessageBoxes().Clear();
    block.SetPropertyValue(CSimulationManager::PaneMaterial, QString(), QStringLiteral("Temperature"),
                           QStringLiteral("1")); // no record yet: nothing
    block.SetGeometry(1);
    auto* fluid = block.FluidMaterial();
    ASSERT_NE(fluid, nullptr);
    const QString xPos = QStringLiteral("X Pos");
    // Panes 2, 3 and 4 reach the material, its geometry and the light source, in that order; 'g'
    // is passed as the second argument each time.
    block.SetPropertyValue(2, QStringLiteral("g"), xPos, QStringLiteral("1.5"));
    block.SetPropertyValue(3, QStringLiteral("g"), xPos, QStringLiteral("2.5"));
    block.SetPropertyValue(4, QStringLiteral("g"), xPos, QStringLiteral("3.5"));
    EXPECT_EQ(fluid->XPos, 1.5);
    EXPECT_EQ(fluid->Geometry->XPos, 2.5);
    EXPECT_EQ(block.LightSource.XPos, 3.5);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);

    const QByteArray before = Store(block);
    // Panes 5 and -1 are ignored silently, while panes 0 and 1 only raise a message box; none of
    // the four changes a stored byte.
    block.SetPropertyValue(5, QString(), xPos, QStringLiteral("9"));
    block.SetPropertyValue(-1, QString(), xPos, QStringLiteral("9"));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    block.SetPropertyValue(0, QString(), xPos, QStringLiteral("9"));
    EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("Property None"));
    block.SetPropertyValue(1, QString(), xPos, QStringLiteral("9"));
    EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("Application Mode"));
    EXPECT_EQ(Store(block), before);
}

TEST(SettingsBlock, CopyIsIndependent)
{
    CSimulationManager source;
    source.CrystalMode = 2;
    source.SetGeometry(1);
    source.ExperimentType = 2;
    source.ExperimentNotes = QStringLiteral("n");
    source.EnableVisualizationMode = 0;
    source.LightSource.Wavelength = 532;
    // The copy keeps its own default key step of 5, while the radius does pass across.
    source.Trackball.m_nKeyStep = 9; // not copied by the trackball's copy
    source.Trackball.m_fRadius = 0.9f;
    static_cast<CGeometrySphere*>(source.Material->Geometry.get())->OuterSphereRadius = 12;

    CSimulationManager copy;
    copy.CopyFrom(source);
    // Changing the source after CopyFrom must leave the copy alone, which shows that the material
    // and its geometry were cloned and not shared.
    static_cast<CGeometrySphere*>(source.Material->Geometry.get())->OuterSphereRadius = 20;
    source.LightSource.Wavelength = 600;

    EXPECT_EQ(copy.ExperimentType, 2);
    EXPECT_EQ(copy.EnableVisualizationMode, 0);
    EXPECT_EQ(copy.ExperimentNotes, QStringLiteral("n"));
    EXPECT_EQ(copy.LightSource.Wavelength, 532);
    EXPECT_EQ(copy.Trackball.m_nKeyStep, 5);
    EXPECT_EQ(copy.Trackball.m_fRadius, 0.9f);
    ASSERT_TRUE(copy.Material);
    EXPECT_NE(copy.Material, source.Material);
    EXPECT_EQ(typeid(*copy.Material), typeid(CElectroFluidProperty));
    EXPECT_EQ(static_cast<CGeometrySphere*>(copy.Material->Geometry.get())->OuterSphereRadius, 12);

    CSimulationManager empty; // no material: the copy has none either
    // Copying from a block without a record clears the target's record too.
    copy.CopyFrom(empty);
    EXPECT_FALSE(copy.Material);
}

TEST(SettingsBlock, UnknownCrystalModeStaysAligned)
{
    CSimulationManager block;
    block.SetGeometry(1);
    block.CrystalMode = 9; // the record no longer fits the switches
    const QByteArray b = Store(block);
    // With an unknown mode the store writes no material bytes, yet GeometryType is still read back
    // as 1.
    EXPECT_EQ(b.size(), kMaterialAt);
    CSimulationManager back;
    Load(b, back);
    EXPECT_FALSE(back.Material);
    EXPECT_EQ(back.GeometryType, 1);

    // A mode changed without SetGeometry: the stored record is the one a reader expects.
    CSimulationManager changed;
    changed.SetGeometry(2);
    changed.CrystalMode = 2;
    const QByteArray c = Store(changed);
    // The record written follows the current mode 2 with geometry 2: 392 + 180 + 88 = 660 bytes,
    // which a reader sizing by those settings expects.
    EXPECT_EQ(c.size(), kMaterialAt + 180 + 88);
    CSimulationManager readBack;
    Load(c, readBack);
    EXPECT_EQ(Store(readBack), c);
}

TEST(SettingsBlock, ShortMousePointIsAnEndOfFileFailure)
{
    CSimulationManager block;
    const QByteArray b = Store(block);
    CSimulationManager back;
    try {
        // 52 bytes cut the mouse point at offset 48 after 4 of its 8 bytes.
        Load(b.left(52), back);
        FAIL() << "no failure";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Attempted to access an unnamed file past its end."));
    }
    // The failed load leaves GeometryType at its default of 0.
    EXPECT_EQ(back.GeometryType, 0);
    // A cut at 356 falls inside the third of the light's doubles, and this also throws.
    EXPECT_THROW(Load(b.left(kLightAt + 20), back), CArchiveException);
}

TEST(ExperimentList, BuiltFromTheApplicationSetting)
{
    // The query hook decides whether the built-in entries are added after the placeholder.
    CSimulationManager::SetLoadBuiltinExperimentsQuery([] { return false; });
    CSimulationManager::BuildExperimentList();
    ASSERT_EQ(g_ExperimentList.GetSize(), 1);
    CExperimentInfo* placeholder = g_ExperimentList[0];
    EXPECT_EQ(placeholder->ExperimentName, QStringLiteral("Select the Simulation Experiment"));
    EXPECT_EQ(placeholder->SessionID, -2);
    EXPECT_EQ(placeholder->Listed, 1);

    CSimulationManager::SetLoadBuiltinExperimentsQuery([] { return true; });
    CSimulationManager::BuildExperimentList();
    ASSERT_EQ(g_ExperimentList.GetSize(), 3);
    EXPECT_EQ(g_ExperimentList[1]->ExperimentName, QStringLiteral("Polygon Crystal Simulation"));
    EXPECT_EQ(g_ExperimentList[2]->ExperimentName, QStringLiteral("Directional Coupler Simulation"));
    EXPECT_EQ(g_ExperimentList[2]->SessionID, -1);
    g_ExperimentList.Add(QStringLiteral("Add-in experiment"), 0);
    EXPECT_EQ(g_ExperimentList.GetSize(), 4);
    // The list holds four entries, indices 0 to 3, so index 4 gives nullptr instead of an entry.
    EXPECT_EQ(g_ExperimentList.GetAt(4), nullptr);
    // Entries handed out earlier stay valid after a rebuild.
    EXPECT_EQ(placeholder->SessionID, -2);

    CExperimentInfo fresh;
    EXPECT_EQ(fresh.SessionID, -1);
    EXPECT_EQ(fresh.Listed, 1);
    // Resetting the hook means later tests don't inherit this query.
    CSimulationManager::SetLoadBuiltinExperimentsQuery(nullptr);
}

} // namespace
