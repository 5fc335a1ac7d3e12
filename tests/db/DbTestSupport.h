#pragma once
// Helpers of the database tests: a recording operator-message target, an embedded database in a
// temporary folder, and small catalogue readers.
#include "TempDir.h"
#include "uConexao.h"
#include "uOperatorMessages.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Installs itself as the layer's message target for its lifetime and keeps what was shown.
class RecordingMessages : public IOperatorMessages, public std::enable_shared_from_this<RecordingMessages> {
public:
    void ShowMessage(const QString& AText, TMessageKind AKind) override;
    std::vector<std::pair<TMessageKind, QString>> Shown() const;
    QStringList Texts() const;

private:
    mutable std::mutex FMutex;
    std::vector<std::pair<TMessageKind, QString>> FShown;
};

class MessagesScope {
public:
    MessagesScope();
    ~MessagesScope();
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
