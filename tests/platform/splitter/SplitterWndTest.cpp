// The dynamic splitter driven with the mouse: split boxes make rows and
// columns, bars dragged to an edge remove them, panes keep ids by position,
// and the active pane follows the user.
#include "platform/splitter/SplitterWnd.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// Each test starts from a shown, active 400 by 300 splitter holding one pane, created dynamic with
// at most 2 rows and 2 columns and a 10 by 10 pixel minimum pane size.
class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        splitter.resize(400, 300);
        // The factory records the name of the pane being split, or an empty string when there is
        // none, then makes the new pane. The first pane, pane1, is made here as the last argument.
        ASSERT_TRUE(splitter.CreateDynamic(2, 2, QSize(10, 10), [this](QWidget* source) {
            sources.append(source ? source->objectName() : QString());
            return MakePane();
        }, MakePane()));
        splitter.show();
        // Mouse events and focus changes reach the panes only once the window is exposed and
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter, 60000));
        splitter.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&splitter, 60000));
    }

    QWidget* MakePane()
    {
        auto* pane = new QFrame;
        // Strong focus lets both a click and setFocus give a pane focus, which the active-pane
        // test relies on.
        pane->setFocusPolicy(Qt::StrongFocus);
        // Names count up from 1 with made, so a name shows the order in which panes were made.
        pane->setObjectName(QStringLiteral("pane%1").arg(++made));
        return pane;
    }

    // A drag with the left button, as the user makes it.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mouseMove(&splitter, from);
        QTest::mousePress(&splitter, Qt::LeftButton, {}, from);
        // The midpoint move comes while the button is down, so the splitter sees motion between
        // press and release rather than a bare click.
        QTest::mouseMove(&splitter, (from + to) / 2);
        QTest::mouseMove(&splitter, to);
        QTest::mouseRelease(&splitter, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }

    // The panes' names row by row; "" where there is none.
    QStringList Names() const
    {
        QStringList names;
        // The list runs row by row, so a 2 by 2 grid reads (0,0), (0,1), (1,0), (1,1).
        for (int r = 0; r < splitter.GetRowCount(); ++r)
            for (int c = 0; c < splitter.GetColumnCount(); ++c)
                names << (splitter.GetPane(r, c) ? splitter.GetPane(r, c)->objectName() : QString());
        return names;
    }

    void SplitInFour()
    {
        // The row split makes pane2 below pane1. The column split then makes pane3 beside pane1
        // and pane4 beside pane2, which gives the order checked below.
        Drag(splitter.RowSplitBoxRect().center(), QPoint(200, 150));
        Drag(splitter.ColumnSplitBoxRect().center(), QPoint(200, 150));
        ASSERT_EQ(Names(), (QStringList{"pane1", "pane3", "pane2", "pane4"}));
    }

    CSplitterWnd splitter;
    int made = 0;
    QStringList sources;
};

TEST_F(SplitterTest, SplitBoxesMakeRowsAndColumnsOfPanesWithPositionIds)
{
    // Pane ids derive from position as 59648 + 16 * row + column, so the lone pane at (0,0) has
    // 59648 itself.
    EXPECT_EQ(splitter.PaneId(splitter.GetPane(0, 0)), 59648);
    EXPECT_FALSE(splitter.RowSplitBoxRect().isEmpty());
    EXPECT_FALSE(splitter.ColumnSplitBoxRect().isEmpty());

    Drag(splitter.RowSplitBoxRect().center(), QPoint(200, 100));
    EXPECT_EQ(Names(), (QStringList{"pane1", "pane2"}));
    // The box is gone once the row count is at the maximum of 2.
    EXPECT_TRUE(splitter.RowSplitBoxRect().isEmpty()); // at its two rows
    // The bar lies where it was dropped.
    EXPECT_EQ(splitter.RowBarRect().top() + CSplitterWnd::kBar / 2, 100);

    Drag(splitter.ColumnSplitBoxRect().center(), QPoint(150, 200));
    EXPECT_EQ(Names(), (QStringList{"pane1", "pane3", "pane2", "pane4"}));
    // One source per pane made: the row split copies pane1, and the column split copies pane1 for
    // row 0, then pane2 for row 1.
    EXPECT_EQ(sources, (QStringList{"pane1", "pane1", "pane2"}));
    EXPECT_EQ(splitter.ColumnBarRect().left() + CSplitterWnd::kBar / 2, 150);

    QRegion covered;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            QWidget* pane = splitter.GetPane(r, c);
            // For example, the pane at row 1, column 1 has 59648 + 16 + 1 = 59665.
            EXPECT_EQ(splitter.PaneId(pane), 59648 + 16 * r + c);
            EXPECT_TRUE(pane->isVisible());
            EXPECT_GE(pane->width(), 10);
            EXPECT_GE(pane->height(), 10);
            // No two panes may overlap.
            EXPECT_FALSE(covered.intersects(pane->geometry()));
            covered += pane->geometry();
        }
    // A widget that is not a pane gets id 0.
    EXPECT_EQ(splitter.PaneId(&splitter), 0);
}

