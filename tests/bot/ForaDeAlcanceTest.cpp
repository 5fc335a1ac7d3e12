// The database out of reach while staff write: messages kept and answered once when it answers,
// in order per sender; request-log writes kept (and journalled across a restart) or, when refused
// for good, reported and dropped without holding up the rest.
#include "BotTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>

namespace {

const std::int64_t kAna = 5004001;
const std::int64_t kBruno = 5004002;
const std::string kDigite = "Digite uma sequência";
const std::string kCadastrado = "Você foi cadastrado no sistema espere a autorização";

class ForaDeAlcance : public ::testing::Test, public BotFixture {
protected:
    // A connection to a server that is not there: every statement fails as the link being gone.
    std::shared_ptr<TConexao> Fora = std::make_shared<TConexao>(
        TConexao::NoConnect{}, QStringLiteral("sqlite:") + QString::fromStdString((Folder.path() / "fora").string()),
        QString(), QString());

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const TReply& reply : Replies())
            texts.push_back(reply.Text.substr(0, 16));
        return texts;
    }
};

} // namespace

TEST_F(ForaDeAlcance, MessagesAreKeptAndEachAnsweredOnceWhenTheDatabaseAnswers)
{
    Register(kAna, true);
    Logica->SetConexao(Fora);
    Say(kAna, "1001");
    Say(kAna, "oi");
    Say(kBruno, "oi"); // a new person: registering needs the database too

    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(Logica->MensagensGuardadas(), 3u);
    EXPECT_EQ(Console->Messages().size(), 1u) << "the operator is told once, not once per message";
    EXPECT_TRUE(Console->Errors().isEmpty()) << Console->Errors().toStdString();

    // Still out of reach at the watchdog's tick: nothing changes.
    Logica->TentarPendentes();
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(Logica->MensagensGuardadas(), 3u);

    Logica->SetConexao(Conexao);
    Logica->TentarPendentes();
    ASSERT_EQ(Replies().size(), 3u);
    // Ana's two in the order she wrote them; Bruno registered once.
    std::vector<std::string> ana, bruno;
    for (const TReply& r : Replies())
        (r.ChatId == std::to_string(kAna) ? ana : bruno).push_back(r.Text);
    ASSERT_EQ(ana.size(), 2u);
    EXPECT_EQ(ana[0].rfind("*DATA DA VENDA*", 0), 0u) << ana[0];
    EXPECT_EQ(ana[1], kDigite);
    EXPECT_EQ(bruno, std::vector<std::string>{kCadastrado});
    EXPECT_EQ(RegisteredIds().count(QString::number(kBruno)), 1);
    const auto rows = RequestRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].Respondido);
    EXPECT_EQ(Logica->MensagensGuardadas(), 0u);

    Logica->TentarPendentes();
    EXPECT_EQ(Replies().size(), 3u) << "nothing is answered twice";
}

TEST_F(ForaDeAlcance, TheSendersNextMessageIsHandledAfterTheKeptOnes)
{
    Register(kAna, true);
    Register(kBruno, true);
    Logica->SetConexao(Fora);
    Say(kAna, "1001");
    Logica->SetConexao(Conexao);
    Say(kBruno, "oi"); // another sender is not held up
    Say(kAna, "1003");

    ASSERT_EQ(Replies().size(), 3u);
    EXPECT_EQ(Replies()[0].ChatId, std::to_string(kBruno));
    EXPECT_EQ(Replies()[1].ChatId, std::to_string(kAna));
    EXPECT_NE(Replies()[1].Text.find("Mercadinho"), std::string::npos) << "1001 first";
    EXPECT_EQ(Replies()[2].ChatId, std::to_string(kAna));
    EXPECT_EQ(Replies()[2].Text.find("Mercadinho"), std::string::npos) << "then 1003";
    EXPECT_EQ(RequestRows().size(), 2u);
}

TEST_F(ForaDeAlcance, AWriteRefusedForGoodIsReportedAndDroppedAndLaterOnesAreMade)
{
    Register(kAna, true);
    Exec(QStringLiteral("ALTER TABLE DV_Telegram_Solicitacao RENAME TO Solicitacao_Fora"));
    Say(kAna, "1001");
    EXPECT_EQ(Replies().size(), 1u) << "the reply does not wait for the log";
    EXPECT_EQ(Console->Messages().size(), 2u) << "the request and its answer, each reported";
    EXPECT_EQ(Logica->Pendentes(), 0u) << "a write that would be refused again is not kept";

    Exec(QStringLiteral("ALTER TABLE Solicitacao_Fora RENAME TO DV_Telegram_Solicitacao"));
    Say(kAna, "1003");
    const auto rows = RequestRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Sequencia, 1003);
    EXPECT_TRUE(rows[0].Respondido);
}

TEST_F(ForaDeAlcance, AnAnswerLongerThanTheColumnIsCutToIt)
{
    Logica->Logs(QStringLiteral("77"), 5);
    Logica->logsUpdate(QStringLiteral("77"), QString(600, QLatin1Char('x')) + QStringLiteral("fim"), 5);
    const auto rows = RequestRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Resultado.size(), 500);
    EXPECT_TRUE(rows[0].Respondido);
}

TEST_F(ForaDeAlcance, KeptWritesSurviveARestartThroughTheirJournal)
{
    const QString journal = QString::fromStdString((Folder.path() / "pendentes.json").string());
    Logica->SetArquivoPendentes(journal);
    Logica->SetConexao(Fora);
    Logica->Logs(QStringLiteral("88"), 7);
    Logica->logsUpdate(QStringLiteral("88"), QStringLiteral("resposta"), 7);
    ASSERT_EQ(Logica->Pendentes(), 2u);
    ASSERT_TRUE(QFile::exists(journal));

    // The program ends here; the next one finds the journal and makes both writes, in order.
    Logica = std::make_unique<TBotLogica>(Conexao, &Bot, *Console);
    Logica->SetArquivoPendentes(journal);
    EXPECT_EQ(Logica->Pendentes(), 2u);
    EXPECT_TRUE(Logica->GravarPendentes());
    const auto rows = RequestRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Sequencia, 7);
    EXPECT_EQ(rows[0].IdChat, QStringLiteral("88"));
    EXPECT_EQ(rows[0].Resultado, QStringLiteral("resposta"));
    EXPECT_TRUE(rows[0].Respondido);
    EXPECT_FALSE(QFile::exists(journal)) << "an empty journal is removed";
}
