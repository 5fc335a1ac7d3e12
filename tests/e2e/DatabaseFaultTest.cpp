// Faults of the embedded databases met by the running service: another program holds a lock on a
// database file for a while in the middle of a run, as an administrator's database tool with
// unsaved edits does on the bot's database, or the retail product writing on its own.
//
// The service must say clearly what is wrong, work again once the lock is gone, and lose no row of
// the request log.
#include "FakeBotApi.h"
#include "FakeUpdates.h"
#include "ServiceFixture.h"
#include "SuiteDemoTexts.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace {

using testsupport::WaitFor;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Another program's connection to a database file holding a lock from Take() until Release() (or
// its end). Used on the thread that made it.
class ForeignLock {
public:
    explicit ForeignLock(const std::string& AFile)
    {
        static std::atomic<int> serial{0};
        FName = QStringLiteral("foreign_lock_%1").arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(QString::fromStdString(AFile));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
    }
    ~ForeignLock()
    {
        Release();
        {
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    // ABegin: "BEGIN IMMEDIATE" keeps other writers out, "BEGIN EXCLUSIVE" (outside WAL mode)
    // keeps readers out too.
    void Take(const QString& ABegin)
    {
        QSqlQuery query(QSqlDatabase::database(FName, false));
        if (!query.exec(ABegin))
            throw std::runtime_error(query.lastError().text().toStdString());
        FHeld = true;
    }
    void Release()
    {
        if (!FHeld)
            return;
        QSqlQuery query(QSqlDatabase::database(FName, false));
        query.exec(QStringLiteral("ROLLBACK"));
        FHeld = false;
    }

private:
    QString FName;
    bool FHeld = false;
};

const harness::texts::Venda& Venda(int ASequencia)
{
    return *std::find_if(harness::texts::kVendas.begin(), harness::texts::kVendas.end(),
                         [&](const auto& AVenda) { return AVenda.Sequencia == ASequencia; });
}

std::size_t RepliesTo(const FakeBotApi& AApi, std::int64_t AChat, const std::string& AText)
{
    std::size_t count = 0;
    for (const FakeRequest& r : AApi.RequestsFor("sendMessage"))
        if (r.Field("chat_id") == std::to_string(AChat) && r.Field("text") == AText)
            ++count;
    return count;
}

std::string Describe(const std::vector<harness::LoggedRequest>& ARows)
{
    std::string text;
    for (const auto& row : ARows)
        text += std::to_string(row.Sequencia) + " " + row.IdChat + (row.Answered ? " answered: " : " open: ")
                + row.Resultado.substr(0, 40) + "\n";
    return text;
}

constexpr std::int64_t kAna = 6101;
constexpr std::int64_t kBruno = 6102;

class DatabaseFaultTest : public harness::ServiceFixture<> {
protected:
    DatabaseFaultTest() : ServiceFixture({}, harness::texts::kLocalePtBr) {}

    void SetUp() override
    {
        FDemo.RegisterAuthorised(kAna, "Ana");
        FDemo.RegisterAuthorised(kBruno, "Bruno");
        FService.Start();
        ASSERT_TRUE(FService.WaitUntilActive()) << FService.Output();
    }

    // A staff member asks for a sale and the Markdown reply comes back.
    ::testing::AssertionResult AskAndGet(std::int64_t AStaff, int ASequencia, std::chrono::milliseconds ATimeout)
    {
        const std::size_t before = RepliesTo(FApi, AStaff, Venda(ASequencia).Resposta);
        FUpdates.AddText(AStaff, "Staff", std::to_string(ASequencia));
        if (WaitFor([&] { return RepliesTo(FApi, AStaff, Venda(ASequencia).Resposta) > before; }, ATimeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no reply to " << ASequencia << "\n" << FService.Output();
    }
};

TEST_F(DatabaseFaultTest, BotDatabaseLockedForAWhileKeepsEveryRequestLogRow)
{
    ASSERT_TRUE(AskAndGet(kAna, BaseDemo::kVendaEmAberto, 15s));
    // Its answer is stored just after the reply goes: the lock comes after that.
    ASSERT_TRUE(FDemo.WaitUntilAllAnswered(5s)) << FService.Output();
    const std::size_t faultLine = FService.LineCount();

    // Another program starts a write transaction on DV_Telegram and keeps it for 25 s: the bot can
    // read (who is authorised, the branch) but cannot write the request log.
    {
        ForeignLock lock(FDemo.BotDatabase());
        lock.Take(QStringLiteral("BEGIN IMMEDIATE"));
        const auto taken = Clock::now();
        EXPECT_TRUE(AskAndGet(kAna, BaseDemo::kVendaCompleta, 25s));
        FUpdates.AddText(kBruno, "Bruno", "999999");
        EXPECT_TRUE(FService.WaitForLine("database is locked", 25s, faultLine)) << FService.Output();
        std::this_thread::sleep_until(taken + 25s);
        ASSERT_TRUE(FService.Running()) << FService.Output();
    }

    // Back to normal: the next request is answered at once, and every request asked meanwhile has
    // its row, closed with its own answer.
    ASSERT_TRUE(AskAndGet(kBruno, BaseDemo::kVendaPagaAMais, 30s));
    EXPECT_TRUE(WaitFor([&] { return RepliesTo(FApi, kBruno, harness::texts::kNaoEncontrada) == 1; }, 30s));
    const auto rows = FDemo.WaitForAnsweredRequests(4, 15s);
    EXPECT_TRUE(rows.size() == 4 && harness::AllAnswered(rows)) << Describe(rows) << FService.Output();
    const auto row = [&](int ASequencia, std::int64_t AStaff) -> const harness::LoggedRequest* {
        for (const auto& r : rows)
            if (r.Sequencia == ASequencia && r.IdChat == std::to_string(AStaff))
                return &r;
        return nullptr;
    };
    for (const auto& [sequencia, staff, resultado] :
         {std::tuple{BaseDemo::kVendaEmAberto, kAna, Venda(BaseDemo::kVendaEmAberto).Resultado},
          std::tuple{BaseDemo::kVendaCompleta, kAna, Venda(BaseDemo::kVendaCompleta).Resultado},
          std::tuple{999999, kBruno, harness::texts::kNaoEncontrada},
          std::tuple{BaseDemo::kVendaPagaAMais, kBruno, Venda(BaseDemo::kVendaPagaAMais).Resultado}}) {
        const auto* r = row(sequencia, staff);
        ASSERT_NE(r, nullptr) << "request " << sequencia << " lost\n" << Describe(rows);
        EXPECT_TRUE(r->Answered) << sequencia;
        EXPECT_EQ(r->Resultado, resultado) << sequencia;
    }
    // Every request kept the time it was asked, not the time it could be written.
    EXPECT_EQ(FDemo.Count("SELECT COUNT(*) FROM DV_Telegram_Solicitacao WHERE Data_Hora > Data_Hora_Respondido"), 0);
    EXPECT_EQ(FService.Stop(), 0) << FService.Output();
}

TEST_F(DatabaseFaultTest, RowsKeptWhileLockedAreWrittenWhenTheServiceStops)
{
    {
        ForeignLock lock(FDemo.BotDatabase());
        lock.Take(QStringLiteral("BEGIN IMMEDIATE"));
        ASSERT_TRUE(AskAndGet(kAna, BaseDemo::kVendaCompleta, 25s));
        // Opening the request was refused and kept, and the operator told once; storing its
        // answer waits behind it.
        ASSERT_TRUE(FService.WaitForLine("database is locked", 25s)) << FService.Output();
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(FDemo.RequestLog().empty());
    }
    // Nobody writes again before the stop: the stop writes what was kept.
    EXPECT_EQ(FService.Stop(), 0) << FService.Output();
    const auto rows = FDemo.RequestLog();
    ASSERT_EQ(rows.size(), 1u) << Describe(rows) << FService.Output();
    EXPECT_EQ(rows[0].Sequencia, BaseDemo::kVendaCompleta);
    EXPECT_TRUE(rows[0].Answered);
    EXPECT_EQ(rows[0].Resultado, Venda(BaseDemo::kVendaCompleta).Resultado);
}

// The retail product holds an exclusive lock on its database: sales cannot be read for a while.
// The message asked meanwhile is kept and answered once the lock is gone, exactly once.
TEST_F(DatabaseFaultTest, RetailDatabaseUnreadableForAWhileKeepsTheMessageAndAnswersItOnce)
{
    ASSERT_TRUE(AskAndGet(kAna, BaseDemo::kVendaEmAberto, 15s));
    const std::size_t faultLine = FService.LineCount();
    const std::string& resposta = Venda(BaseDemo::kVendaCompleta).Resposta;
    {
        ForeignLock lock(FDemo.RetailDatabase());
        lock.Take(QStringLiteral("BEGIN EXCLUSIVE"));
        const auto taken = Clock::now();
        FUpdates.AddText(kAna, "Ana", std::to_string(BaseDemo::kVendaCompleta));
        // The operator is told why, once.
        EXPECT_TRUE(FService.WaitForLine("Mensagem: database is locked", 20s, faultLine)) << FService.Output();
        // What needs no sale still works.
        FUpdates.AddText(kBruno, "Bruno", "oi");
        EXPECT_TRUE(WaitFor([&] { return RepliesTo(FApi, kBruno, harness::texts::kDigite) == 1; }, 15s))
            << FService.Output();
        std::this_thread::sleep_until(taken + 20s);
        ASSERT_TRUE(FService.Running()) << FService.Output();
        EXPECT_EQ(RepliesTo(FApi, kAna, resposta), 0u);
    }
    const auto released = Clock::now();

    // Nobody writes again: the kept message is answered by itself, within the retry's period.
    ASSERT_TRUE(WaitFor([&] { return RepliesTo(FApi, kAna, resposta) == 1; }, 30s)) << FService.Output();
    std::cout << "[ report   ] kept message answered "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - released).count()
              << " ms after the lock ended" << std::endl;
    const auto rows = FDemo.WaitForAnsweredRequests(2, 10s);
    ASSERT_EQ(rows.size(), 2u) << Describe(rows);
    EXPECT_TRUE(harness::AllAnswered(rows)) << Describe(rows);
    EXPECT_EQ(rows[0].Resultado, Venda(BaseDemo::kVendaEmAberto).Resultado);
    EXPECT_EQ(rows[1].Resultado, Venda(BaseDemo::kVendaCompleta).Resultado);
    EXPECT_EQ(FService.CountLines("Erros:", faultLine), 0u) << FService.Output();
    EXPECT_EQ(FService.CountLines("database is locked", faultLine), 1u) << FService.Output();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(RepliesTo(FApi, kAna, resposta), 1u) << "answered twice";
    EXPECT_EQ(FService.Stop(), 0) << FService.Output();
}

// Request-log rows refused while the bot database was locked are journalled: a kill -9 before the
// lock ends loses none of them, and the next start writes them, with the time they happened.
TEST_F(DatabaseFaultTest, RowsKeptWhileLockedSurviveAKillAndAreWrittenAtTheNextStart)
{
    const std::string journal = FDemo.BotDatabase() + ".pendentes.json";
    {
        ForeignLock lock(FDemo.BotDatabase());
        lock.Take(QStringLiteral("BEGIN IMMEDIATE"));
        ASSERT_TRUE(AskAndGet(kAna, BaseDemo::kVendaCompleta, 25s));
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(journal); }, 25s)) << FService.Output();
        // Killed once the message is confirmed to the Bot API (so the restart does not handle it
        // again), its answer's write refused and journalled behind the request's.
        ASSERT_TRUE(WaitFor([&] { return FUpdates.Unconfirmed() == 0; }, 60s)) << FService.Output();
        FService.Kill();
    }
    EXPECT_TRUE(FDemo.RequestLog().empty());
    FService.Start();
    ASSERT_TRUE(FService.WaitUntilActive()) << FService.Output();
    const auto rows = FDemo.WaitForAnsweredRequests(1, 15s);
    ASSERT_TRUE(rows.size() == 1 && rows[0].Answered) << Describe(rows) << FService.Output();
    EXPECT_EQ(rows[0].Sequencia, BaseDemo::kVendaCompleta);
    EXPECT_EQ(rows[0].Resultado, Venda(BaseDemo::kVendaCompleta).Resultado);
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(FService.Stop(), 0) << FService.Output();
}

} // namespace
