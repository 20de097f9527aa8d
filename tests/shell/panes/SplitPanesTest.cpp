// A document window split into panes with the mouse, in the running program:
// every pane is a view of the document with its own trackball, the pane the
// user works in is the one commands reach, a run started in one pane is
// drawn in all of them from its one stored path, and panes and windows close
// safely while the run goes on.
#include "shell/ChildFrame.h"

#include "AppFixture.h"
#include "core/PolygonCrystalPropertyBase.h"
#include "core/SimulationRun.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonElements.h"
#include "platform/splitter/SplitterWnd.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ImageColours.h"

#include <QFile>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <GL/glu.h>

namespace {

class SplitPanesTest : public tvtest::AppFixture {
protected:
    // A new document (saved as the path when one is given) with the built-in
    // experiment chosen in the ribbon.
    CTarvelinDoc* NewExperiment(const QString& path = QString())
    {
        CTarvelinDoc* doc = NewDocument(path);
        auto* combo = dynamic_cast<CMFCRibbonComboBox*>(m_Frame->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
        EXPECT_NE(combo, nullptr);
        if (combo) {
            combo->SelectItem(1);
            EXPECT_TRUE(CCommandRouter::Instance().Execute(ID_COMBO_SELECT_EXPERIMENT));
        }
        QApplication::processEvents();
        return doc;
    }

    CChildFrame* Window() const { return qobject_cast<CChildFrame*>(m_Frame->ActiveDocumentWindow()); }
    CSplitterWnd* Splitter() const { return Window() ? Window()->Splitter() : nullptr; }
    CTarvelinView* Pane(int row, int col) const
    {
        return qobject_cast<CTarvelinView*>(Splitter()->GetPane(row, col));
    }

    // A left-button drag through the main window, as the window system delivers one.
    void Drag(QWidget* w, QPoint from, QPoint to) const
    {
        QWidget* top = w->window();
        QWindow* handle = top->windowHandle();
        const QPoint a = w->mapTo(top, from);
        const QPoint b = w->mapTo(top, to);
        QTest::mouseMove(handle, a);
        QTest::mousePress(handle, Qt::LeftButton, {}, a);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(handle, a + (b - a) * i / 4);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, b);
        QApplication::processEvents();
    }

    void Click(QWidget* w) const
    {
        QWidget* top = w->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, QPoint(8, 8)));
        QApplication::processEvents();
    }

    void SplitInFour()
    {
        CSplitterWnd* s = Splitter();
        ASSERT_NE(s, nullptr);
        const QPoint middle(s->width() / 2, s->height() / 2);
        Drag(s, s->RowSplitBoxRect().center(), middle);
        Drag(s, s->ColumnSplitBoxRect().center(), middle);
        ASSERT_EQ(s->GetRowCount(), 2);
        ASSERT_EQ(s->GetColumnCount(), 2);
        ASSERT_EQ(Window()->GetViews().size(), 4);
    }

    // Drags a bar of the splitter all the way to an edge.
    void RowBarTo(int y) { Drag(Splitter(), QPoint(40, Splitter()->RowBarRect().center().y()), QPoint(40, y)); }
    void ColumnBarTo(int x) { Drag(Splitter(), QPoint(Splitter()->ColumnBarRect().center().x(), 40), QPoint(x, 40)); }

    // A run that steps with the shortest pause and no outputs. (Without any
    // pause the path grows by millions of points a second, and four panes
    // drawing it on a busy machine fall behind it until memory runs out.)
    void MakeRunQuick(CTarvelinDoc* doc)
    {
        CSimulationManager& s = doc->SimulationSettings;
        s.Material->SimulationInterval = 1;
        s.DisplayExpParamStatus = 0;
        s.DisplayRealTimeGraphStatus = 0;
        s.LogToCSVFileStatus = 0;
        s.RecordSimulationAsVideoStatus = 0;
    }

    static bool Same(const unitquaternion& a, const unitquaternion& b)
    {
        return a.s == b.s && a.v.x == b.v.x && a.v.y == b.v.y && a.v.z == b.v.z;
    }

    static size_t PathPoints(CTarvelinView* view) { return view->SimulationRun().Path().size(); }
};

