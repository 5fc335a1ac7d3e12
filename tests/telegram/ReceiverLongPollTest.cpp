// Long polling: getUpdates carries the receiver's wait, a batch with updates is followed by the
// next poll at once, and Stop does not wait for a poll the Bot API is holding.
#include "ReceiverTestSupport.h"
#include "HttpSeam.SystemNet.Forms.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Logger.h"
#include "TTelegram.Receiver.Base.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace rt;

namespace {

using Clock = std::chrono::steady_clock;

class LongPoll : public ::testing::Test {
protected:
    LongPoll()
    {
        bot.SetToken(kToken);
        bot.SetHttpCore(std::make_shared<TcuHttpClientSysNet>());
        bot.SetUrlAPI(api.UrlAPI());
        logger->OnLog = [this](TTelegramAbstractComponent*, TLogLevel, const std::string& AMsg, std::exception_ptr E) {
            log.Add("log " + AMsg + " " + ExceptionMessage(E));
        };
        bot.SetLogger(logger);
        receiver.SetBot(&bot);
        receiver.OnStop = [this](TTelegramAbstractComponent*) { log.Add("stop"); };
        receiver.OnMessage = [this](TTelegramAbstractComponent*, const std::shared_ptr<ItdMessage>& m) {
            log.Add("message " + std::to_string(m->MessageId()));
        };
    }

    std::vector<std::string> Logged() const
    {
        std::vector<std::string> out;
        for (const auto& line : log.Lines())
            if (line.rfind("log ", 0) == 0)
                out.push_back(line);
        return out;
    }

    static double SecondsSince(Clock::time_point AStart)
    {
        return std::chrono::duration<double>(Clock::now() - AStart).count();
    }

    FakeBotApi api;
    PendingUpdates pending{api};
    EventLog log;
    std::shared_ptr<TTelegramExceptionManagerUI> logger = std::make_shared<TTelegramExceptionManagerUI>();
    TTelegramBot bot;
    TTelegramReceiverService receiver;
};

TEST_F(LongPoll, GetUpdatesCarriesTheWaitOnlyWhenLongPolling)
{
    struct Case {
        std::int32_t Wait;
        std::string Field; // the "timeout" sent; 0 is left out, as the Bot API's default
    };
    for (const Case& c : {Case{0, ""}, Case{25, "25"}, Case{-3, ""}}) {
        // A server of its own: a poll the previous case's stop broke off may still reach that one.
        FakeBotApi caseApi;
        PendingUpdates casePending{caseApi};
        bot.SetUrlAPI(caseApi.UrlAPI());
        receiver.SetPollingInterval(5);
        receiver.SetLongPollTimeout(c.Wait);
        receiver.Start();
        ASSERT_TRUE(caseApi.WaitForRequests(1));
        receiver.Stop();
        const auto polls = caseApi.RequestsFor("getUpdates");
        ASSERT_FALSE(polls.empty());
        EXPECT_EQ(polls.front().Field("timeout"), c.Field) << "wait " << c.Wait;
        EXPECT_EQ(polls.front().HasField("timeout"), !c.Field.empty()) << "wait " << c.Wait;
    }
}

// With a long pause, only long polling asks again at once after a batch; after an empty batch
// both modes pause.
TEST_F(LongPoll, NextPollFollowsABatchAtOnceAndAnEmptyOneAfterThePause)
{
    struct Case {
        std::int32_t Wait;
        bool AtOnce;
    };
    std::int64_t id = 0;
    for (const Case& c : {Case{0, false}, Case{25, true}}) {
        receiver.SetPollingInterval(4000);
        receiver.SetLongPollTimeout(c.Wait);
        ++id;
        pending.Add(id, "message", MessageJson(id, 42, Person(42), "oi"));
        const std::size_t before = pending.Offsets().size();
        receiver.Start();
        // The batch's poll, then (long polling) the next one at the new offset, which is empty.
        EXPECT_EQ(pending.WaitForPoll(id + 1, before + 2, std::chrono::milliseconds(1500)), c.AtOnce)
            << "wait " << c.Wait;
        // No third poll during the pause that follows the empty one.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(pending.Offsets().size(), before + (c.AtOnce ? 2 : 1)) << "wait " << c.Wait;
        receiver.Stop();
        EXPECT_EQ(log.Count("message " + std::to_string(id)), 1u);
    }
}

TEST_F(LongPoll, StopBreaksOffAPollTheBotApiIsHolding)
{
    api.SetFault(FakeAnswer::Hang(), "getUpdates");
    receiver.SetLongPollTimeout(25);
    receiver.Start();
    ASSERT_TRUE(api.WaitForRequests(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the poll is waiting at the server

    const auto stopping = Clock::now();
    receiver.Stop();
    EXPECT_LT(SecondsSince(stopping), 1.0);
    EXPECT_EQ(log.Count("stop"), 1u);
    EXPECT_FALSE(receiver.IsActive());

    // The poll left behind ends without telling anyone, and a new start polls again from the same
    // offset.
    const auto restarting = Clock::now();
    receiver.Start();
    EXPECT_LT(SecondsSince(restarting), 3.0);
    ASSERT_TRUE(api.WaitForRequests(2));
    receiver.Stop();
    const auto polls = api.RequestsFor("getUpdates");
    EXPECT_EQ(polls.back().Field("offset"), polls.front().Field("offset"));
    EXPECT_TRUE(Logged().empty()) << Logged().front();
}

// A poll that fails is logged as in short polling, and followed by the pause, not by a spin.
TEST_F(LongPoll, FailedPollIsLoggedAndFollowedByThePause)
{
    pending.FailNext(FakeAnswer::Error(502, "Bad Gateway"));
    receiver.SetPollingInterval(4000);
    receiver.SetLongPollTimeout(25);
    receiver.Start();
    ASSERT_TRUE(pending.WaitForPoll(0, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    receiver.Stop();
    EXPECT_EQ(pending.Offsets().size(), 1u);
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_NE(Logged().front().find("Bad Gateway"), std::string::npos) << Logged().front();
}

// A client injected in place of the transport: every call gets an empty batch, or, when it holds
// its calls, waits until CancelTransfers (or a second) and fails as cancelled. Its long-poll
// client is whatever the test gives it (none by default).
class InjectedClient : public IcuHttpClient {
public:
    explicit InjectedClient(bool AHolding) : FHolding(AHolding) {}

    std::shared_ptr<IcuHttpClient> LongPolls;

    TcuProxy GetProxy() override { return {}; }
    void SetProxy(const TcuProxy&) override {}
    std::shared_ptr<IcuMultipartFormData> CreateMultipartFormData() override
    {
        return std::make_shared<TcuMultipartFormDataSysNet>();
    }
    std::shared_ptr<IcuHttpResponse> Get(const std::string& AURL) override { return Call(AURL); }
    std::shared_ptr<IcuHttpResponse> Post(const std::string& AURL, const std::shared_ptr<IcuMultipartFormData>&) override
    {
        return Call(AURL);
    }
    void CancelTransfers() override
    {
        std::lock_guard<std::mutex> lock(FLock);
        ++FCancels;
        FChanged.notify_all();
    }
    std::shared_ptr<IcuHttpClient> CreateLongPollClient(std::chrono::seconds AStallTimeout) override
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStallAsked = AStallTimeout;
        return LongPolls;
    }

    bool WaitForCall()
    {
        std::unique_lock<std::mutex> lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FCalls > 0; });
    }
    int Calls()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FCalls;
    }
    int Cancels()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FCancels;
    }
    std::chrono::seconds StallAsked()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FStallAsked;
    }

