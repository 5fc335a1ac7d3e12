// The connection: bootstrap of the embedded database, per-thread connections, the retail
// attachment, and a SQL Server attempt that fails cleanly.
#include "DbTestSupport.h"
#include "uDbErrors.h"
#include "uGerais.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "FreePort.h"
#include "LoopbackSocket.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Gives the temporary folder as a QString path for building connection strings.
QString folderOf(const TempDir& ADir)
{
    return QString::fromStdString(ADir.path().string());
}

} // namespace

TEST(Conexao, ConectarCreatesAMissingEmbeddedDatabase)
{
    TempDir dir;
    MessagesScope messages;
    // Two nested folders that do not exist yet: OpenOrCreate must make the whole path before
    // creating DV_Telegram.sqlite in it.
    const QString folder = folderOf(dir) + QStringLiteral("/dados/novos");
    auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + folder, QString(), QString(), messages.Options());

    ASSERT_TRUE(conexao->Connected());
    EXPECT_EQ(conexao->Engine(), TDbEngine::Sqlite);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/DV_Telegram.sqlite")));
    EXPECT_EQ(messages->Texts(), QStringList{QStringLiteral("Base DV_Telegram criada com sucesso!")});

    // The new database must be in WAL mode, which the later per-thread and checkpoint tests rely
    // on.
    QSqlQuery query = conexao->Run(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));

    // A second start finds it and says nothing.
    auto again = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + folder, QString(), QString(), messages.Options());
    EXPECT_TRUE(again->Connected());
    // The second start reuses the file, so the message count stays at the one from creation.
    EXPECT_EQ(messages->Texts().size(), 1);
}

TEST(Conexao, PlainConstructorDoesNotCreateTheDatabase)
{
    TempDir dir;
    MessagesScope messages;
    // The plain constructor only connects. On a folder with no database file it fails instead of
    // creating one, and reports that failure through the message options.
    TConexao conexao(QStringLiteral("sqlite:") + folderOf(dir), QStringLiteral("sa"), QStringLiteral("x"), messages.Options());

    EXPECT_FALSE(conexao.Connected());
    EXPECT_FALSE(QFileInfo::exists(folderOf(dir) + QStringLiteral("/DV_Telegram.sqlite")));
    ASSERT_EQ(messages->Shown().size(), 1u);
    const QString shown = messages->Texts().front();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Erro ao conectar-se: "))) << shown.toStdString();
    // The prefix alone is not enough: the driver's own text must follow it.
    EXPECT_GT(shown.size(), QStringLiteral("Erro ao conectar-se: ").size());
    EXPECT_THROW(conexao.Run(QStringLiteral("SELECT 1")), EDatabaseError);
}

TEST(Conexao, RelativeFolderIsTakenFromTheBaseFolder)
{
    TempDir dir;
    MessagesScope messages;
    TConexaoOptions options;
    options.BaseFolder = folderOf(dir);
    // A relative "sqlite:demo" is resolved against BaseFolder, and SqliteFolder reports the
    // cleaned absolute path.
    auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:demo"), QString(), QString(), options);
    ASSERT_TRUE(conexao->Connected());
    EXPECT_EQ(conexao->SqliteFolder(), QDir::cleanPath(folderOf(dir) + QStringLiteral("/demo")));
    EXPECT_TRUE(QFileInfo::exists(folderOf(dir) + QStringLiteral("/demo/DV_Telegram.sqlite")));
}

// Database() hands each thread its own named connection. The worker's differs from this thread's,
// is open, and is removed once the worker ends, while this thread's remains.
TEST(Conexao, EachThreadHasItsOwnConnectionClosedWhenTheThreadEnds)
{
    SqliteDb db;
    const QString mine = db.Conexao->Database().connectionName();
    QString theirs;
    bool theirsOpen = false;
    std::thread worker([&] {
        theirs = db.Conexao->Database().connectionName();
        theirsOpen = db.Conexao->Database().isOpen();
        db.Conexao->Run(QStringLiteral("CREATE TABLE Vista (Valor int)"));
    });
    worker.join();

    EXPECT_TRUE(theirsOpen);
    EXPECT_NE(mine, theirs);
    EXPECT_FALSE(QSqlDatabase::contains(theirs)) << "the worker's connection outlived its thread";
    EXPECT_TRUE(QSqlDatabase::contains(mine));
    // The worker's table is there for this thread too: same database.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'Vista'")).size(), 1);
}

TEST(Conexao, DestroyingTheConnectionClosesEveryThreadsConnection)
{
    TempDir dir;
    MessagesScope messages;
    auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + folderOf(dir), QString(), QString());
    const QString name = conexao->Database().connectionName();
    // Dropping the only shared pointer destroys the TConexao, which must also remove the
    // connection it made for this thread.
    conexao.reset();
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