TEST_F(SplitPanesTest, SplitIntoFourAndBackWithTheMouseWhileTheActivePaneTakesTheCommands)
{
    CTarvelinDoc* doc = NewExperiment();
    ASSERT_NE(doc, nullptr);
    SplitInFour();
    CChildFrame* window = Window();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            CTarvelinView* pane = Pane(r, c);
            ASSERT_NE(pane, nullptr);
            EXPECT_EQ(Splitter()->PaneId(pane), 59648 + 16 * r + c);
            EXPECT_EQ(pane->GetDocument(), doc);
            EXPECT_EQ(&pane->SimulationRun(), &Pane(0, 0)->SimulationRun());
            EXPECT_EQ(pane->m_strExperimentName, Pane(0, 0)->m_strExperimentName);
        }
    EXPECT_FALSE(Pane(0, 0)->m_strExperimentName.isEmpty());

    // The pane clicked is the active view, and the ribbon's commands go to it.
    CTarvelinView* bottomRight = Pane(1, 1);
    Click(bottomRight);
    EXPECT_EQ(View(), bottomRight);
    EXPECT_EQ(m_Frame->ActiveSimulationView(), bottomRight);
    EXPECT_EQ(Docs().ActiveTargets().value(0), static_cast<CCmdTarget*>(bottomRight));
    EXPECT_EQ(doc->m_pViewTrackball, &bottomRight->m_Trackball);
    EXPECT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_SOLID_OBJECT));
    for (CTarvelinView* pane : {Pane(0, 0), Pane(0, 1), Pane(1, 0), Pane(1, 1)})
        EXPECT_EQ(pane->m_nQuadricDrawStyle, GLU_FILL); // every pane shows the scene as the document has it

    // A drag in one pane turns that pane's scene only.
    const unitquaternion before = Pane(0, 0)->m_Trackball.m_qRotation;
    const unitquaternion other = Pane(1, 0)->m_Trackball.m_qRotation;
    Drag(bottomRight, QPoint(30, 30), QPoint(90, 70));
    EXPECT_FALSE(Same(bottomRight->m_Trackball.m_qRotation, before));
    EXPECT_TRUE(Same(Pane(0, 0)->m_Trackball.m_qRotation, before));
    EXPECT_TRUE(Same(Pane(1, 0)->m_Trackball.m_qRotation, other));

    // The bottom row dragged away: the pane above the active one takes over.
    std::vector<QPointer<QWidget>> gone{Pane(1, 0), Pane(1, 1)};
    CTarvelinView* above = Pane(0, 1);
    RowBarTo(Splitter()->height() - 2);
    EXPECT_EQ(Splitter()->GetRowCount(), 1);
    EXPECT_EQ(window->GetViews().size(), 2);
    EXPECT_EQ(View(), above);
    EXPECT_EQ(doc->m_pViewTrackball, &above->m_Trackball);
    // The left column dragged away too: one pane, the first one gone.
    gone.emplace_back(Pane(0, 0));
    ColumnBarTo(1);
    EXPECT_EQ(Splitter()->GetColumnCount(), 1);
    EXPECT_EQ(window->GetViews(), QList<CView*>{Docs().GetActiveView()});
    EXPECT_EQ(View(), above);
    EXPECT_EQ(Splitter()->PaneId(above), 59648);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(gone.begin(), gone.end(), [](const QPointer<QWidget>& p) { return p.isNull(); });
    }));
    EXPECT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_WIRE_FRAME));
    EXPECT_EQ(above->m_nQuadricDrawStyle, GLU_LINE);
}

