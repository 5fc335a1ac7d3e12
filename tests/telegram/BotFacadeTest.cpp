// The facade against the fake Bot API server: the wire form of the operations the bot relies on,
// reading replies, failures with a returning and with a raising logger, AssignTo, the base address
// and one call at a time.
#include "FakeBotApi.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Types.Impl.h"
#include "TTelegram.Types.ReplyMarkups.h"
#include "TempDir.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A made-up token; no text meant for people may carry it.
const std::string kToken = "123456:TEST-secret_token";

using Fields = std::vector<std::pair<std::string, std::string>>;

// What reaches a logger: "enter:SendMessage", "leave:SendMessage", "log:6:msg|exception message".
class RecordingLogger : public TLogAbstract {
public:
    using TLogAbstract::Enter;
    using TLogAbstract::Leave;
    using TLogAbstract::Log;
    // Records each log call as log:level:message|exception text and, when raise is set, throws
    // EAbort for error levels only, so the bot under test meets the same abort the console's
    // handler gives.
    void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) override
    {
        records.push_back("log:" + std::to_string(static_cast<int>(level)) + ":" + msg + "|" + ExceptionMessage(e));
        if (raise && IsErrorLevel(level))
            throw EAbort();
    }
    // Enter and Leave mark the start and end of a traced operation; a missing leave in the records
    // shows the call was cut short.
    void Enter(const void*, const std::string& methodName) override { records.push_back("enter:" + methodName); }
    void Leave(const void*, const std::string& methodName) override { records.push_back("leave:" + methodName); }

    // Raise the silent abort on every error, as the console's handler does.
    bool raise = false;
    // Every entry in arrival order, enter and leave marks included; tests clear it between phases.
    std::vector<std::string> records;
};

// Each test gets its own fake server, HTTP client and bot; members are destroyed in reverse order,
// so the bot goes before the server it talks to.
class BotFacade : public ::testing::Test {
protected:
    // The bot is pointed at the fake server's API address with the test token and the recording
    // logger before any test body runs.
    void SetUp() override
    {
        http->SetStallTimeout(2s);
        bot.SetHttpCore(http);
        bot.SetUrlAPI(api.UrlAPI());
        bot.SetToken(kToken);
        bot.SetLogger(logger);
    }

    // Only the log: entries, so a test can check errors without the enter and leave marks.
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> result;
        for (const auto& record : logger->records)
            if (record.starts_with("log:"))
                result.push_back(record);
        return result;
    }

    FakeBotApi api;
    // Shared with the bot; the AssignTo test checks that the copy holds this same client.
    std::shared_ptr<TcuHttpClientSysNet> http = std::make_shared<TcuHttpClientSysNet>();
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    TTelegramBot bot;
};

// A sendMessage result for message 5 in chat 42, reused where a test needs a reply that reads as a
// message.
const char* kMessage42 = R"({"message_id":5,"date":1650000000,"chat":{"id":42,"type":"private"},"text":"Olá"})";

} // namespace

