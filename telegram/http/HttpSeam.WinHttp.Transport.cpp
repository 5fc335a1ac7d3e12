/*
 * Implements TcuHttpTransportWinHttp, the WinHTTP transport, which runs each request on the
 * caller's thread. A watcher thread closes a request handle when its whole-call deadline passes or
 * no progress was seen within the stall limit, and CancelTransfers closes every open one. Perform
 * marks progress after sending, after the head and after each read; its fail path reads through
 * Unregister how the handle was closed, so a deadline, a stall or a cancel is reported as such. A
 * request with a proxy uses a session that SessionFor opened for that proxy; SessionFor keeps the
 * current one and retires replaced ones until the destructor. When WinHTTP does not decode bodies
 * itself, compressed bodies are requested anyway and inflated with zlib after the length checks.
 */
#include "HttpSeam.WinHttp.Transport.h"

#include "HttpSeam.SystemNet.Multipart.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winhttp.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

// Newer than some SDK headers (Windows 8.1).
#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif
#ifndef WINHTTP_OPTION_DECOMPRESSION
#define WINHTTP_OPTION_DECOMPRESSION 118
#endif
#ifndef WINHTTP_DECOMPRESSION_FLAG_ALL
#define WINHTTP_DECOMPRESSION_FLAG_ALL 0x00000003
#endif

namespace {

// Converts UTF-8 to UTF-16 by measuring with a null output first, then converting into a string of
// exactly that size. Empty input returns early because a zero length makes the conversion fail.
std::wstring Widen(const std::string& AText)
{
    if (AText.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), result.data(), size);
    return result;
}

