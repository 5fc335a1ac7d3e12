/*
 * Handles the bot's messages and callback queries under one recursive lock: each message passes a
 * repeat filter, then the registration, authorisation and sale-lookup path of AtenderMensagem.
 * soPassageiraSobe splits database failures: transient ones go up, so Atender returns false and
 * the message is kept per sender in FGuardadas with its TAndamento, while lasting ones are shown
 * and the work dropped. Request-log writes go through Registrar, which first makes the writes kept
 * in FPendentes, so order holds, and keeps a refused write there. TentarPendentes, called after
 * polls, retries kept messages and then kept writes, throttled by FProximaTentativa. Every reply
 * goes to FMyChatId, set from the sender being handled.
 */
#include "uBotLogica.h"

#include "IOperator.h"
#include "uBotSql.h"
#include "uConexao.h"
#include "uDbErrors.h"

#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Types.h"

#include <QVariant>

#include <vector>

const QString TBotLogica::kTextoCadastrado = QStringLiteral("Você foi cadastrado no sistema espere a autorização");
const QString TBotLogica::kTextoAguarde = QStringLiteral("Aguarde a autorização");
const QString TBotLogica::kTextoDigite = QStringLiteral("Digite uma sequência");
const QString TBotLogica::kTextoDigiteCallback = QStringLiteral("Digite uma sequencia:");
const QString TBotLogica::kTextoNaoEncontrada = QStringLiteral("Sequência de venda não encontrada");

namespace {

// A database error gives its own Message(); any other exception gives its what() text.
QString textOf(const std::exception& AError)
{
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&AError))
        return db->Message();
    return QString::fromStdString(AError.what());
}

// The rule for a failure in the handling of a message: one the database may get over for now (out
// of reach, locked) goes up, to where the work is kept and done again; any other is handed to
// AMostrar and the work dropped (false). Failures other than the database's go up unchanged
// unless ATodas.
template <class TFn, class TMostrar>
bool soPassageiraSobe(TFn&& AFn, TMostrar&& AMostrar, bool ATodas = false)
{
    // Returns true only when AFn completes; false means the failure was already handed to
    // AMostrar, so callers only decide whether to go on.
    try {
        AFn();
        return true;
    } catch (const EDatabaseError& e) {
        if (e.Passageira())
            throw;
        AMostrar(e);
    } catch (const std::exception& e) {
        if (!ATodas)
            throw;
        AMostrar(e);
    }
    return false;
}

} // namespace

TBotLogica::TBotLogica(std::shared_ptr<TConexao> AConexao, ITelegramBot* ABot, IOperator& AOperador)
    : FConexao(std::move(AConexao)), FBot(ABot), FOperador(AOperador)
{
}

void TBotLogica::SetConexao(std::shared_ptr<TConexao> AConexao)
{
    std::lock_guard lock(FLock);
    FConexao = std::move(AConexao);
    // Another connection may answer at once: kept work is not held back by the last refusal.
    FProximaTentativa = {};
}

void TBotLogica::SetBot(ITelegramBot* ABot)
{
    std::lock_guard lock(FLock);
    FBot = ABot;
}

void TBotLogica::SetFormatos(const TFormatos& AFormatos)
{
    std::lock_guard lock(FLock);
    FFormatos = AFormatos;
}

TtdUserLink TBotLogica::MyChatId() const
{
    std::lock_guard lock(FLock);
    return FMyChatId;
}

TConexao& TBotLogica::Conexao()
{
    if (!FConexao)
        throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados"));
    return *FConexao;
}

// ------------------------------------------------------------------------------ event handlers

