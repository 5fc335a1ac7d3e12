/*
 * Runs one --staff command on the chosen network's bot database and ends with a status. Rodar
 * connects through BancoBot, brings the tables up to date, builds a TFuncionarios on that
 * connection, then lists, authorises or revokes, writing one plain line per outcome to the given
 * output. Authorising also reads the stored token and, when there is one, sends the notice through
 * avisar. avisar builds a bot of its own for that call and returns the first failure's text with
 * the token removed. A database that cannot be used and an unknown identifier end with 1; a notice
 * that fails to send still ends with 0.
 */
#include "uFuncionariosCli.h"

#include "uArquivoConexao.h"
#include "uBancoBot.h"
#include "uConexao.h"
#include "uDbErrors.h"
#include "uFuncionarios.h"
#include "uOpcoes.h"
#include "uTerminalOperator.h"

#include "HttpSeam.Redact.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Logger.h"


#include <chrono>

namespace {

// Day before month and a 24-hour clock, without seconds, for the listing's last column.
const QString kFormatoData = QStringLiteral("dd/MM/yyyy HH:mm");

// The identifier alone when the name is empty, otherwise both: identifier 123 with name X gives
// "123 (X)".
QString rotulo(const QString& AId, const QString& ANome)
{
    return ANome.isEmpty() ? AId : QStringLiteral("%1 (%2)").arg(AId, ANome);
}

// Scans the whole Listar result for the first matching IdChat; an unlisted identifier gives an
// empty name, so rotulo falls back to the identifier alone.
QString nomeDe(TFuncionarios& AFuncionarios, const QString& AId)
{
    for (const TFuncionario& f : AFuncionarios.Listar())
        if (f.IdChat == AId)
            return f.Nome;
    return {};
}

// Sends the notice with its own bot; the failure's text (without the token), or empty when sent.
QString avisar(const QString& AToken, const QString& AApiUrl, const QString& AId)
{
    // The client, logger and bot here belong to this call only and are shared with no running
    // service.
    auto http = std::make_shared<TcuHttpClientSysNet>();
    // A terminal command must end: a Bot API that does not answer is given up on.
    http->SetConnectTimeout(std::chrono::seconds(10));
    http->SetStallTimeout(std::chrono::seconds(20));
    // Only the first failure is kept, whether it was logged or thrown; the logger's lambda writes
    // it by reference, so it is valid only while this call runs.
    QString falha;
    auto logger = std::make_shared<TTelegramExceptionManagerUI>();
    logger->OnLog = [&falha](TTelegramAbstractComponent*, TLogLevel, const std::string& AMsg, std::exception_ptr E) {
        std::string text = AMsg;
        const std::string why = ExceptionMessage(E);
        // The exception's reason is appended only when the message does not already contain it:
        // message "send failed" with reason "timeout" gives "send failed - timeout".
        if (!why.empty() && text.find(why) == std::string::npos)
            text += " - " + why;
        if (falha.isEmpty())
            falha = QString::fromStdString(text);
    };
    TTelegramBot bot;
    bot.SetLogger(logger);
    bot.SetHttpCore(http);
    bot.SetUrlAPI(UrlApiDoBot(AApiUrl));
    bot.SetToken(AToken.toStdString());
    try {
        TFuncionarios::Avisar(bot, AId);
    } catch (const std::exception& e) {
        if (falha.isEmpty())
            falha = QString::fromStdString(e.what());
    }
    if (falha.isEmpty())
        return {};
    // Two passes: RedactBotTokens over the whole text, then RedactToken for this exact token.
    const std::string semToken = RedactToken(RedactBotTokens(falha.toStdString()), AToken.toStdString());
    return QString::fromStdString(semToken);
}

} // namespace