// One row per wire form worth pinning down: the exact fields, in order, with their values.
TEST_F(BotFacade, OperationsSendExactlyTheseFields)
{
    // Expected back on the wire as 1650000000 in expire_date and until_date, showing that dates go
    // as Unix seconds taken from local time.
    const TDateTime when = TDateTime::FromUnixLocal(1650000000);
    // name labels a failure, call runs one operation, and method and fields are what the server
    // must receive, in order.
    struct Case {
        const char* name;
        std::function<void(TTelegramBot&)> call;
        const char* method;
        Fields fields;
    } cases[] = {
        {"sendMessage with defaults: the two Booleans always go",
         [](TTelegramBot& b) { b.SendMessage(42, "Venda 123"); }, "sendMessage",
         {{"chat_id", "42"}, {"text", "Venda 123"}, {"disable_web_page_preview", "false"},
          {"disable_notification", "false"}}},
        {"sendMessage in Markdown, protected",
         [](TTelegramBot& b) {
             // Positional arguments map to the expected fields: Markdown mode, preview disabled,
             // notification on, reply id 0, no fallback, no keyboard and protect_content true;
             // zero, false and null options are left out, except the two Booleans that always go.
             b.SendMessage(TtdUserLink("@loja"), "*Total*", TtdParseMode::Markdown, true, false, 0, false, nullptr,
                           true);
         },
         "sendMessage",
         {{"chat_id", "@loja"}, {"text", "*Total*"}, {"parse_mode", "Markdown"},
          {"disable_web_page_preview", "true"}, {"disable_notification", "false"}, {"protect_content", "true"}}},
        {"sendMessage with a keyboard after the reply fields",
         [](TTelegramBot& b) {
             auto keyboard = std::make_shared<TtdInlineKeyboardMarkup>(
                 TtdInlineKeyboardRow{TtdInlineKeyboardButton("Sim", "s")});
             // A negative chat id goes as its digits; reply_to_message_id 9 and
             // allow_sending_without_reply true are sent, and the keyboard follows them serialised
             // as JSON.
             b.SendMessage(-1001234567890, "ok?", TtdParseMode::Html, false, true, 9, true, keyboard);
         },
         "sendMessage",
         {{"chat_id", "-1001234567890"}, {"text", "ok?"}, {"parse_mode", "HTML"},
          {"disable_web_page_preview", "false"}, {"disable_notification", "true"}, {"reply_to_message_id", "9"},
          {"allow_sending_without_reply", "true"},
          {"reply_markup", R"({"inline_keyboard":[[{"text":"Sim","callback_data":"s"}]]})"}}},
        {"getUpdates with offset 0 and no kinds goes as a GET", [](TTelegramBot& b) { b.GetUpdates(0, 100, 0, {}); },
         "getUpdates", {}},
        {"getUpdates with offset 7 sends only the offset", [](TTelegramBot& b) { b.GetUpdates(7, 100, 0, {}); },
         "getUpdates", {{"offset", "7"}}},
        {"getUpdates as the receiver polls",
         [](TTelegramBot& b) { b.GetUpdates(1ll << 33, 100, 0, TAllowedUpdates::Full()); }, "getUpdates",
         {{"offset", "8589934592"},
          {"allowed_updates",
           R"(["message","edited_message","channel_post","edited_channel_post","inline_query","chosen_inline_result","callback_query","shipping_query","pre_checkout_query","poll","poll_answer","my_chat_member","chat_member","chat_join_request"])"}}},
        {"setMyCommands always sends the scope",
         [](TTelegramBot& b) {
             // A command list with no scope still sends the default scope, while deleteMyCommands
             // and getMyCommands leave it out.
             b.SetMyCommands({std::make_shared<TtdBotCommand>("sequencia", "Consultar uma venda")});
         },
         "setMyCommands",
         {{"commands", R"([{"command":"sequencia","description":"Consultar uma venda"}])"},
          {"scope", R"({"type":"default"})"}}},
        {"deleteMyCommands with the default scope goes as a GET", [](TTelegramBot& b) { b.DeleteMyCommands(); },
         "deleteMyCommands", {}},
        {"deleteMyCommands for private chats in Portuguese",
         [](TTelegramBot& b) { b.DeleteMyCommands(TtdBotCommandScope::BotCommandScopeAllPrivateChats, "pt"); },
         "deleteMyCommands", {{"scope", R"({"type":"all_private_chats"})"}, {"language_code", "pt"}}},
        {"getMyCommands leaves the default scope out", [](TTelegramBot& b) { b.GetMyCommands(); }, "getMyCommands",
         {}},
        {"getFile", [](TTelegramBot& b) { b.GetFile("AgAD-file"); }, "getFile", {{"file_id", "AgAD-file"}}},
        {"getMe", [](TTelegramBot& b) { b.GetMe(); }, "getMe", {}},
        {"sendDice always sends its emoji", [](TTelegramBot& b) { b.SendDice(42); }, "sendDice",
         {{"chat_id", "42"}, {"emoji", "\U0001F3B2"}}},
        {"a regular anonymous poll leaves both out",
         [](TTelegramBot& b) { b.SendPoll(42, "Cor?", {"azul", "verde"}); }, "sendPoll",
         {{"chat_id", "42"}, {"question", "Cor?"}, {"options", R"(["azul","verde"])"}}},
        {"a named quiz poll sends both",
         [](TTelegramBot& b) { b.SendPoll(42, "Cor?", {"azul", "verde"}, false, TtdQuizType::qtQuiz); },
         "sendPoll",
         {{"chat_id", "42"}, {"question", "Cor?"}, {"options", R"(["azul","verde"])"}, {"is_anonymous", "false"},
          {"type", "quiz"}}},
        {"profile photos: limit 100 is left out", [](TTelegramBot& b) { b.GetUserProfilePhotos(7, 2); },
         "getUserProfilePhotos", {{"user_id", "7"}, {"offset", "2"}}},
        {"an invite link that asks for approval has no member limit",
         [&](TTelegramBot& b) { b.createChatInviteLink(42, "equipe", when, 10, true); }, "createChatInviteLink",
         {{"chat_id", "42"}, {"name", "equipe"}, {"expire_date", "1650000000"}, {"creates_join_request", "true"}}},
        {"an invite link without approval keeps it",
         [&](TTelegramBot& b) { b.createChatInviteLink(42, "", TDateTime(), 10, false); }, "createChatInviteLink",
         {{"chat_id", "42"}, {"member_limit", "10"}}},
        {"dates go as Unix seconds",
         [&](TTelegramBot& b) { b.banChatMember(42, 7, when); }, "banChatMember",
         {{"chat_id", "42"}, {"user_id", "7"}, {"until_date", "1650000000"}}},
        {"coordinates go as 32-bit floats",
         [](TTelegramBot& b) { b.SendLocation(42, std::make_shared<TtdLocation>(-23.55f, -46.63f)); },
         "sendLocation", {{"chat_id", "42"}, {"latitude", "-23.5499992370605"}, {"longitude", "-46.6300010681152"}}},
        {"inline message ids go as they are", [](TTelegramBot& b) { b.stopMessageLiveLocation("AAE-inline"); },
         "stopMessageLiveLocation", {{"inline_message_id", "AAE-inline"}}},
        {"a good pre-checkout answer always says ok", [](TTelegramBot& b) { b.AnswerPreCheckoutQueryGood("pq1"); },
         "answerPreCheckoutQuery", {{"pre_checkout_query_id", "pq1"}, {"ok", "true"}}},
        {"a bad pre-checkout answer always says not ok",
         [](TTelegramBot& b) { b.AnswerPreCheckoutQueryBad("pq1", "Sem estoque"); }, "answerPreCheckoutQuery",
         {{"pre_checkout_query_id", "pq1"}, {"ok", "false"}, {"error_message", "Sem estoque"}}},
        {"the plain pre-checkout answer always sends ok",
         [](TTelegramBot& b) { b.AnswerPreCheckoutQuery("pq1", false, "Sem estoque"); }, "answerPreCheckoutQuery",
         {{"pre_checkout_query_id", "pq1"}, {"ok", "false"}, {"error_message", "Sem estoque"}}},
        {"a bad shipping answer always says not ok",
         [](TTelegramBot& b) { b.AnswerShippingQueryBad("sq1", "Fora da área"); }, "answerShippingQuery",
         {{"shipping_query_id", "sq1"}, {"ok", "false"}, {"error_message", "Fora da área"}}},
    };
    // Each case must produce exactly one request; a case with no fields must go as a GET without a
    // body, any other as a POST.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so RequestCount and LastRequest concern this call alone.
        api.ClearRequests();
        // The array-returning methods get an empty array to read.
        api.AnswerFor("getUpdates", FakeAnswer::Ok("[]"));
        api.AnswerFor("getMyCommands", FakeAnswer::Ok("[]"));
        c.call(bot);
        ASSERT_EQ(api.RequestCount(), 1u);
        const FakeRequest sent = api.LastRequest();
        EXPECT_EQ(sent.BotMethod, c.method);
        EXPECT_EQ(sent.HttpMethod, c.fields.empty() ? "GET" : "POST");
        EXPECT_EQ(sent.Fields, c.fields);
        if (c.fields.empty()) {
            EXPECT_FALSE(sent.HasBody());
        }
    }
    // No case may have logged anything, so none of these forms was refused by the bot's own checks
    // or by the server.
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

