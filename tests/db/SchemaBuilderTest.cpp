// Table set-up on a real embedded database.
#include "DbTestSupport.h"
#include "uDbErrors.h"
#include "uGerais.h"
#include "uGerenciadorTabela.h"
#include "uSchemaBuilder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlQuery>

namespace {

// The base name passed to every set-up call in these tests.
const QString kBase = QStringLiteral("DV_Telegram");

// The tables as the bot expects them, written out independently of the code that makes them.
struct Expected {
    const char* table;
    QStringList columns;
    QStringList types;
};

// A function-local static, built on first use and shared by the tests.
const std::vector<Expected>& expectedTables()
{
    static const std::vector<Expected> tables{
        {"DV_Atualizacoes_Tabelas", {"Ordem", "Tabela", "Data_Hora"}, {"INTEGER", "TEXT", "TEXT"}},
        {"DV_Atualizacoes",
         {"Ordem", "Arquivo", "Data_Hora", "Caminho", "Versao", "Nome"},
         {"INTEGER", "BLOB", "TEXT", "TEXT", "TEXT", "TEXT"}},
        {"DV_Telegram_IDS",
         {"Ordem", "IdChat", "Data_Hora", "Nome", "Autorizado", "Data_Hora_Autorizado"},
         {"INTEGER", "TEXT", "TEXT", "TEXT", "INTEGER", "TEXT"}},
        {"DV_Telegram_Paramentros_Gerais", {"Ordem", "Token", "Ordem_Filial"}, {"INTEGER", "TEXT", "INTEGER"}},
        {"DV_Telegram_Solicitacao",
         {"Ordem", "Sequencia", "IdChat", "Data_Hora", "Data_Hora_Respondido", "Resultado"},
         {"INTEGER", "INTEGER", "TEXT", "TEXT", "TEXT", "TEXT"}},
        {"DV_Telegram_Estado", {"Ordem", "Proximo_Offset"}, {"INTEGER", "INTEGER"}},
    };
    return tables;
}

QStringList userTables(SqliteDb& db)
{
    // Names starting with sqlite_ are left out, such as sqlite_sequence, which tables with
    // AUTOINCREMENT create.
    return db.Column(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
}

} // namespace

TEST(GerenciadorTabela, EmptyDatabaseGetsTheBotsTablesAndTheirRecords)
{
    SqliteDb db;
    TGerenciadorTabela gerenciador(db.Conexao);
    // Building a TGerenciadorTabela sets the global Gerais to one on the same connection.
    EXPECT_EQ(Gerais ? Gerais->Conexao() : nullptr, db.Conexao) << "the constructor sets the global Gerais";
    gerenciador.CriarTabelas(kBase);

    QStringList names;
    for (const Expected& table : expectedTables()) {
        names << QString::fromLatin1(table.table);
        EXPECT_EQ(db.Columns(QString::fromLatin1(table.table)), table.columns) << table.table;
        EXPECT_EQ(db.Types(QString::fromLatin1(table.table)), table.types) << table.table;
    }
    // Sorted because userTables orders by name.
    names.sort();
    EXPECT_EQ(userTables(db), names);
    // The record table lists the other five tables in the order they are made, but not itself.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Tabela FROM DV_Atualizacoes_Tabelas ORDER BY Ordem")),
              (QStringList{"DV_Atualizacoes", "DV_Telegram_IDS", "DV_Telegram_Paramentros_Gerais",
                           "DV_Telegram_Solicitacao", "DV_Telegram_Estado"}));

    // Ordem is an identity from 1 and the date-time defaults fill themselves in.
    db.Exec(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome) VALUES ('42', 'Ana')"));
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Ordem FROM DV_Telegram_IDS")), QStringList{"1"});
    // VariantToDateTime reads the stored text; being within 5 seconds of now shows the default
    // filled it in at insert.
    const QDateTime stamped = VariantToDateTime(db.Column(QStringLiteral("SELECT Data_Hora FROM DV_Telegram_IDS")).value(0));
    EXPECT_TRUE(stamped.isValid());
    EXPECT_LT(qAbs(stamped.secsTo(QDateTime::currentDateTime())), 5);
    // Data_Hora_Autorizado has no default, so it stays null.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM DV_Telegram_IDS WHERE Data_Hora_Autorizado IS NULL")),
              QStringList{"1"});
}

