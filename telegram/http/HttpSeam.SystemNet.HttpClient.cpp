/*
 * Implements the libcurl transport behind the seam: a multipart form kept as one in-memory body, a
 * response wrapper that can turn the body into UTF-8, and a client that runs GET and POST
 * requests. A form's body gets its closing boundary from Body(), and any later add first cuts that
 * boundary off again, so parts can be added between sends. Files and streams are read whole into
 * the body; their content type comes from the system MIME table first and then a built-in table.
 * Perform takes a snapshot of the client's settings under FLock and borrows a pooled curl handle.
 * It watches the shared cancel counter through the progress callback, parses status and headers
 * into a TcuRawResponse, and turns libcurl failures into ENetHTTPClientException with cuerror
 * codes.
 */
#include "HttpSeam.SystemNet.HttpClient.h"

#include "HttpSeam.Redact.h"

#include <curl/curl.h>
#include <iconv.h>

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

// Each byte goes through unsigned char, so bytes above 127 never reach std::tolower as negative
// values. Case mapping follows the current C locale.
std::string ToLower(std::string AText)
{
    std::transform(AText.begin(), AText.end(), AText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return AText;
}

// Strips only space, tab, CR and LF. Empty or all-whitespace input gives an empty string; "  a b
// \r\n" gives "a b".
std::string Trim(const std::string& AText)
{
    const auto first = AText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = AText.find_last_not_of(" \t\r\n");
    return AText.substr(first, last - first + 1);
}

// Random hex digits; each thread has its own generator.
std::string RandomHex(std::size_t ACount)
{
    // The lambda runs once per thread, on that thread's first call, and seeds the generator from
    // four random_device draws.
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

// 32 random hex digits grouped 8-4-4-4-12 inside braces. No version bits are set, so only the
// shape matches a GUID. AddStream uses it to name a fresh temporary folder.
std::string NewGuidName()
{
    const std::string hex = RandomHex(32);
    return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12) + "}";
}

// What follows the last '/' or '\' (names may come from Windows users).
std::string BaseName(const std::string& APath)
{
    // Both separators count, so "C:\dir\a.txt" gives "a.txt", and "dir/" gives an empty name.
    const auto at = APath.find_last_of("/\\");
    return at == std::string::npos ? APath : APath.substr(at + 1);
}

// The errno value is wrapped in generic_category, so callers can compare the code with std::errc
// values.
[[noreturn]] void RaiseFileError(const std::string& AWhat, const std::string& APath, int AErrno)
{
    throw fs::filesystem_error(AWhat, fs::path(APath), std::error_code(AErrno, std::generic_category()));
}

// Types the system table may lack; used when it has no entry or cannot be read.
const std::map<std::string, std::string>& BuiltInMimeTypes()
{
    // Built once on the first call. Keys are lower-case because ContentTypeOf lower-cases the
    // extension before looking it up.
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

// One MiB; the buffer size AddStream uses when copying a stream to its temporary file.
constexpr std::size_t kChunkSize = 1048576;

} // namespace

// ---------------------------------------------------------------------------------------------
// TcuMimeTypes

TcuMimeTypes::TcuMimeTypes(const std::string& ATablePath)
{
    // Reads "type ext ext ..." lines; text after '#' is dropped. If the file cannot be opened, the
    // loop never runs and the table stays empty. emplace keeps the first type seen for an
    // extension that appears twice.
    std::ifstream table(ATablePath);
    std::string line;
    while (std::getline(table, line)) {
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

// Loaded once, on first use. Later changes to the table file are not seen.
const TcuMimeTypes& TcuMimeTypes::System()
{
    static const TcuMimeTypes table;
    return table;
}

// The extension is taken from the base name, so "a.b/c" has none. "Photo.JPG" gives "jpg", which
// is looked up in the system table, then in the built-in one (image/jpeg). No dot, or a trailing
// dot, gives application/octet-stream.
std::string TcuMimeTypes::ContentTypeOf(const std::string& AFileName) const
{
    const std::string name = BaseName(AFileName);
    const auto dot = name.rfind('.');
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
    // Bytes other than '"', CR and LF, including non-ASCII ones, pass through unchanged; a"b
    // becomes "a%22b".
    std::string result = "\"";
    for (char c : AText) {
        switch (c) {
        case '"': result += "%22"; break;
        case '\r': result += "%0D"; break;
        case '\n': result += "%0A"; break;
        default: result += c;
        }
    }
    result += '"';
    return result;
}

// Body() appends the closing delimiter and records FOpenSize. Truncating back to that size removes
// the delimiter, so the next part goes before the end marker rather than after it.
void TcuMultipartBuilder::Reopen()
{
    if (FClosed) {
        FBody.resize(FOpenSize);
        FClosed = false;
    }
}

// Writes the delimiter line, the disposition header, a blank line, the value as given, then CRLF.
// FParts counts the parts.
void TcuMultipartBuilder::AddText(const std::string& AName, const std::string& AValue)
{
    Reopen();
    FBody += "--" + FBoundary + "\r\n";
    FBody += "Content-Disposition: form-data; name=" + Quoted(AName) + "\r\n\r\n";
    FBody += AValue;
    FBody += "\r\n";
    ++FParts;
}

// Leaves the part open: its bytes must follow through AppendBytes, and EndFile must close it, in
// that order, as AddFileContent does.
void TcuMultipartBuilder::BeginFile(const std::string& AName, const std::string& AFileName,
                                    const std::string& AContentType)
{
    Reopen();
    FBody += "--" + FBoundary + "\r\n";
    FBody += "Content-Disposition: form-data; name=" + Quoted(AName) + "; filename=" + Quoted(AFileName) + "\r\n";
    FBody += "Content-Type: " + AContentType + "\r\n\r\n";
    ++FParts;
}

// The whole content goes in as one block between the part's headers and its end.
void TcuMultipartBuilder::AddFileContent(const std::string& AName, const std::string& AFileName,
                                         const std::string& AContentType, const std::string& AContent)
{
    BeginFile(AName, AFileName, AContentType);
    AppendBytes(AContent.data(), AContent.size());
    EndFile();
}

// Calling it again does not append a second delimiter. The returned reference points at FBody,
// which the next add changes.
const std::string& TcuMultipartBuilder::Body()
{
    if (!FClosed) {
        FOpenSize = FBody.size();
        FBody += "--" + FBoundary + "--\r\n";
        FClosed = true;
    }
    return FBody;
}

// Hands the closed body to FView. It then clears eof and fail, so a stream that was read to its
// end before can be read again.
std::istream& TcuMultipartBuilder::Stream()
{
    FView.Reset(Body());
    FStream.clear();
    return FStream;
}

// Only the get area can be moved, and offsets count from eback(). In a 100-byte body, seekoff(-10,
// end) goes to 90; seekoff(5, cur) at position 98 would be 103, is refused, and returns -1.
std::streambuf::pos_type TcuMultipartBuilder::ViewBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                               std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    const off_type target = base + off;
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

// An absolute position is an offset from the start.
std::streambuf::pos_type TcuMultipartBuilder::ViewBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// ---------------------------------------------------------------------------------------------
// TcuMultipartFormDataSysNet

TcuMultipartFormDataSysNet::TcuMultipartFormDataSysNet() : FCore(std::make_unique<TcuMultipartBuilder>()) {}

// Each call closes the body, so the stream shows every part added so far.
std::istream& TcuMultipartFormDataSysNet::GetStream()
{
    return FCore->Stream();
}

void TcuMultipartFormDataSysNet::AddField(const std::string& AField, const std::string& AValue)
{
    FCore->AddText(AField, AValue);
}

// A directory is reported as EISDIR before the open is tried. If the status check itself fails,
// the error is ignored and the open below reports the problem.
void TcuMultipartFormDataSysNet::AddFile(const std::string& AFieldName, const std::string& AFilePath)
{
    std::error_code ec;
    if (fs::is_directory(AFilePath, ec))
        RaiseFileError("Cannot open file", AFilePath, EISDIR);
    std::ifstream file(AFilePath, std::ios::binary);
    // An ifstream need not set errno, so ENOENT stands in when it is zero.
    if (!file)
        RaiseFileError("Cannot open file", AFilePath, errno ? errno : ENOENT);
    // Read it whole first, so a failed read leaves the form as it was.
    std::string content;
    char chunk[65536];
    // A short final read sets failbit but still has gcount() > 0, so the tail is kept. A
    // 150000-byte file is read as 65536, 65536 and 18928 bytes.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
        content.append(chunk, static_cast<std::size_t>(file.gcount()));
    // bad() means a real I/O error; eof and fail are the normal end of the loop.
    if (file.bad())
        RaiseFileError("Cannot read file", AFilePath, EIO);
    // The part gets only the base name, while the content type is looked up from the path's
    // extension.
    FCore->AddFileContent(AFieldName, BaseName(AFilePath), TcuMimeTypes::System().ContentTypeOf(AFilePath),
                          content);
}

// The part's file name must be AFileName's base name; the stream goes through a file of that name
// in a fresh temporary folder, which is removed whatever happens.
void TcuMultipartFormDataSysNet::AddStream(const std::string& AFieldName, std::istream& Data,
                                           const std::string& AFileName)
{
    // ".", ".." or a trailing separator cannot name a file inside the folder, so these are refused
    // with EINVAL.
    const std::string name = BaseName(AFileName);
    if (name.empty() || name == "." || name == "..")
        RaiseFileError("Stream file name has no base name", AFileName, EINVAL);

    // Each call gets its own folder, so files with equal names from parallel calls cannot collide.
    // create_directory throws filesystem_error on failure, before Cleanup exists.
    const fs::path folder = fs::temp_directory_path() / NewGuidName();
    const fs::path file = folder / name;
    fs::create_directory(folder);
    // Declared right after the folder is made, so its destructor removes the file and then the
    // folder on return and on every exception below. Removal errors are ignored.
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
        // The inner scope closes out before AddFile reads the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
            RaiseFileError("Cannot create file", file.string(), errno ? errno : EIO);
        // The first clear lets seekg act on a stream that has eof set. The second clears the
        // failbit of a stream that cannot seek, so the copy then starts from its current position.
        Data.clear();
        Data.seekg(0, std::ios::beg);
        Data.clear();
        std::vector<char> chunk(kChunkSize);
        // Same full-then-partial chunk loop as AddFile, in 1 MiB steps.
        while (Data.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || Data.gcount() > 0)
            out.write(chunk.data(), Data.gcount());
        // Leaves the caller's stream without eof or fail after it has been read through.
        Data.clear();
        // close() flushes the buffer, so a write failure such as a full disk only shows up in the
        // check after it.
        out.close();
        if (!out)
            RaiseFileError("Cannot write file", file.string(), EIO);
    }
    // Going through AddFile applies the same checks, the same base name and the same MIME lookup.
    // The temporary copy can then go, because the content is already in the body.
    AddFile(AFieldName, file.string());
}

// ---------------------------------------------------------------------------------------------
// TcuHttpResponce

TcuHttpResponce::TcuHttpResponce(TcuRawResponse AResponse) : FResponse(std::move(AResponse)) {}

// Made on the first call, from a copy of Body. Later calls return the same stream, at whatever
// position it was left.
std::istream& TcuHttpResponce::GetContentStream()
{
    if (!FStream)
        FStream = std::make_unique<std::istringstream>(FResponse.Body);
    return *FStream;
}

// The name is lower-cased because WriteHeader stores header names in lower case.
std::string TcuHttpResponce::GetHeader(const std::string& AName) const
{
    const auto it = FResponse.Headers.find(ToLower(AName));
    return it == FResponse.Headers.end() ? std::string() : it->second;
}

namespace {

// The charset parameter of a Content-Type value, lower-cased and unquoted; empty when absent.
std::string CharsetOf(const std::string& AContentType)
{
    // The search runs on a lower-cased copy. "text/html; Charset = \"ISO-8859-1\"" finds
    // "charset", skips the spaces to '=', takes "\"iso-8859-1\"" after trimming, and drops the
    // quotes to give iso-8859-1.
    const std::string lower = ToLower(AContentType);
    std::size_t at = 0;
    while ((at = lower.find("charset", at)) != std::string::npos) {
        std::size_t i = at + 7;
        while (i < lower.size() && lower[i] == ' ')
            ++i;
        if (i < lower.size() && lower[i] == '=') {
            // When no ';' follows, find returns npos, the length wraps to a huge value, and substr
            // simply takes the rest of the string.
            std::string value = Trim(lower.substr(i + 1, lower.find(';', i) - i - 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        // "charset" not followed by '=' (after spaces) may be part of another word, so the search
        // goes on from there.
        at = i;
    }
    return {};
}

// Bytes in AEncoding to UTF-8; bytes that do not decode become U+FFFD. An encoding iconv does not
// know leaves the text as it came.
std::string ToUtf8(const std::string& ABytes, const std::string& AEncoding)
{
    // Unknown encodings make iconv_open return (iconv_t)-1, and the bytes are then returned
    // unchanged.
    iconv_t cd = iconv_open("UTF-8", AEncoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return ABytes;
    std::string result;
    // A guess of one and a half times the input size, since single-byte charsets can grow in
    // UTF-8.
    result.reserve(ABytes.size() + ABytes.size() / 2);
    char* in = const_cast<char*>(ABytes.data());
    std::size_t inLeft = ABytes.size();
    char buffer[8192];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv moves in, inLeft, out and outLeft forward past what it converted. Whatever it
        // wrote is appended even when it stops early.
        const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            // E2BIG only means the 8 KiB buffer filled, so the loop goes again with an empty
            // buffer. Any other error adds the three UTF-8 bytes of U+FFFD and skips one input
            // byte.
            if (errno == E2BIG)
                continue;
            // Invalid or truncated sequence: mark it and go on after its first byte.
            result += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return result;
}

} // namespace

std::string TcuHttpResponce::ContentAsString(const std::string& AnEncoding)
{
    // An explicit encoding wins after trimming and lower-casing, so "Windows-1252 " becomes
    // windows-1252. Otherwise the Content-Type charset is used. With none, or with UTF-8, the body
    // is returned as it is.
    std::string encoding = ToLower(Trim(AnEncoding));
    if (encoding.empty())
        encoding = CharsetOf(GetHeader("content-type"));
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8")
        return FResponse.Body;
    return ToUtf8(FResponse.Body, encoding);
}

// ---------------------------------------------------------------------------------------------
// TcuHttpClientSysNet

namespace {

// A cuerror code paired with the fixed text that goes into the exception message.
struct TransportError {
    int Code;
    const char* Text;
};

// A stall under the low-speed limit also ends as CURLE_OPERATION_TIMEDOUT and so maps to kTimeout.
// A cancel from OnProgress ends as CURLE_ABORTED_BY_CALLBACK and maps to kCancelled. Any code not
// listed becomes kInternal.
TransportError ClassifyCurlError(CURLcode ACode)
{
    switch (ACode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {cuerror::kNameNotResolved, "The server name or address could not be resolved"};
    case CURLE_OPERATION_TIMEDOUT:
        return {cuerror::kTimeout, "The operation timed out"};
    case CURLE_COULDNT_CONNECT:
        return {cuerror::kCannotConnect, "A connection with the server could not be established"};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return {cuerror::kConnectionError, "The connection with the server was terminated abnormally"};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return {cuerror::kSecureFailure, "A security error occurred"};
    case CURLE_URL_MALFORMAT:
        return {cuerror::kInvalidUrl, "The URL is invalid"};
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {cuerror::kUnrecognizedScheme, "The URL does not use a recognized protocol"};
    case CURLE_WEIRD_SERVER_REPLY:
        return {cuerror::kInvalidServerResponse, "The server returned an invalid or unrecognized response"};
    case CURLE_TOO_MANY_REDIRECTS:
        return {cuerror::kRedirectFailed, "The redirection failed"};
    case CURLE_ABORTED_BY_CALLBACK:
        return {cuerror::kCancelled, "The operation was canceled"};
    default:
        return {cuerror::kInternal, "An internal error occurred"};
    }
}

// Reason phrases for replies that carry none (HTTP/2).
std::string StandardReason(int AStatus)
{
    // Only these codes have a phrase; any other status keeps an empty status text.
    switch (AStatus) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
    }
}

// Returning the full count tells libcurl every byte was taken; any other value would abort the
// transfer.
std::size_t WriteBody(char* AData, std::size_t ASize, std::size_t ACount, void* AUser)
{
    auto* response = static_cast<TcuRawResponse*>(AUser);
    response->Body.append(AData, ASize * ACount);
    return ASize * ACount;
}

// Keeps the status line and headers of the last response (an interim 100 Continue or a proxy's
// answer starts a new block).
std::size_t WriteHeader(char* AData, std::size_t ASize, std::size_t ACount, void* AUser)
{
    auto* response = static_cast<TcuRawResponse*>(AUser);
    const std::string line = Trim(std::string(AData, ASize * ACount));
    if (line.rfind("HTTP/", 0) == 0) {
        response->Headers.clear();
        response->StatusText.clear();
        const auto firstSpace = line.find(' ');
        if (firstSpace != std::string::npos) {
            const auto secondSpace = line.find(' ', firstSpace + 1);
            if (secondSpace != std::string::npos)
                response->StatusText = Trim(line.substr(secondSpace + 1));
        }
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        response->Headers.emplace(ToLower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    }
    return ASize * ACount;
}

// What a transfer's progress callback looks at: CancelTransfers changes the counter.
struct CancelWatch {
    const std::atomic<std::uint64_t>* Counter;
    std::uint64_t AtStart;
};

// Called often while data moves and about once a second while nothing does.
int OnProgress(void* AWatch, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes libcurl abort the transfer.
    const auto* watch = static_cast<const CancelWatch*>(AWatch);
    return watch->Counter->load() != watch->AtStart ? 1 : 0;
}

// curl_global_init must not run on several threads at once, so all clients share one call_once.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// Sole owner of one easy handle; copies are deleted, so a handle is freed exactly once. A failed
// init is thrown with the same message shape Perform uses for transfer errors.
class TcuHttpClientSysNet::Handle {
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

TcuHttpClientSysNet::TcuHttpClientSysNet()
{
    GlobalInit();
}

TcuHttpClientSysNet::~TcuHttpClientSysNet() = default;

// Settings are guarded by FLock; Perform copies them at its start, so a change affects only later
// requests.
TcuProxy TcuHttpClientSysNet::GetProxy()
{
    std::lock_guard lock(FLock);
    return FProxy;
}

void TcuHttpClientSysNet::SetProxy(const TcuProxy& AProxy)
{
    std::lock_guard lock(FLock);
    FProxy = AProxy;
}

void TcuHttpClientSysNet::SetConnectTimeout(std::chrono::milliseconds AValue)
{
    std::lock_guard lock(FLock);
    FConnectTimeout = AValue;
}

void TcuHttpClientSysNet::SetStallTimeout(std::chrono::seconds AValue)
{
    std::lock_guard lock(FLock);
    FStallTimeout = AValue;
}

// Needs no lock: every transfer running on this client sees a counter different from its start
// value and is aborted.
void TcuHttpClientSysNet::CancelTransfers()
{
    ++FCancelled;
}

// The flag is set under FPauseLock and waiters are woken after the lock is released. While it is
// on, every PauseBetweenCalls returns at once.
void TcuHttpClientSysNet::BreakPauses(bool AOn)
{
    {
        std::lock_guard lock(FPauseLock);
        FPausesBroken = AOn;
    }
    FPauseWake.notify_all();
}

// Returns true when the whole pause passed and false when pauses are broken, whether already on or
// switched on during the wait.
bool TcuHttpClientSysNet::PauseBetweenCalls(std::chrono::milliseconds AFor)
{
    std::unique_lock lock(FPauseLock);
    return !FPauseWake.wait_for(lock, AFor, [&] { return FPausesBroken; });
}

std::shared_ptr<IcuMultipartFormData> TcuHttpClientSysNet::CreateMultipartFormData()
{
    return std::make_shared<TcuMultipartFormDataSysNet>();
}

std::shared_ptr<IcuHttpResponse> TcuHttpClientSysNet::Get(const std::string& AURL)
{
    return Perform(AURL, nullptr);
}

std::shared_ptr<IcuHttpResponse> TcuHttpClientSysNet::Post(const std::string& AURL,
                                                           const std::shared_ptr<IcuMultipartFormData>& ASource)
{
    // Perform needs this transport's builder, so a form made by another implementation raises
    // std::bad_cast.
    auto* form = dynamic_cast<TcuMultipartFormDataSysNet*>(ASource.get());
    if (!form)
        throw std::bad_cast();
    return Perform(AURL, &form->GetCore());
}

// Takes the most recently released handle. A new one is made outside the lock, so curl_easy_init
// does not block other threads.
std::unique_ptr<TcuHttpClientSysNet::Handle> TcuHttpClientSysNet::Acquire()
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

// Beyond four, the handle is destroyed when this function returns, and curl_easy_cleanup closes
// its connections.
void TcuHttpClientSysNet::Release(std::unique_ptr<Handle> AHandle)
{
    // A few idle handles are enough for the threads that share a client.
    constexpr std::size_t kMaxIdle = 4;
    std::lock_guard lock(FLock);
    if (FIdle.size() < kMaxIdle)
        FIdle.push_back(std::move(AHandle));
}

std::shared_ptr<IcuHttpResponse> TcuHttpClientSysNet::Perform(const std::string& AURL, TcuMultipartBuilder* AForm)
{
    // Taken under the lock so setters on other threads cannot change values halfway through setup.
    TcuProxy proxy;
    std::chrono::milliseconds connectTimeout;
    std::chrono::seconds stallTimeout;
    {
        std::lock_guard lock(FLock);
        proxy = FProxy;
        connectTimeout = FConnectTimeout;
        stallTimeout = FStallTimeout;
    }

    std::unique_ptr<Handle> handle = Acquire();
    CURL* curl = handle->get();
    // Reset keeps the handle's live connections, so the next request to the same host reuses one.
    curl_easy_reset(curl);

    TcuRawResponse raw;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, AURL.c_str());
    // Stops libcurl from using signals, for example for DNS timeouts, which would be unsafe with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    // No byte moved in either direction for stallTimeout seconds: give up.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallTimeout.count()));
    // An empty string asks for every encoding libcurl supports and has it decompress the body, so
    // Body holds the decoded bytes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &raw);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &raw);
    CancelWatch watch{&FCancelled, FCancelled.load()};
    // The transfer-info callback runs only while progress is turned on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    // A proxy is used only with a non-empty host; port 0 leaves the port to the host string or the
    // default, and credentials are sent only with a user name.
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
    if (AForm) {
        // Body() closes the form. POSTFIELDS keeps only the pointer, so the form must stay
        // unchanged until the transfer ends. The explicit size lets zero bytes in file parts go
        // through.
        const std::string& body = AForm->Body();
        contentType = "Content-Type: " + AForm->MimeTypeHeader();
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

    // Blocks until done; WriteBody and WriteHeader fill raw on this thread.
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The pooled handle must not keep a pointer to the list freed on the next line.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    // The message reads "Error sending data: (code) text (detail)"; it is passed through
    // RedactUrlToken with the request URL before it is thrown.
    if (rc != CURLE_OK) {
        // A handle whose transfer failed may hold a broken connection: let it go.
        handle.reset();
        const TransportError error = ClassifyCurlError(rc);
        // libcurl's own text is used when it filled the buffer; otherwise the generic text for the
        // code.
        std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        std::string message = "Error sending data: (" + std::to_string(error.Code) + ") " + error.Text;
        if (!detail.empty())
            message += " (" + detail + ")";
        throw ENetHTTPClientException(error.Code, RedactUrlToken(message, AURL));
    }
    // HTTP error statuses still count as success here, so their handles go back to the pool.
    Release(std::move(handle));

    raw.StatusCode = static_cast<int>(status);
    if (raw.StatusText.empty())
        raw.StatusText = StandardReason(raw.StatusCode);
    return std::make_shared<TcuHttpResponce>(std::move(raw));
}