void TBotLogica::BotManagerMessage(TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdMessage>& AMessage)
{
    if (!AMessage)
        return;
    // The lock covers the whole handling, so the polling thread and the inactivity watcher never
    // interleave on FMyChatId, FGuardadas or the connection; the nested methods lock it again,
    // which the recursive mutex allows.
    std::lock_guard lock(FLock);
    try {
        // Only a person writes to the bot: a message without a sender, or the bot's own message
        // that a callback query carried, would register the bot and make it message itself.
        const auto from = AMessage->From();
        if (!from || from->IsBot())
            return;
        const std::int64_t senderId = from->ID();
        // The repeat filter runs before any keeping, so a message raised again while its first
        // copy is kept is not kept twice.
        if (JaAtendida(*AMessage, senderId))
            return;

        // After the sender's kept messages, never before them.
        if (const auto kept = FGuardadas.find(senderId); kept != FGuardadas.end()) {
            // A new message of a sender with kept messages joins the back of the queue with a
            // fresh TAndamento, and the whole queue is retried oldest first; while the database
            // refuses, it waits there.
            kept->second.push_back({AMessage, {}});
            TentarGuardadas(senderId);
            return;
        }
        TAndamento andamento;
        // A transient refusal keeps the message together with how far it got, so a retry neither
        // resends the reply nor opens the request again.
        if (!Atender(*AMessage, andamento))
            FGuardadas[senderId].push_back({AMessage, andamento});
    } catch (const std::exception& e) {
        FOperador.SetErrors(QStringLiteral("Erro Inesperado: ") + textOf(e));
    }
}

// Returns false only for a transient database error; every other outcome, lasting failures
// included, counts as handled and the message is not tried again.
bool TBotLogica::Atender(const ItdMessage& AMessage, TAndamento& AAndamento)
{
    try {
        AtenderMensagem(AMessage, AAndamento);
    } catch (const EDatabaseAbort&) {
        // Already shown to the operator.
    } catch (const EDatabaseError& e) {
        if (e.Passageira()) {
            // Shown once per outage; TentarGuardadas clears the flag when no sender has kept
            // messages left.
            AvisarForaDeAlcance(e);
            return false;
        }
        FOperador.SetErrors(QStringLiteral("Erro Inesperado: ") + e.Message());
    } catch (const EAbort&) {
        // The console's log hook has filled the error box.
    } catch (const std::exception& e) {
        FOperador.SetErrors(QStringLiteral("Erro Inesperado: ") + textOf(e));
    }
    return true;
}

void TBotLogica::AtenderMensagem(const ItdMessage& AMessage, TAndamento& AAndamento)
{
    const auto from = AMessage.From();
    const std::int64_t senderId = from->ID();
    // Set first, so every reply sent during this handling goes to this sender; group chats and
    // empty texts are then skipped without a reply.
    FMyChatId = TtdUserLink(senderId);
    const auto chat = AMessage.Chat();
    if (chat && chat->IsGroup())
        return;
    const QString text = QString::fromStdString(AMessage.Text());
    if (text.isEmpty())
        return;

    const QString userId = QString::number(senderId);
    FOperador.ShowSender(userId);

    // Sends at most once per message across retries: the flag is set even when the send failed,
    // because EnviarGuardado reports a failure instead of throwing it.
    const auto responder = [&](const QString& AText) {
        if (!AAndamento.RespostaEnviada)
            EnviarGuardado(AText);
        AAndamento.RespostaEnviada = true;
    };
    // The reply goes before the insert: if the insert is refused for now, the kept message is
    // retried, the sender is still unknown, and the reply is not sent again.
    if (!VerificandoIdExistente(senderId)) {
        responder(kTextoCadastrado);
        recebendoId(senderId, QString::fromStdString(from->FirstName()));
        return;
    }
    if (!VerificandoseAutorizacaoexiste(senderId)) {
        responder(kTextoAguarde);
        return;
    }
    // A text that parses as an integer is a sale sequence; for example "42" from an authorised
    // sender opens a request for 42 and looks sale 42 up, while "abc" gets kTextoDigite.
    if (const auto sequencia = TryStrToInt(text)) {
        // The request is opened only on the first attempt; a retry after a transient refusal goes
        // straight to the lookup.
        if (!AAndamento.SolicitacaoAberta)
            Logs(userId, *sequencia);
        AAndamento.SolicitacaoAberta = true;
        Buscandosequencia(*sequencia, userId);
        return;
    }
    responder(kTextoDigite);
}

// Handles the queue front to back and stops at the first message still refused, which stays at the
// front; an emptied queue is erased.
bool TBotLogica::TentarGuardadas(std::int64_t ASenderId)
{
    const auto kept = FGuardadas.find(ASenderId);
    if (kept == FGuardadas.end())
        return true;
    auto& fila = kept->second;
    while (!fila.empty()) {
        TMensagemGuardada& guardada = fila.front();
        if (!Atender(*guardada.Mensagem, guardada.Andamento))
            return false;
        fila.pop_front();
    }
    FGuardadas.erase(kept);
    if (FGuardadas.empty())
        FForaDeAlcanceAvisado = false;
    return true;
}

