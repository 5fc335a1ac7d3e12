/*
 * Builds multipart/form-data bodies for the seam and wraps received responses.
 * TcuMultipartFormDataSysNet forwards each field and file to a TcuMultipartBuilder, which appends
 * every part to one string and adds the closing boundary only when the body is asked for. Adding a
 * part afterwards removes that boundary again. Files are read whole into memory, and a stream is
 * first written to a temporary file and then added as that file, so both get their content type
 * from TcuMimeTypes (system table first, built-in table second). TcuHttpResponce holds a received
 * raw response, serves its body as a stream, and decodes it to UTF-8 through ConvertToUtf8.
 */
#include "HttpSeam.SystemNet.Forms.h"

#include "HttpSeam.TransportBase.h"
#include "HttpSeam.SystemNet.Multipart.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <typeinfo>

namespace fs = std::filesystem;

namespace {

using cuhttp::ToLower;
using cuhttp::Trim;

// Random hex digits; each thread has its own generator.
std::string RandomHex(std::size_t ACount)
{
    // Seeded once per thread from four random_device draws, so threads never share one engine.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(ACount);
    for (std::size_t i = 0; i < ACount; ++i)
        result.push_back(digits[generator() & 0xF]);
    return result;
}

std::string NewGuidName()
{
    // 32 digits split 8-4-4-4-12 inside braces; this only names a temporary folder uniquely.
    const std::string hex = RandomHex(32);
    return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12) + "}";
}

// What follows the last '/' or '\' (names may come from Windows users).
std::string BaseName(const std::string& APath)
{
    // Both separators count, so "C:\tmp\a.png" and "/tmp/a.png" both give "a.png"; a trailing
    // separator gives an empty name.
    const auto at = APath.find_last_of("/\\");
    return at == std::string::npos ? APath : APath.substr(at + 1);
}

[[noreturn]] void RaiseFileError(const std::string& AWhat, const std::string& APath, int AErrno)
{
    // generic_category makes the code compare equal to the matching std::errc value.
    throw fs::filesystem_error(AWhat, fs::path(APath), std::error_code(AErrno, std::generic_category()));
}