private:
    std::shared_ptr<IcuHttpResponse> Call(const std::string&)
    {
        std::unique_lock<std::mutex> lock(FLock);
        ++FCalls;
        FChanged.notify_all();
        if (FHolding) {
            const int cancels = FCancels;
            FChanged.wait_for(lock, std::chrono::seconds(1), [&] { return FCancels != cancels; });
            throw ENetHTTPClientException(cuerror::kCancelled, "Error sending data: (12017) The operation was canceled");
        }
        TcuRawResponse raw;
        raw.StatusCode = 200;
        raw.StatusText = "OK";
        raw.Body = R"({"ok":true,"result":[]})";
        return std::make_shared<TcuHttpResponce>(std::move(raw));
    }

    const bool FHolding;
    std::mutex FLock;
    std::condition_variable FChanged;
    int FCalls = 0;
    int FCancels = 0;
    std::chrono::seconds FStallAsked{0};
};

} // namespace

// Whatever client the bot was given makes the long polls' client: the poll goes through that one
// (asked for the wait plus its margin), and Stop breaks it off there. A client that makes none
// carries the poll itself and is never broken off, since the bot's replies go through it too.
TEST(LongPollClient, LongPollsGoThroughTheClientTheInjectedOneMakes)
{
    for (const bool makesOne : {true, false}) {
        auto botClient = std::make_shared<InjectedClient>(/*AHolding=*/!makesOne);
        auto pollClient = std::make_shared<InjectedClient>(/*AHolding=*/true);
        if (makesOne)
            botClient->LongPolls = pollClient;
        TTelegramBot bot;
        bot.SetToken(kToken);
        bot.SetUrlAPI("http://bot-api.invalid/bot");
        bot.SetHttpCore(botClient);
        TTelegramReceiverService receiver;
        receiver.SetBot(&bot);
        receiver.SetLongPollTimeout(25);
        receiver.Start();
        InjectedClient& poller = makesOne ? *pollClient : *botClient;
        ASSERT_TRUE(poller.WaitForCall()) << "makes one: " << makesOne;

        const auto stopping = Clock::now();
        receiver.Stop();
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - stopping).count(), 0.5) << "makes one: " << makesOne;
        EXPECT_EQ(botClient->StallAsked(), std::chrono::seconds(25 + 30)) << "makes one: " << makesOne;
        EXPECT_EQ(poller.Cancels(), makesOne ? 1 : 0) << "makes one: " << makesOne;
        EXPECT_EQ(botClient->Calls(), makesOne ? 0 : 1) << "makes one: " << makesOne;
    }
}
