/*
 * Gives TConexao two paths to the embedded engine: Qt's QSQLITE connection set up by
 * AddSqliteDatabase, and a raw SQLite handle, TConexaoSqlite, that keeps prepared statements for
 * RunPrepared. Both open the file by URI in read-write mode and get the same SqliteSetup
 * statements. TConexaoSqlite::Run finds or prepares the statement for a text, binds the values,
 * takes the first step and returns a TPreparada marked in use. TComando reads the remaining rows
 * from it. When the TComando is destroyed or assigned over, it resets the statement and clears the
 * in-use mark, so the next Run of that text can reuse it. A TPreparada without a statement is read
 * through its Qt query instead.
 */
#include "uConexaoSqlite.h"

#include "uConexao.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace {

// A SQLite failure as the Qt driver reports it: the engine's text, then what was being done.
EDatabaseError falhaSqlite(sqlite3* ADb, int ACode, const char* AWhat, QSqlError::ErrorType AType)
{
    // With no handle, only the generic text for the result code is available.
    const QString text = QString::fromUtf8(ADb ? sqlite3_errmsg(ADb) : sqlite3_errstr(ACode)) + QLatin1Char(' ')
                         + QLatin1String(AWhat);
    // The code is passed as text so the same classifier that handles the Qt driver's errors can
    // class it.
    return EDatabaseError(text, ClassificarFalhaSqlite(AType, QString::number(ACode), text));
}

void vincular(sqlite3_stmt* AStmt, int AIndex, const QVariant& AValue)
{
    // As the Qt driver binds them.
    if (AValue.isNull()) {
        // Null is tested before the type, so a null integer binds NULL, not 0.
        sqlite3_bind_null(AStmt, AIndex);
        return;
    }
    switch (AValue.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int(AStmt, AIndex, AValue.toInt());
        break;
    case QMetaType::LongLong:
    case QMetaType::Long:
        sqlite3_bind_int64(AStmt, AIndex, AValue.toLongLong());
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        sqlite3_bind_int64(AStmt, AIndex, static_cast<sqlite3_int64>(AValue.toULongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(AStmt, AIndex, AValue.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = AValue.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because bytes and text are
        // destroyed at the end of their case.
        sqlite3_bind_blob(AStmt, AIndex, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QString text = AValue.toString();
        // The length is in bytes of UTF-16, so a 5-character string passes 10. Dates and other
        // types bind as their toString text.
        sqlite3_bind_text16(AStmt, AIndex, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        break;
    }
    }
}

// A set-up statement on the direct connection, run to its end and not kept.
void executarDireto(sqlite3* ADb, const TSqlStatement& AStatement)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = AStatement.Text.toUtf8();
    // Only the first statement in the text is prepared; the tail pointer is not used.
    int rc = sqlite3_prepare_v2(ADb, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc == SQLITE_OK) {
        for (const auto& [name, value] : AStatement.Params)
            if (const int index = sqlite3_bind_parameter_index(stmt, name.toUtf8().constData()); index > 0)
                vincular(stmt, index, value);
        do
            rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    // The error is built before finalizing so it still carries this statement's message;
    // finalizing a null statement after a failed prepare does nothing.
    if (rc != SQLITE_OK) {
        const EDatabaseError error = falhaSqlite(ADb, rc, "Unable to execute statement", QSqlError::StatementError);
        sqlite3_finalize(stmt);
        throw error;
    }
    sqlite3_finalize(stmt);
}

} // namespace

// ----------------------------------------------------------------------------------- the file

QString SqliteUri(const QString& APath, const char* AMode)
{
    return QUrl::fromLocalFile(APath).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=")
           + QLatin1String(AMode);
}

QSqlDatabase AddSqliteDatabase(const QString& AName, const QString& AFile)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), AName);
    // mode=rw: a missing file is an error here, never silently a new empty database.
    db.setDatabaseName(SqliteUri(AFile, "rw"));
    // Without this option the driver would treat the URI as a plain file name and ignore ?mode.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    return db;
}

std::vector<TSqlStatement> SqliteSetup(const TConexao& AConexao)
{
    const TConexaoOptions& options = AConexao.Options();
    std::vector<TSqlStatement> setup{
        // First, so that nothing after it fails on another connection's lock.
        {QStringLiteral("PRAGMA busy_timeout=%1").arg(options.BusyTimeoutMs), {}},
        {QStringLiteral("PRAGMA journal_mode=WAL"), {}},
        // In WAL mode NORMAL keeps the file consistent on a crash; it only skips a sync per commit.
        {QStringLiteral("PRAGMA synchronous=NORMAL"), {}},
    };
    const QString retail = AConexao.SqliteFile(QStringLiteral("M5_Real"));
    // The retail file is attached only when it exists and is not the connection's own database. It
    // is bound as a URI with mode=ro, which works because both kinds of connection open with URIs
    // enabled.
    if (options.Database.compare(QLatin1String("M5_Real"), Qt::CaseInsensitive) != 0 && QFileInfo::exists(retail))
        setup.push_back({QStringLiteral("ATTACH DATABASE :Arquivo AS M5_Real"),
                         {{QStringLiteral(":Arquivo"), SqliteUri(retail, "ro")}}});
    return setup;
}