// Types the system table may lack; used when it has no entry or cannot be read.
const std::map<std::string, std::string>& BuiltInMimeTypes()
{
    // Consulted only after the system table misses, so a system entry wins for the same extension.
    static const std::map<std::string, std::string> table{
        {"txt", "text/plain"},        {"htm", "text/html"},        {"html", "text/html"},
        {"csv", "text/csv"},          {"json", "application/json"}, {"xml", "application/xml"},
        {"pdf", "application/pdf"},   {"zip", "application/zip"},  {"gz", "application/gzip"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},      {"png", "image/png"},
        {"gif", "image/gif"},         {"webp", "image/webp"},      {"bmp", "image/bmp"},
        {"svg", "image/svg+xml"},     {"mp3", "audio/mpeg"},       {"ogg", "audio/ogg"},
        {"oga", "audio/ogg"},         {"wav", "audio/wav"},        {"mp4", "video/mp4"},
        {"webm", "video/webm"},       {"avi", "video/x-msvideo"},  {"mov", "video/quicktime"},
        {"tgs", "application/x-tgsticker"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    return table;
}

// 1 MiB per read when copying a stream to its temporary file.
constexpr std::size_t kChunkSize = 1048576;

} // namespace

// ---------------------------------------------------------------------------------------------
// TcuMimeTypes

TcuMimeTypes::TcuMimeTypes(const std::string& ATablePath)
{
    // A missing or unreadable path leaves the map empty, because getline fails at once; the
    // built-in table then answers alone, which is what the empty path on Windows relies on.
    std::ifstream table(ATablePath);
    std::string line;
    while (std::getline(table, line)) {
        // Text after '#' is dropped; the first word is the type and the rest are its extensions,
        // so a line with a type only adds nothing.
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string type, extension;
        if (!(words >> type))
            continue;
        while (words >> extension)
            FByExtension.emplace(ToLower(extension), type);
    }
}

const TcuMimeTypes& TcuMimeTypes::System()
{
#ifdef _WIN32
    // Windows keeps no such table; the built-in one answers alone.
    static const TcuMimeTypes table(std::string{});
#else
    // Read once on first use; initialising a function-local static is thread-safe.
    static const TcuMimeTypes table;
#endif
    return table;
}

std::string TcuMimeTypes::ContentTypeOf(const std::string& AFileName) const
{
    const std::string name = BaseName(AFileName);
    const auto dot = name.rfind('.');
    // "README" and "archive." both give octet-stream; only the base name's last dot counts, so
    // "photo.JPG" looks up "jpg" and gets image/jpeg.
    if (dot == std::string::npos || dot + 1 == name.size())
        return "application/octet-stream";
    const std::string extension = ToLower(name.substr(dot + 1));
    if (auto it = FByExtension.find(extension); it != FByExtension.end())
        return it->second;
    if (auto it = BuiltInMimeTypes().find(extension); it != BuiltInMimeTypes().end())
        return it->second;
    return "application/octet-stream";
}

// ---------------------------------------------------------------------------------------------
// TcuMultipartBuilder

TcuMultipartBuilder::TcuMultipartBuilder() : FBoundary("----VarnelFormBoundary" + RandomHex(24)) {}

// A quoted parameter value as browsers write it: '"', CR and LF percent-encoded, so a name can
// never end the header early or start another one.
std::string TcuMultipartBuilder::Quoted(const std::string& AText)
{
    std::string result = "\"";
    for (char c : AText) {
        switch (c) {
        // A name such as a"b is written as "a%22b".
        case '"': result += "%22"; break;
        case '\r': result += "%0D"; break;
        case '\n': result += "%0A"; break;
        default: result += c;
        }
    }
    result += '"';
    return result;
}

void TcuMultipartBuilder::Reopen()
{
    // Body() appended the closing line and recorded FOpenSize; cutting back to that size lets
    // parts follow a body that was already read.
    if (FClosed) {
        FBody.resize(FOpenSize);
        FClosed = false;
    }
}

void TcuMultipartBuilder::AddText(const std::string& AName, const std::string& AValue)
{
    Reopen();
    // Each part opens with its delimiter line and ends with CRLF, which then stands before the
    // next delimiter or the closing line.
    FBody += "--" + FBoundary + "\r\n";
    FBody += "Content-Disposition: form-data; name=" + Quoted(AName) + "\r\n\r\n";
    FBody += AValue;
    FBody += "\r\n";
    ++FParts;
}

void TcuMultipartBuilder::BeginFile(const std::string& AName, const std::string& AFileName,
                                    const std::string& AContentType)
{
    Reopen();
    FBody += "--" + FBoundary + "\r\n";
    FBody += "Content-Disposition: form-data; name=" + Quoted(AName) + "; filename=" + Quoted(AFileName) + "\r\n";
    FBody += "Content-Type: " + AContentType + "\r\n\r\n";
    ++FParts;
    ++FFileParts;
}

void TcuMultipartBuilder::AddFileContent(const std::string& AName, const std::string& AFileName,
                                         const std::string& AContentType, const std::string& AContent)
{
    BeginFile(AName, AFileName, AContentType);
    // BeginFile leaves the part open after its headers; the content and EndFile complete it.
    AppendBytes(AContent.data(), AContent.size());
    EndFile();
}

const std::string& TcuMultipartBuilder::Body()
{
    if (!FClosed) {
        // The size before the closing line is recorded so that Reopen removes exactly that line,
        // and repeated calls append it only once.
        FOpenSize = FBody.size();
        FBody += "--" + FBoundary + "--\r\n";
        FClosed = true;
    }
    return FBody;
}

std::istream& TcuMultipartBuilder::Stream()
{
    // The view is re-pointed at the current body and the stream's eof and fail flags are cleared,
    // so a stream that was read to the end earlier starts again at the first byte.
    FView.Reset(Body());
    FStream.clear();
    return FStream;
}

std::streambuf::pos_type TcuMultipartBuilder::ViewBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                               std::ios_base::openmode which)
{
    // Only the get area can be positioned; a request for the put side fails with -1.
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    const off_type target = base + off;
    // With a 100-byte body, seeking -10 from the end gives 90, +5 from the end would be 105 and
    // fails, and exactly 100 (at the end) is allowed.
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

std::streambuf::pos_type TcuMultipartBuilder::ViewBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// ---------------------------------------------------------------------------------------------
// TcuMultipartFormDataSysNet

TcuMultipartFormDataSysNet::TcuMultipartFormDataSysNet() : FCore(std::make_unique<TcuMultipartBuilder>()) {}
TcuMultipartFormDataSysNet::~TcuMultipartFormDataSysNet() = default;

std::istream& TcuMultipartFormDataSysNet::GetStream()
{
    return FCore->Stream();
}

void TcuMultipartFormDataSysNet::AddField(const std::string& AField, const std::string& AValue)
{
    FCore->AddText(AField, AValue);
}

void TcuMultipartFormDataSysNet::AddFile(const std::string& AFieldName, const std::string& AFilePath)
{
    std::error_code ec;
    // Checked first so that a directory is reported with EISDIR rather than as a failed open or
    // read.
    if (fs::is_directory(AFilePath, ec))
        RaiseFileError("Cannot open file", AFilePath, EISDIR);
    std::ifstream file(AFilePath, std::ios::binary);
    if (!file)
        RaiseFileError("Cannot open file", AFilePath, errno ? errno : ENOENT);
    // Read it whole first, so a failed read leaves the form as it was.
    std::string content;
    char chunk[65536];
    // Keeps going while the last read filled the buffer or returned a partial chunk, so the tail
    // before end of file is kept.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
        content.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (file.bad())
        RaiseFileError("Cannot read file", AFilePath, EIO);
    // The part's file name is the base name, and the content type follows its extension.
    FCore->AddFileContent(AFieldName, BaseName(AFilePath), TcuMimeTypes::System().ContentTypeOf(AFilePath),
                          content);
}

// The part's file name must be AFileName's base name; the stream goes through a file of that name
// in a fresh temporary folder, which is removed whatever happens.
void TcuMultipartFormDataSysNet::AddStream(const std::string& AFieldName, std::istream& Data,
                                           const std::string& AFileName)
{
    const std::string name = BaseName(AFileName);
    // "dir/" has an empty base name, and "." or ".." would name the temporary folder itself or its
    // parent.
    if (name.empty() || name == "." || name == "..")
        RaiseFileError("Stream file name has no base name", AFileName, EINVAL);

    // A fresh folder per call, so concurrent calls with the same file name never write the same
    // file.
    const fs::path folder = fs::temp_directory_path() / NewGuidName();
    const fs::path file = folder / name;
    fs::create_directory(folder);
    // Declared right after the folder exists, so its destructor removes file and folder on every
    // exit, including a throw from AddFile; errors are ignored because a destructor must not
    // throw.
    struct Cleanup {
        fs::path folder, file;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove(file, ignored);
            fs::remove(folder, ignored);
        }
    } cleanup{folder, file};

    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
            RaiseFileError("Cannot create file", file.string(), errno ? errno : EIO);
        // Flags are cleared before seeking, so a stream left at end of file or failed by an
        // earlier read can be rewound.
        Data.clear();
        Data.seekg(0, std::ios::beg);
        Data.clear();
        std::vector<char> chunk(kChunkSize);
        while (Data.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || Data.gcount() > 0)
            out.write(chunk.data(), Data.gcount());
        // The caller keeps the stream, so it is left without error flags after being read.
        Data.clear();
        out.close();
        // Closing flushes the file, and a write error may show only here.
        if (!out)
            RaiseFileError("Cannot write file", file.string(), EIO);
    }
    // The temporary file is read back whole, the same way a file named by path is added.
    AddFile(AFieldName, file.string());
}

