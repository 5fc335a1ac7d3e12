/*
 * Builds the statement texts of each engine and converts date-times between driver text and
 * QDateTime. SQL Server methods splice values into the text through QuotedStr and often open with
 * a "SET DATEFORMAT dmy" line. SQLite methods carry values as named bindings in
 * TSqlStatement::Params, throw EDatabaseError for the database bootstrap, and translate SQL Server
 * column types through ColumnType. The helpers plain and bound wrap a text into a TSqlStatement,
 * and lines joins multi-line texts with kSqlLineBreak. Date text is read only at fixed character
 * positions, and SQLite date-times are written in the same shape that is read back.
 */
#include "uDialect.h"

#include "uDbErrors.h"

#include <QRegularExpression>

// Only single quotes are doubled: O'Brien becomes 'O''Brien', and an empty value becomes ''.
QString QuotedStr(const QString& AValue)
{
    QString quoted = AValue;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Null and invalid variants are checked first so they never reach the text parser; any other type,
// such as the TEXT a SQLite column hands out, goes through its string form.
QDateTime VariantToDateTime(const QVariant& AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return {};
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime();
    // A date alone becomes midnight of that day.
    if (AValue.typeId() == QMetaType::QDate)
        return AValue.toDate().startOfDay();
    return DriverTextToDateTime(AValue.toString());
}

namespace {

// ACount ASCII digits at AText[AAt] as a number; -1 when any of them is not a digit.
int digitsAt(QStringView AText, qsizetype AAt, qsizetype ACount)
{
    // No bounds check is made here: every caller first checks that AAt + ACount fits in the text.
    // Example: "0042" with ACount 4 gives 42, "4a" gives -1.
    int value = 0;
    for (qsizetype i = AAt; i < AAt + ACount; ++i) {
        const char16_t c = AText[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// Positions are fixed: dashes at 4 and 7, the separator at 10, colons at 13 and 16, the dot at 19,
// and the fraction from 20 on. Any other shape, such as a trailing zone letter, gives an invalid
// QDateTime.
QDateTime DriverTextToDateTime(const QString& AText)
{
    // "YYYY-MM-DD", then optionally " HH:MM" or "THH:MM", ":SS" and a fraction of one to nine
    // digits: ODBC drivers write datetime2 with seven digits, datetime with three, SQLite with
    // none. The fraction is kept to the millisecond.
    const QStringView text = QStringView(AText).trimmed();
    const qsizetype length = text.size();
    // Anything shorter than the ten characters of the date part cannot be a date.
    if (length < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return {};
    // The digit parse only rejects non-digits; ranges such as month 13 are left to the QDate check
    // further down.
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    if (length > 10) {
        // Once there is text after the date, at least hours and minutes must follow, so lengths 11
        // to 15 are rejected.
        if ((text[10] != QLatin1Char(' ') && text[10] != QLatin1Char('T')) || length < 16 || text[13] != QLatin1Char(':'))
            return {};
        hour = digitsAt(text, 11, 2);
        minute = digitsAt(text, 14, 2);
        if (hour < 0 || minute < 0)
            return {};
        if (length > 16) {
            // Seconds are optional, but when anything follows the minutes it must be ":SS", so
            // lengths 17 and 18 fail.
            if (text[16] != QLatin1Char(':') || length < 19 || (second = digitsAt(text, 17, 2)) < 0)
                return {};
            if (length > 19) {
                // Every character after the dot is a fraction digit: a text of 27 characters has
                // 7, the datetime2 case.
                const qsizetype digits = length - 20;
                if (text[19] != QLatin1Char('.') || digits < 1 || digits > 9 || digitsAt(text, 20, digits) < 0)
                    return {};
                // The first three digits are taken and padded with zeros, without rounding: "5"
                // gives 500 ms, "12" gives 120 ms, "1234567" gives 123 ms.
                for (qsizetype i = 0; i < 3; ++i)
                    millisecond = millisecond * 10 + (i < digits ? text[20 + i].unicode() - u'0' : 0);
            }
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    // This is where impossible values fail, such as day 31 in a 30-day month or hour 24.
    if (!date.isValid() || !time.isValid())
        return {};
    // The result is built without a zone, so it takes Qt's default of local time, matching what
    // DateTimeToSqliteText writes.
    return QDateTime(date, time);
}

QString DateTimeToSqliteText(const QDateTime& AValue)
{
    // The value is turned into local time first and its milliseconds are dropped, so a read back
    // gives whole seconds; the 19-character shape is the one DriverTextToDateTime reads.
    return AValue.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

TSqlStatement plain(QString AText)
{
    // No bindings: everything is already in the text.
    return TSqlStatement{std::move(AText), {}};
}

QString lines(std::initializer_list<QString> ALines)
{
    // Joins with CR LF, so a statement built from two parts has the break between them.
    return QStringList(ALines).join(QLatin1String(kSqlLineBreak));
}

// Being noreturn lets each SQLite bootstrap method end in this call without returning a statement.
[[noreturn]] void notOnSqlite(const char* AWhat)
{
    throw EDatabaseError(QStringLiteral("Operação exclusiva do SQL Server: %1").arg(QLatin1String(AWhat)));
}

} // namespace

// ---------------------------------------------------------------------------------- SQL Server

TSqlStatement TSqlServerDialect::ExisteBase(const QString& Base) const
{
    // Always yields one row: 'S' when sys.databases lists the name, 'N' otherwise. The name is
    // quoted as a value.
    return plain(QStringLiteral(" IF (EXISTS (SELECT name FROM sys.databases Where name = ") + QuotedStr(Base)
                 + QStringLiteral(")) ") + QStringLiteral(" BEGIN ") + QStringLiteral("   SELECT 'S' RESULTAO")
                 + QStringLiteral(" END ") + QStringLiteral("   ELSE ") + QStringLiteral("     BEGIN ")
                 + QStringLiteral("       SELECT 'N' RESULTAO") + QStringLiteral("     END "));
}

TSqlStatement TSqlServerDialect::NomeServidor() const
{
    return plain(QStringLiteral("SELECT SERVERPROPERTY('ComputerNamePhysicalNetBIOS') Servidor"));
}

TSqlStatement TSqlServerDialect::AnexarBase(const QString& AFolder, const QString& A) const
{
    // A is spliced unquoted as the database name; the files are AFolder + A + ".mdf" and AFolder +
    // A + "_Log.ldf", so AFolder must already end in its separator.
    return plain(QStringLiteral("  USE master ;   CREATE DATABASE ") + A + QStringLiteral("  ON (FILENAME = ")
                 + QuotedStr(AFolder + A + QStringLiteral(".mdf")) + QStringLiteral("), ")
                 + QStringLiteral("  (FILENAME = ") + QuotedStr(AFolder + A + QStringLiteral("_Log.ldf"))
                 + QStringLiteral(") ") + QStringLiteral("  FOR ATTACH;"));
}

TSqlStatement TSqlServerDialect::CriarBase(const QString& AFolder, const QString& A) const
{
    // The logical file names are A_dat and A_log, with the same physical names as AnexarBase uses,
    // so a database created here can later be attached by that statement.
    return plain(QStringLiteral(" CREATE DATABASE ") + A + QStringLiteral("  ON  ( ") + QStringLiteral("    NAME = ")
                 + A + QStringLiteral("_dat,     FILENAME = ") + QuotedStr(AFolder + A + QStringLiteral(".mdf"))
                 + QStringLiteral(",  SIZE = 5200KB, ") + QStringLiteral("      MAXSIZE = UNLIMITED,  FILEGROWTH = 1 ")
                 + QStringLiteral("  )  LOG ON (   NAME = ") + A + QStringLiteral("_log,  FILENAME = ")
                 + QuotedStr(AFolder + A + QStringLiteral("_Log.ldf"))
                 + QStringLiteral(",   SIZE = 512KB, MAXSIZE = UNLIMITED, ") + QStringLiteral("      FILEGROWTH = 10%  ) ; "));
}

TSqlStatement TSqlServerDialect::CriarBasePadrao(const QString& A) const
{
    return plain(QStringLiteral(" CREATE DATABASE ") + A + QStringLiteral(" ; "));
}

TSqlStatement TSqlServerDialect::TabelaExiste(const QString& PTableName) const
{
    // XTYPE 'U' limits the match to user tables.
    return plain(QStringLiteral("SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U' AND NAME = ") + QuotedStr(PTableName));
}

TSqlStatement TSqlServerDialect::CriarTabela(const QString& PTableName) const
{
    // A new table has only the identity column Ordem; every other column is added afterwards
    // through AdicionarCampo.
    return plain(QStringLiteral("Create Table ") + PTableName + QStringLiteral("(Ordem int identity(1,1) not null)"));
}

TSqlStatement TSqlServerDialect::CampoExiste(const QString& PTableName, const QString& PField) const
{
    // The column alias is a string literal too, so the field name is quoted like the values.
    return plain(lines({QStringLiteral("select tb.name as ") + QuotedStr(PTableName) + QStringLiteral(","),
                        QStringLiteral(" co.name as ") + QuotedStr(PField) + QStringLiteral(" "),
                        QStringLiteral("from syscolumns as co "), QStringLiteral("inner join "),
                        QStringLiteral("sysobjects as tb on (tb.id=co.id) "),
                        QStringLiteral("where tb.name = ") + QuotedStr(PTableName),
                        QStringLiteral(" and co.name = ") + QuotedStr(PField)}));
}

TSqlStatement TSqlServerDialect::AdicionarCampo(const QString& PTableName, const QString& PField,
                                                const QString& PFieldType) const
{
    // The server takes the type text unchanged, defaults included, unlike the SQLite dialect,
    // which translates it.
    return plain(QStringLiteral("Alter Table ") + PTableName + QStringLiteral(" add ") + PField + QLatin1Char(' ')
                 + PFieldType);
}

TSqlStatement TSqlServerDialect::AtualizarRegistro(int PCodeFlag, const QString& PTableName) const
{
    // Every result starts with this line, so a flag other than 1 or 2 still gives a non-empty
    // statement that only sets the date format.
    const QString first = QStringLiteral(" SET DATEFORMAT dmy; ");
    if (PCodeFlag == 1)
        return plain(lines({first, QStringLiteral("Update DV_Atualizacoes_Tabelas  Set Data_Hora = Getdate() Where Tabela = ")
                                       + QuotedStr(PTableName)}));
    if (PCodeFlag == 2)
        return plain(lines({first, QStringLiteral("Insert Into DV_Atualizacoes_Tabelas  (Data_Hora,Tabela) Values (Getdate(),")
                                       + QuotedStr(PTableName) + QStringLiteral(")")}));
    return plain(first);
}

TSqlStatement TSqlServerDialect::DataAtualizacao(const QString& PTableName) const
{
    return plain(QStringLiteral(" SET DATEFORMAT dmy; Select Data_Hora From DV_Atualizacoes_Tabelas  Where Tabela = ")
                 + QuotedStr(PTableName));
}

std::vector<TSqlStatement> TSqlServerDialect::TabelasReportBuild() const
{
    // One batch; each table only where it is missing, so a second run does not fail.
    return {plain(lines({
        QStringLiteral("IF OBJECT_ID('rb_folder', 'U') IS NULL BEGIN"),
        QStringLiteral("  CREATE TABLE rb_folder (folder_id int NOT NULL, folder_name varchar(60) NOT NULL, parent_id int NOT NULL,"),
        QStringLiteral("    CONSTRAINT PK_rb_folder PRIMARY KEY (folder_id));"),
        QStringLiteral("  CREATE INDEX IX_rb_folder_parent ON rb_folder (parent_id);"),
        QStringLiteral("END;"),
        QStringLiteral("IF OBJECT_ID('rb_item', 'U') IS NULL BEGIN"),
        QStringLiteral("  CREATE TABLE rb_item (item_id int NOT NULL, folder_id int NOT NULL, item_name varchar(60) NOT NULL,"),
        QStringLiteral("    item_size int, item_type int, modified float, deleted float, template varbinary(max),"),
        QStringLiteral("    CONSTRAINT PK_rb_item PRIMARY KEY (item_id));"),
        QStringLiteral("  CREATE INDEX IX_rb_item_folder ON rb_item (folder_id, item_type, item_name);"),
        QStringLiteral("END;"),
        QStringLiteral("IF OBJECT_ID('rb_table', 'U') IS NULL BEGIN"),
        QStringLiteral("  CREATE TABLE rb_table (table_name varchar(60) NOT NULL, table_alias varchar(60) NOT NULL,"),
        QStringLiteral("    CONSTRAINT PK_rb_table PRIMARY KEY (table_name));"),
        QStringLiteral("  CREATE INDEX IX_rb_table_alias ON rb_table (table_alias);"),
        QStringLiteral("END;"),
        QStringLiteral("IF OBJECT_ID('rb_field', 'U') IS NULL BEGIN"),
        QStringLiteral("  CREATE TABLE rb_field (table_name varchar(60) NOT NULL, field_name varchar(60) NOT NULL,"),
        QStringLiteral("    field_alias varchar(60) NOT NULL, selectable char(1), searchable char(1), sortable char(1),"),
        QStringLiteral("    autosearch char(1), mandatory char(1), datatype varchar(60),"),
        QStringLiteral("    CONSTRAINT PK_rb_field PRIMARY KEY (table_name, field_name));"),
        QStringLiteral("  CREATE INDEX IX_rb_field_alias ON rb_field (table_name, field_alias);"),
        QStringLiteral("END;"),
        QStringLiteral("IF OBJECT_ID('rb_join', 'U') IS NULL BEGIN"),
        QStringLiteral("  CREATE TABLE rb_join (table_name1 varchar(60) NOT NULL, table_name2 varchar(60) NOT NULL,"),
        QStringLiteral("    join_type varchar(60) NOT NULL, field_names1 varchar(255) NOT NULL, field_names2 varchar(255) NOT NULL,"),
        QStringLiteral("    CONSTRAINT PK_rb_join PRIMARY KEY (table_name1, table_name2));"),
        QStringLiteral("END;"),
    }))};
}

TSqlStatement TSqlServerDialect::RetornaValor(const QString& Tabela, const QString& Campo, const QString& Condicao,
                                              const QString& Funcao) const
{
    // "Where 1=1" lets a condition be appended with " and " whatever it is. Example: Funcao "Max",
    // Campo "Codigo", Tabela "Produtos" gives "... Select Max(Codigo) Valor From Produtos Where
    // 1=1".
    QString text = QStringLiteral("Set DateFormat dmy; Select ") + Funcao + QLatin1Char('(') + Campo
                   + QStringLiteral(") Valor From ") + Tabela + QStringLiteral(" Where 1=1");
    // An empty condition leaves no filter, so the aggregate runs over the whole table.
    if (!Condicao.isEmpty())
        text = lines({text, QStringLiteral(" and ") + Condicao});
    return plain(text);
}

TSqlStatement TSqlServerDialect::RetornaOCN(const QString& Tabela, const QString& Condicao,
                                            const QString& Retornar) const
{
    // The selected expression is aliased "Campo", the name a caller reads the result by.
    QString text = QStringLiteral(" Set DateFormat dmy;  Select ") + Retornar + QStringLiteral(" Campo From ") + Tabela;
    if (!Condicao.isEmpty())
        text = lines({text, QStringLiteral(" Where ") + Condicao});
    return plain(text);
}

TSqlStatement TSqlServerDialect::ProximoCodigo(const QString& Tabela, const QString& Somar) const
{
    // IsNull turns the Max of an empty table into 0, so with Somar "1" an empty table gives 1 and
    // a largest code of 41 gives 42. Somar is spliced as text.
    return plain(QStringLiteral(" Select IsNull(Max(Codigo),0)+") + Somar + QStringLiteral(" Prox From ") + Tabela);
}

TSqlStatement TSqlServerDialect::BuscaBase64(const QString& Tabela, const QString& Campo,
                                             const QString& Condicao) const
{
    return plain(QStringLiteral("Select ") + Campo + QStringLiteral(" from ") + Tabela + QStringLiteral(" Where ")
                 + Condicao);
}

TSqlStatement TSqlServerDialect::GravarFoto(const QString& Tabela, const QString& Campo, const QString& Texto,
                                            const QString& Ordem) const
{
    // The Base64 text is quoted as a value, while Ordem is spliced as written and must be a number
    // in text.
    return plain(QStringLiteral("Update ") + Tabela + QStringLiteral(" Set ") + Campo + QStringLiteral(" = ")
                 + QuotedStr(Texto) + QStringLiteral(" Where Ordem = ") + Ordem);
}

// -------------------------------------------------------------------------------------- SQLite

namespace {

// SQLite's current time in local time, which is the same text shape that DateTimeToSqliteText
// writes.
const QString kNowLocal = QStringLiteral("datetime('now','localtime')");

TSqlStatement bound(QString AText, QList<QPair<QString, QVariant>> AParams)
{
    // Each pair's name must appear in the text as written, colon included.
    return TSqlStatement{std::move(AText), std::move(AParams)};
}

} // namespace

// These five throw EDatabaseError through notOnSqlite; none of them returns.
TSqlStatement TSqliteDialect::ExisteBase(const QString&) const { notOnSqlite("ExisteBase"); }
TSqlStatement TSqliteDialect::NomeServidor() const { notOnSqlite("NomeServidor"); }
TSqlStatement TSqliteDialect::AnexarBase(const QString&, const QString&) const { notOnSqlite("AnexarBase"); }
TSqlStatement TSqliteDialect::CriarBase(const QString&, const QString&) const { notOnSqlite("CriarBase"); }
TSqlStatement TSqliteDialect::CriarBasePadrao(const QString&) const { notOnSqlite("CriarBasePadrao"); }

TSqlStatement TSqliteDialect::TabelaExiste(const QString& PTableName) const
{
    // Table names compare without case, as on the server.
    return bound(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :Tabela COLLATE NOCASE "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
                 {{QStringLiteral(":Tabela"), PTableName}});
}

TSqlStatement TSqliteDialect::CriarTabela(const QString& PTableName) const
{
    // SQLite's identity column is the rowid alias; AUTOINCREMENT keeps numbers from being reused.
    return plain(QStringLiteral("Create Table ") + PTableName
                 + QStringLiteral("(Ordem integer primary key autoincrement not null)"));
}

TSqlStatement TSqliteDialect::CampoExiste(const QString& PTableName, const QString& PField) const
{
    return bound(QStringLiteral("SELECT name FROM pragma_table_info(:Tabela) WHERE name = :Campo COLLATE NOCASE"),
                 {{QStringLiteral(":Tabela"), PTableName}, {QStringLiteral(":Campo"), PField}});
}

TSqlStatement TSqliteDialect::AdicionarCampo(const QString& PTableName, const QString& PField,
                                             const QString& PFieldType) const
{
    // The server type text goes through ColumnType: "varchar(60) not null" becomes "TEXT not
    // null".
    return plain(QStringLiteral("Alter Table ") + PTableName + QStringLiteral(" add ") + PField + QLatin1Char(' ')
                 + ColumnType(PFieldType));
}

TSqlStatement TSqliteDialect::AtualizarRegistro(int PCodeFlag, const QString& PTableName) const
{
    if (PCodeFlag == 1)
        return bound(QStringLiteral("Update DV_Atualizacoes_Tabelas Set Data_Hora = ") + kNowLocal
                         + QStringLiteral(" Where Tabela = :Tabela COLLATE NOCASE"),
                     {{QStringLiteral(":Tabela"), PTableName}});
    if (PCodeFlag == 2)
        return bound(QStringLiteral("Insert Into DV_Atualizacoes_Tabelas (Data_Hora,Tabela) Values (") + kNowLocal
                         + QStringLiteral(", :Tabela)"),
                     {{QStringLiteral(":Tabela"), PTableName}});
    // The result's IsEmpty() is true, which tells a caller there is nothing to run.
    return {}; // the server's date-format line has nothing to say here
}

TSqlStatement TSqliteDialect::DataAtualizacao(const QString& PTableName) const
{
    return bound(QStringLiteral("Select Data_Hora From DV_Atualizacoes_Tabelas Where Tabela = :Tabela COLLATE NOCASE"),
                 {{QStringLiteral(":Tabela"), PTableName}});
}

std::vector<TSqlStatement> TSqliteDialect::TabelasReportBuild() const
{
    // Nine separate statements, each index following its table; IF NOT EXISTS makes a second run
    // leave existing tables and indexes untouched.
    return {
        plain(QStringLiteral("CREATE TABLE IF NOT EXISTS rb_folder (folder_id integer NOT NULL PRIMARY KEY, "
                             "folder_name text NOT NULL, parent_id integer NOT NULL)")),
        plain(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_rb_folder_parent ON rb_folder (parent_id)")),
        plain(QStringLiteral("CREATE TABLE IF NOT EXISTS rb_item (item_id integer NOT NULL PRIMARY KEY, "
                             "folder_id integer NOT NULL, item_name text NOT NULL, item_size integer, item_type integer, "
                             "modified real, deleted real, template blob)")),
        plain(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_rb_item_folder ON rb_item (folder_id, item_type, item_name)")),
        plain(QStringLiteral("CREATE TABLE IF NOT EXISTS rb_table (table_name text NOT NULL PRIMARY KEY, "
                             "table_alias text NOT NULL)")),
        plain(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_rb_table_alias ON rb_table (table_alias)")),
        plain(QStringLiteral("CREATE TABLE IF NOT EXISTS rb_field (table_name text NOT NULL, field_name text NOT NULL, "
                             "field_alias text NOT NULL, selectable text, searchable text, sortable text, autosearch text, "
                             "mandatory text, datatype text, PRIMARY KEY (table_name, field_name))")),
        plain(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_rb_field_alias ON rb_field (table_name, field_alias)")),
        plain(QStringLiteral("CREATE TABLE IF NOT EXISTS rb_join (table_name1 text NOT NULL, table_name2 text NOT NULL, "
                             "join_type text NOT NULL, field_names1 text NOT NULL, field_names2 text NOT NULL, "
                             "PRIMARY KEY (table_name1, table_name2))")),
    };
}

TSqlStatement TSqliteDialect::RetornaValor(const QString& Tabela, const QString& Campo, const QString& Condicao,
                                           const QString& Funcao) const
{
    // The same text as the server's without its date-format prefix, with the same "Where 1=1"
    // joining.
    QString text = QStringLiteral("Select ") + Funcao + QLatin1Char('(') + Campo + QStringLiteral(") Valor From ")
                   + Tabela + QStringLiteral(" Where 1=1");
    if (!Condicao.isEmpty())
        text = lines({text, QStringLiteral(" and ") + Condicao});
    return plain(text);
}

TSqlStatement TSqliteDialect::RetornaOCN(const QString& Tabela, const QString& Condicao,
                                         const QString& Retornar) const
{
    QString text = QStringLiteral("Select ") + Retornar + QStringLiteral(" Campo From ") + Tabela;
    if (!Condicao.isEmpty())
        text = lines({text, QStringLiteral(" Where ") + Condicao});
    return plain(text);
}

TSqlStatement TSqliteDialect::ProximoCodigo(const QString& Tabela, const QString& Somar) const
{
    // IfNull plays the server's IsNull: an empty table gives 0 + Somar.
    return plain(QStringLiteral("Select IfNull(Max(Codigo),0)+") + Somar + QStringLiteral(" Prox From ") + Tabela);
}

TSqlStatement TSqliteDialect::BuscaBase64(const QString& Tabela, const QString& Campo,
                                          const QString& Condicao) const
{
    // Condicao is required here, since the Where is always written.
    return plain(QStringLiteral("Select ") + Campo + QStringLiteral(" from ") + Tabela + QStringLiteral(" Where ")
                 + Condicao);
}

TSqlStatement TSqliteDialect::GravarFoto(const QString& Tabela, const QString& Campo, const QString& Texto,
                                         const QString& Ordem) const
{
    // Only the Base64 text is bound as :Foto; Tabela, Campo and Ordem are still spliced as
    // written.
    return bound(QStringLiteral("Update ") + Tabela + QStringLiteral(" Set ") + Campo
                     + QStringLiteral(" = :Foto Where Ordem = ") + Ordem,
                 {{QStringLiteral(":Foto"), Texto}});
}

namespace {

const QRegularExpression& getdateDefault()
{
    // Built once and shared by ColumnType and HasExpressionDefault. It matches "default
    // getdate()", "DEFAULT (getdate())" and spaced forms, without case; \b keeps a word merely
    // ending in "default" from matching.
    static const QRegularExpression pattern(QStringLiteral("\\bdefault\\s+\\(?\\s*getdate\\s*\\(\\s*\\)\\s*\\)?"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString TSqliteDialect::ColumnType(const QString& PFieldType)
{
    // The text splits at its first whitespace into the type word and the rest: "datetime default
    // getdate()" gives "datetime" and "default getdate()".
    const QString text = PFieldType.trimmed();
    const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral("\\s")));
    const QString type = split < 0 ? text : text.left(split);
    QString rest = split < 0 ? QString() : text.mid(split).trimmed();

    // The size in parentheses is dropped and case ignored: "VarChar(60)" gives "varchar".
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    QString sqliteType;
    // Integer types match exactly, while the later tests match parts of the word: "char" covers
    // nvarchar, "date" covers datetime2 and smalldatetime, "money" covers smallmoney and "binary"
    // covers varbinary. A type that none of them covers is kept as written.
    if (base == QLatin1String("int") || base == QLatin1String("bigint") || base == QLatin1String("smallint")
        || base == QLatin1String("tinyint") || base == QLatin1String("bit"))
        sqliteType = QStringLiteral("INTEGER");
    else if (base.contains(QLatin1String("char")) || base.contains(QLatin1String("text"))
             || base.contains(QLatin1String("date")) || base == QLatin1String("time")
             || base == QLatin1String("uniqueidentifier"))
        sqliteType = QStringLiteral("TEXT");
    else if (base == QLatin1String("float") || base == QLatin1String("real") || base == QLatin1String("decimal")
             || base == QLatin1String("numeric") || base.contains(QLatin1String("money")))
        sqliteType = QStringLiteral("REAL");
    else if (base.contains(QLatin1String("binary")) || base == QLatin1String("image"))
        sqliteType = QStringLiteral("BLOB");
    else
        sqliteType = type;

    // Only the rest is rewritten, so the example above ends as "TEXT DEFAULT
    // (datetime('now','localtime'))"; other defaults and constraints such as "not null" pass
    // unchanged.
    rest.replace(getdateDefault(), QStringLiteral("DEFAULT (") + kNowLocal + QLatin1Char(')'));
    return rest.isEmpty() ? sqliteType : sqliteType + QLatin1Char(' ') + rest;
}

bool TSqliteDialect::HasExpressionDefault(const QString& PFieldType)
{
    // Tests the whole type text: true for "datetime default getdate()", false for "int default 0",
    // whose default is a constant.
    return getdateDefault().match(PFieldType).hasMatch();
}
