// The service stopped in the middle of a batch of staff messages, by kill -9 or by SIGTERM, then
// started again on the same folder. The fake Bot API keeps every update until a getUpdates offset
// passes it, as the Bot API does, so what the first run did not confirm comes again.
//
// kill -9: every message is answered at least once; those the killed run had answered are
// answered again, since the offset confirming them never reached the Bot API. A clean stop ends
// the batch in hand and confirms it, so a restart answers nothing twice.
#include "FakeBotApi.h"
#include "FakeUpdates.h"
#include "ServiceHarness.h"
#include "SuiteDemoTexts.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::WaitFor;

using namespace std::chrono_literals;
using namespace harness::texts;

// One message of the batch: one staff member each, so that a reply's chat names its message.
struct Mensagem {
    std::int64_t Chat;
    std::string Texto;
    std::string Resposta;
    int Sequencia = 0; // logged as a request for this sale (0: none)
    std::string Resultado;
};

// A burst of messages from ACount authorised staff: found and missing sales and a non-number.
class Lote {
public:
    Lote(const harness::DemoFolder& ADemo, FakeBotApi& AApi, int ACount) : FPendentes(AApi)
    {
        // A reply takes a while: the batch is still being answered when the service is stopped.
        AApi.Always("sendMessage",
                    FakeAnswer::Ok(R"({"message_id":1,"date":1700000000,"chat":{"id":1,"type":"private"}})")
                        .After(40ms));
        for (int i = 0; i < ACount; ++i) {
            Mensagem m;
            m.Chat = 8200001 + i;
            switch (i % 4) {
            case 0:
            case 1: {
                const Venda& v = kVendas[std::size_t(i / 2) % kVendas.size()];
                m = {.Chat = m.Chat,
                     .Texto = std::to_string(v.Sequencia),
                     .Resposta = v.Resposta,
                     .Sequencia = v.Sequencia,
                     .Resultado = v.Resultado};
                break;
            }
            case 2:
                m = {.Chat = m.Chat,
                     .Texto = std::to_string(BaseDemo::kVendaOrcamento),
                     .Resposta = kNaoEncontrada,
                     .Sequencia = BaseDemo::kVendaOrcamento,
                     .Resultado = kNaoEncontrada};
                break;
            default:
                m = {.Chat = m.Chat, .Texto = "abc", .Resposta = kDigite, .Sequencia = 0, .Resultado = {}};
                break;
            }
            ADemo.RegisterAuthorised(m.Chat, "Func");
            FPendentes.AddText(m.Chat, "Func", m.Texto);
            FMensagens.push_back(m);
        }
    }

    const std::vector<Mensagem>& Mensagens() const { return FMensagens; }
    const FakeUpdates& Fila() const { return FPendentes; }
    std::int64_t Ultimo() const { return std::int64_t(FMensagens.size()); }

private:
    FakeUpdates FPendentes;
    std::vector<Mensagem> FMensagens;
};

// Replies sent so far, per chat.
std::map<std::int64_t, std::vector<std::string>> Respostas(const FakeBotApi& AApi)
{
    std::map<std::int64_t, std::vector<std::string>> porChat;
    for (const FakeRequest& r : AApi.RequestsFor("sendMessage"))
        porChat[std::stoll(r.Field("chat_id"))].push_back(r.Field("text"));
    return porChat;
}

// Every message answered at least once, with its own text and nothing else; the request log holds
// a closed row with the right answer for every number (a message answered twice may have two).
void ConferirTudoRespondido(const harness::DemoFolder& ADemo, const FakeBotApi& AApi, const Lote& ALote)
{
    const auto respostas = Respostas(AApi);
    for (const Mensagem& m : ALote.Mensagens()) {
        const auto it = respostas.find(m.Chat);
        ASSERT_NE(it, respostas.end()) << m.Chat << " (\"" << m.Texto << "\") was never answered";
        for (const std::string& texto : it->second)
            EXPECT_EQ(texto, m.Resposta) << m.Chat;
        EXPECT_LE(it->second.size(), 2u) << m.Chat;
    }
    EXPECT_EQ(respostas.size(), ALote.Mensagens().size());

    std::map<std::string, std::vector<harness::LoggedRequest>> log;
    for (const auto& row : ADemo.RequestLog())
        log[row.IdChat].push_back(row);
    for (const Mensagem& m : ALote.Mensagens()) {
        const auto& rows = log[std::to_string(m.Chat)];
        if (!m.Sequencia) {
            EXPECT_TRUE(rows.empty()) << m.Chat;
            continue;
        }
        ASSERT_FALSE(rows.empty()) << m.Chat << ": no request logged";
        EXPECT_LE(rows.size(), 2u) << m.Chat;
        for (const auto& row : rows) {
            EXPECT_EQ(row.Sequencia, m.Sequencia) << m.Chat;
            EXPECT_TRUE(row.Answered) << m.Chat;
            EXPECT_EQ(row.Resultado, m.Resultado) << m.Chat;
        }
    }
    EXPECT_EQ(ADemo.OpenRequests(), 0);
}

