// A connection that the database dropped: how failures are classed, and the statement that finds
// its connection gone opening it again instead of failing until the program restarts.
#include "DbTestSupport.h"
#include "uDbErrors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "LoopbackSocket.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// One driver failure as the classifier receives it: engine, Qt error type, native code text and
// message, plus the class it must give.
struct FalhaCase {
    const char* Name;
    TDbEngine Engine;
    QSqlError::ErrorType Type;
    const char* Native;
    const char* Text;
    TFalhaBanco Expected;
};

// Expected classes: for the server engine, link failures, several states joined by ';' that
// include one, a TCP close message and a failed read all mean no connection, deadlock and lock
// timeout mean locked, and syntax, truncation and a refused login are lasting; for the embedded
// engine, busy and table-locked mean locked, I/O, cannot-open and a readonly file mean no
// connection, and a missing table or a constraint is lasting.
const FalhaCase kFalhas[] = {
    {"OdbcCommunicationLink", TDbEngine::SqlServer, QSqlError::StatementError, "08S01",
     "[Microsoft][ODBC Driver 18 for SQL Server]Communication link failure", TFalhaBanco::SemConexao},
    {"OdbcUnableToConnect", TDbEngine::SqlServer, QSqlError::ConnectionError, "08001",
     "[FreeTDS][SQL Server]Unable to connect to data source", TFalhaBanco::SemConexao},
    {"OdbcSeveralStates", TDbEngine::SqlServer, QSqlError::StatementError, "01000;08S01",
     "[FreeTDS][SQL Server]Write to the server failed", TFalhaBanco::SemConexao},
    {"OdbcTcpProviderInTextOnly", TDbEngine::SqlServer, QSqlError::StatementError, "10054",
     "TCP Provider: An existing connection was forcibly closed by the remote host.", TFalhaBanco::SemConexao},
    {"OdbcReadFailed", TDbEngine::SqlServer, QSqlError::StatementError, "20004",
     "[FreeTDS][SQL Server]Read from the server failed", TFalhaBanco::SemConexao},
    {"OdbcDeadlock", TDbEngine::SqlServer, QSqlError::StatementError, "40001",
     "Transaction (Process ID 52) was deadlocked on lock resources", TFalhaBanco::Bloqueada},
    {"OdbcLockTimeout", TDbEngine::SqlServer, QSqlError::StatementError, "1222",
     "Lock request time out period exceeded.", TFalhaBanco::Bloqueada},
    {"OdbcSyntaxError", TDbEngine::SqlServer, QSqlError::StatementError, "42000",
     "Incorrect syntax near 'Selec'.", TFalhaBanco::Duradoura},
    {"OdbcTruncation", TDbEngine::SqlServer, QSqlError::StatementError, "22001",
     "String or binary data would be truncated.", TFalhaBanco::Duradoura},
    {"OdbcLoginRefused", TDbEngine::SqlServer, QSqlError::StatementError, "28000",
     "Login failed for user 'sa'.", TFalhaBanco::Duradoura},
    {"SqliteBusy", TDbEngine::Sqlite, QSqlError::StatementError, "5", "database is locked", TFalhaBanco::Bloqueada},
    {"SqliteTableLocked", TDbEngine::Sqlite, QSqlError::StatementError, "6", "database table is locked",
     TFalhaBanco::Bloqueada},
    {"SqliteDiskIo", TDbEngine::Sqlite, QSqlError::StatementError, "10", "disk I/O error", TFalhaBanco::SemConexao},
    {"SqliteCannotOpen", TDbEngine::Sqlite, QSqlError::ConnectionError, "14", "unable to open database file",
     TFalhaBanco::SemConexao},
    {"SqliteFileReplaced", TDbEngine::Sqlite, QSqlError::StatementError, "8", "attempt to write a readonly database",
     TFalhaBanco::SemConexao},
    {"SqliteNoSuchTable", TDbEngine::Sqlite, QSqlError::StatementError, "1", "no such table: X",
     TFalhaBanco::Duradoura},
    {"SqliteConstraint", TDbEngine::Sqlite, QSqlError::StatementError, "19", "UNIQUE constraint failed",
     TFalhaBanco::Duradoura},
};