void TBotLogica::TentarPendentes()
{
    std::lock_guard lock(FLock);
    // With nothing kept, a poll returns here without touching the database or the clock.
    if (FGuardadas.empty() && FPendentes.Vazia())
        return;
    const auto now = std::chrono::steady_clock::now();
    // Until the interval after the last refusal has passed, polls skip the retry.
    if (now < FProximaTentativa)
        return;
    try {
        // While the database still refuses, one refusal is enough: each may have waited out a
        // lock or a login time-out.
        std::vector<std::int64_t> senders;
        for (const auto& [sender, fila] : FGuardadas)
            senders.push_back(sender);
        bool refused = false;
        for (const std::int64_t sender : senders)
            if (!TentarGuardadas(sender)) {
                refused = true;
                break;
            }
        // Kept log writes are tried only when no kept message was refused, so a database still
        // refusing is met just once per attempt.
        if (!refused)
            refused = !GravarPendentes();
        // A refusal schedules the next attempt kIntervaloTentativas (15 s) later; success resets
        // it to the clock's epoch, which every later now() passes.
        FProximaTentativa = refused ? std::chrono::steady_clock::now() + kIntervaloTentativas
                                    : std::chrono::steady_clock::time_point{};
    } catch (const std::exception& e) {
        FOperador.SetErrors(QStringLiteral("Erro Inesperado: ") + textOf(e));
    }
}

std::size_t TBotLogica::MensagensGuardadas() const
{
    std::lock_guard lock(FLock);
    std::size_t count = 0;
    // Counts messages, not senders: two senders with three and one kept give 4.
    for (const auto& [sender, fila] : FGuardadas)
        count += fila.size();
    return count;
}

void TBotLogica::AvisarForaDeAlcance(const EDatabaseError& AError)
{
    if (FForaDeAlcanceAvisado)
        return;
    FForaDeAlcanceAvisado = true;
    FOperador.ShowMessage(AError.Message());
}

void TBotLogica::BotManagerCallbackQuery(TTelegramAbstractComponent* ASender,
                                         const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery)
{
    if (!ACallbackQuery)
        return;
    std::lock_guard lock(FLock);
    try {
        const auto from = ACallbackQuery->From();
        // A callback without a sender is ignored; otherwise the reply goes to whoever pressed the
        // button.
        if (!from)
            return;
        FMyChatId = TtdUserLink(from->ID());
        // The data is lowercased with the replies' locale before the comparison; only "#1" gets an
        // answer.
        const QString data = FFormatos.Locale().toLower(QString::fromStdString(ACallbackQuery->Data()));
        if (data == QLatin1String("#1"))
            EnviarGuardado(kTextoDigiteCallback);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        FOperador.SetErrors(QStringLiteral("Erro Inesperado: ") + textOf(e));
    }
}

bool TBotLogica::JaAtendida(const ItdMessage& AMessage, std::int64_t ASenderId)
{
    const std::int64_t messageId = AMessage.MessageId();
    // Identifiers of zero or below are not tracked, so such a message is always handled.
    if (messageId <= 0)
        return false;
    const auto chat = AMessage.Chat();
    // Without a chat, the sender's identifier keys the entry.
    const std::int64_t chatId = chat ? chat->ID() : ASenderId;
    auto [it, inserted] = FUltimaMensagem.try_emplace(chatId, messageId);
    // The first message seen in a chat only sets its mark; later ones are repeats when not above
    // it. Example: after 10 and then 12, another 11 or 12 is ignored, while 13 is handled and
    // becomes the mark.
    if (inserted)
        return false;
    if (messageId <= it->second)
        return true;
    it->second = messageId;
    return false;
}

// ------------------------------------------------------------------------------------- sending

void TBotLogica::Enviar(const QString& AText)
{
    // Throws rather than reports, so each caller chooses: EnviarGuardado reports at once,
    // Buscandosequencia passes it through soPassageiraSobe.
    if (!FBot)
        throw Exception("Bot não configurado");
    // The target is rebuilt from FMyChatId's ID, so the text goes to the sender handled last.
    FBot->SendMessage(TtdUserLink(FMyChatId.ID), AText.toStdString(), TtdParseMode::Markdown, false, false, 0, false,
                      nullptr, false);
}

