// The SQL Server statements cannot run here, so their texts are held character for character.
#include "uConexao.h"
#include "uDialect.h"

#include <gtest/gtest.h>

namespace {

// Every test in this file reads its statements from this one shared dialect instance.
const TSqlServerDialect sqlServer;

// Turns a built statement into its SQL text for an exact comparison, and also expects it to carry
// no bound parameters.
std::string text(const TSqlStatement& AStatement)
{
    // With no parameters, every value in these statements has to be spliced into the text as a
    // quoted literal, which is why the quote-doubling cases below matter.
    EXPECT_TRUE(AStatement.Params.isEmpty());
    return AStatement.Text.toStdString();
}

} // namespace

// Each single quote inside the value is doubled and the whole value is wrapped in one pair of
// quotes. For example, O'Brien''s holds three quotes, which become six, giving 'O''Brien''''s'. A
// null string still yields the empty literal ''.
TEST(SqlServerDialect, QuotedStrDoublesQuotes)
{
    EXPECT_EQ(QuotedStr(QStringLiteral("DV_Telegram")).toStdString(), "'DV_Telegram'");
    EXPECT_EQ(QuotedStr(QStringLiteral("O'Brien''s")).toStdString(), "'O''Brien''''s'");
    EXPECT_EQ(QuotedStr(QString()).toStdString(), "''");
}

// The expected texts are built from the same fragments the statements are made of, so the exact
// spacing where two fragments meet, often a double space, is part of what is compared.
TEST(SqlServerDialect, DatabaseBootstrapTexts)
{
    EXPECT_EQ(text(sqlServer.ExisteBase(QStringLiteral("DV_Telegram"))),
              std::string(" IF (EXISTS (SELECT name FROM sys.databases Where name = '") + "DV_Telegram" + "')) "
                  + " BEGIN " + "   SELECT 'S' RESULTAO" + " END " + "   ELSE " + "     BEGIN "
                  + "       SELECT 'N' RESULTAO" + "     END ");
    // The name is a value: a quote in it cannot end the literal.
    EXPECT_EQ(text(sqlServer.ExisteBase(QStringLiteral("x') DROP DATABASE y --"))),
              " IF (EXISTS (SELECT name FROM sys.databases Where name = 'x'') DROP DATABASE y --'))  BEGIN "
              "   SELECT 'S' RESULTAO END    ELSE      BEGIN        SELECT 'N' RESULTAO     END ");
    EXPECT_EQ(text(sqlServer.NomeServidor()), "SELECT SERVERPROPERTY('ComputerNamePhysicalNetBIOS') Servidor");

    // The data folder is the base folder, then the instance part of the server name, then the
    // separator. Here MAQUINA\SQLEXPRESS keeps SQLEXPRESS. ASSERT stops the test on a mismatch,
    // because both statements below embed this folder.
    const QString folder = TConexao::PastaDados(QStringLiteral("C:\\Dastrova\\"), QStringLiteral("MAQUINA\\SQLEXPRESS"),
                                                QLatin1Char('\\'));
    ASSERT_EQ(folder.toStdString(), "C:\\Dastrova\\SQLEXPRESS\\");
    // Attaching runs in master and expects the data file <name>.mdf and the log file
    // <name>_Log.ldf side by side in that folder.
    EXPECT_EQ(text(sqlServer.AnexarBase(folder, QStringLiteral("DV_Telegram"))),
              std::string("  USE master ;   CREATE DATABASE ") + "DV_Telegram" + "  ON (FILENAME = '"
                  + "C:\\Dastrova\\SQLEXPRESS\\" + "DV_Telegram" + ".mdf'), " + "  (FILENAME = '"
                  + "C:\\Dastrova\\SQLEXPRESS\\" + "DV_Telegram" + "_Log.ldf') " + "  FOR ATTACH;");
    // Creating uses the same two file names as attaching, so a database created here can later be
    // attached from the same folder.
    EXPECT_EQ(text(sqlServer.CriarBase(folder, QStringLiteral("DV_Telegram"))),
              std::string(" CREATE DATABASE ") + "DV_Telegram" + "  ON  ( " + "    NAME = " + "DV_Telegram"
                  + "_dat,     FILENAME = '" + "C:\\Dastrova\\SQLEXPRESS\\" + "DV_Telegram"
                  + ".mdf',  SIZE = 5200KB, " + "      MAXSIZE = UNLIMITED,  FILEGROWTH = 1 "
                  + "  )  LOG ON (   NAME = " + "DV_Telegram" + "_log,  FILENAME = '" + "C:\\Dastrova\\SQLEXPRESS\\"
                  + "DV_Telegram" + "_Log.ldf',   SIZE = 512KB, MAXSIZE = UNLIMITED, " + "      FILEGROWTH = 10%  ) ; ");
    // A quote in the server's instance part stays inside the file name literal.
    EXPECT_EQ(text(sqlServer.AnexarBase(QStringLiteral("C:\\Dastrova\\O'X\\"), QStringLiteral("DV_Telegram"))),
              "  USE master ;   CREATE DATABASE DV_Telegram  ON (FILENAME = 'C:\\Dastrova\\O''X\\DV_Telegram.mdf'), "
              "  (FILENAME = 'C:\\Dastrova\\O''X\\DV_Telegram_Log.ldf')   FOR ATTACH;");
    // Without a folder, only the database name appears, so the files go wherever the server puts
    // them by default.
    EXPECT_EQ(text(sqlServer.CriarBasePadrao(QStringLiteral("DV_Telegram"))), " CREATE DATABASE DV_Telegram ; ");
}

