#include "HttpSeam.Curl.Transport.h"

#include "HttpSeam.SystemNet.Multipart.h"

#include <curl/curl.h>

namespace {

int ClassifyCurlError(CURLcode ACode)
{
    switch (ACode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return cuerror::kNameNotResolved;
    case CURLE_OPERATION_TIMEDOUT:
        return cuerror::kTimeout;
    case CURLE_COULDNT_CONNECT:
        return cuerror::kCannotConnect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return cuerror::kConnectionError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return cuerror::kSecureFailure;
    case CURLE_URL_MALFORMAT:
        return cuerror::kInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return cuerror::kUnrecognizedScheme;
    case CURLE_WEIRD_SERVER_REPLY:
        return cuerror::kInvalidServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return cuerror::kRedirectFailed;
    case CURLE_ABORTED_BY_CALLBACK:
        return cuerror::kCancelled;
    default:
        return cuerror::kInternal;
    }
}

// What one transfer's callbacks share: where the reply goes, its cap, and the cancel counter.
struct TransferState {
    TcuRawResponse Raw;
    std::size_t MaxReplySize = 0;
    bool TooLarge = false;
    const std::atomic<std::uint64_t>* Cancelled = nullptr;
    std::uint64_t CancelledAtStart = 0;
};

// The body arrives decoded; refusing a chunk (returning less than given) ends the transfer, so
// nothing past the cap is ever kept.
std::size_t WriteBody(char* AData, std::size_t ASize, std::size_t ACount, void* AUser)
{
    auto* state = static_cast<TransferState*>(AUser);
    const std::size_t size = ASize * ACount;
    if (state->Raw.Body.size() + size > state->MaxReplySize) {
        state->TooLarge = true;
        return 0;
    }
    state->Raw.Body.append(AData, size);
    return size;
}

std::size_t WriteHeader(char* AData, std::size_t ASize, std::size_t ACount, void* AUser)
{
    cuhttp::AddHeadLine(static_cast<TransferState*>(AUser)->Raw, std::string(AData, ASize * ACount));
    return ASize * ACount;
}

// Called often while data moves and about once a second while nothing does.
int OnProgress(void* AUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* state = static_cast<const TransferState*>(AUser);
    return state->Cancelled->load() != state->CancelledAtStart ? 1 : 0;
}

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

class TcuHttpTransportCurl::Handle {
public:
    Handle() : FCurl(curl_easy_init())
    {
        if (!FCurl)
            throw ENetHTTPClientException(cuerror::kInternal,
                                          "Error sending data: (12004) An internal error occurred");
    }
    ~Handle() { curl_easy_cleanup(FCurl); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    CURL* get() const { return FCurl; }

private:
    CURL* FCurl;
};

TcuHttpTransportCurl::TcuHttpTransportCurl()
{
    GlobalInit();
}

TcuHttpTransportCurl::~TcuHttpTransportCurl() = default;

void TcuHttpTransportCurl::CancelTransfers()
{
    ++FCancelled;
}

std::unique_ptr<TcuHttpTransportCurl::Handle> TcuHttpTransportCurl::Acquire()
{
    {
        std::lock_guard lock(FLock);
        if (!FIdle.empty()) {
            auto handle = std::move(FIdle.back());
            FIdle.pop_back();
            return handle;
        }
    }
    return std::make_unique<Handle>();
}

void TcuHttpTransportCurl::Release(std::unique_ptr<Handle> AHandle)
{
    // A few idle handles are enough for the threads that share a client.
    constexpr std::size_t kMaxIdle = 4;
    std::lock_guard lock(FLock);
    if (FIdle.size() < kMaxIdle)
        FIdle.push_back(std::move(AHandle));
}

std::shared_ptr<IcuHttpResponse> TcuHttpTransportCurl::Perform(const TcuTransfer& ATransfer)
{
    const TcuTransferLimits& limits = ATransfer.Limits;
    std::unique_ptr<Handle> handle = Acquire();
    CURL* curl = handle->get();
    // Reset keeps the handle's live connections, so the next request to the same host reuses one.
    curl_easy_reset(curl);

    TransferState state;
    state.MaxReplySize = limits.MaxReplySize;
    state.Cancelled = &FCancelled;
    state.CancelledAtStart = FCancelled.load();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, ATransfer.Url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.ConnectTimeout.count()));
    // No byte moved in either direction for the stall time: give up.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.StallTimeout.count()));
    // However the bytes trickle in, the whole call ends at its deadline.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.Deadline.count()));
    // A declared length past the cap is refused before the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.MaxReplySize));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    const TcuProxy& proxy = ATransfer.Proxy;
    if (!proxy.FHost.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.FHost.c_str());
        if (proxy.FPort > 0)
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.FPort));
        if (!proxy.FUserName.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.FUserName.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.FPassword.c_str());
        }
    }

    struct curl_slist* headers = nullptr;
    std::string contentType;
    if (ATransfer.Form) {
        const std::string& body = ATransfer.Form->Body();
        contentType = "Content-Type: " + ATransfer.Form->MimeTypeHeader();
        headers = curl_slist_append(headers, contentType.c_str());
        // No "Expect: 100-continue" round trip before large bodies.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const auto started = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(curl);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    if (rc != CURLE_OK) {
        // A handle whose transfer failed may hold a broken connection: let it go.
        handle.reset();
        if (state.TooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            cuhttp::RaiseReplyTooLarge(limits.MaxReplySize, ATransfer.Url);
        // The stall limit and the connect limit time out too; only the whole call's time tells
        // the deadline apart (curl's own clock may stop a hair before ours).
        if (rc == CURLE_OPERATION_TIMEDOUT && elapsed + std::chrono::milliseconds(100) >= limits.Deadline)
            cuhttp::RaiseDeadlinePassed(limits.Deadline, ATransfer.Url);
        const int code = ClassifyCurlError(rc);
        cuhttp::RaiseTransportError(code, cuhttp::ErrorText(code),
                                    errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc), ATransfer.Url);
    }
    Release(std::move(handle));

    TcuRawResponse raw = std::move(state.Raw);
    raw.StatusCode = static_cast<int>(status);
    if (raw.StatusText.empty())
        raw.StatusText = cuhttp::StandardReason(raw.StatusCode);
    return std::make_shared<TcuHttpResponce>(std::move(raw));
}
