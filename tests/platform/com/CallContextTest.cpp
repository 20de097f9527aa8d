// The per-thread mark of calls from other processes: nesting restores the
// outer caller, other threads see nothing, and gone-client handlers hear
// every departure until removed.
#include "platform/com/CallContext.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <thread>

TEST(CallContext, ScopesNestAndStayOnTheirThread)
{
    // Outside any scope this thread has no remote caller, so the mark reads false and the caller
    // name is empty.
    EXPECT_FALSE(tvcom::IsRemoteCall());
    EXPECT_TRUE(tvcom::RemoteCaller().isEmpty());
    {
        tvcom::RemoteCallScope outer(QStringLiteral(":1.7"));
        EXPECT_TRUE(tvcom::IsRemoteCall());
        EXPECT_EQ(tvcom::RemoteCaller(), QStringLiteral(":1.7"));
        {
            tvcom::RemoteCallScope inner(QStringLiteral(":1.9"));
            EXPECT_EQ(tvcom::RemoteCaller(), QStringLiteral(":1.9"));
        }
        // Leaving the inner scope brings back ":1.7" rather than clearing the mark, so scopes
        // stack like a saved-and-restored value.
        EXPECT_EQ(tvcom::RemoteCaller(), QStringLiteral(":1.7"));
        // Both are seeded with values opposite to the expected ones, so the checks below prove the
        // other thread overwrote them.
        bool otherRemote = true;
        QString otherCaller = QStringLiteral("x");
        // The thread is joined before the checks, and it captures by reference, so both locals
        // must still be alive when it writes them.
        std::thread([&] {
            otherRemote = tvcom::IsRemoteCall();
            otherCaller = tvcom::RemoteCaller();
        }).join();
        EXPECT_FALSE(otherRemote);
        EXPECT_TRUE(otherCaller.isEmpty());
    }
    EXPECT_FALSE(tvcom::IsRemoteCall());
    EXPECT_TRUE(tvcom::RemoteCaller().isEmpty());
}

TEST(CallContext, GoneHandlersHearEachClientUntilRemoved)
{
    QStringList heard;
    const int id = tvcom::AddRemoteCallerGoneHandler([&](const QString& c) { heard << c; });
    tvcom::NotifyRemoteCallerGone(QStringLiteral(":1.3"));
    tvcom::RemoveRemoteCallerGoneHandler(id);
    // The handler was removed with the id it was given, so ":1.4" is not heard and only ":1.3" is
    // recorded.
    tvcom::NotifyRemoteCallerGone(QStringLiteral(":1.4"));
    EXPECT_EQ(heard, QStringList{QStringLiteral(":1.3")});
}

TEST(CallContext, BufferSizesAreKnownOnlyForRemoteCalls)
{
    int storage[8] = {};
    tvcom::RemoteBuffer buffer(storage, 8);
    // The buffer is registered, but no remote call is in progress, so its size is not reported.
    EXPECT_EQ(tvcom::RemoteBufferElements(storage), 0u); // not a remote call
    tvcom::RemoteCallScope remote(QStringLiteral(":1.2"));
    EXPECT_EQ(tvcom::RemoteBufferElements(storage), 8u);
    // Lookup is by the buffer's starting address, so a pointer into its middle finds nothing and
    // gives 0.
    EXPECT_EQ(tvcom::RemoteBufferElements(storage + 1), 0u);
}