// Statements run through RunPrepared are kept prepared; each command must end its read when it goes,
// or the thread would keep reading an old snapshot and hold back the checkpoint.
TEST(Preparadas, AReadLeftHalfWayEndsWithItsCommandSoOthersWritesAreSeen)
{
    SqliteDb db;
    db.Exec(QStringLiteral("CREATE TABLE Ids (IdChat text, Autorizado int)"));
    db.Exec(QStringLiteral("INSERT INTO Ids VALUES ('1', 0), ('2', 0)"));
    // The parameter matches both rows, so a cursor that reads only one is left halfway through its
    // results.
    const TSqlStatement autorizado{QStringLiteral("SELECT Autorizado FROM Ids WHERE IdChat >= :Id"),
                                   {{QStringLiteral(":Id"), QStringLiteral("1")}}};
    const auto lido = [&] {
        TComando query = db.Conexao->RunPrepared(autorizado);
        EXPECT_TRUE(query.next());
        // Only the first row is read. The TComando is then destroyed at the end of the lambda, and
        // that is where it must end its read.
        return query.value(0).toInt(); // the second row is never read
    };
    ASSERT_EQ(lido(), 0);

    // An administrator's tool on a connection of its own.
    std::thread administrador([&] {
        db.Conexao->Run(QStringLiteral("UPDATE Ids SET Autorizado = 1"));
        // The first column of a TRUNCATE checkpoint is 0 only if no reader blocked it, so an open
        // read on the bot's connection would make it 1.
        QSqlQuery checkpoint = db.Conexao->Run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        ASSERT_TRUE(checkpoint.next());
        EXPECT_EQ(checkpoint.value(0).toInt(), 0) << "a read still open held the checkpoint back";
    });
    administrador.join();

    // The second read sees the update only because the first command's read snapshot was released
    // when that command was destroyed.
    EXPECT_EQ(lido(), 1) << "the bot's next read must see the change";
}

TEST(Preparadas, TheSameStatementReadTwiceAtOnceGivesEachItsRows)
{
    SqliteDb db;
    db.Exec(QStringLiteral("CREATE TABLE T (V int)"));
    db.Exec(QStringLiteral("INSERT INTO T VALUES (1), (2)"));
    const TSqlStatement todos{QStringLiteral("SELECT V FROM T WHERE V >= :Min ORDER BY V"), {{QStringLiteral(":Min"), 1}}};
    // Two commands for the same prepared statement are open at once: the inner one must get its
    // own query and not reset the outer cursor.
    TComando fora = db.Conexao->RunPrepared(todos);
    ASSERT_TRUE(fora.next());
    {
        TComando dentro = db.Conexao->RunPrepared(todos);
        QList<int> lidos;
        while (dentro.next())
            lidos << dentro.value(0).toInt();
        EXPECT_EQ(lidos, QList<int>({1, 2}));
    }
    // The outer cursor still stands on its first row and goes on to the second, so the inner run
    // left it alone.
    EXPECT_EQ(fora.value(0).toInt(), 1);
    ASSERT_TRUE(fora.next());
    EXPECT_EQ(fora.value(0).toInt(), 2);
    EXPECT_FALSE(fora.next());
}

// Two threads each insert 150 rows at the same time. A lock conflict would surface as
// EDatabaseError, caught in the worker and recorded in failure.
TEST(Conexao, ThreadsWritingAtOnceDoNotFailOnLocks)
{
    SqliteDb db;
    db.Exec(QStringLiteral("CREATE TABLE Contagem (Origem text, Numero int)"));
    constexpr int kRows = 150;
    auto write = [&](const QString& origem) {
        for (int i = 0; i < kRows; ++i)
            db.Conexao->Run({QStringLiteral("INSERT INTO Contagem VALUES (:Origem, :Numero)"),
                             {{QStringLiteral(":Origem"), origem}, {QStringLiteral(":Numero"), i}}});
    };
    std::string failure;
    std::thread other([&] {
        try {
            write(QStringLiteral("polling"));
        } catch (const EDatabaseError& e) {
            failure = e.what();
        }
    });
    write(QStringLiteral("janela"));
    other.join();
    EXPECT_EQ(failure, "");
    // Both threads completed every insert: 2 × 150 = 300 rows.
    EXPECT_EQ(db.Column(QStringLiteral("SELECT count(*) FROM Contagem")), QStringList{QString::number(2 * kRows)});
}