TEST_F(BotFacade, EveryOperationTracesItsNameExceptThePoll)
{
    api.Always("sendMessage", FakeAnswer::Ok(kMessage42));
    api.Always("getUpdates", FakeAnswer::Ok("[]"));
    bot.SendMessage(42, "Olá");
    // GetUpdates adds no enter or leave mark, so only SendMessage and GetMe appear.
    bot.GetUpdates();
    bot.GetMe();
    EXPECT_EQ(logger->records,
              (std::vector<std::string>{"enter:SendMessage", "leave:SendMessage", "enter:GetMe", "leave:GetMe"}));
}

TEST_F(BotFacade, RepliesAreReadByTheirKind)
{
    api.AnswerFor("sendMessage", FakeAnswer::Ok(kMessage42));
    const auto message = bot.SendMessage(42, "Olá");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->MessageId(), 5);
    EXPECT_EQ(message->Chat()->ID(), 42);
    EXPECT_EQ(message->Text(), "Olá");

    api.AnswerFor("getMe", FakeAnswer::Ok(R"({"id":7,"is_bot":true,"first_name":"Varnel","username":"varnel_bot"})"));
    const auto me = bot.GetMe();
    EXPECT_EQ(me->ID(), 7);
    EXPECT_EQ(me->Username(), "varnel_bot");

    api.AnswerFor("setMyCommands", FakeAnswer::Ok("true"));
    EXPECT_TRUE(bot.SetMyCommands({std::make_shared<TtdBotCommand>("sequencia", "Consultar uma venda")}));
    api.AnswerFor("deleteMyCommands", FakeAnswer::Ok("false"));
    EXPECT_FALSE(bot.DeleteMyCommands());

    api.AnswerFor("getMyCommands", FakeAnswer::Ok(R"([{"command":"sequencia","description":"Consultar"}])"));
    const auto commands = bot.GetMyCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]->Command(), "sequencia");

    api.AnswerFor("getChatMemberCount", FakeAnswer::Ok("17"));
    EXPECT_EQ(bot.GetChatMemberCount(42), 17);
    // A result that is not a number reads as 0.
    api.AnswerFor("getChatMemberCount", FakeAnswer::Ok(R"("many")"));
    EXPECT_EQ(bot.GetChatMemberCount(42), 0);

    api.AnswerFor("copyMessage", FakeAnswer::Ok(R"({"message_id":8589934592})"));
    // A message_id above 32 bits is kept whole.
    EXPECT_EQ(bot.CopyMessage(42, 43, 5), 8589934592);

    api.AnswerFor("exportChatInviteLink", FakeAnswer::Ok(R"("https://t.me/+AbCd")"));
    EXPECT_EQ(bot.ExportChatInviteLink(42), "https://t.me/+AbCd");

    // An edit answers the edited message for a chat message and true for an inline one.
    api.AnswerFor("editMessageCaption", FakeAnswer::Ok(kMessage42));
    EXPECT_TRUE(bot.EditMessageCaption(42, 5, "Nova legenda"));
    api.AnswerFor("editMessageCaption", FakeAnswer::Ok("true"));
    EXPECT_TRUE(bot.EditMessageCaption("AAE-inline", "Nova legenda"));
    api.AnswerFor("editMessageReplyMarkup", FakeAnswer::Ok("true"));
    // An inline edit answered with true still gives a message object, empty with id 0, rather than
    // none.
    const auto edited = bot.EditMessageReplyMarkup("AAE-inline");
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->MessageId(), 0);
    // None of these replies may have been treated as a failure.
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

TEST_F(BotFacade, GetUpdatesAnswersTheUpdatesInTheReplysOrder)
{
    api.AnswerFor("getUpdates", FakeAnswer::Ok("[]"));
    EXPECT_TRUE(bot.GetUpdates().empty());

    api.AnswerFor("getUpdates", FakeAnswer::Ok(R"([{"update_id":11,"message":{"message_id":1,"text":"123"}},
                                                  {"update_id":10,"callback_query":{"id":"c1","data":"sim"}}])"));
    // Updates keep the reply's order, 11 before 10, and are not sorted by id.
    const auto updates = bot.GetUpdates(7);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0]->ID(), 11);
    EXPECT_EQ(updates[0]->Message()->Text(), "123");
    EXPECT_EQ(updates[1]->ID(), 10);
    EXPECT_EQ(updates[1]->CallbackQuery()->Data(), "sim");

    // The text form reads updates the same way and sends nothing.
    api.ClearRequests();
    const auto fromText = bot.GetUpdates(std::string(R"([{"update_id":3,"message":{"text":"oi"}}])"));
    ASSERT_EQ(fromText.size(), 1u);
    EXPECT_EQ(fromText[0]->Message()->Text(), "oi");
    EXPECT_EQ(api.RequestCount(), 0u);
    // null and empty text give no updates, but an object where an array is expected raises
    // EInvalidCast.
    EXPECT_TRUE(bot.GetUpdates(std::string("null")).empty());
    EXPECT_TRUE(bot.GetUpdates(std::string("")).empty());
    EXPECT_THROW(bot.GetUpdates(std::string(R"({"update_id":3})")), EInvalidCast);
}