TEST(GerenciadorTabela, SecondStartAddsNothingRefreshesRecordsAndKeepsData)
{
    SqliteDb db;
    TGerenciadorTabela(db.Conexao).CriarTabelas(kBase);
    db.Exec(QStringLiteral("INSERT INTO DV_Telegram_Paramentros_Gerais (Token, Ordem_Filial) VALUES ('123:abc', 7)"));
    db.Exec(QStringLiteral("INSERT INTO DV_Telegram_Solicitacao (Sequencia, IdChat) VALUES (55, '42')"));
    db.Exec(QStringLiteral("UPDATE DV_Atualizacoes_Tabelas SET Data_Hora = '2001-02-03 04:05:06'"));
    // The whole schema text is kept so the second run can be shown to change no table or index.
    const QString schemaBefore = db.Column(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).value(0);

    TGerenciadorTabela(db.Conexao).CriarTabelas(kBase);

    EXPECT_EQ(db.Column(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).value(0), schemaBefore);
    // Still five records, one per table, and each has a time later than the one set above, so the
    // run refreshed them.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM DV_Atualizacoes_Tabelas")), QStringList{"5"});
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM DV_Atualizacoes_Tabelas WHERE Data_Hora > '2001-02-03 04:05:06'")),
              QStringList{"5"});
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Token || '/' || Ordem_Filial FROM DV_Telegram_Paramentros_Gerais")),
              QStringList{"123:abc/7"});
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Sequencia FROM DV_Telegram_Solicitacao")), QStringList{"55"});
}

