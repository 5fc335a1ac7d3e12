/*
 * Tests of the conversation manager run against a fake Bot API server. Updates arrive in one of
 * two ways: Receive hands them to ParseResponse on the test thread, or the manager's polling
 * thread fetches them after Start. The fixture wires together the bot, the fake server, a manual
 * clock and an OnMessage hook. That hook logs each message with the state of the current
 * conversation and the thread it ran on, so each test compares log lines, conversation lists and
 * sent replies against expected sequences. Time moves only when a test sets or advances the clock,
 * which keeps idle limits and promotions repeatable.
 */
#include "HttpSeam.SystemNet.HttpClient.h"
#include "ReceiverTestSupport.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Bot.Manager.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Types.Impl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <thread>

using namespace rt;

namespace {

// Indexes the name table by the enum's integer value, so the entries have to stay in the same
// order as the enumerators for a state to print under its own name.
const char* StateName(TtdSituacaoAtendimento AState)
{
    static constexpr const char* kNames[] = {"saIndefinido", "saNova",       "saEmAtendimento", "saEmEspera",
                                             "saInativa",    "saFinalizada", "saEmFila"};
    return kNames[static_cast<int>(AState)];
}

// Every time built here falls on one fixed day, and ADay only moves a case onto a following day.
// The idle test uses this to cross midnight.
TDateTime At(int AHour, int AMinute, int ASecond, int ADay = 5)
{
    return TDateTime::FromParts(2024, 3, ADay, AHour, AMinute, ASecond);
}

// A manager on the fake server with a settable clock (10:00:00). Updates are given with Receive
// (dispatched on the test thread, as a poll would) or polled after Start. OnMessage writes
// "m<message id> <state of Conversa>" to the log, and runs onMessage after that.
class ManagerTest : public ::testing::Test {
protected:
    // Installs a catch-all answer on the pending-update fake for getFile only. Each file id gets
    // back a file_path computed by PathOf, so the download links the manager sends can be
    // predicted exactly. Returning nullopt declines every other bot method.
    ManagerTest()
    {
        pending.SetOther([this](const FakeRequest& r) -> std::optional<FakeAnswer> {
            if (r.BotMethod != "getFile")
                return std::nullopt;
            const std::string id = r.Field("file_id");
            return FakeAnswer::Ok(R"({"file_id":")" + id + R"(","file_path":")" + PathOf(id) + R"("})");
        });
        // The bot is fully set up (token, HTTP core, the fake's API URL) before the manager is
        // given it. Every request the manager causes then reaches api, where tests read it back.
        bot.SetToken(kToken);
        bot.SetHttpCore(std::make_shared<TcuHttpClientSysNet>());
        bot.SetUrlAPI(api.UrlAPI());
        manager.SetBot(&bot);
        // The manager shares the fixture's clock, so clock->Set moves the time seen by
        // conversations, the sweep and the watcher thread together.
        manager.SetClock(clock);
        manager.SetPollingInterval(5);
        manager.SetWatcherInterval(5);
        // The hook reads Conversa at the moment the event is raised, so each log line shows the
        // state the manager gave the conversation before calling out. It also records whether it
        // ran on the test thread, then runs the per-test onMessage, letting a test change the
        // conversation after its line is logged.
        manager.OnMessage = [this](TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdMessage>& AMessage) {
            EXPECT_EQ(ASender, &manager);
            const TTelegramChat* c = manager.Conversa();
            log.Add("m" + std::to_string(AMessage->MessageId()) + " " + (c ? StateName(c->Situacao()) : "none"));
            threads.Add(std::this_thread::get_id() == testThread ? "test" : "other");
            if (onMessage)
                onMessage(AMessage);
        };
    }

    // Only the id "d1" gets a document path. Any other id, for example "p2", becomes
    // "photos/p2.jpg".
    static std::string PathOf(const std::string& AFileId)
    {
        return AFileId == "d1" ? "documents/file_5.pdf" : "photos/" + AFileId + ".jpg";
    }
    // Builds the link the manager is expected to send: base URL, then "/file/bot" and the token,
    // then the path from PathOf. For "p0" it ends in "/photos/p0.jpg".
    std::string FileUrl(const std::string& AFileId) const
    {
        return api.BaseUrl() + "/file/bot" + kToken + "/" + PathOf(AFileId);
    }

    std::string Update(const std::string& AKind, const std::string& AObject)
    {
        // update_id values come from one counter per fixture, starting at 1, so updates built here
        // are consecutive and never repeat within a test.
        return UpdateJson(nextUpdate++, AKind, AObject);
    }
    // A message of AFrom, in its private chat unless AChat is given.
    std::string Text(std::int64_t AMessageId, const User& AFrom, const std::string& AText,
                     const std::string& AExtra = {}, std::optional<std::int64_t> AChat = {})
    {
        // Without AChat the message lands in the sender's private chat, whose id equals the user
        // id. Group tests pass a negative chat id instead.
        return Update("message", MessageJson(AMessageId, AChat.value_or(AFrom.id), AFrom, AText, AExtra));
    }
    // Parsing happens synchronously on the test thread, so by the time Receive returns every
    // handler, reply and state change for these updates has already happened.
    void Receive(const std::vector<std::string>& AUpdates) { manager.ParseResponse(ArrayJson(AUpdates)); }

