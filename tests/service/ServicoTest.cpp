// The headless service, run as the real program on the demo database against a fake Bot API.
#include "AppTestSupport.h"
#include "DemoFolder.h"
#include "FakeUpdates.h"
#include "ServiceHarness.h"
#include "uBaseDemo.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <string>
#include <vector>

namespace {

using namespace harness;

class ServicoTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    FakeBotApi FApi;
    // FUpdates is built on FApi, which therefore must stay declared first: members are constructed
    // in declaration order.
    FakeUpdates FUpdates{FApi};
};

// Follows one sender all the way: registered and told to wait with nothing logged, then, once
// authorised in the database, answered with a Markdown sale summary and a closed request row;
// SIGTERM then ends the service with status 0.
TEST_F(ServicoTest, RegisterAuthoriseAskAndFindTheRequestClosed)
{
    DemoFolder demo;
    ServiceHarness service(demo, FApi.BaseUrl());
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();

    // A new sender is registered and told to wait.
    FUpdates.AddText(424242, "Bia", "1001");
    // Requests reach the fake API while the service runs on its own, so each check polls with
    // WaitFor rather than reading once.
    ASSERT_TRUE(WaitFor([&] { return !Enviadas(FApi, "espere a autoriza").empty(); })) << service.Output();
    const auto cadastro = Enviadas(FApi, "espere a autoriza").front();
    EXPECT_EQ(cadastro.Token, kToken);
    EXPECT_EQ(cadastro.Field("chat_id"), "424242");
    EXPECT_TRUE(service.WaitForLine("Remetente: 424242")) << service.Output();
    // An unregistered sender's message leaves DV_Telegram_Solicitacao empty.
    EXPECT_EQ(demo.Valor("SELECT COUNT(*) FROM DV_Telegram_Solicitacao").toInt(), 0);

    // An administrator authorises them in the database (once the registration, which follows the
    // reply, is there); the number now gets the sale's summary.
    ASSERT_TRUE(demo.WaitForRegistration(424242));
    demo.Sql("UPDATE DV_Telegram_IDS SET Autorizado = 1 WHERE IdChat = ?", {"424242"});
    FUpdates.AddText(424242, "Bia", "1001");
    ASSERT_TRUE(WaitFor([&] { return !Enviadas(FApi, "*DATA DA VENDA*").empty(); })) << service.Output();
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
    EXPECT_EQ(service.Stop(), 0) << service.Output();
    EXPECT_TRUE(service.WaitForLine("Status: Serviço Desativado", 5s)) << service.Output();
    // The token must not appear anywhere in the service's output.
    EXPECT_EQ(service.Output().find(kToken), std::string::npos);
}

// The demo database has no stored token: the service exits with status 3 after asking for one and
// never contacts the API.
TEST_F(ServicoTest, WithoutAStoredTokenItSaysSoAndFails)
{
    DemoFolder demo("");
    ServiceHarness service(demo, FApi.BaseUrl());
    service.Start();
    EXPECT_EQ(service.Wait(), 3) << service.Output();
    EXPECT_TRUE(service.WaitForLine("Insira o token nos paramêntros", 5s)) << service.Output();
    EXPECT_EQ(FApi.RequestCount(), 0u);
}

// With two networks in the connection file, giving no --network or a description matching none
// stops the service with status 1, the second case naming both descriptions; a matching
// description starts it.
TEST_F(ServicoTest, PicksTheNetworkByDescription)
{
    DemoFolder demo;
    const std::string duasRedes = demo.WriteConnectionFile({"Loja A", "Loja B"});
    struct Caso {
        std::vector<std::string> args;
        int status;         // the exit status, or -1: it runs
        const char* linha;  // what it says
    } casos[] = {
        {{}, 1, "--network"},
        {{"--network", "Loja X"}, 1, "\"Loja A\", \"Loja B\""},
        {{"--network", "Loja B"}, -1, "Rede: Loja B"},
    };
    for (const Caso& caso : casos) {
        // A fresh service per case, each pointed at the two-network file instead of the demo's
        // own.
        ServiceHarness service(demo, FApi.BaseUrl(), caso.args);
        service.UseConnectionFile(duasRedes);
        service.Start();
        // A running case must also stop cleanly with status 0 before the next case starts.
        if (caso.status < 0) {
            ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
            EXPECT_EQ(service.Stop(), 0) << service.Output();
        } else {
            EXPECT_EQ(service.Wait(), caso.status) << service.Output();
        }
        EXPECT_TRUE(service.WaitForLine(caso.linha, 5s)) << caso.linha << "\n" << service.Output();
    }
}

} // namespace
