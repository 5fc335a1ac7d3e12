// The manager's automatic replies met by the running service: the built program on a demo folder
// against the fake Bot API. An automatic reply is a courtesy: whatever happens to it, the staff
// member's message is still handled and answered.
#include "FakeBotApi.h"
#include "FakeUpdates.h"
#include "ServiceFixture.h"
#include "uBaseDemo.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

using testsupport::WaitFor;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kLink = "https://varnel.example";
const std::string kLinkEntity = R"([{"type":"url","offset":0,"length":22}])";
const std::string kDigite = "Digite uma sequência";
const std::string kResumo = "*DATA DA VENDA*";

// sendMessage requests to AChat whose text holds APiece, answered with AStatus.
std::size_t Replies(const FakeBotApi& AApi, std::int64_t AChat, const std::string& APiece, int AStatus = 200)
{
    std::size_t count = 0;
    for (const FakeRequest& r : AApi.RequestsFor("sendMessage"))
        if (r.AnsweredStatus == AStatus && r.Field("chat_id") == std::to_string(AChat)
            && r.Field("text").find(APiece) != std::string::npos)
            ++count;
    return count;
}

class AutomaticReplyTest : public harness::ServiceFixture<> {};

// Against a Bot API that refuses broken Markdown as the real one does, a staff member whose first
// name has an underscore gets the automatic reply to a link, and the link and then their sale
// number are answered by the bot.
TEST_F(AutomaticReplyTest, NameWithAnUnderscoreGetsTheReplyAndTheNumberAnswered)
{
    const std::int64_t ana = 5201;
    FDemo.RegisterAuthorised(ana, "Ana_Paula");
    FApi.SetMarkdownCheck(true);
    FService.Start();
    ASSERT_TRUE(FService.WaitUntilActive()) << FService.Output();

    const auto sent = Clock::now();
    FUpdates.AddText(ana, "Ana_Paula", kLink, kLinkEntity);
    FUpdates.AddText(ana, "Ana_Paula", std::to_string(BaseDemo::kVendaCompleta));
    ASSERT_TRUE(WaitFor([&] { return Replies(FApi, ana, kResumo) == 1; }, 15s)) << FService.Output();
    std::printf("[ reply    ] name with '_': number answered %.1f s after it was sent\n",
                std::chrono::duration<double>(Clock::now() - sent).count());

    EXPECT_EQ(Replies(FApi, ana, "Olá Ana\\_Paula , percebi que você me mandou um link!"), 1u);
    EXPECT_EQ(Replies(FApi, ana, kDigite), 1u); // the link itself, handled by the bot
    for (const FakeRequest& r : FApi.RequestsFor("sendMessage"))
        EXPECT_EQ(r.AnsweredStatus, 200) << r.Field("text");
    EXPECT_EQ(FService.CountLines("Erros: Erro:"), 0u) << FService.Output();
    EXPECT_TRUE(FDemo.WaitUntilAllAnswered()) << FDemo.OpenRequests();
    EXPECT_EQ(FService.Stop(), 0) << FService.Output();
}

// The Bot API refuses the automatic reply itself: the operator sees the failure, and the message
// and the next one are answered all the same, at once, not after the watchdog's restart.
TEST_F(AutomaticReplyTest, RefusedReplyIsShownAndTheMessagesAreStillAnswered)
{
    const std::int64_t bruno = 5202;
    FDemo.RegisterAuthorised(bruno, "Bruno");
    FService.Start();
    ASSERT_TRUE(FService.WaitUntilActive()) << FService.Output();
    // The first sendMessage of the link's handling is the automatic reply.
    FApi.AnswerFor("sendMessage", FakeAnswer::Error(403, "Forbidden: bot was blocked by the user"));

    const auto sent = Clock::now();
    FUpdates.AddText(bruno, "Bruno", kLink, kLinkEntity);
    FUpdates.AddText(bruno, "Bruno", std::to_string(BaseDemo::kVendaCompleta));
    ASSERT_TRUE(WaitFor([&] { return Replies(FApi, bruno, kResumo) == 1; }, 15s)) << FService.Output();
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    std::printf("[ reply    ] refused automatic reply: number answered %.1f s after it was sent\n", seconds);
    EXPECT_LT(seconds, 10.0); // far from the watchdog's 30 s

    EXPECT_EQ(Replies(FApi, bruno, "percebi que você me mandou um link!", 403), 1u);
    EXPECT_EQ(Replies(FApi, bruno, kDigite), 1u);
    EXPECT_GE(FService.CountLines("Erros: Erro:"), 1u) << FService.Output();
    EXPECT_EQ(FService.Output().find(harness::kToken), std::string::npos) << FService.Output();
    EXPECT_TRUE(FDemo.WaitUntilAllAnswered()) << FDemo.OpenRequests();
    EXPECT_EQ(FService.Stop(), 0) << FService.Output();
}

} // namespace
