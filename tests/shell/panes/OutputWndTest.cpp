// The output pane: its lists, the graph array (creation, set-up, layout,
// reset), the graph menu and the run's real-time graphs.
#include "graphs/GraphCtl.h"
#include "graphs/GraphCtrl2d.h"
#include "graphs/GraphCtrl2dx.h"
#include "shell/OutputWnd.h"
#include "shell/OutputWndSimulationHost.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Registers the 2-D graph class object at most once per process, using a static flag. If
// registration fails, the ASSERT returns from this function before the flag is set, so the next
// test tries again. The cookie is dropped and the class is never revoked here.
void RegisterGraphClassOnce()
{
    static bool done = false;
    if (!done) {
        DWORD cookie = 0;
        ASSERT_TRUE(SUCCEEDED(CGraphCtrl2d::RegisterClassObject(&cookie)));
        done = true;
    }
}

// A pane whose graph page is placed at (0, 0) with 1000 x 300 pixels.
class CFixedOutputWnd : public COutputWnd {
protected:
    // A fixed host rectangle makes the layout arithmetic predictable. Each of four graphs gets
    // 1000 / 4 - 8 = 242 pixels of width and 300 - 5 = 295 of height, placed at lefts 2 + i * 242,
    // which gives 2, 244, 486 and 728.
    QRect GetGraphHostRect() const override { return QRect(0, 0, 1000, 300); }
};

// Returns the first CChartCtrl found anywhere under the graph widget at that index, or null when
// the pane has no graph there.
CChartCtrl* ChartOf(COutputWnd& pane, int index)
{
    QWidget* g = pane.GetGraph(index);
    return g ? g->findChild<CChartCtrl*>() : nullptr;
}

// Builds a rows x 2 SAFEARRAY of doubles with 1-based bounds. Column 1 holds x = x0 + r and column
// 2 holds y = r * 0.1, so rows 20 with x0 0 runs from (1, 0.1) to (20, 2.0). The variant takes the
// array directly and frees it when the variant is cleared.
CComVariant ChartData(int rows, double x0)
{
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1}, {2, 1}};
    SAFEARRAY* sa = SafeArrayCreate(VT_R8, 2, bounds);
    for (LONG r = 1; r <= rows; ++r)
        for (LONG c = 1; c <= 2; ++c) {
            const LONG index[2] = {r, c};
            double v = c == 1 ? x0 + r : r * 0.1;
            SafeArrayPutElement(sa, index, &v);
        }
    CComVariant var;
    var.vt = VT_ARRAY | VT_R8;
    var.parray = sa;
    return var;
}

class OutputWndTest : public ::testing::Test {
protected:
    // Clears the recorded message boxes so that each LastText check sees only what this test
    // produced.
    void SetUp() override
    {
        RegisterGraphClassOnce();
        tvtest::MessageBoxes().Clear();
    }
};

TEST_F(OutputWndTest, PagesListsAndTitleLines)
{
    COutputWnd pane;
    QTabWidget* tabs = pane.GetTabControl();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Status "));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Real Time Graphs "));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Results"));
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Errors"));
    EXPECT_EQ(tabs->widget(1), pane.GetGraphHostPage());
    EXPECT_EQ(pane.GetStatusList()->GetText(0), QStringLiteral("Operation Satus Window"));
    EXPECT_EQ(pane.GetErrorList()->GetText(0), QStringLiteral("Error List Window"));
    EXPECT_EQ(pane.GetResultList()->GetText(0), QStringLiteral("Result List Window"));
    // Besides the four tab labels and each list's title line as row 0, the status list's control
    // ID is pinned to 2.
    EXPECT_EQ(pane.GetStatusList()->GetDlgCtrlID(), 2);
    pane.AddError(QStringLiteral("e1"));
    pane.AddResult(QStringLiteral("r1"));
    EXPECT_EQ(pane.GetErrorList()->GetText(1), QStringLiteral("e1"));
    EXPECT_EQ(pane.GetResultList()->GetText(1), QStringLiteral("r1"));

    // Clear through the list's own menu: the title line is gone for good.
    pane.GetStatusList()->OnContextMenu(QPoint(10, 10));
    // The menu is only built by the OnContextMenu call above. Its actions are Copy, Clear, a
    // separator with empty text, and Hide, so index 1 is Clear and index 0 is Copy.
    QMenu* menu = pane.GetStatusList()->GetContextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Copy"), QStringLiteral("&Clear"), QString(), QStringLiteral("&Hide")}));
    menu->actions()[1]->trigger();
    // Clearing also removes the title line, so the next status line lands in row 0.
    EXPECT_EQ(pane.GetStatusList()->GetCount(), 0);
    pane.AddOperationStatus(QStringLiteral("next"));
    EXPECT_EQ(pane.GetStatusList()->GetText(0), QStringLiteral("next"));
    menu->actions()[0]->trigger();
    // Copy is observed through the message box it raises, which carries this text.
    EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("Copy output"));
}

