#pragma once
// A simulation view on a new document, shown under the test display, with a
// fake frame (ribbon elements, panes) and a fake add-in event sink.

#include "core/AddinEventSink.h"
#include "core/ExperimentInfo.h"
#include "core/SimulationManager.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "core/view/ViewHost.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonElements.h"
#include "tests/core/view/GLTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tvviewtest {

class FakeViewHost : public IViewHost {
public:
    FakeViewHost();
    CMFCRibbonBaseElement* FindRibbonElement(int id) override;
    void SetPropertiesMode(int mode) override { calls << QStringLiteral("mode %1").arg(mode); }
    void FillFluidProperties() override { calls << QStringLiteral("fluid"); }
    void FillChargedSphereProperties() override { calls << QStringLiteral("charged"); }
    void FillLightSourceProperties() override { calls << QStringLiteral("light"); }
    void FillVideoRecordingProperties() override { calls << QStringLiteral("video"); }
    void ShowPropertiesPane() override { calls << QStringLiteral("show"); }
    void ShowGeometryProperties(int crystalMode, int geometryType) override
    {
        calls << QStringLiteral("geometry %1 %2").arg(crystalMode).arg(geometryType);
    }
    void ResetExperimentListPane(const QString& title) override { calls << QStringLiteral("reset ") + title; }

    // Fills the combo box from the experiment list (listed entries only).
    void FillExperimentCombo();

    CMFCRibbonComboBox* Combo() const { return m_pCombo; }
    QString Text(int id) const { return m_Elements.at(id)->GetText(); }

    bool ribbonPresent = true;
    QStringList calls;

private:
    std::map<int, std::unique_ptr<CMFCRibbonBaseElement>> m_Elements;
    CMFCRibbonComboBox* m_pCombo = nullptr;
};

class FakeAddinSink : public IAddinEventSink {
public:
    void FireOnStatusChange(int32_t code, const QString& desc, const QString& extra) override
    {
        events << QStringLiteral("status %1|%2|%3").arg(code).arg(desc, extra);
    }
    void FireOnActivateView(int32_t activate, const QString& current, const QString& previous) override
    {
        events << QStringLiteral("activate %1|%2|%3").arg(activate).arg(current, previous);
    }
    void FireOnInitializeSimulation(int32_t id, int32_t b3D, int32_t style, const QString& experiment) override
    {
        events << QStringLiteral("init %1|%2|%3|%4").arg(id).arg(b3D).arg(style).arg(experiment);
        if (onInitialize)
            onInitialize();
    }
    // What the add-in does while it hears OnInitializeSimulation.
    std::function<void()> onInitialize;
    void FireOnDrawPredefinedScene(int32_t id, const QString& experiment) override
    {
        events << QStringLiteral("predefined %1|%2").arg(id).arg(experiment);
    }
    void FireOnDrawSimulation(int32_t id) override { events << QStringLiteral("draw %1").arg(id); }
    void FireOnOwnerDrawCreate(int32_t id) override { events << QStringLiteral("ownercreate %1").arg(id); }
    void FireOnOwnerDrawSimulation(int32_t id) override { events << QStringLiteral("ownerdraw %1").arg(id); }
    void FireViewWndProc(int32_t msg, uint64_t wParam, uint64_t lParam) override
    {
        wndProc.push_back({msg, wParam, lParam});
    }
    struct WndProcCall {
        int32_t msg;
        uint64_t wParam;
        uint64_t lParam;
    };
    std::vector<WndProcCall> wndProc;
    QStringList events;
};

// Built-in experiments on, the experiment list built, host and sink in
// place, a new document with its view shown.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects the combo item and runs the combo's command.
    void ChooseExperiment(int index);
    // Renders one frame and answers it.
    QImage Frame();
    // Runs the selected experiment without pause until the path holds at
    // least the given number of points, then stops it and waits for its end.
    bool RunUntilPath(size_t points);

    bool builtins = true;
    FakeViewHost host;
    FakeAddinSink sink;
    std::unique_ptr<CTarvelinDoc> doc;
    std::unique_ptr<CTarvelinView> view;
};

// Pixels of the given colour in the frame.
int Pixels(const QImage& image, QRgb colour, int tolerance = 10);

} // namespace tvviewtest
