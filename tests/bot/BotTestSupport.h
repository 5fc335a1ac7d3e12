#pragma once
// The bot logic on a real embedded database (the demo retail database plus the bot's tables)
// replying through the facade to the fake Bot API server, with a console that records.
#include "FakeBotApi.h"
#include "TempDir.h"
#include "uBaseDemo.h"
#include "IOperator.h"
#include "uBotLogica.h"
#include "uConexao.h"

#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Types.Impl.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Keeps what the bot logic reported, as the console would show it.
class RecordingConsole : public IOperator {
public:
    void ShowSender(const QString& AId) override;
    void SetErrors(const QString& AText) override;
    void ShowMessage(const QString& AText, TMessageKind AKind = TMessageKind::Plain) override;

    QString Memo() const;      // the memo's content: the last sender
    QString Errors() const;    // the error box
    QStringList Messages() const; // message boxes shown, in order

private:
    mutable std::mutex FMutex;
    QString FMemo;
    QString FErrors;
    QStringList FMessages;
};

struct TReply {
    std::string ChatId;
    std::string Text;
    std::string ParseMode;
};

// A request log row.
struct TRequestRow {
    int Sequencia = 0;
    QString IdChat;
    QString Resultado;
    bool Respondido = false;
};

// Message records as the Bot API writes them.
std::shared_ptr<ItdMessage> MakeMessage(std::int64_t AMessageId, std::int64_t AChatId, const std::string& AChatType,
                                        std::int64_t AFromId, const std::string& AText, bool AIsBot = false);
// A message without "text" (a photo).
std::shared_ptr<ItdMessage> MakePhotoMessage(std::int64_t AMessageId, std::int64_t AFromId);
std::shared_ptr<ItdMessage> MakeMessageWithoutSender(std::int64_t AMessageId, std::int64_t AChatId,
                                                     const std::string& AText);
std::shared_ptr<ItdCallbackQuery> MakeCallbackQuery(std::int64_t AFromId, const std::string& AData);

// A demo folder: M5_Real.sqlite (a few generated sales besides the showcase ones) and
// DV_Telegram.sqlite with its tables and the parameters row on the Matriz branch.
class BotFixture {
public:
    explicit BotFixture(int AVendas = 200);
    ~BotFixture();

    // A private text message from a sender; message identifiers grow by themselves.
    void Say(std::int64_t AFromId, const std::string& AText, const std::string& AChatType = "private");
    // Registers the sender directly, authorised or not.
    void Register(std::int64_t AFromId, bool AAutorizado);
    void Authorise(std::int64_t AFromId);

    std::vector<TReply> Replies() const;
    TReply LastReply() const;
    std::vector<TRequestRow> RequestRows();
    // IdChat of every registration row, in order.
    QStringList RegisteredIds();
    void Exec(const QString& ASql);

    TempDir Folder;
    std::shared_ptr<TConexao> Conexao;
    FakeBotApi Api;
    std::shared_ptr<TcuHttpClientSysNet> Http;
    TTelegramBot Bot;
    std::shared_ptr<RecordingConsole> Console;
    std::unique_ptr<TBotLogica> Logica;
    std::int64_t NextMessageId = 100;
};