TEST_F(BotFacade, AnArrayOfAClassThatLacksTheInterfaceIsLoggedAsFatalAndEmpty)
{
    // TtdUser lacks the update interface, so the result is empty and the refusal is logged at
    // level 7 with no exception attached.
    const auto result = bot.GetArrayFromMethod<ItdUpdate>(TBaseJsonClass::Of<TtdUser>(), R"([{"id":1}])");
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(Logged(), std::vector<std::string>{"log:7:GetArrayFromMethod: unsupported interface for TtdUser|"});
}

TEST_F(BotFacade, AnUnsetRequiredArgumentIsRefusedThroughTheErrorHook)
{
    // A returning logger: the refusal is logged and the call goes on.
    bot.SendMessage(42, "");
    // The empty text counts as an unset required field and is logged at level 6; the request still
    // goes out, without the text field.
    EXPECT_EQ(Logged(), std::vector<std::string>{"log:6:TTelegramRequestAPI|Dados obrigatórios não atribuídos"});
    EXPECT_EQ(api.LastRequest().FieldNames(),
              (std::vector<std::string>{"chat_id", "disable_web_page_preview", "disable_notification"}));

    // A raising logger ends the call there: nothing is sent, and the next call starts clean.
    logger->raise = true;
    logger->records.clear();
    api.ClearRequests();
    // An empty inline message id is refused the same way; the abort thrown from the logger leaves
    // EditMessageText before any request and before its leave mark.
    EXPECT_THROW(bot.EditMessageText("", "texto"), EAbort);
    EXPECT_EQ(api.RequestCount(), 0u);
    EXPECT_EQ(logger->records, (std::vector<std::string>{"enter:EditMessageText",
                                                         "log:6:TTelegramRequestAPI|Dados obrigatórios não atribuídos"}));
    api.Always("sendMessage", FakeAnswer::Ok(kMessage42));
    bot.SendMessage(42, "Olá");
    // The next call carries its text again, so nothing of the refused call stays behind.
    EXPECT_EQ(api.LastRequest().FieldNames(),
              (std::vector<std::string>{"chat_id", "text", "disable_web_page_preview", "disable_notification"}));
}

