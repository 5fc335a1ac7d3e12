// The facade against an independent Bot API emulator, run by the test on a loopback port: the
// bot's identity, a staff member's message polled with getUpdates, and a Markdown answer read back
// on the staff member's side.
#include "BotApiEmulator.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Collects every record that reaches the logger; an end-to-end run must leave none.
class ErrorLog : public TLogEmpty {
public:
    using TLogEmpty::Log;
    void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) override
    {
        records.push_back(std::to_string(static_cast<int>(level)) + " " + msg + " " + ExceptionMessage(e));
    }
    std::vector<std::string> records;
};

} // namespace

TEST(EmulatorEndToEnd, PollsAMessageAndAnswersItInMarkdown)
{
    if (!BotApiEmulator::Installed())
        GTEST_SKIP() << "the Bot API emulator is not installed (scripts/test.sh installs it)";

    const std::string token = "987654:EMULATOR-token";
    const std::int64_t staffId = 5001;
    BotApiEmulator emulator;
    auto http = std::make_shared<TcuHttpClientSysNet>();
    http->SetStallTimeout(10s);
    auto log = std::make_shared<ErrorLog>();
    TTelegramBot bot(token, http);
    bot.SetUrlAPI(emulator.BaseUrl() + "/bot");
    bot.SetLogger(log);

    const auto me = bot.GetMe();
    ASSERT_TRUE(me);
    EXPECT_NE(me->ID(), 0);
    EXPECT_FALSE(me->Username().empty());

    emulator.SendUserText(token, staffId, "Ana", "123");
    const auto updates = bot.GetUpdates(0, 100, 0, TAllowedUpdates::Full());
    ASSERT_EQ(updates.size(), 1u);
    const auto message = updates[0]->Message();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text(), "123");
    EXPECT_EQ(message->From()->ID(), staffId);
    EXPECT_EQ(message->From()->FirstName(), "Ana");
    EXPECT_EQ(message->Chat()->ID(), staffId);
    EXPECT_EQ(message->Chat()->TypeChat(), TtdChatType::Private);
    // Once past the last update, nothing more is waiting.
    EXPECT_TRUE(bot.GetUpdates(updates.back()->ID() + 1, 100, 0, TAllowedUpdates::Full()).empty());

    const std::string answer = "*Venda 123*\nCliente: Ana\nValor: R$ 150,00";
    const auto sent = bot.SendMessage(message->Chat()->ID(), answer, TtdParseMode::Markdown);
    ASSERT_TRUE(sent);
    EXPECT_NE(sent->MessageId(), 0);
    EXPECT_EQ(sent->Text(), answer);
    EXPECT_EQ(sent->Chat()->ID(), staffId);

    const nlohmann::json received = emulator.ReadBotMessages(token, staffId);
    ASSERT_EQ(received.size(), 1u) << received.dump();
    const nlohmann::json& fields = received[0]["message"];
    EXPECT_EQ(fields.value("text", ""), answer);
    EXPECT_EQ(fields.value("parse_mode", ""), "Markdown");
    EXPECT_EQ(fields.value("chat_id", ""), std::to_string(staffId));
    EXPECT_EQ(fields.value("disable_notification", ""), "false");

    EXPECT_EQ(log->records, std::vector<std::string>{});
}
