/*
 * Sends command ids to a view built by ViewFixture and checks what each one changes. The changes
 * show up in the document's simulation settings, in the ribbon texts and pane calls the host
 * records, in the enable and check state from OnUpdateCommand, and in whether the compiled scene
 * display list still draws. Scene content is checked only by replaying the list in OpenGL feedback
 * mode, so these tests pick outline drawing styles. The last fixture runs the same setup with the
 * built-in experiments switched off.
 */
#include "tests/core/view/ViewFixture.h"

#include "core/ThinFilmProperty.h"

#include <QTest>

#include <GL/gl.h>

using namespace tvviewtest;

namespace {

// Adds shortcuts to the fixture for the document's settings, for update queries and for probing
// the scene list.
class CommandsTest : public ViewFixture {
protected:
    // Commands write into the document's settings rather than the view, so the checks read them
    // from here.
    CSimulationManager& S() { return doc->SimulationSettings; }
    // Checks that the view answered the update query for this id, naming the id if it did not.
    // Returns the filled CCmdUI so callers can read its enable or check state.
    CCmdUI Update(int id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(view->OnUpdateCommand(&ui)) << id;
        return ui;
    }
    // Whether the scene list compiles to anything (replayed in feedback mode;
    // the software driver's feedback of filled polygons is not usable, so
    // tests keep the outline styles).
    bool SceneListDrawsSomething()
    {
        // A list id of 0 means no scene list has been compiled yet, so it counts as drawing
        // nothing without touching GL.
        if (view->m_SceneList.m_nListId == 0)
            return false;
        // Feedback mode and glCallList need the view's context current. It is released again after
        // the count is read.
        view->MakeContextCurrent();
        std::vector<GLfloat> buffer(1 << 22);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glCallList(view->m_SceneList.m_nListId);
        // Leaving feedback mode returns how many values were written. An overflow of the
        // 4,194,304-float buffer returns a negative count, which is also non-zero here.
        const int n = glRenderMode(GL_RENDER);
        view->ReleaseContext();
        return n != 0;
    }
};

TEST_F(CommandsTest, NewDocumentStartsInMagneticFluidWithSphere)
{
    EXPECT_EQ(S().CrystalMode, 1);
    EXPECT_EQ(S().GeometryType, 1);
    ASSERT_NE(S().Material, nullptr);
    EXPECT_EQ(host.Text(ID_BUTTON_POLYGON_CRYSTAL_MODE), QStringLiteral("Magnetic Fluid Mode"));
    EXPECT_EQ(host.Text(ID_BUTTON_SELECT_SURFACE_GEOMETRY), QStringLiteral("Sphere"));
    EXPECT_EQ(host.Text(ID_BUTTON_VISUALIZATION_MODEL), QStringLiteral("3D Silhouette"));
    EXPECT_EQ(host.Text(ID_BUTTON_VIEW), QStringLiteral("3D View"));
    EXPECT_EQ(host.Combo()->GetCurSel(), 1);
    EXPECT_EQ(view->m_strExperimentName, QStringLiteral("Polygon Crystal Simulation"));
    EXPECT_EQ(view->m_nAddinSessionID, -1);
    EXPECT_GT(view->m_nFontListBase, 0); // "Arial" 20 made at context creation
    // Display lists and feedback mode belong to the fixed-function pipeline, so the context must
    // be a compatibility profile.
    EXPECT_EQ(view->format().profile(), QSurfaceFormat::CompatibilityProfile);
}

// Each case sends a command and then reads one settings field. The cases share one view and run in
// order, so each one sees what the earlier ones left. The two ID_CHECK_DISPLAY_EXPERIMENTAL_PARAMS
// rows expect 0 and then 1, so that command toggles. ELECTRO_FLUID reads CrystalMode * 10 +
// GeometryType = 21, which is mode 2 on the sphere chosen by the case before it.
TEST_F(CommandsTest, CommandsChangeTheSettings)
{
    struct Case {
        int id;
        std::function<int()> field;
        int expected;
    };
    const std::vector<Case> cases = {
        {ID_BUTTON_WIRE_FRAME, [this] { return S().VisualizationMode3D; }, 1},
        {ID_BUTTON_SOLID_OBJECT, [this] { return S().VisualizationMode3D; }, 2},
        {ID_BUTTON_POINTS, [this] { return S().VisualizationMode3D; }, 3},
        {ID_BUTTON_SILHOUETTE, [this] { return S().VisualizationMode3D; }, 4},
        {ID_BUTTON_2D_VIEW, [this] { return S().VisualizationMode; }, 0},
        {ID_BUTTON_3D_VIEW, [this] { return S().VisualizationMode; }, 1},
        {ID_2D_VIEW, [this] { return S().VisualizationMode; }, 0},
        {ID_3D_VIEW, [this] { return S().VisualizationMode; }, 1},
        {ID_BUTTON_GEOMETRY_CYLENDRICAL, [this] { return S().GeometryType; }, 2},
        {ID_BUTTON_GEOMETRY_ELIPTICAL, [this] { return S().GeometryType; }, 3},
        {ID_BUTTON_GEOMETRY_CUBIC, [this] { return S().GeometryType; }, 4},
        {ID_BUTTON_GEOMETRY_HEXAGONAL, [this] { return S().GeometryType; }, 5},
        {ID_BUTTON_GEOMETRY_OCTOGONAL, [this] { return S().GeometryType; }, 6},
        {ID_BUTTON_GEOMETRY_SPHERE, [this] { return S().GeometryType; }, 1},
        {ID_BUTTON_ELECTRO_FLUID, [this] { return S().CrystalMode * 10 + S().GeometryType; }, 21},
        {ID_BUTTON_FERRO_FLUID, [this] { return S().CrystalMode * 10 + S().GeometryType; }, 11},
        {ID_CHECK_DISPLAY_EXPERIMENTAL_PARAMS, [this] { return S().DisplayExpParamStatus; }, 0},
        {ID_CHECK_DISPLAY_EXPERIMENTAL_PARAMS, [this] { return S().DisplayExpParamStatus; }, 1},
        {ID_CHECK_LOG_SIMULATION_RESULTS, [this] { return S().LogToCSVFileStatus; }, 1},
        {ID_CHECK_DISPALY_GRAPH_IN_REAL_TIME, [this] { return S().DisplayRealTimeGraphStatus; }, 0},
        {ID_CHECK_RECORD_SIMULATION, [this] { return S().RecordSimulationAsVideoStatus; }, 1},
        {ID_CHECK_TRACE_PATH, [this] { return S().ShowOnlyLightPropagation; }, 1},
        {ID_TOGGLE_TRACE_PATH, [this] { return S().ShowOnlyLightPropagation; }, 0},
        {ID_CHECK_DISTANCE_REFRCATIVE_INDEX, [this] { return int(S().Material->GraphSeriesFlags[0]); }, 0},
        {ID_CHECK_DISTANCE_PERMEABILITY, [this] { return int(S().Material->GraphSeriesFlags[1]); }, 0},
        {ID_CHECK_DISTANCE_XY_ANGLE, [this] { return int(S().Material->GraphSeriesFlags[2]); }, 0},
        {ID_CHECK_DISTANCE_XYZ_PLANE_ANGLE, [this] { return int(S().Material->GraphSeriesFlags[3]); }, 0},
        {ID_CHECK_DISTANCE_XYZ_PLANE_ANGLE, [this] { return int(S().Material->GraphSeriesFlags[3]); }, 1},
    };
    // The id is streamed into both checks so a failure names the command.
    for (const Case& c : cases) {
        EXPECT_TRUE(view->OnCommand(c.id)) << c.id;
        EXPECT_EQ(c.field(), c.expected) << c.id;
    }
}

// Each visualisation model sets its own quadric draw style and stack factor. Only the wire frame
// multiplies the stacks, by 5.
TEST_F(CommandsTest, DrawStyleAndStackFactorFollowTheModel)
{
    struct Case {
        int id;
        int style;
        int stackFactor;
    };
    for (const Case& c : {Case{ID_BUTTON_WIRE_FRAME, 100011, 5}, Case{ID_BUTTON_SOLID_OBJECT, 100012, 1},
                          Case{ID_BUTTON_POINTS, 100010, 1}, Case{ID_BUTTON_SILHOUETTE, 100013, 1}}) {
        view->OnCommand(c.id);
        EXPECT_EQ(view->m_nQuadricDrawStyle, c.style) << c.id;
        EXPECT_EQ(view->m_nStackFactor, c.stackFactor) << c.id;
    }
    // The loop ended with the silhouette command, so the model label shows that model.
    EXPECT_EQ(host.Text(ID_BUTTON_VISUALIZATION_MODEL), QStringLiteral("3D Silhouette"));
    view->OnCommand(ID_BUTTON_POINTS);
    EXPECT_EQ(host.Text(ID_BUTTON_VISUALIZATION_MODEL), QStringLiteral("3D Points"));
}

TEST_F(CommandsTest, EnableAndCheckRules)
{
    // m_Enabled and m_Check are dereferenced, so every query here relies on the view filling the
    // field it asks about.
    EXPECT_TRUE(*Update(ID_BUTTON_START_SIMULATION).m_Enabled);
    EXPECT_FALSE(*Update(ID_BUTTON_STOP_SIMULATION).m_Enabled);
    EXPECT_TRUE(*Update(ID_BUTTON_VISUALIZATION_MODEL).m_Enabled);
    EXPECT_EQ(*Update(ID_3D_VIEW).m_Check, 1);
    EXPECT_EQ(*Update(ID_2D_VIEW).m_Check, 0);
    view->OnCommand(ID_BUTTON_2D_VIEW);
    EXPECT_FALSE(*Update(ID_BUTTON_VISUALIZATION_MODEL).m_Enabled);
    EXPECT_EQ(*Update(ID_2D_VIEW).m_Check, 1);
    EXPECT_EQ(host.Text(ID_BUTTON_VIEW), QStringLiteral("2D View"));

    EXPECT_TRUE(*Update(ID_BUTTON_VIEW).m_Enabled);
    // Clearing this settings flag alone is enough to disable the view switch on the next update
    // query.
    S().EnableVisualizationMode = 0;
    EXPECT_FALSE(*Update(ID_BUTTON_VIEW).m_Enabled);

    EXPECT_EQ(*Update(ID_CHECK_TRACE_PATH).m_Check, 0);
    view->OnCommand(ID_CHECK_TRACE_PATH);
    EXPECT_EQ(*Update(ID_CHECK_TRACE_PATH).m_Check, 1);
    EXPECT_EQ(*Update(ID_TOGGLE_TRACE_PATH).m_Check, 1);
    // In a fresh document the permeability series starts checked, and one command clears it.
    EXPECT_EQ(*Update(ID_CHECK_DISTANCE_PERMEABILITY).m_Check, 1);
    view->OnCommand(ID_CHECK_DISTANCE_PERMEABILITY);
    EXPECT_EQ(*Update(ID_CHECK_DISTANCE_PERMEABILITY).m_Check, 0);

    // Commands without an update handler are handled, so enabled.
    EXPECT_TRUE(view->HasCommandHandler(ID_BUTTON_GEOMETRY_SPHERE));
    // Handlers are looked up by command id. The copy command has none, while print preview has
    // one.
    EXPECT_TRUE(view->HasCommandHandler(ID_FILE_PRINT_PREVIEW));
    EXPECT_FALSE(view->HasCommandHandler(ID_EDIT_COPY));
}

TEST_F(CommandsTest, StartIsDisabledWhileARunIsActive)
{
    S().Material->SimulationInterval = 20;
    S().DisplayRealTimeGraphStatus = 0;
    view->OnCommand(ID_BUTTON_START_SIMULATION);
    ASSERT_TRUE(view->IsSimulationRunning());
    EXPECT_FALSE(*Update(ID_BUTTON_START_SIMULATION).m_Enabled);
    EXPECT_TRUE(*Update(ID_BUTTON_STOP_SIMULATION).m_Enabled);
    bool ended = false;
    // The slot is connected before the stop command so the end signal cannot be missed.
    QObject::connect(view.get(), &CTarvelinView::simulationEnded, [&ended] { ended = true; });
    view->OnCommand(ID_BUTTON_STOP_SIMULATION);
    // Stopping finishes asynchronously. The test waits up to 60 s until the view reports no run
    // and the end signal has arrived.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->IsSimulationRunning() && ended; }, 60000));
    EXPECT_FALSE(view->IsSimulationRunning());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(*Update(ID_BUTTON_START_SIMULATION).m_Enabled);
}

// While a run is active, RequestClose refuses the close and returns false. Destroying the view
// anyway must still return, with the run ended first.
TEST_F(CommandsTest, ClosingTheViewDuringARunEndsTheRunFirst)
{
    S().Material->SimulationInterval = 5;
    S().DisplayRealTimeGraphStatus = 0;
    view->OnCommand(ID_BUTTON_START_SIMULATION);
    ASSERT_TRUE(view->IsSimulationRunning());
    EXPECT_FALSE(view->RequestClose());
    // Passing this line without a hang or crash is the whole check.
    view.reset(); // waits for the worker while frames may still be drawn
    SUCCEED();
}

// Combo entry 0 is the placeholder. Choosing it sets ExperimentType 0 and session id -2, empties
// the scene list, resets the host's experiment panes and sends a status event carrying -2.
TEST_F(CommandsTest, ChoosingThePlaceholderEmptiesTheSceneAndTellsTheAddins)
{
    ASSERT_TRUE(SceneListDrawsSomething());
    sink.events.clear();
    host.calls.clear();
    ChooseExperiment(0);
    EXPECT_EQ(S().ExperimentType, 0);
    EXPECT_EQ(view->m_nAddinSessionID, -2);
    EXPECT_FALSE(SceneListDrawsSomething());
    EXPECT_TRUE(host.calls.contains(QStringLiteral("reset Experiment List | Properties")));
    ASSERT_FALSE(sink.events.isEmpty());
    EXPECT_EQ(sink.events.last(), QStringLiteral("status 10000|Select the Simulation Experiment|-2"));

    // Going back to entry 1 sends the built-in status with session id -1 and compiles the scene
    // again.
    ChooseExperiment(1);
    EXPECT_EQ(sink.events.last(), QStringLiteral("status 10001|Polygon Crystal Simulation|-1"));
    EXPECT_TRUE(SceneListDrawsSomething());
}

// UpdateRibbonState moves the combo to match ExperimentType. For ExperimentType 2 that gives index
// 2 and its name.
TEST_F(CommandsTest, ComboFollowsExperimentTypeAfterSync)
{
    S().ExperimentType = 2;
    view->UpdateRibbonState();
    EXPECT_EQ(host.Combo()->GetCurSel(), 2);
    EXPECT_EQ(view->m_strExperimentName, QStringLiteral("Directional Coupler Simulation"));
    // An out-of-range type such as -3 falls back to the placeholder. Both the combo and the
    // setting become 0 and the session id becomes -2.
    S().ExperimentType = -3;
    view->UpdateRibbonState();
    EXPECT_EQ(host.Combo()->GetCurSel(), 0);
    EXPECT_EQ(S().ExperimentType, 0);
    EXPECT_EQ(view->m_nAddinSessionID, -2);
}

TEST_F(CommandsTest, NothingIsSynchronisedWithoutTheModelDropDown)
{
    view->OnCommand(ID_BUTTON_WIRE_FRAME);
    // With no ribbon the points command leaves the model label alone, so the label still shows the
    // wire frame set before.
    host.ribbonPresent = false;
    view->OnCommand(ID_BUTTON_POINTS);
    host.ribbonPresent = true;
    EXPECT_EQ(host.Text(ID_BUTTON_VISUALIZATION_MODEL), QStringLiteral("3D Wire Frame"));
}

// Choosing another geometry changes only the setting and the label. The scene list keeps its id
// and still draws.
TEST_F(CommandsTest, OtherGeometriesLeaveTheSceneAsItWas)
{
    view->OnCommand(ID_BUTTON_WIRE_FRAME);
    const GLuint list = view->m_SceneList.m_nListId;
    ASSERT_TRUE(SceneListDrawsSomething());
    view->OnCommand(ID_BUTTON_GEOMETRY_CUBIC);
    EXPECT_EQ(S().GeometryType, 4);
    EXPECT_EQ(view->m_SceneList.m_nListId, list);
    EXPECT_TRUE(SceneListDrawsSomething());
    EXPECT_EQ(host.Text(ID_BUTTON_SELECT_SURFACE_GEOMETRY), QStringLiteral("Cubic"));
}

// The trace-path flag alone leaves the compiled list as it was. The next rebuild, started here by
// the geometry selector, drops everything the feedback replay can see.
TEST_F(CommandsTest, ShowOnlyLightPropagationTakesEffectAtTheNextRebuild)
{
    view->OnCommand(ID_CHECK_TRACE_PATH);
    EXPECT_TRUE(SceneListDrawsSomething());
    view->OnCommand(ID_BUTTON_SELECT_SURFACE_GEOMETRY); // refresh
    EXPECT_FALSE(SceneListDrawsSomething());
    // After the toggle clears the flag, the list draws again.
    view->OnCommand(ID_TOGGLE_TRACE_PATH);
    EXPECT_TRUE(SceneListDrawsSomething());
}

// Thin film is crystal mode 3. It swaps the material for a CThinFilmProperty and keeps the sphere
// geometry.
TEST_F(CommandsTest, ThinFilmKeepsItsRecordWithASphere)
{
    view->OnCommand(ID_BUTTON_THIN_FILM);
    EXPECT_EQ(S().CrystalMode, 3);
    EXPECT_EQ(S().GeometryType, 1);
    EXPECT_NE(dynamic_cast<CThinFilmProperty*>(S().Material.get()), nullptr);
    EXPECT_EQ(host.Text(ID_BUTTON_POLYGON_CRYSTAL_MODE), QStringLiteral("Thin Film Mode"));
}

// Each pane command leaves a sequence of host calls. The crystal-mode pane names "fluid" or
// "charged" depending on the fluid chosen before.
TEST_F(CommandsTest, PropertyPaneCommands)
{
    host.calls.clear();
    view->OnCommand(ID_BUTTON_CRYSTAL_MODE_PROPERTIES);
    EXPECT_EQ(host.calls, (QStringList{"mode 2", "fluid", "show"}));
    view->OnCommand(ID_BUTTON_ELECTRO_FLUID);
    host.calls.clear();
    view->OnCommand(ID_BUTTON_CRYSTAL_MODE_PROPERTIES);
    EXPECT_EQ(host.calls, (QStringList{"mode 2", "charged", "show"}));
    host.calls.clear();
    view->OnCommand(ID_BUTTON_GEOMETRY_PROPERTIES);
    view->OnCommand(ID_BUTTON_LIGHT_SOURCE_PROPERTIES);
    EXPECT_EQ(host.calls, (QStringList{"geometry 2 1", "light"}));
}

// Activating, deactivating and activating again fills the fluid properties only the first time.
// Every activation change is still passed on to the add-ins.
TEST_F(CommandsTest, FirstActivationFillsThePropertiesOnce)
{
    host.calls.clear();
    sink.events.clear();
    view->OnActivateView(true, view.get(), nullptr);
    view->OnActivateView(false, nullptr, view.get());
    view->OnActivateView(true, view.get(), nullptr);
    EXPECT_EQ(host.calls.count(QStringLiteral("fluid")), 1);
    EXPECT_EQ(sink.events.count(QStringLiteral("activate 1||")), 2);
    EXPECT_EQ(sink.events.count(QStringLiteral("activate 0||")), 1);
}

// Same tests, with the built-in experiments left out of the list.
class CommandsWithoutBuiltinsTest : public CommandsTest {
protected:
    void SetUp() override
    {
        // The flag is set before the base setup runs, because the base setup is where it is
        // consumed.
        builtins = false;
        CommandsTest::SetUp();
    }
};

// Without built-ins, the geometry and crystal-mode labels keep their "label" text while the model
// label still follows the command. Activation then fills only the recording pane.
TEST_F(CommandsWithoutBuiltinsTest, LabelsOfBuiltinsStayAndPaneShowsRecording)
{
    view->OnCommand(ID_BUTTON_GEOMETRY_CYLENDRICAL);
    view->OnCommand(ID_BUTTON_WIRE_FRAME);
    EXPECT_EQ(host.Text(ID_BUTTON_SELECT_SURFACE_GEOMETRY), QStringLiteral("label"));
    EXPECT_EQ(host.Text(ID_BUTTON_POLYGON_CRYSTAL_MODE), QStringLiteral("label"));
    EXPECT_EQ(host.Text(ID_BUTTON_VISUALIZATION_MODEL), QStringLiteral("3D Wire Frame"));
    host.calls.clear();
    view->OnActivateView(true, view.get(), nullptr);
    EXPECT_EQ(host.calls, QStringList{"video"});
    // Only the placeholder is listed: the idle scene, no scene events to a
    // built-in experiment.
    EXPECT_EQ(view->m_nAddinSessionID, -2);
}

} // namespace
