#include "uConexao.h"

#include "uOdbcDriver.h"

#include "uDbErrors.h"
#include "uGerais.h"
#include "IOperator.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSqlError>
#include <QSysInfo>
#include <QUrl>

#include <QHash>

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A statement of TConexao::Executar: on the embedded engine a SQLite statement prepared on the
// thread's own connection and kept; on SQL Server the QSqlQuery that Run gave. EmUso while a
// TComando reads it.
struct TPreparada {
    // SQL Server
    QSqlQuery Query;
    // Embedded engine
    sqlite3* Db = nullptr;
    sqlite3_stmt* Stmt = nullptr;
    QStringList Colunas;
    QHash<QString, int> Parametros;
    bool LinhaPendente = false; // the first row, stepped to by the run, not yet handed out
    bool NaLinha = false;
    int Alteradas = 0;

    bool EmUso = false;

    TPreparada() = default;
    TPreparada(const TPreparada&) = delete;
    TPreparada& operator=(const TPreparada&) = delete;
    ~TPreparada() { Finalizar(); }

    void Finalizar()
    {
        if (Stmt)
            sqlite3_finalize(Stmt);
        Stmt = nullptr;
        Db = nullptr;
        LinhaPendente = NaLinha = false;
    }
};

namespace {

// A SQLite failure as the Qt driver reports it: the engine's text, then what was being done.
EDatabaseError falhaSqlite(sqlite3* ADb, int ACode, const char* AWhat, QSqlError::ErrorType AType)
{
    const QString text = QString::fromUtf8(ADb ? sqlite3_errmsg(ADb) : sqlite3_errstr(ACode)) + QLatin1Char(' ')
                         + QLatin1String(AWhat);
    return EDatabaseError(text, TConexao::ClassificarFalha(TDbEngine::Sqlite, AType, QString::number(ACode), text));
}

void vincular(sqlite3_stmt* AStmt, int AIndex, const QVariant& AValue)
{
    // As the Qt driver binds them.
    if (AValue.isNull()) {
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
        sqlite3_bind_blob(AStmt, AIndex, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QString text = AValue.toString();
        sqlite3_bind_text16(AStmt, AIndex, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        break;
    }
    }
}

} // namespace

// The settings of one TConexao and the connections its threads opened.
struct TConexaoState {
    struct ThreadConnection {
        QString Name;
        QSqlDatabase Db;
        QString CurrentBase;
        // The embedded engine's own connection of TConexao::Executar, and its statements by text.
        sqlite3* Direta = nullptr;
        QHash<QString, std::shared_ptr<TPreparada>> Preparadas;
    };

    QString Servidor;
    QString Usuario;
    QString Senha;
    TConexaoOptions Options;
    TDbEngine Engine = TDbEngine::SqlServer;
    std::unique_ptr<TDialect> Dialect;
    QString SqliteFolder;
    quint64 Serial = 0;
    std::atomic<bool> Connected{false};
    std::atomic<quint64> NextIndex{0};

    std::mutex Mutex;
    std::map<std::thread::id, ThreadConnection> Threads;

    ~TConexaoState()
    {
        std::map<std::thread::id, ThreadConnection> remaining;
        {
            std::lock_guard lock(Mutex);
            remaining.swap(Threads);
        }
        for (auto& [id, connection] : remaining)
            close(connection);
    }

    void ReleaseThread(std::thread::id AThread)
    {
        ThreadConnection connection;
        {
            std::lock_guard lock(Mutex);
            auto found = Threads.find(AThread);
            if (found == Threads.end())
                return;
            connection = std::move(found->second);
            Threads.erase(found);
        }
        close(connection);
    }

    static void close(ThreadConnection& AConnection)
    {
        // Statements go before their connection; a command still holding one reads nothing more.
        for (const auto& preparada : std::as_const(AConnection.Preparadas))
            preparada->Finalizar();
        AConnection.Preparadas.clear();
        if (AConnection.Direta)
            sqlite3_close_v2(AConnection.Direta);
        AConnection.Direta = nullptr;
        AConnection.Db.close();
        AConnection.Db = QSqlDatabase();
        QSqlDatabase::removeDatabase(AConnection.Name);
    }
};

namespace {

std::atomic<quint64> nextSerial{1};

// Closes the connections a thread opened when the thread ends (every Start of the bot makes a new
// polling thread, so they would pile up otherwise).
struct ThreadRegistry {
    std::vector<std::weak_ptr<TConexaoState>> Owners;