TEST(CrashRestartTest, KillNineInTheMiddleOfABatchThenRestart)
{
    harness::DemoFolder demo;
    FakeBotApi api;
    constexpr int kMensagens = 60;
    Lote lote(demo, api, kMensagens);
    harness::ServiceHarness service(demo, api.BaseUrl(), {}, kLocalePtBr);

    service.Start();
    ASSERT_TRUE(WaitFor([&] { return api.RequestsFor("sendMessage").size() >= 20; })) << service.Output();
    service.Kill();
    EXPECT_EQ(service.ExitStatus(), -SIGKILL);

    const auto primeiraVez = Respostas(api);
    std::size_t respondidas = 0;
    for (const auto& [chat, textos] : primeiraVez)
        respondidas += textos.size();
    ASSERT_GT(respondidas, 0u);
    ASSERT_LT(respondidas, std::size_t(kMensagens)) << "the batch ended before the kill";
    // Nothing was confirmed: every update is still kept.
    EXPECT_EQ(lote.Fila().Unconfirmed(), std::size_t(kMensagens));

    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
    ASSERT_TRUE(WaitFor([&] { return Respostas(api).size() == std::size_t(kMensagens); })) << service.Output();
    // The batch is confirmed by the next poll, and nothing more comes after it.
    ASSERT_TRUE(WaitFor([&] {
        const auto offsets = lote.Fila().Offsets();
        return !offsets.empty() && offsets.back() > lote.Ultimo();
    }));
    std::this_thread::sleep_for(1500ms);

    ConferirTudoRespondido(demo, api, lote);
    // The killed run stored its offset after each message: the restart starts after the last one
    // it handled, so at most the message in hand at the kill is answered a second time.
    std::size_t duasVezes = 0;
    for (const auto& [chat, textos] : Respostas(api)) {
        EXPECT_LE(textos.size(), 2u) << chat;
        if (textos.size() == 2) {
            EXPECT_TRUE(primeiraVez.count(chat) > 0) << chat;
            ++duasVezes;
        }
    }
    EXPECT_LE(duasVezes, 1u);
    std::cout << "[ report   ] kill -9 after " << respondidas << " of " << kMensagens
              << " replies: all answered after the restart, " << duasVezes << " of them twice" << std::endl;
    RecordProperty("answered_twice", int(duasVezes));

    EXPECT_EQ(service.Stop(), 0) << service.Output();
}

TEST(CrashRestartTest, SigtermInTheMiddleOfABatchFinishesItAndARestartAnswersNothingTwice)
{
    harness::DemoFolder demo;
    FakeBotApi api;
    constexpr int kMensagens = 40;
    Lote lote(demo, api, kMensagens);
    harness::ServiceHarness service(demo, api.BaseUrl(), {}, kLocalePtBr);

    service.Start();
    ASSERT_TRUE(WaitFor([&] { return api.RequestsFor("sendMessage").size() >= 10; })) << service.Output();
    ASSERT_EQ(service.Stop(), 0) << service.Output();
    // The batch in hand was answered to its end, and confirmed.
    EXPECT_EQ(Respostas(api).size(), std::size_t(kMensagens));
    EXPECT_EQ(lote.Fila().Unconfirmed(), 0u);

    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
    // Two polling cycles: a batch handed out again would be answered by then.
    const std::size_t polls = lote.Fila().Offsets().size();
    ASSERT_TRUE(WaitFor([&] { return lote.Fila().Offsets().size() >= polls + 2; })) << service.Output();
    std::this_thread::sleep_for(300ms);

    ConferirTudoRespondido(demo, api, lote);
    for (const auto& [chat, textos] : Respostas(api))
        EXPECT_EQ(textos.size(), 1u) << chat << " was answered twice";
    EXPECT_EQ(service.Stop(), 0) << service.Output();
}

// A staff member asks for two sales in a row and the service is killed while the second one is
// being answered (its request opened, the reply on its way). After the restart the second message
// comes again; every request must end with the answer of its own sale, the one left open included.
TEST(CrashRestartTest, KillWhileASaleIsAnsweredLeavesNoRequestWithAnotherSalesAnswer)
{
    harness::DemoFolder demo;
    FakeBotApi api;
    FakeUpdates pendentes(api);
    const std::int64_t kAna = 8300001;
    demo.RegisterAuthorised(kAna, "Ana");
    const Venda& primeira = kVendas[0];
    const Venda& segunda = kVendas[1];
    pendentes.AddText(kAna, "Ana", std::to_string(primeira.Sequencia));
    pendentes.AddText(kAna, "Ana", std::to_string(segunda.Sequencia));
    // Each reply is held a while: long enough to kill the service with the second one in flight.
    api.Always("sendMessage", FakeAnswer::Ok(R"({"message_id":1,"date":1700000000,"chat":{"id":1,"type":"private"}})")
                                  .After(300ms));
    harness::ServiceHarness service(demo, api.BaseUrl(), {}, kLocalePtBr);

    service.Start();
    ASSERT_TRUE(WaitFor([&] { return api.RequestsFor("sendMessage").size() == 2; })) << service.Output();
    service.Kill();
    auto log = demo.RequestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].Answered);
    EXPECT_FALSE(log[1].Answered) << "the kill came before the second answer was stored";

    // The first message was handled and its offset stored: only the second one comes again.
    service.Start();
    ASSERT_TRUE(WaitFor([&] { return api.RequestsFor("sendMessage").size() == 3; })) << service.Output();
    ASSERT_TRUE(WaitFor([&] {
        const auto offsets = pendentes.Offsets();
        return !offsets.empty() && offsets.back() > 2;
    }));
    EXPECT_EQ(service.Stop(), 0) << service.Output();
    EXPECT_EQ(api.RequestsFor("sendMessage").size(), 3u);

    log = demo.RequestLog();
    ASSERT_EQ(log.size(), 3u);
    for (const auto& row : log) {
        EXPECT_TRUE(row.Answered) << row.RowId;
        EXPECT_EQ(row.Resultado, row.Sequencia == primeira.Sequencia ? primeira.Resultado : segunda.Resultado)
            << "request " << row.RowId << " for sale " << row.Sequencia;
    }
}

} // namespace