    // chat_id and text of every reply sent.
    std::vector<std::pair<std::string, std::string>> Replies() const
    {
        // Besides collecting replies, this checks that each sendMessage asked for Markdown, so
        // every test that reads replies also checks the parse mode.
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : api.RequestsFor("sendMessage")) {
            EXPECT_EQ(r.Field("parse_mode"), "Markdown");
            out.emplace_back(r.Field("chat_id"), r.Field("text"));
        }
        return out;
    }

    std::vector<std::string> States() const
    {
        // The lock is taken because the polling or watcher thread may be changing the list. The
        // result is "chatId state" in the manager's own order, and it is empty when no list exists
        // yet or after Stop cleared it.
        auto lock = manager.LockConversas();
        std::vector<std::string> out;
        if (manager.Conversas())
            for (const auto& c : *manager.Conversas())
                out.push_back(std::to_string(c->IdChat()) + " " + StateName(c->Situacao()));
        return out;
    }

    // Captured while the fixture is being constructed, which happens on the thread that runs the
    // test body. The OnMessage hook compares against it.
    const std::thread::id testThread = std::this_thread::get_id();
    std::int64_t nextUpdate = 1;
    FakeBotApi api;
    // Built from api, so it has to be declared after api for api to exist when pending is
    // constructed.
    PendingUpdates pending{api};
    // Starts at 10:00:00, the time that every expected last-interaction value and idle limit in
    // these tests counts from.
    std::shared_ptr<TManualClock> clock = std::make_shared<TManualClock>(At(10, 0, 0));
    EventLog log;
    // Holds one "test" or "other" entry per OnMessage call, in step with log.
    EventLog threads;
    std::function<void(const std::shared_ptr<ItdMessage>&)> onMessage;
    // Members are destroyed in reverse order, so manager goes before bot and both go before the
    // fake server they talk to.
    TTelegramBot bot;
    TTelegramBotManager manager;
};

// Returns a fragment that begins with a comma so it can be appended as a message's extra members.
// Each entity covers offset 0, length 1. For {"url","hashtag"} it gives
// ,"entities":[{"type":"url",…},{"type":"hashtag",…}].
std::string Entities(const std::vector<std::string>& ATypes)
{
    std::string json = R"(,"entities":[)";
    for (std::size_t i = 0; i < ATypes.size(); ++i)
        json += std::string(i ? "," : "") + R"({"type":")" + ATypes[i] + R"(","offset":0,"length":1})";
    return json + "]";
}

} // namespace

TEST_F(ManagerTest, PlacesAreLimitedAndTheOthersWait)
{
    // Five places for six private chats. The sixth, from user 6, is expected to be held waiting
    // rather than refused.
    manager.SetSimultaneos(5);
    std::vector<std::string> updates;
    for (int user = 1; user <= 6; ++user)
        updates.push_back(Text(user, Person(user), "oi"));
    Receive(updates);

    EXPECT_EQ(States(), (std::vector<std::string>{"1 saNova", "2 saNova", "3 saNova", "4 saNova", "5 saNova",
                                                  "6 saEmEspera"}));
    // The waiting chat still reaches the application, and is told nothing.
    EXPECT_EQ(log.Lines().back(), "m6 saEmEspera");
    // No sendMessage at all: "oi" carries no entity, and the waiting chat gets no notice.
    EXPECT_EQ(api.RequestsFor("sendMessage").size(), 0u);
    auto lock = manager.LockConversas();
    // After Receive, Conversa still points at the last chat handled. Its idle time is 0 and its
    // last interaction is the clock time, because the message just arrived.
    EXPECT_EQ(manager.Conversa()->IdChat(), 6);
    EXPECT_EQ(manager.Conversa()->TempoInatividade(), 0);
    EXPECT_EQ(manager.Conversa()->UltimaIteracao().ToIsoText(), "2024-03-05 10:00:00");
}

TEST_F(ManagerTest, AdministratorPasswordOpensAServedConversationWhenNoPlaceIsFree)
{
    // One row per case: the administrator password set, the text sent, and the state and user type
    // expected for that chat.
    struct Case {
        std::string senha;
        std::string text;
        const char* state;
        TtdTipoUsuario tipo;
    } cases[] = {
        {"", "segredo", "saEmEspera", TtdTipoUsuario::tpCliente},
        {"segredo", "segredo", "saNova", TtdTipoUsuario::tpAdm},
        {"segredo", "SEGREDO", "saEmEspera", TtdTipoUsuario::tpCliente},
        {"segredo", "oi", "saEmEspera", TtdTipoUsuario::tpCliente},
    };
    // Each case uses a fresh user and chat (101, 102, ...), so earlier cases cannot affect the
    // lookup. Only an exact, case-sensitive match of a non-empty password opens a served admin
    // conversation.
    std::int64_t user = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.senha + "/" + c.text);
        manager.SetSenhaADM(c.senha); // Simultaneos stays 0: every other conversation waits
        ++user;
        Receive({Text(user, Person(user), c.text)});
        auto lock = manager.LockConversas();
        // BuscarConversa looks chats up by the decimal text of their id.
        ASSERT_NE(manager.BuscarConversa(std::to_string(user)), nullptr);
        EXPECT_STREQ(StateName(manager.BuscarConversa(std::to_string(user))->Situacao()), c.state);
        EXPECT_EQ(manager.BuscarConversa(std::to_string(user))->TipoUsuario(), c.tipo);
    }
}