TEST_F(OutputWndTest, ManyLinesKeepTheirTextsAndOrderAcrossStorageBlocks)
{
    COutputWnd pane;
    COutputList* list = pane.GetStatusList();
    list->ResetContent();
    // Three full storage blocks plus seven lines, so the last block is only partly filled. The
    // texts carry non-ASCII characters so that storage has to keep the encoding intact.
    const int n = 3 * COutputLineModel::kBlockLines + 7;
    for (int i = 0; i < n; ++i)
        list->AddString(QStringLiteral("line %1 \u00e9\u4e2d").arg(i));
    ASSERT_EQ(list->GetCount(), n);
    auto* lines = qobject_cast<COutputLineModel*>(list->model());
    ASSERT_NE(lines, nullptr);
    // Read while full blocks may still be plain, and once all are compressed.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i : {0, 255, 256, 600, n - 1})
            EXPECT_EQ(list->GetText(i), QStringLiteral("line %1 \u00e9\u4e2d").arg(i)) << i << " pass " << pass;
        lines->WaitForCompression();
    }
    // What the view shows comes from the same lines.
    EXPECT_EQ(list->model()->data(list->model()->index(300, 0)).toString(), list->GetText(300));
    // The lines count against a run's memory, until they are emptied.
    EXPECT_GE(lines->ChargedBytes(), size_t(n) * 4);
    list->AddString(QStringLiteral("waiting"));
    // The "waiting" line was added but not flushed to the view, and ResetContent must drop it
    // together with the rest and release every charged byte.
    list->ResetContent();
    EXPECT_EQ(list->GetCount(), 0) << "a line not yet shown is emptied with the rest";
    EXPECT_EQ(lines->ChargedBytes(), 0u);

    // Blocks compressed for lines emptied meanwhile never replace the new lines.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 2 * COutputLineModel::kBlockLines + 1; ++i)
            list->AddString(QStringLiteral("r%1 %2").arg(round).arg(i));
        if (round < 2)
            list->ResetContent();
    }
    lines->WaitForCompression();
    ASSERT_EQ(list->GetCount(), 2 * COutputLineModel::kBlockLines + 1);
    for (int i : {0, 255, 256, 511, 512})
        EXPECT_EQ(list->GetText(i), QStringLiteral("r2 %1").arg(i)) << i;
}

// A block of very long lines (over 4 MB) is packed apart from the others and
// reads back as well, and the blocks after it still do.
TEST_F(OutputWndTest, BlocksOfVeryLongLinesReadBackAsTheOthers)
{
    COutputWnd pane;
    COutputList* list = pane.GetStatusList();
    list->ResetContent();
    // The first block is made entirely of 4200-character lines. It is followed by one full block
    // of short lines and three more short lines; the first and last row of each kind are read
    // back.
    const QString wide(4200, u'w');
    const int n = 2 * COutputLineModel::kBlockLines + 3;
    for (int i = 0; i < n; ++i)
        list->AddString(i < COutputLineModel::kBlockLines ? wide + QString::number(i) : QStringLiteral("short %1").arg(i));
    auto* lines = qobject_cast<COutputLineModel*>(list->model());
    ASSERT_NE(lines, nullptr);
    lines->WaitForCompression();
    for (int i : {0, COutputLineModel::kBlockLines - 1})
        EXPECT_EQ(list->GetText(i), wide + QString::number(i)) << i;
    for (int i : {COutputLineModel::kBlockLines, n - 1})
        EXPECT_EQ(list->GetText(i), QStringLiteral("short %1").arg(i)) << i;
}

