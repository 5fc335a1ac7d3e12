#pragma once
// TSchemaBuilder brings tables up to the shape the program expects without ever dropping
// anything: it creates a missing table with its identity column "Ordem", adds each missing column,
// and keeps in DV_Atualizacoes_Tabelas when each table was last brought up to date.
//
// Table, column and type names are the program's own and go into statements unquoted; the names
// in value positions are quoted (SQL Server) or bound (SQLite). Type texts are SQL Server's
// ("datetime default getdate()"); the embedded engine gets their SQLite equivalent.
#include "uConexao.h"

#include <QDateTime>
#include <QString>

class TSchemaBuilder {
public:
    // Status codes of TableSatusCode.
    static constexpr int kUpToDate = 0;  // exists, its record is at or after the moment given
    static constexpr int kOutOfDate = 1; // exists, its record is before the moment given
    static constexpr int kNew = 2;       // missing, or exists without a record

    // Does not own the connection, which must outlive the builder.
    explicit TSchemaBuilder(TConexao& PConnection);

    // Creates the table with the single column "Ordem" (integer identity from 1 by 1, not null)
    // when it does not exist. A failing existence check counts as a missing table.
    void CreateTable(const QString& Base, const QString& PTableName);
    // Adds the column when the table has none of that name; an existing column keeps its type.
    void CreateField(const QString& Base, const QString& PTableName, const QString& PField,
                     const QString& PFieldType);
    // Records that the table was brought up to date now: 1 refreshes its record, 2 inserts one,
    // any other code changes nothing.
    void UpdateTable(int PCodeFlag, const QString& Base, const QString& PTableName);
    // Whether a user table of that name exists; false also when the check fails. PDateTime is
    // not used.
    bool VerifyCreatedTable(const QString& Base, const QString& PTableName, const QDateTime& PDateTime);
    // kUpToDate, kOutOfDate or kNew for the moment PDateTime.
    int TableSatusCode(const QString& Base, const QString& PTableName, const QDateTime& PDateTime);

private:
    // SQLite cannot ALTER-add a column whose default is an expression to a table with rows: the
    // table is rebuilt with the column instead, keeping its rows and its identity sequence.
    void RebuildWithField(const QString& PTableName, const QString& PField, const QString& PFieldType);

    TConexao& FConnection;
};