TEST_F(SplitPanesTest, EveryPaneDrawsTheSceneOnScreen)
{
    ASSERT_NE(NewExperiment(), nullptr);
    SplitInFour();
    const QRgb sphereBlue = qRgb(51, 127, 204);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(r * 2 + c);
            CTarvelinView* pane = Pane(r, c);
            int blue = 0, least = 0;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QPoint origin = pane->mapToGlobal(QPoint(0, 0));
                    const QImage shown =
                        pane->screen()->grabWindow(0, origin.x(), origin.y(), pane->width(), pane->height()).toImage();
                    blue = tvtest::CountColour(shown, sphereBlue, 24);
                    least = shown.width() * shown.height() / 200;
                    return blue > least;
                },
                5000))
                << blue << " blue, wanted more than " << least;
        }
    Shot(QStringLiteral("four-panes"));
}

TEST_F(SplitPanesTest, PaneSplitOffTheStartUpDocumentDrawsItsScene)
{
    // The document the program made at start, no experiment chosen since.
    CTarvelinView* first = View();
    ASSERT_NE(first, nullptr);
    CSplitterWnd* s = Splitter();
    ASSERT_NE(s, nullptr);
    Drag(s, s->RowSplitBoxRect().center(), QPoint(s->width() / 2, s->height() / 2));
    ASSERT_EQ(s->GetRowCount(), 2);
    CTarvelinView* second = Pane(1, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_nAddinSessionID, first->m_nAddinSessionID);
    EXPECT_EQ(second->m_strExperimentName, first->m_strExperimentName);
    // Both panes show the same things: the scene's blue sphere, the X axis's pink and the
    // yellow of the layer cylinders, as shares of the pane's pixels.
    auto counts = [](CTarvelinView* pane) {
        const QPoint origin = pane->mapToGlobal(QPoint(0, 0));
        const QImage shown =
            pane->screen()->grabWindow(0, origin.x(), origin.y(), pane->width(), pane->height()).toImage();
        std::vector<double> share;
        for (QRgb c : {qRgb(51, 127, 204), qRgb(255, 128, 128), qRgb(255, 255, 0)})
            share.push_back(double(tvtest::CountColour(shown, c, 24)) / (shown.width() * shown.height()));
        return share;
    };
    std::vector<double> a, b;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        a = counts(first);
        b = counts(second);
        for (size_t i = 0; i < a.size(); ++i)
            if ((a[i] > 0.0005) != (b[i] > 0.0005))
                return false;
        return true;
    }));
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i] > 0.0005, b[i] > 0.0005) << "colour " << i << ": " << a[i] << " / " << b[i];
    EXPECT_GT(a[0], 0.0005) << "the first pane shows the document's sphere";
    Shot(QStringLiteral("start-up-document-split"));
}

