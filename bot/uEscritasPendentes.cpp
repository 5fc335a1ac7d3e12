/*
 * Keeps the request-log writes the database refused, oldest at the front of a deque, and mirrors
 * them into a JSON journal so they survive a restart. Arquivo picks the journal path, and
 * SetArquivo loads it ahead of writes already kept. Guardar appends and saves, Descartar drops the
 * front write, and Salvar rewrites the journal or removes it when nothing is left.
 */
#include "uEscritasPendentes.h"

#include "uConexao.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString kFormatoQuando = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

} // namespace

QString TEscritasPendentes::Arquivo(const TConexao& AConexao, const QString& ABase)
{
    if (AConexao.Engine() == TDbEngine::Sqlite)
        return AConexao.SqliteFile(ABase) + QStringLiteral(".pendentes.json");
    // Every character other than a letter, digit, '-' or '.' becomes '_'; server 'host\inst,1433'
    // gives <ABase>-host_inst_1433.pendentes.json in DataFolder, created first.
    QString servidor = AConexao.Servidor().trimmed();
    for (QChar& c : servidor)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    QDir().mkpath(AConexao.Options().DataFolder);
    return QDir(AConexao.Options().DataFolder)
        .filePath(ABase + QLatin1Char('-') + servidor + QStringLiteral(".pendentes.json"));
}

void TEscritasPendentes::SetArquivo(const QString& APath)
{
    FArquivo = APath;
    QFile file(FArquivo);
    // A missing or unreadable journal loads nothing; invalid JSON yields an empty array.
    if (FArquivo.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    std::deque<TEscritaLog> lidas;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject item = value.toObject();
        TEscritaLog escrita{.Abertura = item.value(QStringLiteral("abertura")).toBool(),
                            .Id = item.value(QStringLiteral("id")).toString(),
                            .Sequencia = std::nullopt,
                            .Resultado = item.value(QStringLiteral("resultado")).toString(),
                            .Quando = QDateTime::fromString(item.value(QStringLiteral("quando")).toString(),
                                                            kFormatoQuando)};
        if (item.contains(QStringLiteral("sequencia")))
            escrita.Sequencia = item.value(QStringLiteral("sequencia")).toInt();
        // Skips entries with no identifier, no readable time, or an opening without a sequence; an
        // answer may lack its sequence.
        if (escrita.Id.isEmpty() || !escrita.Quando.isValid() || (escrita.Abertura && !escrita.Sequencia))
            continue;
        lidas.push_back(std::move(escrita));
    }
    // What the journal holds happened before anything kept since this program started.
    for (auto it = lidas.rbegin(); it != lidas.rend(); ++it)
        FEscritas.push_front(std::move(*it));
}

QString TEscritasPendentes::Guardar(TEscritaLog AEscrita)
{
    FEscritas.push_back(std::move(AEscrita));
    return Salvar();
}

QString TEscritasPendentes::Descartar(bool ASalvar)
{
    // Drops the oldest write, so at least one must be kept.
    FEscritas.pop_front();
    return ASalvar ? Salvar() : QString();
}

QString TEscritasPendentes::Salvar() const
{
    if (FArquivo.isEmpty())
        return {};
    // An empty queue removes the journal rather than writing an empty array.
    if (FEscritas.empty()) {
        QFile::remove(FArquivo);
        return {};
    }
    QJsonArray escritas;
    for (const TEscritaLog& escrita : FEscritas) {
        QJsonObject item{{QStringLiteral("abertura"), escrita.Abertura},
                         {QStringLiteral("id"), escrita.Id},
                         {QStringLiteral("resultado"), escrita.Resultado},
                         {QStringLiteral("quando"), escrita.Quando.toLocalTime().toString(kFormatoQuando)}};
        if (escrita.Sequencia)
            item.insert(QStringLiteral("sequencia"), *escrita.Sequencia);
        escritas.append(item);
    }
    // Written aside and renamed over the old one: a crash leaves one whole journal or the other.
    QSaveFile file(FArquivo);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(escritas).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        return QStringLiteral("Não foi possível gravar %1: %2").arg(FArquivo, file.errorString());
    return {};
}
