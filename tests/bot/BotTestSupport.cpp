/*
 * Builds the harness for the bot logic tests: a console that records what the logic reports, JSON
 * builders for Bot API-shaped messages and callback queries, and a fixture that wires the logic to
 * a real demo database and a fake Bot API server. A test feeds messages in through Say, which
 * passes them to the logic's message handler. It then reads the logic's output back from two
 * places: the sendMessage requests the fake server recorded (Replies) and the bot tables, queried
 * on the same connection (RequestRows, RegisteredIds).
 */
#include "BotTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QSqlError>
#include <QSqlQuery>

#include <chrono>

using namespace std::chrono_literals;

// Replaces the memo rather than appending to it, so Memo holds only the latest sender followed by
// a newline.
void RecordingConsole::ShowSender(const QString& AId)
{
    // Every member locks FMutex, and each getter returns its value as it stood under the lock.
    std::lock_guard lock(FMutex);
    FMemo = AId + QLatin1Char('\n');
}

void RecordingConsole::SetErrors(const QString& AText)
{
    std::lock_guard lock(FMutex);
    FErrors = AText;
}

// The kind is ignored; only the text is kept, appended in call order.
void RecordingConsole::ShowMessage(const QString& AText, TMessageKind)
{
    std::lock_guard lock(FMutex);
    FMessages << AText;
}

QString RecordingConsole::Memo() const
{
    std::lock_guard lock(FMutex);
    return FMemo;
}

QString RecordingConsole::Errors() const
{
    std::lock_guard lock(FMutex);
    return FErrors;
}

QStringList RecordingConsole::Messages() const
{
    std::lock_guard lock(FMutex);
    return FMessages;
}

namespace {

// Only the id and bot flag vary; the first name is picked from the bot flag alone.
nlohmann::json user(std::int64_t AId, bool AIsBot)
{
    return {{"id", AId}, {"is_bot", AIsBot}, {"first_name", AIsBot ? "Varnel" : "Ana"}};
}

} // namespace

// The record is dumped to JSON text and handed to TtdMessage, so the logic receives the same
// structure a real update carries.
std::shared_ptr<ItdMessage> MakeMessage(std::int64_t AMessageId, std::int64_t AChatId, const std::string& AChatType,
                                        std::int64_t AFromId, const std::string& AText, bool AIsBot)
{
    nlohmann::json message = {{"message_id", AMessageId},
                              {"from", user(AFromId, AIsBot)},
                              {"chat", {{"id", AChatId}, {"type", AChatType}}},
                              {"date", 1710000000},
                              {"text", AText}};
    return std::make_shared<TtdMessage>(message.dump());
}

// The chat id equals the sender id with type private, and there is no text field, only a single
// photo size entry.
std::shared_ptr<ItdMessage> MakePhotoMessage(std::int64_t AMessageId, std::int64_t AFromId)
{
    nlohmann::json message = {
        {"message_id", AMessageId},
        {"from", user(AFromId, false)},
        {"chat", {{"id", AFromId}, {"type", "private"}}},
        {"date", 1710000000},
        {"photo", {{{"file_id", "AgAD"}, {"file_unique_id", "u1"}, {"width", 90}, {"height", 90}}}}};
    return std::make_shared<TtdMessage>(message.dump());
}

// Carries sender_chat instead of from, so no user sender is present; the supergroup chat reuses
// the channel's id.
std::shared_ptr<ItdMessage> MakeMessageWithoutSender(std::int64_t AMessageId, std::int64_t AChatId,
                                                     const std::string& AText)
{
    nlohmann::json message = {{"message_id", AMessageId},
                              {"sender_chat", {{"id", AChatId}, {"type", "channel"}}},
                              {"chat", {{"id", AChatId}, {"type", "supergroup"}}},
                              {"date", 1710000000},
                              {"text", AText}};
    return std::make_shared<TtdMessage>(message.dump());
}

// Only the presser and the data vary; the query id and the attached menu message (id 7, sent by
// bot user 999, in the presser's private chat) are fixed.
std::shared_ptr<ItdCallbackQuery> MakeCallbackQuery(std::int64_t AFromId, const std::string& AData)
{
    nlohmann::json query = {{"id", "4382"},
                            {"from", user(AFromId, false)},
                            {"message",
                             {{"message_id", 7},
                              {"from", user(999, true)},
                              {"chat", {{"id", AFromId}, {"type", "private"}}},
                              {"date", 1710000000},
                              {"text", "Menu"}}},
                            {"chat_instance", "-1"},
                            {"data", AData}};
    return std::make_shared<TtdCallbackQuery>(query.dump());
}