TEST_F(SplitPanesTest, RunStartedInOnePaneGrowsInAllAndOutlivesThePanesThatClose)
{
    // A stand-in recorder that records until it is interrupted.
    const QString recorder = m_Dir + QStringLiteral("/Framorix");
    tvtest::WriteExecutable(recorder, "#!/bin/sh\nd=$(dirname \"$0\")\ntrap 'echo INT > \"$d/int.txt\"; exit 0' INT\n"
                                      "touch \"$d/started.txt\"\nwhile :; do sleep 0.02; done\n");
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "while recording" : "without recording");
        CTarvelinDoc* doc = NewExperiment(recording ? m_Dir + QStringLiteral("/recorded.tvl") : QString());
        ASSERT_NE(doc, nullptr);
        MakeRunQuick(doc);
        SplitInFour();
        CTarvelinView* starter = Pane(1, 0);
        if (recording) {
            doc->SimulationSettings.RecordSimulationAsVideoStatus = 1;
            starter->SimulationRun().Recorder().SetProgramFolder(m_Dir);
            starter->SimulationRun().Recorder().SetWaits({100, 10, 10000, 1000});
        }
        Click(starter);
        ASSERT_EQ(View(), starter);
        ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_START_SIMULATION));
        ASSERT_TRUE(starter->IsSimulationRunning());
        EXPECT_TRUE(Pane(0, 1)->IsSimulationRunning()); // one run for the window
        ASSERT_TRUE(QTest::qWaitFor([&] { return PathPoints(starter) > 2000; }, 60000));
        // The recorder starts on its own clock, which a quick run may outpace.
        if (recording)
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_Dir + QStringLiteral("/started.txt")); }, 60000));
        else
            EXPECT_FALSE(QFile::exists(m_Dir + QStringLiteral("/started.txt")));

        // Each pane takes the one stored path into its own context's buffers.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                SCOPED_TRACE(r * 2 + c);
                CTarvelinView* pane = Pane(r, c);
                (void)pane->grabFramebuffer();
                EXPECT_GT(pane->m_PathBuffer.ChunkCount(), 0u);
            }

        // Panes close while the run goes on, the starting one among them.
        QPointer<CTarvelinView> starting(starter);
        RowBarTo(2); // the top row goes; the starter moves up
        ASSERT_EQ(Pane(0, 0), starter);
        ColumnBarTo(2); // the starter's column goes
        ASSERT_EQ(Window()->GetViews().size(), 1);
        CTarvelinView* last = Pane(0, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return starting.isNull(); }));
        EXPECT_TRUE(last->IsSimulationRunning());
        const size_t now = PathPoints(last);
        EXPECT_TRUE(QTest::qWaitFor([&] { return PathPoints(last) > now + 1000; }, 60000));
        // Splitting again during the run: the new pane draws the same run.
        Drag(Splitter(), Splitter()->RowSplitBoxRect().center(), QPoint(40, Splitter()->height() / 2));
        ASSERT_EQ(Splitter()->GetRowCount(), 2);
        EXPECT_EQ(&Pane(1, 0)->SimulationRun(), &last->SimulationRun());
        EXPECT_TRUE(Pane(1, 0)->IsSimulationRunning());

        ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_STOP_SIMULATION));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !last->IsSimulationRunning(); }, 60000));
        // The recording ended with the run, as the run's own pane would end it.
        if (recording)
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_Dir + QStringLiteral("/int.txt")); }, 60000));
        else
            EXPECT_FALSE(QFile::exists(m_Dir + QStringLiteral("/int.txt")));
    }
}

TEST_F(SplitPanesTest, PrintPreviewOfAnyPaneTakesTheWindowsPrintCommands)
{
    ASSERT_NE(NewExperiment(), nullptr);
    SplitInFour();
    CTarvelinView* pane = Pane(1, 1);
    Click(pane);
    QPrinter printer(QPrinter::ScreenResolution);
    auto* preview = new QPrintPreviewDialog(&printer, pane);
    preview->show();
    QApplication::processEvents();
    EXPECT_EQ(Window()->PrintPreview(), preview);
    EXPECT_TRUE(Window()->OnCommand(ID_FILE_PRINT_PREVIEW));
    QApplication::processEvents();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(Window()->PrintPreview(), nullptr);
    delete preview;
}