void TBotLogica::EnviarGuardado(const QString& AText)
{
    try {
        Enviar(AText);
    } catch (const std::exception& e) {
        ReportarFalha(e);
    }
}

void TBotLogica::ReportarFalha(const std::exception& AError)
{
    // The silent abort comes from the console's log hook, which has already put the Bot API's
    // own failure text in the error box; replacing it with "Operation aborted" would lose it.
    if (dynamic_cast<const EAbort*>(&AError))
        return;
    FOperador.SetErrors(textOf(AError));
}

// ------------------------------------------------------------------ registration, authorisation

bool TBotLogica::VerificandoIdExistente(std::int64_t ID)
{
    std::lock_guard lock(FLock);
    bool existe = false;
    // A transient failure goes up to Atender, which keeps the message; a lasting one is shown and
    // turned into the silent EDatabaseAbort, so no answer is built on an unknown result. The
    // sender exists when the query returns any row.
    if (!soPassageiraSobe(
            [&] {
                auto& conexao = Conexao();
                existe = conexao.RunPrepared(BotSql::IdExistente(conexao.Engine(), QString::number(ID))).next();
            },
            [this](const std::exception& e) { FOperador.ShowMessage(textOf(e)); }))
        throw EDatabaseAbort();
    return existe;
}

bool TBotLogica::VerificandoseAutorizacaoexiste(std::int64_t ID)
{
    std::lock_guard lock(FLock);
    bool autorizado = false;
    if (!soPassageiraSobe(
            [&] {
                auto& conexao = Conexao();
                TComando query = conexao.RunPrepared(BotSql::Autorizacao(conexao.Engine(), QString::number(ID)));
                if (query.next()) {
                    const QVariant value = query.value(QStringLiteral("Autorizado"));
                    // A NULL Autorizado, or no row at all, counts as not authorised.
                    autorizado = !value.isNull() && value.toBool();
                }
            },
            [this](const std::exception& e) { FOperador.ShowMessage(textOf(e)); }))
        throw EDatabaseAbort();
    return autorizado;
}

void TBotLogica::recebendoId(std::int64_t Id, const QString& Nome)
{
    std::lock_guard lock(FLock);
    // The result is ignored: a lasting failure is shown and the handling ends normally, as the
    // registration reply has already gone; a transient one goes up and the message is kept.
    soPassageiraSobe(
        [&] {
            auto& conexao = Conexao();
            conexao.RunPrepared(BotSql::InserirId(conexao.Engine(), QString::number(Id), Nome));
        },
        [this](const std::exception& e) { FOperador.ShowMessage(textOf(e)); });
}

// ----------------------------------------------------------------- request log and sale lookup

void TBotLogica::Logs(const QString& id, qint32 sequencia)
{
    // The time is taken here, so a write kept and made later still records when the request came.
    Registrar({.Abertura = true, .Id = id, .Sequencia = sequencia, .Resultado = {}, .Quando = QDateTime::currentDateTimeUtc()});
}

// Example: a 620-character answer is stored as its first 500 characters.
void TBotLogica::logsUpdate(const QString& id, const QString& Resultado, std::optional<qint32> ASequencia)
{
    // Cut to the column, here rather than by the database: a longer text would be refused for good.
    Registrar({.Id = id,
               .Sequencia = ASequencia,
               .Resultado = Resultado.left(kTamanhoResultado),
               .Quando = QDateTime::currentDateTimeUtc()});
}

