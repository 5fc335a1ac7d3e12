#pragma once
// The request core: one Bot API call at a time. The facade names the method, adds the call's
// parameters in a chain and executes it; the request turns them into a multipart form, chooses GET
// (no parameter) or POST, sends it to UrlAPI + token + "/" + method and returns the reply text
// after the response reader. A parameter whose value equals its default is not sent. A reply that
// is not a JSON object (an empty body, a proxy's HTML page, plain text) takes the error path as
// "Resposta inválida da API do Telegram: HTTP <status> ...", like a transport failure. Flood
// control (429 with parameters.retry_after) on any call but getUpdates is waited out and the call
// sent again, up to 30 s of waiting in all; a longer one reaches the reader as a refusal.
//
// The bot token is part of the URL. What leaves the request for people (the send hook's URL, the
// messages of the exceptions it reports) has the token replaced by "<redacted>".
#include "HttpSeam.HttpClient.h"
#include "TTelegram.DateTime.h"
#include "TTelegram.JsonWritable.h"
#include "TTelegram.Logger.h"
#include "TTelegram.Types.Values.h"

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <string>

class TtdFileToSend;

// Hooks of a request.
using TtdOnRequestError = std::function<void(std::exception_ptr AException)>;
using TtdOnSendRequest = std::function<void(const std::string& AUrl, const std::string& AData)>;
using TtdOnReceiveResponse = std::function<void(const std::string& AData)>;
using TtdResponseReader = std::function<std::string(const std::string& AInput)>;

// The message of a required parameter left unset.
inline constexpr const char* kRequiredParameterMessage = "Dados obrigatórios não atribuídos";
inline constexpr const char* kUnknownFileTagMessage =
    "Não é possível converter TtdFileToSend: tag de protótipo desconhecido";

class ItdRequestAPI {
public:
    virtual ~ItdRequestAPI() = default;

    virtual TtdOnRequestError GetOnError() = 0;
    virtual void SetOnError(TtdOnRequestError Value) = 0;
    virtual TtdOnSendRequest GetOnSend() = 0;
    virtual void SetOnSend(TtdOnSendRequest Value) = 0;
    virtual TtdOnReceiveResponse GetOnReceive() = 0;
    virtual void SetOnReceive(TtdOnReceiveResponse Value) = 0;
    virtual TtdResponseReader GetDataExtractor() = 0;
    virtual void SetDataExtractor(TtdResponseReader Value) = 0;
    virtual std::shared_ptr<IcuMultipartFormData> GetFormData() = 0;
    virtual std::shared_ptr<IcuHttpClient> GetHttpCore() = 0;
    // Stores the client and, when there is one, starts a new empty form from it.
    virtual void SetHttpCore(std::shared_ptr<IcuHttpClient> Value) = 0;
    virtual std::string GetUrlAPI() = 0;
    virtual void SetUrlAPI(const std::string& AValue) = 0;
    virtual ItdRequestAPI& SetToken(const std::string& AToken) = 0;
    virtual ItdRequestAPI& SetMethod(const std::string& AMethod) = 0;

    // Text forms: string unchanged; integer in decimal; date-time as local Unix seconds; user link
    // as its user name or decimal id; object as its JSON ("null" for none); Boolean "true"/"false";
    // 32-bit float with 15 significant digits of its double value ("-23.5499992370605").
    // A required parameter that is empty or equals its default goes through the error path as
    // "Dados obrigatórios não atribuídos".
    virtual ItdRequestAPI& AddParameter(const std::string& AKey, const std::string& AValue,
                                        const std::string& ADefaultValue, bool ARequired) = 0;
    virtual ItdRequestAPI& AddParameter(const std::string& AKey, std::int64_t AValue, std::int64_t ADefaultValue,
                                        bool ARequired) = 0;
    virtual ItdRequestAPI& AddParameter(const std::string& AKey, TDateTime AValue, TDateTime ADefaultValue,
                                        bool ARequired) = 0;
    // Files by their tag: an id or URL as text, a local file or a stream as a file part. The request
    // takes both file objects and lets go of them before returning.
    virtual ItdRequestAPI& AddParameter(const std::string& AKey, std::shared_ptr<TtdFileToSend> AValue,
                                        std::shared_ptr<TtdFileToSend> ADefaultValue, bool ARequired) = 0;
    virtual ItdRequestAPI& AddParameter(const std::string& AKey, const TtdUserLink& AValue,
                                        const TtdUserLink& ADefaultValue, bool ARequired) = 0;
    virtual ItdRequestAPI& AddParameter(const std::string& AKey, const IJsonWritable* AValue,
                                        const IJsonWritable* ADefaultValue, bool ARequired) = 0;
    virtual ItdRequestAPI& AddParameter(const std::string& AKey, bool AValue, bool ADefaultValue,
                                        bool ARequired) = 0;
    virtual ItdRequestAPI& AddParameter(const std::string& AKey, float AValue, float ADefaultValue,
                                        bool ARequired) = 0;

