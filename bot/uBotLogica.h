#pragma once
// TBotLogica: the sales-inquiry bot's reaction to what staff send it, hosted by the console (and
// by the headless service) without any widget.
//
// For each message it decides whether the sender is registered and authorised, registers new
// senders in DV_Telegram_IDS, answers with the fixed texts, and passes an authorised sender's
// sequence number to the request log (DV_Telegram_Solicitacao) and the sale lookup in M5_Real,
// whose Markdown summary goes back to the sender's private chat. Database failures are shown in a
// message box, failures around the bot in the console's error box (IOperator).
//
// What a caller can count on:
// - each message is answered once: the manager raises a chat's last message again when it closes
//   an idle conversation or takes one out of its queue, and such repeats are ignored;
// - senders are keyed by their full 64-bit identifier (its decimal text);
// - messages without a sender or written by a bot are not a staff member's message;
// - a missing branch or a failing lookup goes to the error box and the request stays open;
// - a message the database refuses for now (out of reach, locked) is kept and handled again, in
//   order, when it answers (the sender's next message, or TentarPendentes after a poll); a lasting
//   failure is reported and the message dropped;
// - a request-log write refused for now is shown once, kept (journalled in a file, so a restart
//   makes it too) and made in order with the time it happened; one refused for a lasting reason is
//   reported and dropped.
//
// One handler call runs at a time: the polling thread and the manager's inactivity watcher may
// raise events together, and both share MyChatId and the database connection.
#include "uEscritasPendentes.h"
#include "uFormatos.h"

#include "TTelegram.Types.Values.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <memory>
#include <mutex>

class EDatabaseError;
class IOperator;
class ITelegramBot;
class ItdCallbackQuery;
class ItdMessage;
class TConexao;
class TTelegramAbstractComponent;

class TBotLogica {
public:
    // Reply texts, sent exactly so with the Markdown parse mode.
    static const QString kTextoCadastrado;     // new sender registered
    static const QString kTextoAguarde;        // registered, not authorised
    static const QString kTextoDigite;         // authorised, the text is not a number
    static const QString kTextoDigiteCallback; // callback data "#1"
    static const QString kTextoNaoEncontrada;  // no such sale

    // AConexao: the console's connection to DV_Telegram (reaching M5_Real); ABot: the bot the
    // manager drives, not owned; AOperador: where reports go, not owned.
    TBotLogica(std::shared_ptr<TConexao> AConexao, ITelegramBot* ABot, IOperator& AOperador);

    void SetConexao(std::shared_ptr<TConexao> AConexao);
    void SetBot(ITelegramBot* ABot);
    // The locale of amounts and dates in replies (the system's by default).
    void SetFormatos(const TFormatos& AFormatos);

    // --- event handlers of the conversation manager (OnMessage, OnCallbackQuery); the sender is
    //     ignored. Neither lets a failure out: what goes wrong is reported to the operator.
    void BotManagerMessage(TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdMessage>& AMessage);
    void BotManagerCallbackQuery(TTelegramAbstractComponent* ASender,
                                 const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery);

    // --- registration and authorisation, keyed by the sender's identifier. A failing query is
    //     shown in a message box; the two checks then end the handling of the message with the
    //     silent EDatabaseAbort (their answer would mean nothing).
    bool VerificandoIdExistente(std::int64_t ID);
    bool VerificandoseAutorizacaoexiste(std::int64_t ID);
    void recebendoId(std::int64_t Id, const QString& Nome);

    // --- request log and sale lookup; id / UsuarioId is the sender's identifier in decimal.
    // Opens a request (a failure is shown in a message box).
    void Logs(const QString& id, qint32 sequencia);
    // Looks the sale up in the configured branch, replies to the sender and stores the plain-text
    // answer in every open request of that sender for that sale (another sale's request left
    // open, by a failed lookup or a program that ended mid-answer, keeps waiting for its own).
    void Buscandosequencia(qint32 Sequencia, const QString& UsuarioId);
    // Stores an answer in every open request of that sender, or only in those for sale ASequencia
    // when given (a failure is shown in a message box).
    void logsUpdate(const QString& id, const QString& Resultado, std::optional<qint32> ASequencia = std::nullopt);