TEST_F(ManagerTest, ClosingByTheApplicationRaisesTheLastMessageAgainAndPromotesTheFirstWaiting)
{
    // One place only. The hook below plays the application closing its conversation when the
    // client says "tchau".
    manager.SetSimultaneos(1);
    onMessage = [this](const std::shared_ptr<ItdMessage>& AMessage) {
        if (AMessage->Text() == "tchau")
            manager.Conversa()->SetSituacao(TtdSituacaoAtendimento::saFinalizada);
    };
    Receive({Text(1, Person(1), "oi"), Text(2, Person(2), "oi"), Text(3, Person(3), "oi")});
    EXPECT_EQ(States(), (std::vector<std::string>{"1 saNova", "2 saEmEspera", "3 saEmEspera"}));

    // One minute later, so the promoted chat's last interaction can be told apart from the time it
    // started waiting.
    clock->Set(At(10, 1, 0));
    Receive({Text(4, Person(1), "tchau")});

    // Inside the handler's own call: the closing raises m4 again (the handler sees it closing and
    // sets the same state, which changes nothing), then the oldest waiting one is served.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"m1 saNova", "m2 saEmEspera", "m3 saEmEspera", "m4 saNova",
                                                     "m4 saFinalizada", "m2 saNova"}));
    // Chat 1 is gone. Chat 2, the oldest waiting, is served, and chat 3 keeps waiting.
    EXPECT_EQ(States(), (std::vector<std::string>{"2 saNova", "3 saEmEspera"}));
    auto lock = manager.LockConversas();
    ASSERT_NE(manager.Conversa(), nullptr);
    EXPECT_EQ(manager.Conversa()->IdChat(), 2);
    EXPECT_EQ(manager.Conversa()->UltimaIteracao().ToIsoText(), "2024-03-05 10:01:00"); // its clock restarted
}

TEST_F(ManagerTest, IdleConversationClosesOnlyAfterItsLimit)
{
    // Each case gives the last message time, a time exactly at the two-minute limit when the chat
    // must still be open, and one second past it when it must be closed.
    struct Case {
        const char* name;
        TDateTime last, stillOpen, closed;
    } cases[] = {
        {"same day", At(10, 0, 0), At(10, 2, 0), At(10, 2, 1)},
        {"across midnight", At(23, 59, 30), At(0, 1, 30, 6), At(0, 1, 31, 6)},
    };
    std::int64_t user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are repeated on each pass so that every case starts from the same limit and
        // places.
        manager.SetTempoInatividade(2);
        manager.SetSimultaneos(5);
        clock->Set(c.last);
        ++user;
        Receive({Text(user, Person(user), "oi")});
        // Taken after the message is logged, so exactly one more line, the closing raised by the
        // sweep, is expected afterwards.
        const std::size_t before = log.Lines().size();

        clock->Set(c.stillOpen);
        // SweepConversations does synchronously what the watcher thread does, with no thread
        // started.
        manager.SweepConversations();
        EXPECT_NE(manager.BuscarConversa(std::to_string(user)), nullptr);

        clock->Set(c.closed);
        manager.SweepConversations();
        EXPECT_EQ(manager.BuscarConversa(std::to_string(user)), nullptr);
        ASSERT_EQ(log.Lines().size(), before + 1);
        EXPECT_EQ(log.Lines().back(), "m" + std::to_string(user) + " saInativa");
    }
}

TEST_F(ManagerTest, MessageAfterTheLimitClosesTheOldConversationOnceAndOpensANewOne)
{
    // Limit of 2 minutes. The second message comes 5 minutes later, so the old conversation is
    // past its limit when it arrives.
    manager.SetTempoInatividade(2);
    manager.SetSimultaneos(5);
    Receive({Text(1, Person(7), "oi")});
    clock->Set(At(10, 5, 0));
    // The url entity makes the new message draw one automatic reply, which counts the replies
    // sent.
    Receive({Text(2, Person(7), "https://example.com", Entities({"url"}))});

    // The old conversation is closed with its last message raised once as inactive, and then the
    // new message opens a fresh one for the same chat.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"m1 saNova", "m1 saInativa", "m2 saNova"}));
    EXPECT_EQ(States(), std::vector<std::string>{"7 saNova"});
    EXPECT_EQ(Replies().size(), 1u); // the new message's reply, once
    auto lock = manager.LockConversas();
    // The new conversation's ID is the id of the message that opened it, "2", not that of the old
    // one.
    EXPECT_EQ(manager.Conversa()->ID(), "2");
    EXPECT_EQ(manager.Conversa()->UltimaIteracao().ToIsoText(), "2024-03-05 10:05:00");
}

