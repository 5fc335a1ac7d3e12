/*
 * Implements the half of the HTTP client that does not depend on the transport. Setters are
 * guarded by one mutex, and a pause can be cut short by a stop. Get and Post turn a URL and an
 * optional form into a TcuTransfer through Prepare, then hand it to the transport's Perform.
 * Prepare copies the proxy and limits under FSettingsLock, so a setting changed during a call only
 * affects later requests. The cuhttp helpers give both transports the same error wording: each
 * Raise function builds "Error sending data: (N) text" and throws ENetHTTPClientException with the
 * URL's token redacted.
 */
#include "HttpSeam.TransportBase.h"

#include "HttpSeam.Redact.h"
#include "HttpSeam.SystemNet.Multipart.h"

#include <algorithm>
#include <cctype>

// ---------------------------------------------------------------------------------------------
// TcuHttpTransportBase

TcuProxy TcuHttpTransportBase::GetProxy()
{
    // Returns a copy taken under the lock, so a caller never sees a proxy that SetProxy on another
    // thread has only half written.
    std::lock_guard lock(FSettingsLock);
    return FProxy;
}

void TcuHttpTransportBase::SetProxy(const TcuProxy& AProxy)
{
    std::lock_guard lock(FSettingsLock);
    FProxy = AProxy;
}

void TcuHttpTransportBase::SetConnectTimeout(std::chrono::milliseconds AValue)
{
    std::lock_guard lock(FSettingsLock);
    FLimits.ConnectTimeout = AValue;
}

void TcuHttpTransportBase::SetStallTimeout(std::chrono::seconds AValue)
{
    std::lock_guard lock(FSettingsLock);
    FLimits.StallTimeout = AValue;
}

void TcuHttpTransportBase::SetDeadlines(std::chrono::milliseconds AWithoutFile, std::chrono::milliseconds AWithFile)
{
    std::lock_guard lock(FSettingsLock);
    FLimits.Deadline = AWithoutFile;
    FDeadlineWithFile = AWithFile;
}

void TcuHttpTransportBase::SetMaxReplySize(std::size_t ABytes)
{
    std::lock_guard lock(FSettingsLock);
    FLimits.MaxReplySize = ABytes;
}

void TcuHttpTransportBase::BreakPauses(bool AOn)
{
    {
        // The flag changes under FPauseLock, so a waiter checking its predicate cannot miss it;
        // the notify follows once the lock is released.
        std::lock_guard lock(FPauseLock);
        FPausesBroken = AOn;
    }
    FPauseWake.notify_all();
}

bool TcuHttpTransportBase::PauseBetweenCalls(std::chrono::milliseconds AFor)
{
    std::unique_lock lock(FPauseLock);
    // wait_for with a predicate returns true as soon as FPausesBroken is set, or at once if it was
    // already set, and false only when AFor ran out with the flag clear. The negation turns a full
    // pause into true and a broken one into false. Example: BreakPauses(true) 2 s into a 30 s
    // pause ends it there with false.
    return !FPauseWake.wait_for(lock, AFor, [&] { return FPausesBroken; });
}

std::shared_ptr<IcuHttpClient> TcuHttpTransportBase::CreateLongPollClient(std::chrono::seconds AStallTimeout)
{
    // Only the proxy and the stall limit are carried over. The connect timeout, both deadlines and
    // the reply cap of the new client stay at their defaults, not this client's values.
    std::shared_ptr<TcuHttpTransportBase> client = NewClient();
    client->SetProxy(GetProxy());
    client->SetStallTimeout(AStallTimeout);
    return client;
}

std::shared_ptr<IcuMultipartFormData> TcuHttpTransportBase::CreateMultipartFormData()
{
    return std::make_shared<TcuMultipartFormDataSysNet>();
}

bool TcuHttpTransportBase::CarriesFile(const std::string& AURL, const TcuMultipartBuilder* AForm)
{
    // A form decides by itself whether it carries a file; the URL is only looked at for a GET.
    if (AForm)
        return AForm->HasFile();
    // A download: ".../file/bot<token>/<path>", the query left out.
    const std::string path = AURL.substr(0, AURL.find_first_of("?#"));
    return path.find("/file/bot") != std::string::npos;
}

TcuTransfer TcuHttpTransportBase::Prepare(const std::string& AURL, TcuMultipartBuilder* AForm)
{
    TcuTransfer transfer;
    transfer.Url = AURL;
    transfer.Form = AForm;
    // Url and Form need no lock; proxy and limits are read together under it, so one request never
    // mixes old and new settings.
    std::lock_guard lock(FSettingsLock);
    transfer.Proxy = FProxy;
    transfer.Limits = FLimits;
    // Only Deadline is switched; the connect, stall and size limits are the same for calls with
    // and without a file.
    if (CarriesFile(AURL, AForm))
        transfer.Limits.Deadline = FDeadlineWithFile;
    return transfer;
}

