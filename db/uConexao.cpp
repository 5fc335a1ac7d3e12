/*
 * Opens and shares database connections, either to an embedded SQLite folder or to a SQL Server,
 * with one Qt connection per calling thread. TConexao holds a shared TConexaoState with the
 * settings and a map from thread id to that thread's connection. Database creates a thread's entry
 * on first use, and a thread_local registry closes it when the thread ends. Statements run through
 * Run or RunPrepared, which execute via RunOn and retry once on a fresh connection when one that
 * was open reports being dropped. Failures become EDatabaseError classed by engine; the connecting
 * constructor and OpenOrCreate report them to the operator instead.
 */
#include "uConexao.h"

#include "uConexaoSqlServer.h"
#include "uConexaoSqlite.h"
#include "uDbErrors.h"
#include "uGerais.h"
#include "IOperator.h"

#include <QDir>
#include <QSqlError>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The settings of one TConexao and the connections its threads opened.
struct TConexaoState {
    // One thread's Qt connection, registered under a name unique to this state and thread.
    struct ThreadConnection {
        QString Name;
        QSqlDatabase Db;
        // The base last selected on this connection, so UsarBase can skip a USE that would change
        // nothing.
        QString CurrentBase;
        // The embedded engine's own connection of TConexao::RunPrepared, opened on its first use.
        std::unique_ptr<TConexaoSqlite> Direta;
    };

    QString Servidor;
    QString Usuario;
    QString Senha;
    TConexaoOptions Options;
    TDbEngine Engine = TDbEngine::SqlServer;
    std::unique_ptr<TDialect> Dialect;
    QString SqliteFolder;
    // Taken from nextSerial so that connection names of different TConexao objects never collide.
    quint64 Serial = 0;
    // Holds the result of the latest ConnectThisThread from any thread.
    std::atomic<bool> Connected{false};
    std::atomic<quint64> NextIndex{0};

    std::mutex Mutex;
    std::map<std::thread::id, ThreadConnection> Threads;

