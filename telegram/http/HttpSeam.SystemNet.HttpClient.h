#pragma once
// The HTTP seam over libcurl, with our own multipart/form-data writer (RFC 7578).
//
// A client keeps a few curl easy handles and lends one to each request, so a thread that makes
// many requests reuses its connection (keep-alive) and two threads never share a handle. Time
// limits: 60 s to connect, and a transfer that makes no progress for 30 s is abandoned, so a
// request never hangs forever.
#include "HttpSeam.HttpClient.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

// The media types of file extensions, read from the system's table (/etc/mime.types) with a
// small built-in table behind it; unknown extensions are "application/octet-stream".
class TcuMimeTypes {
public:
    explicit TcuMimeTypes(const std::string& ATablePath = "/etc/mime.types");
    // The shared table of the system, read once.
    static const TcuMimeTypes& System();
    // The media type of the file name's extension (case-insensitive).
    std::string ContentTypeOf(const std::string& AFileName) const;

private:
    std::map<std::string, std::string> FByExtension;
};

// The encoded body of a multipart form: parts are appended as they are added; the closing boundary
// line is written when the body is read and taken off again when another part is added.
class TcuMultipartBuilder {
public:
    TcuMultipartBuilder();

    const std::string& Boundary() const { return FBoundary; }
    // "multipart/form-data; boundary=..."
    std::string MimeTypeHeader() const { return "multipart/form-data; boundary=" + FBoundary; }

    void AddText(const std::string& AName, const std::string& AValue);
    void AddFileContent(const std::string& AName, const std::string& AFileName,
                        const std::string& AContentType, const std::string& AContent);
    // Appends the part's header and leaves the body open for its bytes; EndFile closes the part.
    void BeginFile(const std::string& AName, const std::string& AFileName, const std::string& AContentType);
    void AppendBytes(const char* AData, std::size_t ASize) { FBody.append(AData, ASize); }
    void EndFile() { FBody.append("\r\n"); }

    // The whole body, closing boundary included.
    const std::string& Body();
    // The body as a stream positioned at its start (valid until the next part is added).
    std::istream& Stream();
    bool IsEmpty() const { return FParts == 0; }

private:
    void Reopen();
    static std::string Quoted(const std::string& AText);

    class ViewBuf : public std::streambuf {
    public:
        void Reset(const std::string& AText)
        {
            char* begin = const_cast<char*>(AText.data());
            setg(begin, begin, begin + AText.size());
        }

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    };

    std::string FBoundary;
    std::string FBody;
    std::size_t FOpenSize = 0; // size of the body without its closing line
    bool FClosed = false;
    int FParts = 0;
    ViewBuf FView;
    std::istream FStream{&FView};
};

// The form of the seam; owns its builder.
class TcuMultipartFormDataSysNet : public IcuMultipartFormData {
public:
    TcuMultipartFormDataSysNet();

    std::istream& GetStream() override;
    void AddField(const std::string& AField, const std::string& AValue) override;
    void AddFile(const std::string& AFieldName, const std::string& AFilePath) override;
    void AddStream(const std::string& AFieldName, std::istream& Data, const std::string& AFileName) override;

    TcuMultipartBuilder& GetCore() { return *FCore; }

private:
    std::unique_ptr<TcuMultipartBuilder> FCore;
};

// What the transport received: status line, headers (names lower-cased) and the body, already
// decompressed.
struct TcuRawResponse {
    int StatusCode = 0;
    std::string StatusText;
    std::multimap<std::string, std::string> Headers;
    std::string Body;
};

// The response of the seam (the class name is spelled so).
class TcuHttpResponce : public IcuHttpResponse {
public:
    explicit TcuHttpResponce(TcuRawResponse AResponse);

    int GetStatusCode() override { return FResponse.StatusCode; }
    std::string GetStatusText() override { return FResponse.StatusText; }
    std::istream& GetContentStream() override;
    std::string ContentAsString(const std::string& AnEncoding = std::string()) override;

    // The first value of a response header (name case-insensitive), empty when absent.
    std::string GetHeader(const std::string& AName) const;

private:
    TcuRawResponse FResponse;
    std::unique_ptr<std::istringstream> FStream;
};

class TcuHttpClientSysNet : public IcuHttpClient {
public:
    TcuHttpClientSysNet();
    ~TcuHttpClientSysNet() override;
    TcuHttpClientSysNet(const TcuHttpClientSysNet&) = delete;
    TcuHttpClientSysNet& operator=(const TcuHttpClientSysNet&) = delete;

    TcuProxy GetProxy() override;
    void SetProxy(const TcuProxy& AProxy) override;
    std::shared_ptr<IcuMultipartFormData> CreateMultipartFormData() override;
    std::shared_ptr<IcuHttpResponse> Get(const std::string& AURL) override;
    // ASource must be a TcuMultipartFormDataSysNet; any other form raises std::bad_cast before
    // anything is sent.
    std::shared_ptr<IcuHttpResponse> Post(const std::string& AURL,
                                          const std::shared_ptr<IcuMultipartFormData>& ASource) override;

    // Time limits (defaults 60 s to connect, 30 s without a byte moving). A long poll that lets the
    // server wait longer than the second limit needs a longer one; tests shorten them.
    void SetConnectTimeout(std::chrono::milliseconds AValue);
    void SetStallTimeout(std::chrono::seconds AValue);
    // Breaks off every transfer in progress on this client within about a second; each fails as
    // "(12017) The operation was canceled". Transfers started afterwards run as usual. Any thread
    // (a stop uses it so as not to wait for a request the server keeps hanging).
    void CancelTransfers();
    // While on, every PauseBetweenCalls (in progress or new) ends at once with false; a stop
    // turns it on for as long as it takes, so a flood-control wait never holds it up.
    void BreakPauses(bool AOn);
    bool PauseBetweenCalls(std::chrono::milliseconds AFor) override;

private:
    class Handle;
    std::unique_ptr<Handle> Acquire();
    void Release(std::unique_ptr<Handle> AHandle);
    std::shared_ptr<IcuHttpResponse> Perform(const std::string& AURL, TcuMultipartBuilder* AForm);

    std::mutex FLock;
    std::vector<std::unique_ptr<Handle>> FIdle;
    TcuProxy FProxy;
    std::chrono::milliseconds FConnectTimeout{60000};
    std::chrono::seconds FStallTimeout{30};
    // Raised by CancelTransfers; a transfer ends when it sees it differ from its start.
    std::atomic<std::uint64_t> FCancelled{0};
    std::mutex FPauseLock;
    std::condition_variable FPauseWake;
    bool FPausesBroken = false; // under FPauseLock
};