TFalhaBanco ClassificarFalhaSqlite(QSqlError::ErrorType AType, const QString& ANativeCode, const QString& AText)
{
    const QString text = AText.toLower();
    bool numeric = false;
    // Masking reduces an extended result code to its primary one, so 261 gives 5 and counts as a
    // lock. Non-numeric text leaves numeric false.
    const int code = ANativeCode.trimmed().toInt(&numeric) & 0xFF;
    if ((numeric && (code == 5 || code == 6)) || text.contains(QLatin1String("database is locked"))
        || text.contains(QLatin1String("database table is locked")))
        return TFalhaBanco::Bloqueada;
    // 10 disk I/O error, 14 unable to open, 8 a write to a file that was moved or replaced.
    if (numeric && (code == 10 || code == 14 || code == 8))
        return TFalhaBanco::SemConexao;
    return AType == QSqlError::ConnectionError ? TFalhaBanco::SemConexao : TFalhaBanco::Duradoura;
}

// ---------------------------------------------------------------------- the direct connection

void TPreparada::Finalizar()
{
    // Clearing Db and the row flags makes any TComando still holding this object stop reading:
    // with no statement it falls back to an inactive query.
    if (Stmt)
        sqlite3_finalize(Stmt);
    Stmt = nullptr;
    Db = nullptr;
    LinhaPendente = NaLinha = false;
}

