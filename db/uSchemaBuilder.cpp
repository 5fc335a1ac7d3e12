/*
 * Runs the dialect's schema statements through the connection. Each public method first selects
 * Base with UsarBase, then asks the dialect for the SQL text of a check or change and runs it.
 * hasRow turns a check into yes or no by whether the query yields any row. TableSatusCode combines
 * the existence check with the table's update record. CreateField falls back to RebuildWithField
 * on SQLite when a plain ALTER cannot add the column. Failing statements surface as
 * EDatabaseError; the existence checks instead treat a failure as a missing table.
 */
#include "uSchemaBuilder.h"

#include "uDbErrors.h"

#include <QSqlError>
#include <QStringList>

namespace {

QString quotedIdentifier(const QString& AName)
{
    // Doubles embedded double quotes and wraps the result, so a"b becomes "a""b" and can be
    // spliced in as an identifier.
    QString escaped = AName;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool hasRow(TConexao& AConnection, const TSqlStatement& AStatement)
{
    // Only the first row is read; the query is released when the function returns.
    QSqlQuery query = AConnection.Run(AStatement);
    return query.next();
}

} // namespace

TSchemaBuilder::TSchemaBuilder(TConexao& PConnection) : FConnection(PConnection) {}

void TSchemaBuilder::CreateTable(const QString& Base, const QString& PTableName)
{
    FConnection.UsarBase(Base);
    bool exists = false;
    // A failing check counts as missing, so CREATE is attempted. If the table does exist, that
    // CREATE statement then raises.
    try {
        exists = hasRow(FConnection, FConnection.Dialect().TabelaExiste(PTableName));
    } catch (const EDatabaseError&) {
        exists = false;
    }
    if (!exists)
        FConnection.Run(FConnection.Dialect().CriarTabela(PTableName));
}

void TSchemaBuilder::CreateField(const QString& Base, const QString& PTableName, const QString& PField,
                                 const QString& PFieldType)
{
    FConnection.UsarBase(Base);
    const TDialect& dialect = FConnection.Dialect();
    // An existing column, whatever its type, ends the call.
    if (hasRow(FConnection, dialect.CampoExiste(PTableName, PField)))
        return;
    // The rebuild is used only when the engine is SQLite, the type has an expression default and
    // the table already holds at least one row. An empty table takes the plain ALTER.
    if (FConnection.Engine() == TDbEngine::Sqlite && TSqliteDialect::HasExpressionDefault(PFieldType)
        && hasRow(FConnection, {QStringLiteral("SELECT 1 FROM ") + PTableName + QStringLiteral(" LIMIT 1"), {}})) {
        RebuildWithField(PTableName, PField, PFieldType);
        return;
    }
    FConnection.Run(dialect.AdicionarCampo(PTableName, PField, PFieldType));
}

void TSchemaBuilder::UpdateTable(int PCodeFlag, const QString& Base, const QString& PTableName)
{
    FConnection.UsarBase(Base);
    // The code flag goes straight to the dialect, which decides between refreshing the record and
    // inserting one.
    FConnection.Run(FConnection.Dialect().AtualizarRegistro(PCodeFlag, PTableName));
}

bool TSchemaBuilder::VerifyCreatedTable(const QString& Base, const QString& PTableName, const QDateTime&)
{
    try {
        FConnection.UsarBase(Base);
        return hasRow(FConnection, FConnection.Dialect().TabelaExiste(PTableName));
    } catch (const EDatabaseError&) {
        return false;
    }
}

int TSchemaBuilder::TableSatusCode(const QString& Base, const QString& PTableName, const QDateTime& PDateTime)
{
    if (!VerifyCreatedTable(Base, PTableName, PDateTime))
        return kNew;
    // This runs on the base that VerifyCreatedTable just selected. A missing record gives kNew
    // even though the table exists.
    QSqlQuery query = FConnection.Run(FConnection.Dialect().DataAtualizacao(PTableName));
    if (!query.next())
        return kNew;
    // A record without a readable time counts as old.
    const QDateTime recorded = VariantToDateTime(query.value(0));
    // Equal times count as up to date. For example, a record at 10:00 against a moment of 09:00 or
    // 10:00 is kUpToDate, and one at 08:00 is kOutOfDate.
    return recorded.isValid() && recorded >= PDateTime ? kUpToDate : kOutOfDate;
}

void TSchemaBuilder::RebuildWithField(const QString& PTableName, const QString& PField, const QString& PFieldType)
{
    QString name;
    QString createText;
    {
        // Reads the table's stored CREATE text and its name as stored, matching
        // case-insensitively. The rest of the method then uses the real spelling of the name.
        QSqlQuery query = FConnection.Run(
            {QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = :Tabela COLLATE NOCASE"),
             {{QStringLiteral(":Tabela"), PTableName}}});
        if (!query.next())
            throw EDatabaseError(QStringLiteral("no such table: ") + PTableName);
        name = query.value(0).toString();
        createText = query.value(1).toString();
    }
    // The column body is everything between the first '(' and the last ')'. For example, "CREATE
    // TABLE T (Ordem INTEGER PRIMARY KEY, X TEXT)" gives "Ordem INTEGER PRIMARY KEY, X TEXT".
    const qsizetype open = createText.indexOf(QLatin1Char('('));
    const qsizetype close = createText.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        throw EDatabaseError(QStringLiteral("Definição da tabela %1 não reconhecida").arg(name));
    const QString body = createText.mid(open + 1, close - open - 1);

    // The old table's column list is used on both sides of the copy, so every copied row gets the
    // new column's default.
    QStringList columns;
    {
        QSqlQuery query = FConnection.Run(
            {QStringLiteral("SELECT name FROM pragma_table_info(:Tabela)"), {{QStringLiteral(":Tabela"), name}}});
        while (query.next())
            columns << quotedIdentifier(query.value(0).toString());
    }
    const QString columnList = columns.join(QLatin1Char(','));
    const QString table = quotedIdentifier(name);
    const QString newTable = quotedIdentifier(name + QStringLiteral("_novo"));

    // The rebuild runs in one transaction. Any failure below rolls back and leaves the old table
    // as it was.
    QSqlDatabase db = FConnection.Database();
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    try {
        QVariant sequence;
        // sqlite_sequence exists only once some AUTOINCREMENT table exists. The old table's
        // counter is saved here because the drop removes its row.
        if (hasRow(FConnection, {QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"), {}})) {
            QSqlQuery query = FConnection.Run({QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :Tabela"),
                                               {{QStringLiteral(":Tabela"), name}}});
            if (query.next())
                sequence = query.value(0);
        }
        // The new table is the old body plus the new column, with the SQL Server type text turned
        // into its SQLite equivalent.
        FConnection.Run(QStringLiteral("CREATE TABLE ") + newTable + QStringLiteral(" (") + body + QStringLiteral(", ")
                        + PField + QLatin1Char(' ') + TSqliteDialect::ColumnType(PFieldType) + QLatin1Char(')'));
        FConnection.Run(QStringLiteral("INSERT INTO ") + newTable + QStringLiteral(" (") + columnList
                        + QStringLiteral(") SELECT ") + columnList + QStringLiteral(" FROM ") + table);
        FConnection.Run(QStringLiteral("DROP TABLE ") + table);
        FConnection.Run(QStringLiteral("ALTER TABLE ") + newTable + QStringLiteral(" RENAME TO ") + table);
        // max keeps the counter from going backwards when the copied inserts already advanced it
        // past the saved value.
        if (sequence.isValid())
            FConnection.Run({QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, :Seq) WHERE name = :Tabela"),
                             {{QStringLiteral(":Seq"), sequence}, {QStringLiteral(":Tabela"), name}}});
        if (!db.commit())
            throw EDatabaseError(db.lastError().text());
    } catch (...) {
        // The rollback runs before the exception is rethrown, so the caller still sees the
        // original error.
        db.rollback();
        throw;
    }
}