    ~TConexaoState()
    {
        // Connections are taken out under the lock and closed after releasing it, as ReleaseThread
        // does.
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

    // The direct connection and the Db handle are dropped before removeDatabase, because Qt
    // expects no QSqlDatabase handle to a connection to remain when it is removed.
    static void close(ThreadConnection& AConnection)
    {
        AConnection.Direta.reset();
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
    // Weak pointers, so a thread's registry never keeps a state alive; states already destroyed
    // are skipped.
    std::vector<std::weak_ptr<TConexaoState>> Owners;

    void Add(const std::shared_ptr<TConexaoState>& AState)
    {
        // One entry per state however often this thread opens it; expired entries are pruned
        // whenever a new state is added.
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

// Destroyed as each thread exits, which runs ReleaseThread for every live state that thread used.
thread_local ThreadRegistry threadRegistry;

bool startsWithSqlite(const QString& AServer)
{
    // The test trims and ignores case, so " SQLite:dados" also selects the embedded engine.
    return AServer.trimmed().startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
}

} // namespace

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
        // The text after the 7-character "sqlite:" names the folder. "sqlite: dados" with
        // BaseFolder "/srv/app" resolves to "/srv/app/dados", and an empty name resolves to the
        // base folder itself.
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
    // A failure here is shown to the operator, not thrown; the caller checks Connected.
    ConnectThisThread();
}

TConexao::~TConexao() = default;

std::shared_ptr<TConexao> TConexao::OpenOrCreate(const QString& server, const QString& userName,
                                                 const QString& password, const TConexaoOptions& options)
{
    // result is what gets returned on every path; after any failure below it comes back
    // unconnected.
    auto result = std::make_shared<TConexao>(NoConnect{}, server, userName, password, options);
    try {
        // The embedded engine answers for its files itself; a SQL Server database may not exist
        // yet, so the server is asked through "master".
        std::shared_ptr<TConexao> asked = result;
        if (result->Engine() == TDbEngine::SqlServer) {
            TConexaoOptions masterOptions = options;
            masterOptions.Database = QStringLiteral("master");
            asked = std::make_shared<TConexao>(NoConnect{}, server, userName, password, masterOptions);
            // A failure to reach master has already been reported by ConnectThisThread.
            if (!asked->ConnectThisThread())
                return result;
        }
        TGerais gerais(asked);
        // Only a base that does not exist is created or attached. For SQL Server the question goes
        // through master; for the embedded engine it goes through result itself.
        if (!gerais.Existe_Base_SQLServer(options.Database)
            && gerais.Criar_Ou_Anexar_Base(true, options.DataFolder, server, options.Database)
                   == TResultadoBase::Falhou)
            return result;
    } catch (const EDatabaseAbort&) {
        // EDatabaseAbort returns without showing a message, unlike EDatabaseError.
        return result;
    } catch (const EDatabaseError& e) {
        OperatorOr(options.Operador).ShowError(QStringLiteral("Erro ao conectar-se: ") + e.Message());
        return result;
    }
    result->ConnectThisThread();
    return result;
}

bool TConexao::ConnectThisThread()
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
    // Empty for SQL Server. For SQLite, base "Vendas" gives "Vendas.sqlite" inside SqliteFolder.
    if (FShared->Engine != TDbEngine::Sqlite)
        return {};
    return QDir(FShared->SqliteFolder).filePath(ABase + QStringLiteral(".sqlite"));
}

QSqlDatabase TConexao::Database()
{
    auto& s = *FShared;
    const auto self = std::this_thread::get_id();
    {
        // A thread that already has a connection reuses it. Opening a new one happens outside the
        // lock, so other threads are not held during a login.
        std::lock_guard lock(s.Mutex);
        auto found = s.Threads.find(self);
        if (found != s.Threads.end())
            return found->second.Db;
    }

    // Names combine the state's serial with a running index: the first connection of the third
    // TConexao created is "varnel-db-3-0". Qt needs every name to be distinct.
    const QString name = QStringLiteral("varnel-db-%1-%2").arg(s.Serial).arg(s.NextIndex++);
    QSqlDatabase db = s.Engine == TDbEngine::Sqlite
                          ? AddSqliteDatabase(name, SqliteFile(s.Options.Database))
                          : AddSqlServerDatabase(name, s.Servidor, s.Usuario, s.Senha, s.Options);
    // discard drops the local handle before removeDatabase, so a failed open leaves no registered
    // connection behind.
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
            for (const TSqlStatement& statement : SqliteSetup(*this))
                RunOn(db, statement);
        } catch (const EDatabaseError& e) {
            discard();
            // Classed as lasting whatever the driver said: the file did open, and a fresh
            // connection would run the same set-up on it.
            throw EDatabaseError(e.Message());
        }
    }

    {
        std::lock_guard lock(s.Mutex);
        // A new entry starts with Options.Database as its current base, so after a reconnection
        // UsarBase issues USE again.
        s.Threads[self] = TConexaoState::ThreadConnection{
            .Name = name, .Db = db, .CurrentBase = s.Options.Database, .Direta = nullptr};
    }
    // The thread is registered only after success, so its exit closes just the connections it
    // holds.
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
        // Read before the first attempt, because the attempt itself may create the entry.
        hadConnection = FShared->Threads.count(std::this_thread::get_id()) > 0;
    }
    try {
        return AFn();
    } catch (const EDatabaseError& e) {
        if (!hadConnection || e.Falha() != TFalhaBanco::SemConexao)
            throw;
    }
    // This thread's dropped connection is closed so that Database opens a new one on the second
    // attempt; there is only this one retry.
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

QSqlQuery TConexao::RunOn(const QSqlDatabase& ADb, const TSqlStatement& AStatement) const
{
    QSqlQuery query(ADb);
    query.setForwardOnly(true);
    // An empty statement returns a query that was never executed.
    if (AStatement.IsEmpty())
        return query;
    bool ok;
    if (AStatement.Params.isEmpty()) {
        ok = query.exec(AStatement.Text);
    } else {
        // When prepare fails, exec is skipped and prepare's own error reaches Falha.
        ok = query.prepare(AStatement.Text);
        for (const auto& [name, value] : AStatement.Params)
            query.bindValue(name, value);
        ok = ok && query.exec();
    }
    if (!ok)
        throw Falha(query.lastError());
    // Only SQL Server goes through SkipToRows, and an error that call leaves on the query is
    // thrown as well.
    if (FShared->Engine == TDbEngine::SqlServer) {
        SkipToRows(query);
        if (query.lastError().type() != QSqlError::NoError)
            throw Falha(query.lastError());
    }
    return query;
}

