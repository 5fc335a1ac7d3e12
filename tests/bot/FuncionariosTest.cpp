// The staff operations on the demo database: who is registered, authorising and revoking, and the
// notice a person gets when authorised.
#include "BotTestSupport.h"
#include "uBotSql.h"
#include "uFuncionarios.h"

#include "TTelegram.Errors.h"
#include "TTelegram.Logger.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

namespace {

// Three distinct chat identifiers, stored as text in IdChat; only their being different matters to
// the tests.
const std::int64_t kAna = 5003001;
const std::int64_t kBruno = 5003002;
const std::int64_t kCarla = 5003003;

// Staff works on the same Conexao the bot logic uses, so authorisations made through it change
// what the bot answers to Say.
class Funcionarios : public ::testing::Test, protected BotFixture {
protected:
    // Base classes are built before members, so Conexao already exists when Staff is constructed
    // from it.
    Funcionarios() : BotFixture(20), Staff(Conexao) {}

    // Inserts a row directly, bypassing the bot. A nullopt AAutorizado binds SQL NULL, while true
    // and false bind 1 and 0; AQuando is bound as text in the embedded engine's date-time shape.
    void Cadastrar(std::int64_t AId, const char* ANome, std::optional<bool> AAutorizado, const char* AQuando)
    {
        Conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado, Data_Hora) "
                                     "VALUES (:Id, :Nome, :Aut, :Quando)"),
                      {{QStringLiteral(":Id"), QString::number(AId)},
                       {QStringLiteral(":Nome"), QString::fromUtf8(ANome)},
                       {QStringLiteral(":Aut"), AAutorizado ? QVariant(*AAutorizado ? 1 : 0) : QVariant()},
                       {QStringLiteral(":Quando"), QString::fromLatin1(AQuando)}}});
    }
    // Reads one column of the first matching row, or gives an invalid QVariant when there is none.
    // ACampo is placed into the SQL text itself, so callers pass column names and never data.
    QVariant Campo(std::int64_t AId, const char* ACampo)
    {
        QSqlQuery q = Conexao->Run({QStringLiteral("SELECT %1 FROM DV_Telegram_IDS WHERE IdChat = :Id")
                                        .arg(QString::fromLatin1(ACampo)),
                                    {{QStringLiteral(":Id"), QString::number(AId)}}});
        return q.next() ? q.value(0) : QVariant();
    }

    TFuncionarios Staff;
};

TEST_F(Funcionarios, ListShowsTheWaitingFirstOldestFirst)
{
    Cadastrar(kAna, "Ana", true, "2026-01-01 08:00:00");
    Cadastrar(kBruno, "Bruno", std::nullopt, "2026-01-03 08:00:00"); // null counts as waiting
    Cadastrar(kCarla, "Carla", false, "2026-01-02 08:00:00");
    // Rows that are waiting (0 or NULL) come first, then the oldest registration. That gives Carla
    // (2 January, refused), then Bruno (3 January, NULL), then Ana last, even though she
    // registered earliest, because she is authorised.
    const auto lista = Staff.Listar();
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].Nome, "Carla");
    EXPECT_EQ(lista[1].Nome, "Bruno");
    EXPECT_EQ(lista[2].Nome, "Ana");
    EXPECT_FALSE(lista[0].Autorizado);
    EXPECT_TRUE(lista[2].Autorizado);
    EXPECT_EQ(lista[1].IdChat, QString::number(kBruno));
    EXPECT_EQ(lista[0].Cadastro, QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    // Carla and Bruno are waiting, so the count is 2, with NULL counted like 0.
    EXPECT_EQ(Staff.Aguardando(), 2);
}

