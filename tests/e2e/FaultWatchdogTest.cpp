// The bot control while the Bot API misbehaves, in-process. The watchdog while the Bot API stays
// out of reach: each tick restarts the bot, the restart fails at once, and that failure must stay
// in the error box so that the next tick tries again; once the Bot API is back, one tick brings the
// bot back. A stop while the Bot API keeps a request hanging: over in seconds, nothing to restart.
#include "FakeBotApi.h"
#include "FakeUpdates.h"
#include "AppTestSupport.h"
#include "ServiceHarness.h"

#include "uBotControle.h"
#include "uEstadoAplicacao.h"
#include "TestHelpers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using testsupport::WaitFor;

using namespace std::chrono_literals;

// Records the message boxes. Showing "Serviço ativado" takes a moment, as writing to a slow terminal
// may: the restarted bot's first poll has failed by then.
class SlowView : public IOperator {
public:
    void ShowStatus(TStatusBot AStatus) override
    {
        if (AStatus == TStatusBot::Ativado)
            std::this_thread::sleep_for(20ms);
    }
    void SetErrors(const QString&) override {}
    void ShowSender(const QString&) override {}
    void ShowMessage(const QString& AText, TMessageKind) override
    {
        std::lock_guard guard(FLock);
        FMensagens.append(AText);
    }
    QStringList Mensagens() const
    {
        std::lock_guard guard(FLock);
        return FMensagens;
    }

private:
    mutable std::mutex FLock;
    QStringList FMensagens;
};

// The console's state on a demo folder, talking to the fake Bot API.
TEstadoAplicacao EstadoDa(const harness::DemoFolder& ADemo, const FakeBotApi& AApi)
{
    TEstadoAplicacao estado;
    estado.Servidor = QStringLiteral("sqlite:") + QString::fromStdString(ADemo.Path());
    estado.ArquivoConexao = QString::fromStdString(ADemo.ConnectionFile());
    estado.UrlAPI = AApi.UrlAPI();
    return estado;
}

TEST(FaultWatchdogTest, EveryTickRetriesWhileTheBotApiRefusesAndOneTickBringsTheBotBack)
{
    harness::App();
    harness::DemoFolder demo;
    demo.RegisterAuthorised(5201, "Dora");
    FakeBotApi api;
    FakeUpdates updates(api);

    TEstadoAplicacao estado = EstadoDa(demo, api);
    SlowView view;
    TBotControle controle(estado, view);
    ASSERT_TRUE(controle.ConectarBanco()) << view.Mensagens().join('\n').toStdString();

    api.StopListening();
    controle.Ativar();
    ASSERT_TRUE(WaitFor([&] { return !controle.Erros().isEmpty(); }));
    // A restart's first poll is refused within a millisecond or so, before the tick is over: each
    // tick must leave that failure in the box, never an empty box with polling ended.
    for (int tick = 0; tick < 10; ++tick) {
        controle.Verificar();
        ASSERT_TRUE(WaitFor([&] { return !controle.Erros().isEmpty(); }))
            << "tick " << tick << ": the failed restart left no trace; the bot would stay down";
        EXPECT_TRUE(controle.Erros().contains(QStringLiteral("(12029)"))) << controle.Erros().toStdString();
    }

    api.ListenAgain();
    controle.Verificar();
    EXPECT_TRUE(controle.IsActive());
    updates.AddText(5201, "Dora", "oi");
    EXPECT_TRUE(WaitFor([&] { return !api.RequestsFor("sendMessage").empty(); }));
    EXPECT_TRUE(controle.Erros().isEmpty()) << controle.Erros().toStdString();
    controle.Parar();
}

TEST(FaultWatchdogStopTest, BreaksOffARequestTheBotApiKeepsHanging)
{
    harness::App();
    harness::DemoFolder demo;
    FakeBotApi api;
    api.Always("getUpdates", FakeAnswer::Hang());

    TEstadoAplicacao estado = EstadoDa(demo, api);
    SlowView view;
    TBotControle controle(estado, view);
    ASSERT_TRUE(controle.ConectarBanco());
    controle.Ativar();
    ASSERT_TRUE(WaitFor([&] { return api.HeldCount() == 1; }));

    const auto started = std::chrono::steady_clock::now();
    controle.Parar();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, 5s) << "the stop waited for the hanging request";
    EXPECT_FALSE(controle.IsActive());
    // The broken-off request is no failure to restart the bot for.
    EXPECT_TRUE(controle.Erros().isEmpty()) << controle.Erros().toStdString();

    // Started again, it polls as before.
    api.Always("getUpdates", FakeAnswer::Ok("[]"));
    api.ReleaseHeld();
    const std::size_t polls = api.RequestsFor("getUpdates").size();
    controle.Ativar();
    EXPECT_TRUE(WaitFor([&] { return api.RequestsFor("getUpdates").size() > polls + 1; }));
    controle.Parar();
}

TEST(FaultWatchdogStopTest, BreaksOffAFloodControlWaitAtOnceInTheConsoleAndTheService)
{
    harness::App();
    harness::DemoFolder demo;
    demo.RegisterAuthorised(5301, "Eva");
    FakeBotApi api;
    FakeUpdates updates(api);
    // Every reply is refused with a wait far longer than any stop may take.
    api.Always("sendMessage", FakeAnswer::TooManyRequests(25));

    {
        TEstadoAplicacao estado = EstadoDa(demo, api);
        SlowView view;
        TBotControle controle(estado, view);
        ASSERT_TRUE(controle.ConectarBanco());
        controle.Ativar();
        updates.AddText(5301, "Eva", "1001");
        ASSERT_TRUE(WaitFor([&] { return !api.RequestsFor("sendMessage").empty(); }));
        std::this_thread::sleep_for(200ms); // well inside the wait

        const auto started = std::chrono::steady_clock::now();
        controle.Parar();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "the stop waited out the flood control";
        EXPECT_FALSE(controle.IsActive());
        EXPECT_TRUE(controle.Erros().isEmpty()) << controle.Erros().toStdString();
    }

    // The service on SIGTERM, the same way.
    api.ClearRequests();
    harness::ServiceHarness service(demo, api.BaseUrl());
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
    updates.AddText(5301, "Eva", "1003");
    ASSERT_TRUE(WaitFor([&] { return !api.RequestsFor("sendMessage").empty(); }, 15s)) << service.Output();
    std::this_thread::sleep_for(200ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(service.Stop(10s), 0) << service.Output();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << service.Output();
}

} // namespace