    void Add(const std::shared_ptr<TConexaoState>& AState)
    {
        for (auto& owner : Owners)
            if (owner.lock() == AState)
                return;
        std::erase_if(Owners, [](const auto& owner) { return owner.expired(); });
        Owners.push_back(AState);
    }

    ~ThreadRegistry()
    {
        const auto self = std::this_thread::get_id();
        for (auto& owner : Owners)
            if (auto state = owner.lock())
                state->ReleaseThread(self);
    }
};

thread_local ThreadRegistry threadRegistry;

bool startsWithSqlite(const QString& AServer)
{
    return AServer.trimmed().startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
}

// ODBC connection string values: braced when they hold anything the string's syntax uses.
QString odbcValue(const QString& AValue)
{
    static const QString special = QStringLiteral(";{}=[](),?*!@");
    bool needsBraces = AValue != AValue.trimmed();
    for (QChar c : AValue)
        needsBraces = needsBraces || special.contains(c);
    if (!needsBraces)
        return AValue;
    QString escaped = AValue;
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

QString sqliteUri(const QString& APath, const char* AMode)
{
    return QUrl::fromLocalFile(APath).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=")
           + QLatin1String(AMode);
}

void execOn(QSqlDatabase& ADb, const TSqlStatement& AStatement)
{
    QSqlQuery query(ADb);
    bool ok;
    if (AStatement.Params.isEmpty()) {
        ok = query.exec(AStatement.Text);
    } else {
        ok = query.prepare(AStatement.Text);
        for (const auto& [name, value] : AStatement.Params)
            query.bindValue(name, value);
        ok = ok && query.exec();
    }
    if (!ok)
        throw EDatabaseError(query.lastError().text());
}

} // namespace

// ------------------------------------------------------------------------------------- options

QString TConexaoOptions::DefaultOdbcDriver()
{
#ifdef Q_OS_WIN
    return ChooseOdbcDriver(InstalledOdbcDrivers(), qEnvironmentVariable("VARNEL_ODBC_DRIVER"));
#else
    return QStringLiteral("FreeTDS");
#endif
}

QString TConexaoOptions::DefaultOdbcExtra()
{
#ifdef Q_OS_WIN
    return {};
#else
    return QStringLiteral("TDS_Version=7.4;");
#endif
}

QString TConexaoOptions::DefaultDataFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Dastrova\\");
#else
    return QDir::homePath() + QStringLiteral("/Dastrova/");
#endif
}

// ------------------------------------------------------------------------------------ TConexao

TConexao::TConexao(NoConnect, const QString& server, const QString& userName, const QString& password,
                   const TConexaoOptions& options)
    : FShared(std::make_shared<TConexaoState>())
{
    auto& s = *FShared;
    s.Servidor = server;
    s.Usuario = userName;
    s.Senha = password;
    s.Options = options;
    s.Serial = nextSerial++;
    if (startsWithSqlite(server)) {
        s.Engine = TDbEngine::Sqlite;
        s.Dialect = std::make_unique<TSqliteDialect>();
        const QString folder = server.trimmed().mid(7).trimmed();
        const QDir base(options.BaseFolder.isEmpty() ? QDir::currentPath() : options.BaseFolder);
        s.SqliteFolder = QDir::cleanPath(base.absoluteFilePath(folder.isEmpty() ? QStringLiteral(".") : folder));
    } else {
        s.Engine = TDbEngine::SqlServer;
        s.Dialect = std::make_unique<TSqlServerDialect>();
    }
}

TConexao::TConexao(const QString& server, const QString& userName, const QString& password,
                   const TConexaoOptions& options)
    : TConexao(NoConnect{}, server, userName, password, options)
{
    Connect();
}

TConexao::~TConexao() = default;

std::shared_ptr<TConexao> TConexao::Conectar(const QString& server, const QString& userName,
                                             const QString& password, const TConexaoOptions& options)
{
    auto result = std::make_shared<TConexao>(NoConnect{}, server, userName, password, options);
    try {
        if (result->Engine() == TDbEngine::Sqlite) {
            TGerais gerais(result);
            if (!gerais.Existe_Base_SQLServer(options.Database)
                && gerais.Criar_Ou_Anexar_Base(true, options.DataFolder, server, options.Database)
                       == TResultadoBase::Falhou)
                return result;
        } else {
            // The database may not exist yet, so ask the server through "master".
            TConexaoOptions masterOptions = options;
            masterOptions.Database = QStringLiteral("master");
            auto master = std::make_shared<TConexao>(NoConnect{}, server, userName, password, masterOptions);
            if (!master->Connect())
                return result;
            TGerais gerais(master);
            if (!gerais.Existe_Base_SQLServer(options.Database)
                && gerais.Criar_Ou_Anexar_Base(true, options.DataFolder, server, options.Database)
                       == TResultadoBase::Falhou)
                return result;
        }
    } catch (const EDatabaseAbort&) {
        return result;
    } catch (const EDatabaseError& e) {
        OperatorOr(options.Operador).ShowError(QStringLiteral("Erro ao conectar-se: ") + e.Message());
        return result;
    }
    result->Connect();
    return result;
}

bool TConexao::Connect()
{
    try {
        Database();
        FShared->Connected = true;
    } catch (const EDatabaseError& e) {
        FShared->Connected = false;
        OperatorOr(FShared->Options.Operador).ShowError(QStringLiteral("Erro ao conectar-se: ") + e.Message());
    }
    return FShared->Connected;
}

bool TConexao::Connected() const { return FShared->Connected; }
TDbEngine TConexao::Engine() const { return FShared->Engine; }
const TDialect& TConexao::Dialect() const { return *FShared->Dialect; }
const QString& TConexao::Servidor() const { return FShared->Servidor; }
const QString& TConexao::DatabaseName() const { return FShared->Options.Database; }
const TConexaoOptions& TConexao::Options() const { return FShared->Options; }
QString TConexao::SqliteFolder() const { return FShared->SqliteFolder; }

QString TConexao::SqliteFile(const QString& ABase) const
{
    if (FShared->Engine != TDbEngine::Sqlite)
        return {};
    return QDir(FShared->SqliteFolder).filePath(ABase + QStringLiteral(".sqlite"));
}

QSqlDatabase TConexao::Database()
{
    auto& s = *FShared;
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(s.Mutex);
        auto found = s.Threads.find(self);
        if (found != s.Threads.end())
            return found->second.Db;
    }

