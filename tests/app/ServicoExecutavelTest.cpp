// VarnelTelegramService, the service without windows: what it links, and a sale answered with
// long polling, as the systemd unit runs it.
#include "AppTestSupport.h"
#include "DemoFolder.h"
#include "FakeUpdates.h"
#include "uBaseDemo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace {

using namespace harness;

QString Servico()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../app/VarnelTelegramService");
}

class ServicoExecutavelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        if (!QFileInfo::exists(Servico()))
            GTEST_SKIP() << "build VarnelTelegramService first";
    }
    void TearDown() override
    {
        if (FProcesso.state() != QProcess::NotRunning) {
            FProcesso.kill();
            FProcesso.waitForFinished(5000);
        }
    }
    QString Saida()
    {
        FSaida += QString::fromUtf8(FProcesso.readAll());
        return FSaida;
    }

    FakeBotApi FApi;
    FakeUpdates FUpdates{FApi};
    QProcess FProcesso;
    QString FSaida;
};

// Every library it needs, direct or not: Qt Core and Qt SQL, no Qt GUI or Widgets.
TEST_F(ServicoExecutavelTest, NeedsNoGuiLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {Servico()});
    ASSERT_TRUE(ldd.waitForFinished(10000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Core.so"))) << libraries.toStdString();
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Sql.so"))) << libraries.toStdString();
    for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libGL", "libX11", "libxcb", "libEGL"})
        EXPECT_FALSE(libraries.contains(QLatin1String(gui))) << gui << "\n" << libraries.toStdString();
}

TEST_F(ServicoExecutavelTest, AnswersASaleWithLongPollingAndStopsAtOnce)
{
    DemoFolder demo;
    demo.Sql("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES (?, 'Bia', 1)", {"424242"});
    FProcesso.setProcessChannelMode(QProcess::MergedChannels);
    FProcesso.start(Servico(), {"--connection-file", QString::fromStdString(demo.ConnectionFile()), "--api-url",
                                QString::fromStdString(FApi.BaseUrl()), "--long-poll", "25"});
    ASSERT_TRUE(FProcesso.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return Saida().contains(QStringLiteral("Status: Serviço ativado")); }))
        << Saida().toStdString();

    FUpdates.AddText(424242, "Bia", "1001");
    ASSERT_TRUE(WaitFor([&] { return !Enviadas(FApi, "*DATA DA VENDA*").empty(); })) << Saida().toStdString();
    const auto polls = FApi.RequestsFor("getUpdates");
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.front().Field("timeout"), "25");

    // While a poll waits at the Bot API, SIGTERM ends the service at once and cleanly.
    FApi.SetFault(FakeAnswer::Hang(), "getUpdates");
    const std::size_t before = FApi.RequestsFor("getUpdates").size();
    ASSERT_TRUE(WaitFor([&] { return FApi.RequestsFor("getUpdates").size() > before; }));
    QElapsedTimer stopping;
    stopping.start();
    FProcesso.terminate();
    ASSERT_TRUE(FProcesso.waitForFinished(15000));
    EXPECT_LT(stopping.elapsed(), 3000);
    EXPECT_EQ(FProcesso.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProcesso.exitCode(), 0) << Saida().toStdString();
    EXPECT_TRUE(Saida().contains(QStringLiteral("Status: Serviço Desativado"))) << Saida().toStdString();
    EXPECT_FALSE(Saida().contains(QStringLiteral("Erros:"))) << Saida().toStdString();
    EXPECT_FALSE(Saida().contains(QString::fromStdString(kToken)));
}

TEST_F(ServicoExecutavelTest, RefusesABadLongPollWithTheUsage)
{
    for (const QString& value : {QStringLiteral("-1"), QStringLiteral("601"), QStringLiteral("x")}) {
        FProcesso.start(Servico(), {"--long-poll", value});
        ASSERT_TRUE(FProcesso.waitForFinished(5000));
        EXPECT_EQ(FProcesso.exitCode(), 2) << value.toStdString();
        const QString erro = QString::fromUtf8(FProcesso.readAllStandardError());
        EXPECT_TRUE(erro.contains(QStringLiteral("Uso: VarnelTelegramService"))) << erro.toStdString();
    }
}

} // namespace
