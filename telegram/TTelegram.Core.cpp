#include "TTelegram.Core.h"

#include "HttpSeam.Redact.h"
#include "TTelegram.BaseJson.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Types.FileToSend.h"
#include "TTelegram.Utils.Json.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

// ---------------------------------------------------------------------------------------------
// TtdCoreApiBase

TtdCoreApiBase::TtdCoreApiBase() : FHaveFields(false) {}

void TtdCoreApiBase::SetHttpCore(std::shared_ptr<IcuHttpClient> Value)
{
    FHttpCore = std::move(Value);
    if (FHttpCore)
        FFormData = FHttpCore->CreateMultipartFormData();
}

ItdRequestAPI& TtdCoreApiBase::SetToken(const std::string& AToken)
{
    FToken = AToken;
    return *this;
}

ItdRequestAPI& TtdCoreApiBase::SetMethod(const std::string& AMethod)
{
    FMethod = AMethod;
    return *this;
}

IcuMultipartFormData& TtdCoreApiBase::Form()
{
    if (!FFormData)
        throw Exception("TtdCoreApi: no HTTP client assigned");
    return *FFormData;
}

template <class F>
ItdRequestAPI& TtdCoreApiBase::Adding(F&& AStep)
{
    try {
        AStep();
    } catch (...) {
        if (FHttpCore)
            ClearParameters();
        throw;
    }
    return *this;
}

ItdRequestAPI& TtdCoreApiBase::AddRawField(const std::string& AField, const std::string& AValue)
{
    return Adding([&] {
        Form().AddField(AField, AValue);
        FHaveFields = true;
    });
}

ItdRequestAPI& TtdCoreApiBase::AddRawFile(const std::string& AFieldName, const std::string& AFileName)
{
    return Adding([&] {
        Form().AddFile(AFieldName, AFileName);
        FHaveFields = true;
    });
}

ItdRequestAPI& TtdCoreApiBase::AddRawStream(const std::string& AFieldName, std::istream& Data,
                                            const std::string& AFileName)
{
    return Adding([&] {
        Form().AddStream(AFieldName, Data, AFileName);
        FHaveFields = true;
    });
}

ItdRequestAPI& TtdCoreApiBase::ClearParameters()
{
    if (!FHttpCore)
        throw Exception("TtdCoreApi: no HTTP client assigned");
    FFormData = FHttpCore->CreateMultipartFormData();
    FHaveFields = false;
    return *this;
}

std::exception_ptr TtdCoreApiBase::WithoutToken(std::exception_ptr AException) const
{
    const std::string message = ExceptionMessage(AException);
    if (FToken.empty() || message.find(FToken) == std::string::npos)
        return AException;
    const std::string clean = RedactToken(message, FToken);
    try {
        std::rethrow_exception(AException);
    } catch (const ENetHTTPClientException& e) {
        return std::make_exception_ptr(ENetHTTPClientException(e.ErrorCode(), clean));
    } catch (...) {
        return std::make_exception_ptr(Exception(clean));
    }
}

void TtdCoreApiBase::DoHaveException(std::exception_ptr AException)
{
    if (FOnError) {
        FOnError(AException);
        return;
    }
    std::rethrow_exception(AException);
}

// The text form of every parameter: refuse an unset required value, leave out a default one.
ItdRequestAPI& TtdCoreApiBase::AddParameter(const std::string& AKey, const std::string& AValue,
                                            const std::string& ADefaultValue, bool ARequired)
{
    return Adding([&] {
        if (ARequired && (AValue == ADefaultValue || AValue.empty()))
            DoHaveException(std::make_exception_ptr(Exception(kRequiredParameterMessage)));
        if (AValue != ADefaultValue)
            AddRawField(AKey, AValue);
    });
}

ItdRequestAPI& TtdCoreApiBase::AddParameter(const std::string& AKey, std::int64_t AValue,
                                            std::int64_t ADefaultValue, bool ARequired)
{
    return AddParameter(AKey, std::to_string(AValue), std::to_string(ADefaultValue), ARequired);
}