TEST(GerenciadorTabela, DroppedColumnsComeBackWithTheirDefaultAndRowsKeepTheirData)
{
    SqliteDb db;
    TGerenciadorTabela(db.Conexao).CriarTabelas(kBase);
    db.Exec(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES ('1', 'Ana', 1)"));
    db.Exec(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES ('2', 'Bia', 0)"));
    db.Exec(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES ('3', 'Cid', 0)"));
    db.Exec(QStringLiteral("DELETE FROM DV_Telegram_IDS WHERE IdChat = '3'"));
    // DROP COLUMN makes SQLite rebuild each table, and the rows above must survive the next
    // set-up.
    db.Exec(QStringLiteral("ALTER TABLE DV_Telegram_IDS DROP COLUMN Data_Hora"));
    db.Exec(QStringLiteral("ALTER TABLE DV_Telegram_Solicitacao DROP COLUMN Resultado"));

    TGerenciadorTabela(db.Conexao).CriarTabelas(kBase);

    // Missing columns are added back at the end of the table, so Data_Hora now comes last.
    EXPECT_EQ(db.Columns(QStringLiteral("DV_Telegram_IDS")),
              (QStringList{"Ordem", "IdChat", "Nome", "Autorizado", "Data_Hora_Autorizado", "Data_Hora"}));
    EXPECT_TRUE(db.Columns(QStringLiteral("DV_Telegram_Solicitacao")).contains(QStringLiteral("Resultado")));
    // 1, '1', 'Ana', 1 joined gives 11Ana1; the deleted row 3 does not come back.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Ordem || IdChat || Nome || Autorizado FROM DV_Telegram_IDS ORDER BY Ordem")),
              (QStringList{"11Ana1", "22Bia0"}));
    // The identity goes on after the highest number it ever gave, and new rows get the default.
    db.Exec(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome) VALUES ('4', 'Dora')"));
    // Row 3 was the highest number ever given, so Dora gets 4 and not 3.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Ordem FROM DV_Telegram_IDS WHERE IdChat = '4'")), QStringList{"4"});
    // The re-added Data_Hora still fills itself in on new rows.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM DV_Telegram_IDS WHERE IdChat = '4' AND Data_Hora IS NOT NULL")),
              QStringList{"1"});
}

TEST(SchemaBuilder, CreateTableMakesOnlyOrdemAndLeavesExistingTablesAlone)
{
    SqliteDb db;
    TSchemaBuilder builder(*db.Conexao);
    // A new table gets only the Ordem column; the fields are added separately.
    builder.CreateTable(kBase, QStringLiteral("Nova"));
    EXPECT_EQ(db.Columns(QStringLiteral("Nova")), QStringList{"Ordem"});

    db.Exec(QStringLiteral("CREATE TABLE Antiga (Codigo text)"));
    db.Exec(QStringLiteral("INSERT INTO Antiga VALUES ('x')"));
    // Lower-case antiga matches Antiga, so the table and its row stay as they are.
    builder.CreateTable(kBase, QStringLiteral("antiga"));
    EXPECT_EQ(db.Columns(QStringLiteral("Antiga")), QStringList{"Codigo"});
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Codigo FROM Antiga")), QStringList{"x"});
}

TEST(SchemaBuilder, CreateFieldOnAnExistingColumnOfAnotherTypeChangesNothing)
{
    SqliteDb db;
    db.Exec(QStringLiteral("CREATE TABLE Pessoas (Ordem integer primary key, Nome integer)"));
    db.Exec(QStringLiteral("INSERT INTO Pessoas (Nome) VALUES (5)"));
    TSchemaBuilder builder(*db.Conexao);
    // nome matches Nome despite the case, so the declared type stays INTEGER; a new name such as
    // Apelido is added at the end.
    builder.CreateField(kBase, QStringLiteral("Pessoas"), QStringLiteral("nome"), QStringLiteral("varchar(50)"));
    EXPECT_EQ(db.Types(QStringLiteral("Pessoas")), (QStringList{"INTEGER", "INTEGER"}));
    builder.CreateField(kBase, QStringLiteral("Pessoas"), QStringLiteral("Apelido"), QStringLiteral("varchar(50)"));
    EXPECT_EQ(db.Columns(QStringLiteral("Pessoas")), (QStringList{"Ordem", "Nome", "Apelido"}));
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Nome FROM Pessoas")), QStringList{"5"});
}

TEST(SchemaBuilder, StatusCodesAndUpdateRecords)
{
    SqliteDb db;
    TGerenciadorTabela(db.Conexao).CriarTabelas(kBase); // makes the update record table
    TSchemaBuilder builder(*db.Conexao);
    const QString table = QStringLiteral("Teste");
    const QDateTime now = QDateTime::currentDateTime();

    // A missing table is reported as not created and as new.
    EXPECT_FALSE(builder.VerifyCreatedTable(kBase, table, now));
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now), TSchemaBuilder::kNew) << "missing table";
    builder.CreateTable(kBase, table);
    EXPECT_TRUE(builder.VerifyCreatedTable(kBase, table, now));
    // A table with no update record still counts as new.
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now), TSchemaBuilder::kNew) << "table without a record";

    // Code 0 writes no record.
    builder.UpdateTable(0, kBase, table);
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now), TSchemaBuilder::kNew) << "code 0 changes nothing";

    // Code 2 inserts one record stamped with the current time.
    builder.UpdateTable(2, kBase, table);
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM DV_Atualizacoes_Tabelas WHERE Tabela = 'Teste'")),
              QStringList{"1"});
    // The record's time is compared with the time given: 5 s after it is out of date, 5 s before
    // it is up to date.
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now.addSecs(5)), TSchemaBuilder::kOutOfDate);
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now.addSecs(-5)), TSchemaBuilder::kUpToDate);

    // An old stamp is out of date; code 1 sets the existing record's time to now.
    db.Exec(QStringLiteral("UPDATE DV_Atualizacoes_Tabelas SET Data_Hora = '2001-01-01 00:00:00' WHERE Tabela = 'Teste'"));
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now.addSecs(-5)), TSchemaBuilder::kOutOfDate);
    builder.UpdateTable(1, kBase, table);
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now.addSecs(-5)), TSchemaBuilder::kUpToDate);
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM DV_Atualizacoes_Tabelas WHERE Tabela = 'Teste'")),
              QStringList{"1"}) << "code 1 updates, never inserts";

    // A record without a time counts as old.
    db.Exec(QStringLiteral("UPDATE DV_Atualizacoes_Tabelas SET Data_Hora = NULL WHERE Tabela = 'Teste'"));
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now.addSecs(-5)), TSchemaBuilder::kOutOfDate);
}