    const QString name = QStringLiteral("varnel-db-%1-%2").arg(s.Serial).arg(s.NextIndex++);
    QSqlDatabase db;
    if (s.Engine == TDbEngine::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // mode=rw: a missing file is an error here, never silently a new empty database.
        db.setDatabaseName(sqliteUri(SqliteFile(s.Options.Database), "rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(s.Options.BusyTimeoutMs));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        QString host = s.Servidor.trimmed();
        QString port;
        const bool freeTds = s.Options.OdbcDriver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive);
        if (freeTds && host.contains(QLatin1Char(','))) {
            port = host.section(QLatin1Char(','), 1).trimmed();
            host = host.section(QLatin1Char(','), 0, 0).trimmed();
        }
        QString connection = QStringLiteral("DRIVER={%1};SERVER=%2;").arg(s.Options.OdbcDriver, odbcValue(host));
        if (!port.isEmpty())
            connection += QStringLiteral("PORT=%1;").arg(odbcValue(port));
        connection += QStringLiteral("DATABASE=%1;").arg(odbcValue(s.Options.Database));
        if (s.Usuario.isEmpty())
            connection += QStringLiteral("Trusted_Connection=Yes;");
        else
            connection += QStringLiteral("UID=%1;PWD=%2;").arg(odbcValue(s.Usuario), odbcValue(s.Senha));
        connection += OdbcCertificateSettings(s.Options.OdbcDriver, s.Options.TrustServerCertificate);
        connection += s.Options.OdbcExtra;
        db.setDatabaseName(connection);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(s.Options.LoginTimeoutSeconds));
    }

    auto discard = [&] {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    };
    if (!db.open()) {
        const EDatabaseError error = Falha(db.lastError());
        discard();
        throw error;
    }
    if (s.Engine == TDbEngine::Sqlite) {
        try {
            execOn(db, {QStringLiteral("PRAGMA journal_mode=WAL"), {}});
            // In WAL mode NORMAL keeps the file consistent on a crash; it only skips a sync per commit.
            execOn(db, {QStringLiteral("PRAGMA synchronous=NORMAL"), {}});
            const QString retail = SqliteFile(QStringLiteral("M5_Real"));
            if (s.Options.Database.compare(QLatin1String("M5_Real"), Qt::CaseInsensitive) != 0
                && QFileInfo::exists(retail))
                execOn(db, {QStringLiteral("ATTACH DATABASE :Arquivo AS M5_Real"),
                            {{QStringLiteral(":Arquivo"), sqliteUri(retail, "ro")}}});
        } catch (const EDatabaseError&) {
            discard();
            throw;
        }
    }

