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
#include "TestHelpers.h"

#include "uBaseDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace harness::texts;

// One step of a staff member's script: a text message or a button press, and what comes back
// (nothing for a button the bot does not know).
struct Passo {
    bool Botao = false;
    std::string Texto;    // the message text, or the button's data
    std::string Resposta; // empty: no reply
    int Sequencia = 0;    // a request for this sale is logged (0: none)
    std::string Resultado;
};

Passo Texto(const std::string& AText, const std::string& AResposta)
{
    return {.Botao = false, .Texto = AText, .Resposta = AResposta, .Sequencia = 0, .Resultado = {}};
}
Passo Botao(const std::string& AData, const std::string& AResposta)
{
    return {.Botao = true, .Texto = AData, .Resposta = AResposta, .Sequencia = 0, .Resultado = {}};
}
Passo Busca(const Venda& AVenda)
{
    return {.Botao = false,
            .Texto = std::to_string(AVenda.Sequencia),
            .Resposta = AVenda.Resposta,
            .Sequencia = AVenda.Sequencia,
            .Resultado = AVenda.Resultado};
}
Passo NaoEncontrada(int ASequencia)
{
    return {.Botao = false,
            .Texto = std::to_string(ASequencia),
            .Resposta = kNaoEncontrada,
            .Sequencia = ASequencia,
            .Resultado = kNaoEncontrada};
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
            FEmulador.SendUserCallback(harness::kToken, FId, FNome, APasso.Texto);
        else
            FEmulador.SendUserText(harness::kToken, FId, FNome, APasso.Texto);
    }

    // Reads until ACount replies have arrived in all, or ATimeout passes; every reply read.
    const std::vector<nlohmann::json>& Ler(std::size_t ACount, std::chrono::milliseconds ATimeout = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + ATimeout;
        for (;;) {
            for (const auto& entry : FEmulador.ReadBotMessages(harness::kToken, FId))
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

// What the staff threads find wrong, reported by the test's own thread.
class Falhas {
public:
    void Add(const Funcionario& AQuem, const std::string& AText)
    {
        std::lock_guard guard(FLock);
        FLista.push_back(std::to_string(AQuem.Id()) + ": " + AText);
    }
    // Waits for the replies after the first AFrom and compares them with AEsperadas, in order.
    bool Conferir(Funcionario& AQuem, std::size_t AFrom, const std::vector<std::string>& AEsperadas)
    {
        const auto& lidas = AQuem.Ler(AFrom + AEsperadas.size());
        if (lidas.size() != AFrom + AEsperadas.size()) {
            Add(AQuem, "expected " + std::to_string(AFrom + AEsperadas.size()) + " replies so far, read "
                           + std::to_string(lidas.size()));
            return false;
        }
        bool ok = true;
        for (std::size_t i = 0; i < AEsperadas.size(); ++i) {
            const nlohmann::json& m = lidas[AFrom + i];
            if (TextoDe(m) != AEsperadas[i] || CampoDe(m, "parse_mode") != "Markdown") {
                Add(AQuem, "reply " + std::to_string(AFrom + i) + " was " + m.dump() + ", expected \""
                               + AEsperadas[i] + "\" in Markdown");
                ok = false;
            }
        }
        return ok;
    }
    std::vector<std::string> Lista() const
    {
        std::lock_guard guard(FLock);
        return FLista;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FLista;
};

// Runs AVez(index, staff member) on a thread per staff member and waits for them all.
void EmParalelo(std::vector<std::unique_ptr<Funcionario>>& AStaff, Falhas& AFalhas,
                const std::function<void(int, Funcionario&)>& AVez)
{
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < AStaff.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                AVez(int(i), *AStaff[i]);
            } catch (const std::exception& e) {
                AFalhas.Add(*AStaff[i], e.what());
            }
        });
    for (auto& t : threads)
        t.join();
}

// Nothing is answered twice. After a pause long enough for a repeat to come, each staff member
// presses "#1", whose answer no repeat can give: it must be the very next reply they read (a
// repeat answered before it would come first), and nothing may follow it.
void NadaMais(std::vector<std::unique_ptr<Funcionario>>& AStaff, Falhas& AFalhas,
              std::vector<std::vector<Passo>>& APassos)
{
    std::this_thread::sleep_for(2500ms);
    EmParalelo(AStaff, AFalhas, [&](int i, Funcionario& AQuem) {
        const Passo marca = Botao("#1", kDigiteCallback);
        APassos[std::size_t(i)].push_back(marca);
        const std::size_t antes = AQuem.Lidas().size();
        AQuem.Enviar(marca);
        AFalhas.Conferir(AQuem, antes, {marca.Resposta});
    });
    EXPECT_TRUE(AFalhas.Lista().empty()) << ::testing::PrintToString(AFalhas.Lista());
    for (auto& f : AStaff) {
        const std::size_t antes = f->Lidas().size();
        const auto& lidas = f->Ler(0, 0ms);
        for (std::size_t i = antes; i < lidas.size(); ++i)
            ADD_FAILURE() << f->Id() << " got an extra reply: " << lidas[i].dump();
    }
}