TEST_F(Funcionarios, AuthoriseThenRevokeAndTheBotFollows)
{
    // The first message from an unknown person inserts the row itself, so Autorizar below works on
    // a row created by the bot.
    Say(kAna, "1001"); // registered by the bot itself, told to wait
    ASSERT_EQ(LastReply().Text, "Você foi cadastrado no sistema espere a autorização");
    EXPECT_EQ(Staff.Aguardando(), 1);

    // The two-second margins on both sides allow for the seconds-only precision of the stored time
    // and for the database clock reading the time slightly apart from this one.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    EXPECT_EQ(Staff.Autorizar(QString::number(kAna)), TResultadoFuncionario::Feito);
    EXPECT_TRUE(Campo(kAna, "Autorizado").toBool());
    const QDateTime quando = VariantToDateTime(Campo(kAna, "Data_Hora_Autorizado"));
    EXPECT_GE(quando, antes);
    EXPECT_LE(quando, QDateTime::currentDateTime().addSecs(2));
    EXPECT_EQ(Staff.Aguardando(), 0);
    Say(kAna, "1001");
    EXPECT_NE(LastReply().Text.find("CLIENTE"), std::string::npos) << LastReply().Text;

    // Authorising again changes nothing, the time of the first authorisation included.
    Exec(QStringLiteral("UPDATE DV_Telegram_IDS SET Data_Hora_Autorizado = '2026-01-01 08:00:00'"));
    // The authorisation time was reset to a fixed value so that any overwrite would show.
    // JaEstava, together with the unchanged time, proves the update touches only rows still
    // waiting, the same condition the SQL Server text below carries.
    EXPECT_EQ(Staff.Autorizar(QString::number(kAna)), TResultadoFuncionario::JaEstava);
    EXPECT_EQ(Campo(kAna, "Data_Hora_Autorizado").toString(), "2026-01-01 08:00:00");

    EXPECT_EQ(Staff.Revogar(QString::number(kAna)), TResultadoFuncionario::Feito);
    EXPECT_FALSE(Campo(kAna, "Autorizado").toBool());
    // Revoking is also reported once: a second call finds the row already revoked.
    EXPECT_EQ(Staff.Revogar(QString::number(kAna)), TResultadoFuncionario::JaEstava);
    Say(kAna, "1001");
    // Once revoked, the person is answered as registered but waiting, not registered again.
    EXPECT_EQ(LastReply().Text, "Aguarde a autorização");
}

TEST_F(Funcionarios, UnknownIdentifiersChangeNothing)
{
    Cadastrar(kAna, "Ana", false, "2026-01-01 08:00:00");
    // The three identifiers are one with no row, a text shaped like SQL, and an empty string. All
    // three must report Desconhecido and leave Ana's refused row untouched.
    for (const QString& id : {QString::number(kBruno), QStringLiteral("1' OR '1'='1"), QString()}) {
        EXPECT_EQ(Staff.Autorizar(id), TResultadoFuncionario::Desconhecido) << id.toStdString();
        EXPECT_EQ(Staff.Revogar(id), TResultadoFuncionario::Desconhecido) << id.toStdString();
    }
    EXPECT_FALSE(Campo(kAna, "Autorizado").toBool());
}

TEST_F(Funcionarios, EveryRowOfAnIdentifierIsAuthorised)
{
    // Two rows share one identifier, one already authorised. Autorizar reports Feito because at
    // least one row changed, and a waiting count of 0 shows that both rows ended up authorised.
    Cadastrar(kAna, "Ana", true, "2026-01-01 08:00:00");
    Cadastrar(kAna, "Ana", false, "2026-01-02 08:00:00");
    EXPECT_EQ(Staff.Autorizar(QString::number(kAna)), TResultadoFuncionario::Feito);
    EXPECT_EQ(Staff.Aguardando(), 0);
}

