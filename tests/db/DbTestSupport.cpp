#include "DbTestSupport.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

void RecordingMessages::ShowMessage(const QString& AText, TMessageKind AKind)
{
    // Connections may report from several threads; Shown takes the same lock and returns a copy by
    // value.
    std::lock_guard lock(FMutex);
    FShown.emplace_back(AKind, AText);
}

std::vector<std::pair<TMessageKind, QString>> RecordingMessages::Shown() const
{
    std::lock_guard lock(FMutex);
    return FShown;
}

QStringList RecordingMessages::Texts() const
{
    QStringList texts;
    for (const auto& [kind, text] : Shown())
        texts << text;
    return texts;
}

MessagesScope::MessagesScope() : FMessages(std::make_shared<RecordingMessages>()) {}

TConexaoOptions MessagesScope::Options(TConexaoOptions AOptions) const
{
    AOptions.Operador = FMessages.get();
    return AOptions;
}

SqliteDb::SqliteDb()
{
    Conexao = TConexao::OpenOrCreate(Server(), QString(), QString(), Messages.Options());
}

QString SqliteDb::Server() const
{
    return QStringLiteral("sqlite:") + QString::fromStdString(Folder.path().string());
}

QStringList SqliteDb::Column(const QString& ASql)
{
    QSqlQuery query(Conexao->Database());
    // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void, so a failed query is recorded and an empty list is returned.
    EXPECT_TRUE(query.exec(ASql)) << ASql.toStdString() << ": " << query.lastError().text().toStdString();
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

void SqliteDb::Exec(const QString& ASql)
{
    QSqlQuery query(Conexao->Database());
    ASSERT_TRUE(query.exec(ASql)) << ASql.toStdString() << ": " << query.lastError().text().toStdString();
}

QStringList SqliteDb::Columns(const QString& ATable)
{
    return Column(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(ATable));
}

QStringList SqliteDb::Types(const QString& ATable)
{
    return Column(QStringLiteral("SELECT type FROM pragma_table_info('%1') ORDER BY cid").arg(ATable));
}