    virtual ItdRequestAPI& AddRawField(const std::string& AField, const std::string& AValue) = 0;
    virtual ItdRequestAPI& AddRawFile(const std::string& AFieldName, const std::string& AFileName) = 0;
    virtual ItdRequestAPI& AddRawStream(const std::string& AFieldName, std::istream& Data,
                                        const std::string& AFileName) = 0;
    virtual ItdRequestAPI& ClearParameters() = 0;
    virtual std::string Execute() = 0;
    // True only when the reply text is the JSON literal true.
    virtual bool ExecuteAsBool() = 0;
    // The plain value of the reply: a JSON string without its quotes, a number or literal as written.
    virtual std::string ExecuteAndReadValue() = 0;

    // Literals and other arithmetic types pick the overload their kind belongs to.
    ItdRequestAPI& AddParameter(const std::string& AKey, const char* AValue, const char* ADefaultValue,
                                bool ARequired)
    {
        return AddParameter(AKey, std::string(AValue ? AValue : ""),
                            std::string(ADefaultValue ? ADefaultValue : ""), ARequired);
    }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    ItdRequestAPI& AddParameter(const std::string& AKey, T AValue, T ADefaultValue, bool ARequired)
    {
        return AddParameter(AKey, static_cast<std::int64_t>(AValue), static_cast<std::int64_t>(ADefaultValue),
                            ARequired);
    }
    template <std::floating_point T>
    ItdRequestAPI& AddParameter(const std::string& AKey, T AValue, T ADefaultValue, bool ARequired)
    {
        return AddParameter(AKey, static_cast<float>(AValue), static_cast<float>(ADefaultValue), ARequired);
    }
};

class TtdCoreApiBase : public ItdRequestAPI {
public:
    TtdCoreApiBase();

    using ItdRequestAPI::AddParameter;

    TtdOnRequestError GetOnError() override { return FOnError; }
    void SetOnError(TtdOnRequestError Value) override { FOnError = std::move(Value); }
    TtdOnSendRequest GetOnSend() override { return FOnSend; }
    void SetOnSend(TtdOnSendRequest Value) override { FOnSend = std::move(Value); }
    TtdOnReceiveResponse GetOnReceive() override { return FOnReceive; }
    void SetOnReceive(TtdOnReceiveResponse Value) override { FOnReceive = std::move(Value); }
    TtdResponseReader GetDataExtractor() override { return FDataExtractor; }
    void SetDataExtractor(TtdResponseReader Value) override { FDataExtractor = std::move(Value); }
    std::shared_ptr<IcuMultipartFormData> GetFormData() override { return FFormData; }
    std::shared_ptr<IcuHttpClient> GetHttpCore() override { return FHttpCore; }
    void SetHttpCore(std::shared_ptr<IcuHttpClient> Value) override;
    std::string GetUrlAPI() override { return FUrlAPI; }
    void SetUrlAPI(const std::string& AValue) override { FUrlAPI = AValue; }
    ItdRequestAPI& SetToken(const std::string& AToken) override;
    ItdRequestAPI& SetMethod(const std::string& AMethod) override;