ItdRequestAPI& TtdCoreApiBase::AddParameter(const std::string& AKey, TDateTime AValue, TDateTime ADefaultValue,
                                            bool ARequired)
{
    return AddParameter(AKey, std::to_string(AValue.ToUnixLocal()), std::to_string(ADefaultValue.ToUnixLocal()),
                        ARequired);
}

ItdRequestAPI& TtdCoreApiBase::AddParameter(const std::string& AKey, const TtdUserLink& AValue,
                                            const TtdUserLink& ADefaultValue, bool ARequired)
{
    return AddParameter(AKey, AValue.ToString(), ADefaultValue.ToString(), ARequired);
}

ItdRequestAPI& TtdCoreApiBase::AddParameter(const std::string& AKey, const IJsonWritable* AValue,
                                            const IJsonWritable* ADefaultValue, bool ARequired)
{
    return AddParameter(AKey, TJsonUtils::ObjectToJString(AValue), TJsonUtils::ObjectToJString(ADefaultValue),
                        ARequired);
}

ItdRequestAPI& TtdCoreApiBase::AddParameter(const std::string& AKey, bool AValue, bool ADefaultValue,
                                            bool ARequired)
{
    return AddParameter(AKey, std::string(AValue ? "true" : "false"), std::string(ADefaultValue ? "true" : "false"),
                        ARequired);
}

ItdRequestAPI& TtdCoreApiBase::AddParameter(const std::string& AKey, float AValue, float ADefaultValue,
                                            bool ARequired)
{
    return AddParameter(AKey, FloatToParam(AValue), FloatToParam(ADefaultValue), ARequired);
}

ItdRequestAPI& TtdCoreApiBase::AddParameter(const std::string& AKey, std::shared_ptr<TtdFileToSend> AValue,
                                            std::shared_ptr<TtdFileToSend> ADefaultValue, bool ARequired)
{
    // The request owns both objects for the call: they are let go whatever happens.
    const std::shared_ptr<TtdFileToSend> value = std::move(AValue);
    const std::shared_ptr<TtdFileToSend> defaultValue = std::move(ADefaultValue);
    return Adding([&] {
        if (ARequired && (!value || value == defaultValue || (value->Data.empty() && !value->Content)))
            DoHaveException(std::make_exception_ptr(Exception(kRequiredParameterMessage)));
        if (!value)
            return;
        switch (value->Tag) {
        case TtdFileToSendTag::ID:
        case TtdFileToSendTag::FromURL:
            AddParameter(AKey, value->Data, std::string(), ARequired);
            break;
        case TtdFileToSendTag::FromFile:
            AddRawFile(AKey, value->Data);
            break;
        case TtdFileToSendTag::FromStream:
            if (!value->Content)
                throw EStreamError("Stream not assigned!");
            AddRawStream(AKey, *value->Content, value->Data);
            break;
        default:
            throw Exception(kUnknownFileTagMessage);
        }
    });
}

// Fifteen significant digits of the value widened to double, in the general form: fixed notation
// from 1E-5 up to 15 integer digits, scientific ("1.5E-6", "1E20") beyond; no trailing zeros.
std::string TtdCoreApiBase::FloatToParam(float AValue)
{
    const double value = AValue;
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value); // d.dddddddddddddde[+-]XX
    const std::string text = buffer;
    const bool negative = text[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t ePos = text.find('e');
    std::string digits = text.substr(start, 1) + text.substr(start + 2, ePos - start - 2);
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string result = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        result += digits.substr(0, 1);
        if (digits.size() > 1)
            result += "." + digits.substr(1);
        result += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        result += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits)
            result += digits + std::string(intDigits - digits.size(), '0');
        else
            result += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
    return result;
}

bool TtdCoreApiBase::ExecuteAsBool()
{
    const auto parsed = tdjson::TryParse(Execute());
    return parsed && parsed->is_boolean() && parsed->get<bool>();
}

