#pragma once
// TConexao: the bot's connection to its database DV_Telegram.
//
// A network's server text selects the engine. "sqlite:FOLDER" is the embedded engine: the bot
// database is FOLDER/DV_Telegram.sqlite and the retail database FOLDER/M5_Real.sqlite, attached
// read-only under the name M5_Real (a relative FOLDER is taken from TConexaoOptions::BaseFolder).
// Any other server text is a SQL Server reached through ODBC ("machine", "machine\instance" or
// "machine,port"), with the ODBC driver named in the options.
//
// A Qt SQL connection belongs to the thread that opened it, so TConexao keeps the settings and
// hands every thread its own connection to the same database: opened on the thread's first use,
// closed when the thread ends or when the TConexao is destroyed. Destroy a TConexao only once the
// threads that used it have stopped using it.
//
// SQLite files run in WAL mode with a busy timeout, so the polling thread and the window thread
// never fail on each other's locks.
#include "uDbErrors.h"
#include "uDialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>

class IOperator;

struct TConexaoOptions {
    // The database every connection opens.
    QString Database = QStringLiteral("DV_Telegram");
    // ODBC driver for SQL Server: on Windows the newest installed one (VARNEL_ODBC_DRIVER names
    // another), "FreeTDS" elsewhere.
    QString OdbcDriver = DefaultOdbcDriver();
    // Drivers 17 and later check the server's certificate: take a self-signed one (a local SQL
    // Server Express has one) without extra set-up. Off, the driver's own check applies.
    bool TrustServerCertificate = true;
    // Folder that a relative "sqlite:FOLDER" is taken from (the connection file's folder); empty
    // means the current folder.
    QString BaseFolder;
    // Folder under which OpenOrCreate creates a missing SQL Server database on this machine
    // ("C:\Dastrova\" on Windows); see TGerais::Cria_Banco.
    QString DataFolder = DefaultDataFolder();
    // More ODBC connection string settings, "Key=Value;" each. FreeTDS is told the protocol
    // version so that it does not probe older ones (each probe waits out the login time-out).
    QString OdbcExtra = DefaultOdbcExtra();
    // Seconds an ODBC login may take before it fails.
    int LoginTimeoutSeconds = 15;
    // Milliseconds a SQLite statement waits for another connection's lock.
    int BusyTimeoutMs = 10000;
    // Who is told of failures (not owned; none: standard error).
    IOperator* Operador = nullptr;

    static QString DefaultOdbcDriver();
    static QString DefaultOdbcExtra();
    static QString DefaultDataFolder();
};

struct TConexaoState;
struct TPreparada;
class TConexaoSqlite;

// A statement run through TConexao::RunPrepared, read like a forward-only QSqlQuery. When it goes out
// of scope the statement is reset, so no read stays open on the connection between messages, and
// is handed back for the next run of the same text.
class TComando {
public:
    TComando() = default;
    TComando(TComando&& AOther) noexcept;
    TComando& operator=(TComando&& AOther) noexcept;
    TComando(const TComando&) = delete;
    TComando& operator=(const TComando&) = delete;
    ~TComando();

    // The next row; false after the last one. Throws EDatabaseError when reading it fails.
    bool next();
    // A field of the current row, by position or by name (letter case ignored); a null field is
    // a null QVariant.
    QVariant value(int AIndex) const;
    QVariant value(const QString& AName) const;
    // Rows changed by a write.
    int numRowsAffected() const;

private:
    friend class TConexao;
    void Devolver();

    std::shared_ptr<TPreparada> FPreparada;
};