// The rows trace the rule. With a backslash, everything after the first one is kept, so
// SRV\INST\EXTRA keeps INST\EXTRA. Without a backslash, the whole machine name is used. The kept
// part is cut to 30 characters: the 36-character instance keeps A through Z plus 0123, and the
// 36-character machine name keeps its first 30.
TEST(SqlServerDialect, DataFolderRule)
{
    struct Row {
        const char* server;
        const char* folder;
    } rows[] = {
        {"MAQUINA\\INSTANCIA", "C:\\Dastrova\\INSTANCIA\\"},
        {"MAQUINA", "C:\\Dastrova\\MAQUINA\\"},
        {"SRV\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "C:\\Dastrova\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\\"},
        {"UMNOMEDEMAQUINAMUITOLONGOPARAUMAPASTA", "C:\\Dastrova\\UMNOMEDEMAQUINAMUITOLONGOPARAU\\"},
        {"SRV\\INST\\EXTRA", "C:\\Dastrova\\INST\\EXTRA\\"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TConexao::PastaDados(QStringLiteral("C:\\Dastrova\\"), QString::fromLatin1(row.server),
                                       QLatin1Char('\\'))
                      .toStdString(),
                  row.folder)
            << row.server;
}

// Local forms are the dot, (local), localhost (in upper case as well), and the loopback address
// written with a comma port or a tcp: prefix; each may be followed by an instance. Any other host
// name or address counts as remote.
TEST(SqlServerDialect, LocalServerNames)
{
    for (const char* local : {".", "(local)", "localhost", "LOCALHOST\\SQLEXPRESS", "127.0.0.1,1433", "tcp:127.0.0.1",
                              ".\\SQLEXPRESS"})
        EXPECT_TRUE(TConexao::ServidorLocal(QString::fromLatin1(local))) << local;
    for (const char* remote : {"servidor-da-loja\\SQLEXPRESS", "10.0.0.5,1433", "db.example.com"})
        EXPECT_FALSE(TConexao::ServidorLocal(QString::fromLatin1(remote))) << remote;
}

// TabelaExiste looks only at user tables (XTYPE 'U') with that name. CriarTabela gives a new table
// just the identity column Ordem.
TEST(SqlServerDialect, SchemaBuilderTexts)
{
    const QString table = QStringLiteral("DV_Telegram_IDS");
    EXPECT_EQ(text(sqlServer.TabelaExiste(table)),
              "SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U' AND NAME = 'DV_Telegram_IDS'");
    EXPECT_EQ(text(sqlServer.CriarTabela(table)), "Create Table DV_Telegram_IDS(Ordem int identity(1,1) not null)");
    // The column probe joins syscolumns to sysobjects by id. The table and field names also serve
    // as quoted column labels, and the lines end in CR LF.
    EXPECT_EQ(text(sqlServer.CampoExiste(table, QStringLiteral("IdChat"))),
              "select tb.name as 'DV_Telegram_IDS',\r\n"
              " co.name as 'IdChat' \r\n"
              "from syscolumns as co \r\n"
              "inner join \r\n"
              "sysobjects as tb on (tb.id=co.id) \r\n"
              "where tb.name = 'DV_Telegram_IDS'\r\n"
              " and co.name = 'IdChat'");
    EXPECT_EQ(text(sqlServer.AdicionarCampo(table, QStringLiteral("Data_Hora"), QStringLiteral("datetime default getdate()"))),
              "Alter Table DV_Telegram_IDS add Data_Hora datetime default getdate()");
    // The type text is appended after a single space exactly as given, so a type that starts with
    // a space yields two spaces in the statement.
    EXPECT_EQ(text(sqlServer.AdicionarCampo(QStringLiteral("DV_Telegram_Solicitacao"), QStringLiteral("IdChat"),
                                            QStringLiteral(" varchar(max)"))),
              "Alter Table DV_Telegram_Solicitacao add IdChat  varchar(max)");
    // Code 1 updates the stamp on the table's existing row in DV_Atualizacoes_Tabelas, and code 2
    // inserts a new row. Any other code, such as 0, 3 or -1 below, returns only the date-format
    // prefix.
    EXPECT_EQ(text(sqlServer.AtualizarRegistro(1, table)),
              " SET DATEFORMAT dmy; \r\n"
              "Update DV_Atualizacoes_Tabelas  Set Data_Hora = Getdate() Where Tabela = 'DV_Telegram_IDS'");
    EXPECT_EQ(text(sqlServer.AtualizarRegistro(2, table)),
              " SET DATEFORMAT dmy; \r\n"
              "Insert Into DV_Atualizacoes_Tabelas  (Data_Hora,Tabela) Values (Getdate(),'DV_Telegram_IDS')");
    for (int code : {0, 3, -1})
        EXPECT_EQ(text(sqlServer.AtualizarRegistro(code, table)), " SET DATEFORMAT dmy; ") << code;
    // Reads back the stamp written by AtualizarRegistro, under the same dmy date format.
    EXPECT_EQ(text(sqlServer.DataAtualizacao(table)),
              " SET DATEFORMAT dmy; Select Data_Hora From DV_Atualizacoes_Tabelas  Where Tabela = 'DV_Telegram_IDS'");
}

// A name placed inside a quoted literal has its quote doubled wherever it appears, including the
// column labels in CampoExiste.
TEST(SqlServerDialect, SingleQuoteInNamesIsDoubledInValuePositions)
{
    const QString table = QStringLiteral("DV_O'Teste");
    const QString field = QStringLiteral("Cam'po");
    EXPECT_EQ(text(sqlServer.TabelaExiste(table)), "SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U' AND NAME = 'DV_O''Teste'");
    EXPECT_EQ(text(sqlServer.CampoExiste(table, field)),
              "select tb.name as 'DV_O''Teste',\r\n co.name as 'Cam''po' \r\nfrom syscolumns as co \r\ninner join \r\n"
              "sysobjects as tb on (tb.id=co.id) \r\nwhere tb.name = 'DV_O''Teste'\r\n and co.name = 'Cam''po'");
    EXPECT_EQ(text(sqlServer.AtualizarRegistro(2, table)),
              " SET DATEFORMAT dmy; \r\nInsert Into DV_Atualizacoes_Tabelas  (Data_Hora,Tabela) Values (Getdate(),'DV_O''Teste')");
    EXPECT_EQ(text(sqlServer.AtualizarRegistro(1, table)),
              " SET DATEFORMAT dmy; \r\nUpdate DV_Atualizacoes_Tabelas  Set Data_Hora = Getdate() Where Tabela = 'DV_O''Teste'");
    EXPECT_EQ(text(sqlServer.DataAtualizacao(table)),
              " SET DATEFORMAT dmy; Select Data_Hora From DV_Atualizacoes_Tabelas  Where Tabela = 'DV_O''Teste'");
}

// RetornaValor always writes Where 1=1, so an empty condition needs no separate form; a given
// condition is appended after CR LF and "and". The aggregate word is inserted as given, in either
// case. RetornaOCN drops Where entirely when the condition is empty. ProximoCodigo's second
// argument does not appear in the expected text. GravarFoto quotes the value with quotes doubled
// and matches the row on Ordem.
TEST(SqlServerDialect, QueryUtilityTexts)
{
    EXPECT_EQ(text(sqlServer.RetornaValor(QStringLiteral("Produtos"), QStringLiteral("Preco"), QString(), QStringLiteral("sum"))),
              "Set DateFormat dmy; Select sum(Preco) Valor From Produtos Where 1=1");
    EXPECT_EQ(text(sqlServer.RetornaValor(QStringLiteral("Produtos"), QStringLiteral("Preco"), QStringLiteral("Codigo > 2"),
                                          QStringLiteral("MAX"))),
              "Set DateFormat dmy; Select MAX(Preco) Valor From Produtos Where 1=1\r\n and Codigo > 2");
    EXPECT_EQ(text(sqlServer.RetornaOCN(QStringLiteral("Produtos"), QString(), QStringLiteral("Nome"))),
              " Set DateFormat dmy;  Select Nome Campo From Produtos");
    EXPECT_EQ(text(sqlServer.RetornaOCN(QStringLiteral("Produtos"), QStringLiteral("Codigo = 1"), QStringLiteral("Nome"))),
              " Set DateFormat dmy;  Select Nome Campo From Produtos\r\n Where Codigo = 1");
    EXPECT_EQ(text(sqlServer.ProximoCodigo(QStringLiteral("Produtos"), QStringLiteral("1"))),
              " Select IsNull(Max(Codigo),0)+1 Prox From Produtos");
    EXPECT_EQ(text(sqlServer.BuscaBase64(QStringLiteral("Fotos"), QStringLiteral("Foto"), QStringLiteral("Ordem = 3"))),
              "Select Foto from Fotos Where Ordem = 3");
    EXPECT_EQ(text(sqlServer.GravarFoto(QStringLiteral("Fotos"), QStringLiteral("Foto"), QStringLiteral("iVBO'rw=="),
                                        QStringLiteral("3"))),
              "Update Fotos Set Foto = 'iVBO''rw==' Where Ordem = 3");
}

// Server types are mapped by their leading word, ignoring case and surrounding spaces. Character
// and date types become TEXT, varbinary becomes BLOB, bit and int become INTEGER, and float
// becomes REAL. Trailing clauses such as not null default 0 are kept, while a getdate() default is
// rewritten to SQLite's local-time expression.
TEST(SqliteDialect, ColumnTypesFollowTheServerTypes)
{
    struct Row {
        const char* server;
        const char* sqlite;
    } rows[] = {
        {"Varchar(50)", "TEXT"},
        {" varchar(max)", "TEXT"},
        {"DateTime", "TEXT"},
        {"datetime ", "TEXT"},
        {"datetime default getdate()", "TEXT DEFAULT (datetime('now','localtime'))"},
        {"varbinary(max)", "BLOB"},
        {"bit", "INTEGER"},
        {"int", "INTEGER"},
        {"float", "REAL"},
        {"int not null default 0", "INTEGER not null default 0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TSqliteDialect::ColumnType(QString::fromLatin1(row.server)).toStdString(), row.sqlite) << row.server;
    // Only a default that is an expression counts here; a literal default such as 0 does not.
    EXPECT_TRUE(TSqliteDialect::HasExpressionDefault(QStringLiteral("datetime default getdate()")));
    EXPECT_FALSE(TSqliteDialect::HasExpressionDefault(QStringLiteral("int default 0")));
}