std::shared_ptr<IcuHttpResponse> TcuHttpTransportBase::Get(const std::string& AURL)
{
    return Perform(Prepare(AURL, nullptr));
}

std::shared_ptr<IcuHttpResponse> TcuHttpTransportBase::Post(const std::string& AURL,
                                                         const std::shared_ptr<IcuMultipartFormData>& ASource)
{
    // dynamic_cast of a null pointer also yields null, so an empty ASource takes the same throw.
    // The builder passed on belongs to ASource, which the caller holds for the whole call.
    auto* form = dynamic_cast<TcuMultipartFormDataSysNet*>(ASource.get());
    if (!form)
        throw EcuInvalidCast();
    return Perform(Prepare(AURL, &form->GetCore()));
}

// ---------------------------------------------------------------------------------------------
// Shared wording

namespace cuhttp {

// Each char goes through unsigned char before tolower, since a negative char (bytes above 0x7F)
// passed to tolower is undefined behaviour.
std::string ToLower(std::string AText)
{
    std::transform(AText.begin(), AText.end(), AText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return AText;
}

// Strips spaces, tabs, CR and LF from both ends. Empty or all-whitespace text gives "" because
// find_first_not_of returns npos. Example: "  gzip\r" gives "gzip".
std::string Trim(const std::string& AText)
{
    const auto first = AText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = AText.find_last_not_of(" \t\r\n");
    return AText.substr(first, last - first + 1);
}

// An unlisted code gets the same text as kInternal, so the message part is never empty.
std::string ErrorText(int ACode)
{
    switch (ACode) {
    case cuerror::kTimeout: return "The operation timed out";
    case cuerror::kInternal: return "An internal error occurred";
    case cuerror::kInvalidUrl: return "The URL is invalid";
    case cuerror::kUnrecognizedScheme: return "The URL does not use a recognized protocol";
    case cuerror::kNameNotResolved: return "The server name or address could not be resolved";
    case cuerror::kCancelled: return "The operation was canceled";
    case cuerror::kCannotConnect: return "A connection with the server could not be established";
    case cuerror::kConnectionError: return "The connection with the server was terminated abnormally";
    case cuerror::kInvalidServerResponse: return "The server returned an invalid or unrecognized response";
    case cuerror::kRedirectFailed: return "The redirection failed";
    case cuerror::kSecureFailure: return "A security error occurred";
    default: return "An internal error occurred";
    }
}

// Returns "" for any status not listed here, and the caller then keeps an empty reason phrase.
std::string StandardReason(int AStatus)
{
    switch (AStatus) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
    }
}

void AddHeadLine(TcuRawResponse& AResponse, const std::string& ARawLine)
{
    const std::string line = Trim(ARawLine);
    // rfind at position 0 is a prefix test. A status line wipes the headers and text gathered so
    // far, so only the last head remains. Example: "HTTP/1.1 404 Not Found" has its second space
    // after 404, so StatusText becomes "Not Found". "HTTP/2 200" has no second space, so
    // StatusText stays empty.
    if (line.rfind("HTTP/", 0) == 0) {
        AResponse.Headers.clear();
        AResponse.StatusText.clear();
        const auto firstSpace = line.find(' ');
        if (firstSpace != std::string::npos) {
            const auto secondSpace = line.find(' ', firstSpace + 1);
            if (secondSpace != std::string::npos)
                AResponse.StatusText = Trim(line.substr(secondSpace + 1));
        }
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        // Header names are lower-cased so that lookups such as "content-length" match whatever
        // case the server used. Lines without a colon, such as the blank line that ends a head,
        // are ignored.
        AResponse.Headers.emplace(ToLower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    }
}

void RaiseTransportError(int ACode, const std::string& AText, const std::string& ADetail, const std::string& AURL)
{
    // Example: code kTimeout with no detail gives "Error sending data: (12002) The operation timed
    // out".
    std::string message = "Error sending data: (" + std::to_string(ACode) + ") " + AText;
    if (!ADetail.empty())
        message += " (" + ADetail + ")";
    // The whole finished message, detail included, goes through RedactUrlToken with the URL.
    throw ENetHTTPClientException(ACode, RedactUrlToken(message, AURL));
}

void RaiseDeadlinePassed(std::chrono::milliseconds ADeadline, const std::string& AURL)
{
    const auto ms = ADeadline.count();
    // Whole seconds are printed as seconds, anything else as milliseconds: 120000 gives "120 s",
    // 600000 gives "600 s", 1500 gives "1500 ms".
    const std::string span = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    RaiseTransportError(cuerror::kTimeout, ErrorText(cuerror::kTimeout) + ": the deadline of " + span +
                                               " for the whole request passed",
                        {}, AURL);
}

void RaiseReplyTooLarge(std::size_t ALimit, const std::string& AURL)
{
    // Reported under kConnectionError rather than a number of its own, and with no detail part.
    RaiseTransportError(cuerror::kConnectionError,
                        "The reply is larger than " + std::to_string(ALimit) + " bytes", {}, AURL);
}

} // namespace cuhttp