// The reverse of Widen, with the same two-pass measure-then-fill.
std::string Narrow(const std::wstring& AText)
{
    if (AText.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// The system's text of a WinHTTP error number, for numbers the seam has no text of its own for.
std::string SystemErrorText(DWORD ACode)
{
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM;
    // FROM_HMODULE with FROM_SYSTEM looks in winhttp.dll's message table and in the system's.
    // ALLOCATE_BUFFER makes FormatMessageW allocate the text and store its pointer through
    // &buffer.
    const DWORD length = FormatMessageW(flags, GetModuleHandleW(L"winhttp.dll"), ACode, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length && buffer)
        text = cuhttp::Trim(Narrow(std::wstring(buffer, length)));
    // Runs whether or not a message was found; the allocated buffer is the caller's to free.
    LocalFree(buffer);
    return text.empty() ? "Error " + std::to_string(ACode) : text;
}

// WinHTTP's own numbers are the seam's; anything else (a closed handle, a system error) is
// reported as an internal error with the system's text.
[[noreturn]] void RaiseWinHttpError(DWORD ACode, const std::string& AURL)
{
    // Every listed case, including the socket numbers below, runs into a raise that never returns,
    // so none falls through to the next label.
    switch (ACode) {
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_INTERNAL_ERROR:
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_OPERATION_CANCELLED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_REDIRECT_FAILED:
    case ERROR_WINHTTP_SECURE_FAILURE:
        cuhttp::RaiseTransportError(static_cast<int>(ACode), cuhttp::ErrorText(static_cast<int>(ACode)), {}, AURL);
    // Some WinHTTP implementations (Wine's among them) pass the socket's own error through: read it
    // as the WinHTTP error it stands for, so the disconnect hook sees the usual numbers.
    case 10060: // WSAETIMEDOUT
        cuhttp::RaiseTransportError(cuerror::kTimeout, cuhttp::ErrorText(cuerror::kTimeout), {}, AURL);
    case 10061: // WSAECONNREFUSED
        cuhttp::RaiseTransportError(cuerror::kCannotConnect, cuhttp::ErrorText(cuerror::kCannotConnect), {}, AURL);
    case 10053: // WSAECONNABORTED
    case 10054: // WSAECONNRESET
        cuhttp::RaiseTransportError(cuerror::kConnectionError, cuhttp::ErrorText(cuerror::kConnectionError), {}, AURL);
    default:
        // Other WinHTTP-range numbers keep their number with the system's text; anything else
        // becomes kInternal, with the system's text as detail.
        if (ACode >= WINHTTP_ERROR_BASE && ACode <= WINHTTP_ERROR_LAST)
            cuhttp::RaiseTransportError(static_cast<int>(ACode), SystemErrorText(ACode), {}, AURL);
        cuhttp::RaiseTransportError(cuerror::kInternal, cuhttp::ErrorText(cuerror::kInternal),
                                    SystemErrorText(ACode), AURL);
    }
}

// A header of the reply as text ("" when absent).
std::wstring QueryText(HINTERNET ARequest, DWORD AInfo)
{
    DWORD size = 0;
    // The first call, with no buffer, is expected to fail with ERROR_INSUFFICIENT_BUFFER and the
    // needed size in bytes; any other outcome means the header is absent.
    WinHttpQueryHeaders(ARequest, AInfo, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return {};
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(ARequest, AInfo, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    // On success size excludes the terminating null, so the resize drops that spare slot.
    text.resize(size / sizeof(wchar_t));
    return text;
}

// A gzip, zlib or raw deflate body decoded, for systems whose WinHTTP does not decode (older
// Windows, Wine). False when it is not such a body; ATooLarge when it outgrows AMax.
bool Inflate(const std::string& AInput, std::size_t AMax, std::string& AOutput, bool& ATooLarge)
{
    // Tries two formats in turn: 15+32 lets zlib detect a gzip or zlib header, and -15 reads raw
    // deflate with no header. Each attempt gets a fresh stream and clears AOutput, so a failed
    // first attempt leaves nothing behind.
    for (const int windowBits : {15 + 32, -15}) {
        z_stream stream{};
        // A stream that cannot be initialised ends the whole decode, not just this format.
        if (inflateInit2(&stream, windowBits) != Z_OK)
            return false;
        // next_in is not const in zlib's struct, hence the cast; inflate only reads the input.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AInput.data()));
        stream.avail_in = static_cast<uInt>(AInput.size());
        AOutput.clear();
        char chunk[65536];
        int rc = Z_OK;
        // Each round hands zlib a fresh 64 KiB chunk. Z_OK means more may come. Z_STREAM_END
        // leaves the loop with success; any other error code leaves it with failure.
        while (rc == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            rc = inflate(&stream, Z_NO_FLUSH);
            const std::size_t produced = sizeof chunk - stream.avail_out;
            // The size is checked before appending, so AOutput never grows past AMax. Reaching the
            // cap returns at once without trying the other format. Example: with a 64 MiB cap, a
            // small gzip body that expands further stops at the first chunk that crosses it.
            if (AOutput.size() + produced > AMax) {
                inflateEnd(&stream);
                ATooLarge = true;
                return false;
            }
            AOutput.append(chunk, produced);
            // Z_BUF_ERROR with input left only means the chunk filled up, so the loop goes on.
            // With all input used it means the stream stopped short of its end, and this format
            // fails.
            if (rc == Z_BUF_ERROR && stream.avail_in == 0)
                break;
            if (rc == Z_BUF_ERROR)
                rc = Z_OK;
        }
        inflateEnd(&stream);
        // Only a stream that reached its proper end counts as decoded; otherwise the next format
        // is tried.
        if (rc == Z_STREAM_END)
            return true;
    }
    // Neither format decoded, and ATooLarge stays false, so the caller reports a body that does
    // not decode.
    return false;
}

// Closes the connection handle on every way out of Perform, exceptions included; the request
// handle is left to the FActive entry.
struct InternetHandle {
    HINTERNET Value = nullptr;
    ~InternetHandle()
    {
        if (Value)
            WinHttpCloseHandle(Value);
    }
};

} // namespace

TcuHttpTransportWinHttp::TcuHttpTransportWinHttp()
{
    // The proxy as the machine is set up (Windows 8.1 and later), else as WinHTTP's own setting.
    FSession = WinHttpOpen(L"VarnelTelegram/1.0", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    if (!FSession)
        FSession = WinHttpOpen(L"VarnelTelegram/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0);
    // No URL exists yet, so the exception is built directly instead of through
    // RaiseTransportError.
    if (!FSession)
        throw ENetHTTPClientException(cuerror::kInternal, "Error sending data: (12004) An internal error occurred (" +
                                                              SystemErrorText(GetLastError()) + ")");
    // The watcher starts only once FSession is open, so a throwing constructor never leaves a
    // running thread behind.
    FWatcher = std::thread([this] { Watch(); });
}

TcuHttpTransportWinHttp::~TcuHttpTransportWinHttp()
{
    {
        std::lock_guard lock(FLock);
        // Set under FLock, the lock Watch checks it under, so the notify cannot be lost between
        // Watch's check and its wait.
        FStopping = true;
    }
    FWake.notify_all();
    // The watcher is joined before any session is closed, so it never closes a request whose
    // session is already gone.
    FWatcher.join();
    // Replaced proxy sessions stay open until now, since another Perform may still be using one it
    // got from SessionFor before the replacement.
    for (void* session : FRetiredSessions)
        WinHttpCloseHandle(session);
    if (FProxySession)
        WinHttpCloseHandle(FProxySession);
    WinHttpCloseHandle(FSession);
}

// Without a proxy this gives the constructor's session; with one, a session opened with that proxy
// as its named proxy. Only one proxy session is current, and asking for a different proxy opens a
// new one and retires the old. Returns null when opening fails, leaving WinHttpOpen's error for
// GetLastError.
void* TcuHttpTransportWinHttp::SessionFor(const TcuProxy& AProxy)
{
    // No lock is needed here: FSession is set once in the constructor and never replaced.
    if (AProxy.FHost.empty())
        return FSession;
    std::lock_guard lock(FLock);
    // Equal proxies reuse the current session, so repeated calls through one proxy open no new
    // sessions.
    if (FProxySession && FProxySessionFor == AProxy)
        return FProxySession;
    std::wstring name = Widen(AProxy.FHost);
    // Example: host proxy.local and port 3128 give the name proxy.local:3128; a port of 0 leaves
    // the name bare.
    if (AProxy.FPort > 0)
        name += L":" + std::to_wstring(AProxy.FPort);
    HINTERNET session = WinHttpOpen(L"VarnelTelegram/1.0", WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(),
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    // When opening fails the current proxy session stays in place.
    if (!session)
        return nullptr;
    if (FProxySession)
        FRetiredSessions.push_back(FProxySession);
    FProxySession = session;
    FProxySessionFor = AProxy;
    return session;
}

void TcuHttpTransportWinHttp::CancelTransfers()
{
    std::lock_guard lock(FLock);
    // Closing a handle under FLock makes the WinHTTP call blocked on it in Perform fail, and the
    // Cancelled mark makes fail report kCancelled. Transfers registered later start with EndedBy
    // None and are unaffected.
    for (Active& active : FActive)
        if (!active.Closed) {
            active.EndedBy = Active::Ending::Cancelled;
            active.Closed = true;
            WinHttpCloseHandle(active.Request);
        }
}

std::list<TcuHttpTransportWinHttp::Active>::iterator TcuHttpTransportWinHttp::Register(void* ARequest,
                                                                                 const TcuTransferLimits& ALimits)
{
    std::list<Active>::iterator it;
    {
        std::lock_guard lock(FLock);
        // Inserting into a std::list leaves every other held iterator valid, so concurrent
        // Performs can each keep their own.
        it = FActive.insert(FActive.end(), Active{});
        it->Request = ARequest;
        // Progress starts at registration, so the stall clock also covers connecting and sending.
        // Example: with a 30 s stall limit and a 120 s deadline registered at t, the handle is
        // closed at t+30 s unless Progressed runs first, and at t+120 s regardless.
        it->LastProgress = std::chrono::steady_clock::now();
        it->Deadline = it->LastProgress + ALimits.Deadline;
        it->StallLimit = ALimits.StallTimeout;
    }
    // Wakes the watcher so it can take this entry's limits into its next wait.
    FWake.notify_all();
    return it;
}

void TcuHttpTransportWinHttp::Progressed(std::list<Active>::iterator AActive)
{
    std::lock_guard lock(FLock);
    // Pushes the stall limit forward; Watch sees the change at its next look, at most a quarter
    // second away.
    AActive->LastProgress = std::chrono::steady_clock::now();
}

TcuHttpTransportWinHttp::Active::Ending TcuHttpTransportWinHttp::Unregister(std::list<Active>::iterator AActive)
{
    std::lock_guard lock(FLock);
    // Read under the lock, so it reflects any close made by Watch or CancelTransfers before this
    // point.
    const Active::Ending ending = AActive->EndedBy;
    // Closed here only when nobody else closed it, so each registered handle is closed exactly
    // once.
    if (!AActive->Closed)
        WinHttpCloseHandle(AActive->Request);
    FActive.erase(AActive);
    return ending;
}

void TcuHttpTransportWinHttp::Watch()
{
    std::unique_lock lock(FLock);
    while (!FStopping) {
        const auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::hours(1);
        // Expired entries are marked and closed but left for their Perform to erase; the Closed
        // check skips them on later passes.
        for (Active& active : FActive) {
            if (active.Closed)
                continue;
            const auto stalledAt = active.LastProgress + active.StallLimit;
            if (active.Deadline <= now || stalledAt <= now) {
                // When both limits have passed, the deadline wins the mark, so a call past its
                // deadline always reports the deadline.
                active.EndedBy = active.Deadline <= now ? Active::Ending::Deadline : Active::Ending::Stalled;
                active.Closed = true;
                WinHttpCloseHandle(active.Request);
                continue;
            }
            // A live entry can only bring the next wake earlier, to the nearer of its deadline and
            // its stall point.
            next = std::min({next, active.Deadline, stalledAt});
        }
        // Progress moves the stall limit without waking the watcher: look again at least every
        // quarter second.
        FWake.wait_until(lock, std::min(next, now + std::chrono::milliseconds(250)));
    }
}

// Failures before Register go straight to RaiseWinHttpError. After it, every failure passes
// through fail, or through Finish before a raise, so the handle is always released and the ending
// read.
std::shared_ptr<IcuHttpResponse> TcuHttpTransportWinHttp::Perform(const TcuTransfer& ATransfer)
{
    const TcuTransferLimits& limits = ATransfer.Limits;
    const std::wstring url = Widen(ATransfer.Url);

    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Lengths of -1 make WinHttpCrackUrl return pointers into url, which host and path then copy.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        RaiseWinHttpError(GetLastError(), ATransfer.Url);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty())
        path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    // When SessionFor returns null, GetLastError still holds the error of the WinHttpOpen that
    // failed inside it.
    HINTERNET session = SessionFor(ATransfer.Proxy);
    if (!session)
        RaiseWinHttpError(GetLastError(), ATransfer.Url);
    InternetHandle connection{WinHttpConnect(session, host.c_str(), parts.nPort, 0)};
    if (!connection.Value)
        RaiseWinHttpError(GetLastError(), ATransfer.Url);
    // A form means POST; no form means GET.
    HINTERNET request = WinHttpOpenRequest(connection.Value, ATransfer.Form ? L"POST" : L"GET", path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request)
        RaiseWinHttpError(GetLastError(), ATransfer.Url);
    // Registered right after opening, so both the deadline and the stall clock cover connecting,
    // sending and reading.
    const auto active = Register(request, limits);
    // Every way out reads how the request ended, closing its handle if nobody did.
    struct Unregistration {
        TcuHttpTransportWinHttp* Client;
        std::list<Active>::iterator It;
        bool Done = false;
        // Finish is used where the ending must be read; the destructor covers exceptions thrown
        // before it, and Done stops a second Unregister on an erased iterator.
        Active::Ending Finish()
        {
            Done = true;
            return Client->Unregister(It);
        }
        ~Unregistration()
        {
            if (!Done)
                Client->Unregister(It);
        }
    } unregistration{this, active};
    // fail unregisters first. A close by the watcher or by CancelTransfers then takes precedence
    // over ACode, because that close is what made the WinHTTP call fail; only None reports ACode
    // itself.
    const auto fail = [&](DWORD ACode) {
        switch (unregistration.Finish()) {
        case Active::Ending::Deadline: cuhttp::RaiseDeadlinePassed(limits.Deadline, ATransfer.Url);
        // A stall is reported as the plain timeout text, without the deadline wording, which sets
        // it apart from a passed deadline.
        case Active::Ending::Stalled:
            cuhttp::RaiseTransportError(cuerror::kTimeout, cuhttp::ErrorText(cuerror::kTimeout), {}, ATransfer.Url);
        case Active::Ending::Cancelled:
            cuhttp::RaiseTransportError(cuerror::kCancelled, cuhttp::ErrorText(cuerror::kCancelled), {}, ATransfer.Url);
        case Active::Ending::None: break;
        }
        RaiseWinHttpError(ACode, ATransfer.Url);
    };

    // Name resolution has no limit of its own in WinHTTP; the deadline covers it.
    const int connectMs = static_cast<int>(limits.ConnectTimeout.count());
    const int stallMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(limits.StallTimeout).count());
    // The arguments are the resolve, connect, send and receive timeouts in ms; resolve 0 means no
    // limit. Example: a 30 s stall limit becomes 30000 for send and receive.
    WinHttpSetTimeouts(request, 0, connectMs, stallMs, stallMs);
    // The wait for the reply's head has a limit of its own (none by default).
    DWORD headTimeout = static_cast<DWORD>(stallMs);
    // Uses the same stall limit, so WinHTTP itself also stops waiting when the server answers
    // nothing.
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headTimeout, sizeof headTimeout);
    DWORD redirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &redirects, sizeof redirects);
    // Asks for and decodes gzip and deflate (Windows 8.1 and later); older systems get plain bodies.
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
    // The return value records whether this WinHTTP accepts the decompression option; when it does
    // not, decoding falls to Inflate below.
    const bool decodedBySystem =
        WinHttpSetOption(request, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);

    const TcuProxy& proxy = ATransfer.Proxy;
    // The proxy itself comes with the session from SessionFor, so only the credentials are set per
    // request, and only when a user name is given.
    if (!proxy.FHost.empty()) {
        if (!proxy.FUserName.empty()) {
            std::wstring user = Widen(proxy.FUserName);
            std::wstring password = Widen(proxy.FPassword);
            WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME, user.data(), static_cast<DWORD>(user.size()));
            WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD, password.data(),
                             static_cast<DWORD>(password.size()));
        }
    }

    // Where WinHTTP does not decode, the body is asked for compressed all the same and decoded here.
    std::wstring headers = decodedBySystem ? L"" : L"Accept-Encoding: gzip, deflate\r\n";
    const void* body = WINHTTP_NO_REQUEST_DATA;
    DWORD bodySize = 0;
    if (ATransfer.Form) {
        const std::string& form = ATransfer.Form->Body();
        // Each header ends in CR LF so it can follow the Accept-Encoding line in the same string.
        headers += L"Content-Type: " + Widen(ATransfer.Form->MimeTypeHeader()) + L"\r\n";
        body = form.data();
        bodySize = static_cast<DWORD>(form.size());
    }
    // A header length of -1 means the headers are null-terminated; the whole body goes in this one
    // call.
    if (!WinHttpSendRequest(request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L), const_cast<void*>(body), bodySize,
                            bodySize, 0))
        fail(GetLastError());
    // Progress is marked once the send returns and again once the head arrives, so the stall limit
    // then runs from those points.
    Progressed(active);
    if (!WinHttpReceiveResponse(request, nullptr))
        fail(GetLastError());
    Progressed(active);

    TcuRawResponse raw;
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
        fail(GetLastError());
    raw.StatusCode = static_cast<int>(status);
    const std::string head = Narrow(QueryText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    for (std::size_t from = 0; from < head.size();) {
        const std::size_t end = head.find("\r\n", from);
        cuhttp::AddHeadLine(raw, head.substr(from, end == std::string::npos ? std::string::npos : end - from));
        from = end == std::string::npos ? head.size() : end + 2;
    }
    if (raw.StatusText.empty())
        raw.StatusText = Narrow(QueryText(request, WINHTTP_QUERY_STATUS_TEXT));
    // Looks up a lower-cased header name and gives "" when it is absent.
    const auto header = [&raw](const char* AName) {
        const auto it = raw.Headers.find(AName);
        return it == raw.Headers.end() ? std::string() : it->second;
    };
    const std::string encoding = cuhttp::ToLower(header("content-encoding"));
    // Decoded here only when WinHTTP will not, and only for encodings zlib reads; any other
    // encoding leaves the body as received.
    const bool decodeHere = !decodedBySystem && (encoding == "gzip" || encoding == "deflate" || encoding == "x-gzip");
    // The declared length of what comes over the wire, when WinHTTP hands it over as it came.
    long long declared = -1;
    // After WinHTTP decoded a compressed body, content-length gives the size sent over the wire,
    // which the decoded body would not match, so it is ignored then.
    if (!decodedBySystem || encoding.empty()) {
        try {
            if (const std::string length = header("content-length"); !length.empty())
                declared = std::stoll(length);
        } catch (const std::logic_error&) {
            // Not a number: the body's own end decides.
        }
    }
    // Checked before a byte of the body is read.
    if (declared >= 0 && static_cast<unsigned long long>(declared) > limits.MaxReplySize) {
        // Unregistering first closes the handle, so not a byte of the body is read.
        unregistration.Finish();
        cuhttp::RaiseReplyTooLarge(limits.MaxReplySize, ATransfer.Url);
    }

    std::vector<char> buffer(65536);
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            fail(GetLastError());
        if (read == 0)
            break;
        // Each non-empty read moves the stall clock. The cap counts bytes as received, so a
        // compressed body is capped here and its decoded form again inside Inflate.
        Progressed(active);
        // Checked before appending, so Body never exceeds MaxReplySize. Example: with 64 MiB - 10
        // bytes held, a 100-byte read ends the call.
        if (raw.Body.size() + read > limits.MaxReplySize) {
            unregistration.Finish();
            cuhttp::RaiseReplyTooLarge(limits.MaxReplySize, ATransfer.Url);
        }
        raw.Body.append(buffer.data(), read);
    }
    // A connection that ends before the declared length is a broken one, not a short reply.
    if (declared >= 0 && raw.Body.size() != static_cast<unsigned long long>(declared))
        fail(ERROR_WINHTTP_CONNECTION_ERROR);
    // Decoding runs only after the length check, on the whole received body.
    if (decodeHere) {
        std::string decoded;
        bool tooLarge = false;
        // tooLarge tells a size failure apart from bad data; either way the handle is closed
        // before raising.
        if (!Inflate(raw.Body, limits.MaxReplySize, decoded, tooLarge)) {
            unregistration.Finish();
            if (tooLarge)
                cuhttp::RaiseReplyTooLarge(limits.MaxReplySize, ATransfer.Url);
            cuhttp::RaiseTransportError(cuerror::kConnectionError, cuhttp::ErrorText(cuerror::kConnectionError),
                                        "the compressed body does not decode", ATransfer.Url);
        }
        raw.Body = std::move(decoded);
    }
    // A deadline that passed just as the last byte came still ends the call in time; the reply is
    // whole, so it is kept.
    unregistration.Finish();

    // Filled in last, so a head with no reason phrase (HTTP/2) still gets one for the listed
    // statuses.
    if (raw.StatusText.empty())
        raw.StatusText = cuhttp::StandardReason(raw.StatusCode);
    // raw is moved into the response and not used afterwards.
    return std::make_shared<TcuHttpResponce>(std::move(raw));
}
