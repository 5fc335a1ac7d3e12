// The demo's local Bot API, spoken to over HTTP as the program and the chat window speak to it.
#include "DemoBotApi.h"
#include "DemoPessoas.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <thread>

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The number before the colon is the bot's id: GetMeAndTheCommandMenu expects getMe to report
// 4242. Bot() puts this token in every path unless a test passes another, and a wrong one is
// answered 401.
const std::string kToken = "4242:demo-token";
// The first and fourth of the demo's people. Ana writes in most tests; Diego writes in none, so
// the API refuses sendMessage to him with "chat not found".
const std::int64_t kAna = demo::PessoasDemo().at(0).Id;
const std::int64_t kDiego = demo::PessoasDemo().at(3).Id;

// Status stays 0 and Body null when no HTTP response came back at all.
struct Reply {
    int Status = 0;
    json Body;
};

// Api is declared before Client, so the server exists and Api.Port() is known when Client is
// built. Members are built in declaration order. Each test gets its own TDemoBotApi, so updates
// and chats never carry over between tests.
class DemoBotApiTest : public ::testing::Test {
protected:
    demo::TDemoBotApi Api{kToken};
    httplib::Client Client{"127.0.0.1", Api.Port()};

    // Long polls in these tests wait up to 30 s on the server, so the client must wait longer than
    // that or it would give up first.
    void SetUp() override { Client.set_read_timeout(60, 0); }

    static Reply Of(const httplib::Result& AResult)
    {
        // A failed connection yields an empty Reply rather than dereferencing a null result.
        if (!AResult)
            return {};
        // Parsing with exceptions off turns a non-JSON body into a discarded value, so a bad body
        // fails the comparison instead of throwing out of the test.
        return {AResult->status, json::parse(AResult->body, nullptr, false)};
    }

    // A Bot API call as the program makes it: a multipart form.
    Reply Bot(const std::string& AMethod, const std::vector<std::pair<std::string, std::string>>& AFields = {},
              const std::string& AToken = kToken)
    {
        // Paths have the form "/bot<token>/<method>", e.g. "/bot4242:demo-token/getUpdates".
        const std::string path = "/bot" + AToken + "/" + AMethod;
        // With no fields the call is a plain GET. With fields it is a multipart POST whose items
        // have no filename and no content type, as plain form fields.
        if (AFields.empty())
            return Of(Client.Get(path.c_str()));
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : AFields)
            items.push_back({name, value, "", ""});
        return Of(Client.Post(path.c_str(), items));
    }

    // The user side: posts JSON as one of the demo's people writing to the bot, which queues an
    // update for getUpdates.
    Reply Say(std::int64_t APerson, const std::string& AText)
    {
        return Of(Client.Post("/demo/send", json{{"user_id", APerson}, {"text", AText}}.dump(), "application/json"));
    }

    // Reads one person's chat as the chat window does. AAfter is the "seq" of the last entry
    // already seen, and 0 reads from the start.
    Reply Chat(std::int64_t APerson, std::int64_t AAfter = 0)
    {
        return Of(Client.Get(("/demo/messages?user_id=" + std::to_string(APerson) + "&after=" + std::to_string(AAfter)).c_str()));
    }

    // Keeps the order in which the API returned the updates, so the cases below also check
    // oldest-first order.
    std::vector<std::int64_t> UpdateIds(const Reply& AReply)
    {
        std::vector<std::int64_t> ids;
        for (const json& u : AReply.Body["result"])
            ids.push_back(u["update_id"].get<std::int64_t>());
        return ids;
    }
};