TEST_F(OutputWndTest, ListViewShowsTheLastLinesAndSelectsByClickAndKeys)
{
    COutputWnd pane;
    pane.resize(600, 300);
    pane.show();
    // The pane must be shown and exposed so that row geometry, visible-row counts and scroll
    // positions are real.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, 60000));
    COutputList* list = pane.GetStatusList();
    // The loop adds n - 1 "step" lines and then one long line, which together with the title line
    // in row 0 makes n + 1 rows. The long line sits at row n.
    const int n = 100000;
    for (int i = 1; i < n; ++i)
        list->AddString(QStringLiteral("step %1").arg(i));
    list->AddString(QStringLiteral("a much longer last line that needs the horizontal scroll bar to be read to its end"));
    // Pushes queued lines to the view so that the row count and scroll position below reflect
    // every line.
    list->FlushPending();
    ASSERT_EQ(list->GetCount(), n + 1);
    // Scrolled to the end: the last line sits in the last whole row.
    const int visible = list->VisibleRowCount();
    // Scrolled to the bottom, the first visible row is n + 1 - visible. For example, with 12 whole
    // rows fitting, rows 99989 to 100000 are shown.
    EXPECT_EQ(list->FirstVisibleRow(), n + 1 - visible);
    const QModelIndex last = list->model()->index(n, 0);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(last)));
    EXPECT_EQ(list->indexAt(list->visualRect(last).center()), last);
    // The row is at least as wide as its text, so the horizontal bar can reach the end of the long
    // line.
    EXPECT_GE(list->visualRect(last).width(),
              list->fontMetrics().horizontalAdvance(list->GetText(n)));

    // A click selects the line under the mouse; the keys move from there.
    const QModelIndex above = list->model()->index(n - 2, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(above).center());
    EXPECT_EQ(list->currentIndex(), above);
    EXPECT_TRUE(list->selectionModel()->isSelected(above));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), n - 1);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(list->FirstVisibleRow(), 0);
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_EQ(list->currentIndex().row(), visible);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), n);
    EXPECT_EQ(list->FirstVisibleRow(), n + 1 - visible);
    // A screenshot is saved only when TV_SCREENSHOT_DIR is set.
    const QByteArray dir = qgetenv("TV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        pane.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/output_list.png"));
}