void TBotLogica::Registrar(TEscritaLog AEscrita)
{
    std::lock_guard lock(FLock);
    // In order: an answer never reaches the database before the request it closes.
    QString erro;
    // Kept writes go first; if one is still refused, this write is kept behind it rather than made
    // out of order, and the refusal is shown once.
    if (!GravarPendentes(&erro)) {
        AvisarDiario(FPendentes.Guardar(std::move(AEscrita)));
        AvisarLogRecusado(erro);
        return;
    }
    try {
        // One refused for a lasting reason would be refused again: reported, and it blocks
        // nothing after it.
        soPassageiraSobe(
            [&] {
                auto& conexao = Conexao();
                // Opening a request needs a sequence; an answer covers one sale when Sequencia is
                // set, otherwise every open request of the sender.
                if (AEscrita.Abertura)
                    conexao.RunPrepared(BotSql::AbrirSolicitacao(conexao.Engine(), AEscrita.Id, *AEscrita.Sequencia));
                else if (AEscrita.Sequencia)
                    conexao.RunPrepared(BotSql::ResponderSolicitacoes(conexao.Engine(), AEscrita.Id,
                                                                   *AEscrita.Sequencia, AEscrita.Resultado));
                else
                    conexao.RunPrepared(
                        BotSql::ResponderSolicitacoes(conexao.Engine(), AEscrita.Id, AEscrita.Resultado));
            },
            [this](const std::exception& e) { FOperador.ShowMessage(textOf(e)); });
    } catch (const EDatabaseError& e) {
        // Only a refusal that soPassageiraSobe passed up reaches here, so the write is kept for a
        // later retry instead of lost.
        AvisarDiario(FPendentes.Guardar(std::move(AEscrita)));
        AvisarLogRecusado(e.Message());
    }
}

void TBotLogica::AvisarLogRecusado(const QString& AErro)
{
    // Shown once until the kept writes are all made; GravarPendentes clears the flag then.
    if (FLogAvisado)
        return;
    FLogAvisado = true;
    FOperador.ShowMessage(AErro);
}

void TBotLogica::AvisarDiario(const QString& AErro)
{
    if (!AErro.isEmpty())
        FOperador.ShowMessage(AErro);
}

bool TBotLogica::GravarPendentes()
{
    return GravarPendentes(nullptr);
}

bool TBotLogica::GravarPendentes(QString* AErro)
{
    std::lock_guard lock(FLock);
    bool mudou = false;
    bool gravou = true;
    // Makes each kept write with its recorded time, oldest first; a lasting failure is shown
    // inside soPassageiraSobe and the write discarded like a made one, while a refusal passed up
    // stops the loop and leaves that write at the front.
    while (!FPendentes.Vazia()) {
        const TEscritaLog& escrita = FPendentes.Primeira();
        try {
            soPassageiraSobe(
                [&] {
                    auto& conexao = Conexao();
                    conexao.Run(escrita.Abertura
                                    ? BotSql::AbrirSolicitacaoEm(conexao.Engine(), escrita.Id, *escrita.Sequencia,
                                                                 escrita.Quando)
                                    : BotSql::ResponderSolicitacoesEm(conexao.Engine(), escrita.Id, escrita.Sequencia,
                                                                      escrita.Resultado, escrita.Quando));
                },
                [this](const std::exception& e) { FOperador.ShowMessage(textOf(e)); });
        } catch (const EDatabaseError& e) {
            if (AErro)
                *AErro = e.Message();
            gravou = false;
            break;
        }
        FPendentes.Descartar(false);
        mudou = true;
    }
    // The journal is saved once after the loop, and only when something was discarded.
    if (mudou)
        AvisarDiario(FPendentes.Salvar());
    if (FPendentes.Vazia())
        FLogAvisado = false;
    return gravou;
}

std::size_t TBotLogica::Pendentes() const
{
    std::lock_guard lock(FLock);
    return FPendentes.Tamanho();
}

void TBotLogica::SetArquivoPendentes(const QString& APath)
{
    std::lock_guard lock(FLock);
    FPendentes.SetArquivo(APath);
}

