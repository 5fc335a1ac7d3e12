// A shop running the service on a server authorises a new staff member from a terminal: the person
// writes, is registered and told to wait; `--staff authorise ID` run beside the running service
// authorises them and sends the notice; their next number is answered with the sale.
#include "FakeBotApi.h"
#include "FakeUpdates.h"
#include "ServiceHarness.h"
#include "SuiteDemoTexts.h"

#include "uBaseDemo.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using testsupport::WaitFor;

using namespace std::chrono_literals;

constexpr std::int64_t kNovo = 770077;

std::vector<FakeRequest> EnviadasPara(const FakeBotApi& AApi, std::int64_t AChat, const std::string& APiece)
{
    std::vector<FakeRequest> found;
    for (const FakeRequest& r : AApi.RequestsFor("sendMessage"))
        if (r.Field("chat_id") == std::to_string(AChat) && r.Field("text").find(APiece) != std::string::npos)
            found.push_back(r);
    return found;
}

TEST(StaffCliTest, ANewPersonIsAuthorisedFromTheTerminalWhileTheServiceRuns)
{
    harness::DemoFolder demo;
    FakeBotApi api;
    FakeUpdates updates(api);
    harness::ServiceHarness service(demo, api.BaseUrl(), {}, harness::texts::kLocalePtBr);
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();

    const std::string venda = std::to_string(BaseDemo::kVendaCompleta);
    updates.AddText(kNovo, "Nina", venda);
    ASSERT_TRUE(WaitFor([&] { return !EnviadasPara(api, kNovo, harness::texts::kCadastrado).empty(); })) << service.Output();
    ASSERT_TRUE(demo.WaitForRegistration(kNovo)) << service.Output();
    EXPECT_EQ(demo.IsAuthorised(kNovo), false) << "registered, not authorised";

    // The terminal command, against the same database and Bot API, while the service polls.
    harness::ServiceHarness staff(demo, api.BaseUrl(), {"--staff", "list"});
    staff.Start();
    ASSERT_EQ(staff.Wait(), 0) << staff.Output();
    EXPECT_EQ(staff.CountLines("Aguardando\t" + std::to_string(kNovo) + "\tNina"), 1u) << staff.Output();

    harness::ServiceHarness autorizar(demo, api.BaseUrl(), {"--staff", "authorise", std::to_string(kNovo)});
    autorizar.Start();
    ASSERT_EQ(autorizar.Wait(), 0) << autorizar.Output();
    EXPECT_EQ(autorizar.CountLines("Aviso enviado"), 1u) << autorizar.Output();
    EXPECT_EQ(autorizar.Output().find(harness::kToken), std::string::npos);
    EXPECT_EQ(demo.IsAuthorised(kNovo), true);

    const auto aviso = EnviadasPara(api, kNovo, "Você foi autorizado. Digite uma sequência");
    ASSERT_EQ(aviso.size(), 1u);
    EXPECT_EQ(aviso[0].Token, harness::kToken);

    updates.AddText(kNovo, "Nina", venda);
    ASSERT_TRUE(WaitFor([&] { return !EnviadasPara(api, kNovo, "Mercadinho Boa Vista").empty(); })) << service.Output();
    const auto resposta = EnviadasPara(api, kNovo, "Mercadinho Boa Vista");
    EXPECT_EQ(resposta.back().Field("text"), harness::texts::kVendas.front().Resposta);

    // An identifier nobody registered: a clear message and status 1.
    harness::ServiceHarness desconhecido(demo, api.BaseUrl(), {"--staff", "revoke", "123"});
    desconhecido.Start();
    EXPECT_EQ(desconhecido.Wait(), 1) << desconhecido.Output();
    EXPECT_EQ(desconhecido.CountLines("Identificador 123 não cadastrado"), 1u) << desconhecido.Output();

    EXPECT_EQ(service.Stop(), 0) << service.Output();
}

} // namespace