TEST(Conexao, RetailDatabaseIsAttachedReadOnlyWhenPresent)
{
    TempDir dir;
    MessagesScope messages;
    {
        // The retail file is built through a separate Qt connection, so the connection under test
        // finds it already present.
        QSqlDatabase retail = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("retail-setup"));
        retail.setDatabaseName(folderOf(dir) + QStringLiteral("/M5_Real.sqlite"));
        ASSERT_TRUE(retail.open());
        QSqlQuery query(retail);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE Filiais (Ordem integer, Codigo integer, Nome text, inativo integer)")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO Filiais VALUES (1, 2, 'Centro', 0)")));
        retail.close();
    }
    // The connection is removed only after the block above has ended, once no QSqlDatabase copy of
    // it is still alive.
    QSqlDatabase::removeDatabase(QStringLiteral("retail-setup"));

    auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + folderOf(dir), QString(), QString());
    ASSERT_TRUE(conexao->Connected());
    QSqlQuery query = conexao->Run(QStringLiteral("SELECT Nome FROM M5_Real.Filiais WHERE Codigo = 2"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("Centro"));
    // Reading through the attachment works, but a write is refused because the attachment is
    // read-only.
    EXPECT_THROW(conexao->Run(QStringLiteral("DELETE FROM M5_Real.Filiais")), EDatabaseError);

    // Without the retail file nothing is attached and no empty file appears.
    TempDir empty;
    auto alone = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + folderOf(empty), QString(), QString());
    // Without the retail file the M5_Real name is unknown, so the query fails; the check after it
    // shows that the attach step did not create an empty file.
    EXPECT_THROW(alone->Run(QStringLiteral("SELECT * FROM M5_Real.Filiais")), EDatabaseError);
    EXPECT_FALSE(QFileInfo::exists(folderOf(empty) + QStringLiteral("/M5_Real.sqlite")));
}

TEST(Conexao, UsarBaseAcceptsOnlyTheConnectionsOwnDatabaseOnSqlite)
{
    SqliteDb db;
    // The name is matched without regard to case, and any other database name throws on SQLite.
    EXPECT_NO_THROW(db.Conexao->UsarBase(QStringLiteral("DV_Telegram")));
    EXPECT_NO_THROW(db.Conexao->UsarBase(QStringLiteral("dv_telegram")));
    EXPECT_THROW(db.Conexao->UsarBase(QStringLiteral("Outra")), EDatabaseError);
}

TEST(Conexao, SqlServerOnAClosedPortFailsWithTheDriversText)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        GTEST_SKIP() << "Qt's ODBC driver is not installed";
    MessagesScope messages;
    // Nothing listens on the free port, so the login fails quickly; the "host,port" text selects
    // SQL Server rather than SQLite.
    const QString server = QStringLiteral("127.0.0.1,%1").arg(FreeLoopbackPort());
    TConexaoOptions options = messages.Options();
    options.LoginTimeoutSeconds = 5;

    // The password holds ';' and braces, characters special in ODBC connection strings. The
    // message shown must carry the driver's text without ever echoing this password.
    TConexao conexao(server, QStringLiteral("sa"), QStringLiteral("segredo;{x}"), options);
    EXPECT_FALSE(conexao.Connected());
    EXPECT_EQ(conexao.Engine(), TDbEngine::SqlServer);
    ASSERT_EQ(messages->Shown().size(), 1u);
    const QString shown = messages->Texts().front();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Erro ao conectar-se: "))) << shown.toStdString();
    EXPECT_GT(shown.size(), QStringLiteral("Erro ao conectar-se: ").size() + 5) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("segredo"))) << "the password must not reach the operator";

    // The start-up path asks "master" first and stops at the same failure, shown once.
    auto started = TConexao::OpenOrCreate(server, QStringLiteral("sa"), QStringLiteral("x"), options);
    EXPECT_FALSE(started->Connected());
    // OpenOrCreate adds exactly one more message, so checking "master" first does not report the
    // same failure twice.
    ASSERT_EQ(messages->Shown().size(), 2u);
    EXPECT_TRUE(messages->Texts().back().startsWith(QStringLiteral("Erro ao conectar-se: ")));
}

TEST(Conexao, SqlServerConnectionGoesToTheGivenHostAndPort)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        GTEST_SKIP() << "Qt's ODBC driver is not installed";
    // A listener that takes one connection and never answers: the driver must come to it, and its
    // login must give up after the configured time instead of hanging.
    LoopbackSocket listener;
    // The listener accepts the driver's connection but never replies, so only the three-second
    // login timeout can end the constructor.
    ASSERT_TRUE(listener.Listen(4));
    std::atomic<bool> reached{false};
    std::thread server([&] {
        if (listener.WaitReadable(10s)) {
            const LoopbackSocket client = listener.Accept();
            reached = client.Valid();
            // Hold it silently until the driver gives up and closes its end.
            while (client.Valid() && client.WaitReadable(20s) && client.Drain()) {
            }
        }
    });

    MessagesScope messages;
    TConexaoOptions options = messages.Options();
    options.LoginTimeoutSeconds = 3;
    TConexao conexao(QStringLiteral("127.0.0.1,%1").arg(listener.Port()), QStringLiteral("sa"),
                     QStringLiteral("x"), options);
    server.join();
    EXPECT_TRUE(reached);
    EXPECT_FALSE(conexao.Connected());
    ASSERT_EQ(messages->Shown().size(), 1u);
    EXPECT_TRUE(messages->Texts().front().startsWith(QStringLiteral("Erro ao conectar-se: ")));
}