    // Makes the request-log writes kept while the database refused them, oldest first; true when
    // none is left (the rest stays kept when the database still refuses).
    bool GravarPendentes();
    // How many request-log writes are kept.
    std::size_t Pendentes() const;
    // The file where kept request-log writes are journalled (none: kept in memory only). Writes
    // found in it are taken in, ahead of any kept since, and made at the next chance.
    void SetArquivoPendentes(const QString& APath);

    // Handles again the messages kept while the database was out of reach, then makes the kept
    // request-log writes; stops at the first refusal. Called after every poll: with nothing kept
    // it costs nothing, and after a refusal it waits kIntervaloTentativas before trying again, so
    // that a database still refusing does not hold up every poll.
    void TentarPendentes();
    static constexpr std::chrono::seconds kIntervaloTentativas{15};
    // How many messages are kept.
    std::size_t MensagensGuardadas() const;

    // The request log's answer column holds this many characters.
    static constexpr int kTamanhoResultado = 500;

    // Where replies go: the identifier of the sender being handled.
    TtdUserLink MyChatId() const;

private:
    // How far the handling of a message went before the database refused it: what was done is
    // not done twice when it is handled again.
    struct TAndamento {
        bool RespostaEnviada = false;
        bool SolicitacaoAberta = false;
    };
    struct TMensagemGuardada {
        std::shared_ptr<ItdMessage> Mensagem;
        TAndamento Andamento;
    };
    // Handles a message; false when the database refused it for now and it must be kept.
    bool Atender(const ItdMessage& AMessage, TAndamento& AAndamento);
    void AtenderMensagem(const ItdMessage& AMessage, TAndamento& AAndamento);
    // Handles the sender's kept messages in order; false when the database still refuses.
    bool TentarGuardadas(std::int64_t ASenderId);
    // Tells the operator once per outage that the database is refusing the bot's work.
    void AvisarForaDeAlcance(const EDatabaseError& AError);
    void AvisarLogRecusado(const QString& AErro);
    // Shows the journal's failure to be saved, if any.
    void AvisarDiario(const QString& AErro);
    // The sale row of Buscandosequencia, in the branch of the parameters (AFilial); none when
    // there is no such sale. Throws EDatabaseError.
    std::optional<TVendaLida> LerVenda(qint32 ASequencia, const QString& AUsuarioId, qint32& AFilial);
    // Makes the write after the kept ones; keeps it when the database refuses it (shown in a
    // message box).
    void Registrar(TEscritaLog AEscrita);
    // GravarPendentes, with the database's refusal in AErro.
    bool GravarPendentes(QString* AErro);

    TConexao& Conexao();
    // Sends a text to MyChatId with the Markdown parse mode; failures come out as exceptions.
    void Enviar(const QString& AText);
    // Sends, and reports a failure in the error box instead of passing it on.
    void EnviarGuardado(const QString& AText);
    // Puts a failure's text in the error box (the silent abort shows nothing more).
    void ReportarFalha(const std::exception& AError);
    // Whether the message was handled before (a repeat raised by the manager); records it if not.
    bool JaAtendida(const ItdMessage& AMessage, std::int64_t ASenderId);

    mutable std::recursive_mutex FLock;
    std::shared_ptr<TConexao> FConexao;
    ITelegramBot* FBot = nullptr;
    IOperator& FOperador;
    TFormatos FFormatos;
    TtdUserLink FMyChatId;
    // Per chat, the highest message identifier handled: message identifiers only grow within a
    // chat, and a repeat always carries a message handled before.
    std::map<std::int64_t, std::int64_t> FUltimaMensagem;
    TEscritasPendentes FPendentes;
    bool FLogAvisado = false;
    // Messages the database refused for now, per sender, oldest first.
    std::map<std::int64_t, std::deque<TMensagemGuardada>> FGuardadas;
    bool FForaDeAlcanceAvisado = false;
    std::chrono::steady_clock::time_point FProximaTentativa{};
};