// Three messages give three consecutive update ids, for example 10, 11 and 12, and the cases are
// built from those.
TEST_F(DemoBotApiTest, OffsetConfirmsAndLimitCuts)
{
    for (const char* text : {"1001", "1003", "1005"})
        ASSERT_EQ(Say(kAna, text).Status, 200);
    const std::vector<std::int64_t> all = UpdateIds(Bot("getUpdates"));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], all[0] + 1);
    EXPECT_EQ(all[2], all[0] + 2);

    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Fields;
        std::vector<std::int64_t> Expected;
    };
    // The cases run in order on one queue, and each depends on what the earlier ones confirmed.
    // With ids 10, 11 and 12, offset 11 confirms 10 and returns 11 and 12. Offset 0 then returns
    // only 11 and 12. Offset -1 returns only 12. Offset 13 confirms all three, leaving nothing.
    const std::vector<Case> cases = {
        {"unconfirmed updates come again", {{"offset", "0"}}, all},
        {"limit cuts the oldest first", {{"limit", "2"}}, {all[0], all[1]}},
        {"an offset confirms what is below it", {{"offset", std::to_string(all[1])}}, {all[1], all[2]}},
        {"a confirmed update never comes back", {{"offset", "0"}}, {all[1], all[2]}},
        {"a negative offset keeps the last ones", {{"offset", "-1"}}, {all[2]}},
        {"an offset past the last confirms everything", {{"offset", std::to_string(all[2] + 1)}}, {}},
        {"and nothing is left", {{"timeout", "0"}}, {}},
    };
    for (const Case& c : cases) {
        const Reply r = Bot("getUpdates", c.Fields);
        EXPECT_EQ(r.Status, 200) << c.Name;
        EXPECT_EQ(UpdateIds(r), c.Expected) << c.Name;
    }

    // A non-numeric offset is refused with 400 rather than read as 0.
    const Reply bad = Bot("getUpdates", {{"offset", "abc"}});
    EXPECT_EQ(bad.Status, 400);
}

TEST_F(DemoBotApiTest, UpdatesCarryTheMessageAsTelegramWritesIt)
{
    ASSERT_EQ(Say(kAna, "veja https://exemplo.com.br #venda").Status, 200);
    const Reply r = Bot("getUpdates");
    ASSERT_EQ(r.Body["result"].size(), 1u);
    const json& m = r.Body["result"][0]["message"];
    EXPECT_EQ(m["from"]["id"], kAna);
    EXPECT_EQ(m["from"]["is_bot"], false);
    EXPECT_EQ(m["from"]["first_name"], "Ana");
    EXPECT_EQ(m["chat"]["type"], "private");
    EXPECT_EQ(m["chat"]["id"], kAna);
    EXPECT_EQ(m["text"], "veja https://exemplo.com.br #venda");
    ASSERT_EQ(m["entities"].size(), 2u);
    EXPECT_EQ(m["entities"][0], (json{{"type", "url"}, {"offset", 5}, {"length", 22}}));
    EXPECT_EQ(m["entities"][1], (json{{"type", "hashtag"}, {"offset", 28}, {"length", 6}}));
}