// Lines reach the view a frame's worth at a time: after every batch the list
// still ends at its last line, the bars fit what it holds, and the column is
// as wide as the widest line, whichever batch brought it.
TEST_F(OutputWndTest, ManyBatchesKeepTheLastRowTheBarsAndTheWidestLine)
{
    COutputWnd pane;
    pane.resize(600, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, 60000));
    COutputList* list = pane.GetStatusList();
    QScrollBar* vbar = list->verticalScrollBar();
    QScrollBar* hbar = list->horizontalScrollBar();
    const QString widest = QStringLiteral("a line far wider than the pane, brought by one early batch among many short ones, "
                                          "that needs the horizontal scroll bar to be read to its end");
    // A second round checks that ResetContent leaves the list like a fresh one, with the vertical
    // bar hidden again.
    for (int round = 0; round < 2; ++round) {
        list->ResetContent();
        QCoreApplication::processEvents();
        EXPECT_FALSE(vbar->isVisible()) << "round " << round;
        int total = 0;
        for (int batch = 0; batch < 60; ++batch) {
            // A few lines first, so that the bar has to appear on the way.
            const int lines = batch < 3 ? 2 : 37;
            for (int i = 0; i < lines; ++i)
                list->AddString(batch == 5 && i == 11 ? widest : QStringLiteral("step %1").arg(total + i));
            total += lines;
            list->FlushPending();
            QCoreApplication::processEvents();
            ASSERT_EQ(list->GetCount(), total) << round << '/' << batch;
            const int visible = list->VisibleRowCount();
            // The top row for a list pinned to its end; after batch 0 the total is 2, so top is 0
            // and the bar stays hidden.
            const int top = std::max(0, total - visible);
            // The vertical maximum equals the top row index, so scrolling is counted in rows, not
            // pixels.
            EXPECT_EQ(vbar->maximum(), top) << round << '/' << batch;
            EXPECT_EQ(list->FirstVisibleRow(), top) << round << '/' << batch;
            EXPECT_EQ(vbar->isVisible(), total > visible) << round << '/' << batch;
            const QModelIndex last = list->model()->index(total - 1, 0);
            EXPECT_GE(list->visualRect(last).top(), 0) << round << '/' << batch;
            EXPECT_LE(list->visualRect(last).bottom(), list->viewport()->rect().bottom()) << round << '/' << batch;
            EXPECT_EQ(list->indexAt(list->visualRect(last).center()), last) << round << '/' << batch;
            if (batch >= 5) {
                const int needed = list->fontMetrics().horizontalAdvance(widest);
                // Guards the premise: if the widest line fit in the viewport, the horizontal-bar
                // checks would prove nothing.
                ASSERT_GT(needed, list->viewport()->width());
                EXPECT_GE(list->visualRect(last).width(), needed) << round << '/' << batch;
                EXPECT_GE(hbar->maximum(), needed - list->viewport()->width()) << round << '/' << batch;
                EXPECT_TRUE(hbar->isVisible()) << round << '/' << batch;
            }
        }
        EXPECT_EQ(list->GetText(3 * 2 + 2 * 37 + 11), widest);
    }
}

TEST_F(OutputWndTest, FourGraphsOnAThousandPixelPage)
{
    CFixedOutputWnd pane;
    pane.GetGraphHostPage()->resize(1000, 300);
    // A request for zero graphs fails and creates nothing; no graph has been clicked yet, hence
    // -1.
    EXPECT_FALSE(pane.CreateGraphs(0, 0));
    EXPECT_EQ(pane.GetClickedGraph(), -1);
    EXPECT_EQ(pane.GetGraphCount(), 0);
    ASSERT_TRUE(pane.CreateGraphs(4, 0));
    ASSERT_EQ(pane.GetGraphCount(), 4);
    const int lefts[] = {2, 244, 486, 728};
    for (int i = 0; i < 4; ++i) {
        auto* g = qobject_cast<CGraphCtrl2dx*>(pane.GetGraph(i));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->geometry(), QRect(lefts[i], 0, 242, 295)) << i;
        // Control IDs run from 1001 upward in creation order, and every new chart starts with
        // refresh counter 2 and one series.
        EXPECT_EQ(g->GetDlgCtrlID(), 1001 + i);
        EXPECT_EQ(g->windowTitle(), QStringLiteral("Chart 2d Control"));
        EXPECT_EQ(g->parentWidget(), pane.GetGraphHostPage());
        CChartCtrl* chart = ChartOf(pane, i);
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->GetRefreshCounter(), 2);
        EXPECT_EQ(chart->GetSeriesCount(), 1u);
    }
    // Further graphs are appended, the old ones stay.
    ASSERT_TRUE(pane.CreateGraphs(3, 7));
    EXPECT_EQ(pane.GetGraphCount(), 4);
    // ResetGraphs destroys every graph and brings the count back to 0.
    pane.ResetGraphs();
    EXPECT_EQ(pane.GetGraphCount(), 0);
}

