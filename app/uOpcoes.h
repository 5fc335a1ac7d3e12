#pragma once
// The command line and the fixed paths of the program.
//
//   VarnelTelegram [--connection-file PATH] [--api-url BASE] [--long-poll SECONDS]
//                  [--service [--network DESCRIPTION]]
//   VarnelTelegramService [--connection-file PATH] [--api-url BASE] [--long-poll SECONDS]
//                         [--network DESCRIPTION]
//
// Windows keeps the product's fixed paths, "C:\Morven5\ArqID5.txt" and "C:\Dastrova\"; other
// systems use the same names under the user's home folder (~/Morven5/ArqID5.txt, ~/Dastrova/).
#include <QString>
#include <QStringList>

#include <optional>

struct TOpcoes {
    // The connection file listing the networks.
    QString ArquivoConexao;
    // The Bot API base address ("http://127.0.0.1:9200"); empty for the Bot API host over HTTPS.
    QString ApiUrl;
    // Run the bot without windows.
    bool Servico = false;
    // The description of the network the service runs on; empty for the only one listed.
    QString Rede;
    // getUpdates waits up to this many seconds for an update (long polling); 0 polls without
    // waiting, once a second.
    int LongPoll = 0;
};

// Which program reads the command line: the windowed one (which runs the service with
// --service) or the service executable, which has no windows and always runs the service.
enum class TPrograma { ComJanelas, Servico };

struct TResultadoOpcoes {
    std::optional<TOpcoes> Opcoes; // none: do not run (help shown, or an error)
    QString Texto;                 // help or error text for the terminal
    int Codigo = 0;                // exit status when not running
};

// The connection file of this system: "C:\Morven5\ArqID5.txt" on Windows.
QString ArquivoConexaoPadrao();
// The data folder new databases are created under: "C:\Dastrova\" on Windows.
QString PastaDadosPadrao();

// The longest long-poll wait accepted, in seconds.
inline constexpr int kLongPollMaximo = 600;

// AArgs without the program name.
TResultadoOpcoes LerOpcoes(const QStringList& AArgs, TPrograma APrograma = TPrograma::ComJanelas);
// The usage text.
QString TextoAjuda(TPrograma APrograma = TPrograma::ComJanelas);

// The base the facade appends "<token>/<method>" to: BASE + "/bot", or the Bot API host's.
std::string UrlApiDoBot(const QString& AApiUrl);
