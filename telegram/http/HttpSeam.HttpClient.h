#pragma once
// The HTTP seam: what the request core sees of an HTTP library. A client that can GET a URL and
// POST a multipart form, the response of such a call, and a multipart form under construction.
// The interfaces are held through std::shared_ptr; their members keep the order callers rely on.
#include <chrono>
#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>

// Proxy settings of a client.
struct TcuProxy {
    std::string FHost;
    std::int32_t FPort = 0;
    std::string FUserName;
    std::string FPassword;

    TcuProxy() = default;
    TcuProxy(std::string AHost, std::int32_t APort, std::string AUserName, std::string APassword)
        : FHost(std::move(AHost)), FPort(APort), FUserName(std::move(AUserName)),
          FPassword(std::move(APassword))
    {
    }
    static TcuProxy Create(std::string AHost, std::int32_t APort, std::string AUserName,
                           std::string APassword)
    {
        return TcuProxy(std::move(AHost), APort, std::move(AUserName), std::move(APassword));
    }
    bool operator==(const TcuProxy&) const = default;
};

// A transport failure: the host was not resolved, the connection failed or broke, or the server
// stopped answering. The message reads "Error sending data: (N) text" with a WinHTTP-style number
// N (12007 name not resolved, 12002 time-out or deadline passed, 12029 could not connect, 12030
// connection broken or reply too large), which the disconnect hook reads back from the text.
class ENetHTTPClientException : public std::runtime_error {
public:
    ENetHTTPClientException(int AErrorCode, const std::string& AMessage)
        : std::runtime_error(AMessage), FErrorCode(AErrorCode)
    {
    }
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// A form or response of another implementation handed to a client that cannot use it. Derives
// from std::bad_cast, so callers that catch that still see it, and reads as the client library's
// own invalid-cast error.
class EcuInvalidCast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "Invalid class typecast"; }
};

// The well-known transport error numbers.
namespace cuerror {
inline constexpr int kTimeout = 12002;
inline constexpr int kInternal = 12004;
inline constexpr int kInvalidUrl = 12005;
inline constexpr int kUnrecognizedScheme = 12006;
inline constexpr int kNameNotResolved = 12007;
inline constexpr int kCancelled = 12017;
inline constexpr int kCannotConnect = 12029;
inline constexpr int kConnectionError = 12030;
inline constexpr int kInvalidServerResponse = 12152;
inline constexpr int kRedirectFailed = 12156;
inline constexpr int kSecureFailure = 12175;
} // namespace cuerror

// A multipart/form-data body under construction.
class IcuMultipartFormData {
public:
    virtual ~IcuMultipartFormData() = default;
    // The encoded body, positioned at its start, with the closing boundary line in place.
    virtual std::istream& GetStream() = 0;
    virtual void AddField(const std::string& AField, const std::string& AValue) = 0;
    // Copies the file's bytes into the body at once; a missing or unreadable file raises
    // std::filesystem::filesystem_error.
    virtual void AddFile(const std::string& AFieldName, const std::string& AFilePath) = 0;
    // Sends the whole of Data (from its beginning) as a file part named after AFileName's base
    // name. Data is only read.
    virtual void AddStream(const std::string& AFieldName, std::istream& Data,
                           const std::string& AFileName) = 0;
};

// The response of a GET or POST. Status codes are not judged: a 4xx or 5xx reply is a response
// like any other.
class IcuHttpResponse {
public:
    virtual ~IcuHttpResponse() = default;
    virtual int GetStatusCode() = 0;
    virtual std::string GetStatusText() = 0;
    virtual std::istream& GetContentStream() = 0;
    // The whole body as UTF-8 text: decoded from AnEncoding when one is given, otherwise from the
    // charset the Content-Type declares (UTF-8 when none is declared).
    virtual std::string ContentAsString(const std::string& AnEncoding = std::string()) = 0;

    int StatusCode() { return GetStatusCode(); }
    std::string StatusText() { return GetStatusText(); }
    std::istream& ContentStream() { return GetContentStream(); }
};

// An HTTP client. Failures to resolve, connect, send or receive raise ENetHTTPClientException.
class IcuHttpClient {
public:
    virtual ~IcuHttpClient() = default;
    virtual TcuProxy GetProxy() = 0;
    virtual void SetProxy(const TcuProxy& AProxy) = 0;
    virtual std::shared_ptr<IcuMultipartFormData> CreateMultipartFormData() = 0;
    virtual std::shared_ptr<IcuHttpResponse> Get(const std::string& AURL) = 0;
    virtual std::shared_ptr<IcuHttpResponse> Post(const std::string& AURL,
                                                  const std::shared_ptr<IcuMultipartFormData>& ASource) = 0;

    // Waits AFor between two calls (a pause the server asked for); false when the client's waits
    // were broken off meanwhile (the caller is stopping). A client that cannot be interrupted
    // just sleeps.
    virtual bool PauseBetweenCalls(std::chrono::milliseconds AFor)
    {
        std::this_thread::sleep_for(AFor);
        return true;
    }

    // Breaks off every transfer in progress on this client; each fails with an
    // ENetHTTPClientException. Any thread. A client that cannot be interrupted lets them end on
    // their own.
    virtual void CancelTransfers() {}

    // A client for long polls, which the server holds open up to a wait before it answers: of this
    // client's kind and proxy, with connections of its own and AStallTimeout as its no-progress
    // limit, so that its CancelTransfers breaks off a poll and nothing else. None (the default)
    // when this client makes no such client: long polls then go through this client itself, and
    // a stop leaves a poll in progress to end on its own.
    virtual std::shared_ptr<IcuHttpClient> CreateLongPollClient(std::chrono::seconds AStallTimeout)
    {
        return nullptr;
    }
};