TEST_F(ManagerTest, GroupChatSharesOneConversationAndRepliesGoToEachSender)
{
    manager.SetSimultaneos(5);
    // A negative id stands for a group chat, shared by both senders below.
    const std::int64_t group = -1001;
    Receive({Text(1, Person(11, "Bia", "Lima"), "#promo", Entities({"hashtag"}), group),
             Text(2, Person(12, "Caio", "Reis"), "a@b.c", Entities({"email"}), group)});

    EXPECT_EQ(States(), std::vector<std::string>{"-1001 saNova"});
    auto lock = manager.LockConversas();
    // The group conversation takes its client id and name from the latest sender, user 12.
    EXPECT_EQ(manager.Conversa()->IdCliente(), 12);
    EXPECT_EQ(manager.Conversa()->Nome(), "Caio Reis");
    // Replies go to each sender's own user id rather than to the group, each addressed by name.
    EXPECT_EQ(Replies(), (std::vector<std::pair<std::string, std::string>>{
                             {"11", "Olá Bia Lima, percebi que você me marcou com # na conversa!"},
                             {"12", "Olá Caio Reis, recebi seu email aqui!"}}));
}

TEST_F(ManagerTest, FirstKnownEntityDecidesTheReply)
{
    struct Case {
        std::vector<std::string> entities;
        // Entities are listed in message order, and the first one the manager knows decides the
        // reply. For {"url","hashtag"} the url wins. For {"bold","email"} bold is skipped and
        // email answers. mention and bot_command draw no reply.
        std::string reply; // empty: none
    } cases[] = {
        {{"url", "hashtag"}, "Olá Ana Silva, percebi que você me mandou um link!"},
        {{"bold", "email"}, "Olá Ana Silva, recebi seu email aqui!"},
        {{"mention"}, ""},
        {{"bot_command"}, ""},
        {{"cashtag"}, "Ana Silva, Não me lembro de estar te devendo nada! kkkkkkkkk."},
        {{"spoiler"}, "Ana Silva, qual o motivo desse segredo?"},
        {{"phone_number"}, "Olá Ana Silva, recebi seu número telefonico aqui!"},
        {{"text_link"}, "Olá Ana Silva, percebi que você me mandou um texto com link!"},
        {{"text_mention"}, "Olá Ana Silva, percebi que você me marcou na conversa!"},
    };
    std::int64_t message = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entities.front());
        // Cleared per case so that Replies() holds only this message's answer.
        api.ClearRequests();
        Receive({Text(++message, Person(5), "x", Entities(c.entities))});
        const auto replies = Replies();
        if (c.reply.empty()) {
            EXPECT_TRUE(replies.empty());
            continue;
        }
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], std::make_pair(std::string("5"), c.reply));
        // Every other option off.
        EXPECT_EQ(api.RequestsFor("sendMessage")[0].FieldNames(),
                  (std::vector<std::string>{"chat_id", "text", "parse_mode", "disable_web_page_preview",
                                            "disable_notification"}));
    }
}

TEST_F(ManagerTest, UserNameRule)
{
    // Name rule: first and last name joined by a space, even when the last name is empty ("Xy ").
    // A one-letter first name gives way to the user name, or to "User <id>" when there is none.
    // The "É" case shows the letter is counted as a character, not by bytes.
    struct Case {
        User user;
        std::string expected;
    } cases[] = {
        {Person(1, "Xy", "Zw"), "Xy Zw"},
        {Person(1, "Xy", ""), "Xy "},
        {Person(1, "X", "", "xyz_1"), "xyz_1"},
        {Person(77, "X", "", ""), "User 77"},
        {Person(78, "É", "", "eva"), "eva"}, // one letter, two bytes
    };
    for (const auto& c : cases) {
        // GetUserName is static, so a bare message built from JSON is enough and no manager state
        // is involved.
        auto message = std::make_shared<TtdMessage>(MessageJson(1, c.user.id, c.user, "oi"));
        EXPECT_EQ(TTelegramBotManager::GetUserName(message), c.expected);
    }
}

TEST_F(ManagerTest, DownloadLinksOnlyWhenTurnedOn)
{
    // Three sizes of one photo, smallest first.
    const std::string photo =
        R"(,"photo":[{"file_id":"p0","file_unique_id":"u0","width":90,"height":90},)"
        R"({"file_id":"p1","file_unique_id":"u1","width":320,"height":320},)"
        R"({"file_id":"p2","file_unique_id":"u2","width":800,"height":800}])";
    const std::string document = R"(,"document":{"file_id":"d1","file_unique_id":"ud1","file_name":"n.pdf"})";
    manager.SetSimultaneos(5);

    Receive({Text(1, Person(3), "", photo), Text(2, Person(3), "", document)});
    // With links off, neither photos nor documents cause a single request to the fake, not even
    // getFile.
    EXPECT_EQ(api.RequestCount(), 0u); // no getFile, no link
    {
        auto lock = manager.LockConversas();
        EXPECT_EQ(manager.Conversa()->ArquivoRecebido(), "");
    }

    manager.SetSendDownloadLinks(true);
    Receive({Text(3, Person(3), "", photo)});
    // One getFile per photo size. The link labels come from the size's position: Thumbs0,
    // Photo_Low1, Photo_Mid2.
    EXPECT_EQ(api.RequestsFor("getFile").size(), 3u);
    EXPECT_EQ(Replies(), (std::vector<std::pair<std::string, std::string>>{
                             {"3", "[Download Thumbs0](" + FileUrl("p0") + ")"},
                             {"3", "[Download Photo_Low1](" + FileUrl("p1") + ")"},
                             {"3", "[Download Photo_Mid2](" + FileUrl("p2") + ")"}}));
    {
        auto lock = manager.LockConversas();
        // The conversation keeps the link of the last size sent, here the largest.
        EXPECT_EQ(manager.Conversa()->ArquivoRecebido(), FileUrl("p2"));
    }

    // Clearing leaves only the document's requests for the next check.
    api.ClearRequests();
    Receive({Text(4, Person(3), "", document)});
    // A document's link is labelled with its file_path.
    EXPECT_EQ(Replies(), (std::vector<std::pair<std::string, std::string>>{
                             {"3", "[Download documents/file_5.pdf](" + FileUrl("d1") + ")"}}));
}

