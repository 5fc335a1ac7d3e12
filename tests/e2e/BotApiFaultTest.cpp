// Faults of the Bot API met by the running service: the built program on a demo folder against the
// fake Bot API server, with staff members writing before, during and after each fault.
//
// Every case expects the same of the service: it neither crashes nor hangs, the operator sees the
// failure (with the bot token kept out of it), the bot answers again by the first watchdog tick
// after the fault's end, and every message a staff member sent during the fault is answered after
// it, exactly once. The watchdog runs every 5 s here instead of 30 s (VARNEL_TEST_WATCHDOG_MS) and
// writes a line at each tick, so recovery is counted in ticks, not seconds.
#include "FakeBotApi.h"
#include "FakeUpdates.h"
#include "ServiceFixture.h"
#include "uBaseDemo.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::WaitFor;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kWatchdogEvery5s = {"VARNEL_TEST_WATCHDOG_MS=5000"};
const std::string kTick = "Verificação (teste)";

struct Staff {
    std::int64_t Id;
    std::string Name;
};
const Staff kAna{5101, "Ana"};
const Staff kBruno{5102, "Bruno"};
const Staff kCarla{5103, "Carla"};

// A message a staff member sends and a piece of the reply it must get.
struct Sent {
    Staff From;
    std::string Text;
    std::string Reply;
};

const std::string kResumo = "*DATA DA VENDA*";
const std::string kNaoEncontrada = "Sequência de venda não encontrada";
const std::string kDigite = "Digite uma sequência";

// sendMessage requests to AChat whose text holds APiece and that the Bot API accepted.
std::size_t Replies(const FakeBotApi& AApi, std::int64_t AChat, const std::string& APiece)
{
    std::size_t count = 0;
    for (const FakeRequest& r : AApi.RequestsFor("sendMessage"))
        if (r.AnsweredStatus == 200 && r.Field("chat_id") == std::to_string(AChat)
            && r.Field("text").find(APiece) != std::string::npos)
            ++count;
    return count;
}

double Seconds(Clock::duration ADuration)
{
    return std::chrono::duration<double>(ADuration).count();
}

// One fault: how it begins and ends on the server, how long it lasts, and a piece of the error the
// operator must see (none: the client copes with the fault by itself and shows nothing).
struct FaultCase {
    const char* Name;
    std::function<void(FakeBotApi&)> Begin;
    std::function<void(FakeBotApi&)> End;
    std::chrono::seconds Duration;
    std::string Error;
};

