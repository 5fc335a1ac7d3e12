#pragma once
// Helpers of the database tests: a recording operator, an embedded database in a temporary folder,
// and small catalogue readers.
#include "IOperator.h"
#include "TempDir.h"
#include "uConexao.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Keeps the message boxes shown to it.
class RecordingMessages : public IOperator {
public:
    void ShowMessage(const QString& AText, TMessageKind AKind) override;
    void SetErrors(const QString&) override {}
    void ShowSender(const QString&) override {}
    std::vector<std::pair<TMessageKind, QString>> Shown() const;
    QStringList Texts() const;

private:
    mutable std::mutex FMutex;
    std::vector<std::pair<TMessageKind, QString>> FShown;
};

// A recording operator and the connection settings that report to it.
class MessagesScope {
public:
    MessagesScope();
    // AOptions with this operator.
    TConexaoOptions Options(TConexaoOptions AOptions = {}) const;
    RecordingMessages& operator*() const { return *FMessages; }
    RecordingMessages* operator->() const { return FMessages.get(); }

private:
    std::shared_ptr<RecordingMessages> FMessages;
};

// An empty, connected DV_Telegram in a temporary folder ("sqlite:FOLDER").
struct SqliteDb {
    TempDir Folder;
    MessagesScope Messages;
    std::shared_ptr<TConexao> Conexao;

    SqliteDb();
    QString Server() const;
    // Runs a statement and returns the first column of every row as text.
    QStringList Column(const QString& ASql);
    // Runs a statement and fails the test with the driver's text if it fails.
    void Exec(const QString& ASql);
    // Column names of a table, in order.
    QStringList Columns(const QString& ATable);
    // Declared types of a table's columns, in order.
    QStringList Types(const QString& ATable);
};