// ---------------------------------------------------------------------------------------------
// TcuHttpResponce

TcuHttpResponce::TcuHttpResponce(TcuRawResponse AResponse) : FResponse(std::move(AResponse)) {}

std::istream& TcuHttpResponce::GetContentStream()
{
    // Built on the first call from the body and reused, so later calls return the same stream at
    // wherever reading left off.
    if (!FStream)
        FStream = std::make_unique<std::istringstream>(FResponse.Body);
    return *FStream;
}

std::string TcuHttpResponce::GetHeader(const std::string& AName) const
{
    // Headers are stored under lower-case names, so the name asked for is lower-cased too; a
    // missing header gives an empty string.
    const auto it = FResponse.Headers.find(ToLower(AName));
    return it == FResponse.Headers.end() ? std::string() : it->second;
}

namespace {

// The charset parameter of a Content-Type value, lower-cased and unquoted; empty when absent.
std::string CharsetOf(const std::string& AContentType)
{
    const std::string lower = ToLower(AContentType);
    std::size_t at = 0;
    // Every occurrence is tried; one not followed by '=' (spaces allowed), as in "charset-info",
    // is passed over.
    while ((at = lower.find("charset", at)) != std::string::npos) {
        std::size_t i = at + 7;
        while (i < lower.size() && lower[i] == ' ')
            ++i;
        if (i < lower.size() && lower[i] == '=') {
            // The value runs to the next ';' or the end of the text: "text/html;
            // charset=\"ISO-8859-1\"" gives iso-8859-1 once trimmed and unquoted.
            std::string value = Trim(lower.substr(i + 1, lower.find(';', i) - i - 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        at = i;
    }
    return {};
}

} // namespace

std::string TcuHttpResponce::ContentAsString(const std::string& AnEncoding)
{
    std::string encoding = ToLower(Trim(AnEncoding));
    if (encoding.empty())
        encoding = CharsetOf(GetHeader("content-type"));
    // UTF-8, or no charset at all, returns the body bytes as received, without any check.
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8")
        return FResponse.Body;
    return ConvertToUtf8(FResponse.Body, encoding);
}