TEST_F(Funcionarios, NoticeGoesToThePersonAndAFailedSendIsReported)
{
    // Avisar is static: it needs only the bot facade and the chat identifier, not a TFuncionarios
    // instance.
    TFuncionarios::Avisar(Bot, QString::number(kAna));
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].ChatId, std::to_string(kAna));
    EXPECT_EQ(Replies()[0].Text, "Você foi autorizado. Digite uma sequência");

    // The facade tells its logger; the console's raises, and so the failure reaches the caller.
    auto logger = std::make_shared<TTelegramExceptionManagerUI>();
    std::string logged;
    // The hook records the message and the exception text, then throws EAbort, which is how the
    // console's logger behaves; this is what carries the failure back out of Avisar.
    logger->OnLog = [&logged](TTelegramAbstractComponent*, TLogLevel, const std::string& AMsg, std::exception_ptr E) {
        logged = AMsg + " " + ExceptionMessage(E);
        throw EAbort();
    };
    Bot.SetLogger(logger);
    // From here every sendMessage gets an HTTP 403, so the send fails and is handed to the logger.
    Api.Always("sendMessage", FakeAnswer::Error(403, "Forbidden: bot was blocked by the user"));
    EXPECT_THROW(TFuncionarios::Avisar(Bot, QString::number(kAna)), EAbort);
    EXPECT_NE(logged.find("blocked by the user"), std::string::npos) << logged;
    // The logger is detached because its hook captures the local logged by reference and must not
    // run after this test ends.
    Bot.SetLogger(nullptr);
}

TEST(FuncionariosIdentificador, OnlyDecimal64BitIdentifiers)
{
    // A valid identifier is an optional minus sign followed by decimal digits that fit in a signed
    // 64-bit integer: 9223372036854775807 passes and the next number fails. A plus sign, hex and
    // spaces are refused.
    struct Caso {
        const char* Texto;
        bool Valido;
    } casos[] = {
        {"424242", true},       {"-1001234567890", true}, {"9223372036854775807", true},
        {"9223372036854775808", false}, {"", false},      {"12a", false},
        {"1 OR 1=1", false},    {"+5", false},            {"0x10", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TFuncionarios::IdentificadorValido(QString::fromLatin1(c.Texto)), c.Valido) << c.Texto;
}

TEST(BotSqlServer, StaffStatementsBindTheIdentifier)
{
    const QString id = QStringLiteral("424242");
    // The ordering uses IsNull(Autorizado,0) so that NULL rows sort with the waiting ones; Ordem
    // breaks ties between equal registration times.
    EXPECT_EQ(BotSql::Funcionarios(TDbEngine::SqlServer).Text,
              QStringLiteral("Select IdChat, Nome, Autorizado, Data_Hora, Data_Hora_Autorizado From "
                             "DV_Telegram..DV_Telegram_IDS Order By Case When IsNull(Autorizado,0) = 0 Then 0 Else 1 "
                             "End, Data_Hora, Ordem ;"));
    EXPECT_EQ(BotSql::AguardandoAutorizacao(TDbEngine::SqlServer).Text,
              QStringLiteral("Select Count(*) Aguardando From DV_Telegram..DV_Telegram_IDS where IsNull(Autorizado,0) = 0 ;"));
    EXPECT_EQ(BotSql::AutorizarId(TDbEngine::SqlServer, id).Text,
              QStringLiteral("UPDATE DV_Telegram..DV_Telegram_IDS SET Autorizado = 1, Data_Hora_Autorizado = getdate() "
                             "where IdChat = :Id and IsNull(Autorizado,0) = 0 ;"));
    EXPECT_EQ(BotSql::RevogarId(TDbEngine::SqlServer, id).Text,
              QStringLiteral("UPDATE DV_Telegram..DV_Telegram_IDS SET Autorizado = 0 where IdChat = :Id ;"));
    // For both engines the identifier must appear only as the single bound :Id value, never
    // spliced into the statement text.
    for (TDbEngine engine : {TDbEngine::SqlServer, TDbEngine::Sqlite})
        for (const TSqlStatement& s : {BotSql::AutorizarId(engine, id), BotSql::RevogarId(engine, id)}) {
            EXPECT_FALSE(s.Text.contains(id)) << s.Text.toStdString();
            ASSERT_EQ(s.Params.size(), 1);
            EXPECT_EQ(s.Params[0].first, ":Id");
            EXPECT_EQ(s.Params[0].second.toString(), id);
        }
}

} // namespace