    {
        std::lock_guard lock(s.Mutex);
        s.Threads[self] = TConexaoState::ThreadConnection{
            .Name = name, .Db = db, .CurrentBase = s.Options.Database, .Direta = nullptr, .Preparadas = {}};
    }
    threadRegistry.Add(FShared);
    return db;
}

QSqlQuery TConexao::NewQuery()
{
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    return query;
}

template <class TFn>
auto TConexao::ComReconexao(TFn AFn) -> decltype(AFn())
{
    // Only a connection that was open can have been dropped; one that could not be opened just now
    // would only make the statement wait for a second login time-out.
    bool hadConnection;
    {
        std::lock_guard lock(FShared->Mutex);
        hadConnection = FShared->Threads.count(std::this_thread::get_id()) > 0;
    }
    try {
        return AFn();
    } catch (const EDatabaseError& e) {
        if (!hadConnection || e.Falha() != TFalhaBanco::SemConexao)
            throw;
    }
    FShared->ReleaseThread(std::this_thread::get_id());
    try {
        return AFn();
    } catch (const EDatabaseError& e) {
        // The embedded engine refuses to write to a file replaced under it and to a read-only one
        // alike; a fresh connection that still cannot write is facing a read-only file.
        if (FShared->Engine == TDbEngine::Sqlite && e.Falha() == TFalhaBanco::SemConexao
            && e.Message().contains(QLatin1String("readonly"), Qt::CaseInsensitive))
            throw EDatabaseError(e.Message(), TFalhaBanco::Duradoura);
        throw;
    }
}

QSqlQuery TConexao::Run(const TSqlStatement& AStatement)
{
    return ComReconexao([&] { return RunOnce(AStatement); });
}

TComando TConexao::Executar(const TSqlStatement& AStatement)
{
    return ComReconexao([&] { return ExecutarUmaVez(AStatement); });
}

EDatabaseError TConexao::Falha(const QSqlError& AError) const
{
    return EDatabaseError(AError.text(),
                          ClassificarFalha(FShared->Engine, AError.type(), AError.nativeErrorCode(), AError.text()));
}

TFalhaBanco TConexao::ClassificarFalha(TDbEngine AEngine, QSqlError::ErrorType AType, const QString& ANativeCode,
                                       const QString& AText)
{
    const QString text = AText.toLower();
    if (AEngine == TDbEngine::Sqlite) {
        bool numeric = false;
        const int code = ANativeCode.trimmed().toInt(&numeric) & 0xFF;
        if ((numeric && (code == 5 || code == 6)) || text.contains(QLatin1String("database is locked"))
            || text.contains(QLatin1String("database table is locked")))
            return TFalhaBanco::Bloqueada;
        // 10 disk I/O error, 14 unable to open, 8 a write to a file that was moved or replaced.
        if (numeric && (code == 10 || code == 14 || code == 8))
            return TFalhaBanco::SemConexao;
        return AType == QSqlError::ConnectionError ? TFalhaBanco::SemConexao : TFalhaBanco::Duradoura;
    }

    // ODBC: SQLSTATEs and native numbers come in the native code (one or several, separated), and
    // some drivers repeat the SQLSTATE in the text.
    static const QRegularExpression sqlState(QStringLiteral("(^|[^0-9A-Za-z])(08[0-9A-Za-z]{3}|HYT01)([^0-9A-Za-z]|$)"));
    static const QRegularExpression lockState(QStringLiteral("(^|[^0-9A-Za-z])(40001|HYT00|1205|1222)([^0-9A-Za-z]|$)"));
    if (sqlState.match(ANativeCode).hasMatch() || sqlState.match(AText).hasMatch())
        return TFalhaBanco::SemConexao;
    if (lockState.match(ANativeCode).hasMatch() || text.contains(QLatin1String("deadlock"))
        || text.contains(QLatin1String("lock request time out")))
        return TFalhaBanco::Bloqueada;
    static const char* const linkGone[] = {
        "communication link failure", "tcp provider", "named pipes provider", "shared memory provider",
        "connection is broken", "connection reset", "broken pipe", "unable to connect",
        "adaptive server connection failed", "adaptive server is unavailable", "read from the server failed",
        "write to the server failed", "server is not found or not accessible", "login timeout expired",
        "general network error", "dbprocess is dead", "server closed the connection",
    };
    for (const char* piece : linkGone)
        if (text.contains(QLatin1String(piece)))
            return TFalhaBanco::SemConexao;
    return AType == QSqlError::ConnectionError ? TFalhaBanco::SemConexao : TFalhaBanco::Duradoura;
}