TEST_F(OutputWndTest, PlainChartsAndKinds)
{
    CFixedOutputWnd pane;
    const int32_t wrongLast[] = {1, 0};
    // The kinds array {1, 0} is rejected as a whole, and no chart is created.
    EXPECT_FALSE(pane.CreateChartCtrls(2, wrongLast));
    EXPECT_EQ(pane.GetGraphCount(), 0);
    const int32_t kinds[] = {0, 1};
    // Kind 0 makes a plain chart and kind 1 makes a CGraphCtl3d wrapper.
    ASSERT_TRUE(pane.CreateChartCtrls(2, kinds));
    ASSERT_EQ(pane.GetGraphCount(), 2);
    auto* plain = qobject_cast<CChartCtrl*>(pane.GetGraph(0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetRefreshCounter(), 2);
    EXPECT_EQ(plain->GetSeriesCount(), 1u);
    EXPECT_NE(plain->GetAxis(1), nullptr);
    // No 3-D control is registered here: its wrapper stays without a window.
    EXPECT_EQ(QString::fromLatin1(pane.GetGraph(1)->metaObject()->className()), QStringLiteral("CGraphCtl3d"));
    // Neither graph yields a dispatch interface in this set-up.
    EXPECT_EQ(pane.GetGraphDispatch(0), nullptr);
    EXPECT_EQ(pane.GetGraphDispatch(1), nullptr);
    // Index 2 is past the two graphs, so set-up fails.
    EXPECT_FALSE(pane.SetupGraph(2, {}, {}, {}, true));
    EXPECT_TRUE(pane.SetupGraph(0, QStringLiteral("t"), {}, {}, true)); // no effect on a plain chart
    EXPECT_EQ(plain->GetTitle()->GetStringCount(), 0);
}

TEST_F(OutputWndTest, LayoutSkipsHiddenGraphsAndTheHiddenPage)
{
    COutputWnd pane;
    pane.resize(1000, 360);
    pane.GetTabControl()->setCurrentIndex(COutputWnd::GraphPage);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, 60000));
    ASSERT_TRUE(pane.CreateGraphs(4, 0));
    // Graph 1 is hidden by the last argument. The layout then closes the gap, so graph 2 takes
    // slot 1 and graph 3 takes slot 2, each w = host width / 4 - 8 wide. At 1000 pixels that is
    // 242, putting graph 2 at 244.
    pane.SetupGraph(1, QString(), QStringLiteral("Distance(mm)"), QStringLiteral("Permeability"), false);
    pane.LayoutGraphs();
    const QRect host = pane.GetGraphHostPage()->geometry();
    const int w = host.width() / 4 - 8;
    EXPECT_EQ(pane.GetGraph(0)->x(), host.left() + 2);
    EXPECT_EQ(pane.GetGraph(2)->x(), host.left() + 2 + w);
    EXPECT_EQ(pane.GetGraph(3)->x(), host.left() + 2 + 2 * w);
    EXPECT_EQ(pane.GetGraph(3)->width(), w);

    // With the Status page in front no graph is visible and nothing moves.
    pane.GetTabControl()->setCurrentIndex(COutputWnd::StatusPage);
    pane.SetupGraph(1, QString(), QString(), QString(), true);
    pane.LayoutGraphs();
    EXPECT_EQ(pane.GetGraph(2)->x(), host.left() + 2 + w);
}

TEST_F(OutputWndTest, GraphsMadeBehindTheStatusPageTakeThePageSizeAndShowWithIt)
{
    // A run usually starts with the Status page in front.
    COutputWnd pane;
    pane.resize(1000, 360);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, 60000));
    // Graphs made behind the Status page take their size from the page that is in front, because
    // both pages share the tab widget's stack.
    const QRect page = pane.GetTabControl()->currentWidget()->geometry();
    ASSERT_TRUE(pane.CreateGraphs(4, 0));
    const int w = page.width() / 4 - 8;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pane.GetGraph(i)->geometry(), QRect(page.left() + 2 + i * w, page.top(), w, page.height() - 5))
            << i;
        EXPECT_FALSE(pane.GetGraph(i)->isVisible());
    }
    // The pane grows while the graphs are out of sight; showing their page
    // lays them out at the new size.
    pane.resize(1200, 360);
    QApplication::processEvents();
    pane.GetTabControl()->setCurrentIndex(COutputWnd::GraphPage);
    QApplication::processEvents();
    const QRect host = pane.GetGraphHostPage()->geometry();
    const int w2 = host.width() / 4 - 8;
    ASSERT_GT(w2, w);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pane.GetGraph(i)->isVisible()) << i;
        EXPECT_EQ(pane.GetGraph(i)->geometry(), QRect(host.left() + 2 + i * w2, host.top(), w2, host.height() - 5))
            << i;
    }
}

