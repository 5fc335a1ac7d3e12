#include "uServico.h"

#include "uArquivoConexao.h"
#include "uBotControle.h"
#include "uDM.h"
#include "uFuncionariosCli.h"
#include "uOpcoes.h"
#include "uTerminalOperator.h"

#include <QCoreApplication>
#include <QStringList>
#include <QSysInfo>
#include <QTimer>

#include "TTelegram.Bot.Manager.h"
#include "TTelegram.Clock.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <mutex>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void onStopSignal(int)
{
    stopRequested.store(true);
}

#ifdef _WIN32
std::atomic<bool> stopFinished{false};

// Ctrl+C, Ctrl+Break, closing the console window, logging off and shutting down all stop the
// service as SIGTERM does. For the last three Windows ends the process as soon as this returns
// (and at the latest about 5 s later), so it waits for the stop to finish first.
BOOL WINAPI onConsoleControl(DWORD AEvent)
{
    switch (AEvent) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        stopRequested.store(true);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        stopRequested.store(true);
        for (int waited = 0; waited < 4500 && !stopFinished.load(); waited += 50)
            Sleep(50);
        return TRUE;
    default:
        return FALSE;
    }
}
#endif

// For the end-to-end tests only (VARNEL_TEST_CLOCK_SPEED): the conversations' clock running AFator
// times faster than the machine's from its creation, so that the idle close comes in seconds.
class TRelogioAcelerado : public ITelegramClock {
public:
    explicit TRelogioAcelerado(int AFator) : FFator(AFator), FInicio(TDateTime::Now()) {}
    TDateTime Now() const override
    {
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - FBase).count();
        return TDateTime(FInicio.Value() + segundos * FFator / 86400.0);
    }

private:
    int FFator;
    TDateTime FInicio;
    std::chrono::steady_clock::time_point FBase = std::chrono::steady_clock::now();
};

// For the end-to-end tests only, with the fast clock: a line for each conversation that closes
// ("Conversa encerrada: <chat>") and each that leaves the queue to be served ("Conversa atendida
// da fila: <chat>"), so that a test can tell both happened. Each raises the conversation's last
// message again; the handler runs under the manager's lock, the conversation still listed.
void RelatarConversas(TTelegramBotManager& AManager, TTerminalOperator& ASaida)
{
    auto ultimas = std::make_shared<std::map<std::string, std::int64_t>>(); // chat -> last message
    AManager.OnMessage = [&AManager, &ASaida, ultimas, seguinte = AManager.OnMessage](
                             TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdMessage>& AMessage) {
        const auto chat = AMessage ? AMessage->Chat() : nullptr;
        if (chat) {
            const std::string id = std::to_string(chat->ID());
            const auto anterior = ultimas->find(id);
            const bool deNovo = anterior != ultimas->end() && anterior->second == AMessage->MessageId();
            (*ultimas)[id] = AMessage->MessageId();
            if (const TTelegramChat* conversa = AManager.BuscarConversa(id); conversa && deNovo) {
                const auto situacao = conversa->Situacao();
                if (situacao == TtdSituacaoAtendimento::saInativa || situacao == TtdSituacaoAtendimento::saFinalizada)
                    ASaida.Linha(QStringLiteral("Conversa encerrada: ") + QString::fromStdString(id));
                else if (situacao == TtdSituacaoAtendimento::saNova)
                    ASaida.Linha(QStringLiteral("Conversa atendida da fila: ") + QString::fromStdString(id));
            }
        }
        if (seguinte)
            seguinte(ASender, AMessage);
    };
}

QString descricoes(const std::vector<TRede>& ARedes)
{
    QStringList names;
    for (const TRede& rede : ARedes)
        names.append(QLatin1Char('"') + rede.Descricao + QLatin1Char('"'));
    return names.join(QStringLiteral(", "));
}

} // namespace

