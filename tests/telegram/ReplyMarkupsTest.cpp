// Keyboards and the bot command menu as they are sent to the Bot API.
#include "TTelegram.Types.Impl.h"
#include "TTelegram.Types.ReplyMarkups.h"
#include "TTelegram.Utils.Json.h"

#include <gtest/gtest.h>

namespace {

// Serializes through the IReplyMarkup reference, so every check sees the JSON the request layer
// would get from the interface, not from the concrete type's own members.
std::string send(const IReplyMarkup& markup)
{
    return TJsonUtils::ObjectToJString(&markup);
}

// ArrayCommandsToJString takes shared pointers, and a list of them may also hold null entries, as
// the list test shows.
std::shared_ptr<TtdBotCommand> command(const std::string& cmd, const std::string& desc)
{
    return std::make_shared<TtdBotCommand>(cmd, desc);
}

// Builds multi-byte inputs by concatenation, e.g. repeat("é", 32) gives 32 letters that take 64
// UTF-8 bytes.
std::string repeat(const std::string& piece, std::size_t times)
{
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// These are compared whole with EXPECT_STREQ, so they must match the thrown messages byte for
// byte, accents included.
const char* kCommandError = "Error : O número de caracteres do comando não pode ser superior a 32!";
const char* kDescriptionError =
    "Error : O número de caracteres da descrição não pode ser menor que 3 e maior que 256 caracteres!";

} // namespace

TEST(ReplyMarkups, InlineKeyboardOfOneRowIsSentUnderInlineKeyboard)
{
    const TtdInlineKeyboardMarkup markup(
        TtdInlineKeyboardRow{TtdInlineKeyboardButton("A", "A"), TtdInlineKeyboardButton("B", "B")});
    // Each button gets its text first and its callback_data second; the single row is still
    // wrapped in an outer array, giving [[...]].
    EXPECT_EQ(send(markup),
              R"({"inline_keyboard":[[{"text":"A","callback_data":"A"},{"text":"B","callback_data":"B"}]]})");
    // The request layer reaches the markup through the interface.
    const std::shared_ptr<IReplyMarkup> asInterface = std::make_shared<TtdInlineKeyboardMarkup>(markup);
    // Going through a shared_ptr to the interface must give the same text, and a null pointer
    // gives the JSON literal null instead of throwing.
    EXPECT_EQ(TJsonUtils::ObjectToJString(asInterface.get()), send(markup));
    EXPECT_EQ(TJsonUtils::ObjectToJString(nullptr), "null");
}

TEST(ReplyMarkups, InlineKeyboardRowsKeepTheirOrderAndAddRowAppends)
{
    TtdInlineKeyboardMarkup markup(std::vector<TtdInlineKeyboardRow>{
        {TtdInlineKeyboardButton("1")}, {TtdInlineKeyboardButton("2"), TtdInlineKeyboardButton("3")}});
    // AddRow appends after the rows given to the constructor: row 0 holds "1", row 1 holds "2" and
    // "3", row 2 holds "4".
    markup.AddRow({TtdInlineKeyboardButton("4")});
    ASSERT_EQ(markup.Keyboard().size(), 3u);
    EXPECT_EQ(markup.Keyboard()[0][0].Text(), "1");
    EXPECT_EQ(markup.Keyboard()[1][1].Text(), "3");
    EXPECT_EQ(markup.Keyboard()[2][0].Text(), "4");

    TtdInlineKeyboardButton full("Pagar");
    full.SetPay(true);
    full.SetUrl("https://example.org/?a=\"1\"");
    full.SetSwitchInlineQuery("q");
    full.SetSwitchInlineQueryCurrentChat("c");
    // The expected text fixes the field order (text, pay, url, then both switch fields), and the
    // quotes inside the URL come out escaped as \".
    EXPECT_EQ(send(TtdInlineKeyboardMarkup(TtdInlineKeyboardRow{full})),
              R"({"inline_keyboard":[[{"text":"Pagar","pay":true,"url":"https://example.org/?a=\"1\"",)"
              R"("switch_inline_query":"q","switch_inline_query_current_chat":"c"}]]})");
    // A markup with no rows sends inline_keyboard as null, not as an empty array.
    EXPECT_EQ(send(TtdInlineKeyboardMarkup()), R"({"inline_keyboard":null})");
}

TEST(ReplyMarkups, ReplyKeyboardSendsItsFlagsAndTextButtons)
{
    // The two flags after the row are resize_keyboard and then one_time_keyboard; selective
    // defaults to false and is still sent.
    TtdReplyKeyboardMarkup markup(TtdKeyboardRow{TtdKeyboardButton("Sim"), TtdKeyboardButton("Não")}, false, true);
    EXPECT_EQ(send(markup), R"({"resize_keyboard":false,"one_time_keyboard":true,"selective":false,)"
                            R"("keyboard":[[{"text":"Sim"},{"text":"N\u00e3o"}]]})");

    auto poll = std::make_shared<TtdKeyboardButtonPollType>("quiz");
    TtdReplyKeyboardMarkup more(true, false);
    // In this constructor the first flag is request_contact and the second request_location; a
    // false flag is left out of the JSON rather than sent as false.
    more.AddRow({TtdKeyboardButton("Contato", true, false), TtdKeyboardButton("Local", false, true)});
    more.AddRow({TtdKeyboardButton(poll, "Quiz")});
    more.SetSelective(true);
    more.SetInputFieldPlaceholder("Número da venda");
    EXPECT_TRUE(more.Selective());
    EXPECT_EQ(send(more),
              R"({"resize_keyboard":true,"one_time_keyboard":false,"selective":true,"keyboard":[)"
              R"([{"text":"Contato","request_contact":true},{"text":"Local","request_location":true}],)"
              R"([{"text":"Quiz","request_poll":{"type":"quiz"}}]],)"
              R"("input_field_placeholder":"N\u00famero da venda"})");

    // An empty row still counts as a row, so the size is 2; selective and the placeholder keep
    // their defaults of false and empty.
    const TtdReplyKeyboardMarkup fromRows(std::vector<TtdKeyboardRow>{{TtdKeyboardButton("a")}, {}}, true, true);
    EXPECT_EQ(fromRows.Keyboard().size(), 2u);
    EXPECT_FALSE(fromRows.Selective());
    EXPECT_EQ(fromRows.InputFieldPlaceholder(), "");
}

TEST(ReplyMarkups, DestroyingAMarkupDestroysItsButtonsButNotTheirPollType)
{
    auto poll = std::make_shared<TtdKeyboardButtonPollType>("regular");
    {
        TtdReplyKeyboardMarkup markup(false, false);
        markup.AddRow({TtdKeyboardButton(poll, "a"), TtdKeyboardButton(poll, "b")});
        markup.AddRow({TtdKeyboardButton(poll, "c"), TtdKeyboardButton(poll, "d")});
        // Five owners: the test's own pointer plus one per button, so each of the four buttons
        // shares the poll type rather than holding a copy.
        EXPECT_EQ(poll.use_count(), 5);
    }
    EXPECT_EQ(poll.use_count(), 1) << "the four buttons are gone, the poll type is still ours";
    EXPECT_EQ(poll->Type(), "regular");
}

TEST(BotCommands, CommandRecordBuildsEscapedJsonAndReadsItBack)
{
    const TtdBotCommand console("/sequencia", "Buscar sequência");
    EXPECT_EQ(console.JsonRaw(), R"({"command":"/sequencia","description":"Buscar sequência"})");
    EXPECT_EQ(console.Command(), "/sequencia");
    EXPECT_EQ(console.Description(), "Buscar sequência");

    // Quotes, backslashes and line breaks still give valid JSON that reads back unchanged.
    for (const std::string& text : {std::string("diz \"oi\""), std::string("c:\\temp\\"), std::string("a\nb\tc")}) {
        // Each text goes into both fields, so the round trip is checked for command and
        // description alike.
        const TtdBotCommand c("/x" + text, text);
        EXPECT_TRUE(c.HasJson()) << text;
        EXPECT_EQ(c.Command(), "/x" + text);
        EXPECT_EQ(c.Description(), text);
    }

    // Made from JSON (as getMyCommands answers), only the getters carry the values.
    const TtdBotCommand read(R"({"command":"ajuda","description":"Mostra a ajuda"})");
    // The command is read back as given, without a leading slash being added.
    EXPECT_EQ(read.Command(), "ajuda");
    EXPECT_EQ(read.Description(), "Mostra a ajuda");
}

TEST(BotCommands, CommandListIsCompactEscapedJson)
{
    // An empty list still gives a valid empty array.
    EXPECT_EQ(TJsonUtils::ArrayCommandsToJString({}), "[]");
    EXPECT_EQ(TJsonUtils::ArrayCommandsToJString({command("/sequencia", "Buscar sequência")}),
              R"([{"command":"/sequencia","description":"Buscar sequência"}])");
    // Null entries are skipped, leaving neither a gap nor a null in the array.
    EXPECT_EQ(TJsonUtils::ArrayCommandsToJString({command("/a", "one"), nullptr, command("/b", "two")}),
              R"([{"command":"/a","description":"one"},{"command":"/b","description":"two"}])");

    const std::string escaped = TJsonUtils::ArrayCommandsToJString({command("/q", "diz \"oi\" \\ fim")});
    EXPECT_EQ(escaped, R"([{"command":"/q","description":"diz \"oi\" \\ fim"}])");
    // Parsing the output back proves the escaping is valid JSON: the description returns with its
    // quotes and backslash intact.
    const auto parsed = TJson::parse(escaped);
    EXPECT_EQ(parsed[0]["description"], "diz \"oi\" \\ fim");
}

