#pragma once
// Start-up of the bot database, the same for the controller and the staff command line: the
// connection to DV_Telegram on a network's server, its tables brought up to date, and the stored
// token.
#include <QString>

#include <memory>

class IOperator;
class TConexao;

namespace BancoBot {

inline const QString kBase = QStringLiteral("DV_Telegram");

// Where and as whom the bot database is reached.
struct TAcesso {
    QString Servidor;
    QString Usuario;
    QString Senha;
    // The connection file: a relative "sqlite:FOLDER" is taken from its folder (none: the current one).
    QString ArquivoConexao;
    // Where a missing SQL Server database on this machine is created (empty: the default folder).
    QString PastaDados;
    // Who is told of a failed connection (not owned).
    IOperator* Operador = nullptr;
};

// Connects to DV_Telegram, creating it when missing. Failures are told to the operator; the result
// is never null, test Connected().
std::shared_ptr<TConexao> Conectar(const TAcesso& AAcesso);
// Brings the bot's tables up to date; throws EDatabaseError.
void PrepararTabelas(const std::shared_ptr<TConexao>& AConexao);
// The stored token; empty when there is none. Throws EDatabaseError.
QString Token(TConexao& AConexao);

} // namespace BancoBot
