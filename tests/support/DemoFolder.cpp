/*
 * Builds and queries the temporary demo folder that the program's tests run on. The constructor
 * generates the retail database, optionally prepares the bot database with a token, and writes the
 * connection file; all paths come from the TempDir it owns. Bot-database statements take one of
 * two routes. Exec, Value, Count and the administrator helpers open a short-lived Conexao for each
 * statement, usable from any thread. Sql and Valor reuse one named connection that stays open
 * until the folder is destroyed. The Wait helpers poll these queries through harness::WaitFor.
 */
#include "DemoFolder.h"

#include "AppTestSupport.h"
#include "TempDir.h"
#include "uBaseDemo.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace harness {

namespace {

// A connection of its own for one statement, removed afterwards: callers may be on any thread and
// the file may be swapped between calls.
class Conexao {
public:
    // Each instance takes a new connection name from a process-wide counter, so statements running
    // at the same time on different threads never share a Qt connection.
    explicit Conexao(const std::string& AArquivo)
    {
        static std::atomic<int> serial{0};
        FNome = QStringLiteral("demofolder_once_%1").arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FNome);
        db.setDatabaseName(QString::fromStdString(AArquivo));
        // SQLite waits up to 10000 ms for a lock held by the program before the statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            const std::string error = db.lastError().text().toStdString();
            // The local handle is emptied before removeDatabase, because Qt will not cleanly
            // remove a connection that is still referenced.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FNome);
            throw std::runtime_error("cannot open " + AArquivo + ": " + error);
        }
    }
    ~Conexao()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(FNome, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FNome);
    }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    QSqlDatabase Db() const { return QSqlDatabase::database(FNome, false); }

private:
    QString FNome;
};

// Binds AValues to the "?" placeholders by position, in order. Prepare and exec failures throw
// with the statement and the driver's text. The returned query sits before its first row and is
// only usable while AConexao lives.
QSqlQuery executar(const Conexao& AConexao, const std::string& ASql, const std::vector<QVariant>& AValues)
{
    QSqlQuery query(AConexao.Db());
    if (!query.prepare(QString::fromStdString(ASql)))
        throw std::runtime_error("cannot prepare \"" + ASql + "\": " + query.lastError().text().toStdString());
    for (const QVariant& v : AValues)
        query.addBindValue(v);
    if (!query.exec())
        throw std::runtime_error("\"" + ASql + "\" failed: " + query.lastError().text().toStdString());
    return query;
}

} // namespace

DemoFolder::DemoFolder(const std::string& ATokenBot, bool APrepareBot, int ASales)
    : FDir(std::make_unique<TempDir>())
{
    // The QApplication must exist before BaseDemo and the SQL driver are used.
    App();
    BaseDemo::TOpcoes opcoes;
    opcoes.Vendas = ASales;
    // ASales is passed through as the number of sales generated in the retail database.
    BaseDemo::Gerar(QString::fromStdString(RetailDatabase()), opcoes);
    if (APrepareBot)
        BaseDemo::PrepararBaseBot(QString::fromStdString(Path()), QString::fromStdString(ATokenBot));
    // The connection file starts with one network named "Demo"; a test that needs more networks
    // rewrites it.
    WriteConnectionFile({"Demo"});
    static std::atomic<int> serial{0};
    // Only a name is reserved here; Sql() creates and opens the connection on first use.
    FConnection = QStringLiteral("demofolder_%1").arg(++serial);
}

DemoFolder::~DemoFolder()
{
    // The connection exists only if Sql() ran at least once.
    if (QSqlDatabase::contains(FConnection)) {
        QSqlDatabase::database(FConnection, false).close();
        QSqlDatabase::removeDatabase(FConnection);
    }
}

std::string DemoFolder::Path() const
{
    return FDir->path().string();
}

QString DemoFolder::Servidor() const
{
    return QStringLiteral("sqlite:") + QString::fromStdString(Path());
}

std::string DemoFolder::ConnectionFile() const
{
    return (FDir->path() / "ArqID5.txt").string();
}

