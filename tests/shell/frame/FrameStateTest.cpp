// The window layout kept in the profile ("Workspace", "FrameState"), damaged or hostile: it is
// read through before it is applied, and whatever can't be applied whole leaves the frame in
// its default layout, with none of the panes auto-hidden.
#include "platform/docking/DockingManager.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/FrameStateCheck.h"
#include "tests/shell/frame/FrameFixture.h"

#include <QMdiArea>
#include <QtEndian>

#include <functional>

namespace {

constexpr int kPanes[] = {ID_VIEW_FILESETTINGSWND, ID_VIEW_EXPERIMENTWND, ID_VIEW_OUTPUTWND, ID_VIEW_PROPERTIESWND,
                          ID_VIEW_NOTESWND};

QByteArray WithInt(QByteArray state, qsizetype at, qint32 value)
{
    qToBigEndian<qint32>(value, state.data() + at);
    return state;
}

// Where the frame's panes and its document area stand.
struct Layout {
    QList<QRect> panes;
    QList<bool> shown;
    QRect documents;
};

class FrameStateTest : public FrameTest {
protected:
    Layout Current()
    {
        Layout l;
        for (int id : kPanes) {
            QDockWidget* dock = frame->PaneDock(id);
            l.panes << QRect(dock->mapTo(frame.get(), QPoint()), dock->size());
            l.shown << frame->IsPaneVisible(id);
        }
        l.documents = QRect(frame->MdiArea()->mapTo(frame.get(), QPoint()), frame->MdiArea()->size());
        return l;
    }
    static void ExpectSame(const Layout& a, const Layout& b)
    {
        auto near = [](const QRect& x, const QRect& y) {
            return std::abs(x.left() - y.left()) <= 4 && std::abs(x.top() - y.top()) <= 4 &&
                   std::abs(x.right() - y.right()) <= 4 && std::abs(x.bottom() - y.bottom()) <= 4;
        };
        for (int i = 0; i < a.panes.size(); ++i) {
            EXPECT_TRUE(near(a.panes[i], b.panes[i])) << "pane " << kPanes[i];
            EXPECT_EQ(a.shown[i], b.shown[i]) << "pane " << kPanes[i];
        }
        EXPECT_TRUE(near(a.documents, b.documents)) << "document area";
    }
};

} // namespace

TEST_F(FrameStateTest, AKeptLayoutIsAppliedOnlyWhenItReadsWhole)
{
    Make();
    Idle();
    const Layout defaults = Current();
    const QByteArray sound = frame->saveState();
    ASSERT_TRUE(CFrameStateCheck::IsSound(sound));
    // The sections as the frame writes them: version marker and version, the dock areas
    // (0xFD, their count, the first area's index), and after the four corners the toolbar lines
    // (0xFC, their count; the side bars of auto-hidden panes are toolbars).
    ASSERT_EQ(quint8(sound[8]), 0xFD);
    const qint32 areas = qFromBigEndian<qint32>(sound.constData() + 9);
    const qsizetype corners = sound.indexOf(QByteArray::fromHex("00000004000000040000000800000008fc"));
    ASSERT_GT(corners, 0);
    const qsizetype lines = corners + 17;

    // A layout the user made: the output pane floats. It is kept, and it reads whole.
    frame->PaneDock(ID_VIEW_OUTPUTWND)->setFloating(true);
    const QByteArray moved = frame->saveState();
    EXPECT_TRUE(CFrameStateCheck::IsSound(moved));

    // Unpinned: the properties group is on the right side bar.
    frame->DockingManager()->SetAutoHide(frame->PaneDock(ID_VIEW_PROPERTIESWND), true);
    const QByteArray autoHidden = frame->DockingManager()->SaveState();
    // (A frame destroyed with an auto-hidden group frees the pane twice: pinned first.)
    frame->DockingManager()->SetAutoHide(frame->PaneDock(ID_VIEW_PROPERTIESWND), false);

    struct Case {
        const char* name;
        QByteArray state;
    };
    const Case cases[] = {
        {"toolbar line count 0x7fffffff", WithInt(sound, lines, 0x7fffffff)},
        {"dock area count one more", WithInt(sound, 9, areas + 1)},
        {"dock area count 0x7fffffff", WithInt(sound, 9, 0x7fffffff)},
        {"dock area index 1000", WithInt(sound, 13, 1000)},
        {"cut after the header", sound.left(9)},
        {"cut in the middle", sound.left(sound.size() / 2)},
        {"cut by one byte", sound.chopped(1)},
        {"a byte more", sound + QByteArray(1, '\xFD')},
        {"2 MB", sound + QByteArray(2 << 20, '\0')},
        {"other version", WithInt(sound, 4, 1)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CFrameStateCheck::IsSound(c.state));
        // The frame of the next start: the default layout, whole, with no pane auto-hidden.
        frame.reset();
        CAppProfile& profile = AfxGetAppProfile();
        profile.WriteProfileBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState"), c.state);
        profile.WriteProfileBinary(QStringLiteral("Workspace"), QStringLiteral("AutoHidePanes"), autoHidden);
        Make();
        Idle();
        for (int id : kPanes) {
            EXPECT_FALSE(frame->DockingManager()->IsAutoHidden(frame->PaneDock(id))) << id;
            EXPECT_FALSE(frame->PaneDock(id)->isFloating()) << id;
        }
        ExpectSame(Current(), defaults);
    }

    // The sound layout still comes back, with its auto-hidden group.
    frame.reset();
    AfxGetAppProfile().WriteProfileBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState"), moved);
    Make();
    EXPECT_TRUE(frame->PaneDock(ID_VIEW_OUTPUTWND)->isFloating());
    EXPECT_TRUE(frame->DockingManager()->IsAutoHidden(frame->PaneDock(ID_VIEW_PROPERTIESWND)));
    frame->DockingManager()->SetAutoHide(frame->PaneDock(ID_VIEW_PROPERTIESWND), false);
}
