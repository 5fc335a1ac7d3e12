/*
 * Tests of the short-polling receiver against a fake Bot API, driven through the updates queued on
 * it and the answers forced on its next polls. The fixture points a real HTTP client at the fake
 * server and hooks the logger and every receiver event into one event log, in arrival order. Each
 * test queues updates or failures, calls Start, waits for a poll at an expected offset, then calls
 * Stop. Only after Stop does it check event order, the offsets the polls sent, the stored offsets
 * and the logged lines. Handlers and hooks must be set before Start, since the polling thread
 * reads them.
 */
#include "ReceiverTestSupport.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Logger.h"
#include "TTelegram.Receiver.Base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <limits>
#include <thread>

using namespace rt;

namespace {

// A bot on the fake server and a plain receiver polling every 5 ms that writes every event to the
// log ("message 10", "update 11"...), with the thread it ran on.
class ReceiverTest : public ::testing::Test {
protected:
    ReceiverTest()
    {
        bot.SetToken(kToken);
        bot.SetHttpCore(std::make_shared<TcuHttpClientSysNet>());
        bot.SetUrlAPI(api.UrlAPI());
        // The level is logged as its integer value, so expectations read "log 6 ..." or "log 7
        // ...". The exception's own text goes to errors, and onLog then runs last so a case can
        // make the logger itself throw.
        logger->OnLog = [this](TTelegramAbstractComponent*, TLogLevel ALevel, const std::string& AMsg,
                               std::exception_ptr AError) {
            errors.Add(ExceptionMessage(AError));
            log.Add("log " + std::to_string(static_cast<int>(ALevel)) + " " + AMsg);
            if (onLog)
                onLog(ALevel);
        };
        bot.SetLogger(logger);
        receiver.SetBot(&bot);
        // A 5 ms pause keeps the loop polling almost continuously, so tests wait for a poll at a
        // given offset instead of sleeping.
        receiver.SetPollingInterval(5);
        receiver.OnStart = [this](TTelegramAbstractComponent* s) { Note(s, "start"); };
        receiver.OnStop = [this](TTelegramAbstractComponent* s) { Note(s, "stop"); };
        receiver.OnUpdates = [this](TTelegramAbstractComponent* s, const TtdUpdates& u) {
            Note(s, "updates " + std::to_string(u.size()));
        };
        receiver.OnUpdate = [this](TTelegramAbstractComponent* s, const std::shared_ptr<ItdUpdate>& u) {
            Note(s, "update " + std::to_string(u->ID()));
        };
        receiver.OnMessage = [this](TTelegramAbstractComponent* s, const std::shared_ptr<ItdMessage>& m) {
            Note(s, "message " + std::to_string(m->MessageId()));
            if (onMessage)
                onMessage(m);
        };
        receiver.OnCallbackQuery = [this](TTelegramAbstractComponent* s, const std::shared_ptr<ItdCallbackQuery>& q) {
            Note(s, "callback " + q->ID());
        };
        receiver.OnEditedMessage = [this](TTelegramAbstractComponent* s, const std::shared_ptr<ItdMessage>& m) {
            Note(s, "edited " + std::to_string(m->MessageId()));
        };
    }

    // Every event must come from this receiver. When it runs on the thread that built the fixture,
    // a marked line is added before the plain one, so a direct call can be told apart from
    // dispatch on the polling thread.
    void Note(TTelegramAbstractComponent* ASender, const std::string& ALine)
    {
        EXPECT_EQ(ASender, &receiver);
        if (std::this_thread::get_id() == testThread)
            log.Add("on the test thread: " + ALine);
        log.Add(ALine);
    }

    static std::string Message(std::int64_t AId) { return MessageJson(AId, 42, Person(42), "oi"); }

    // Keeps everything but logger lines: events, plus markers a test adds itself, such as "handler
    // done".
    std::vector<std::string> EventsOnly() const
    {
        std::vector<std::string> out;
        for (const auto& line : log.Lines())
            if (line.rfind("log ", 0) != 0)
                out.push_back(line);
        return out;
    }

    // Declared first, so it is set during construction, on the thread that runs the test body.
    const std::thread::id testThread = std::this_thread::get_id();
    FakeBotApi api;
    PendingUpdates pending{api};
    EventLog log;
    EventLog errors; // the messages of the exceptions logged
    std::function<void(TLogLevel)> onLog;
    std::function<void(const std::shared_ptr<ItdMessage>&)> onMessage;
    std::shared_ptr<TTelegramExceptionManagerUI> logger = std::make_shared<TTelegramExceptionManagerUI>();
    TTelegramBot bot;
    TTelegramReceiverService receiver;
};

} // namespace