// Legacy Markdown as the service reads it: what is accepted becomes text and entities, a broken
// entity is refused with the service's words.
TEST_F(DemoBotApiTest, SendMessageReadsLegacyMarkdown)
{
    // Ana must write first: sendMessage to someone who never wrote is refused (see
    // RefusalsOfTheService).
    ASSERT_EQ(Say(kAna, "oi").Status, 200);
    struct Case {
        std::string Text;
        int Status;
        std::string Expected; // the text shown, or the description of the refusal
        json Entities;
    };
    // In accepted replies, entity offsets count characters: "PREVISÃO: é " is 12 long, so "já"
    // starts at 12. Refusals report byte offsets of the Markdown sent. In "*CLIENTE*: Casa_Pão",
    // "*CLIENTE*: " is 11 bytes and "Casa" 4 more, so the open "_" is at byte 15. A text of 4097
    // characters is refused as too long. One made only of marks is refused as empty.
    const std::vector<Case> cases = {
        {"*DATA DA VENDA*: 05/03/2024\r\n*CLIENTE*: Ana", 200, "DATA DA VENDA: 05/03/2024\r\nCLIENTE: Ana",
         json::array({{{"type", "bold"}, {"offset", 0}, {"length", 13}},
                      {{"type", "bold"}, {"offset", 27}, {"length", 7}}})},
        {"*PREVISÃO*: é _já_", 200, "PREVISÃO: é já",
         json::array({{{"type", "bold"}, {"offset", 0}, {"length", 8}},
                      {{"type", "italic"}, {"offset", 12}, {"length", 2}}})},
        {"Casa\\_do\\_Pão e Loja \\*Estrela\\* e Café \\`Central\\`", 200,
         "Casa_do_Pão e Loja *Estrela* e Café `Central`", json()},
        {"`1001` e [site](https://exemplo.com.br)", 200, "1001 e site",
         json::array({{{"type", "code"}, {"offset", 0}, {"length", 4}},
                      {{"type", "text_link"}, {"offset", 7}, {"length", 4}, {"url", "https://exemplo.com.br"}}})},
        {"```\nR$ 1.234,50```", 200, "R$ 1.234,50", json::array({{{"type", "pre"}, {"offset", 0}, {"length", 11}}})},
        {"*CLIENTE*: Casa_Pão", 400, "Bad Request: can't parse entities: Can't find end of the entity starting at byte offset 15", {}},
        {"*RECEBER NA ENTREGA: R$ 400,00", 400, "Bad Request: can't parse entities: Can't find end of the entity starting at byte offset 0", {}},
        {"ok `code", 400, "Bad Request: can't parse entities: Can't find end of the entity starting at byte offset 3", {}},
        {"ver [site", 400, "Bad Request: can't parse entities: Can't find end of the entity starting at byte offset 4", {}},
        {"****", 400, "Bad Request: message text is empty", {}},
        {"", 400, "Bad Request: message text is empty", {}},
        {std::string(4097, 'x'), 400, "Bad Request: message is too long", {}},
    };
    for (const Case& c : cases) {
        // The case name keeps only the first 40 characters, so the 4097-character case stays
        // readable in a failure message.
        const Reply r = Bot("sendMessage", {{"chat_id", std::to_string(kAna)}, {"text", c.Text}, {"parse_mode", "Markdown"}});
        const std::string name = c.Text.substr(0, 40);
        ASSERT_EQ(r.Status, c.Status) << name << ": " << r.Body.dump();
        if (c.Status == 200) {
            EXPECT_EQ(r.Body["result"]["text"], c.Expected) << name;
            // value() yields null when "entities" is absent, so cases with json() expect the reply
            // to carry no entities at all.
            EXPECT_EQ(r.Body["result"].value("entities", json()), c.Entities) << name;
            EXPECT_EQ(r.Body["result"]["from"]["is_bot"], true);
        } else {
            EXPECT_EQ(r.Body["ok"], false);
            EXPECT_EQ(r.Body["error_code"], c.Status);
            EXPECT_EQ(r.Body["description"], c.Expected) << name;
        }
    }
    // Without parse_mode the marks are text; the person's chat shows only what was accepted.
    const Reply plain = Bot("sendMessage", {{"chat_id", std::to_string(kAna)}, {"text", "*a"}});
    // Sent without parse_mode, so "*" is kept as text and no entity is made.
    EXPECT_EQ(plain.Body["result"]["text"], "*a");
    const Reply chat = Chat(kAna);
    ASSERT_EQ(chat.Status, 200);
    // Refused messages never reach the person's chat, so only accepted ones are counted.
    EXPECT_EQ(chat.Body["result"].size(), 1u + 5u + 1u); // "oi", five accepted, the plain one
}

TEST_F(DemoBotApiTest, LongPollWaitsForAnUpdateOrItsTimeout)
{
    // With nothing queued, a one-second poll must return an empty result after about a second. The
    // 900 ms bound leaves room for timer slack.
    auto start = std::chrono::steady_clock::now();
    Reply empty = Bot("getUpdates", {{"timeout", "1"}});
    EXPECT_EQ(empty.Status, 200);
    EXPECT_TRUE(empty.Body["result"].empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);

    // A message written while the poll waits ends the wait with it.
    auto poll = std::async(std::launch::async, [this] {
        // The poll runs on its own thread with its own client, so the fixture's Client stays free
        // for Say() while the poll is held open.
        httplib::Client own("127.0.0.1", Api.Port());
        own.set_read_timeout(60, 0);
        httplib::MultipartFormDataItems items{{"timeout", "30", "", ""}};
        return Of(own.Post(("/bot" + kToken + "/getUpdates").c_str(), items));
    });
    // Gives the poll time to reach the server and start waiting before the message is written.
    std::this_thread::sleep_for(200ms);
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(Say(kAna, "1001").Status, 200);
    ASSERT_EQ(poll.wait_for(10s), std::future_status::ready);
    const Reply got = poll.get();
    // Well under the poll's 30 s timeout, so the wait was ended by the message and not by the
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ASSERT_EQ(got.Body["result"].size(), 1u);
    EXPECT_EQ(got.Body["result"][0]["message"]["text"], "1001");
}