TEST_F(ManagerTest, LocationIsKeptUnlessACoordinateIsZero)
{
    manager.SetSimultaneos(5);
    Receive({Text(1, Person(3), "", R"(,"location":{"latitude":-23.5,"longitude":-46.25})"),
             Text(2, Person(3), "", R"(,"location":{"latitude":0,"longitude":-40})")});
    auto lock = manager.LockConversas();
    EXPECT_EQ(manager.Conversa()->Latitude(), -23.5f);
    EXPECT_EQ(manager.Conversa()->Longitude(), -46.25f);
    // Locations draw no reply and no file lookup.
    EXPECT_EQ(api.RequestCount(), 0u);
}

TEST_F(ManagerTest, CallbackQueryIsProcessedUnderItsChatAndRaisesOnlyItsEvent)
{
    manager.SetSimultaneos(5);
    std::vector<std::string> callbacks;
    // Reads Conversa inside the callback handler, so it shows which conversation was current while
    // the callback was raised.
    manager.OnCallbackQuery = [&](TTelegramAbstractComponent*, const std::shared_ptr<ItdCallbackQuery>& q) {
        callbacks.push_back(q->Data() + " in " + manager.Conversa()->Nome());
    };
    Receive({Text(1, Person(42), "oi")});
    // A callback whose attached message was written by user 999 in chat 42. The button was pressed
    // by user 42.
    Receive({Update("callback_query", R"({"id":"c1","from":)" + UserJson(Person(42)) + R"(,"data":"sim","message":)" +
                                          MessageJson(900, 42, Person(999, "Varnel", ""), "Confirma?") + "}")});

    // OnMessage is not raised for the callback; only the first message's line is in the log.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"m1 saNova"});
    // Nome comes from the attached message's author: first name plus a space, since the last name
    // is empty.
    EXPECT_EQ(callbacks, std::vector<std::string>{"sim in Varnel "});
    EXPECT_EQ(States(), std::vector<std::string>{"42 saNova"});
    auto lock = manager.LockConversas();
    // The conversation's client and text now come from the attached message, not from the presser.
    EXPECT_EQ(manager.Conversa()->IdCliente(), 999); // the bot wrote the message
    EXPECT_EQ(manager.Conversa()->TextoMSG(), "Confirma?");
}

TEST_F(ManagerTest, PollingThreadProcessesAndTheWatcherClosesAndPromotes)
{
    // One place and a 2-minute limit, so the watcher has something both to close and to promote.
    manager.SetSimultaneos(1);
    manager.SetTempoInatividade(2);
    std::vector<std::string> starts;
    manager.OnStart = [&](TTelegramAbstractComponent*) { starts.push_back("start"); };
    manager.OnStop = [&](TTelegramAbstractComponent*) { starts.push_back("stop"); };
    // Queued before Start, so the first poll takes both updates. Chat 1 is served and chat 2
    // waits.
    pending.Add(1, "message", MessageJson(1, 1, Person(1), "oi"));
    pending.Add(2, "message", MessageJson(2, 2, Person(2), "oi"));
    manager.Start();
    // WaitFor blocks until the line shows up, since the polling thread writes the log
    // asynchronously.
    ASSERT_TRUE(log.WaitFor("m2 saEmEspera"));

    clock->Set(At(10, 2, 0));
    // Chat 2 writes again at 10:02, refreshing its own idle time while it waits.
    pending.Add(3, "message", MessageJson(3, 2, Person(2), "ainda aqui"));
    ASSERT_TRUE(log.WaitFor("m3 saEmEspera"));
    // At 10:03 chat 1 has been idle 3 minutes, past the limit, while chat 2 has been idle 1. The
    // watcher closes chat 1 and serves chat 2, raising m3 again as served.
    clock->Set(At(10, 3, 0)); // chat 1 idle for 3 minutes, chat 2 for 1
    ASSERT_TRUE(log.WaitFor("m3 saNova"));
    manager.Stop();

    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"m1 saNova", "m2 saEmEspera", "m3 saEmEspera", "m1 saInativa", "m3 saNova"}));
    // No handler ran on the test thread; all of them ran on the manager's threads.
    EXPECT_EQ(threads.Count("test"), 0u);
    EXPECT_EQ(starts, (std::vector<std::string>{"start", "stop"}));
    // After Stop, neither the conversation list nor the current conversation is expected to
    // remain.
    EXPECT_EQ(manager.Conversas(), nullptr);
    EXPECT_EQ(manager.Conversa(), nullptr);

    // A restart goes on after the last update, with no conversation.
    manager.Start();
    // Waits for a poll that asks from offset 4, one past the last update handled, so a restart
    // does not fetch old updates again.
    ASSERT_TRUE(pending.WaitForPoll(4, pending.Offsets().size() + 1));
    {
        auto lock = manager.LockConversas();
        ASSERT_NE(manager.Conversas(), nullptr);
        EXPECT_TRUE(manager.Conversas()->empty());
    }
    manager.Stop();
}