void PrintTo(const FaultCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

void ClearFault(FakeBotApi& AApi)
{
    AApi.ClearFault();
    AApi.ReleaseHeld();
}

const FaultCase kCases[] = {
    // The Bot API host unreachable for a minute: every watchdog restart fails before it returns.
    {"ConnectionRefusedFor60s", [](FakeBotApi& api) { api.StopListening(); },
     [](FakeBotApi& api) { api.ListenAgain(); }, 60s, "(12029)"},
    // Requests accepted and never answered: the client gives up after 30 s without progress
    // (about 36 s after the request was sent, as the transfer's speed is averaged over seconds).
    {"RequestHangs", [](FakeBotApi& api) { api.SetFault(FakeAnswer::Hang()); }, ClearFault, 45s, "(12002)"},
    {"ServerError5xx",
     [](FakeBotApi& api) { api.SetFault(FakeAnswer::Error(500, "Internal Server Error")); }, ClearFault, 8s,
     "500 - Internal Server Error"},
    // A proxy in front of the Bot API answering with its own error page.
    {"HtmlPage", [](FakeBotApi& api) { api.SetFault(FakeAnswer::Html(502)); }, ClearFault, 8s,
     "HTTP 502 Bad Gateway"},
    // Plain text that echoes the request line, token included: shown, but never the token.
    {"BodyNotJson",
     [](FakeBotApi& api) {
         api.SetFault(FakeAnswer::Raw(200, "text/plain", "upstream connect error: POST /bot" + harness::kToken));
     },
     ClearFault, 8s, "upstream connect error"},
    // Braces outside and garbage inside (a proxy cutting the reply short): the poll fails visibly
    // instead of finding nothing every second while the watchdog sees no reason to act.
    {"JsonThatDoesNotParse",
     [](FakeBotApi& api) { api.SetFault(FakeAnswer::Raw(200, "application/json", R"({"ok":true,"result":[{"update_id":})")); },
     ClearFault, 8s, "Resposta inválida da API do Telegram"},
    // Another instance polls with the same token: only getUpdates is refused.
    {"Conflict409",
     [](FakeBotApi& api) {
         api.SetFault(FakeAnswer::Error(409, "Conflict: terminated by other getUpdates request; make sure that "
                                             "only one bot instance is running"),
                      "getUpdates");
     },
     ClearFault, 8s, "409 - Conflict"},
    // Flood control on every method: a refused poll is shown at once and tried again by the
    // watchdog (its updates come again).
    {"TooManyRequests429", [](FakeBotApi& api) { api.SetFault(FakeAnswer::TooManyRequests(5)); }, ClearFault, 8s,
     "429 - Too Many Requests: retry after 5"},
    // Flood control on replies only, for a few seconds: each reply waits as told and goes again.
    {"TooManyRequests429OnReplies",
     [](FakeBotApi& api) { api.SetFault(FakeAnswer::TooManyRequests(3), "sendMessage"); }, ClearFault, 6s, ""},
};

class BotApiFaultTest : public harness::ServiceFixture<::testing::TestWithParam<FaultCase>> {
protected:
    BotApiFaultTest() : ServiceFixture({}, kWatchdogEvery5s) {}

    void Send(const Sent& AMessage) { FUpdates.AddText(AMessage.From.Id, AMessage.From.Name, AMessage.Text); }
    bool Answered(const std::vector<Sent>& AMessages) const
    {
        for (const Sent& m : AMessages)
            if (Replies(FApi, m.From.Id, m.Reply) == 0)
                return false;
        return true;
    }
};

TEST_P(BotApiFaultTest, ServiceRecoversAndAnswersEveryMessageOfTheFault)
{
    const FaultCase& fault = GetParam();
    for (const Staff& s : {kAna, kBruno, kCarla})
        FDemo.RegisterAuthorised(s.Id, s.Name);
    FService.Start();
    ASSERT_TRUE(FService.WaitUntilActive()) << FService.Output();
    ASSERT_TRUE(FService.WaitForLine("Verificação a cada 5000 ms (teste)")) << FService.Output();

    // Working before the fault.
    const std::vector<Sent> before{{kAna, std::to_string(BaseDemo::kVendaEmAberto), kResumo}};
    Send(before.front());
    ASSERT_TRUE(WaitFor([&] { return Answered(before); }, 15s)) << FService.Output();
    FApi.ClearRequests();
    const std::size_t faultLine = FService.LineCount();

    // The fault; staff keep writing while it lasts.
    const auto begun = Clock::now();
    fault.Begin(FApi);
    const std::vector<Sent> during{{kAna, std::to_string(BaseDemo::kVendaCompleta), kResumo},
                                   {kBruno, "999999", kNaoEncontrada},
                                   {kCarla, "oi", kDigite}};
    for (const Sent& m : during) {
        Send(m);
        std::this_thread::sleep_for(fault.Duration / 4);
    }
    std::this_thread::sleep_until(begun + fault.Duration);
    ASSERT_TRUE(FService.Running()) << FService.Output();
    if (!fault.Error.empty()) {
        EXPECT_GE(FService.CountLines("Erros: Erro:", faultLine), 1u) << FService.Output();
        EXPECT_GE(FService.CountLines(kTick, faultLine), 1u) << "the watchdog never ticked\n" << FService.Output();
    }

    const auto ended = Clock::now();
    const std::size_t endLine = FService.LineCount();
    fault.End(FApi);
    ASSERT_TRUE(WaitFor([&] { return Answered(during); }, 60s)) << "not answered after the fault\n" << FService.Output();
    const auto recovery = Clock::now() - ended;
    const std::size_t ticks = FService.CountLines(kTick, endLine);
    if (!fault.Error.empty()) {
        EXPECT_LE(ticks, 1u) << "recovered only after " << ticks << " watchdog ticks\n" << FService.Output();
    }
    std::printf("[ fault    ] %s: answered again %.1f s (%zu tick(s)) after the fault's end\n", fault.Name,
                Seconds(recovery), ticks);

    // Nothing answered twice, nothing left open, the failure shown without the token.
    for (const Sent& m : during)
        EXPECT_EQ(Replies(FApi, m.From.Id, m.Reply), 1u) << m.From.Name << "\n" << FService.Output();
    const auto rows = FDemo.WaitForAnsweredRequests(3);
    EXPECT_EQ(rows.size(), 3u) << FService.Output();
    EXPECT_TRUE(harness::AllAnswered(rows)) << FService.Output();
    const auto errors = FService.LinesWith("Erros: Erro:", faultLine);
    if (fault.Error.empty())
        EXPECT_TRUE(errors.empty()) << FService.Output();
    else
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [&](const std::string& l) { return l.find(fault.Error) != std::string::npos; }))
            << FService.Output();
    EXPECT_EQ(FService.Output().find(harness::kToken), std::string::npos) << FService.Output();
    EXPECT_EQ(FService.Output().find(harness::kToken.substr(harness::kToken.find(':') + 1)), std::string::npos);

    EXPECT_EQ(FService.Stop(), 0) << FService.Output();
}

