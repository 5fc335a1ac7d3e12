#pragma once
// What the two transports (libcurl, WinHTTP) share: the client's settings and limits, the checks
// made before anything is sent, and the wording of transport errors.
#include "HttpSeam.SystemNet.Forms.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

// The limits one request runs under, taken from its client when it starts.
struct TcuTransferLimits {
    std::chrono::milliseconds ConnectTimeout{60000};
    std::chrono::seconds StallTimeout{30};
    // The whole call, from the first byte sent to the last one received.
    std::chrono::milliseconds Deadline{120000};
    std::size_t MaxReplySize = 64u * 1024u * 1024u;
};

// One request as the transport performs it.
struct TcuTransfer {
    std::string Url;
    TcuMultipartBuilder* Form = nullptr; // null for a GET
    TcuProxy Proxy;
    TcuTransferLimits Limits;
};

// The client of every transport: keeps the settings and limits, checks and prepares each request,
// and leaves the transfer itself (Perform) to the transport.
class TcuHttpTransportBase : public IcuHttpClient {
public:
    TcuProxy GetProxy() override;
    void SetProxy(const TcuProxy& AProxy) override;
    std::shared_ptr<IcuMultipartFormData> CreateMultipartFormData() override;
    std::shared_ptr<IcuHttpResponse> Get(const std::string& AURL) override;
    // ASource must be a TcuMultipartFormDataSysNet; any other form (or none) raises EcuInvalidCast
    // before anything is sent.
    std::shared_ptr<IcuHttpResponse> Post(const std::string& AURL,
                                          const std::shared_ptr<IcuMultipartFormData>& ASource) override;

    // Time limits (defaults 60 s to connect, 30 s without a byte moving). A long poll that lets the
    // server wait longer than the second limit needs a longer one; tests shorten them.
    void SetConnectTimeout(std::chrono::milliseconds AValue);
    void SetStallTimeout(std::chrono::seconds AValue);
    // The most a whole call may take, however slowly its bytes keep coming (defaults 120 s, and
    // 10 minutes for a call that carries a file: a form with a file part, or a download from
    // "/file/bot..."). Past it the call fails as "(12002) ...: the deadline of N s passed".
    void SetDeadlines(std::chrono::milliseconds AWithoutFile, std::chrono::milliseconds AWithFile);
    // The largest reply body kept (default 64 MiB); a bigger one ends the call as "(12030) The
    // reply is larger than N bytes" without being read further.
    void SetMaxReplySize(std::size_t ABytes);
    // Breaks off every transfer in progress on this client within about a second; each fails as
    // "(12017) The operation was canceled". Transfers started afterwards run as usual. Any thread
    // (a stop uses it so as not to wait for a request the server keeps hanging).
    void CancelTransfers() override = 0;
    // A new client of the same kind (NewClient) with this one's proxy, the default limits and
    // AStallTimeout as its no-progress limit.
    std::shared_ptr<IcuHttpClient> CreateLongPollClient(std::chrono::seconds AStallTimeout) override;
    // While on, every PauseBetweenCalls (in progress or new) ends at once with false; a stop
    // turns it on for as long as it takes, so a flood-control wait never holds it up.
    void BreakPauses(bool AOn);
    bool PauseBetweenCalls(std::chrono::milliseconds AFor) override;

    // Whether a request carries a file, and so gets the longer deadline.
    static bool CarriesFile(const std::string& AURL, const TcuMultipartBuilder* AForm);

protected:
    virtual std::shared_ptr<IcuHttpResponse> Perform(const TcuTransfer& ATransfer) = 0;
    // A new client of the most derived kind, with the default settings (the program's client,
    // TcuHttpClientSysNet, makes one of its own kind).
    virtual std::shared_ptr<TcuHttpTransportBase> NewClient() const = 0;

private:
    TcuTransfer Prepare(const std::string& AURL, TcuMultipartBuilder* AForm);

    std::mutex FSettingsLock;
    TcuProxy FProxy;
    TcuTransferLimits FLimits;
    std::chrono::milliseconds FDeadlineWithFile{600000};
    std::mutex FPauseLock;
    std::condition_variable FPauseWake;
    bool FPausesBroken = false; // under FPauseLock
};

// The parts of a transport error's text, shared by both transports.
namespace cuhttp {

std::string ToLower(std::string AText);
std::string Trim(const std::string& AText);
// The standard text of a transport error number ("The operation timed out" for 12002...).
std::string ErrorText(int ACode);
// The reason phrase of a status, for replies that carry none (HTTP/2).
std::string StandardReason(int AStatus);
// One line of a reply's head: a status line starts a new head (an interim 100 Continue or a
// proxy's answer comes first), a header line is added lower-cased.
void AddHeadLine(TcuRawResponse& AResponse, const std::string& ALine);

// "Error sending data: (N) text", with " (detail)" when there is one, and the URL's token (and
// anything shaped like one) taken out.
[[noreturn]] void RaiseTransportError(int ACode, const std::string& AText, const std::string& ADetail,
                                      const std::string& AURL);
// The deadline of a request passed: "(12002) The operation timed out: the deadline of N s passed".
[[noreturn]] void RaiseDeadlinePassed(std::chrono::milliseconds ADeadline, const std::string& AURL);
// The reply outgrew the cap: "(12030) The reply is larger than N bytes".
[[noreturn]] void RaiseReplyTooLarge(std::size_t ALimit, const std::string& AURL);

} // namespace cuhttp