class ClassificarFalha : public ::testing::TestWithParam<FalhaCase> {};

TEST_P(ClassificarFalha, ClassesTheDriversFailure)
{
    const FalhaCase& c = GetParam();
    EXPECT_EQ(TConexao::ClassificarFalha(c.Engine, c.Type, QString::fromLatin1(c.Native), QString::fromUtf8(c.Text)),
              c.Expected);
}

// The name generator gives each instance the case's Name, so a failing case is reported by that
// name.
INSTANTIATE_TEST_SUITE_P(Drivers, ClassificarFalha, ::testing::ValuesIn(kFalhas),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace fs = std::filesystem;

void copyDatabase(const fs::path& AFrom, const fs::path& ATo)
{
    fs::copy_file(AFrom, ATo, fs::copy_options::overwrite_existing);
}

void removeDatabase(const fs::path& AFile)
{
    // The -wal and -shm companions go as well, so nothing of the old log stays beside the new
    // file; fs::remove returns false for a path that is not there.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(AFile.string() + suffix);
}

// A restore from a backup while the bot runs: the file is replaced by a copy of itself, and the
// open connections still hold the old one.
void restoreFromBackup(SqliteDb& ADb)
{
    // The checkpoint moves every logged write into the main file and empties the log, so the copy
    // holds all rows.
    ADb.Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const fs::path file = ADb.Folder.path() / "DV_Telegram.sqlite";
    const fs::path saved = ADb.Folder.path() / "copia.sqlite";
    // Copy out, delete, copy back: the path is the same but the file is a new one, which the open
    // connection does not hold.
    copyDatabase(file, saved);
    removeDatabase(file);
    copyDatabase(saved, file);
}

} // namespace

TEST(Reconexao, EmbeddedFileReplacedUnderTheConnectionIsOpenedAgain)
{
    SqliteDb db;
    db.Exec(QStringLiteral("CREATE TABLE T (V int)"));
    db.Exec(QStringLiteral("INSERT INTO T VALUES (1)"));
    restoreFromBackup(db);

    // The insert must detect the replaced file and reopen, so the count of 2 is read from the file
    // now on disk.
    EXPECT_NO_THROW(db.Conexao->Run(QStringLiteral("INSERT INTO T VALUES (2)")));
    QSqlQuery query = db.Conexao->Run(QStringLiteral("SELECT COUNT(*) FROM T"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 2) << "the write must reach the file that is there now";
}

TEST(Reconexao, StatementsKeptPreparedAreDroppedWithTheConnectionAndPreparedAgain)
{
    SqliteDb db;
    db.Exec(QStringLiteral("CREATE TABLE T (V int)"));
    // Statements with named placeholders, run through RunPrepared before and after the restore.
    const TSqlStatement inserir{QStringLiteral("INSERT INTO T VALUES (:V)"), {{QStringLiteral(":V"), 1}}};
    const TSqlStatement contar{QStringLiteral("SELECT COUNT(*) FROM T WHERE V > :Min"), {{QStringLiteral(":Min"), 0}}};
    // This first run prepares the insert and keeps it on the connection that the restore then
    // leaves behind.
    db.Conexao->RunPrepared(inserir);
    restoreFromBackup(db);

    EXPECT_NO_THROW(db.Conexao->RunPrepared(inserir));
    // TComando is read with next and value, like a query; 2 rows means both inserts reached the
    // current file.
    TComando count = db.Conexao->RunPrepared(contar);
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 2) << "the kept statement must write to the file that is there now";
}