TEST_F(OutputWndTest, GraphDataReachesOnlyTheGraphAtItsIndex)
{
    CFixedOutputWnd pane;
    ASSERT_TRUE(pane.CreateGraphs(4, 0));
    // As the main frame delivers code 7: DISPID 2 with the block's array.
    IDispatch* third = pane.GetGraphDispatch(2);
    ASSERT_NE(third, nullptr);
    CComVariant data = ChartData(20, 0.0);
    // The fields are: one positional argument, the array, and no named arguments.
    DISPPARAMS params{&data, nullptr, 1, 0};
    CComVariant result;
    ASSERT_EQ(third->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ChartOf(pane, i)->GetFirstSerie()->GetPointsCount(), i == 2 ? 20u : 0u) << i;
    EXPECT_EQ(pane.GetGraphDispatch(4), nullptr);
    EXPECT_EQ(pane.GetGraphDispatch(-1), nullptr);
}

TEST_F(OutputWndTest, RunSetsUpFourRealTimeGraphs)
{
    CFixedOutputWnd pane;
    COutputWndSimulationHost host(&pane, nullptr);
    // As the run prepares its graphs.
    host.ResetGraphs();
    ASSERT_TRUE(host.CreateGraphs(4, 0));
    const char* yTitles[] = {"Refractive Index", "Permeability", "XY Angle", "XYPlane Z Angle"};
    const double yMax[] = {3, 5, 100, 100};
    for (int i = 0; i < 4; ++i) {
        host.SetupGraph(i, QString(), QStringLiteral("Distance(mm)"), QString::fromLatin1(yTitles[i]), true);
        // Axis 1 is the x axis, labelled Distance(mm) and ranging 0 to 60, while axis 0 is y with
        // a per-graph maximum; the loop below checks both.
        host.Set2dAxisRange(i, 1, 0.0, 60.0);
        host.Set2dAxisRange(i, 0, 0.0, yMax[i]);
    }
    host.LayoutGraphs();
    for (int i = 0; i < 4; ++i) {
        CChartCtrl* chart = ChartOf(pane, i);
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->GetAxis(0)->GetLabelText(), QString::fromLatin1(yTitles[i]));
        EXPECT_EQ(chart->GetAxis(1)->GetLabelText(), QStringLiteral("Distance(mm)"));
        double lo, hi;
        chart->GetAxis(0)->GetMinMax(lo, hi);
        EXPECT_EQ(hi, yMax[i]);
        chart->GetAxis(1)->GetMinMax(lo, hi);
        EXPECT_EQ(hi, 60.0);
        // One set-up with an empty title still adds one visible title line. A second set-up adds
        // another, so title lines accumulate.
        EXPECT_EQ(chart->GetTitle()->GetStringCount(), 1);
        EXPECT_TRUE(chart->GetTitle()->IsVisible());
    }
    // Two set-ups of one graph leave two title lines.
    host.SetupGraph(0, QStringLiteral("Again"), QString(), QString(), true);
    EXPECT_EQ(ChartOf(pane, 0)->GetTitle()->GetStringCount(), 2);
}