// The request log: per staff member, one row per number they sent once authorised, in their
// order, each closed with the answer its sale gives.
void ConferirLog(const harness::DemoFolder& ADemo, const std::vector<std::unique_ptr<Funcionario>>& AStaff,
                 const std::vector<std::vector<Passo>>& APassos)
{
    ADemo.WaitUntilAllAnswered();
    std::map<std::string, std::vector<harness::LoggedRequest>> porRemetente;
    for (const auto& row : ADemo.RequestLog())
        porRemetente[row.IdChat].push_back(row);
    for (std::size_t i = 0; i < AStaff.size(); ++i) {
        const std::string id = std::to_string(AStaff[i]->Id());
        std::vector<const Passo*> buscas;
        for (const Passo& p : APassos[i])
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
    EXPECT_EQ(porRemetente.size(), AStaff.size());
    EXPECT_EQ(ADemo.OpenRequests(), 0);
}

// The console saw each message once (button presses name no sender; AOutras: messages before
// APassos) and nothing failed.
void ConferirConsole(const harness::ServiceHarness& AService, const std::vector<std::unique_ptr<Funcionario>>& AStaff,
                     const std::vector<std::vector<Passo>>& APassos, std::size_t AOutras)
{
    for (std::size_t i = 0; i < AStaff.size(); ++i) {
        std::size_t mensagens = AOutras;
        for (const Passo& p : APassos[i])
            mensagens += p.Botao ? 0 : 1;
        EXPECT_EQ(AService.CountLines("Remetente: " + std::to_string(AStaff[i]->Id())), mensagens)
            << AService.Output();
    }
    for (const std::string& line : AService.LinesWith("Erros: "))
        EXPECT_NE(line.find("Erros: (vazio)"), std::string::npos) << line;
    EXPECT_EQ(AService.CountLines("Mensagem: "), 0u) << AService.Output();
}

TEST(SuiteStaffTest, TwentyStaffRegisterGetAuthorisedAndAskAtOnce)
{
    if (!BotApiEmulator::Installed())
        GTEST_SKIP() << "the Bot API emulator is not installed (scripts/test.sh installs it)";

    harness::DemoFolder demo;
    BotApiEmulator emulador;
    // Amounts and dates as the store's machines show them.
    harness::ServiceHarness service(demo, emulador.BaseUrl(), {}, kLocalePtBr);
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();

    constexpr int kStaff = 20;
    std::vector<std::unique_ptr<Funcionario>> staff;
    for (int i = 0; i < kStaff; ++i)
        staff.push_back(std::make_unique<Funcionario>(emulador, 7100001 + i, "Func" + std::to_string(i + 1)));
    Falhas falhas;

    // 1. Everyone writes at once: registered, then told to wait until authorised.
    EmParalelo(staff, falhas, [&](int, Funcionario& AQuem) {
        AQuem.Enviar(Texto("1001", kCadastrado));
        if (!falhas.Conferir(AQuem, 0, {kCadastrado}))
            return;
        AQuem.Enviar(Texto("1001", kAguarde));
        falhas.Conferir(AQuem, 1, {kAguarde});
    });
    ASSERT_TRUE(falhas.Lista().empty()) << ::testing::PrintToString(falhas.Lista()) << service.Output();
    for (const auto& f : staff) {
        EXPECT_TRUE(demo.IsRegistered(f->Id())) << f->Id();
        EXPECT_EQ(demo.IsAuthorised(f->Id()), false) << f->Id();
    }
    EXPECT_EQ(demo.RequestLog().size(), 0u) << "nobody was authorised yet";

    // 2. The administrator authorises them; each now sends a whole script at once, as fast as
    //    the client goes, and reads the replies in order.
    for (const auto& f : staff)
        ASSERT_TRUE(demo.Authorise(f->Id()));
    std::vector<std::vector<Passo>> roteiros;
    for (int i = 0; i < kStaff; ++i)
        roteiros.push_back(Roteiro(i));
    EmParalelo(staff, falhas, [&](int i, Funcionario& AQuem) {
        std::vector<std::string> esperadas;
        for (const Passo& p : roteiros[std::size_t(i)]) {
            AQuem.Enviar(p);
            if (!p.Resposta.empty())
                esperadas.push_back(p.Resposta);
        }
        falhas.Conferir(AQuem, 2, esperadas);
    });
    EXPECT_TRUE(falhas.Lista().empty()) << ::testing::PrintToString(falhas.Lista()) << service.Output();

    NadaMais(staff, falhas, roteiros);
    ConferirLog(demo, staff, roteiros);
    ConferirConsole(service, staff, roteiros, 2);
    EXPECT_EQ(service.Stop(), 0) << service.Output();
    EXPECT_EQ(service.Output().find(harness::kToken), std::string::npos);
}

// The console serves five conversations at once and closes one idle for 2 minutes; closing raises
// its last message again, and so does taking a waiting one out of the queue. Over a run where
// conversations close and the queue moves while staff keep writing, no message is answered twice
// and none is left out. The service's test clock runs 60 times faster: 2 minutes take 2 s.
TEST(SuiteStaffTest, IdleConversationsCloseAndTheQueueMovesWithoutRepeats)
{
    if (!BotApiEmulator::Installed())
        GTEST_SKIP() << "the Bot API emulator is not installed (scripts/test.sh installs it)";

    harness::DemoFolder demo;
    BotApiEmulator emulador;
    auto ambiente = kLocalePtBr;
    ambiente.push_back("VARNEL_TEST_CLOCK_SPEED=60");
    harness::ServiceHarness service(demo, emulador.BaseUrl(), {}, ambiente);
    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
    ASSERT_EQ(service.CountLines("60 vezes mais"), 1u) << service.Output();

    constexpr int kStaff = 20;
    std::vector<std::unique_ptr<Funcionario>> staff;
    for (int i = 0; i < kStaff; ++i) {
        staff.push_back(std::make_unique<Funcionario>(emulador, 7200001 + i, "Func" + std::to_string(i + 1)));
        demo.RegisterAuthorised(staff.back()->Id(), "Func" + std::to_string(i + 1));
    }
    std::vector<std::vector<Passo>> passos(kStaff);
    Falhas falhas;
    const auto enviar = [&](int i, Funcionario& AQuem, const Passo& APasso) {
        passos[std::size_t(i)].push_back(APasso);
        const std::size_t antes = AQuem.Lidas().size();
        AQuem.Enviar(APasso);
        return falhas.Conferir(AQuem, antes, {APasso.Resposta});
    };

    // 1. Everyone asks at once: five conversations served, fifteen waiting.
    EmParalelo(staff, falhas, [&](int i, Funcionario& AQuem) { enviar(i, AQuem, Busca(kVendas[std::size_t(i) % kVendas.size()])); });
    ASSERT_TRUE(falhas.Lista().empty()) << ::testing::PrintToString(falhas.Lista()) << service.Output();

    // 2. Two idle minutes: every conversation closes, the five served and, as the queue moves one
    //    by one, the fifteen that waited. Without the fast clock nothing would close for minutes.
    ASSERT_TRUE(service.WaitForLines("Conversa encerrada: ", kStaff, 30s)) << service.Output();
    for (const auto& f : staff)
        EXPECT_EQ(service.CountLines("Conversa encerrada: " + std::to_string(f->Id())), 1u) << f->Id();
    std::this_thread::sleep_for(1s);

    // 3. Half the staff keep writing, a message per reply, for some idle minutes while the others
    //    write once and fall idle again; then everyone asks once more.
    EmParalelo(staff, falhas, [&](int i, Funcionario& AQuem) {
        const int vezes = i % 2 ? 1 : 5;
        for (int k = 0; k < vezes; ++k) {
            if (!enviar(i, AQuem, k % 2 ? Texto("abc", kDigite) : NaoEncontrada(90000 + k)))
                return;
        }
    });
    std::this_thread::sleep_for(1s);
    EmParalelo(staff, falhas, [&](int i, Funcionario& AQuem) { enviar(i, AQuem, Busca(kVendas[std::size_t(i + 2) % kVendas.size()])); });
    EXPECT_TRUE(falhas.Lista().empty()) << ::testing::PrintToString(falhas.Lista()) << service.Output();

    NadaMais(staff, falhas, passos);
    ConferirLog(demo, staff, passos);
    ConferirConsole(service, staff, passos, 0);
    EXPECT_EQ(service.Stop(), 0) << service.Output();
}

} // namespace