TEST_F(BotFacade, ARefusedRequestGivesTheEmptyResultOrEndsTheCallWithWhatTheLoggerRaises)
{
    // Every method now gets HTTP 400; the logged text is the status and the server's description
    // joined by a dash.
    api.SetDefault(FakeAnswer::Error(400, "Bad Request: chat not found"));
    const std::string logged = "log:6:400 - Bad Request: chat not found|";

    const auto message = bot.SendMessage(42, "Olá");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->MessageId(), 0);
    EXPECT_TRUE(bot.GetUpdates(7).empty());
    EXPECT_FALSE(bot.SetMyCommands({std::make_shared<TtdBotCommand>("sequencia", "Consultar uma venda")}));
    EXPECT_EQ(bot.GetChatMemberCount(42), 0);
    EXPECT_EQ(bot.ExportChatInviteLink(42), "");
    EXPECT_EQ(bot.GetFile("x")->FilePath(), "");
    // Six calls, six identical log entries; each call answers its empty form: a message with id 0,
    // no updates, false, 0, empty text or a file with no path.
    EXPECT_EQ(Logged(), std::vector<std::string>(6, logged));
    // Entry 1 is SendMessage's log, between its enter and leave.
    EXPECT_EQ(logger->records[0], "enter:SendMessage");
    EXPECT_EQ(logger->records[2], "leave:SendMessage");

    logger->raise = true;
    logger->records.clear();
    EXPECT_THROW(bot.SendMessage(42, "Olá"), EAbort);
    EXPECT_THROW(bot.GetUpdates(7), EAbort);
    // The abort cuts SendMessage before its leave, and GetUpdates, which is not traced, adds only
    // its log entry.
    EXPECT_EQ(logger->records, (std::vector<std::string>{"enter:SendMessage", logged, logged})); // no Leave
}