// The first poll uses a GET with the timeout in the query string, and the second uses a form POST.
// Both forms are accepted.
TEST_F(DemoBotApiTest, ANewerPollEndsAWaitingOneWithConflict)
{
    auto first = std::async(std::launch::async, [this] {
        httplib::Client own("127.0.0.1", Api.Port());
        own.set_read_timeout(60, 0);
        return Of(own.Get(("/bot" + kToken + "/getUpdates?timeout=30").c_str()));
    });
    // Lets the first poll start waiting, so that the second one finds it there to end.
    std::this_thread::sleep_for(300ms);
    const Reply second = Bot("getUpdates", {{"timeout", "0"}});
    EXPECT_EQ(second.Status, 200);
    // The second poll returns at once because its timeout is 0. The first must end soon after with
    // 409, not after its own 30 s.
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
    const Reply ended = first.get();
    EXPECT_EQ(ended.Status, 409);
    EXPECT_EQ(ended.Body["description"],
              "Conflict: terminated by other getUpdates request; make sure that only one bot instance is running");
}

TEST_F(DemoBotApiTest, RefusalsOfTheService)
{
    // A token that does not match is refused before the method is looked at.
    EXPECT_EQ(Bot("getMe", {}, "4242:wrong").Status, 401);
    EXPECT_EQ(Bot("getMe", {}, "4242:wrong").Body["description"], "Unauthorized");
    EXPECT_EQ(Bot("noSuchMethod").Status, 404);
    // Nobody has written yet: the bot cannot start a conversation.
    const Reply nobody = Bot("sendMessage", {{"chat_id", std::to_string(kDiego)}, {"text", "oi"}});
    EXPECT_EQ(nobody.Status, 400);
    EXPECT_EQ(nobody.Body["description"], "Bad Request: chat not found");
    // 99 is not one of the demo's people, so no chat exists for it either.
    EXPECT_EQ(Bot("sendMessage", {{"chat_id", "99"}, {"text", "oi"}}).Body["description"], "Bad Request: chat not found");
    EXPECT_EQ(Bot("getFile", {{"file_id", "AgAD"}}).Body["description"], "Bad Request: invalid file_id");
    // An id that no button press produced is refused.
    EXPECT_EQ(Bot("answerCallbackQuery", {{"callback_query_id", "1"}}).Status, 400);
    // Only the demo's people write through the user side.
    EXPECT_EQ(Of(Client.Post("/demo/send", R"({"user_id":1,"text":"oi"})", "application/json")).Status, 404);
    // Text made only of spaces is refused, like an empty message.
    EXPECT_EQ(Say(kAna, "  ").Status, 400);
}

TEST_F(DemoBotApiTest, GetMeAndTheCommandMenu)
{
    const Reply me = Bot("getMe");
    EXPECT_EQ(me.Body["result"]["id"], 4242);
    EXPECT_EQ(me.Body["result"]["is_bot"], true);

    // The command list starts empty. Setting it and then reading with an empty language_code
    // returns the same list, and deleting it empties the list again.
    EXPECT_EQ(Bot("getMyCommands").Body["result"], json::array());
    const json commands = json::array({{{"command", "sequencia"}, {"description", "Consultar uma venda"}}});
    EXPECT_EQ(Bot("setMyCommands", {{"commands", commands.dump()}}).Body["result"], true);
    EXPECT_EQ(Bot("getMyCommands", {{"language_code", ""}}).Body["result"], commands);
    // Another scope has its own list.
    EXPECT_EQ(Bot("getMyCommands", {{"scope", R"({"type":"all_private_chats"})"}}).Body["result"], json::array());
    EXPECT_EQ(Bot("deleteMyCommands", {{"language_code", ""}}).Body["result"], true);
    EXPECT_EQ(Bot("getMyCommands", {{"language_code", ""}}).Body["result"], json::array());

    // Each value breaks the list in a different way: an unusual command name, an empty
    // description, and text that is not JSON. Each is refused with 400.
    for (const char* bad : {R"([{"command":"Sequência","description":"x y z"}])", R"([{"command":"ok","description":""}])", "nada"})
        EXPECT_EQ(Bot("setMyCommands", {{"commands", bad}}).Status, 400) << bad;
}

