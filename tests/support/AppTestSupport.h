#pragma once
// Helpers of the program's tests: the one QApplication (offscreen), recorded message boxes and
// program ends, a demo folder for the embedded engine with its connection file, and a fake Bot API
// that holds pending updates and answers getUpdates from the offset on, as the Bot API does.
#include "FakeBotApi.h"
#include "TempDir.h"

#include <QApplication>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

struct TDialogo;

namespace apptest {

inline const std::string kToken = "123456:AAF-demo_token";

// The application every widget test needs; made once, on the main thread.
QApplication& App();

// Records every message box, question, program end and file opened in the editor while it lives.
class Gravador {
public:
    Gravador();
    ~Gravador();
    Gravador(const Gravador&) = delete;
    Gravador& operator=(const Gravador&) = delete;

    // Answer to questions (Yes by default).
    void Responder(bool AYes) { FResposta = AYes; }
    std::vector<TDialogo> Dialogos() const;
    QStringList Textos() const;
    int Encerramentos() const { return FEncerramentos.load(); }
    QStringList Abertos() const;
    void Limpar();

private:
    mutable std::mutex FLock;
    std::vector<TDialogo> FDialogos;
    QStringList FAbertos;
    std::atomic<int> FEncerramentos{0};
    std::atomic<bool> FResposta{true};
};

// A folder with the demo retail database (a few generated sales) and, optionally, the bot's
// database prepared with a token, plus a connection file naming it.
class PastaDemo {
public:
    // ATokenBot empty: the bot database is prepared without a token. APrepararBot false: no bot
    // database at all (first use).
    explicit PastaDemo(const QString& ATokenBot = {}, bool APrepararBot = true);

    QString Pasta() const;
    QString Servidor() const { return QStringLiteral("sqlite:") + Pasta(); }
    // Writes a connection file with one network per description (server: this folder).
    QString ArquivoConexao(const QStringList& ADescricoes = {QStringLiteral("Demo")}) const;

    // A statement on the bot database (DV_Telegram.sqlite); throws on failure.
    QSqlQuery Sql(const QString& AText, const QVariantList& AValues = {}) const;
    // The first column of the first row, or an invalid value.
    QVariant Valor(const QString& AText, const QVariantList& AValues = {}) const;

private:
    TempDir FDir;
    QString FConnection;
};

// A private text message from a user, as one update.
std::string UpdateTexto(std::int64_t AUpdateId, std::int64_t AUserId, const std::string& AFirstName,
                        std::int64_t AMessageId, const std::string& AText);

// Pending updates on a FakeBotApi: getUpdates answers those whose id is at least the offset.
class Updates {
public:
    explicit Updates(FakeBotApi& AApi);
    void Adicionar(const std::string& AUpdateJson, std::int64_t AUpdateId);
    // Makes getUpdates fail with this Bot API error once.
    void FalharUmaVez(int ACode, const std::string& ADescription);

private:
    std::mutex FLock;
    std::vector<std::pair<std::int64_t, std::string>> FPendentes;
    std::optional<FakeAnswer> FFalha;
};

// sendMessage requests whose text contains APiece.
std::vector<FakeRequest> Enviadas(const FakeBotApi& AApi, const std::string& APiece = {});

// testsupport::WaitFor with this thread's events handled between checks, so that windows and
// calls posted to them move while the test waits.
bool WaitFor(const std::function<bool()>& APredicate, int ATimeoutMs = 10000);

} // namespace apptest
