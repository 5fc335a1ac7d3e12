#include "UpdateDispatch.h"

#include "IOperator.h"
#include "uBaseDemo.h"
#include "uBotLogica.h"
#include "uConexao.h"
#include "uFormatos.h"

#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Bot.Manager.h"
#include "TTelegram.Clock.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Logger.h"

#include <QSqlQuery>
#include <QVariant>

#include <iterator>
#include <mutex>
#include <sstream>
#include <utility>

namespace {

// A form that keeps its text parts, so the sends can be read back without parsing a body.
class TRecordingForm : public IcuMultipartFormData {
public:
    std::istream& GetStream() override
    {
        std::string text;
        for (const auto& [name, value] : Fields)
            text += name + "=" + value + "\n";
        FStream.str(text);
        FStream.clear();
        return FStream;
    }
    void AddField(const std::string& AField, const std::string& AValue) override { Fields.emplace_back(AField, AValue); }
    void AddFile(const std::string& AFieldName, const std::string& AFilePath) override
    {
        Fields.emplace_back(AFieldName, "file:" + AFilePath);
    }
    void AddStream(const std::string& AFieldName, std::istream& Data, const std::string& AFileName) override
    {
        Fields.emplace_back(AFieldName, "stream:" + AFileName);
    }

    std::string Field(const std::string& AName) const
    {
        for (const auto& [name, value] : Fields)
            if (name == AName)
                return value;
        return {};
    }

    std::vector<std::pair<std::string, std::string>> Fields;

private:
    std::istringstream FStream;
};

// The Bot API as far as one poll needs it: getUpdates answers the reply under test, sendMessage a
// message in the chat it was sent to, getFile a file with a path, anything else true.
class TScriptedHttp : public IcuHttpClient {
public:
    TScriptedHttp(std::string_view ABody, TFuzzResult& AResult) : FBody(ABody), FResult(AResult) {}

    TcuProxy GetProxy() override { return {}; }
    void SetProxy(const TcuProxy&) override {}
    std::shared_ptr<IcuMultipartFormData> CreateMultipartFormData() override
    {
        return std::make_shared<TRecordingForm>();
    }
    std::shared_ptr<IcuHttpResponse> Get(const std::string& AURL) override { return Answer(AURL, nullptr); }
    std::shared_ptr<IcuHttpResponse> Post(const std::string& AURL,
                                          const std::shared_ptr<IcuMultipartFormData>& ASource) override
    {
        return Answer(AURL, dynamic_cast<const TRecordingForm*>(ASource.get()));
    }

private:
    std::shared_ptr<IcuHttpResponse> Answer(const std::string& AURL, const TRecordingForm* AForm)
    {
        const std::string method = AURL.substr(AURL.find_last_of('/') + 1);
        TcuRawResponse response;
        response.StatusCode = 200;
        response.StatusText = "OK";
        response.Headers.emplace("content-type", "application/json");
        if (method == "getUpdates") {
            response.Body = FBody;
            return std::make_shared<TcuHttpResponce>(std::move(response));
        }
        TFuzzSend send{method, AForm ? AForm->Field("chat_id") : std::string(), AForm ? AForm->Field("text") : std::string()};
        if (method == "sendMessage") {
            const std::string chat = send.ChatId.empty() ? "0" : send.ChatId;
            // The chat identifier is echoed only when it is a plain number (the Bot API refuses others).
            const bool numeric = chat.find_first_not_of("-0123456789") == std::string::npos && chat.size() < 19;
            response.Body = R"({"ok":true,"result":{"message_id":)" + std::to_string(++FNextMessageId)
                            + R"(,"date":1710000000,"chat":{"id":)" + (numeric ? chat : "0")
                            + R"(,"type":"private"},"text":"ok"}})";
        } else if (method == "getFile") {
            response.Body = R"({"ok":true,"result":{"file_id":"AgAD","file_unique_id":"u1","file_size":1024,)"
                            R"("file_path":"photos/file_1.jpg"}})";
        } else {
            response.Body = R"({"ok":true,"result":true})";
        }
        FResult.Sends.push_back(std::move(send));
        return std::make_shared<TcuHttpResponce>(std::move(response));
    }