TEST_F(SplitterTest, BarsMoveAndDraggedToAnEdgeRemoveTheirRowOrColumn)
{
    struct Case {
        const char* name;
        std::function<QPoint(const CSplitterWnd&)> from;
        QPoint to;
        int rows, cols;
        QStringList names; // the panes left, row by row
    };
    // Bars are grabbed at x = 100 or y = 50, away from their crossing, so only one bar moves.
    const auto rowBar = [](const CSplitterWnd& s) { return QPoint(100, s.RowBarRect().center().y()); };
    const auto colBar = [](const CSplitterWnd& s) { return QPoint(s.ColumnBarRect().center().x(), 50); };
    const std::vector<Case> cases = {
        {"row bar moved", rowBar, QPoint(100, 200), 2, 2, {"pane1", "pane3", "pane2", "pane4"}},
        {"row bar to the top", rowBar, QPoint(100, 3), 1, 2, {"pane2", "pane4"}},
        {"row bar to the bottom", rowBar, QPoint(100, 290), 1, 2, {"pane1", "pane3"}},
        {"column bar to the left", colBar, QPoint(2, 50), 2, 1, {"pane3", "pane4"}},
        {"column bar to the right", colBar, QPoint(395, 50), 2, 1, {"pane1", "pane2"}},
        {"both bars at their crossing to the top left", [](const CSplitterWnd& s) {
             // Grabbing the crossing drags both bars. Dropped at the top left corner, it removes
             // the top row and the left column, leaving only pane4.
             return QPoint(s.ColumnBarRect().center().x(), s.RowBarRect().center().y());
         }, QPoint(1, 1), 1, 1, {"pane4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting made lets the rebuilt grid be named pane1 to pane4 again.
        made = 0;
        // Back to one pane, then four again.
        while (splitter.GetRowCount() > 1)
            splitter.DeleteRow(1);
        while (splitter.GetColumnCount() > 1)
            splitter.DeleteColumn(1);
        // The surviving pane is renamed so SplitInFour finds the names it expects.
        splitter.GetPane(0, 0)->setObjectName(QStringLiteral("pane%1").arg(++made));
        SplitInFour();
        QSignalSpy closing(&splitter, &CSplitterWnd::paneClosing);
        // A QPointer turns null when its widget is deleted, which lets the wait below tell when
        // the removed panes are gone.
        std::vector<QPointer<QWidget>> going;
        for (QWidget* pane : splitter.Panes())
            if (!c.names.contains(pane->objectName()))
                going.emplace_back(pane);

        Drag(c.from(splitter), c.to);
        EXPECT_EQ(splitter.GetRowCount(), c.rows);
        EXPECT_EQ(splitter.GetColumnCount(), c.cols);
        EXPECT_EQ(Names(), c.names);
        // Each removed pane emits paneClosing once.
        EXPECT_EQ(closing.count(), static_cast<int>(going.size()));
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.cols; ++col)
                EXPECT_EQ(splitter.PaneId(splitter.GetPane(r, col)), 59648 + 16 * r + col);
        // The panes that went are deleted once the event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return std::all_of(going.begin(), going.end(), [](const QPointer<QWidget>& p) { return p.isNull(); });
        }));
    }
}

TEST_F(SplitterTest, SplitsThatLeaveAPaneBelowTheMinimumAreRefused)
{
    // Dropped where one of the two panes would be under 10 pixels.
    Drag(splitter.RowSplitBoxRect().center(), QPoint(200, 8));
    Drag(splitter.ColumnSplitBoxRect().center(), QPoint(splitter.width() - 20, 100));
    EXPECT_EQ(Names(), QStringList{"pane1"});
    // No pane was made, so the factory never ran for either refused split.
    EXPECT_EQ(made, 1);
    // A split at the full height would leave nothing for the lower pane.
    EXPECT_FALSE(splitter.SplitRow(splitter.height()));
}

TEST_F(SplitterTest, ActivePaneFollowsTheUserAndMovesToANeighbourWhenItGoes)
{
    SplitInFour();
    QSignalSpy changed(&splitter, &CSplitterWnd::activePaneChanged);
    QWidget* bottomRight = splitter.GetPane(1, 1);
    QTest::mouseClick(bottomRight, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(splitter.GetActivePane(), bottomRight);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QWidget*>(), bottomRight);
    // The second argument is the pane that was active before, initially the one at (0,0).
    EXPECT_EQ(changed.at(0).at(1).value<QWidget*>(), splitter.GetPane(0, 0));

    // Focus alone (the keyboard) makes a pane active too.
    splitter.GetPane(0, 1)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(splitter.GetActivePane(), splitter.GetPane(0, 1));

    // The active pane's row goes: the pane left in its column takes over.
    splitter.SetActivePane(bottomRight);
    // This is the pane above the active one in the same column.
    QWidget* above = splitter.GetPane(0, 1);
    changed.clear();
    // Dropping the row bar near the bottom edge removes row 1, and with it the active pane.
    Drag(QPoint(100, splitter.RowBarRect().center().y()), QPoint(100, 295));
    EXPECT_EQ(splitter.GetActivePane(), above);
    ASSERT_EQ(changed.count(), 1);
    // Exactly one change is reported, naming the pane that took over.
    EXPECT_EQ(changed.at(0).at(0).value<QWidget*>(), above);
}

} // namespace
