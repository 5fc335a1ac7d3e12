#include "uBotLogica.h"

#include "uBotSql.h"
#include "uDbErrors.h"

#include "TTelegram.Errors.h"

#include <QSqlQuery>
#include <QVariant>

const QString TBotLogica::kTextoCadastrado = QStringLiteral("Você foi cadastrado no sistema espere a autorização");
const QString TBotLogica::kTextoAguarde = QStringLiteral("Aguarde a autorização");
const QString TBotLogica::kTextoDigite = QStringLiteral("Digite uma sequência");
const QString TBotLogica::kTextoDigiteCallback = QStringLiteral("Digite uma sequencia:");
const QString TBotLogica::kTextoNaoEncontrada = QStringLiteral("Sequência de venda não encontrada");

namespace {

const QString kQuebra = QStringLiteral("\r\n");
const QString kMascaraValor = QStringLiteral("R$ #,#00.00");
const QString kMascaraReceber = QStringLiteral("R$ ###,###,##0.00");

QString textOf(const std::exception& AError)
{
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&AError))
        return db->Message();
    return QString::fromStdString(AError.what());
}

} // namespace

TBotLogica::TBotLogica(std::shared_ptr<TConexao> AConexao, ITelegramBot* ABot, std::shared_ptr<IBotConsole> AConsole)
    : FConexao(std::move(AConexao)), FBot(ABot), FConsole(std::move(AConsole))
{
}

void TBotLogica::SetConexao(std::shared_ptr<TConexao> AConexao)
{
    std::lock_guard lock(FLock);
    FConexao = std::move(AConexao);
}

void TBotLogica::SetBot(ITelegramBot* ABot)
{
    std::lock_guard lock(FLock);
    FBot = ABot;
}