TEST_F(ManagerTest, FailingHandlerKeepsTheConversationsThroughStopAndStart)
{
    manager.SetSimultaneos(5);
    // Message 1 makes the application handler throw, and this happens inside the polling thread.
    onMessage = [](const std::shared_ptr<ItdMessage>& m) {
        if (m->MessageId() == 1)
            throw Exception("falha no banco");
    };
    pending.Add(1, "message", MessageJson(1, 1, Person(1), "oi"));
    manager.Start();
    ASSERT_TRUE(log.WaitFor("m1 saNova"));
    // Waits for the polling thread to poll again after the throwing handler.
    ASSERT_TRUE(pending.WaitForPoll(0, 1));
    // Gives the polling thread time to go on. The manager is then checked as still active rather
    // than stopped by the exception.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(manager.IsActive());
    manager.Stop();
    // The conversation opened before the failure is still listed after Stop.
    EXPECT_EQ(States(), std::vector<std::string>{"1 saNova"});

    pending.Add(2, "message", MessageJson(2, 1, Person(1), "de novo"));
    manager.Start();
    ASSERT_TRUE(log.WaitFor("m2 saNova"));
    // After the restart, message 2 from the same user joins the existing conversation instead of
    // adding a second one.
    EXPECT_EQ(States(), std::vector<std::string>{"1 saNova"});
    manager.Stop();
}

TEST_F(ManagerTest, StopFromAHandlerOnTheWatcherDoesNotDeadlock)
{
    manager.SetSimultaneos(5);
    // One-minute limit, so moving the clock to 10:05 lets the watcher close the chat.
    manager.SetTempoInatividade(1);
    EventLog stops;
    manager.OnStop = [&](TTelegramAbstractComponent*) { stops.Add("stop"); };
    // When the closing is raised, with the conversation already inactive, the handler calls Stop
    // from inside the watcher's own call. The test then expects Stop to finish and OnStop to fire.
    onMessage = [this](const std::shared_ptr<ItdMessage>&) {
        if (manager.Conversa()->Situacao() == TtdSituacaoAtendimento::saInativa)
            manager.Stop();
    };
    pending.Add(1, "message", MessageJson(1, 1, Person(1), "oi"));
    manager.Start();
    ASSERT_TRUE(log.WaitFor("m1 saNova"));
    clock->Set(At(10, 5, 0));
    ASSERT_TRUE(stops.WaitFor("stop"));
    EXPECT_FALSE(manager.IsActive());
    // A second Stop on a stopped manager is expected to do nothing harmful.
    manager.Stop();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"m1 saNova", "m1 saInativa"}));
}