TEST_F(DemoBotApiTest, PressingAnInlineButtonReachesTheBotAndItsAnswerThePerson)
{
    ASSERT_EQ(Say(kAna, "oi").Status, 200);
    // One row holding one button whose callback_data is "#1". The reply must echo this markup
    // unchanged.
    const json markup{{"inline_keyboard", json::array({json::array({{{"text", "Consultar"}, {"callback_data", "#1"}}})})}};
    const Reply sent = Bot("sendMessage", {{"chat_id", std::to_string(kAna)}, {"text", "Menu"}, {"reply_markup", markup.dump()}});
    ASSERT_EQ(sent.Status, 200) << sent.Body.dump();
    const std::int64_t messageId = sent.Body["result"]["message_id"];
    EXPECT_EQ(sent.Body["result"]["reply_markup"], markup);

    const auto press = [&](const std::string& AData) {
        return Of(Client.Post("/demo/press", json{{"user_id", kAna}, {"message_id", messageId}, {"data", AData}}.dump(),
                              "application/json"));
    };
    // "#2" matches no button on that message, so the press is refused before any update is made.
    EXPECT_EQ(press("#2").Status, 400); // no such button
    const Reply pressed = press("#1");
    ASSERT_EQ(pressed.Status, 200) << pressed.Body.dump();
    const std::string queryId = pressed.Body["result"]["callback_query_id"];

    // Ana's "oi" was queued first, so the press is the last update.
    const Reply updates = Bot("getUpdates");
    const json& query = updates.Body["result"].back()["callback_query"];
    EXPECT_EQ(query["id"], queryId);
    EXPECT_EQ(query["data"], "#1");
    EXPECT_EQ(query["from"]["id"], kAna);
    EXPECT_EQ(query["message"]["message_id"], messageId);

    EXPECT_EQ(Bot("answerCallbackQuery", {{"callback_query_id", queryId}, {"text", "Digite uma sequencia:"}}).Status, 200);
    // A query can be answered once. The second answer is refused even without text.
    EXPECT_EQ(Bot("answerCallbackQuery", {{"callback_query_id", queryId}}).Status, 400); // answered once only
    const Reply chat = Chat(kAna);
    // The answer's text shows up in the person's chat as its own kind of entry, after the bot's
    // message.
    EXPECT_EQ(chat.Body["result"].back()["kind"], "callback_answer");
    EXPECT_EQ(chat.Body["result"].back()["text"], "Digite uma sequencia:");
}

TEST_F(DemoBotApiTest, TheChatWindowReadsOnlyWhatIsNew)
{
    ASSERT_EQ(Say(kAna, "1001").Status, 200);
    ASSERT_EQ(Bot("sendMessage", {{"chat_id", std::to_string(kAna)}, {"text", "*ok*"}, {"parse_mode", "Markdown"}}).Status, 200);
    const Reply all = Chat(kAna);
    ASSERT_EQ(all.Body["result"].size(), 2u);
    // Each chat entry carries a "seq". Asking for entries after the first one's seq leaves only
    // the bot's reply.
    const std::int64_t first = all.Body["result"][0]["seq"];
    const Reply after = Chat(kAna, first);
    ASSERT_EQ(after.Body["result"].size(), 1u);
    // The chat shows the bot's reply as accepted: "*ok*" becomes "ok" with a bold entity.
    EXPECT_EQ(after.Body["result"][0]["message"]["text"], "ok");
    // Another person's chat is their own.
    EXPECT_TRUE(Chat(kDiego).Body["result"].empty());
    // A JSON body works as well as a form, as on the service.
    const Reply viaJson = Of(Client.Post(("/bot" + kToken + "/sendMessage").c_str(),
                                         json{{"chat_id", kAna}, {"text", "_x_"}, {"parse_mode", "Markdown"}}.dump(),
                                         "application/json"));
    // A JSON body is read like a form, and its parse_mode still applies: "_x_" becomes italic.
    EXPECT_EQ(viaJson.Body["result"]["entities"][0]["type"], "italic");
}

} // namespace
