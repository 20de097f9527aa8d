// Text blocks freed on the window's thread while the threads that made them
// go on posting, or have ended: every text arrives whole and in order, a copy
// the window keeps stays intact, and nothing is freed twice (the sanitizer
// runs of this test see to the last).
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class TextHandler : public IThreadMessageHandler {
public:
    intptr_t OnThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data) override
    {
        auto* text = dynamic_cast<CThreadMsgText*>(data.get());
        const std::string copy = text ? text->Text.toStdString() : std::string();
        Texts[code].push_back(copy);
        // Every tenth text is kept as the frame keeps a pane's text: shared.
        if (text && Texts[code].size() % 10 == 0)
            Kept.push_back({copy, text->Text});
        return 1;
    }
    std::vector<std::string> Texts[3];
    std::vector<std::pair<std::string, QString>> Kept;
};

std::string TextOf(int sender, int i)
{
    return "sender " + std::to_string(sender) + " step " + std::to_string(i) + std::string(size_t(40 + i % 200), 'x');
}

} // namespace

TEST(ThreadMsgText, TextsFreedByTheWindowArriveWholeWhetherTheirThreadGoesOnOrHasEnded)
{
    TextHandler handler;
    CThreadMessageWindow window(&handler);
    window.SetAsMainWindow();
    const auto pump = [] { QCoreApplication::sendPostedEvents(); };
    constexpr int kFirst = 1500, kMore = 600;

    // Sender 1 ends before the window has looked at any of its texts.
    std::thread ended([] {
        CThreadMessageBatch batch;
        for (int i = 0; i < kFirst; ++i)
            PostThreadText(1, QString::fromStdString(TextOf(1, i)));
    });
    ended.join();
    // Sender 2 waits until the window has handled its first texts, then
    // posts more (taking the freed ones back meanwhile).
    std::atomic<bool> firstDone{false}, moreSent{false};
    std::thread goesOn([&] {
        {
            CThreadMessageBatch batch;
            for (int i = 0; i < kFirst; ++i)
                PostThreadText(2, QString::fromStdString(TextOf(2, i)));
        }
        while (!firstDone.load())
            std::this_thread::yield();
        for (int i = kFirst; i < kFirst + kMore; ++i)
            PostThreadText(2, QString::fromStdString(TextOf(2, i)));
        moreSent = true;
    });
    while (handler.Texts[2].size() < size_t(kFirst) || handler.Texts[1].size() < size_t(kFirst))
        pump();
    firstDone = true;
    while (!moreSent.load() || handler.Texts[2].size() < size_t(kFirst + kMore))
        pump();
    goesOn.join();
    pump();

    ASSERT_EQ(handler.Texts[1].size(), size_t(kFirst));
    ASSERT_EQ(handler.Texts[2].size(), size_t(kFirst + kMore));
    for (int sender : {1, 2})
        for (size_t i = 0; i < handler.Texts[sender].size(); ++i)
            ASSERT_EQ(handler.Texts[sender][i], TextOf(sender, int(i))) << sender;
    for (const auto& [expected, kept] : handler.Kept)
        EXPECT_EQ(kept.toStdString(), expected);
}
