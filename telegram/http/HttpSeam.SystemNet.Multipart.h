#pragma once
// Internal to the HTTP transports (and their tests): the multipart/form-data writer (RFC 7578)
// behind TcuMultipartFormDataSysNet and the media type table for its file parts. No public header
// includes this one.
#include <cstddef>
#include <istream>
#include <map>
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