    ItdRequestAPI& AddParameter(const std::string& AKey, const std::string& AValue,
                                const std::string& ADefaultValue, bool ARequired) override;
    ItdRequestAPI& AddParameter(const std::string& AKey, std::int64_t AValue, std::int64_t ADefaultValue,
                                bool ARequired) override;
    ItdRequestAPI& AddParameter(const std::string& AKey, TDateTime AValue, TDateTime ADefaultValue,
                                bool ARequired) override;
    ItdRequestAPI& AddParameter(const std::string& AKey, std::shared_ptr<TtdFileToSend> AValue,
                                std::shared_ptr<TtdFileToSend> ADefaultValue, bool ARequired) override;
    ItdRequestAPI& AddParameter(const std::string& AKey, const TtdUserLink& AValue,
                                const TtdUserLink& ADefaultValue, bool ARequired) override;
    ItdRequestAPI& AddParameter(const std::string& AKey, const IJsonWritable* AValue,
                                const IJsonWritable* ADefaultValue, bool ARequired) override;
    ItdRequestAPI& AddParameter(const std::string& AKey, bool AValue, bool ADefaultValue, bool ARequired) override;
    ItdRequestAPI& AddParameter(const std::string& AKey, float AValue, float ADefaultValue, bool ARequired) override;

    ItdRequestAPI& AddRawField(const std::string& AField, const std::string& AValue) override;
    ItdRequestAPI& AddRawFile(const std::string& AFieldName, const std::string& AFileName) override;
    ItdRequestAPI& AddRawStream(const std::string& AFieldName, std::istream& Data,
                                const std::string& AFileName) override;
    ItdRequestAPI& ClearParameters() override;
    std::string Execute() override = 0;
    bool ExecuteAsBool() override;
    std::string ExecuteAndReadValue() override;

    // The text a 32-bit float parameter is sent as.
    static std::string FloatToParam(float AValue);

protected:
    // The URL of the call: UrlAPI + token + "/" + method, nothing escaped or appended.
    std::string RequestUrl() const { return FUrlAPI + FToken + "/" + FMethod; }
    // The error path: the error hook when there is one, otherwise the exception is raised.
    void DoHaveException(std::exception_ptr AException);
    // The same exception, with the token taken out of its message.
    std::exception_ptr WithoutToken(std::exception_ptr AException) const;
    IcuMultipartFormData& Form();
    // Runs an adding step; when an exception leaves it the call is abandoned, so the form is
    // emptied: the next call must not carry parameters of this one.
    template <class F>
    ItdRequestAPI& Adding(F&& AStep);

    TtdOnSendRequest FOnSend;
    TtdResponseReader FDataExtractor;
    TtdOnReceiveResponse FOnReceive;
    std::string FToken;
    std::string FMethod;
    TtdOnRequestError FOnError;
    std::shared_ptr<IcuMultipartFormData> FFormData;
    std::shared_ptr<IcuHttpClient> FHttpCore;
    bool FHaveFields;
    std::string FUrlAPI;
};

class TtdCoreApi : public TtdCoreApiBase {
public:
    std::string Execute() override;

protected:
    std::string DoGet();
    std::string DoPost();
};

// The four hooks a facade installs on its request. They report through the logger that ALogger
// answers at the time of each call (none: nothing is logged) and raise the facade's events through
// the callbacks given.
class TtdStandardHooks {
public:
    using LoggerSource = std::function<std::shared_ptr<ILogger>()>;

    // The reply envelope: the JSON text of "result"; empty for an empty reply, an HTML page or an
    // unreadable one; for "ok" false, logs Error "%d - %S" with error_code and description and
    // answers empty.
    static TtdResponseReader ResponseReader(LoggerSource ALogger);
    // Calls AOnDisconect with the five characters after the first "(" of the message when they are
    // "12007", "12002" or "12030"; then logs Error "TTelegramRequestAPI" with the exception.
    static TtdOnRequestError ErrorHook(LoggerSource ALogger,
                                       std::function<void(const std::string& AErrorCode)> AOnDisconect);
    static TtdOnReceiveResponse ReceiveHook(std::function<void(const std::string& AData)> AOnReceiveRawData);
    static TtdOnSendRequest SendHook(std::function<void(const std::string& AUrl, const std::string& AData)> AOnSendData);
};
