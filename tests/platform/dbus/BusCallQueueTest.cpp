// The bus server's queue of waiting calls on its own, with the server's
// bounds: which calls get in, which are refused and how, and the order they
// are served in. Each row is a script of operations and what each gives.
//
//   A:10      client A adds a call of 10 bytes (k = KiB, M = MiB; *n: n such
//             calls) -> w (waits), R (retry later), L (too large); for *n the
//             one answer all got
//   -         take the next call -> its client and number (A2: A's second), . for none
//   -*n       n takes;  -~A  a take while A's first call is not ready
//   ?         calls/bytes/clients waiting
//   clear     drop everything
#include "platform/dbus/BusCallQueue.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using tvdbus::CBusCallQueue;

qsizetype Size(QString text)
{
    qsizetype unit = 1;
    if (text.endsWith(u'k'))
        unit = 1024;
    else if (text.endsWith(u'M'))
        unit = 1024 * 1024;
    if (unit != 1)
        text.chop(1);
    return text.toLongLong() * unit;
}

QString Answer(HRESULT hr)
{
    return hr == S_OK ? QStringLiteral("w")
           : hr == CBusCallQueue::kRetryLater ? QStringLiteral("R")
           : hr == CBusCallQueue::kTooLarge   ? QStringLiteral("L")
                                              : QStringLiteral("?");
}

QString RunScript(CBusCallQueue& queue, const QString& script)
{
    QHash<QString, int> added;
    QStringList out;
    for (const QString& op : script.split(u' ', Qt::SkipEmptyParts)) {
        if (op == u"?") {
            out << QStringLiteral("%1/%2/%3").arg(queue.Calls()).arg(queue.Bytes()).arg(queue.Clients());
        } else if (op == u"clear") {
            queue.Clear();
        } else if (op.startsWith(u'-')) {
            const int times = op.startsWith(u"-*") ? op.mid(2).toInt() : 1;
            const QString notReady = op.startsWith(u"-~") ? op.mid(2) : QString();
            for (int i = 0; i < times; ++i) {
                const auto call = queue.Take([&](const CBusCallQueue::Call& c) { return c.client != notReady; });
                out << (call ? std::any_cast<QString>(call->item) : QStringLiteral("."));
            }
        } else {
            const QString client = op.section(u':', 0, 0);
            const QString size = op.section(u':', 1).section(u'*', 0, 0);
            const int times = op.contains(u'*') ? op.section(u'*', 1).toInt() : 1;
            QStringList answers;
            for (int i = 0; i < times; ++i) {
                const QString label = client + QString::number(added[client] + 1);
                const HRESULT hr = queue.Add({client, Size(size), label});
                if (hr == S_OK)
                    ++added[client];
                answers << Answer(hr);
            }
            answers.removeDuplicates();
            out << answers.join(u'|');
        }
    }
    return out.join(u' ');
}

struct Row {
    const char* what;
    const char* script;
    const char* expected;
};

const Row kRows[] = {
    // Order.
    {"one client's calls in the order they came", "A:1 A:2 A:3 -*3", "w w w A1 A2 A3"},
    {"clients take turns, one call each", "A:1*3 B:1*2 C:1 -*6", "w w w A1 B1 C1 A2 B2 A3"},
    {"a client that comes later joins the back of the line", "A:1*2 - B:1 -*2", "w A1 w A2 B1"},
    {"a small call goes before large ones ahead of it", "A:1M B:1M C:1 -*3", "w w w C1 A1 B1"},
    {"64 KiB is still small", "A:1M B:64k -", "w w B1"},
    {"a byte more is large", "A:1M B:65537 -", "w w A1"},
    {"a large call waits for 16 small ones at most", "A:1M B:1*20 -*18",
     "w w B1 B2 B3 B4 B5 B6 B7 B8 B9 B10 B11 B12 B13 B14 B15 B16 A1 B17"},
    {"large calls alone go in turns", "A:1M*2 B:1M -*3", "w w A1 B1 A2"},
    {"a client whose call is not ready is passed by and keeps its place", "A:1 B:1 C:1 -~A -*2 -",
     "w w w B1 A1 C1 ."},
    {"nothing ready, nothing taken", "A:1 -~A -", "w . A1"},

    // A client's bounds: 64 calls, 16 MiB.
    {"64 calls wait, the 65th is refused; another client gets in", "A:1*64 A:1 B:1", "w R w"},
    {"16 MiB wait, a byte more is refused", "A:8M A:8M A:1 B:1", "w w R w"},
    {"a call over 16 MiB is too large, even alone, and leaves nothing", "A:16M - A:16777217 ?", "w A1 L 0/0/0"},
    {"too large goes before retry later", "A:1*64 A:17M", "w L"},
    {"served calls free the client's bounds", "A:1*64 - A:1 A:1", "w A1 w R"},

    // The bounds of all clients: 1024 calls, 48 MiB.
    {"1024 calls wait, one more of a client with calls waiting is refused",
     "A:1*64 B:1*64 C:1*64 D:1*64 E:1*64 F:1*64 G:1*64 H:1*64 I:1*64 J:1*64 K:1*64 L:1*64 M:1*64 N:1*64 "
     "O:1*64 P:1*32 Q:1*32 P:1 ?",
     "w w w w w w w w w w w w w w w w w R 1024/1024/17"},
    {"1024 calls wait; a client with nothing waiting still gets one small call in",
     "A:1*64 B:1*64 C:1*64 D:1*64 E:1*64 F:1*64 G:1*64 H:1*64 I:1*64 J:1*64 K:1*64 L:1*64 M:1*64 N:1*64 "
     "O:1*64 P:1*64 Q:64k Q:1 S:65537 ?",
     "w w w w w w w w w w w w w w w w w R R 1025/66560/17"},
    {"48 MiB wait; a small call of an idle client gets in, a large one doesn't",
     "A:16M B:16M C:16M D:1 D:1 E:65537", "w w w w R R"},
    {"served calls free the bounds of all", "A:16M B:16M C:16M D:65537 - D:65537", "w w w R A1 w"},

    // What stays.
    {"a client's calls stay until served; then nothing of it remains (one that left the bus is served out)",
     "A:1*3 B:1 ? -*4 ? -", "w w 4/4/2 A1 B1 A2 A3 0/0/0 ."},
    {"clear drops everything", "A:1*64 B:1M clear ? - A:1*64", "w w 0/0/0 . w"},
};

TEST(BusCallQueueTest, AdmissionAndOrderFollowTheBounds)
{
    for (const Row& row : kRows) {
        CBusCallQueue queue;
        EXPECT_EQ(RunScript(queue, QString::fromLatin1(row.script)).toStdString(), row.expected) << row.what;
    }
}

} // namespace