TEST_F(SplitPanesTest, ClosingTheDocumentWithFourPanesDuringARun)
{
    const struct {
        const char* name;
        std::function<void(CDocManager&, CTarvelinDoc*, QWidget*)> close;
    } ways[] = {
        {"File Close", [](CDocManager& docs, CTarvelinDoc* doc, QWidget*) { docs.CloseDocument(doc); }},
        {"the window's close button", [](CDocManager&, CTarvelinDoc*, QWidget* window) { window->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        CTarvelinDoc* doc = NewExperiment();
        ASSERT_NE(doc, nullptr);
        MakeRunQuick(doc);
        SplitInFour();
        Click(Pane(0, 1));
        ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_START_SIMULATION));
        ASSERT_TRUE(QTest::qWaitFor([&] { return PathPoints(Pane(0, 1)) > 500; }, 60000));
        QPointer<QWidget> window = Window();
        std::vector<QPointer<QWidget>> panes;
        for (QWidget* pane : Splitter()->Panes())
            panes.emplace_back(pane);

        doc->SetModifiedFlag(false);
        // Busy: the document closes once the run has wound down.
        way.close(Docs(), doc, window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Docs().Documents().contains(doc) && window.isNull(); }, 60000));
        EXPECT_TRUE(std::all_of(panes.begin(), panes.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }));
        // The start-up's document is the active one again.
        EXPECT_EQ(Docs().Documents().size(), 1);
        EXPECT_EQ(View(), m_Frame->ActiveSimulationView());
        EXPECT_NE(View(), nullptr);
    }
}

// F6 moves the keyboard focus round the window's panes, then the docking panes
// in sight, and back; Shift+F6 goes the other way. Keys go to the focused
// widget, as the window system delivers them.
TEST_F(SplitPanesTest, F6AndShiftF6GoRoundTheSplitPanesAndTheDockingPanes)
{
    ASSERT_NE(NewExperiment(), nullptr);
    SplitInFour();
    m_Frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Frame, 60000));
    // Output and Properties in front; the Notes tab stays behind Properties.
    RaisePane(ID_VIEW_PROPERTIESWND);
    m_Frame->ShowPane(ID_VIEW_EXPERIMENTWND, false, false);
    m_Frame->ShowPane(ID_VIEW_FILESETTINGSWND, false, false);
    QApplication::processEvents();

    const auto where = [this]() -> QString {
        const QWidget* focus = QApplication::focusWidget();
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                if (focus == Pane(r, c))
                    return QStringLiteral("view %1,%2").arg(r).arg(c);
        for (int id : {ID_VIEW_FILESETTINGSWND, ID_VIEW_EXPERIMENTWND, ID_VIEW_OUTPUTWND, ID_VIEW_PROPERTIESWND,
                       ID_VIEW_NOTESWND})
            if (focus && m_Frame->PaneDock(id)->isAncestorOf(focus))
                return m_Frame->PaneDock(id)->windowTitle();
        return focus ? QStringLiteral("other ") + focus->metaObject()->className() : QStringLiteral("none");
    };
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_Frame, Qt::Key_F6, modifiers);
        QApplication::processEvents();
        return where();
    };

    Click(Pane(0, 0));
    ASSERT_EQ(where(), QStringLiteral("view 0,0"));
    const QStringList forward{"view 0,1", "view 1,0", "view 1,1", "Operation Output Window", "Properties", "view 0,0"};
    QStringList seen;
    for (int i = 0; i < forward.size(); ++i)
        seen << press(Qt::NoModifier);
    EXPECT_EQ(seen, forward);
    EXPECT_EQ(View(), Pane(0, 0)) << "the pane the focus comes back to is the active view again";

    QStringList back;
    for (int i = 0; i < forward.size(); ++i)
        back << press(Qt::ShiftModifier);
    EXPECT_EQ(back, (QStringList{"Properties", "Operation Output Window", "view 1,1", "view 1,0", "view 0,1", "view 0,0"}));

    // The focus in a docking pane goes on from there; a pane put away is passed over.
    m_Frame->ShowPane(ID_VIEW_OUTPUTWND, false, false);
    QApplication::processEvents();
    Click(Pane(1, 1));
    EXPECT_EQ(press(Qt::NoModifier), QStringLiteral("Properties"));
    EXPECT_EQ(press(Qt::NoModifier), QStringLiteral("view 0,0"));
    EXPECT_EQ(press(Qt::ShiftModifier), QStringLiteral("Properties"));
    EXPECT_EQ(press(Qt::ShiftModifier), QStringLiteral("view 1,1"));
}


} // namespace