TEST_F(BotFacade, ATransportFailureRaisesTheDisconnectEventAndIsLoggedWithoutTheToken)
{
    std::vector<std::string> events;
    bot.SetOnDisconect([&](TTelegramAbstractComponent* ASender, const std::string& AErrorCode) {
        EXPECT_EQ(ASender, &bot);
        events.push_back(AErrorCode);
    });
    // Drop makes the transport fail, which raises the disconnect event once with the code shown
    // and logs a TTelegramRequestAPI error.
    api.AnswerFor("sendMessage", FakeAnswer::Drop());
    const auto message = bot.SendMessage(42, "Olá");
    EXPECT_EQ(message->MessageId(), 0);
    EXPECT_EQ(events, std::vector<std::string>{"12030"});
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("log:6:TTelegramRequestAPI|")) << logged[0];
    // The logged text must not contain the token, even though the token is part of the request
    // address.
    EXPECT_EQ(logged[0].find(kToken), std::string::npos) << logged[0];

    // With the console's logger the failure ends the call.
    logger->raise = true;
    api.AnswerFor("getUpdates", FakeAnswer::Drop());
    // With raising on, the same failure throws EAbort out of GetUpdates instead of answering an
    // empty list.
    EXPECT_THROW(bot.GetUpdates(7), EAbort);
}

TEST_F(BotFacade, EventsSeeWhatIsSentWithoutTheTokenAndWhatIsReceived)
{
    std::vector<std::string> seen;
    bot.SetOnSendData([&](TTelegramAbstractComponent*, const std::string& AUrl, const std::string& AData) {
        // Keeps the address and whether the body holds the message text, without storing the body
        // itself.
        seen.push_back("send " + AUrl + (AData.find("Venda 9") != std::string::npos ? " with text" : ""));
    });
    bot.SetOnReceiveRawData([&](TTelegramAbstractComponent*, const std::string& AData) {
        seen.push_back("receive " + AData);
    });
    api.AnswerFor("sendMessage", FakeAnswer::Ok("true"));
    bot.SendMessage(42, "Venda 9");
    // The send event's address shows <redacted> where the token goes, while the receive event gets
    // the whole raw reply, envelope included.
    EXPECT_EQ(seen, (std::vector<std::string>{"send " + api.UrlAPI() + "<redacted>/sendMessage with text",
                                              R"(receive {"ok":true,"result":true})"}));
}

