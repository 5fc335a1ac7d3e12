#pragma once
// A folder with the demo retail database (M5_Real.sqlite), the bot's database (DV_Telegram.sqlite)
// prepared with a token and pointed at the Matriz branch, and a connection file naming it; what
// the window, service, demo and end-to-end tests all run the program on.
//
//   harness::DemoFolder demo;                          // token kToken; DemoFolder("") none
//   demo.RegisterAuthorised(424242, "Bia");            // as if they had written before
//   ... the program answers ...
//   ASSERT_TRUE(demo.WaitForRegistration(7001));        // rows stored just after the reply
//   const auto rows = demo.WaitForAnsweredRequests(3);
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSqlQuery>
#include <QString>
#include <QVariant>

class TempDir;

namespace harness {

using namespace std::chrono_literals;

// The token stored in every demo folder's bot database (what the Bot API servers see in paths).
inline const std::string kToken = "123456:AAF-demo_token";

// One row of the request log (DV_Telegram_Solicitacao), in insertion order.
struct LoggedRequest {
    std::int64_t RowId = 0;
    int Sequencia = 0;
    std::string IdChat;
    bool Answered = false; // Data_Hora_Respondido is set
    std::string Resultado; // empty while unanswered
};

bool AllAnswered(const std::vector<LoggedRequest>& ARows);

class DemoFolder {
public:
    // ATokenBot empty: the bot database is prepared without a token. APrepareBot false: no bot
    // database at all (first use).
    explicit DemoFolder(const std::string& ATokenBot = kToken, bool APrepareBot = true, int ASales = 30);
    ~DemoFolder();
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;

    std::string Path() const;
    std::string BotDatabase() const;    // .../DV_Telegram.sqlite
    std::string RetailDatabase() const; // .../M5_Real.sqlite
    // The connection's server text for this folder: "sqlite:<folder>".
    QString Servidor() const;
    // ArqID5.txt, written with one network "Demo" when the folder is made.
    std::string ConnectionFile() const;
    // Writes it again with one network per description; its path.
    std::string WriteConnectionFile(const std::vector<std::string>& ADescriptions) const;

    // Statements on the bot database, each over a connection of its own (any thread; waits up to
    // 10 s for a lock). Throw std::runtime_error with the driver's text on failure.
    void Exec(const std::string& ASql, const std::vector<QVariant>& AValues = {}) const;
    // The first column of the first row, as text; none when there is no row or it is NULL.
    std::optional<std::string> Value(const std::string& ASql, const std::vector<QVariant>& AValues = {}) const;
    std::int64_t Count(const std::string& ASql, const std::vector<QVariant>& AValues = {}) const;
    // A statement over a connection kept open on the test's thread, so its rows can be walked.
    QSqlQuery Sql(const QString& AText, const QVariantList& AValues = {}) const;
    // The first column of the first row, or an invalid value.
    QVariant Valor(const QString& AText, const QVariantList& AValues = {}) const;

    // What an administrator does: authorises a registered sender (true when a row changed).
    bool Authorise(std::int64_t AIdChat) const;
    // Registers and authorises a sender directly, as if they had written before.
    void RegisterAuthorised(std::int64_t AIdChat, const std::string& ANome) const;
    bool IsRegistered(std::int64_t AIdChat) const;
    std::optional<bool> IsAuthorised(std::int64_t AIdChat) const;

    // The request log, oldest first.
    std::vector<LoggedRequest> RequestLog() const;
    std::int64_t OpenRequests() const; // rows without an answer time

    // --- rows the bot stores just after its reply goes out: a test that has seen the reply
    // waits for them (with this thread's events handled meanwhile).
    // The sender's row in DV_Telegram_IDS.
    bool WaitForRegistration(std::int64_t AIdChat, std::chrono::milliseconds ATimeout = 10s) const;
    // No request left without its answer time.
    bool WaitUntilAllAnswered(std::chrono::milliseconds ATimeout = 10s) const;
    // ACount rows in the request log, every one answered, judged on the rows of one read (a
    // second query could see an answer the first did not); the rows last read.
    std::vector<LoggedRequest> WaitForAnsweredRequests(std::size_t ACount,
                                                       std::chrono::milliseconds ATimeout = 15s) const;

private:
    std::unique_ptr<TempDir> FDir;
    QString FConnection; // name of the connection Sql() keeps open
};

} // namespace harness
