/*
 * Implements a WinHTTP client that runs each request synchronously on the caller's thread, with
 * one watcher thread enforcing each request's whole-call deadline. The watcher is started in the
 * constructor and joined in the destructor. Perform registers its request handle in FActive along
 * with a deadline. Watch closes handles whose deadline has passed, and CancelTransfers closes
 * every open one; each marks how the request ended. Closing a handle makes the blocked WinHTTP
 * call fail, and Perform's fail path reads that mark through Unregister, so it reports a deadline
 * or a cancel instead of the raw WinHTTP error. FLock guards FActive, the marks and FStopping, and
 * whoever sets Closed first is the only one to close a handle.
 */
#include "HttpSeam.WinHttp.HttpClient.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winhttp.h>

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

// Converts UTF-8 to UTF-16 in two passes: the first call only measures, the second fills a string
// of exactly that size. Empty input returns early because a zero length would make the measuring
// call fail.
std::wstring Widen(const std::string& AText)
{
    if (AText.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), result.data(), size);
    return result;
}

// The UTF-16 to UTF-8 mirror of Widen, with the same measure-then-fill passes.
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
    // FROM_HMODULE together with FROM_SYSTEM looks in winhttp.dll's message table and in the
    // system's, so both WinHTTP numbers and plain system errors get text. ALLOCATE_BUFFER makes
    // FormatMessageW allocate the buffer and store its pointer through &buffer, hence the cast.
    const DWORD length = FormatMessageW(flags, GetModuleHandleW(L"winhttp.dll"), ACode, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    // System messages end in CR LF, which Trim removes.
    if (length && buffer)
        text = cuhttp::Trim(Narrow(std::wstring(buffer, length)));
    // Runs on both paths; the buffer FormatMessageW allocated is the caller's to free.
    LocalFree(buffer);
    // A number with no text of its own still yields something readable, "Error N".
    return text.empty() ? "Error " + std::to_string(ACode) : text;
}

// WinHTTP's own numbers are the seam's; anything else (a closed handle, a system error) is
// reported as an internal error with the system's text.
[[noreturn]] void RaiseWinHttpError(DWORD ACode, const std::string& AURL)
{
    // The listed numbers have wording in cuhttp::ErrorText. Each case runs into
    // RaiseTransportError, which never returns, so no break is needed.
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
    default:
        // Other numbers in WinHTTP's range keep their own number with the system's text. Anything
        // outside the range becomes kInternal, with the system's text as the detail in
        // parentheses.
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
    // This first call passes no buffer, so it is expected to fail and report the needed size in
    // bytes. Only ERROR_INSUFFICIENT_BUFFER means the header exists.
    WinHttpQueryHeaders(ARequest, AInfo, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return {};
    // size is in bytes, so it is divided by sizeof(wchar_t) to get the character count.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(ARequest, AInfo, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    // On success size holds the bytes written without the terminating null, so the resize drops
    // the spare terminator slot.
    text.resize(size / sizeof(wchar_t));
    return text;
}

// Closes the connection handle on every way out of Perform, exceptions included. The request
// handle is not held this way; its closing is left to the FActive entry.
struct InternetHandle {
    HINTERNET Value = nullptr;
    ~InternetHandle()
    {
        if (Value)
            WinHttpCloseHandle(Value);
    }
};

} // namespace

TcuHttpClientWinHttp::TcuHttpClientWinHttp()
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