TEST_F(BotFacade, GetLoggerMakesOneSilentLoggerOnFirstUse)
{
    TTelegramBot fresh;
    const auto first = fresh.GetLogger();
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::dynamic_pointer_cast<TLogEmpty>(first));
    // The second call answers the same logger, not a new one.
    EXPECT_EQ(fresh.GetLogger(), first);
}

TEST_F(BotFacade, AssignToCopiesTheSettingsAndKeepsTheDestinationsOwnRequest)
{
    // Built with the token and the fixture's HTTP client through the constructor instead of
    // setters.
    TTelegramBot source(kToken, http);
    source.SetUrlAPI(api.UrlAPI());
    int disconnects = 0;
    source.SetOnDisconect([&](TTelegramAbstractComponent*, const std::string&) { ++disconnects; });

    TTelegramBot copy;
    source.AssignTo(&copy);
    EXPECT_EQ(copy.GetToken(), kToken);
    EXPECT_EQ(copy.GetHttpCore(), http);
    EXPECT_EQ(copy.GetUrlAPI(), api.UrlAPI());
    ASSERT_TRUE(copy.GetLogger());
    EXPECT_EQ(copy.GetLogger(), source.GetLogger()); // one silent logger, made by the copy
    EXPECT_TRUE(std::dynamic_pointer_cast<TLogEmpty>(copy.GetLogger()));

    // The copy polls the same server with the same token, through its own request.
    api.AnswerFor("getUpdates", FakeAnswer::Ok(R"([{"update_id":1}])"));
    EXPECT_EQ(copy.GetUpdates(1).size(), 1u);
    EXPECT_EQ(api.LastRequest().Token, kToken);
    EXPECT_EQ(api.LastRequest().Fields, (Fields{{"offset", "1"}}));
    api.AnswerFor("getMe", FakeAnswer::Drop());
    copy.GetMe();
    // The copied disconnect handler is the source's, so the dropped getMe on the copy counts here.
    EXPECT_EQ(disconnects, 1);

    source.AssignTo(nullptr); // nothing to do
}

TEST_F(BotFacade, AssignToRefusesADestinationOfAnotherClass)
{
    TLogEmpty notABot;
    EXPECT_THROW_MSG(bot.AssignTo(&notABot), EInvalidCast, "Cannot assign a TTelegramBot to a TLogEmpty");
}

TEST_F(BotFacade, TheFileDownloadBaseFollowsTheBaseAddress)
{
    TTelegramBot standard(kToken);
    EXPECT_EQ(standard.GetUrlAPI(), "https://api.telegram.org/bot");
    EXPECT_EQ(standard.GetFileUrl("photos/file_1.jpg"),
              "https://api.telegram.org/file/bot" + kToken + "/photos/file_1.jpg");

    TTelegramBot local(kToken);
    local.SetUrlAPI("http://127.0.0.1:9200/bot");
    EXPECT_EQ(local.GetFileUrl("photos/file_1.jpg"), "http://127.0.0.1:9200/file/bot" + kToken + "/photos/file_1.jpg");

    // The record getFile answers builds its address on the same base.
    api.AnswerFor("getFile", FakeAnswer::Ok(R"({"file_id":"AgAD","file_path":"documents/nota.pdf"})"));
    const auto file = bot.GetFile("AgAD");
    EXPECT_TRUE(file->CanDownload());
    // The file record builds its address on the fake server's base rather than the public one.
    EXPECT_EQ(file->GetFileUrl(kToken), api.BaseUrl() + "/file/bot" + kToken + "/documents/nota.pdf");
}

