#pragma once
// What TConexao needs to know about the embedded engine: opening a file, the set-up every
// connection to it runs, how its failures are classed, and the thread's own SQLite connection of
// TConexao::RunPrepared with the statements it keeps prepared.
#include "uDbErrors.h"
#include "uDialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TConexao;
struct sqlite3;
struct sqlite3_stmt;

// A statement of TConexao::RunPrepared: on the embedded engine a SQLite statement prepared on the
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

    void Finalizar();
};

// The address SQLite opens APath by; AMode "rw" never creates a missing file, "ro" never writes.
QString SqliteUri(const QString& APath, const char* AMode);

// A Qt connection named AName to the existing file AFile, not opened yet.
QSqlDatabase AddSqliteDatabase(const QString& AName, const QString& AFile);

// What every connection to AConexao's file runs once opened, the Qt one and the direct one alike:
// the busy timeout, WAL mode, and the retail database attached read-only when its file is there.
std::vector<TSqlStatement> SqliteSetup(const TConexao& AConexao);

// How a SQLite failure is classed (see TConexao::ClassificarFalha).
TFalhaBanco ClassificarFalhaSqlite(QSqlError::ErrorType AType, const QString& ANativeCode, const QString& AText);

// One thread's SQLite connection beside its Qt one, and the statements prepared on it by text
// (dropped with it).
class TConexaoSqlite {
public:
    // Opens the existing file AFile and runs ASetup on it. Throws EDatabaseError.
    TConexaoSqlite(const QString& AFile, const std::vector<TSqlStatement>& ASetup);
    ~TConexaoSqlite();
    TConexaoSqlite(const TConexaoSqlite&) = delete;
    TConexaoSqlite& operator=(const TConexaoSqlite&) = delete;

    // Runs AStatement on the statement kept for its text, prepared on first use, and returns it in
    // use with its first row stepped to. A text still being read by another command gets a
    // statement of its own, not kept. Throws EDatabaseError.
    std::shared_ptr<TPreparada> Run(const TSqlStatement& AStatement);

private:
    sqlite3* FDb = nullptr;
    QHash<QString, std::shared_ptr<TPreparada>> FPreparadas;
};