TEST_F(ReceiverTest, BatchIsDispatchedInOrderAndTheOffsetMovesPastIt)
{
    pending.Add(10, "message", Message(10));
    pending.Add(11, "callback_query",
                R"({"id":"cb1","from":{"id":42,"is_bot":false,"first_name":"Ana"},"data":"x","message":)" +
                    Message(9) + "}");
    pending.Add(15, "something_new", R"({"x":1})");

    receiver.Start();
    // Offset 16 is the last identifier 15 plus one, so this poll comes only after the whole batch
    // was dispatched.
    ASSERT_TRUE(pending.WaitForPoll(16));
    receiver.Stop();

    // A callback query carries a message, but raises only its own event; an unknown kind raises
    // none of its own.
    EXPECT_EQ(EventsOnly(), (std::vector<std::string>{"start", "updates 3", "update 10", "message 10", "update 11",
                                                      "callback cb1", "update 15", "stop"}));
    EXPECT_EQ(receiver.MessageOffset(), 16);
    // The first poll starts from the initial offset 0.
    EXPECT_EQ(pending.Offsets().front(), 0);
    EXPECT_FALSE(receiver.IsActive());
}

TEST_F(ReceiverTest, OffsetIsSixtyFourBits)
{
    // 1 << 32 is 4294967296, which does not fit in 32 bits, so a poll at id + 1 proves the offset
    // kept all 64 bits.
    const std::int64_t id = std::int64_t{1} << 32;
    pending.Add(id, "edited_message", Message(3));
    receiver.Start();
    ASSERT_TRUE(pending.WaitForPoll(id + 1));
    receiver.Stop();
    EXPECT_EQ(receiver.MessageOffset(), id + 1);
    EXPECT_EQ(log.Count("edited 3"), 1u);
}

// The largest identifier cannot be passed: the offset stays on it rather than overflowing into a
// negative one (found by fuzzing update replies).
TEST_F(ReceiverTest, OffsetStaysOnTheLargestIdentifier)
{
    const std::int64_t id = std::numeric_limits<std::int64_t>::max();
    pending.Add(id, "edited_message", Message(3));
    receiver.Start();
    // A poll past max cannot exist, so the test waits for the dispatched event instead of a poll.
    ASSERT_TRUE(log.WaitFor("edited 3"));
    receiver.Stop();
    EXPECT_EQ(receiver.MessageOffset(), id);
}

// A poll handing out an update below the offset again, or one without an identifier, must neither
// take the offset back nor have anything dispatched twice.
TEST_F(ReceiverTest, OffsetNeverMovesBackAndNothingIsDispatchedTwice)
{
    // First poll: update 10. Second poll: 10 again, an update with no identifier carrying message
    // 20, then 12. The repeated 10 is skipped, and message 20 is dispatched without moving the
    // offset.
    pending.FailNext(FakeAnswer::Ok(ArrayJson({UpdateJson(10, "message", Message(10))})));
    pending.FailNext(FakeAnswer::Ok(ArrayJson({UpdateJson(10, "message", Message(10)),
                                               R"({"message":)" + Message(20) + "}",
                                               UpdateJson(12, "message", Message(12))})));
    std::vector<std::int64_t> stored;
    std::mutex storedLock;
    receiver.SetOffsetStore([&](std::int64_t AOffset) {
        std::lock_guard guard(storedLock);
        stored.push_back(AOffset);
    });

    receiver.Start();
    ASSERT_TRUE(log.WaitFor("message 12"));
    ASSERT_TRUE(pending.WaitForPoll(13));
    receiver.Stop();

    EXPECT_EQ(log.Count("message 10"), 1u);
    EXPECT_EQ(log.Count("message 20"), 1u);
    EXPECT_EQ(log.Count("message 12"), 1u);
    EXPECT_EQ(receiver.MessageOffset(), 13);
    const auto offsets = pending.Offsets();
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end())) << "an offset went back";
    // Stored after each handled update, never backwards either.
    std::lock_guard guard(storedLock);
    // Traced: 10 gives 11; the update with no identifier keeps 11; 12 gives 13. The repeated 10
    // stores nothing.
    EXPECT_EQ(stored, (std::vector<std::int64_t>{11, 11, 13}));
}

TEST_F(ReceiverTest, SettingsAreReadAfreshByEveryPoll)
{
    receiver.Start();
    // The first poll already ran at 0 before the settings change, so the poll at 77 shows they are
    // read again by the next poll.
    ASSERT_TRUE(pending.WaitForPoll(0));
    receiver.SetAllowedUpdates(TAllowedUpdates{TAllowedUpdate::Message});
    receiver.SetMessageOffset(77);
    ASSERT_TRUE(pending.WaitForPoll(77));
    receiver.Stop();
    const auto last = api.RequestsFor("getUpdates").back();
    EXPECT_EQ(last.Field("allowed_updates"), R"(["message"])");
    EXPECT_EQ(last.Field("limit"), ""); // 100, the default, is left out
}

