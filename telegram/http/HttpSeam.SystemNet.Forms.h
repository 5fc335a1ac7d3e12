#pragma once
// What both transports share: the seam's multipart form and the response as it was received.
#include "HttpSeam.HttpClient.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>

// The body writer behind the form (HttpSeam.SystemNet.Multipart.h, internal to the transports).
class TcuMultipartBuilder;

// The form of the seam; owns its builder.
class TcuMultipartFormDataSysNet : public IcuMultipartFormData {
public:
    TcuMultipartFormDataSysNet();
    ~TcuMultipartFormDataSysNet() override;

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

// Bytes in AEncoding (a charset name such as "iso-8859-1" or "windows-1252") as UTF-8; bytes that
// do not decode become U+FFFD. An encoding the system does not know leaves the text as it came.
std::string ConvertToUtf8(const std::string& ABytes, const std::string& AEncoding);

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