TConexaoSqlite::TConexaoSqlite(const QString& AFile, const std::vector<TSqlStatement>& ASetup)
{
    const QByteArray uri = SqliteUri(AFile, "rw").toUtf8();
    // The handle belongs to the one thread that opened it, so SQLite's per-connection mutex is
    // left off.
    const int rc = sqlite3_open_v2(uri.constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // sqlite3_open_v2 can return a handle even when it fails, so a failed open or set-up statement
    // closes it before the error goes up.
    try {
        if (rc != SQLITE_OK)
            throw falhaSqlite(FDb, rc, "Error opening database", QSqlError::ConnectionError);
        for (const TSqlStatement& statement : ASetup)
            executarDireto(FDb, statement);
    } catch (const EDatabaseError&) {
        sqlite3_close_v2(FDb);
        throw;
    }
}

TConexaoSqlite::~TConexaoSqlite()
{
    // Statements go before their connection; a command still holding one reads nothing more.
    for (const auto& preparada : std::as_const(FPreparadas))
        preparada->Finalizar();
    FPreparadas.clear();
    sqlite3_close_v2(FDb);
}

std::shared_ptr<TPreparada> TConexaoSqlite::Run(const TSqlStatement& AStatement)
{
    // The cache key is the exact statement text, so texts that differ only in spacing are prepared
    // separately.
    std::shared_ptr<TPreparada> guardada = FPreparadas.value(AStatement.Text);
    std::shared_ptr<TPreparada> preparada = guardada;
    // If the cached statement is still held by a live TComando, a second one is prepared for this
    // run and is not stored in the cache.
    if (!preparada || preparada->EmUso) {
        auto nova = std::make_shared<TPreparada>();
        const QByteArray text = AStatement.Text.toUtf8();
        const int rc = sqlite3_prepare_v3(FDb, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                          &nova->Stmt, nullptr);
        if (rc != SQLITE_OK)
            throw falhaSqlite(FDb, rc, "Unable to execute statement", QSqlError::StatementError);
        nova->Db = FDb;
        // Column and parameter names are read once, when the statement is prepared, and then
        // reused on every run.
        for (int i = 0, n = sqlite3_column_count(nova->Stmt); i < n; ++i)
            nova->Colunas << QString::fromUtf8(sqlite3_column_name(nova->Stmt, i));
        // Anonymous "?" parameters have no name and are skipped, so only named bindings can be
        // set.
        for (int i = 1, n = sqlite3_bind_parameter_count(nova->Stmt); i <= n; ++i)
            if (const char* name = sqlite3_bind_parameter_name(nova->Stmt, i))
                nova->Parametros.insert(QString::fromUtf8(name), i);
        if (!guardada)
            FPreparadas.insert(AStatement.Text, nova);
        preparada = std::move(nova);
    }

    TPreparada& p = *preparada;
    sqlite3_reset(p.Stmt);
    // Clearing the bindings means a parameter the new run does not give binds NULL rather than the
    // previous run's value.
    sqlite3_clear_bindings(p.Stmt);
    for (const auto& [name, value] : AStatement.Params)
        if (const int index = p.Parametros.value(name); index > 0)
            vincular(p.Stmt, index, value);
    // The first step happens here, so a failure is thrown from RunPrepared rather than from a
    // later next(); a row it finds is kept as pending.
    const int rc = sqlite3_step(p.Stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const EDatabaseError error = falhaSqlite(FDb, rc, "Unable to fetch row", QSqlError::StatementError);
        sqlite3_reset(p.Stmt);
        // The failed text is dropped from the cache, so its next run prepares it afresh.
        FPreparadas.remove(AStatement.Text);
        throw error;
    }
    // sqlite3_changes counts the connection's last insert, update or delete, so after a read it
    // repeats that earlier write's count.
    p.Alteradas = sqlite3_changes(FDb);
    p.LinhaPendente = rc == SQLITE_ROW;
    p.NaLinha = false;
    // A statement that is already done is reset at once, so a write releases its locks even while
    // the command is still alive.
    if (rc == SQLITE_DONE)
        sqlite3_reset(p.Stmt);
    p.EmUso = true;
    return preparada;
}

// ------------------------------------------------------------------------------------ TComando

TComando::TComando(TComando&& AOther) noexcept : FPreparada(std::move(AOther.FPreparada)) {}

TComando& TComando::operator=(TComando&& AOther) noexcept
{
    // Self-assignment is skipped, and the statement held so far is handed back before the other
    // command's statement is taken.
    if (this != &AOther) {
        Devolver();
        FPreparada = std::move(AOther.FPreparada);
    }
    return *this;
}

TComando::~TComando() { Devolver(); }

bool TComando::next()
{
    if (!FPreparada)
        return false;
    TPreparada& p = *FPreparada;
    if (!p.Stmt)
        return p.Query.isActive() && p.Query.next();
    // For two rows: Run stepped onto row 1, so the first call returns it without stepping; the
    // second steps to row 2; the third reaches DONE, resets and returns false, and so does every
    // call after it.
    if (p.LinhaPendente) {
        p.LinhaPendente = false;
        p.NaLinha = true;
        return true;
    }
    // With no pending row and no current row, the read has ended or never started.
    if (!p.NaLinha)
        return false;
    const int rc = sqlite3_step(p.Stmt);
    if (rc == SQLITE_ROW)
        return true;
    p.NaLinha = false;
    // The statement is reset before any error is thrown, so it can be run again.
    sqlite3_reset(p.Stmt);
    if (rc != SQLITE_DONE)
        throw falhaSqlite(p.Db, rc, "Unable to fetch row", QSqlError::StatementError);
    return false;
}

QVariant TComando::value(int AIndex) const
{
    if (!FPreparada)
        return {};
    const TPreparada& p = *FPreparada;
    if (!p.Stmt)
        return p.Query.value(AIndex);
    // Before the first next(), after the last row, or for an index out of range, the result is an
    // invalid QVariant.
    if (!p.NaLinha || AIndex < 0 || AIndex >= p.Colunas.size())
        return {};
    // The types the Qt driver gives: whole numbers as 64-bit, text as QString, null as a null text.
    switch (sqlite3_column_type(p.Stmt, AIndex)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(p.Stmt, AIndex)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(p.Stmt, AIndex));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(p.Stmt, AIndex)),
                                   sqlite3_column_bytes(p.Stmt, AIndex)));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(p.Stmt, AIndex));
        // The text is fetched before its byte count, the order SQLite needs for the length to
        // match the UTF-8 text.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(p.Stmt, AIndex)));
    }
    }
}

QVariant TComando::value(const QString& AName) const
{
    if (!FPreparada)
        return {};
    const TPreparada& p = *FPreparada;
    if (!p.Stmt)
        return p.Query.value(AName);
    // Linear search, so with duplicate column names the first one wins.
    for (qsizetype i = 0; i < p.Colunas.size(); ++i)
        if (p.Colunas[i].compare(AName, Qt::CaseInsensitive) == 0)
            return value(int(i));
    return {};
}

int TComando::numRowsAffected() const
{
    // -1 means the count cannot be known, as in Qt.
    if (!FPreparada)
        return -1;
    return FPreparada->Stmt ? FPreparada->Alteradas : FPreparada->Query.numRowsAffected();
}

void TComando::Devolver()
{
    if (!FPreparada)
        return;
    // Resetting the statement ends its read: the next message sees what others wrote since.
    if (FPreparada->Stmt)
        sqlite3_reset(FPreparada->Stmt);
    else
        FPreparada->Query.finish();
    FPreparada->LinhaPendente = FPreparada->NaLinha = false;
    FPreparada->EmUso = false;
    // Only this command's share is dropped; the cache still keeps the TPreparada for the next run
    // of its text.
    FPreparada.reset();
}
