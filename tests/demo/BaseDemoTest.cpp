// The demo retail database: the same options give the same rows, and it carries every case the
// lookup knows.
#include "TempDir.h"
#include "uBaseDemo.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// Every row of every table, in a fixed order, as one text.
QString dump(const QString& AFile)
{
    // Each value is followed by | and each row by a newline, so an empty value and a shifted
    // column still change the text.
    QString result;
    {
        // The connection gets its own name and sits in an inner block, so no QSqlDatabase copy is
        // alive when removeDatabase runs after it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-dump"));
        db.setDatabaseName(AFile);
        EXPECT_TRUE(db.open());
        // A fixed table list and rowid order make the dumps of two files comparable text for text.
        for (const char* table : {"Filiais", "Cli_For", "Administradoras_Cartao", "Movimento", "Movimento_Entrega",
                                  "Financeiro_Formas_Recebimento_Pagamento_V2", "Financeiro_Contas"}) {
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table))));
            while (query.next()) {
                for (int i = 0; i < query.record().count(); ++i)
                    result += query.value(i).toString() + QLatin1Char('|');
                result += QLatin1Char('\n');
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo-dump"));
    return result;
}

// Returns the first column of every row from ASql as text, through a connection opened and removed
// just like dump's.
QStringList column(const QString& AFile, const QString& ASql)
{
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-column"));
        db.setDatabaseName(AFile);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(ASql)) << query.lastError().text().toStdString();
        while (query.next())
            values << query.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo-column"));
    return values;
}

} // namespace

// Two files generated with the same options must match row for row, and changing only the seed
// must make them differ.
TEST(BaseDemoTest, SameOptionsSameRows)
{
    TempDir folder;
    const QString a = QString::fromStdString(folder.file("a/M5_Real.sqlite").string());
    const QString b = QString::fromStdString(folder.file("b/M5_Real.sqlite").string());
    BaseDemo::TOpcoes opcoes;
    opcoes.Vendas = 500;
    BaseDemo::Gerar(a, opcoes);
    BaseDemo::Gerar(b, opcoes);
    EXPECT_EQ(dump(a), dump(b));
    opcoes.Semente += 1;
    BaseDemo::Gerar(b, opcoes); // replaces the file
    EXPECT_NE(dump(a), dump(b));

    // The highest Sequencia in branch 1 must equal the last sale that UltimaVendaGerada reports
    // for kFilialMatriz with 500 sales.
    EXPECT_EQ(column(a, QStringLiteral("SELECT MAX(Sequencia) FROM Movimento WHERE Ordem_Filial = 1")),
              QStringList{QString::number(BaseDemo::UltimaVendaGerada(BaseDemo::kFilialMatriz, {500}))});
}

// Generates with the default options, then checks that each case exists: one inactive branch, two
// active branches with positive codes, the delivery card issuer, all seven operation types, null,
// empty and underscore trade names, and sales with no delivery or payment rows.
TEST(BaseDemoTest, CarriesEveryCaseOfTheLookup)
{
    TempDir folder;
    const QString file = QString::fromStdString(folder.file("M5_Real.sqlite").string());
    BaseDemo::Gerar(file);
    // Reads the first value as a number; an empty result gives 0 through QStringList::value.
    const auto count = [&](const char* ASql) { return column(file, QString::fromUtf8(ASql)).value(0).toInt(); };

    EXPECT_EQ(count("SELECT COUNT(*) FROM Filiais WHERE inativo = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Filiais WHERE Codigo > 0 AND inativo = 0"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Administradoras_Cartao WHERE Nome = 'Receber na Entrega'"), 1);
    EXPECT_EQ(column(file, QStringLiteral("SELECT DISTINCT Tipo_Operacao FROM Movimento ORDER BY 1")),
              (QStringList{"DEV", "ORC", "OTS", "TRF", "VEF", "VND", "VPC"}));
    EXPECT_GT(count("SELECT COUNT(*) FROM Cli_For WHERE Fantasia IS NULL"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM Cli_For WHERE Fantasia = ''"), 0);
    // The escape makes the underscore literal, so only names that really contain _ are counted.
    EXPECT_GT(count("SELECT COUNT(*) FROM Cli_For WHERE Fantasia LIKE '%\\_%' ESCAPE '\\'"), 1);
    EXPECT_GT(count("SELECT COUNT(*) FROM Movimento M WHERE NOT EXISTS "
                    "(SELECT 1 FROM Movimento_Entrega E WHERE E.Ordem_Movimento = M.Ordem)"), 1);
    EXPECT_GT(count("SELECT COUNT(*) FROM Movimento M WHERE NOT EXISTS "
                    "(SELECT 1 FROM Financeiro_Formas_Recebimento_Pagamento_V2 F WHERE F.Ordem_Movimento = M.Ordem)"), 1);
    // Each kind of child account row (Ordem_Pai set) must appear more than 10 times.
    for (const char* kind : {"Tipo_Recebido_Pago = 'D'", "Tipo_Conta = 'C'", "Tipo_Conta = 'D'", "Tipo_Conta = 'H'",
                             "Tipo_Conta = 'B'", "Tipo_Conta = 'R' AND Tipo_Recebido_Pago = 'B'",
                             "Tipo_Conta = 'O' AND Situacao = 'Q'", "Tipo_Conta = 'O' AND Situacao = 'A'"})
        EXPECT_GT(count(("SELECT COUNT(*) FROM Financeiro_Contas WHERE Ordem_Pai IS NOT NULL AND "
                         + std::string(kind)).c_str()), 10)
            << kind;
    // Delivery amounts in the payment forms, and sales received for more than their value.
    EXPECT_GT(count("SELECT COUNT(*) FROM Financeiro_Formas_Recebimento_Pagamento_V2 WHERE Cartao_Convenio_Valor > 0"), 10);
    // At least one sale must have child accounts, excluding forecast ones, whose summed values
    // exceed its final price.
    EXPECT_GT(count("SELECT COUNT(*) FROM Movimento M WHERE M.Preco_Final_Somado < (SELECT SUM(Valor_Total_Calculado) "
                    "FROM Financeiro_Contas C WHERE C.Ordem_Filial = M.Ordem_Filial AND C.Codigo_Sequencia = M.Sequencia "
                    "AND C.Ordem_Pai IS NOT NULL AND C.Conta_Prevista = 0)"), 0);
}