TEST(Reconexao, EmbeddedFileGoneFailsAsOutOfReachAndTheNextStatementWorksOnceItIsBack)
{
    SqliteDb db;
    db.Exec(QStringLiteral("CREATE TABLE T (V int)"));
    db.Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const fs::path file = db.Folder.path() / "DV_Telegram.sqlite";
    const fs::path saved = db.Folder.path() / "copia.sqlite";
    copyDatabase(file, saved);
    // The file and its companions are removed, so opening it finds no database.
    removeDatabase(file);

    // A thread of its own: its first statement has to open the file.
    std::thread worker([&] {
        try {
            db.Conexao->Run(QStringLiteral("SELECT COUNT(*) FROM T"));
            ADD_FAILURE() << "a missing file must fail";
        } catch (const EDatabaseError& e) {
            // Must be classed as no connection, not as lasting.
            EXPECT_EQ(e.Falha(), TFalhaBanco::SemConexao) << e.Message().toStdString();
        }
        copyDatabase(saved, file);
        // Once the file is back, the same connection object runs the statement without being
        // rebuilt.
        EXPECT_NO_THROW(db.Conexao->Run(QStringLiteral("SELECT COUNT(*) FROM T")));
    });
    worker.join();
}

TEST(Reconexao, LastingFailureIsNotRetriedAndKeepsTheConnection)
{
    SqliteDb db;
    db.Exec(QStringLiteral("CREATE TABLE T (V int)"));
    try {
        db.Conexao->Run(QStringLiteral("SELECT Nada FROM T"));
        FAIL() << "an unknown column must fail";
    } catch (const EDatabaseError& e) {
        // An unknown column is a lasting failure; the insert right after shows the connection
        // still works.
        EXPECT_EQ(e.Falha(), TFalhaBanco::Duradoura);
    }
    db.Exec(QStringLiteral("INSERT INTO T VALUES (1)"));
}

namespace {

// A loopback listener that accepts every connection and closes it at once, counting them.
class ClosingListener {
public:
    ~ClosingListener()
    {
        // Setting FStop ends the loop within one 100 ms wait, so the join cannot hang.
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    int Port() const { return FSocket.Port(); }
    int Accepted() const { return FAccepted.load(); }
    void Listen()
    {
        // Listen uses a backlog of 8; before it is called the socket is bound but refuses
        // connections, which the test's first step relies on.
        FSocket.Listen(8);
        FThread = std::thread([this] {
            while (!FStop) {
                // The timed wait lets the loop check FStop instead of blocking in Accept.
                if (FSocket.WaitReadable(std::chrono::milliseconds(100))) {
                    // Closed as it goes out of scope.
                    if (const LoopbackSocket client = FSocket.Accept(); client.Valid())
                        ++FAccepted;
                }
            }
        });
    }

private:
    LoopbackSocket FSocket;
    std::atomic<int> FAccepted{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace

TEST(Reconexao, SqlServerRefusingThenClosingIsOutOfReachAndEveryStatementTriesAgain)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        GTEST_SKIP() << "Qt's ODBC driver is not installed";
    MessagesScope messages;
    ClosingListener server; // bound, not yet listening: connections are refused
    TConexaoOptions options;
    // A short login timeout keeps the refused attempt from holding the test for long.
    options.LoginTimeoutSeconds = 3;
    // The server is written as host,port, and NoConnect leaves the first connection attempt to the
    // first statement.
    TConexao conexao(TConexao::NoConnect{}, QStringLiteral("127.0.0.1,%1").arg(server.Port()),
                     QStringLiteral("sa"), QStringLiteral("x"), options);

    try {
        conexao.Run(QStringLiteral("Select 1"));
        FAIL() << "a refused connection must fail";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Falha(), TFalhaBanco::SemConexao) << e.Message().toStdString();
    }

    server.Listen();
    try {
        conexao.Run(QStringLiteral("Select 1"));
        FAIL() << "a server that closes at once must fail";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Falha(), TFalhaBanco::SemConexao) << e.Message().toStdString();
    }
    // Counting accepted connections after the first close and then requiring more after the next
    // statement shows that each statement tries to connect again.
    const int afterFirst = server.Accepted();
    EXPECT_GE(afterFirst, 1);
    EXPECT_THROW(conexao.Run(QStringLiteral("Select 1")), EDatabaseError);
    EXPECT_GT(server.Accepted(), afterFirst) << "the next statement must try to connect again";
}
