/*
 * Writes operator output as single lines to a FILE. Every public method funnels into Linha(text),
 * which optionally stamps the time and then writes and flushes under FLock. ShowMessage picks the
 * line's form from the TMensagens fixed at construction. OperatorOr supplies one shared stderr
 * instance to callers that pass no operator.
 */
#include "uTerminalOperator.h"

#include <QByteArray>
#include <QDateTime>

namespace {

const char* kindLabel(TMessageKind AKind)
{
    switch (AKind) {
    case TMessageKind::Information: return "[informação] ";
    case TMessageKind::Confirmation: return "[confirmação] ";
    case TMessageKind::Warning: return "[aviso] ";
    case TMessageKind::Error: return "[erro] ";
    case TMessageKind::Plain: break;
    }
    return "";
}

} // namespace

IOperator& OperatorOr(IOperator* AOperator)
{
    // This function-local static is built on first use and shared by every call with nullptr. It
    // labels messages by kind and adds no time stamp.
    static TTerminalOperator stderrOperator(stderr, TTerminalOperator::TMensagens::PorTipo);
    return AOperator ? *AOperator : stderrOperator;
}

TTerminalOperator::TTerminalOperator(std::FILE* AFile, TMensagens AMensagens, bool AComHora)
    : FFile(AFile), FMensagens(AMensagens), FComHora(AComHora)
{
}

void TTerminalOperator::Linha(const QString& AText)
{
    QString text = AText;
    // Line breaks are flattened only when stamping: "a\r\nb" becomes "a | b". Without FComHora a
    // multi-line text goes out as it is.
    if (FComHora)
        text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
               + text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1String(" | "));
    // Encoding happens before the lock, so only the write and the flush are serialized.
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::lock_guard lock(FLock);
    std::fwrite(line.constData(), 1, size_t(line.size()), FFile);
    std::fflush(FFile);
}

void TTerminalOperator::Linha(const char* ALabel, const QString& AText)
{
    // The label and the text are joined with ": ", giving lines such as "Erros: (vazio)".
    Linha(QString::fromUtf8(ALabel) + QStringLiteral(": ") + AText);
}

void TTerminalOperator::ShowMessage(const QString& AText, TMessageKind AKind)
{
    switch (FMensagens) {
    case TMensagens::Rotulada:
        Linha("Mensagem", AText);
        break;
    case TMensagens::PorTipo:
        Linha(QString::fromUtf8(kindLabel(AKind)) + AText);
        break;
    case TMensagens::Simples:
        Linha(AText);
        break;
    }
}

void TTerminalOperator::SetErrors(const QString& AText)
{
    Linha("Erros", AText.isEmpty() ? QStringLiteral("(vazio)") : AText);
}

void TTerminalOperator::ShowSender(const QString& AId)
{
    Linha("Remetente", AId);
}

void TTerminalOperator::ShowStatus(TStatusBot AStatus)
{
    switch (AStatus) {
    // The initial status prints no line.
    case TStatusBot::Inicial:
        break;
    case TStatusBot::Ativado:
        Linha("Status", QStringLiteral("Serviço ativado"));
        break;
    case TStatusBot::Desativado:
        Linha("Status", QStringLiteral("Serviço Desativado"));
        break;
    case TStatusBot::FalhaAtivar:
        Linha("Status", QStringLiteral("falha ao ativar"));
        break;
    case TStatusBot::FalhaParar:
        Linha("Status", QStringLiteral("falha ao parar"));
        break;
    }
}