TEST(BotCommands, CommandListLimitsAreInclusiveAndCountedInUtf16Units)
{
    struct Case {
        const char* name;
        std::string cmd;
        std::string desc;
        const char* error; // nullptr: passes
    };
    // Limits traced: "/" plus 31 letters is 32 units and passes, one more fails; an empty command
    // fails on the command check before its two-unit description is looked at; descriptions pass
    // from 3 to 256 units inclusive; 32 letters "é" are 64 bytes but 32 units; the emoji is two
    // units, so 1 + 30 + 2 = 33 fails.
    const Case cases[] = {
        {"command of 32", "/" + std::string(31, 'a'), "abc", nullptr},
        {"command of 33", "/" + std::string(32, 'a'), "abc", kCommandError},
        {"empty command before a bad description", "", "x", kCommandError},
        {"description of 2", "/a", "ab", kDescriptionError},
        {"description of 3", "/a", "abc", nullptr},
        {"description of 256", "/a", std::string(256, 'd'), nullptr},
        {"description of 257", "/a", std::string(257, 'd'), kDescriptionError},
        {"32 accented letters are 32 units", repeat("é", 32), "abc", nullptr},
        {"three accented letters are enough", "/a", "ééé", nullptr},
        {"an emoji is two units", "/" + std::string(30, 'a') + "\xF0\x9F\x98\x80", "abc", kCommandError},
    };
    for (const auto& c : cases) {
        try {
            // The first entry always passes, so any exception must come from the case's own entry.
            const std::string text = TJsonUtils::ArrayCommandsToJString({command("/ok", "fine"), command(c.cmd, c.desc)});
            EXPECT_EQ(c.error, nullptr) << c.name << " passed: " << text;
        } catch (const Exception& e) {
            ASSERT_NE(c.error, nullptr) << c.name << " raised: " << e.what();
            EXPECT_STREQ(e.what(), c.error) << c.name;
        }
    }
}

TEST(BotCommands, ScopeTexts)
{
    // Each scope becomes an object holding only its type field, including the chat-specific
    // scopes.
    const std::pair<TtdBotCommandScope, const char*> cases[] = {
        {TtdBotCommandScope::BotCommandScopeDefault, R"({"type":"default"})"},
        {TtdBotCommandScope::BotCommandScopeAllPrivateChats, R"({"type":"all_private_chats"})"},
        {TtdBotCommandScope::BotCommandScopeAllGroupChats, R"({"type":"all_group_chats"})"},
        {TtdBotCommandScope::BotCommandScopeAllChatAdministrators, R"({"type":"all_chat_administrators"})"},
        {TtdBotCommandScope::BotCommandScopeChat, R"({"type":"chat"})"},
        {TtdBotCommandScope::BotCommandScopeChatAdministrators, R"({"type":"chat_administrators"})"},
        {TtdBotCommandScope::BotCommandScopeChatMember, R"({"type":"chat_member"})"},
    };
    for (const auto& [scope, text] : cases)
        EXPECT_EQ(TtdBotCommandScopeHelper::ToJsonObject(scope), text);
}