TEST_F(ReceiverTest, FailedPollIsLoggedAndPollingGoesOnWithTheSameOffset)
{
    struct Case {
        const char* name;
        std::function<void(TLogLevel)> onLog;
        std::vector<std::string> logged;
    } cases[] = {
        {"the logger returns: the facade logs it once", nullptr, {"log 6 TTelegramRequestAPI"}},
        {"the logger raises a general error: the poll logs it as Fatal",
         [](TLogLevel ALevel) {
             // Throws only for the Error-level entry, so the logger's failure itself is logged at
             // the other level.
             if (ALevel == TLogLevel::Error)
                 throw Exception("shown");
         },
         {"log 6 TTelegramRequestAPI", "log 7 TTelegramBotReceiverBase.ReadUpdates"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog events;
        onLog = c.onLog;
        receiver.OnUpdates = [&](TTelegramAbstractComponent*, const TtdUpdates&) { events.Add("updates"); };
        const std::size_t before = log.Lines().size();
        const std::size_t polls = pending.Offsets().size();

        receiver.SetMessageOffset(7);
        // Only one poll is dropped. Waiting for two polls from this case covers the failed one and
        // the retry, and both must carry offset 7.
        pending.FailNext(FakeAnswer::Drop());
        receiver.Start();
        ASSERT_TRUE(pending.WaitForPoll(7, polls + 2));
        receiver.Stop();

        EXPECT_EQ(pending.Offsets()[polls], 7);
        EXPECT_EQ(pending.Offsets()[polls + 1], 7);
        std::vector<std::string> logged;
        const auto lines = log.Lines();
        for (std::size_t i = before; i < lines.size(); ++i)
            if (lines[i].rfind("log ", 0) == 0)
                logged.push_back(lines[i]);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(events.Lines().size(), 0u);
    }
    // Counted over both cases, and only the second one throws.
    EXPECT_EQ(errors.Count("shown"), 1u);
    // No logged exception text may contain the token, which is part of the request URL.
    for (const auto& text : errors.Lines())
        EXPECT_EQ(text.find(kToken), std::string::npos) << text;
}

TEST_F(ReceiverTest, AbortRaisedByTheLoggerEndsPollingUntilRestarted)
{
    // The application's logger shows the failure and raises the silent abort.
    onLog = [](TLogLevel) { throw EAbort(); };
    // The logger's EAbort ends the polling loop on the failed poll: no retry and no stop event,
    // though IsActive still reports true.
    pending.FailNext(FakeAnswer::Drop());
    receiver.Start();
    ASSERT_TRUE(log.WaitFor("log 7 TTelegramBotReceiverBase.ReadUpdates"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(receiver.IsActive());
    EXPECT_EQ(pending.Offsets().size(), 1u); // no further poll
    EXPECT_EQ(log.Count("stop"), 0u);

    receiver.Stop();
    EXPECT_EQ(log.Count("stop"), 0u); // nothing was left to stop
    onLog = nullptr;
    receiver.Start();
    // The second poll overall, at offset 0: the restart polls again from where it left off.
    ASSERT_TRUE(pending.WaitForPoll(0, 2));
    receiver.Stop();
    EXPECT_EQ(log.Count("stop"), 1u);
}

TEST_F(ReceiverTest, FailingHandlerBreaksPollingAndLaterUpdatesOfTheBatchComeAgain)
{
    pending.Add(20, "message", Message(20));
    pending.Add(21, "message", Message(21));
    onMessage = [](const std::shared_ptr<ItdMessage>& m) {
        if (m->MessageId() == 20)
            throw std::runtime_error("handler failed for chat 42");
    };

    receiver.Start();
    ASSERT_TRUE(log.WaitFor("log 7 TTelegramBotReceiverBase.Go"));
    EXPECT_EQ(errors.Count("handler failed for chat 42"), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(receiver.IsActive());
    EXPECT_EQ(log.Count("message 21"), 0u);
    // The failing update counts as consumed: offset 21 is just past 20, so 21 will be fetched
    // again but 20 will not.
    EXPECT_EQ(receiver.MessageOffset(), 21); // past the failing update only

    receiver.Stop();
    receiver.Start();
    ASSERT_TRUE(log.WaitFor("message 21"));
    ASSERT_TRUE(pending.WaitForPoll(22));
    receiver.Stop();
    EXPECT_EQ(log.Count("message 20"), 1u); // not replayed
    EXPECT_EQ(log.Count("message 21"), 1u);
    EXPECT_EQ(log.Count("stop"), 1u);
}

TEST_F(ReceiverTest, StopWaitsForTheRunningHandlerAndTheStopEvent)
{
    pending.Add(1, "message", Message(1));
    pending.Add(2, "message", Message(2));
    std::promise<void> entered;
    onMessage = [&](const std::shared_ptr<ItdMessage>& m) {
        if (m->MessageId() == 1) {
            // Lets the test call Stop while handler 1 is still sleeping, so Stop has to wait for
            // the rest of the batch.
            entered.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            log.Add("handler done");
        }
    };
    receiver.Start();
    entered.get_future().wait();
    receiver.Stop();
    log.Add("Stop returned");

    // The rest of the batch is dispatched, and OnStop runs on the polling thread before Stop returns.
    EXPECT_EQ(EventsOnly(), (std::vector<std::string>{"start", "updates 2", "update 1", "message 1", "handler done",
                                                      "update 2", "message 2", "stop", "Stop returned"}));
    EXPECT_FALSE(receiver.IsActive());
}

TEST_F(ReceiverTest, StopFromInsideAHandlerEndsAfterTheCycleWithoutDeadlock)
{
    pending.Add(1, "message", Message(1));
    pending.Add(2, "message", Message(2));
    onMessage = [&](const std::shared_ptr<ItdMessage>& m) {
        if (m->MessageId() == 1) {
            // Stop on the polling thread only marks the stop and returns, since waiting for its
            // own thread would deadlock. The rest of the batch still runs.
            receiver.Stop();
            receiver.Start(); // from the polling thread: does nothing
            log.Add(receiver.IsActive() ? "still active" : "stopping");
        }
    };
    receiver.Start();
    ASSERT_TRUE(log.WaitFor("stop"));
    EXPECT_EQ(EventsOnly(), (std::vector<std::string>{"start", "updates 2", "update 1", "message 1", "stopping",
                                                      "update 2", "message 2", "stop"}));
    receiver.Stop(); // already stopped: returns at once
    // One poll, then the stop confirms the dispatched batch with a last short poll past it.
    EXPECT_EQ(pending.Offsets(), (std::vector<std::int64_t>{0, 3}));

    // A restart goes on from the kept offset.
    receiver.Start();
    // The third poll overall, still at 3, so nothing from the confirmed batch returns.
    ASSERT_TRUE(pending.WaitForPoll(3, 3));
    receiver.Stop();
    EXPECT_EQ(log.Count("message 1"), 1u);
}

TEST_F(ReceiverTest, StartAndStopAreIdempotentAndNeedABot)
{
    receiver.Stop();
    receiver.Start();
    receiver.Start();
    // Three polls show that one loop runs after the double Start.
    ASSERT_TRUE(pending.WaitForPoll(0, 3));
    receiver.Stop();
    receiver.Stop();
    EXPECT_EQ(log.Count("start"), 1u);
    EXPECT_EQ(log.Count("stop"), 1u);

    TTelegramReceiverService orphan;
    // A receiver with no bot throws from Start and never becomes active.
    EXPECT_THROW(orphan.Start(), Exception);
    EXPECT_FALSE(orphan.IsActive());
}

TEST_F(ReceiverTest, DestroyingAnActiveReceiverStopsItFirst)
{
    EventLog events;
    {
        // This constructor takes the bot directly, so no SetBot is needed. Leaving the block while
        // active must raise OnStop before the destructor returns.
        TTelegramReceiverService active(bot);
        EXPECT_EQ(active.Bot(), &bot);
        active.SetPollingInterval(5);
        active.OnStop = [&](TTelegramAbstractComponent*) { events.Add("stop"); };
        active.Start();
        ASSERT_TRUE(pending.WaitForPoll(0));
    }
    EXPECT_EQ(events.Lines(), std::vector<std::string>{"stop"});
}

TEST_F(ReceiverTest, ParseResponseDispatchesOnTheCallerWithoutMovingTheOffset)
{
    // ParseResponse dispatches on the caller's thread, so each event appears twice, marked and
    // plain. It neither sends a request nor changes the offset.
    receiver.ParseResponse(ArrayJson({UpdateJson(5, "message", Message(5))}));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"on the test thread: updates 1", "updates 1",
                                                     "on the test thread: update 5", "update 5",
                                                     "on the test thread: message 5", "message 5"}));
    EXPECT_EQ(receiver.MessageOffset(), 0);
    EXPECT_EQ(api.RequestCount(), 0u);
}