namespace FuncionariosCli {

int Rodar(const TOpcoes& AOpcoes, const TRede& ARede, std::FILE* ASaidaArquivo)
{
    // One plain line each; the database layer's messages (a failed connection) too, on the same
    // output, where the operator looks.
    TTerminalOperator saida(ASaidaArquivo, TTerminalOperator::TMensagens::Simples);

    // Each way of failing to connect ends with 1 before any staff data is read: a connection that
    // is not open and EDatabaseAbort give the fixed no-connection line, and any other
    // EDatabaseError gives its own message.
    std::shared_ptr<TConexao> conexao;
    try {
        conexao = BancoBot::Conectar({.Servidor = ARede.Servidor,
                                      .Usuario = ARede.Usuario,
                                      .Senha = ARede.Senha,
                                      .ArquivoConexao = AOpcoes.ArquivoConexao,
                                      .PastaDados = PastaDadosPadrao(),
                                      .Operador = &saida});
        if (!conexao->Connected()) {
            saida.Linha(QStringLiteral("Sem conexão com o banco de dados DV_Telegram em %1").arg(ARede.Servidor));
            return 1;
        }
        // Tables are brought up to date before TFuncionarios reads them, as the service does.
        BancoBot::PrepararTabelas(conexao);
    } catch (const EDatabaseAbort&) {
        saida.Linha(QStringLiteral("Sem conexão com o banco de dados DV_Telegram em %1").arg(ARede.Servidor));
        return 1;
    } catch (const EDatabaseError& e) {
        saida.Linha(QStringLiteral("Erro ao conectar: ") + e.Message());
        return 1;
    }

    TFuncionarios funcionarios(conexao);
    const QString& id = AOpcoes.StaffId;
    // One try covers every action, so an EDatabaseError from any of them ends with its message and
    // status 1.
    try {
        switch (AOpcoes.Staff) {
        case TOpcoes::TStaff::Nenhum:
            return 0;
        case TOpcoes::TStaff::Listar: {
            const auto lista = funcionarios.Listar();
            if (lista.empty()) {
                saida.Linha(QStringLiteral("Nenhum funcionário cadastrado."));
                return 0;
            }
            // The lines are tab-separated; the date column stays empty when AutorizadoEm is not
            // valid, as for someone still waiting.
            saida.Linha(QStringLiteral("Situação\tIdentificador\tNome\tAutorizado em"));
            for (const TFuncionario& f : lista)
                saida.Linha(QStringLiteral("%1\t%2\t%3\t%4")
                                .arg(f.Autorizado ? QStringLiteral("Autorizado") : QStringLiteral("Aguardando"),
                                     f.IdChat, f.Nome,
                                     f.AutorizadoEm.isValid() ? f.AutorizadoEm.toString(kFormatoData) : QString()));
            return 0;
        }
        case TOpcoes::TStaff::Autorizar: {
            // Desconhecido ends with 1, as the message says the person must write to the bot
            // first; JaEstava changes nothing and sends no notice; any other result is followed by
            // the notice.
            const TResultadoFuncionario resultado = funcionarios.Autorizar(id);
            if (resultado == TResultadoFuncionario::Desconhecido) {
                saida.Linha(QStringLiteral("Identificador %1 não cadastrado: a pessoa precisa escrever ao bot primeiro.")
                                .arg(id));
                return 1;
            }
            const QString quem = rotulo(id, nomeDe(funcionarios, id));
            if (resultado == TResultadoFuncionario::JaEstava) {
                saida.Linha(QStringLiteral("%1 já estava autorizado; nada mudou.").arg(quem));
                return 0;
            }
            saida.Linha(QStringLiteral("%1 autorizado.").arg(quem));
            // The authorisation is already stored at this point, so a missing token or a failed
            // send still ends with 0.
            const QString token = BancoBot::Token(*conexao);
            if (token.isEmpty()) {
                saida.Linha(QStringLiteral("Aviso não enviado: nenhum token guardado nos parâmetros."));
                return 0;
            }
            const QString falha = avisar(token, AOpcoes.ApiUrl, id);
            saida.Linha(falha.isEmpty() ? QStringLiteral("Aviso enviado: ") + TFuncionarios::kTextoAutorizado
                                        : QStringLiteral("Aviso não enviado (a autorização continua valendo): ") + falha);
            return 0;
        }
        case TOpcoes::TStaff::Revogar: {
            // Revoking never sends anything; only Desconhecido is an error, and the other results
            // both end with 0.
            const TResultadoFuncionario resultado = funcionarios.Revogar(id);
            if (resultado == TResultadoFuncionario::Desconhecido) {
                saida.Linha(QStringLiteral("Identificador %1 não cadastrado.").arg(id));
                return 1;
            }
            const QString quem = rotulo(id, nomeDe(funcionarios, id));
            saida.Linha(resultado == TResultadoFuncionario::Feito
                            ? QStringLiteral("Autorização de %1 revogada.").arg(quem)
                            : QStringLiteral("%1 não estava autorizado; nada mudou.").arg(quem));
            return 0;
        }
        }
    } catch (const EDatabaseError& e) {
        saida.Linha(QStringLiteral("Erro no banco de dados: ") + e.Message());
        return 1;
    }
    // Reached only when AOpcoes.Staff holds none of the enumerators handled above.
    return 0;
}

} // namespace FuncionariosCli