QSqlQuery TConexao::RunOnce(const TSqlStatement& AStatement)
{
    QSqlQuery query = NewQuery();
    if (AStatement.IsEmpty())
        return query;
    bool ok;
    if (AStatement.Params.isEmpty()) {
        ok = query.exec(AStatement.Text);
    } else {
        ok = query.prepare(AStatement.Text);
        for (const auto& [name, value] : AStatement.Params)
            query.bindValue(name, value);
        ok = ok && query.exec();
    }
    if (!ok)
        throw Falha(query.lastError());
    if (Engine() == TDbEngine::SqlServer) {
        // A batch such as " SET DATEFORMAT dmy; Select ..." may report the SET first: move on to
        // the rows, and let an error in a later statement of the batch surface here.
        while (!query.isSelect() && query.nextResult()) {
        }
        if (query.lastError().type() != QSqlError::NoError)
            throw Falha(query.lastError());
    }
    return query;
}

TComando TConexao::ExecutarUmaVez(const TSqlStatement& AStatement)
{
    TComando comando;
    if (FShared->Engine != TDbEngine::Sqlite || AStatement.IsEmpty()) {
        comando.FPreparada = std::make_shared<TPreparada>();
        comando.FPreparada->Query = RunOnce(AStatement);
        comando.FPreparada->EmUso = true;
        return comando;
    }

    sqlite3* db = ConexaoDireta();
    std::shared_ptr<TPreparada>* guardada = nullptr;
    {
        std::lock_guard lock(FShared->Mutex);
        guardada = &FShared->Threads[std::this_thread::get_id()].Preparadas[AStatement.Text];
    }
    std::shared_ptr<TPreparada> preparada = *guardada;
    if (!preparada || preparada->EmUso) {
        // A text still being read by another command gets a statement of its own, not kept.
        auto nova = std::make_shared<TPreparada>();
        const QByteArray text = AStatement.Text.toUtf8();
        const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                          &nova->Stmt, nullptr);
        if (rc != SQLITE_OK) {
            if (!*guardada)
                EsquecerPreparada(AStatement.Text);
            throw falhaSqlite(db, rc, "Unable to execute statement", QSqlError::StatementError);
        }
        nova->Db = db;
        for (int i = 0, n = sqlite3_column_count(nova->Stmt); i < n; ++i)
            nova->Colunas << QString::fromUtf8(sqlite3_column_name(nova->Stmt, i));
        for (int i = 1, n = sqlite3_bind_parameter_count(nova->Stmt); i <= n; ++i)
            if (const char* name = sqlite3_bind_parameter_name(nova->Stmt, i))
                nova->Parametros.insert(QString::fromUtf8(name), i);
        if (!*guardada)
            *guardada = nova;
        preparada = std::move(nova);
    }

    TPreparada& p = *preparada;
    sqlite3_reset(p.Stmt);
    sqlite3_clear_bindings(p.Stmt);
    for (const auto& [name, value] : AStatement.Params)
        if (const int index = p.Parametros.value(name); index > 0)
            vincular(p.Stmt, index, value);
    const int rc = sqlite3_step(p.Stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const EDatabaseError error = falhaSqlite(db, rc, "Unable to fetch row", QSqlError::StatementError);
        sqlite3_reset(p.Stmt);
        EsquecerPreparada(AStatement.Text);
        throw error;
    }
    p.Alteradas = sqlite3_changes(db);
    p.LinhaPendente = rc == SQLITE_ROW;
    p.NaLinha = false;
    if (rc == SQLITE_DONE)
        sqlite3_reset(p.Stmt);
    p.EmUso = true;
    comando.FPreparada = std::move(preparada);
    return comando;
}

