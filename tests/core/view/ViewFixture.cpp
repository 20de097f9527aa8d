/*
 * Supplies the fake ribbon host and the fixture that gives each view test a new document with its
 * view shown. The host owns its ribbon elements in a map keyed by command id and hands out raw
 * pointers to them; its combo box is filled from the global experiment list. SetUp has to build
 * that list before the combo is filled, and it passes the host and sink to SetViewHost and
 * SetAddinEventSink before the document and view exist. TearDown undoes this in reverse order.
 * RunUntilPath and ChooseExperiment drive the view only through OnCommand, as the ribbon would.
 */
#include "tests/core/view/ViewFixture.h"

#include "core/PolygonCrystalPropertyBase.h"
#include "core/SimulationRun.h"
#include "core/view/GLEnabledView.h"

#include <QCoreApplication>
#include <QTest>

namespace tvviewtest {

FakeViewHost::FakeViewHost()
{
    // These three buttons and the combo are the only elements, so FindRibbonElement returns null
    // for any other id.
    const int buttons[] = {ID_BUTTON_VISUALIZATION_MODEL, ID_BUTTON_SELECT_SURFACE_GEOMETRY,
                           ID_BUTTON_POLYGON_CRYSTAL_MODE, ID_BUTTON_VIEW};
    for (int id : buttons)
        m_Elements[id] = std::make_unique<CMFCRibbonButton>(id, QStringLiteral("label"));
    auto combo = std::make_unique<CMFCRibbonComboBox>(ID_COMBO_SELECT_EXPERIMENT);
    // The map owns the combo. Moving the unique_ptr does not move the object, so this raw pointer
    // stays valid for the host's lifetime.
    m_pCombo = combo.get();
    m_Elements[ID_COMBO_SELECT_EXPERIMENT] = std::move(combo);
}

CMFCRibbonBaseElement* FakeViewHost::FindRibbonElement(int id)
{
    // With ribbonPresent false, every lookup returns null, as if there were no ribbon at all.
    if (!ribbonPresent)
        return nullptr;
    auto it = m_Elements.find(id);
    return it == m_Elements.end() ? nullptr : it->second.get();
}

void FakeViewHost::FillExperimentCombo()
{
    // Clearing first keeps repeated fills from duplicating items. Each item carries the entry's
    // address as its data.
    m_pCombo->RemoveAllItems();
    for (CExperimentInfo* entry : g_ExperimentList.Entries())
        if (entry->Listed)
            m_pCombo->AddItem(entry->ExperimentName, reinterpret_cast<DWORD_PTR>(entry));
}

void ViewFixture::SetUp()
{
    tvtest::MessageBoxes().Clear();
    CGLEnabledView::ResetDrawingGuard();
    // The lambda captures a copy of the flag, so the query answers what builtins held when SetUp
    // ran.
    const bool on = builtins;
    CSimulationManager::SetLoadBuiltinExperimentsQuery([on] { return on; });
    // The list must exist before FillExperimentCombo reads it on the next line.
    CSimulationManager::BuildExperimentList();
    host.FillExperimentCombo();
    SetViewHost(&host);
    SetAddinEventSink(&sink);
    doc = std::make_unique<CTarvelinDoc>();
    ASSERT_TRUE(doc->OnNewDocument());
    view = std::make_unique<CTarvelinView>(doc.get());
    ASSERT_TRUE(ShowAndWait(*view, 300, 240));
    ASSERT_TRUE(view->HasContext());
    view->OnInitialUpdate();
}

void ViewFixture::TearDown()
{
    // The view is destroyed before the document it was built on.
    view.reset();
    doc.reset();
    SetViewHost(nullptr);
    SetAddinEventSink(nullptr);
    // An empty function replaces the query that SetUp installed.
    CSimulationManager::SetLoadBuiltinExperimentsQuery({});
    CGLEnabledView::ResetDrawingGuard();
}

void ViewFixture::ChooseExperiment(int index)
{
    // Selecting an item alone sends the view nothing; it learns of the choice only through the
    // command.
    host.Combo()->SelectItem(index);
    view->OnCommand(ID_COMBO_SELECT_EXPERIMENT);
}

QImage ViewFixture::Frame()
{
    // Pending events are processed first, so the grabbed frame reflects the commands already sent.
    QCoreApplication::processEvents();
    return view->grabFramebuffer();
}

int Pixels(const QImage& image, QRgb colour, int tolerance) { return CountColour(image, colour, tolerance); }

} // namespace tvviewtest

namespace tvviewtest {

bool ViewFixture::RunUntilPath(size_t points)
{
    CSimulationManager& settings = doc->SimulationSettings;
    // A zero interval, with both displays off, lets the run add points without pausing.
    settings.Material->SimulationInterval = 0;
    settings.DisplayExpParamStatus = 0;
    settings.DisplayRealTimeGraphStatus = 0;
    view->OnCommand(ID_BUTTON_START_SIMULATION);
    if (!view->IsSimulationRunning())
        return false;
    // The stop command is sent even when this 20-second wait times out, so a run never outlives
    // the test.
    const bool walked = QTest::qWaitFor([&] { return view->SimulationRun().Path().size() >= points; }, 20000);
    view->OnCommand(ID_BUTTON_STOP_SIMULATION);
    const bool stopped = QTest::qWaitFor([&] { return !view->IsSimulationRunning(); }, 10000);
    return walked && stopped;
}

} // namespace tvviewtest