TEST_F(BotFacade, AMediaGroupUploadsItsLocalFilesAndStreamsAsTheirAttachNames)
{
    TempDir dir;
    // A real file on disk, a stream and a server file id: the first two must travel as uploaded
    // parts, the id as plain text.
    const std::string path = dir.file("foto1.jpg").string();
    std::ofstream(path, std::ios::binary) << "JPEGDATA";
    auto stream = std::make_shared<std::istringstream>("PNGDATA");
    const std::vector<std::shared_ptr<TtdInputMedia>> media{
        std::make_shared<TtdInputMediaPhoto>(TtdFileToSend::FromFile(path), "um"),
        std::make_shared<TtdInputMediaPhoto>(TtdFileToSend::FromStream(stream, "foto2.png"), "dois"),
        std::make_shared<TtdInputMediaPhoto>(TtdFileToSend::FromID("AgAD-3"), "três"),
    };
    api.AnswerFor("sendMediaGroup", FakeAnswer::Ok(R"([{"message_id":1},{"message_id":2},{"message_id":3}])"));
    const auto messages = bot.sendMediaGroup(42, media);

    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2]->MessageId(), 3);
    const FakeRequest sent = api.LastRequest();
    EXPECT_EQ(sent.FieldNames(), (std::vector<std::string>{"chat_id", "media"}));
    EXPECT_NE(sent.Field("media").find(R"("media":"attach://foto1.jpg")"), std::string::npos) << sent.Field("media");
    EXPECT_NE(sent.Field("media").find(R"("media":"attach://foto2.png")"), std::string::npos);
    EXPECT_NE(sent.Field("media").find(R"("media":"AgAD-3")"), std::string::npos);
    ASSERT_EQ(sent.Files.size(), 2u);
    EXPECT_EQ(sent.Files[0].Name, "foto1.jpg");
    EXPECT_EQ(sent.Files[0].Content, "JPEGDATA");
    EXPECT_EQ(sent.Files[1].Name, "foto2.png");
    // The stream's part takes its file name from the name passed to FromStream.
    EXPECT_EQ(sent.Files[1].FileName, "foto2.png");
    EXPECT_EQ(sent.Files[1].Content, "PNGDATA");
}

// The console's facade is shared by the polling, watcher and window threads: each call must go out
// with its own parameters and nothing of another's.
TEST_F(BotFacade, ConcurrentCallsOnOneFacadeNeverMixTheirParameters)
{
    // The server echoes each text back in the reply, so a message answered with another thread's
    // text would fail the comparison below.
    api.SetHandler([](const FakeRequest& r) -> std::optional<FakeAnswer> {
        return FakeAnswer::Ok(R"({"message_id":1,"text":")" + r.Field("text") + R"("})");
    });
    constexpr int kThreads = 4;
    constexpr int kCalls = 15;
    std::vector<std::thread> threads;
    std::atomic<int> echoed{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const std::string text = "t" + std::to_string(t) + "-" + std::to_string(i);
                // Odd threads change the command list while even threads send messages, so both
                // kinds of request interleave on one facade.
                if (t % 2)
                    bot.SetMyCommands({std::make_shared<TtdBotCommand>("c" + std::to_string(t), "menu " + text)});
                else if (bot.SendMessage(1000 + t, text)->Text() == text)
                    ++echoed;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    // Two even threads times 15 calls: 30 echoes.
    EXPECT_EQ(echoed, kThreads / 2 * kCalls);
    const auto requests = api.Requests();
    // 4 threads × 15 calls = 60 requests, none lost or merged.
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(kThreads * kCalls));
    for (const auto& r : requests) {
        if (r.BotMethod == "sendMessage") {
            ASSERT_EQ(r.FieldNames(),
                      (std::vector<std::string>{"chat_id", "text", "disable_web_page_preview", "disable_notification"}));
            // Thread t sends to chat 1000 + t, so the chat id's fourth digit must equal the digit
            // after t in the text; this holds only while there are fewer than ten threads.
            EXPECT_EQ(r.Field("text").substr(1, 1), r.Field("chat_id").substr(3)); // "t2-.." went to 1002
        } else {
            // Each command request carries exactly its own two fields.
            ASSERT_EQ(r.FieldNames(), (std::vector<std::string>{"commands", "scope"}));
        }
    }
}