std::string DemoFolder::WriteConnectionFile(const std::vector<std::string>& ADescriptions) const
{
    QString text;
    for (const std::string& d : ADescriptions)
        text += QStringLiteral("<CONEXAO>\r\n<Tipo>SQLITE</Tipo>\r\n<Servidor>%1</Servidor>\r\n<Usuario></Usuario>\r\n"
                               "<Senha></Senha>\r\n<Descricao>%2</Descricao>\r\n</CONEXAO>\r\n")
                    .arg(Servidor(), QString::fromStdString(d));
    QFile file(QString::fromStdString(ConnectionFile()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the connection file");
    // The UTF-8 byte order mark is put in front of the text, and Truncate overwrites any earlier
    // file.
    file.write(text.toUtf8().prepend("\xEF\xBB\xBF"));
    return ConnectionFile();
}

std::string DemoFolder::BotDatabase() const
{
    return (FDir->path() / "DV_Telegram.sqlite").string();
}

std::string DemoFolder::RetailDatabase() const
{
    return (FDir->path() / "M5_Real.sqlite").string();
}

void DemoFolder::Exec(const std::string& ASql, const std::vector<QVariant>& AValues) const
{
    Conexao conexao(BotDatabase());
    executar(conexao, ASql, AValues);
}

std::optional<std::string> DemoFolder::Value(const std::string& ASql, const std::vector<QVariant>& AValues) const
{
    // The connection stays open while the query is read, because conexao lives until the function
    // returns.
    Conexao conexao(BotDatabase());
    QSqlQuery query = executar(conexao, ASql, AValues);
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toString().toStdString();
}

QSqlQuery DemoFolder::Sql(const QString& AText, const QVariantList& AValues) const
{
    // Qt connections belong to the thread that made them, so this route fits the test's own
    // thread. Later calls reuse the already open connection.
    QSqlDatabase db = QSqlDatabase::contains(FConnection) ? QSqlDatabase::database(FConnection)
                                                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    if (!db.isOpen()) {
        db.setDatabaseName(QString::fromStdString(BotDatabase()));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
    }
    QSqlQuery query(db);
    query.prepare(AText);
    for (const QVariant& v : AValues)
        query.addBindValue(v);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    return query;
}

QVariant DemoFolder::Valor(const QString& AText, const QVariantList& AValues) const
{
    QSqlQuery query = Sql(AText, AValues);
    return query.next() ? query.value(0) : QVariant();
}

std::int64_t DemoFolder::Count(const std::string& ASql, const std::vector<QVariant>& AValues) const
{
    const auto value = Value(ASql, AValues);
    // The text from Value is converted with stoll; no row or a NULL counts as 0.
    return value ? std::stoll(*value) : 0;
}

bool DemoFolder::Authorise(std::int64_t AIdChat) const
{
    Conexao conexao(BotDatabase());
    // IdChat is bound as its decimal text, and an unknown chat changes no row, so the result is
    // false. Data_Hora_Autorizado takes SQLite's local time.
    QSqlQuery query = executar(conexao,
                               "UPDATE DV_Telegram_IDS SET Autorizado = 1, Data_Hora_Autorizado = "
                               "datetime('now', 'localtime') WHERE IdChat = ?",
                               {QString::number(AIdChat)});
    return query.numRowsAffected() > 0;
}

void DemoFolder::RegisterAuthorised(std::int64_t AIdChat, const std::string& ANome) const
{
    Exec("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado, Data_Hora_Autorizado) "
         "VALUES (?, ?, 1, datetime('now', 'localtime'))",
         {QString::number(AIdChat), QString::fromStdString(ANome)});
}

bool DemoFolder::IsRegistered(std::int64_t AIdChat) const
{
    return Count("SELECT COUNT(*) FROM DV_Telegram_IDS WHERE IdChat = ?", {QString::number(AIdChat)}) > 0;
}

std::optional<bool> DemoFolder::IsAuthorised(std::int64_t AIdChat) const
{
    // A sender not yet authorised has NULL there.
    const auto value =
        Value("SELECT COALESCE(Autorizado, 0) FROM DV_Telegram_IDS WHERE IdChat = ?", {QString::number(AIdChat)});
    // No row means the sender is not registered at all, as opposed to registered but not
    // authorised.
    if (!value)
        return std::nullopt;
    // Either "1" or "true" counts as authorised. COALESCE turns NULL into 0, so pending senders
    // read as false.
    return *value == "1" || *value == "true";
}

std::vector<LoggedRequest> DemoFolder::RequestLog() const
{
    Conexao conexao(BotDatabase());
    QSqlQuery query = executar(conexao,
                               "SELECT rowid, Sequencia, IdChat, Data_Hora_Respondido IS NOT NULL, Resultado "
                               "FROM DV_Telegram_Solicitacao ORDER BY rowid",
                               {});
    std::vector<LoggedRequest> rows;
    while (query.next()) {
        LoggedRequest row;
        row.RowId = query.value(0).toLongLong();
        row.Sequencia = query.value(1).toInt();
        row.IdChat = query.value(2).toString().toStdString();
        // Column 3 is the SQL test "Data_Hora_Respondido IS NOT NULL", read back as 0 or 1.
        row.Answered = query.value(3).toInt() != 0;
        row.Resultado = query.value(4).toString().toStdString();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::int64_t DemoFolder::OpenRequests() const
{
    return Count("SELECT COUNT(*) FROM DV_Telegram_Solicitacao WHERE Data_Hora_Respondido IS NULL");
}

bool DemoFolder::WaitForRegistration(std::int64_t AIdChat, std::chrono::milliseconds ATimeout) const
{
    // harness::WaitFor handles this thread's events between polls, so program code running on this
    // thread keeps going while the test waits.
    return WaitFor([&] { return IsRegistered(AIdChat); }, int(ATimeout.count()));
}

bool DemoFolder::WaitUntilAllAnswered(std::chrono::milliseconds ATimeout) const
{
    return WaitFor([&] { return OpenRequests() == 0; }, int(ATimeout.count()));
}

std::vector<LoggedRequest> DemoFolder::WaitForAnsweredRequests(std::size_t ACount,
                                                               std::chrono::milliseconds ATimeout) const
{
    std::vector<LoggedRequest> rows;
    WaitFor(
        [&] {
            // The rows are read again on every poll, and both conditions are checked on that one
            // read. On timeout the last read is still returned, so the caller can inspect it.
            rows = RequestLog();
            // The count must match exactly: with 4 rows logged and ACount 3, the wait never
            // succeeds.
            return rows.size() == ACount && AllAnswered(rows);
        },
        int(ATimeout.count()));
    return rows;
}

bool AllAnswered(const std::vector<LoggedRequest>& ARows)
{
    // Returns true for an empty vector.
    return std::all_of(ARows.begin(), ARows.end(), [](const LoggedRequest& ARow) { return ARow.Answered; });
}

} // namespace harness