void TBotLogica::SetConsole(std::shared_ptr<IBotConsole> AConsole)
{
    std::lock_guard lock(FLock);
    FConsole = std::move(AConsole);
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

IBotConsole& TBotLogica::Console()
{
    if (!FConsole)
        FConsole = std::make_shared<TTerminalBotConsole>();
    return *FConsole;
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
    std::lock_guard lock(FLock);
    try {
        // Only a person writes to the bot: a message without a sender, or the bot's own message
        // that a callback query carried, would register the bot and make it message itself.
        const auto from = AMessage->From();
        if (!from || from->IsBot())
            return;
        const std::int64_t senderId = from->ID();
        if (JaAtendida(*AMessage, senderId))
            return;

        FMyChatId = TtdUserLink(senderId);
        const auto chat = AMessage->Chat();
        if (chat && chat->IsGroup())
            return;
        const QString text = QString::fromStdString(AMessage->Text());
        if (text.isEmpty())
            return;

        const QString userId = QString::number(senderId);
        Console().ShowSender(userId);

        if (!VerificandoIdExistente(senderId)) {
            EnviarGuardado(kTextoCadastrado);
            recebendoId(senderId, QString::fromStdString(from->FirstName()));
            return;
        }
        if (!VerificandoseAutorizacaoexiste(senderId)) {
            EnviarGuardado(kTextoAguarde);
            return;
        }
        if (const auto sequencia = TryStrToInt(text)) {
            Logs(userId, *sequencia);
            Buscandosequencia(*sequencia, userId);
            return;
        }
        EnviarGuardado(kTextoDigite);
    } catch (const EDatabaseAbort&) {
        // Already shown to the operator.
    } catch (const EAbort&) {
        // The console's log hook has filled the error box.
    } catch (const std::exception& e) {
        Console().SetErrors(QStringLiteral("Erro Inesperado: ") + textOf(e));
    }
}

void TBotLogica::BotManagerCallbackQuery(TTelegramAbstractComponent* ASender,
                                         const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery)
{
    if (!ACallbackQuery)
        return;
    std::lock_guard lock(FLock);
    try {
        const auto from = ACallbackQuery->From();
        if (!from)
            return;
        FMyChatId = TtdUserLink(from->ID());
        const QString data = FFormatos.Locale().toLower(QString::fromStdString(ACallbackQuery->Data()));
        if (data == QLatin1String("#1"))
            EnviarGuardado(kTextoDigiteCallback);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        Console().SetErrors(QStringLiteral("Erro Inesperado: ") + textOf(e));
    }
}

bool TBotLogica::JaAtendida(const ItdMessage& AMessage, std::int64_t ASenderId)
{
    const std::int64_t messageId = AMessage.MessageId();
    if (messageId <= 0)
        return false;
    const auto chat = AMessage.Chat();
    const std::int64_t chatId = chat ? chat->ID() : ASenderId;
    auto [it, inserted] = FUltimaMensagem.try_emplace(chatId, messageId);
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
    if (!FBot)
        throw Exception("Bot não configurado");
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
    Console().SetErrors(textOf(AError));
}

// ------------------------------------------------------------------ registration, authorisation

bool TBotLogica::VerificandoIdExistente(std::int64_t ID)
{
    std::lock_guard lock(FLock);
    try {
        auto& conexao = Conexao();
        QSqlQuery query = conexao.Run(BotSql::IdExistente(conexao.Engine(), QString::number(ID)));
        return query.next();
    } catch (const EDatabaseError& e) {
        Console().ShowMessage(e.Message());
        throw EDatabaseAbort();
    }
}

bool TBotLogica::VerificandoseAutorizacaoexiste(std::int64_t ID)
{
    std::lock_guard lock(FLock);
    try {
        auto& conexao = Conexao();
        QSqlQuery query = conexao.Run(BotSql::Autorizacao(conexao.Engine(), QString::number(ID)));
        if (!query.next())
            return false;
        const QVariant value = query.value(QStringLiteral("Autorizado"));
        return !value.isNull() && value.toBool();
    } catch (const EDatabaseError& e) {
        Console().ShowMessage(e.Message());
        throw EDatabaseAbort();
    }
}

void TBotLogica::recebendoId(std::int64_t Id, const QString& Nome)
{
    std::lock_guard lock(FLock);
    try {
        auto& conexao = Conexao();
        conexao.Run(BotSql::InserirId(conexao.Engine(), QString::number(Id), Nome));
    } catch (const EDatabaseError& e) {
        Console().ShowMessage(e.Message());
    }
}

// ----------------------------------------------------------------- request log and sale lookup

void TBotLogica::Logs(const QString& id, qint32 sequencia)
{
    Registrar({true, id, sequencia, {}, QDateTime::currentDateTime()});
}

void TBotLogica::logsUpdate(const QString& id, const QString& Resultado, std::optional<qint32> ASequencia)
{
    Registrar({false, id, ASequencia, Resultado, QDateTime::currentDateTime()});
}

void TBotLogica::Registrar(TEscritaLog AEscrita)
{
    std::lock_guard lock(FLock);
    // In order: an answer never reaches the database before the request it closes.
    QString erro;
    if (!GravarPendentes(&erro)) {
        Console().ShowMessage(erro);
        FPendentes.push_back(std::move(AEscrita));
        return;
    }
    try {
        auto& conexao = Conexao();
        if (AEscrita.Abertura)
            conexao.Run(BotSql::AbrirSolicitacao(conexao.Engine(), AEscrita.Id, *AEscrita.Sequencia));
        else if (AEscrita.Sequencia)
            conexao.Run(BotSql::ResponderSolicitacoes(conexao.Engine(), AEscrita.Id, *AEscrita.Sequencia,
                                                      AEscrita.Resultado));
        else
            conexao.Run(BotSql::ResponderSolicitacoes(conexao.Engine(), AEscrita.Id, AEscrita.Resultado));
    } catch (const EDatabaseError& e) {
        Console().ShowMessage(e.Message());
        FPendentes.push_back(std::move(AEscrita));
    }
}

bool TBotLogica::GravarPendentes()
{
    return GravarPendentes(nullptr);
}

bool TBotLogica::GravarPendentes(QString* AErro)
{
    std::lock_guard lock(FLock);
    try {
        while (!FPendentes.empty()) {
            const TEscritaLog& escrita = FPendentes.front();
            auto& conexao = Conexao();
            conexao.Run(escrita.Abertura ? BotSql::AbrirSolicitacaoEm(conexao.Engine(), escrita.Id,
                                                                      *escrita.Sequencia, escrita.Quando)
                                         : BotSql::ResponderSolicitacoesEm(conexao.Engine(), escrita.Id,
                                                                           escrita.Sequencia, escrita.Resultado,
                                                                           escrita.Quando));
            FPendentes.pop_front();
        }
    } catch (const EDatabaseError& e) {
        if (AErro)
            *AErro = e.Message();
        return false;
    }
    return true;
}

std::size_t TBotLogica::Pendentes() const
{
    std::lock_guard lock(FLock);
    return FPendentes.size();
}

void TBotLogica::Buscandosequencia(qint32 Sequencia, const QString& UsuarioId)
{
    std::lock_guard lock(FLock);

    // Up to the sale row: a failure here (no branch configured, the retail database out of
    // reach) is reported in the error box and leaves the request open, with no reply.
    QSqlQuery venda;
    qint32 filial = 0;
    try {
        bool ok = false;
        const std::int64_t chatId = UsuarioId.trimmed().toLongLong(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("identificador de usuário inválido: ") + UsuarioId);
        FMyChatId = TtdUserLink(chatId);

        auto& conexao = Conexao();
        QString filialTexto;
        {
            QSqlQuery parametros = conexao.Run(BotSql::FilialParametros(conexao.Engine()));
            if (parametros.next())
                filialTexto = parametros.value(QStringLiteral("Ordem_Filial")).toString().trimmed();
        }
        if (filialTexto.isEmpty())
            throw EDatabaseError(QStringLiteral("nenhuma filial configurada nos parâmetros"));
        filial = filialTexto.toInt(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("filial inválida nos parâmetros: ") + filialTexto);

        venda = conexao.Run(BotSql::Venda(conexao.Engine(), filial, Sequencia));
        if (!venda.next()) {
            venda.finish();
            EnviarGuardado(kTextoNaoEncontrada);
            logsUpdate(UsuarioId, kTextoNaoEncontrada, Sequencia);
            return;
        }
    } catch (const std::exception& e) {
        Console().SetErrors(QStringLiteral("Erro ao buscar a sequência %1: ").arg(Sequencia) + textOf(e));
        return;
    }

    try {
        // Only the first row counts when the sale has several payment-form rows.
        const QString dataVenda = FFormatos.DateTimeToStr(venda.value(QStringLiteral("Pedido_Realizado_Em")));
        const QString cliente = venda.value(QStringLiteral("Nome_Cliente")).toString();
        const QString previsao = FFormatos.DateTimeToStr(venda.value(QStringLiteral("Entrega_Prevista_Para")));
        const double valorPedido = venda.value(QStringLiteral("Valor_Pedido")).toDouble();
        const double receberNaEntrega = venda.value(QStringLiteral("Receber_Na_Entrega")).toDouble();
        const QString quitadoEm =
            FFormatos.DateTimeToStr(venda.value(QStringLiteral("Receber_Na_Entrega_Quitado_Em")));
        // A connection serves one open result at a time on SQL Server.
        venda.finish();

        double aReceber = receberNaEntrega;
        try {
            auto& conexao = Conexao();
            double recebido = 0;
            QString detalhe;
            QSqlQuery pagamentos = conexao.Run(BotSql::Recebimentos(conexao.Engine(), filial, Sequencia));
            while (pagamentos.next()) {
                const double valor = pagamentos.value(QStringLiteral("Recebido")).toDouble();
                recebido += valor;
                detalhe += EscaparMarkdown(pagamentos.value(QStringLiteral("Descricao")).toString())
                           + QStringLiteral(": ") + EscaparMarkdown(FFormatos.FormatFloat(kMascaraValor, valor))
                           + kQuebra;
            }
            pagamentos.finish();
            aReceber = valorPedido - recebido;

            const QString resposta =
                QStringLiteral("*DATA DA VENDA*: ") + EscaparMarkdown(dataVenda) + kQuebra
                + QStringLiteral("*CLIENTE*: ") + EscaparMarkdown(cliente) + kQuebra
                + QStringLiteral("*PREVISÃO DE ENTREGA*: ") + EscaparMarkdown(previsao) + kQuebra
                + QStringLiteral("*VALOR DA VENDA*: ") + EscaparMarkdown(FFormatos.FormatFloat(kMascaraValor, valorPedido))
                + kQuebra + kQuebra
                + QStringLiteral("*RECEBIDO*") + kQuebra
                + detalhe
                + kQuebra + kQuebra
                + QStringLiteral("*RECEBER NA ENTREGA:* ") + EscaparMarkdown(FFormatos.FormatFloat(kMascaraReceber, aReceber))
                + kQuebra
                + QStringLiteral("*RECEBIDO EM:* ") + EscaparMarkdown(quitadoEm);
            Enviar(resposta);
        } catch (const std::exception& e) {
            ReportarFalha(e);
        }

        const QString resultado =
            QStringLiteral("DATA DA VENDA: ") + dataVenda + kQuebra
            + QStringLiteral("CLIENTE : ") + cliente + kQuebra
            + QStringLiteral("PREVISÃO DE ENTREGA : ") + previsao + kQuebra
            + QStringLiteral("VALOR DA VENDA : ") + FFormatos.FormatFloat(kMascaraValor, valorPedido) + kQuebra
            + QStringLiteral("RECEBER NA ENTREGA : ") + FFormatos.FloatToStr(aReceber) + kQuebra
            + QStringLiteral("ENT. PAGA EM : ") + quitadoEm;
        logsUpdate(UsuarioId, resultado, Sequencia);
    } catch (const std::exception& e) {
        Console().SetErrors(QStringLiteral("Erro Inesperado: ") + textOf(e));
    }
}
