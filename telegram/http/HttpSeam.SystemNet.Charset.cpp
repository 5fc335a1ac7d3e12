// Declared charsets to UTF-8: iconv where the C library has it, the system's code pages on Windows.
#include "HttpSeam.SystemNet.Forms.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

// The mark appended for input that cannot be decoded: an odd trailing byte of UTF-16 on Windows,
// and each skipped byte of an invalid or truncated sequence with iconv.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

} // namespace

#ifdef _WIN32

namespace {

// The code page of a charset name (IANA names and the usual aliases, lower-cased); 0 when unknown.
UINT CodePageOf(const std::string& AName)
{
    struct Entry {
        std::string_view Name;
        UINT CodePage;
    };
    // Matched exactly against a name that ConvertToUtf8 has already lower-cased, so "Windows-1251"
    // in a header still finds its entry.
    static constexpr Entry table[] = {
        {"iso-8859-1", 28591}, {"iso8859-1", 28591}, {"latin1", 28591}, {"l1", 28591},
        {"iso_8859-1", 28591}, {"iso-8859-2", 28592}, {"iso-8859-5", 28595}, {"iso-8859-7", 28597},
        {"iso-8859-9", 28599}, {"iso-8859-15", 28605}, {"latin-9", 28605},
        {"us-ascii", 20127}, {"ascii", 20127},
        {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"cp1252", 1252},
        {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255},
        {"windows-1256", 1256}, {"windows-1257", 1257}, {"windows-1258", 1258},
        {"cp850", 850}, {"ibm850", 850}, {"cp437", 437}, {"ibm437", 437},
        {"koi8-r", 20866}, {"koi8-u", 21866}, {"shift_jis", 932}, {"sjis", 932},
        {"gb2312", 936}, {"gbk", 936}, {"big5", 950}, {"euc-kr", 51949}, {"euc-jp", 20932},
        {"utf-7", 65000},
    };
    for (const auto& entry : table)
        if (entry.Name == AName)
            return entry.CodePage;
    return 0;
}

std::string WideToUtf8(const wchar_t* AText, int ALength)
{
    // An empty input returns at once, so WideCharToMultiByte is never called with a zero length.
    if (ALength <= 0)
        return {};
    // Two passes: the first call only measures the UTF-8 size, and the second fills a string of
    // exactly that size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, AText, ALength, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, AText, ALength, result.data(), size, nullptr, nullptr);
    return result;
}

// UTF-16 bytes in the given order; a lone or unpaired half becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& ABytes, bool ALittleEndian)
{
    std::wstring wide;
    wide.reserve(ABytes.size() / 2);
    // Code units are read two bytes at a time, and an odd trailing byte is left out of the loop
    // and marked after conversion: "41 00 42" little-endian gives "A" plus the mark.
    for (std::size_t i = 0; i + 1 < ABytes.size(); i += 2) {
        // In little-endian order byte i is the low half, so bytes 0x41 0x00 make 0x0041;
        // big-endian takes the two bytes the other way round.
        const auto lo = static_cast<unsigned char>(ABytes[ALittleEndian ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(ABytes[ALittleEndian ? i + 1 : i]);
        wide.push_back(static_cast<wchar_t>(lo | (hi << 8)));
    }
    std::string result = WideToUtf8(wide.data(), static_cast<int>(wide.size()));
    if (ABytes.size() % 2)
        result += kReplacement;
    return result;
}

} // namespace

std::string ConvertToUtf8(const std::string& ABytes, const std::string& AEncoding)
{
    std::string name = AEncoding;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A plain "utf-16" is read as little-endian without any look at a byte order mark.
    if (name == "utf-16le" || name == "utf-16")
        return Utf16ToUtf8(ABytes, true);
    if (name == "utf-16be")
        return Utf16ToUtf8(ABytes, false);
    const UINT codePage = CodePageOf(name);
    // Unknown names, empty bodies and code pages the system does not install return the bytes
    // unchanged, so the caller still gets the body as it came.
    if (codePage == 0 || ABytes.empty() || !IsValidCodePage(codePage))
        return ABytes;
    const int length = static_cast<int>(ABytes.size());
    // Same measure-then-fill pattern; a size of zero or less means the system refused the bytes,
    // and they are returned unchanged.
    const int size = MultiByteToWideChar(codePage, 0, ABytes.data(), length, nullptr, 0);
    if (size <= 0)
        return ABytes;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, ABytes.data(), length, wide.data(), size);
    return WideToUtf8(wide.data(), size);
}

#else

std::string ConvertToUtf8(const std::string& ABytes, const std::string& AEncoding)
{
    // A charset iconv does not know returns the bytes unchanged, as the Windows branch does.
    iconv_t cd = iconv_open("UTF-8", AEncoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return ABytes;
    std::string result;
    result.reserve(ABytes.size() + ABytes.size() / 2);
    // iconv takes its input as char** although it only reads through it.
    char* in = const_cast<char*>(ABytes.data());
    std::size_t inLeft = ABytes.size();
    char buffer[8192];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        // Whatever was converted before a full buffer or a bad sequence is appended before the
        // return code is looked at, so no output is lost.
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            // E2BIG only means the 8 KiB buffer filled; the next pass resumes from where in
            // stopped, with a fresh buffer.
            if (errno == E2BIG)
                continue;
            // Invalid or truncated sequence: mark it and go on after its first byte.
            result += kReplacement;
            // Each skip moves past one byte, so a damaged multi-byte sequence may leave more than
            // one mark.
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return result;
}

#endif