QSqlQuery TConexao::Run(const TSqlStatement& AStatement)
{
    // Database is called inside the lambda, so the retry in ComReconexao uses the reopened
    // connection.
    return ComReconexao([&] { return RunOn(Database(), AStatement); });
}

TComando TConexao::RunPrepared(const TSqlStatement& AStatement)
{
    return ComReconexao([&] {
        TComando comando;
        // The embedded engine runs non-empty statements on the thread's direct connection; every
        // other case wraps the Qt query in a TPreparada marked EmUso.
        if (FShared->Engine == TDbEngine::Sqlite && !AStatement.IsEmpty()) {
            comando.FPreparada = ConexaoDireta().Run(AStatement);
        } else {
            comando.FPreparada = std::make_shared<TPreparada>();
            comando.FPreparada->Query = RunOn(Database(), AStatement);
            comando.FPreparada->EmUso = true;
        }
        return comando;
    });
}

TConexaoSqlite& TConexao::ConexaoDireta()
{
    auto& s = *FShared;
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(s.Mutex);
        const auto found = s.Threads.find(self);
        if (found != s.Threads.end() && found->second.Direta)
            return *found->second.Direta;
    }
    // The Qt connection first: it makes the thread's entry, closed with the thread.
    Database();
    // Built outside the lock, since opening the file and running the set-up can take time; it is
    // attached under the lock afterwards.
    auto direta = std::make_unique<TConexaoSqlite>(SqliteFile(s.Options.Database), SqliteSetup(*this));
    std::lock_guard lock(s.Mutex);
    auto& connection = s.Threads[self];
    connection.Direta = std::move(direta);
    return *connection.Direta;
}

EDatabaseError TConexao::Falha(const QSqlError& AError) const
{
    return EDatabaseError(AError.text(),
                          ClassificarFalha(FShared->Engine, AError.type(), AError.nativeErrorCode(), AError.text()));
}

TFalhaBanco TConexao::ClassificarFalha(TDbEngine AEngine, QSqlError::ErrorType AType, const QString& ANativeCode,
                                       const QString& AText)
{
    // Static, so callers can classify a failure without holding a TConexao.
    return AEngine == TDbEngine::Sqlite ? ClassificarFalhaSqlite(AType, ANativeCode, AText)
                                        : ClassificarFalhaOdbc(AType, ANativeCode, AText);
}

void TConexao::UsarBase(const QString& ABase)
{
    auto& s = *FShared;
    if (ABase.isEmpty())
        return;
    if (s.Engine == TDbEngine::Sqlite) {
        // The embedded engine has one base per connection: only its own name or "main" is
        // accepted, and no statement is run.
        if (ABase.compare(s.Options.Database, Qt::CaseInsensitive) != 0
            && ABase.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0)
            throw EDatabaseError(QStringLiteral("Base %1 não pertence a esta conexão").arg(ABase));
        return;
    }
    Database();
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(s.Mutex);
        // Compared case-insensitively, so "vendas" after "Vendas" sends no USE.
        if (s.Threads[self].CurrentBase.compare(ABase, Qt::CaseInsensitive) == 0)
            return;
    }
    QString identifier = ABase;
    // Doubling "]" keeps the name inside the brackets: "a]b" becomes "USE [a]]b]".
    identifier.replace(QLatin1Char(']'), QLatin1String("]]"));
    Run(QStringLiteral("USE [") + identifier + QLatin1Char(']'));
    std::lock_guard lock(s.Mutex);
    // Recorded only after USE succeeded; if Run throws, the previous base stays recorded.
    s.Threads[self].CurrentBase = ABase;
}