// Many chats, closings by time and by the application, promotions, against the polling and the
// watcher threads at once. VARNEL_SOAK_SECONDS makes it run longer (minutes under ThreadSanitizer).
TEST_F(ManagerTest, SoakWithSeveralChatsClosingsAndPromotions)
{
    const char* env = std::getenv("VARNEL_SOAK_SECONDS");
    // VARNEL_SOAK_SECONDS is read as whole seconds. Without it the run lasts 1.5 s.
    const auto duration = std::chrono::milliseconds(env ? std::atoi(env) * 1000 : 1500);
    // Three places and a one-minute limit, with both intervals at 1, so promotions, waiting and
    // idle closings all come up quickly.
    manager.SetSimultaneos(3);
    manager.SetTempoInatividade(1);
    manager.SetPollingInterval(1);
    manager.SetWatcherInterval(1);
    // No request is inspected in this test, so the fake is told to stop recording them.
    api.SetRecording(false);
    std::atomic<int> finalized{0};
    onMessage = [&](const std::shared_ptr<ItdMessage>& m) {
        auto* c = manager.Conversa();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->IdChat(), m->Chat()->ID());
        // Only a served ("saNova") conversation is closed by the application, so each counted
        // finalization is one the handler actually made.
        if (m->Text() == "tchau" && c->Situacao() == TtdSituacaoAtendimento::saNova) {
            c->SetSituacao(TtdSituacaoAtendimento::saFinalizada);
            ++finalized;
        }
    };
    manager.Start();

    // Fixed seed, so the users and texts sent repeat from run to run, though thread timing still
    // varies.
    std::mt19937 random(7);
    std::int64_t id = 0;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 5; ++i) {
            ++id;
            // Users 1 to 8, more than the 3 places, so some chats always have to wait. About one
            // message in four is "tchau".
            const std::int64_t user = 1 + static_cast<std::int64_t>(random() % 8);
            const char* text = random() % 4 == 0 ? "tchau" : "oi";
            pending.Add(id, "message", MessageJson(id, user, Person(user), text, Entities({"url"})));
        }
        // Advances 0 to 39 seconds per round. Against a one-minute limit, chats left alone for two
        // or more rounds go idle and close.
        clock->AdvanceSeconds(static_cast<std::int64_t>(random() % 40));
        {
            auto lock = manager.LockConversas(); // the window thread reading, as the console may
            if (manager.Conversas()) {
                for (const auto& c : *manager.Conversas()) {
                    // No listed conversation should ever be seen undefined while the threads are
                    // working.
                    EXPECT_NE(c->Situacao(), TtdSituacaoAtendimento::saIndefinido);
                }
            }
        }
        // Keeps the backlog small: the previous round has been polled.
        ASSERT_TRUE(pending.WaitForPoll(id + 1 - 5, 1, std::chrono::seconds(30)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Waits until the last update has been acknowledged, so that the offset checked below is
    // final.
    ASSERT_TRUE(pending.WaitForPoll(id + 1, 1, std::chrono::seconds(30)));
    EXPECT_TRUE(manager.IsActive());
    manager.Stop();
    EXPECT_FALSE(manager.IsActive());
    // The offset after Stop is one past the highest update id sent.
    EXPECT_EQ(manager.MessageOffset(), id + 1);
    EXPECT_GT(finalized.load(), 0);
    const auto lines = log.Lines();
    // More log lines than messages, because closings and promotions raise a conversation's last
    // message again.
    EXPECT_GT(lines.size(), static_cast<std::size_t>(id));
    const auto count = [&](const std::string& AState) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(AState) != std::string::npos; });
    };
    EXPECT_GT(count("saInativa"), 0);    // closed for idleness
    EXPECT_GT(count("saFinalizada"), 0); // closed by the application
    EXPECT_GT(count("saEmEspera"), 0);   // waited
    EXPECT_GT(threads.Count("other"), 0u);
}

TEST_F(ManagerTest, AutomaticReplyEscapesTheNameForMarkdown)
{
    struct Case {
        User user;
        std::string name; // as written in the reply
    } cases[] = {
        {Person(1, "Ana_Paula", "Silva"), "Ana\\_Paula Silva"},
        {Person(2, "Bia", "*Lima*"), "Bia \\*Lima\\*"},
        {Person(3, "`Caio`", ""), "\\`Caio\\` "},
        {Person(4, "[Dora]", "x"), "\\[Dora] x"},
        {Person(5, "E", "", "eva_maria"), "eva\\_maria"}, // the user name stands in for a short first name
    };
    manager.SetSimultaneos(5);
    // With the check on, the fake answers 400 to Markdown that leaves an entity open, so status
    // 200 below shows the escaped reply was accepted.
    api.SetMarkdownCheck(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.ClearRequests();
        Receive({Text(c.user.id, c.user, "https://x.y", Entities({"url"}))});
        EXPECT_EQ(Replies(), (std::vector<std::pair<std::string, std::string>>{
                                 {std::to_string(c.user.id), "Olá " + c.name + ", percebi que você me mandou um link!"}}));
        EXPECT_EQ(api.LastRequest().AnsweredStatus, 200);
    }
}

// What the tests above rely on: the fake refuses, as the Bot API does, Markdown that leaves an
// entity open.
TEST_F(ManagerTest, FakeBotApiRefusesMarkdownLeftOpen)
{
    struct Case {
        std::string text;
        int status;
    } cases[] = {
        {"Olá Ana_Paula, oi", 400}, {"Olá Ana\\_Paula, oi", 200}, {"a*b", 400},       {"*negrito* e _itálico_", 200},
        {"`x", 400},                {"```bloco```", 200},           {"[a", 400},        {"[link](http://x.y/a_b)", 200},
        {"\\[ok", 200},
        {"[link](http://x", 200}, // an address left open runs to the end of the text, as the Bot API reads it
    };
    api.SetMarkdownCheck(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bot.SendMessage(TtdUserLink(std::int64_t{1}), c.text, TtdParseMode::Markdown);
        EXPECT_EQ(api.LastRequest().AnsweredStatus, c.status);
    }
    // Turning the check off again is shown by the unescaped underscore being accepted.
    api.SetMarkdownCheck(false); // off: anything goes, as for every other test
    bot.SendMessage(TtdUserLink(std::int64_t{1}), "Olá Ana_Paula", TtdParseMode::Markdown);
    EXPECT_EQ(api.LastRequest().AnsweredStatus, 200);
}