INSTANTIATE_TEST_SUITE_P(Faults, BotApiFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& AInfo) { return AInfo.param.Name; });

// SIGTERM while the Bot API keeps a request hanging: the service does not wait for the client's
// 30 s limit, and the broken-off request is not reported as a failure.
TEST(BotApiFaultHangTest, ServiceStopsWithinSecondsWhileARequestHangs)
{
    harness::App();
    harness::DemoFolder demo;
    FakeBotApi api;
    FakeUpdates updates(api);
    harness::ServiceHarness service(demo, api.BaseUrl());
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
    api.SetFault(FakeAnswer::Hang());
    ASSERT_TRUE(WaitFor([&] { return api.HeldCount() > 0; }, 5s));

    const std::size_t stopLine = service.LineCount();
    const auto asked = Clock::now();
    EXPECT_EQ(service.Stop(10s), 0) << service.Output();
    EXPECT_LT(Clock::now() - asked, 5s);
    EXPECT_EQ(service.CountLines("Erros: Erro:", stopLine), 0u) << service.Output();
    EXPECT_EQ(service.CountLines("Status: Serviço Desativado", stopLine), 1u) << service.Output();
}

// Staff whose names arrive broken (bytes that are not UTF-8, half a surrogate pair) are handled like
// anyone else: the whole reply is not refused for one name.
TEST(BotApiFaultBrokenNamesTest, AreReadAsReplacementCharactersAndTheirMessagesAnswered)
{
    harness::App();
    harness::DemoFolder demo;
    demo.RegisterAuthorised(kAna.Id, "Ana");
    FakeBotApi api;
    FakeUpdates updates(api);
    harness::ServiceHarness service(demo, api.BaseUrl());
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();

    updates.AddTextWithRawName(kAna.Id, "An\\ud83d", "1001");
    updates.AddTextWithRawName(kCarla.Id, "Carl\xff\xfe", "oi");
    EXPECT_TRUE(WaitFor([&] { return Replies(api, kAna.Id, kResumo) == 1; }, 15s)) << service.Output();
    EXPECT_TRUE(WaitFor([&] { return Replies(api, kCarla.Id, "Você foi cadastrado") == 1; }, 15s)) << service.Output();
    EXPECT_TRUE(demo.WaitForRegistration(kCarla.Id, 5s)) << service.Output();
    EXPECT_EQ(demo.Value("SELECT Nome FROM DV_Telegram_IDS WHERE IdChat = ?", {QString::number(kCarla.Id)}),
              std::optional<std::string>("Carl\xEF\xBF\xBD\xEF\xBF\xBD"));
    EXPECT_EQ(service.CountLines("Erros:"), 0u) << service.Output();
    EXPECT_EQ(service.Stop(), 0) << service.Output();
}

} // namespace
