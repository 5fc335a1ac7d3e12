#pragma once
// TBotControle: what the console does, without its widgets, so that the console window and the
// headless service run the bot the same way. It owns the bot's components (the Bot API facade
// TelegramConnection, its HTTP client and logger, the conversation manager BotManager and the bot
// logic), connects and prepares the bot database, reads the token, activates and stops the bot,
// publishes and removes its command menu, keeps the error box that the 30-second watchdog reads,
// and turns every logged failure of the Telegram client into that box's text.
//
// What the operator sees goes to the IOperator it is given. Calls marked "window thread" come from
// the thread that made this object; the rest may come from the polling thread or the manager's
// inactivity watcher, and the operator must hand them to its own thread without waiting. The bot
// logic and the database report through the controller, which keeps the error box's text for the
// watchdog and takes the token out of every text first.
#include "IOperator.h"

#include "TTelegram.Logger.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TBotLogica;
class TConexao;
class TcuHttpClientSysNet;
class TTelegramBot;
class TTelegramBotManager;
class TTelegramExceptionManagerUI;
struct TEstadoAplicacao;

class TBotControle : private IOperator {
public:
    // Settings fixed on the console.
    static constexpr int kSimultaneos = 5;
    static constexpr int kTempoInatividade = 2; // minutes
    static constexpr int kIntervaloVerificacaoMs = 30000;

    TBotControle(TEstadoAplicacao& AEstado, IOperator& AOperador);
    // Stops the bot first.
    ~TBotControle();
    TBotControle(const TBotControle&) = delete;
    TBotControle& operator=(const TBotControle&) = delete;

    // --- window thread
    // Connects to DV_Telegram on the chosen server (creating it when missing) and brings the bot's
    // tables up to date. False when the connection is not open.
    bool ConectarBanco();
    // The stored token; empty when there is none (a failure is shown in a message box).
    QString BuscandoToken();
    // "Ativar": with a stored token, starts polling and reports "Serviço ativado".
    void Ativar();
    // "Parar": stops polling (waits for the polling thread, breaking off after a second a request
    // the Bot API keeps hanging) and reports "Serviço Desativado".
    void Parar();
    // The watchdog's tick: with text in the error box, empty the box, stop, then activate (a failure
    // of that activation stays in the box for the next tick).
    void Verificar();
    // The menu box's click: ticked publishes the command menu, unticked removes it.
    void MenuClicado(bool AMarcado);
    void ativarMenu();
    void DeletarMenu();
    bool IsActive() const;
    // Tells a person just authorised that they may ask now, through the bot when it is active
    // (nothing is sent when it is not). Returns at once: the send runs on a thread of its own, so
    // a Bot API that does not answer never freezes the window; a failure goes to the error box.
    void AvisarAutorizado(const QString& AId);

    // --- the error box (any thread)
    QString Erros() const;
    // Replaces the box's text and shows it.
    void SetErros(const QString& AText);
    // The operator typed into the box: its text is taken without showing it again.
    void ErrosDigitados(const QString& AText);

    // The logger's hook: "Erro:" + the message into the error box, then the silent abort. Runs on
    // whichever thread logs.
    void TelegramExpectionLog(TTelegramAbstractComponent* ASender, TLogLevel Level, const std::string& Msg,
                              std::exception_ptr E);

    std::shared_ptr<TConexao> Conexao() const;
    TTelegramBot& TelegramConnection() { return *FTelegramConnection; }
    TTelegramBotManager& BotManager() { return *FBotManager; }
    TBotLogica& Logica() { return *FLogica; }
    TEstadoAplicacao& Estado() { return FEstado; }

private:
    // IOperator, for the bot logic and the database.
    void ShowMessage(const QString& AText, TMessageKind AKind = TMessageKind::Plain) override;
    void SetErrors(const QString& AText) override;
    void ShowSender(const QString& AId) override;

    // The stored token (empty when none); throws EDatabaseError.
    QString LerToken();
    // The next update offset stored by the last run (0: none), and storing it after each update.
    std::int64_t OffsetGuardado();
    void GuardarOffset(std::int64_t AOffset);

    QString Redigir(const QString& AText) const;
    // Waits for the notices under way, breaking off their transfers.
    void EsperarAvisos();

    TEstadoAplicacao& FEstado;
    IOperator& FView;
    std::shared_ptr<TConexao> FConexao;

    std::shared_ptr<TTelegramExceptionManagerUI> FTelegramExpection;
    std::shared_ptr<TcuHttpClientSysNet> FHttpClient;
    std::unique_ptr<TTelegramBot> FTelegramConnection;
    std::unique_ptr<TBotLogica> FLogica;
    std::unique_ptr<TTelegramBotManager> FBotManager;

    // Notices under way; waited for (their transfers broken off) before the bot goes away.
    std::mutex FAvisosLock;
    std::vector<std::future<void>> FAvisos;

    mutable std::mutex FErrosLock;
    QString FErros;
    // Parar is under way: failures logged meanwhile stay out of the error box.
    std::atomic<bool> FParando{false};
};