TcuHttpClientWinHttp::~TcuHttpClientWinHttp()
{
    {
        // FStopping is set under FLock, the lock Watch checks it under, so the notify cannot slip
        // in between Watch's check and its wait.
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    // The join comes before FSession is closed, so the watcher never closes a request handle after
    // the session is gone.
    FWatcher.join();
    WinHttpCloseHandle(FSession);
}

void TcuHttpClientWinHttp::CancelTransfers()
{
    std::lock_guard lock(FLock);
    // Only handles not yet closed are touched. Marking Cancelled before closing makes the WinHTTP
    // call that fails in Perform report a cancel. Entries stay in FActive until their own Perform
    // unregisters them.
    for (Active& active : FActive)
        if (!active.Closed) {
            active.EndedBy = Active::Ending::Cancelled;
            active.Closed = true;
            WinHttpCloseHandle(active.Request);
        }
}

std::list<TcuHttpClientWinHttp::Active>::iterator TcuHttpClientWinHttp::Register(void* ARequest,
                                                                                 std::chrono::milliseconds ADeadline)
{
    std::list<Active>::iterator it;
    {
        std::lock_guard lock(FLock);
        // std::list iterators stay valid while other entries are inserted or erased, which lets
        // Perform hold one across the whole call.
        it = FActive.insert(FActive.end(), Active{});
        it->Request = ARequest;
        // The deadline counts from registration, after the request handle is open, on steady_clock
        // so that wall-clock changes do not shift it. Example: 120000 ms registered at t gives
        // t+120 s.
        it->Deadline = std::chrono::steady_clock::now() + ADeadline;
    }
    // Wakes the watcher so it can shorten its wait if this deadline is now the nearest.
    FWake.notify_all();
    return it;
}

TcuHttpClientWinHttp::Active::Ending TcuHttpClientWinHttp::Unregister(std::list<Active>::iterator AActive)
{
    std::lock_guard lock(FLock);
    // EndedBy is read under the lock, so it reflects any close made earlier by Watch or
    // CancelTransfers. Once the entry is erased, nothing else can close the handle.
    const Active::Ending ending = AActive->EndedBy;
    // The handle is closed here only when neither Watch nor CancelTransfers closed it, so each
    // registered handle is closed exactly once.
    if (!AActive->Closed)
        WinHttpCloseHandle(AActive->Request);
    FActive.erase(AActive);
    return ending;
}

void TcuHttpClientWinHttp::Watch()
{
    std::unique_lock lock(FLock);
    while (!FStopping) {
        const auto now = std::chrono::steady_clock::now();
        // With nothing registered the watcher sleeps up to an hour; Register and the destructor
        // wake it early.
        auto next = now + std::chrono::hours(1);
        for (Active& active : FActive) {
            if (active.Closed)
                continue;
            // An expired entry is marked and closed but left in the list for its Perform to erase;
            // the Closed check above skips it on later passes.
            if (active.Deadline <= now) {
                active.EndedBy = Active::Ending::Deadline;
                active.Closed = true;
                WinHttpCloseHandle(active.Request);
            } else if (active.Deadline < next) {
                next = active.Deadline;
            }
        }
        // wait_until releases FLock while sleeping, so Register, Unregister and CancelTransfers
        // can run meanwhile. A spurious wake only recomputes the next time.
        FWake.wait_until(lock, next);
    }
}

// Runs one request start to finish on the calling thread. Errors before registration go straight
// to RaiseWinHttpError. After registration every failure goes through fail, so a close by the
// watcher or by a cancel is reported as such.
std::shared_ptr<IcuHttpResponse> TcuHttpClientWinHttp::Perform(const TcuTransfer& ATransfer)
{
    const TcuTransferLimits& limits = ATransfer.Limits;
    const std::wstring url = Widen(ATransfer.Url);

    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Lengths of -1 ask WinHttpCrackUrl for pointers into url rather than copies; host and path
    // copy them right away.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        RaiseWinHttpError(GetLastError(), ATransfer.Url);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // A URL with no path still needs "/" as its request target.
    if (path.empty())
        path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    InternetHandle connection{WinHttpConnect(FSession, host.c_str(), parts.nPort, 0)};
    if (!connection.Value)
        RaiseWinHttpError(GetLastError(), ATransfer.Url);
    // A form means POST; no form means GET.
    HINTERNET request = WinHttpOpenRequest(connection.Value, ATransfer.Form ? L"POST" : L"GET", path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request)
        RaiseWinHttpError(GetLastError(), ATransfer.Url);
    // Registered right after opening, so the deadline covers connecting, sending and reading. From
    // here on the FActive entry owns the closing of this handle.
    const auto active = Register(request, limits.Deadline);
    // Every way out reads how the request ended, closing its handle if nobody did.
    struct Unregistration {
        TcuHttpClientWinHttp* Client;
        std::list<Active>::iterator It;
        bool Done = false;
        // Finish is called where the ending must be read. The destructor covers exceptions thrown
        // before any Finish. Done keeps Unregister from running twice on an erased iterator.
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
    // over ACode, since that close is what made the WinHTTP call fail. Only an ending of None
    // reports the WinHTTP number itself.
    const auto fail = [&](DWORD ACode) {
        switch (unregistration.Finish()) {
        // Each raise here never returns, so no case falls into the next.
        case Active::Ending::Deadline: cuhttp::RaiseDeadlinePassed(limits.Deadline, ATransfer.Url);
        case Active::Ending::Cancelled:
            cuhttp::RaiseTransportError(cuerror::kCancelled, cuhttp::ErrorText(cuerror::kCancelled), {}, ATransfer.Url);
        case Active::Ending::None: break;
        }
        RaiseWinHttpError(ACode, ATransfer.Url);
    };

    // Name resolution has no limit of its own in WinHTTP; the deadline covers it.
    const int connectMs = static_cast<int>(limits.ConnectTimeout.count());
    const int stallMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(limits.StallTimeout).count());
    // The arguments are the resolve, connect, send and receive timeouts in ms, and a resolve
    // timeout of 0 means no limit. Example: a 30 s stall limit becomes 30000 for both send and
    // receive.
    WinHttpSetTimeouts(request, 0, connectMs, stallMs, stallMs);
    DWORD redirects = WINHTTP_DISABLE_REDIRECTS;
    // With redirects off, a 3xx comes back to the caller as it is.
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &redirects, sizeof redirects);
    // Asks for and decodes gzip and deflate (Windows 8.1 and later); older systems get plain bodies.
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
    WinHttpSetOption(request, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);

    const TcuProxy& proxy = ATransfer.Proxy;
    std::wstring proxyName;
    // An empty host means no per-request proxy, and the session's own proxy setting applies.
    if (!proxy.FHost.empty()) {
        proxyName = Widen(proxy.FHost);
        // A port of 0 or less leaves the proxy name without a port.
        if (proxy.FPort > 0)
            proxyName += L":" + std::to_wstring(proxy.FPort);
        WINHTTP_PROXY_INFO info{};
        info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
        info.lpszProxy = proxyName.data();
        info.lpszProxyBypass = nullptr;
        // The request is already registered, so even this failure goes through fail.
        if (!WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info))
            fail(GetLastError());
        // Credentials are set only when a user name is given; the password goes with it even if
        // empty.
        if (!proxy.FUserName.empty()) {
            std::wstring user = Widen(proxy.FUserName);
            std::wstring password = Widen(proxy.FPassword);
            WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME, user.data(), static_cast<DWORD>(user.size()));
            WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD, password.data(),
                             static_cast<DWORD>(password.size()));
        }
    }

    std::wstring headers;
    const void* body = WINHTTP_NO_REQUEST_DATA;
    DWORD bodySize = 0;
    if (ATransfer.Form) {
        // Body() appends the closing boundary, so it is read only now. form refers to the
        // builder's own string, which must stay unchanged until WinHttpSendRequest returns.
        const std::string& form = ATransfer.Form->Body();
        headers = L"Content-Type: " + Widen(ATransfer.Form->MimeTypeHeader());
        body = form.data();
        bodySize = static_cast<DWORD>(form.size());
    }
    // A header length of -1 tells WinHTTP the headers are null-terminated. The whole body goes in
    // this one call, with total length equal to the data length, so no WinHttpWriteData follows.
    if (!WinHttpSendRequest(request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L), const_cast<void*>(body), bodySize,
                            bodySize, 0))
        fail(GetLastError());
    // Blocks until the reply's head is in; a close by the watcher or by a cancel makes this call,
    // or any later one, fail.
    if (!WinHttpReceiveResponse(request, nullptr))
        fail(GetLastError());

    TcuRawResponse raw;
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    // FLAG_NUMBER returns the status as a DWORD instead of text.
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
        fail(GetLastError());
    raw.StatusCode = static_cast<int>(status);
    const std::string head = Narrow(QueryText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    // Splits the raw head at CR LF and feeds each line to AddHeadLine. A last piece without CR LF
    // runs to the end. The blank line closing the head trims to empty and is ignored.
    for (std::size_t from = 0; from < head.size();) {
        const std::size_t end = head.find("\r\n", from);
        cuhttp::AddHeadLine(raw, head.substr(from, end == std::string::npos ? std::string::npos : end - from));
        from = end == std::string::npos ? head.size() : end + 2;
    }
    // The reason phrase comes from the head first, then from WinHTTP's status text, then from
    // StandardReason at the end.
    if (raw.StatusText.empty())
        raw.StatusText = Narrow(QueryText(request, WINHTTP_QUERY_STATUS_TEXT));
    // WinHTTP takes the encoding headers off what it decoded; the length it declared is checked
    // before a byte of the body is read.
    if (const auto length = raw.Headers.find("content-length"); length != raw.Headers.end()) {
        try {
            // stoull throws invalid_argument or out_of_range, both logic_errors, which the handler
            // below catches. A declared length above MaxReplySize fails without reading the body.
            // Example: 70 MiB declared against the 64 MiB cap ends the call here.
            if (std::stoull(length->second) > limits.MaxReplySize) {
                // Unregistering first closes the handle, so no body is read while the exception
                // unwinds.
                unregistration.Finish();
                cuhttp::RaiseReplyTooLarge(limits.MaxReplySize, ATransfer.Url);
            }
        } catch (const std::logic_error&) {
            // Not a number: the body's own size decides.
        }
    }

    // Reads in 64 KiB chunks; a read of 0 bytes marks the end of the body.
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            fail(GetLastError());
        if (read == 0)
            break;
        // The cap is checked before appending, so Body never grows past MaxReplySize. Example:
        // with 64 MiB - 10 bytes held, a 100-byte read goes over and ends the call.
        if (raw.Body.size() + read > limits.MaxReplySize) {
            unregistration.Finish();
            cuhttp::RaiseReplyTooLarge(limits.MaxReplySize, ATransfer.Url);
        }
        raw.Body.append(buffer.data(), read);
    }
    // A deadline that passed just as the last byte came still ends the call in time; the reply is
    // whole, so it is kept.
    unregistration.Finish();

    // Filled in last, so a reply whose head had no reason phrase (HTTP/2) still gets one for the
    // listed statuses.
    if (raw.StatusText.empty())
        raw.StatusText = cuhttp::StandardReason(raw.StatusCode);
    // raw is moved into the response and not used afterwards.
    return std::make_shared<TcuHttpResponce>(std::move(raw));
}