namespace Servico {

void RequestStop()
{
    stopRequested.store(true);
}

void PrepararConsole()
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

int Rodar(const TOpcoes& AOpcoes, std::FILE* ASaida)
{
    // The console's controls as lines of text, each with its time.
    TTerminalOperator saida(ASaida, TTerminalOperator::TMensagens::Rotulada, true);
    stopRequested.store(false);

    const std::vector<TRede> redes = LerRedes(AOpcoes.ArquivoConexao);
    if (redes.empty()) {
        saida.Linha(QStringLiteral("Nenhuma rede no arquivo de conexão %1").arg(AOpcoes.ArquivoConexao));
        return Falha;
    }
    const TRede* rede = nullptr;
    if (AOpcoes.Rede.isEmpty()) {
        if (redes.size() != 1) {
            saida.Linha(QStringLiteral("O arquivo de conexão lista várias redes; escolha uma com --network: %1")
                            .arg(descricoes(redes)));
            return Falha;
        }
        rede = &redes.front();
    } else {
        for (const TRede& r : redes)
            if (r.Descricao == AOpcoes.Rede) {
                rede = &r;
                break;
            }
        if (!rede) {
            saida.Linha(QStringLiteral("Rede \"%1\" não encontrada; redes do arquivo: %2")
                            .arg(AOpcoes.Rede, descricoes(redes)));
            return Falha;
        }
    }

    if (AOpcoes.Staff != TOpcoes::TStaff::Nenhum)
        return FuncionariosCli::Rodar(AOpcoes, *rede, ASaida);

    if (!DMRBuilder)
        DMRBuilder = std::make_unique<TDMRBuilder>();
    TDMRBuilder& estado = *DMRBuilder;
    estado.Servidor = rede->Servidor;
    estado.Usuario_Banco = rede->Usuario;
    estado.Senha_Banco = rede->Senha;
    estado.ArquivoConexao = AOpcoes.ArquivoConexao;
    estado.PastaDados = PastaDadosPadrao();
    estado.UrlAPI = UrlApiDoBot(AOpcoes.ApiUrl);
    estado.LongPoll = AOpcoes.LongPoll;
    saida.Linha(QStringLiteral("Rede: %1").arg(rede->Descricao));

    TBotControle controle(estado, saida);
    estado.Nome_Micro = QSysInfo::machineHostName();
    if (!controle.ConectarBanco()) {
        saida.Linha(QStringLiteral("Sem conexão com o banco de dados DV_Telegram em %1").arg(rede->Servidor));
        return Falha;
    }
    if (controle.BuscandoToken().isEmpty()) {
        saida.Linha(QStringLiteral("Mensagem: Insira o token nos paramêntros"));
        return SemToken;
    }

    if (const int fator = qEnvironmentVariableIntValue("VARNEL_TEST_CLOCK_SPEED"); fator > 1) {
        controle.BotManager().SetClock(std::make_shared<TRelogioAcelerado>(fator));
        saida.Linha(QStringLiteral("Relógio das conversas %1 vezes mais rápido (teste)").arg(fator));
        RelatarConversas(controle.BotManager(), saida);
    }

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
#ifdef _WIN32
    stopFinished.store(false);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#endif

    controle.Ativar();

    QTimer tmVerifica;
    tmVerifica.setInterval(TBotControle::kIntervaloVerificacaoMs);
    const int periodoTeste = qEnvironmentVariableIntValue("VARNEL_TEST_WATCHDOG_MS");
    if (periodoTeste > 0) {
        tmVerifica.setInterval(periodoTeste);
        saida.Linha(QStringLiteral("Verificação a cada %1 ms (teste)").arg(periodoTeste));
    }
    QObject::connect(&tmVerifica, &QTimer::timeout, [&controle, &saida, periodoTeste] {
        if (periodoTeste > 0)
            saida.Linha(QStringLiteral("Verificação (teste)"));
        controle.Verificar();
    });
    tmVerifica.start();

    // Signals only set a flag; the event loop looks at it.
    QTimer vigia;
    vigia.setInterval(100);
    QObject::connect(&vigia, &QTimer::timeout, [] {
        if (stopRequested.load())
            QCoreApplication::exit(Ok);
    });
    vigia.start();

    QCoreApplication::exec();

    tmVerifica.stop();
    vigia.stop();
    saida.Linha(QStringLiteral("Parando..."));
    controle.Parar();
#ifdef _WIN32
    stopFinished.store(true);
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
#endif
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return Ok;
}

} // namespace Servico
