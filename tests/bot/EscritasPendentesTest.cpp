/*
 * Tests the pending-writes journal. Entries stored with Guardar are saved to a JSON file and
 * loaded back when another instance is pointed at that file, ahead of any entries it already held.
 * Primeira reads the front entry and Descartar removes it. The tests also check that incomplete
 * entries are dropped on load, that the file goes away once the last entry is discarded, that a
 * failed save is reported while the entry stays in memory, and how the file name is derived from
 * the connection.
 */
#include "uEscritasPendentes.h"

#include "TempDir.h"
#include "uConexao.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// An opening entry with no result, at a fixed time with milliseconds so the round trip can be
// checked to the millisecond.
TEscritaLog Abertura(const QString& AId, qint32 ASequencia)
{
    return {.Abertura = true, .Id = AId, .Sequencia = ASequencia, .Resultado = {},
            .Quando = QDateTime(QDate(2026, 3, 6), QTime(10, 15, 30, 250))};
}

// An answer entry whose sequence may be absent, timed after the opening.
TEscritaLog Resposta(const QString& AId, std::optional<qint32> ASequencia, const QString& AResultado)
{
    return {.Abertura = false, .Id = AId, .Sequencia = ASequencia, .Resultado = AResultado,
            .Quando = QDateTime(QDate(2026, 3, 6), QTime(10, 15, 31, 500))};
}

struct Journal {
    TempDir Dir;
    // Dir is declared before Path, so it already exists when Path is built from it.
    QString Path = QString::fromStdString(Dir.file("DV_Telegram.pendentes.json").string());
};

} // namespace

TEST(EscritasPendentes, JournalledWritesComeBackWholeAndAheadOfThoseKeptSince)
{
    Journal journal;
    {
        TEscritasPendentes antes;
        antes.SetArquivo(journal.Path);
        EXPECT_TRUE(antes.Guardar(Abertura(QStringLiteral("88"), 7)).isEmpty());
        EXPECT_TRUE(antes.Guardar(Resposta(QStringLiteral("88"), std::nullopt, QStringLiteral("sem venda"))).isEmpty());
    }

    TEscritasPendentes depois;
    // Held before the journal is read; after SetArquivo the two journalled entries sit in front,
    // giving the order 88 opening, 88 answer, 99.
    depois.Guardar(Resposta(QStringLiteral("99"), 3, QStringLiteral("kept before the journal was read")));
    depois.SetArquivo(journal.Path);
    ASSERT_EQ(depois.Tamanho(), 3u);

    const TEscritaLog aberta = depois.Primeira();
    EXPECT_TRUE(aberta.Abertura);
    EXPECT_EQ(aberta.Id, QStringLiteral("88"));
    EXPECT_EQ(aberta.Sequencia, 7);
    EXPECT_EQ(aberta.Quando, Abertura(QStringLiteral("88"), 7).Quando) << "the time it happened, to the millisecond";
    depois.Descartar();

    const TEscritaLog respondida = depois.Primeira();
    EXPECT_FALSE(respondida.Abertura);
    // An absent sequence comes back absent rather than as zero.
    EXPECT_EQ(respondida.Sequencia, std::nullopt) << "an answer for every open request stays one";
    EXPECT_EQ(respondida.Resultado, QStringLiteral("sem venda"));
    depois.Descartar();

    EXPECT_EQ(depois.Primeira().Id, QStringLiteral("99"));
}

TEST(EscritasPendentes, EntriesThatCannotBeMadeAreLeftOut)
{
    Journal journal;
    QFile file(journal.Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four entries: the first opening has no sequencia, the second has an empty id, the third's
    // time cannot be read, and only the fourth is complete.
    file.write(R"([{"abertura":true,"id":"1","resultado":"","quando":"2026-03-06T10:00:00.000"},)"
               R"({"abertura":false,"id":"","resultado":"x","quando":"2026-03-06T10:00:00.000"},)"
               R"({"abertura":false,"id":"2","resultado":"x","quando":"ontem"},)"
               R"({"abertura":false,"id":"3","resultado":"x","quando":"2026-03-06T10:00:00.000","sequencia":4}])");
    file.close();

    TEscritasPendentes escritas;
    escritas.SetArquivo(journal.Path);
    ASSERT_EQ(escritas.Tamanho(), 1u) << "no sale, no sender, no time: each left out";
    EXPECT_EQ(escritas.Primeira().Id, QStringLiteral("3"));
}

TEST(EscritasPendentes, TheJournalGoesWhenTheLastWriteIsMadeAndAFailedSaveIsReported)
{
    Journal journal;
    TEscritasPendentes escritas;
    escritas.SetArquivo(journal.Path);
    escritas.Guardar(Abertura(QStringLiteral("88"), 7));
    ASSERT_TRUE(QFile::exists(journal.Path));
    // Discarding the only entry returns no error and deletes the file.
    EXPECT_TRUE(escritas.Descartar().isEmpty());
    EXPECT_FALSE(QFile::exists(journal.Path));

    TEscritasPendentes semPasta;
    // The parent folder does not exist, so the write fails and only the start of the message is
    // checked.
    semPasta.SetArquivo(QString::fromStdString(journal.Dir.file("nao-existe/pendentes.json").string()));
    const QString erro = semPasta.Guardar(Abertura(QStringLiteral("88"), 7));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível gravar "))) << erro.toStdString();
    EXPECT_EQ(semPasta.Tamanho(), 1u) << "kept in memory all the same";
}

// One journal per bot database: beside the embedded one, and per server (its name made safe for a
// file name) in the data folder for SQL Server, so that two networks never share one.
TEST(EscritasPendentes, TheJournalIsNamedAfterItsDatabase)
{
    TempDir dir;
    const QString pasta = QString::fromStdString(dir.path().string());
    TConexaoOptions options;
    options.DataFolder = pasta + QStringLiteral("/dados");

    // Both connections are built with NoConnect, so only the path derivation is exercised.
    const TConexao embutida(TConexao::NoConnect{}, QStringLiteral("sqlite:") + pasta, QString(), QString(), options);
    EXPECT_EQ(TEscritasPendentes::Arquivo(embutida, QStringLiteral("DV_Telegram")),
              embutida.SqliteFile(QStringLiteral("DV_Telegram")) + QStringLiteral(".pendentes.json"));

    // The expected name is the database name, a hyphen, then the server with its outer spaces
    // trimmed and the backslash, the inner space and the comma each turned into an underscore,
    // keeping dots and hyphens.
    const TConexao servidor(TConexao::NoConnect{}, QStringLiteral(" loja-1.local\\SQL EXPRESS,1433 "), QString(), QString(),
                            options);
    EXPECT_EQ(TEscritasPendentes::Arquivo(servidor, QStringLiteral("DV_Telegram")),
              pasta + QStringLiteral("/dados/DV_Telegram-loja-1.local_SQL_EXPRESS_1433.pendentes.json"));
    EXPECT_TRUE(QDir(pasta + QStringLiteral("/dados")).exists()) << "the data folder is made for it";
}
