// The whole program as the staff meet it: the headless service on the embedded demo, polling the
// independent Bot API emulator, with twenty staff members writing at once. Each registers, waits
// for the administrator, then asks for found and missing sales, writes things that are not
// numbers and presses the "#1" button; every reply is compared with the text the demo data gives,
// every request in the log must be closed with its answer, and nothing may be answered twice.
//
// Twenty staff and five served conversations: fifteen conversations wait in the manager's queue,
// and their messages must be answered all the same.
#include "BotApiEmulator.h"
#include "ServiceHarness.h"
#include "SuiteDemoTexts.h"

#include "uBaseDemo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace e2e::texts;

// One step of a staff member's script: a text message or a button press, and what comes back
// (nothing for a button the bot does not know).
struct Passo {
    bool Botao = false;
    std::string Texto;    // the message text, or the button's data
    std::string Resposta; // empty: no reply
    int Sequencia = 0;    // a request for this sale is logged (0: none)
    std::string Resultado;
};

Passo Texto(const std::string& AText, const std::string& AResposta) { return {false, AText, AResposta}; }
Passo Botao(const std::string& AData, const std::string& AResposta) { return {true, AData, AResposta}; }
Passo Busca(const Venda& AVenda)
{
    return {false, std::to_string(AVenda.Sequencia), AVenda.Resposta, AVenda.Sequencia, AVenda.Resultado};
}
Passo NaoEncontrada(int ASequencia)
{
    return {false, std::to_string(ASequencia), kNaoEncontrada, ASequencia, kNaoEncontrada};
}

// What staff member AIndex asks once authorised: every kind of answer, in an order of their own.
std::vector<Passo> Roteiro(int AIndex)
{
    std::vector<Passo> roteiro{
        Busca(kVendas[std::size_t(AIndex) % kVendas.size()]),
        NaoEncontrada(BaseDemo::kVendaOrcamento), // a quotation is not a sale
        Texto("abc", kDigite),
        Busca(kVendas[std::size_t(AIndex + 1) % kVendas.size()]),
        Botao("#2", ""), // no reply: the next one must be the "#1" answer
        Botao("#1", kDigiteCallback),
        NaoEncontrada(BaseDemo::kVendaSoNoCentro), // another branch's sale
        Texto("12345678901", kDigite),              // too large for a sequence number
        NaoEncontrada(99999),
        Busca(kVendas[std::size_t(AIndex + 3) % kVendas.size()]),
    };
    if (AIndex % 2)
        std::rotate(roteiro.begin(), roteiro.begin() + AIndex % int(roteiro.size()), roteiro.end());
    return roteiro;
}

// A staff member's side of the emulator: what they send and what they have read.
class Funcionario {
public:
    Funcionario(BotApiEmulator& AEmulador, std::int64_t AId, std::string ANome)
        : FEmulador(AEmulador), FId(AId), FNome(std::move(ANome))
    {
    }

    std::int64_t Id() const { return FId; }

    void Enviar(const Passo& APasso)
    {
        if (APasso.Botao)
            FEmulador.SendUserCallback(e2e::kToken, FId, FNome, APasso.Texto);
        else
            FEmulador.SendUserText(e2e::kToken, FId, FNome, APasso.Texto);
    }

    // Reads until ACount replies have arrived in all, or ATimeout passes; every reply read.
    const std::vector<nlohmann::json>& Ler(std::size_t ACount, std::chrono::milliseconds ATimeout = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + ATimeout;
        for (;;) {
            for (const auto& entry : FEmulador.ReadBotMessages(e2e::kToken, FId))
                FLidas.push_back(entry.value("message", nlohmann::json::object()));
            if (FLidas.size() >= ACount || std::chrono::steady_clock::now() > deadline)
                return FLidas;
            std::this_thread::sleep_for(100ms);
        }
    }
    const std::vector<nlohmann::json>& Lidas() const { return FLidas; }

private:
    BotApiEmulator& FEmulador;
    std::int64_t FId;
    std::string FNome;
    std::vector<nlohmann::json> FLidas;
};

std::string TextoDe(const nlohmann::json& AMessage)
{
    const auto it = AMessage.find("text");
    return it != AMessage.end() && it->is_string() ? it->get<std::string>() : it->dump();
}