class TConexao {
public:
    // Applies the settings and connects this thread, as the program always did: a failure shows
    // "Erro ao conectar-se: " + the driver's text to the operator and leaves the object
    // unconnected (test Connected()). The database must already exist.
    TConexao(const QString& server, const QString& userName, const QString& password,
             const TConexaoOptions& options = {});
    // The same settings without connecting yet (ConnectThisThread() does it).
    struct NoConnect {};
    TConexao(NoConnect, const QString& server, const QString& userName, const QString& password,
             const TConexaoOptions& options = {});
    ~TConexao();
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    // The start-up connection: makes sure the database exists first (on SQL Server through a
    // connection to "master"; a missing one is attached or created as TGerais::Cria_Banco does,
    // in the server's default file locations when the server is not this machine; the embedded
    // engine creates its file), then connects. Failures are shown to the operator; the result is
    // never null, test Connected().
    static std::shared_ptr<TConexao> OpenOrCreate(const QString& server, const QString& userName,
                                                  const QString& password, const TConexaoOptions& options = {});

    // Connects the calling thread now, to a database that must exist; a failure is shown as in
    // the constructor. Returns Connected().
    bool ConnectThisThread();
    // Whether the start-up connection succeeded.
    bool Connected() const;

    TDbEngine Engine() const;
    const TDialect& Dialect() const;

    const QString& Servidor() const;
    const QString& DatabaseName() const;
    const TConexaoOptions& Options() const;
    // The embedded engine's folder (absolute) and the files in it; empty for SQL Server.
    QString SqliteFolder() const;
    QString SqliteFile(const QString& ABase) const;

    // This thread's connection, opened on first use. Throws EDatabaseError with the driver's text
    // when it cannot be opened.
    QSqlDatabase Database();
    // A fresh query on this thread's connection.
    QSqlQuery NewQuery();
    // Runs a statement through Qt on this thread's connection (bindings by name; a statement
    // without bindings is sent as it is, which keeps SQL Server batches whole) and returns the
    // active query. Every statement but the bot's own goes this way, so it keeps the plain name.
    // Throws EDatabaseError with the driver's text and the kind of failure. When the connection
    // turns out to be gone (the server restarted, the network cut, the file replaced), this
    // thread's connection is opened again and the statement sent once more; when that fails too,
    // the error goes up and the next statement tries again.
    QSqlQuery Run(const TSqlStatement& AStatement);
    QSqlQuery Run(const QString& AText) { return Run(TSqlStatement{AText, {}}); }
    // Runs a statement as Run does, failures and reconnection included, for the bot's frequent
    // statements. On the embedded engine it goes straight to SQLite on a connection of the
    // thread's own beside the Qt one, each text prepared once and kept (dropped with the
    // connection), so only the values are bound anew; SQL Server gets every statement exactly as
    // Run sends it. The returned command resets the statement when it goes out of scope: keep it
    // no longer than its rows are read.
    TComando RunPrepared(const TSqlStatement& AStatement);

    // Points this thread's connection at the database ABase (SQL Server: USE when it differs).
    // The embedded engine has one database per connection: ABase must name it.
    void UsarBase(const QString& ABase);

    // The data folder rule of database creation: the part of the server name after its first
    // backslash (the instance), or the whole name, at most 30 characters, inside AFolder.
    static QString PastaDados(const QString& AFolder, const QString& AServer, QChar ASeparator);
    // How a driver's failure is classed: the connection gone (ODBC SQLSTATE class 08, a
    // communication-link or network failure; the embedded engine's file unreadable or replaced),
    // a lock (SQLite busy or locked; SQL Server deadlock or lock time-out), or lasting.
    static TFalhaBanco ClassificarFalha(TDbEngine AEngine, QSqlError::ErrorType AType, const QString& ANativeCode,
                                        const QString& AText);

    // Whether a SQL Server name points at this machine ("." , "(local)", "localhost", loopback
    // addresses or this computer's name, with or without instance and port).
    static bool ServidorLocal(const QString& AServer);

private:
    // One try of a statement on ADb, with no reconnection: Run's and the set-up's alike.
    QSqlQuery RunOn(const QSqlDatabase& ADb, const TSqlStatement& AStatement) const;
    TConexaoSqlite& ConexaoDireta();
    template <class TFn> auto ComReconexao(TFn AFn) -> decltype(AFn());
    EDatabaseError Falha(const QSqlError& AError) const;

    std::shared_ptr<TConexaoState> FShared;
};