sqlite3* TConexao::ConexaoDireta()
{
    auto& s = *FShared;
    {
        std::lock_guard lock(s.Mutex);
        const auto found = s.Threads.find(std::this_thread::get_id());
        if (found != s.Threads.end() && found->second.Direta)
            return found->second.Direta;
    }

    // The Qt connection first: it makes the thread's entry and brings the file to WAL mode.
    Database();
    sqlite3* db = nullptr;
    const QByteArray uri = sqliteUri(SqliteFile(s.Options.Database), "rw").toUtf8();
    int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    const auto falhou = [&](const char* AWhat, QSqlError::ErrorType AType) {
        const EDatabaseError error = falhaSqlite(db, rc, AWhat, AType);
        sqlite3_close_v2(db);
        return error;
    };
    if (rc != SQLITE_OK)
        throw falhou("Error opening database", QSqlError::ConnectionError);
    sqlite3_busy_timeout(db, s.Options.BusyTimeoutMs);
    // In WAL mode NORMAL keeps the file consistent on a crash; it only skips a sync per commit.
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw falhou("Unable to execute statement", QSqlError::StatementError);
    const QString retail = SqliteFile(QStringLiteral("M5_Real"));
    if (s.Options.Database.compare(QLatin1String("M5_Real"), Qt::CaseInsensitive) != 0 && QFileInfo::exists(retail)) {
        sqlite3_stmt* attach = nullptr;
        rc = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS M5_Real", -1, &attach, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray retailUri = sqliteUri(retail, "ro").toUtf8();
            sqlite3_bind_text(attach, 1, retailUri.constData(), int(retailUri.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(attach);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        sqlite3_finalize(attach);
        if (rc != SQLITE_OK)
            throw falhou("Unable to execute statement", QSqlError::StatementError);
    }
    std::lock_guard lock(s.Mutex);
    auto& connection = s.Threads[std::this_thread::get_id()];
    connection.Direta = db;
    return db;
}

void TConexao::EsquecerPreparada(const QString& AText)
{
    std::lock_guard lock(FShared->Mutex);
    const auto found = FShared->Threads.find(std::this_thread::get_id());
    if (found != FShared->Threads.end())
        found->second.Preparadas.remove(AText);
}

// ------------------------------------------------------------------------------------ TComando

TComando::TComando(TComando&& AOther) noexcept : FPreparada(std::move(AOther.FPreparada)) {}

TComando& TComando::operator=(TComando&& AOther) noexcept
{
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
    if (p.LinhaPendente) {
        p.LinhaPendente = false;
        p.NaLinha = true;
        return true;
    }
    if (!p.NaLinha)
        return false;
    const int rc = sqlite3_step(p.Stmt);
    if (rc == SQLITE_ROW)
        return true;
    p.NaLinha = false;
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
    for (qsizetype i = 0; i < p.Colunas.size(); ++i)
        if (p.Colunas[i].compare(AName, Qt::CaseInsensitive) == 0)
            return value(int(i));
    return {};
}

int TComando::numRowsAffected() const
{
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
    FPreparada.reset();
}

void TConexao::UsarBase(const QString& ABase)
{
    auto& s = *FShared;
    if (ABase.isEmpty())
        return;
    if (s.Engine == TDbEngine::Sqlite) {
        if (ABase.compare(s.Options.Database, Qt::CaseInsensitive) != 0
            && ABase.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0)
            throw EDatabaseError(QStringLiteral("Base %1 não pertence a esta conexão").arg(ABase));
        return;
    }
    Database();
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(s.Mutex);
        if (s.Threads[self].CurrentBase.compare(ABase, Qt::CaseInsensitive) == 0)
            return;
    }
    QString identifier = ABase;
    identifier.replace(QLatin1Char(']'), QLatin1String("]]"));
    Run(QStringLiteral("USE [") + identifier + QLatin1Char(']'));
    std::lock_guard lock(s.Mutex);
    s.Threads[self].CurrentBase = ABase;
}

QString TConexao::PastaDados(const QString& AFolder, const QString& AServer, QChar ASeparator)
{
    const qsizetype slash = AServer.indexOf(QLatin1Char('\\'));
    const QString part = (slash < 0 ? AServer : AServer.mid(slash + 1)).left(30);
    return AFolder + part + ASeparator;
}

bool TConexao::ServidorLocal(const QString& AServer)
{
    QString host = AServer.trimmed();
    for (const char* prefix : {"tcp:", "np:", "lpc:", "admin:"})
        if (host.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            host = host.mid(static_cast<qsizetype>(qstrlen(prefix)));
    host = host.section(QLatin1Char('\\'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toLower();
    if (host.isEmpty() || host == QLatin1String(".") || host == QLatin1String("(local)")
        || host == QLatin1String("(localdb)") || host == QLatin1String("localhost") || host == QLatin1String("::1")
        || host == QLatin1String("[::1]") || host.startsWith(QLatin1String("127.")))
        return true;
    const QString machine = QSysInfo::machineHostName().toLower();
    if (machine.isEmpty())
        return false;
    return host == machine || host == machine.section(QLatin1Char('.'), 0, 0)
           || host.section(QLatin1Char('.'), 0, 0) == machine;
}
