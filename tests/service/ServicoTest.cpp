// The headless service, run as the real program on the demo database against a fake Bot API.
#include "AppTestSupport.h"
#include "DemoFolder.h"
#include "FakeUpdates.h"
#include "uBaseDemo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

using namespace harness;

QString Programa()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../app/VarnelTelegram");
}

class ServicoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        if (!QFileInfo::exists(Programa()))
            GTEST_SKIP() << "build VarnelTelegram first";
    }
    void TearDown() override
    {
        if (FProcesso.state() != QProcess::NotRunning) {
            FProcesso.kill();
            FProcesso.waitForFinished(5000);
        }
    }

    void Iniciar(const DemoFolder& ADemo, const QStringList& AExtra = {},
                 const std::vector<std::string>& ARedes = {"Demo"})
    {
        FProcesso.setProcessChannelMode(QProcess::MergedChannels);
        FProcesso.start(Programa(), QStringList{"--service", "--connection-file",
                                                QString::fromStdString(ADemo.WriteConnectionFile(ARedes)),
                                                "--api-url", QString::fromStdString(FApi.BaseUrl())}
                                        + AExtra);
        ASSERT_TRUE(FProcesso.waitForStarted(5000));
    }
    QString Saida()
    {
        FSaida += QString::fromUtf8(FProcesso.readAll());
        return FSaida;
    }
    bool Terminou(int AMs = 15000)
    {
        const bool done = FProcesso.waitForFinished(AMs);
        Saida();
        return done;
    }

    FakeBotApi FApi;
    FakeUpdates FUpdates{FApi};
    QProcess FProcesso;
    QString FSaida;
};

TEST_F(ServicoTest, RegisterAuthoriseAskAndFindTheRequestClosed)
{
    DemoFolder demo;
    Iniciar(demo);
    ASSERT_TRUE(WaitFor([&] { return Saida().contains(QStringLiteral("Status: Serviço ativado")); }))
        << Saida().toStdString();

    // A new sender is registered and told to wait.
    FUpdates.AddText(424242, "Bia", "1001");
    ASSERT_TRUE(WaitFor([&] { return !Enviadas(FApi, "espere a autoriza").empty(); })) << Saida().toStdString();
    const auto cadastro = Enviadas(FApi, "espere a autoriza").front();
    EXPECT_EQ(cadastro.Token, kToken);
    EXPECT_EQ(cadastro.Field("chat_id"), "424242");
    EXPECT_TRUE(WaitFor([&] { return Saida().contains("Remetente: 424242"); })) << Saida().toStdString();
    EXPECT_EQ(demo.Valor("SELECT COUNT(*) FROM DV_Telegram_Solicitacao").toInt(), 0);

    // An administrator authorises them in the database (once the registration, which follows the
    // reply, is there); the number now gets the sale's summary.
    ASSERT_TRUE(demo.WaitForRegistration(424242));
    demo.Sql("UPDATE DV_Telegram_IDS SET Autorizado = 1 WHERE IdChat = ?", {"424242"});
    FUpdates.AddText(424242, "Bia", "1001");
    ASSERT_TRUE(WaitFor([&] { return !Enviadas(FApi, "*DATA DA VENDA*").empty(); })) << Saida().toStdString();
    const auto resumo = Enviadas(FApi, "*DATA DA VENDA*").front();
    EXPECT_EQ(resumo.Field("parse_mode"), "Markdown");
    EXPECT_EQ(resumo.Field("chat_id"), "424242");
    EXPECT_NE(resumo.Field("text").find("*RECEBIDO*"), std::string::npos);
    EXPECT_NE(resumo.Field("text").find("*RECEBER NA ENTREGA:* "), std::string::npos);

    // The request is logged and closed with the plain-text answer.
    ASSERT_EQ(demo.WaitForAnsweredRequests(1).size(), 1u);
    QSqlQuery log = demo.Sql("SELECT Sequencia, IdChat, Resultado FROM DV_Telegram_Solicitacao");
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(0).toInt(), BaseDemo::kVendaCompleta);
    EXPECT_EQ(log.value(1).toString(), "424242");
    EXPECT_TRUE(log.value(2).toString().startsWith("DATA DA VENDA: ")) << log.value(2).toString().toStdString();

    // SIGTERM stops it cleanly.
    FProcesso.terminate();
    ASSERT_TRUE(Terminou());
    EXPECT_EQ(FProcesso.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProcesso.exitCode(), 0) << Saida().toStdString();
    EXPECT_TRUE(Saida().contains(QStringLiteral("Status: Serviço Desativado"))) << Saida().toStdString();
    EXPECT_FALSE(Saida().contains(QString::fromStdString(kToken)));
}

TEST_F(ServicoTest, WithoutAStoredTokenItSaysSoAndFails)
{
    DemoFolder demo("");
    Iniciar(demo);
    ASSERT_TRUE(Terminou());
    EXPECT_EQ(FProcesso.exitCode(), 3);
    EXPECT_TRUE(Saida().contains(QStringLiteral("Insira o token nos paramêntros"))) << Saida().toStdString();
    EXPECT_EQ(FApi.RequestCount(), 0u);
}

TEST_F(ServicoTest, PicksTheNetworkByDescription)
{
    DemoFolder demo;
    Iniciar(demo, {}, {"Loja A", "Loja B"});
    ASSERT_TRUE(Terminou());
    EXPECT_EQ(FProcesso.exitCode(), 1);
    EXPECT_TRUE(Saida().contains("--network")) << Saida().toStdString();

    FSaida.clear();
    Iniciar(demo, {"--network", "Loja X"}, {"Loja A", "Loja B"});
    ASSERT_TRUE(Terminou());
    EXPECT_EQ(FProcesso.exitCode(), 1);
    EXPECT_TRUE(Saida().contains(QStringLiteral("\"Loja A\", \"Loja B\""))) << Saida().toStdString();

    FSaida.clear();
    Iniciar(demo, {"--network", "Loja B"}, {"Loja A", "Loja B"});
    ASSERT_TRUE(WaitFor([&] { return Saida().contains(QStringLiteral("Serviço ativado")); })) << Saida().toStdString();
    EXPECT_TRUE(Saida().contains("Rede: Loja B"));
    FProcesso.terminate();
    ASSERT_TRUE(Terminou());
    EXPECT_EQ(FProcesso.exitCode(), 0);
}

} // namespace