TEST_F(OutputWndTest, RightClickOverAGraphOffersPrint)
{
    COutputWnd pane;
    pane.resize(1000, 360);
    pane.GetTabControl()->setCurrentIndex(COutputWnd::GraphPage);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, 60000));
    ASSERT_TRUE(pane.CreateGraphs(4, 0));
    pane.SetupGraph(1, QStringLiteral("Second graph"), QString(), QString(), true);
    pane.LayoutGraphs();

    // A real right click through the window, which turns it into a context-menu event.
    QWidget* graph = pane.GetGraph(1);
    // The click goes to the window handle, so the graph's centre is mapped into the pane's own
    // coordinates.
    const QPoint inWindow = graph->mapTo(&pane, graph->rect().center());
    QTest::mouseClick(pane.windowHandle(), Qt::RightButton, {}, inWindow);
    QApplication::processEvents();
    EXPECT_EQ(pane.GetClickedGraph(), 1);
    QMenu* menu = pane.GetGraphMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Print"));
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Save As Image"));

    QStringList printed;
    // The print handler is static and captures `printed` by reference. It is reset to empty below
    // while that list is still alive.
    CChartCtrl::SetPrintHandler([&](CChartCtrl&, const QString& t) { printed << t; });
    menu->actions()[0]->trigger();
    EXPECT_EQ(printed, QStringList{QStringLiteral("Second graph")});
    menu->actions()[2]->trigger();
    // Save As Image is observed through the message box it raises.
    EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("OnGraphSaveasimage"));

    // Graphs destroyed while the menu was open: Print does nothing.
    pane.ResetGraphs();
    // Once the graphs are gone, Print returns false without calling the handler, so the list still
    // holds one entry.
    EXPECT_FALSE(pane.OnGraphPrint());
    CChartCtrl::SetPrintHandler({});
    EXPECT_EQ(printed.size(), 1);

    // Outside every graph: no menu, no index.
    pane.OnContextMenu(QPoint(-1000, -1000));
    EXPECT_EQ(pane.GetClickedGraph(), -1);
}

TEST_F(OutputWndTest, Screenshot)
{
    // The picture goes to TV_SCREENSHOT_DIR for a person to look at, else to a folder of the test's.
    QString dir = qEnvironmentVariable("TV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = tvtest::NewTempDir(QStringLiteral("screenshots"));
    COutputWnd pane;
    pane.resize(1000, 330);
    pane.GetTabControl()->setCurrentIndex(COutputWnd::GraphPage);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, 60000));
    COutputWndSimulationHost host(&pane, nullptr);
    host.CreateGraphs(4, 0);
    const char* yTitles[] = {"Refractive Index", "Permeability", "XY Angle", "XYPlane Z Angle"};
    const double yMax[] = {3, 5, 100, 100};
    for (int i = 0; i < 4; ++i) {
        host.SetupGraph(i, QString(), QStringLiteral("Distance(mm)"), QString::fromLatin1(yTitles[i]), true);
        host.Set2dAxisRange(i, 1, 0.0, 60.0);
        host.Set2dAxisRange(i, 0, 0.0, yMax[i]);
        CComVariant data = ChartData(30, 0.0);
        // Uses the same DISPID 2 data path as the direct Invoke above, giving each graph 30 points
        // before the picture is taken.
        pane.InvokeGraph(i, 2, DISPATCH_METHOD, {data});
    }
    host.LayoutGraphs();
    // Flushes posted layout and paint events so that the grab shows the final state.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QImage picture = pane.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dir + QStringLiteral("/output_pane.png")));
}

TEST_F(OutputWndTest, ThreeDimensionalGraphsHostTheGraphControl)
{
    // The 3-D graph class is registered at most once per process; a failed attempt leaves the
    // cookie at 0, so a later run retries.
    static DWORD cookie = 0;
    if (!cookie) {
        ASSERT_TRUE(SUCCEEDED(CGraphCtl::RegisterClassObject(&cookie)));
    }
    CFixedOutputWnd pane;
    // A second argument of 1 makes a 3-D graph that hosts the IGraphCtl control, so the query for
    // that interface succeeds.
    ASSERT_TRUE(pane.CreateGraphs(1, 1));
    IDispatch* graph = pane.GetGraphDispatch(0);
    ASSERT_NE(graph, nullptr);
    CComQIPtr<IGraphCtl> typed(graph);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->AddElement(), S_OK);
    EXPECT_EQ(typed->PlotXYZ(0.5, 0.5, 0.5, 0), S_OK);
    EXPECT_EQ(pane.GetGraph(0)->windowTitle(), QStringLiteral("Chart 3d Control"));
}

} // namespace
