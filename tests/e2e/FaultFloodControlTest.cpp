// Flood control met by the request core: a 429 refusal with a short retry_after is waited out and
// the same call sent again; one asking for more than the core waits, or a refused poll, is
// reported at once.
#include "FakeBotApi.h"

#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Core.h"
#include "TTelegram.Logger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class FaultFloodControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FLogger->OnLog = [this](TTelegramAbstractComponent*, TLogLevel, const std::string& AMsg, std::exception_ptr) {
            FLogged.push_back(AMsg);
        };
        FRequest.SetHttpCore(std::make_shared<TcuHttpClientSysNet>());
        FRequest.SetUrlAPI(FApi.UrlAPI());
        FRequest.SetToken("123456:FLOOD-token");
        FRequest.SetDataExtractor(TtdStandardHooks::ResponseReader([this] { return FLogger; }));
    }

    FakeBotApi FApi;
    TtdCoreApi FRequest;
    std::shared_ptr<TTelegramExceptionManagerUI> FLogger = std::make_shared<TTelegramExceptionManagerUI>();
    std::vector<std::string> FLogged;
};

TEST_F(FaultFloodControlTest, AShortWaitIsWaitedOutAndTheSameCallSentAgain)
{
    FApi.Answer(FakeAnswer::TooManyRequests(1));
    FApi.Answer(FakeAnswer::TooManyRequests(1));
    FApi.Answer(FakeAnswer::Ok(R"({"message_id":7})"));
    const auto started = std::chrono::steady_clock::now();
    const std::string result =
        FRequest.SetMethod("sendMessage").AddParameter("chat_id", 42, 0, true).AddParameter("text", "Olá", "", true).Execute();
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(result, R"({"message_id":7})");
    EXPECT_TRUE(FLogged.empty());
    EXPECT_GE(took, 2s);
    const auto requests = FApi.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.BotMethod, "sendMessage");
        EXPECT_EQ(r.Field("chat_id"), "42");
        EXPECT_EQ(r.Field("text"), "Olá");
    }
    // The form was emptied once the call was over: the next call starts clean.
    FRequest.SetMethod("getMe").Execute();
    EXPECT_FALSE(FApi.LastRequest().HasBody());
}

TEST_F(FaultFloodControlTest, ALongerWaitIsReportedAtOnce)
{
    FApi.Answer(FakeAnswer::TooManyRequests(31));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(FRequest.SetMethod("sendMessage").AddParameter("chat_id", 42, 0, true).Execute(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(FLogged, std::vector<std::string>{"429 - Too Many Requests: retry after 31"});
    EXPECT_EQ(FApi.RequestCount(), 1u);
}

TEST_F(FaultFloodControlTest, ARefusedPollIsReportedAtOnce)
{
    // Its updates come again with the next poll; the poller decides when that is.
    FApi.Answer(FakeAnswer::TooManyRequests(2));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(FRequest.SetMethod("getUpdates").AddParameter("offset", 5, 0, false).Execute(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(FLogged, std::vector<std::string>{"429 - Too Many Requests: retry after 2"});
    EXPECT_EQ(FApi.RequestCount(), 1u);
}

TEST_F(FaultFloodControlTest, AWaitIsBrokenOffWhenTheClientsPausesAreBroken)
{
    auto client = std::make_shared<TcuHttpClientSysNet>();
    FRequest.SetHttpCore(client);
    FApi.Answer(FakeAnswer::TooManyRequests(20));
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        client->BreakPauses(true);
    });
    const auto started = std::chrono::steady_clock::now();
    // No error hook here: the failure comes out as the transport's own "broken off".
    try {
        FRequest.SetMethod("sendMessage").AddParameter("chat_id", 42, 0, true).Execute();
        ADD_FAILURE() << "a broken-off wait must fail";
    } catch (const ENetHTTPClientException& e) {
        EXPECT_EQ(e.ErrorCode(), cuerror::kCancelled) << e.what();
    }
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(FApi.RequestCount(), 1u) << "nothing is sent again once the wait is broken off";

    // Turned off again, a wait is waited out as before.
    client->BreakPauses(false);
    FApi.Answer(FakeAnswer::TooManyRequests(1));
    FApi.Answer(FakeAnswer::Ok("true"));
    EXPECT_EQ(FRequest.SetMethod("sendMessage").AddParameter("chat_id", 42, 0, true).Execute(), "true");
}

} // namespace
