#pragma once
// The command line and the fixed paths of the program.
//
//   VarnelTelegram [--connection-file PATH] [--api-url BASE] [--locale NAME] [--long-poll SECONDS]
//                  [--activate] [--service [--network DESCRIPTION]
//                  [--staff list | --staff authorise ID | --staff revoke ID]]
//   VarnelTelegramService [--connection-file PATH] [--api-url BASE] [--locale NAME]
//                         [--long-poll SECONDS] [--network DESCRIPTION]
//                         [--staff list | --staff authorise ID | --staff revoke ID]
//
// Windows keeps the product's fixed paths, "C:\Morven5\ArqID5.txt" and "C:\Dastrova\"; other
// systems use the same names under the user's home folder (~/Morven5/ArqID5.txt, ~/Dastrova/).
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

struct TOpcoes {
    // The connection file listing the networks.
    QString ArquivoConexao;
    // The Bot API base address ("http://127.0.0.1:9200"); empty for the Bot API host over HTTPS.
    QString ApiUrl;
    // The console presses Ativar by itself once it is connected (the service always activates).
    bool Ativar = false;
    // Run the bot without windows.
    bool Servico = false;
    // The description of the network the service runs on; empty for the only one listed.
    QString Rede;
    // The locale dates and amounts are written with ("pt_BR", "en_US"...); empty for the system's.
    QString Locale;
    // With the service: manage the staff and end instead of running the bot.
    enum class TStaff { Nenhum, Listar, Autorizar, Revogar };
    TStaff Staff = TStaff::Nenhum;
    QString StaffId; // the sender's identifier for Autorizar and Revogar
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

// The locale the program writes dates and amounts with: the one named (AName from --locale);
// without a name the system's, unless the system has none (C or POSIX, as a service started by
// systemd has): then Brazilian Portuguese, the language of the bot's texts.
QLocale LocaleDoPrograma(const QString& AName, const QLocale& ASistema = QLocale::system());

// The base the facade appends "<token>/<method>" to: BASE + "/bot", or the Bot API host's.
std::string UrlApiDoBot(const QString& AApiUrl);