// Whatever makes an automatic reply fail, it is logged and the message still reaches OnMessage;
// so do the messages after it.
TEST_F(ManagerTest, FailedAutomaticReplyIsLoggedAndTheMessageStillReachesOnMessage)
{
    struct Case {
        const char* name;
        FakeAnswer answer;
        // The hook throws only after recording the message, so errors is filled even when the
        // throw escapes the hook.
        std::function<void()> hookRaises; // what the logger's hook raises after recording (none: nothing)
    } cases[] = {
        {"refused by the Bot API", FakeAnswer::Error(400, "Bad Request: can't parse entities"), {}},
        {"refused, the hook aborting as the console's does",
         FakeAnswer::Error(400, "Bad Request: can't parse entities"), [] { throw EAbort(); }},
        {"connection broken off, the hook aborting", FakeAnswer::Drop(), [] { throw EAbort(); }},
        {"refused, the hook raising another error", FakeAnswer::Error(403, "Forbidden: bot was blocked by the user"),
         [] { throw std::runtime_error("hook failed"); }},
    };
    manager.SetSimultaneos(5);
    std::int64_t message = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errors;
        // A fresh logger per case, so errors and the hook belong to that case only.
        auto logger = std::make_shared<TTelegramExceptionManagerUI>();
        logger->OnLog = [&](TTelegramAbstractComponent*, TLogLevel ALevel, const std::string& AMsg, std::exception_ptr) {
            // Only Error and higher levels are collected, and only they trigger the hook's throw.
            if (ALevel >= TLogLevel::Error) {
                errors.push_back(AMsg);
                if (c.hookRaises)
                    c.hookRaises();
            }
        };
        bot.SetLogger(logger);
        const std::size_t before = log.Lines().size();
        // Every sendMessage in this case gets the failing answer.
        api.AnswerFor("sendMessage", c.answer);

        // The first message has a hashtag and draws a reply, which fails. The second, "123", has
        // no entity, so it draws no reply.
        const std::int64_t failing = ++message;
        const std::int64_t next = ++message;
        // Neither the failed reply nor the hook's exception may escape Receive, and both messages
        // must still reach OnMessage.
        ASSERT_NO_THROW(Receive({Text(failing, Person(8, "Ana_Paula"), "#x", Entities({"hashtag"})),
                                 Text(next, Person(8, "Ana_Paula"), "123")}));
        const auto lines = log.Lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
                  (std::vector<std::string>{"m" + std::to_string(failing) + " saNova",
                                            "m" + std::to_string(next) + " saNova"}));
        EXPECT_FALSE(errors.empty());
        // No logged error text may contain the bot token, which is part of every request URL.
        for (const auto& e : errors)
            EXPECT_EQ(e.find(kToken), std::string::npos) << e;
    }
}

TEST_F(ManagerTest, CallbackQueryRepliesGoToWhoPressedTheButton)
{
    manager.SetSimultaneos(5);
    manager.OnCallbackQuery = [](TTelegramAbstractComponent*, const std::shared_ptr<ItdCallbackQuery>&) {};
    User botUser = Person(999, "Varnel", "");
    // Marks the author of the attached message as a bot.
    botUser.bot = true;
    // The bot's own message, with a link in it, under which Ana_Paula (42) pressed a button.
    Receive({Update("callback_query", R"({"id":"c1","from":)" + UserJson(Person(42, "Ana_Paula")) +
                                          R"(,"data":"sim","message":)" +
                                          MessageJson(900, 42, botUser, "Veja https://x.y", Entities({"url"})) + "}")});

    // The url in the bot's own message still draws the link reply. It is sent to user 42, who
    // pressed the button, and their name is escaped for Markdown.
    EXPECT_EQ(Replies(), (std::vector<std::pair<std::string, std::string>>{
                             {"42", "Olá Ana\\_Paula Silva, percebi que você me mandou um link!"}}));
}

// The application closes the served conversation while two wait: the first one waited past its
// own limit, so it is closed (its last message raised as a closing) and the next one is served.
TEST_F(ManagerTest, WaitingConversationPastItsLimitIsClosedNotServed)
{
    // One place and a 2-minute limit. Chat 2 starts waiting at 10:00:00 and chat 3 at 10:01:30.
    manager.SetSimultaneos(1);
    manager.SetTempoInatividade(2);
    onMessage = [this](const std::shared_ptr<ItdMessage>& AMessage) {
        if (AMessage->Text() == "tchau")
            manager.Conversa()->SetSituacao(TtdSituacaoAtendimento::saFinalizada);
    };
    Receive({Text(1, Person(1), "oi"), Text(2, Person(2), "oi")});
    clock->Set(At(10, 1, 30));
    Receive({Text(3, Person(1), "ainda aqui"), Text(4, Person(3), "oi")});
    clock->Set(At(10, 2, 30)); // chat 2's limit (10:02:00) has passed, chat 3's (10:03:30) has not
    Receive({Text(5, Person(1), "tchau")});

    // When "tchau" closes chat 1, the oldest waiting chat 2 is found past its limit and closed as
    // inactive instead of served. Chat 3 is then served.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"m1 saNova", "m2 saEmEspera", "m3 saNova", "m4 saEmEspera",
                                                     "m5 saNova", "m5 saFinalizada", "m2 saInativa", "m4 saNova"}));
    EXPECT_EQ(States(), std::vector<std::string>{"3 saNova"});
    auto lock = manager.LockConversas();
    ASSERT_NE(manager.Conversa(), nullptr);
    EXPECT_EQ(manager.Conversa()->IdChat(), 3);
}
