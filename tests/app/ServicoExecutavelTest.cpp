// VarnelTelegramService, the service without windows: what it links, and a sale answered with
// long polling, as the systemd unit runs it.
#include "AppTestSupport.h"
#include "DemoFolder.h"
#include "FakeUpdates.h"
#include "ServiceHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <string>

namespace {

using namespace harness;

// Builds the service program's path from the test binary's own folder, so the test only finds it
// when the service is built into a sibling app folder one level up.
QString Servico()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../app/VarnelTelegramService");
}

class ServicoExecutavelTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    FakeBotApi FApi;
    // FUpdates is built from FApi, so FApi has to stay declared above it: members are constructed
    // in declaration order.
    FakeUpdates FUpdates{FApi};
};

// Every library it needs, direct or not: Qt Core and Qt SQL, no Qt GUI or Widgets.
TEST_F(ServicoExecutavelTest, NeedsNoGuiLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {Servico()});
    // ldd gets ten seconds; if it has not finished by then, the test fails rather than reading
    // partial output.
    ASSERT_TRUE(ldd.waitForFinished(10000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Core.so"))) << libraries.toStdString();
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Sql.so"))) << libraries.toStdString();
    // Each check is a substring match, so a name such as "libxcb" also catches every library whose
    // name starts with it.
    for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libGL", "libX11", "libxcb", "libEGL"})
        EXPECT_FALSE(libraries.contains(QLatin1String(gui))) << gui << "\n" << libraries.toStdString();
}

TEST_F(ServicoExecutavelTest, AnswersASaleWithLongPollingAndStopsAtOnce)
{
    DemoFolder demo;
    demo.Sql("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES (?, 'Bia', 1)", {"424242"});
    // The "25" given to --long-poll is expected back as the timeout field of the getUpdates
    // requests, as checked a few lines below.
    ServiceHarness service(demo, FApi.BaseUrl(), {"--long-poll", "25"});
    service.UseServiceProgram();
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();

    FUpdates.AddText(424242, "Bia", "1001");
    // WaitFor keeps polling until a reply holding the sale heading has reached the fake Bot API;
    // the service's output is printed if it never does.
    ASSERT_TRUE(WaitFor([&] { return !Enviadas(FApi, "*DATA DA VENDA*").empty(); })) << service.Output();
    const auto polls = FApi.RequestsFor("getUpdates");
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.front().Field("timeout"), "25");

    // While a poll waits at the Bot API, SIGTERM ends the service at once and cleanly.
    FApi.SetFault(FakeAnswer::Hang(), "getUpdates");
    // Counting the polls first and waiting for one more makes sure a poll is hanging at the fake
    // server when the stop is sent; without that, the stop could fall between two polls and prove
    // nothing about cutting one short.
    const std::size_t before = FApi.RequestsFor("getUpdates").size();
    ASSERT_TRUE(WaitFor([&] { return FApi.RequestsFor("getUpdates").size() > before; }));
    const auto stopping = std::chrono::steady_clock::now();
    // The stop must exit with status 0, and the next check wants it within 3 seconds, far below
    // the 25-second poll, so the hanging request has to be abandoned rather than waited out.
    EXPECT_EQ(service.Stop(15s), 0) << service.Output();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 3s);
    EXPECT_TRUE(service.WaitForLine("Status: Serviço Desativado", 5s)) << service.Output();
    EXPECT_TRUE(service.LinesWith("Erros:").empty()) << service.Output();
    EXPECT_EQ(service.Output().find(kToken), std::string::npos);
}

TEST_F(ServicoExecutavelTest, RefusesABadLongPollWithTheUsage)
{
    DemoFolder demo;
    // Each of these values must be refused: the program exits with status 2 and prints the usage
    // line instead of starting.
    for (const char* value : {"-1", "601", "x"}) {
        ServiceHarness service(demo, FApi.BaseUrl(), {"--long-poll", value});
        service.UseServiceProgram();
        service.Start();
        EXPECT_EQ(service.Wait(5s), 2) << value;
        EXPECT_TRUE(service.WaitForLine("Uso: VarnelTelegramService", 5s)) << value << "\n" << service.Output();
    }
}

} // namespace