// The demo sales database (AVendas sales) and the bot's tables are generated in the temporary
// folder, then a connection is opened on "sqlite:" plus that folder.
BotFixture::BotFixture(int AVendas)
    : Http(std::make_shared<TcuHttpClientSysNet>()), Console(std::make_shared<RecordingConsole>())
{
    const QString folder = QString::fromStdString(Folder.path().string());
    BaseDemo::TOpcoes opcoes;
    opcoes.Vendas = AVendas;
    BaseDemo::Gerar(folder + QStringLiteral("/M5_Real.sqlite"), opcoes);
    BaseDemo::PrepararBaseBot(folder);
    Conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + folder, QString(), QString());
    EXPECT_TRUE(Conexao->Connected());

    Http->SetStallTimeout(5s);
    Bot.SetHttpCore(Http);
    Bot.SetUrlAPI(Api.UrlAPI());
    Bot.SetToken("123456:TEST-bot-token");
    // Every sendMessage call gets the same canned success answer, so the logic's replies do not
    // fail and each one stays recorded in Api for Replies.
    Api.Always("sendMessage", FakeAnswer::Ok(R"({"message_id":1,"date":1710000000,"chat":{"id":1,"type":"private"},)"
                                             R"("text":"ok"})"));

    // The logic receives a raw pointer to Bot and the console by reference, so both must outlive
    // Logica; declaring Logica last ensures that.
    Logica = std::make_unique<TBotLogica>(Conexao, &Bot, *Console);
    Logica->SetFormatos(TFormatos(QLocale(QLocale::Portuguese, QLocale::Brazil)));
}

BotFixture::~BotFixture()
{
    // Releases the logic, then the fixture's share of the connection, before any member is
    // destroyed; Folder, declared first, is removed last.
    Logica.reset();
    Conexao.reset();
}

void BotFixture::Say(std::int64_t AFromId, const std::string& AText, const std::string& AChatType)
{
    // Private chats use the sender id as chat id; every other chat type shares one fixed group id,
    // e.g. Say(5, "oi", "group") goes to chat -1001234567890.
    const std::int64_t chatId = AChatType == "private" ? AFromId : -1001234567890;
    // Message ids start at 100 and rise by one with each Say.
    Logica->BotManagerMessage(nullptr, MakeMessage(NextMessageId++, chatId, AChatType, AFromId, AText));
}

void BotFixture::Register(std::int64_t AFromId, bool AAutorizado)
{
    // The name is fixed, the id is bound as a decimal string and the flag as 1 or 0.
    Conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES (:Id, 'Ana', :Aut)"),
                  {{QStringLiteral(":Id"), QString::number(AFromId)}, {QStringLiteral(":Aut"), AAutorizado ? 1 : 0}}});
}

void BotFixture::Authorise(std::int64_t AFromId)
{
    // Only flips the flag, so it changes nothing unless Register added the row first.
    Conexao->Run({QStringLiteral("UPDATE DV_Telegram_IDS SET Autorizado = 1 WHERE IdChat = :Id"),
                  {{QStringLiteral(":Id"), QString::number(AFromId)}}});
}

std::vector<TReply> BotFixture::Replies() const
{
    std::vector<TReply> replies;
    // One TReply per recorded sendMessage request, in the order Api returns them.
    for (const auto& request : Api.RequestsFor("sendMessage"))
        replies.push_back({request.Field("chat_id"), request.Field("text"), request.Field("parse_mode")});
    return replies;
}

TReply BotFixture::LastReply() const
{
    const auto replies = Replies();
    // Gives an empty TReply when nothing was sent, so tests can compare fields without checking
    // the count.
    return replies.empty() ? TReply{} : replies.back();
}

std::vector<TRequestRow> BotFixture::RequestRows()
{
    std::vector<TRequestRow> rows;
    QSqlQuery query = Conexao->Run(QStringLiteral(
        "SELECT Sequencia, IdChat, Resultado, Data_Hora_Respondido, Data_Hora FROM DV_Telegram_Solicitacao ORDER BY Ordem"));
    while (query.next()) {
        // Data_Hora is only checked for presence and not returned; Respondido is true whenever
        // Data_Hora_Respondido is not null.
        EXPECT_FALSE(query.value(4).isNull()) << "Data_Hora comes from the column default";
        rows.push_back({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                        !query.value(3).isNull()});
    }
    return rows;
}

QStringList BotFixture::RegisteredIds()
{
    QStringList ids;
    QSqlQuery query = Conexao->Run(QStringLiteral("SELECT IdChat FROM DV_Telegram_IDS ORDER BY Ordem"));
    while (query.next())
        ids << query.value(0).toString();
    return ids;
}

void BotFixture::Exec(const QString& ASql)
{
    // Runs raw SQL and discards the result.
    Conexao->Run(ASql);
}