std::optional<TVendaLida> TBotLogica::LerVenda(qint32 ASequencia, const QString& AUsuarioId, qint32& AFilial)
{
    bool ok = false;
    // The reply chat comes from the decimal text, so " 123 " sets FMyChatId to 123; anything that
    // is not a whole number fails as a database error.
    const std::int64_t chatId = AUsuarioId.trimmed().toLongLong(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("identificador de usuário inválido: ") + AUsuarioId);
    FMyChatId = TtdUserLink(chatId);

    auto& conexao = Conexao();
    QString filialTexto;
    {
        // The parameters command lives in its own block, so its result is closed before the sale
        // query runs.
        TComando parametros = conexao.RunPrepared(BotSql::FilialParametros(conexao.Engine()));
        if (parametros.next())
            filialTexto = parametros.value(QStringLiteral("Ordem_Filial")).toString().trimmed();
    }
    // An empty or non-numeric Ordem_Filial is an error, never a default branch; for example " 3 "
    // reads as branch 3.
    if (filialTexto.isEmpty())
        throw EDatabaseError(QStringLiteral("nenhuma filial configurada nos parâmetros"));
    AFilial = filialTexto.toInt(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("filial inválida nos parâmetros: ") + filialTexto);

    // Only the first row counts when the sale has several payment-form rows; the command goes
    // before the next statement, as a connection serves one open result at a time on SQL Server.
    TComando venda = conexao.RunPrepared(BotSql::Venda(conexao.Engine(), AFilial, ASequencia));
    // No row means no such sale in that branch, which the caller answers with kTextoNaoEncontrada.
    if (!venda.next())
        return std::nullopt;
    return TVendaLida{.RealizadaEm = venda.value(QStringLiteral("Pedido_Realizado_Em")),
                      .Cliente = venda.value(QStringLiteral("Nome_Cliente")).toString(),
                      .EntregaPrevista = venda.value(QStringLiteral("Entrega_Prevista_Para")),
                      .Valor = venda.value(QStringLiteral("Valor_Pedido")).toDouble(),
                      .ReceberNaEntrega = venda.value(QStringLiteral("Receber_Na_Entrega")).toDouble(),
                      .QuitadoEm = venda.value(QStringLiteral("Receber_Na_Entrega_Quitado_Em"))};
}

void TBotLogica::Buscandosequencia(qint32 Sequencia, const QString& UsuarioId)
{
    std::lock_guard lock(FLock);
    const auto inesperado = [this](const std::exception& e) {
        FOperador.SetErrors(QStringLiteral("Erro Inesperado: ") + textOf(e));
    };

    // Up to the sale row: a failure here (no branch configured, the retail database out of
    // reach) is reported in the error box and leaves the request open, with no reply.
    std::optional<TVendaLida> lida;
    qint32 filial = 0;
    // With ATodas, a failure that is not the database's is reported in the same way; a transient
    // database error still goes up to Atender, which keeps the message.
    if (!soPassageiraSobe([&] { lida = LerVenda(Sequencia, UsuarioId, filial); },
                          [&](const std::exception& e) {
                              FOperador.SetErrors(QStringLiteral("Erro ao buscar a sequência %1: ").arg(Sequencia)
                                                  + textOf(e));
                          },
                          true))
        return;
    // No sale: the fixed text is both sent and stored as the answer, only in that sale's requests.
    if (!lida) {
        EnviarGuardado(kTextoNaoEncontrada);
        logsUpdate(UsuarioId, kTextoNaoEncontrada, Sequencia);
        return;
    }

    // Without its payments the sale gets no reply, and the stored answer keeps the delivery
    // amount.
    TRespostaVenda resposta;
    // If even this summary cannot be built, nothing is sent or stored and the request stays open.
    if (!soPassageiraSobe([&] { resposta = RespostaVenda(FFormatos, *lida, std::nullopt); }, inesperado, true))
        return;
    soPassageiraSobe(
        [&] {
            auto& conexao = Conexao();
            std::vector<TRecebimento> recebimentos;
            {
                // The payments command closes with its block, before the answer is built and sent.
                TComando pagamentos = conexao.RunPrepared(BotSql::Recebimentos(conexao.Engine(), filial, Sequencia));
                while (pagamentos.next())
                    recebimentos.push_back({.Descricao = pagamentos.value(QStringLiteral("Descricao")).toString(),
                                            .Valor = pagamentos.value(QStringLiteral("Recebido")).toDouble()});
            }
            // resposta is replaced before sending, so a failed send is only reported and the full
            // answer with payments is still stored below.
            resposta = RespostaVenda(FFormatos, *lida, recebimentos);
            Enviar(resposta.Markdown);
        },
        [this](const std::exception& e) { ReportarFalha(e); }, true);
    // Registrar keeps refused writes itself; the wrapper turns any other failure into an error-box
    // report instead of letting it out of the handler.
    soPassageiraSobe([&] { logsUpdate(UsuarioId, resposta.Resultado, Sequencia); }, inesperado, true);
}
