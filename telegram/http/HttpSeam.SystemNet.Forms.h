#pragma once
// What both transports share: the multipart/form-data writer (RFC 7578), the media type table
// for file parts, and the response as it was received.
#include "HttpSeam.HttpClient.h"

#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

// The media types of file extensions, read from the system's table (/etc/mime.types) with a
// built-in table behind it, which is all there is where the system has none (Windows); unknown
// extensions are "application/octet-stream".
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
    // Whether a file part was added (such a request gets the longer deadline).
    bool HasFile() const { return FFileParts > 0; }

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
    int FFileParts = 0;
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