    std::string FBody;
    TFuzzResult& FResult;
    std::int64_t FNextMessageId = 500;
};

// What the console would show, kept in the result.
class TRecordingConsole : public IOperator {
public:
    explicit TRecordingConsole(TFuzzResult& AResult) : FResult(AResult) {}
    void ShowSender(const QString&) override {}
    void SetErrors(const QString& AText) override
    {
        if (!AText.isEmpty())
            FResult.Errors << AText;
    }
    void ShowMessage(const QString& AText, TMessageKind) override { FResult.Messages << AText; }

private:
    TFuzzResult& FResult;
};

// The manager with one poll made callable: read a batch through the bot and dispatch it, as the
// polling thread does in each cycle.
class TPollingManager : public TTelegramBotManager {
public:
    std::size_t PollOnce()
    {
        const TtdUpdates batch = ReadUpdates();
        if (batch.empty())
            return 0;
        EventParser(batch);
        // The receiver's own step: the offset moves past the batch.
        if (batch.back())
            ConfirmUpdate(*batch.back());
        return batch.size();
    }
};

int Count(TConexao& AConexao, const QString& ASql)
{
    QSqlQuery query = AConexao.Run(ASql);
    return query.next() ? query.value(0).toInt() : 0;
}

// Takes the run's database changes back, whatever happens.
class TRollback {
public:
    explicit TRollback(TConexao& AConexao) : FConexao(AConexao) { FConexao.Database().transaction(); }
    ~TRollback() { FConexao.Database().rollback(); }

private:
    TConexao& FConexao;
};

} // namespace

TUpdateDispatch::TUpdateDispatch(const QString& AFolder)
{
    BaseDemo::TOpcoes opcoes;
    opcoes.Vendas = 30;
    BaseDemo::Gerar(AFolder + QStringLiteral("/M5_Real.sqlite"), opcoes);
    BaseDemo::PrepararBaseBot(AFolder);
    FConexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + AFolder, QString(), QString());
    const auto registrar = [&](std::int64_t AId, bool AAutorizado) {
        FConexao->Run({QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES (:Id, 'Ana', :A)"),
                       {{QStringLiteral(":Id"), QString::number(AId)}, {QStringLiteral(":A"), AAutorizado ? 1 : 0}}});
    };
    registrar(kFuzzAutorizado, true);
    registrar(kFuzzAutorizadoGrande, true);
    registrar(kFuzzNaoAutorizado, false);
}

TUpdateDispatch::~TUpdateDispatch() = default;

TFuzzResult TUpdateDispatch::Run(std::string_view ABody)
{
    TFuzzResult result;
    TRecordingConsole console(result);

    // The console's log hook: the entry goes to the error box, then the silent abort.
    auto logger = std::make_shared<TTelegramExceptionManagerUI>();
    logger->OnLog = [&result](TTelegramAbstractComponent*, TLogLevel, const std::string& AMsg, std::exception_ptr) {
        result.Logged << QString::fromStdString(AMsg);
        throw EAbort();
    };

    TTelegramBot bot;
    bot.SetHttpCore(std::make_shared<TScriptedHttp>(ABody, result));
    bot.SetUrlAPI("http://127.0.0.1:9/bot");
    bot.SetToken(kFuzzToken);
    bot.SetLogger(logger);

    TBotLogica logica(FConexao, &bot, console);
    logica.SetFormatos(TFormatos(QLocale(QLocale::Portuguese, QLocale::Brazil)));

    auto clock = std::make_shared<TManualClock>(TDateTime(45358.5)); // 2024-03-06 12:00
    TPollingManager manager;
    manager.SetBot(&bot);
    manager.SetSimultaneos(5);
    manager.SetTempoInatividade(2);
    manager.SetClock(clock);
    // Off in the program; on here, so file messages reach getFile and the download links too.
    manager.SetSendDownloadLinks(true);
    manager.OnMessage = [&logica](TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdMessage>& AMessage) {
        logica.BotManagerMessage(ASender, AMessage);
    };
    manager.OnCallbackQuery = [&logica](TTelegramAbstractComponent* ASender,
                                        const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery) {
        logica.BotManagerCallbackQuery(ASender, ACallbackQuery);
    };

    const QString contar = QStringLiteral("SELECT COUNT(*) FROM DV_Telegram_Solicitacao");
    const QString contarAbertas =
        QStringLiteral("SELECT COUNT(*) FROM DV_Telegram_Solicitacao WHERE Data_Hora_Respondido IS NULL");
    const int antes = Count(*FConexao, contar);
    const int abertasAntes = Count(*FConexao, contarAbertas);
    TRollback rollback(*FConexao);

    // The silent abort ends a poll on the polling thread, and a sweep on the watcher's, without
    // anything more shown; any other exception would end the thread as a failure.
    try {
        result.Updates = manager.PollOnce();
    } catch (const EAbort&) {
        result.PollAborted = true;
    }
    // Every conversation goes idle past its limit: each closing raises its last message again.
    clock->AdvanceSeconds(3 * 60);
    try {
        manager.SweepConversations();
    } catch (const EAbort&) {
        result.PollAborted = true;
    }

    result.RequestsOpened = Count(*FConexao, contar) - antes;
    result.RequestsUnanswered = Count(*FConexao, contarAbertas) - abertasAntes;
    return result;
}