std::string CampoDe(const nlohmann::json& AMessage, const char* AName)
{
    const auto it = AMessage.find(AName);
    if (it == AMessage.end())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

TEST(EndToEndSuite, TwentyStaffRegisterGetAuthorisedAndAskAtOnce)
{
    if (!BotApiEmulator::Installed())
        GTEST_SKIP() << "the Bot API emulator is not installed (scripts/test.sh installs it)";

    e2e::DemoFolder demo;
    BotApiEmulator emulador;
    // Amounts and dates as the store's machines show them.
    e2e::ServiceHarness service(demo, emulador.BaseUrl(), {}, kLocalePtBr);
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();

    constexpr int kStaff = 20;
    std::vector<std::unique_ptr<Funcionario>> staff;
    for (int i = 0; i < kStaff; ++i)
        staff.push_back(std::make_unique<Funcionario>(emulador, 7100001 + i, "Func" + std::to_string(i + 1)));

    // Each staff member's own thread; what it finds wrong is collected and reported here.
    std::mutex falhasLock;
    std::vector<std::string> falhas;
    const auto falha = [&](const Funcionario& AQuem, const std::string& AText) {
        std::lock_guard guard(falhasLock);
        falhas.push_back(std::to_string(AQuem.Id()) + ": " + AText);
    };
    const auto conferir = [&](Funcionario& AQuem, std::size_t AFrom, const std::vector<std::string>& AEsperadas) {
        const auto& lidas = AQuem.Ler(AFrom + AEsperadas.size());
        if (lidas.size() != AFrom + AEsperadas.size()) {
            falha(AQuem, "expected " + std::to_string(AFrom + AEsperadas.size()) + " replies so far, read "
                             + std::to_string(lidas.size()));
            return false;
        }
        bool ok = true;
        for (std::size_t i = 0; i < AEsperadas.size(); ++i) {
            const nlohmann::json& m = lidas[AFrom + i];
            if (TextoDe(m) != AEsperadas[i] || CampoDe(m, "parse_mode") != "Markdown") {
                falha(AQuem, "reply " + std::to_string(AFrom + i) + " was " + m.dump() + ", expected \""
                                 + AEsperadas[i] + "\" in Markdown");
                ok = false;
            }
        }
        return ok;
    };

    // 1. Everyone writes at once: registered, then told to wait until authorised.
    {
        std::vector<std::thread> threads;
        for (auto& f : staff)
            threads.emplace_back([&, quem = f.get()] {
                try {
                    quem->Enviar(Texto("1001", kCadastrado));
                    if (!conferir(*quem, 0, {kCadastrado}))
                        return;
                    quem->Enviar(Texto("1001", kAguarde));
                    conferir(*quem, 1, {kAguarde});
                } catch (const std::exception& e) {
                    falha(*quem, e.what());
                }
            });
        for (auto& t : threads)
            t.join();
    }
    ASSERT_TRUE(falhas.empty()) << ::testing::PrintToString(falhas) << service.Output();
    for (const auto& f : staff) {
        EXPECT_TRUE(demo.IsRegistered(f->Id())) << f->Id();
        EXPECT_EQ(demo.IsAuthorised(f->Id()), false) << f->Id();
    }
    EXPECT_EQ(demo.RequestLog().size(), 0u) << "nobody was authorised yet";

    // 2. The administrator authorises them; each now sends a whole script at once, as fast as
    //    the client goes, and reads the replies in order.
    for (const auto& f : staff)
        ASSERT_TRUE(demo.Authorise(f->Id()));
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kStaff; ++i)
            threads.emplace_back([&, i, quem = staff[std::size_t(i)].get()] {
                try {
                    std::vector<std::string> esperadas;
                    for (const Passo& p : Roteiro(i)) {
                        quem->Enviar(p);
                        if (!p.Resposta.empty())
                            esperadas.push_back(p.Resposta);
                    }
                    conferir(*quem, 2, esperadas);
                } catch (const std::exception& e) {
                    falha(*quem, e.what());
                }
            });
        for (auto& t : threads)
            t.join();
    }
    EXPECT_TRUE(falhas.empty()) << ::testing::PrintToString(falhas) << service.Output();

    // 3. Nothing more arrives afterwards (a repeat would come within a polling cycle or two).
    std::this_thread::sleep_for(2500ms);
    for (auto& f : staff) {
        const std::size_t antes = f->Lidas().size();
        const auto& lidas = f->Ler(0, 0ms);
        for (std::size_t i = antes; i < lidas.size(); ++i)
            ADD_FAILURE() << f->Id() << " got an extra reply: " << lidas[i].dump();
    }

    // 4. The request log: one row per number an authorised staff member sent, in their order,
    //    each closed with the answer its sale gives.
    std::map<std::string, std::vector<e2e::LoggedRequest>> porRemetente;
    for (const auto& row : demo.RequestLog())
        porRemetente[row.IdChat].push_back(row);
    for (int i = 0; i < kStaff; ++i) {
        const std::string id = std::to_string(staff[std::size_t(i)]->Id());
        std::vector<const Passo*> buscas;
        const auto roteiro = Roteiro(i);
        for (const Passo& p : roteiro)
            if (p.Sequencia)
                buscas.push_back(&p);
        const auto& rows = porRemetente[id];
        ASSERT_EQ(rows.size(), buscas.size()) << id;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].Sequencia, buscas[k]->Sequencia) << id << " #" << k;
            EXPECT_TRUE(rows[k].Answered) << id << " #" << k;
            EXPECT_EQ(rows[k].Resultado, buscas[k]->Resultado) << id << " #" << k;
        }
    }
    EXPECT_EQ(porRemetente.size(), std::size_t(kStaff));
    EXPECT_EQ(demo.OpenRequests(), 0);

    // 5. The console saw each message once (button presses name no sender) and nothing failed.
    for (int i = 0; i < kStaff; ++i) {
        std::size_t mensagens = 2;
        for (const Passo& p : Roteiro(i))
            mensagens += p.Botao ? 0 : 1;
        EXPECT_EQ(service.CountLines("Remetente: " + std::to_string(staff[std::size_t(i)]->Id())), mensagens)
            << service.Output();
    }
    for (const std::string& line : service.LinesWith("Erros: "))
        EXPECT_NE(line.find("Erros: (vazio)"), std::string::npos) << line;
    EXPECT_EQ(service.CountLines("Mensagem: "), 0u) << service.Output();

    EXPECT_EQ(service.Stop(), 0) << service.Output();
    EXPECT_EQ(service.Output().find(e2e::kToken), std::string::npos);
}

} // namespace