TEST(SchemaBuilder, SingleQuoteInATableNameStaysAValue)
{
    SqliteDb db;
    TGerenciadorTabela(db.Conexao).CriarTabelas(kBase);
    // The double quotes let SQLite take the single quote as part of the table name.
    db.Exec(QStringLiteral("CREATE TABLE \"DV_O'Teste\" (Ordem integer)"));
    TSchemaBuilder builder(*db.Conexao);
    const QString table = QStringLiteral("DV_O'Teste");
    const QDateTime now = QDateTime::currentDateTime();

    // The quote must reach the database as data: the name is stored and found exactly as given.
    EXPECT_TRUE(builder.VerifyCreatedTable(kBase, table, now));
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now), TSchemaBuilder::kNew);
    builder.UpdateTable(2, kBase, table);
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Tabela FROM DV_Atualizacoes_Tabelas WHERE Tabela LIKE 'DV_O%'")),
              QStringList{table});
    EXPECT_EQ(builder.TableSatusCode(kBase, table, now.addSecs(5)), TSchemaBuilder::kOutOfDate);
    builder.UpdateTable(1, kBase, table);
    // Six records: five from CriarTabelas and one for this table, so code 1 added no row.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM DV_Atualizacoes_Tabelas")), QStringList{"6"});
}

TEST(GerenciadorTabela, AFailingStatementEndsTheSetUpAndKeepsWhatWasDone)
{
    SqliteDb db;
    // A view in the way of a table: the existence check does not see a table, the create fails.
    db.Exec(QStringLiteral("CREATE VIEW DV_Telegram_IDS AS SELECT 1 AS IdChat"));
    TGerenciadorTabela gerenciador(db.Conexao);
    // The set-up stops at the first failing statement without undoing earlier ones, so only
    // DV_Atualizacoes is recorded, with all six of its columns.
    EXPECT_THROW(gerenciador.CriarTabelas(kBase), EDatabaseError);
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Tabela FROM DV_Atualizacoes_Tabelas")), QStringList{"DV_Atualizacoes"});
    EXPECT_EQ(db.Columns(QStringLiteral("DV_Atualizacoes")).size(), 6);
}

TEST(GerenciadorTabela, ReportDesignerTablesCanBeMadeTwice)
{
    SqliteDb db;
    TGerenciadorTabela gerenciador(db.Conexao);
    // The second run must not fail on tables that already exist.
    gerenciador.CriarTabelaReportBuild(kBase);
    gerenciador.CriarTabelaReportBuild(kBase);
    const QStringList tables = userTables(db);
    for (const char* table : {"rb_field", "rb_folder", "rb_item", "rb_join", "rb_table", "DV_Atualizacoes_Tabelas"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(table))) << table;
    // Of these tables only rb_field gets an update record.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Tabela FROM DV_Atualizacoes_Tabelas")), QStringList{"rb_field"});
}

TEST(GerenciadorTabela, StoringAnAnswerFindsTheSendersOpenRequestsByIndex)
{
    SqliteDb db;
    TGerenciadorTabela(db.Conexao).CriarTabelas(kBase);
    // A dropped column rebuilds the table, which drops its indexes: the next start brings it back.
    db.Exec(QStringLiteral("ALTER TABLE DV_Telegram_Solicitacao DROP COLUMN Data_Hora"));
    TGerenciadorTabela(db.Conexao).CriarTabelas(kBase);

    QSqlQuery query(db.Conexao->Database());
    // EXPLAIN QUERY PLAN returns one row per step, with the step text in the fourth column, index
    // 3; joining them lets the check look for the index name.
    ASSERT_TRUE(query.exec(QStringLiteral(
        "EXPLAIN QUERY PLAN UPDATE DV_Telegram_Solicitacao SET Resultado = 'x' "
        "WHERE IdChat = '42' AND Data_Hora_Respondido IS NULL AND Sequencia = 7")));
    QString plan;
    while (query.next())
        plan += query.value(3).toString() + QLatin1Char(';');
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                       "AND name = 'DV_Telegram_Solicitacao_Abertas'")),
              QStringList{"1"});
    // The update's WHERE must use DV_Telegram_Solicitacao_Abertas, which the second set-up made
    // again after the rebuild.
    EXPECT_TRUE(plan.contains(QLatin1String("USING INDEX DV_Telegram_Solicitacao_Abertas"))) << qPrintable(plan);
}