std::string TtdCoreApiBase::ExecuteAndReadValue()
{
    const auto parsed = tdjson::TryParse(Execute());
    if (!parsed || parsed->is_null())
        return {};
    if (parsed->is_string())
        return parsed->get<std::string>();
    if (parsed->is_boolean())
        return parsed->get<bool>() ? "true" : "false";
    if (parsed->is_number())
        return parsed->dump();
    return tdjson::WriteEscaped(*parsed);
}

// ---------------------------------------------------------------------------------------------
// TtdCoreApi

namespace {

// The Bot API answers every call with a JSON object, a refusal too. Anything else (an empty body,
// the error page of a proxy on the way, plain text, a reply cut short or garbled) means the call failed
// before reaching it or on the way back: that is raised, so it takes the error path and is seen,
// instead of passing for an empty result (a reply "sent" that never was, a poll that finds nothing).
std::string EnvelopeOf(IcuHttpResponse& AResponse)
{
    std::string body = AResponse.ContentAsString();
    const auto first = body.find_first_not_of(" \t\r\n");
    const auto last = body.find_last_not_of(" \t\r\n");
    if (first != std::string::npos && body[first] == '{' && body[last] == '}') {
        // Text that is not UTF-8 (a broken name) is read as U+FFFD; a body that still does not
        // parse is as unusable as an HTML page, and a poll would get it again every second.
        tdjson::RepairText(body);
        if (tdjson::IsReadable(body))
            return body;
    }

    std::string message = "Resposta inválida da API do Telegram: HTTP " + std::to_string(AResponse.StatusCode());
    if (const std::string reason = AResponse.StatusText(); !reason.empty())
        message += " " + reason;
    if (first == std::string::npos) {
        message += " (sem conteúdo)";
    } else {
        // A short sample on one line, cut on a character boundary.
        std::size_t end = std::min(body.size(), first + 80);
        while (end < body.size() && end > first && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80)
            --end;
        std::string sample = body.substr(first, end - first);
        for (char& c : sample)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        message += " (" + sample + (end < body.size() ? "..." : "") + ")";
    }
    throw Exception(message);
}

// Flood control: the Bot API refuses a call with 429 and tells in parameters.retry_after how many
// seconds to wait before repeating it. A refused call was not carried out, so repeating it sends
// nothing twice: short waits are waited out here and the call sent again, up to kMaxFloodWait in
// all; past that the refusal goes on to the reader like any other. The wait holds the calling
// thread, as a slow answer would. A refused poll is not waited out: it loses nothing (its updates
// come again) and the poller has its own way to try again, while a refused reply would be lost.
constexpr std::chrono::seconds kMaxFloodWait{30};

std::optional<std::chrono::seconds> FloodWait(const std::string& ABody)
{
    if (ABody.find("retry_after") == std::string::npos)
        return std::nullopt;
    const auto parsed = tdjson::TryParse(ABody);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto code = parsed->find("error_code");
    const auto parameters = parsed->find("parameters");
    if (code == parsed->end() || !code->is_number_integer() || code->get<std::int64_t>() != 429
        || parameters == parsed->end() || !parameters->is_object())
        return std::nullopt;
    const auto seconds = parameters->find("retry_after");
    if (seconds == parameters->end() || !seconds->is_number_integer() || seconds->get<std::int64_t>() < 0)
        return std::nullopt;
    return std::chrono::seconds(std::min<std::int64_t>(seconds->get<std::int64_t>(), kMaxFloodWait.count() + 1));
}

// The wait is broken off when the bot stops (the client's pauses are cancelled): the call then
// fails as a transfer broken off would.
template <class Send>
std::string WaitOutFloodControl(IcuHttpClient& AClient, const std::string& AMethod, std::string AResult,
                                Send&& ASendAgain)
{
    if (AMethod == "getUpdates")
        return AResult;
    std::chrono::seconds waited{0};
    while (const auto wait = FloodWait(AResult)) {
        if (waited + *wait > kMaxFloodWait)
            break;
        if (!AClient.PauseBetweenCalls(*wait))
            throw ENetHTTPClientException(cuerror::kCancelled, "Error sending data: (12017) The operation was canceled "
                                                               "(flood-control wait broken off)");
        waited += *wait;
        AResult = ASendAgain();
    }
    return AResult;
}

} // namespace

std::string TtdCoreApi::DoGet()
{
    if (!FHttpCore)
        throw Exception("TtdCoreApi: no HTTP client assigned");
    return EnvelopeOf(*FHttpCore->Get(RequestUrl()));
}

std::string TtdCoreApi::DoPost()
{
    if (!FHttpCore)
        throw Exception("TtdCoreApi: no HTTP client assigned");
    return EnvelopeOf(*FHttpCore->Post(RequestUrl(), FFormData));
}

std::string TtdCoreApi::Execute()
{
    if (FOnSend) {
        std::string body;
        if (FFormData) {
            std::istream& stream = FFormData->GetStream();
            body.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }
        FOnSend(RedactToken(RequestUrl(), FToken), RedactToken(body, FToken));
    }

    std::string result;
    try {
        if (FHaveFields) {
            // The form is emptied after every POST, a failed one too, so the next call starts clean.
            try {
                result = WaitOutFloodControl(*FHttpCore, FMethod, DoPost(), [this] { return DoPost(); });
            } catch (...) {
                ClearParameters();
                throw;
            }
            ClearParameters();
        } else {
            result = WaitOutFloodControl(*FHttpCore, FMethod, DoGet(), [this] { return DoGet(); });
        }
    } catch (const std::exception&) {
        result.clear();
        DoHaveException(WithoutToken(std::current_exception()));
    }

    if (!result.empty()) {
        if (FOnReceive)
            FOnReceive(result);
        if (FDataExtractor)
            result = FDataExtractor(result);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// TtdStandardHooks

TtdResponseReader TtdStandardHooks::ResponseReader(LoggerSource ALogger)
{
    return [ALogger = std::move(ALogger)](const std::string& AInput) -> std::string {
        if (AInput.empty() || AInput.starts_with("<html"))
            return {};
        const auto parsed = tdjson::TryParse(AInput);
        if (!parsed || !parsed->is_object())
            return {};
        const auto ok = parsed->find("ok");
        if (ok != parsed->end() && ok->is_boolean() && !ok->get<bool>()) {
            std::int64_t code = 0;
            std::string description;
            if (const auto it = parsed->find("error_code"); it != parsed->end())
                tdjson::ToInt64(*it, code);
            if (const auto it = parsed->find("description"); it != parsed->end())
                tdjson::ToText(*it, description);
            if (const auto logger = ALogger ? ALogger() : nullptr)
                logger->Error("%d - %S", {code, description});
            return {};
        }
        const auto result = parsed->find("result");
        return result == parsed->end() ? std::string() : tdjson::WriteEscaped(*result);
    };
}

TtdOnRequestError TtdStandardHooks::ErrorHook(LoggerSource ALogger,
                                              std::function<void(const std::string& AErrorCode)> AOnDisconect)
{
    return [ALogger = std::move(ALogger), AOnDisconect = std::move(AOnDisconect)](std::exception_ptr AException) {
        if (AException) {
            const std::string message = ExceptionMessage(AException);
            const std::size_t open = message.find('(');
            const std::string code =
                open == std::string::npos ? message.substr(0, 5) : message.substr(open + 1, 5);
            if ((code == "12007" || code == "12002" || code == "12030") && AOnDisconect)
                AOnDisconect(code);
        }
        if (const auto logger = ALogger ? ALogger() : nullptr)
            logger->Error("TTelegramRequestAPI", AException);
    };
}

TtdOnReceiveResponse TtdStandardHooks::ReceiveHook(std::function<void(const std::string& AData)> AOnReceiveRawData)
{
    return [AOnReceiveRawData = std::move(AOnReceiveRawData)](const std::string& AData) {
        if (AOnReceiveRawData)
            AOnReceiveRawData(AData);
    };
}

TtdOnSendRequest TtdStandardHooks::SendHook(
    std::function<void(const std::string& AUrl, const std::string& AData)> AOnSendData)
{
    return [AOnSendData = std::move(AOnSendData)](const std::string& AUrl, const std::string& AData) {
        if (AOnSendData)
            AOnSendData(AUrl, AData);
    };
}
