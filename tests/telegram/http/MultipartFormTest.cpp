/*
 * Checks the multipart form encoder and the table that maps file extensions to content types. Each
 * test builds a form from fields, files or streams, reads the whole body through GetStream, and
 * compares it byte for byte with the expected parts framed by the boundary taken from GetCore.
 * Small helpers write fixture files in binary, read a stream to its end and count substrings. Two
 * scoped guards point the temporary folder environment variables at a test folder, so the stream
 * test can look for leftover files.
 */
#include "HttpSeam.SystemNet.HttpClient.h"
#include "HttpSeam.SystemNet.Multipart.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Reads from the stream's current position to end of stream; the braced default iterator is the
// end marker, so a stream already at its end gives an empty string.
std::string ReadAll(std::istream& AStream)
{
    return std::string(std::istreambuf_iterator<char>(AStream), {});
}

void WriteFile(const std::filesystem::path& APath, const std::string& AContent)
{
    // Binary mode keeps the NUL and CRLF bytes of test content exactly as given; the temporary
    // stream is flushed and closed at the end of this statement.
    std::ofstream(APath, std::ios::binary) << AContent;
}

std::size_t Count(const std::string& AText, const std::string& APiece)
{
    std::size_t n = 0;
    // The search resumes one past each hit, so overlapping pieces count: Count("aaa", "aa") is 2.
    // An empty piece matches at every position, giving size + 1.
    for (auto at = AText.find(APiece); at != std::string::npos; at = AText.find(APiece, at + 1))
        ++n;
    return n;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string AName, const std::string& AValue) : FName(std::move(AName))
    {
        // A null result means the variable was unset, which leaves FOld empty so the destructor
        // can remove the variable instead of restoring a value.
        if (const char* old = std::getenv(FName.c_str()))
            FOld = old;
        Set(AValue);
    }
    ~ScopedEnv()
    {
#ifdef _WIN32
        // On Windows the earlier value is put back, or an empty string when there was none.
        Set(FOld.value_or(""));
#else
        if (FOld)
            setenv(FName.c_str(), FOld->c_str(), 1);
        else
            unsetenv(FName.c_str());
#endif
    }

private:
    void Set(const std::string& AValue)
    {
#ifdef _WIN32
        _putenv_s(FName.c_str(), AValue.c_str());
#else
        setenv(FName.c_str(), AValue.c_str(), 1);
#endif
    }
    std::string FName;
    std::optional<std::string> FOld;
};

// Points the temporary folder at a test folder for the life of the object.
class ScopedTmpDir {
public:
    // On Windows both TMP and TEMP are redirected; elsewhere only TMPDIR is set. Each guard
    // restores its own variable when it is destroyed.
    explicit ScopedTmpDir(const std::filesystem::path& APath)
#ifdef _WIN32
        : FTmp("TMP", APath.string()), FTemp("TEMP", APath.string())
#else
        : FTmp("TMPDIR", APath.string())
#endif
    {
    }

private:
    ScopedEnv FTmp;
#ifdef _WIN32
    ScopedEnv FTemp;
#endif
};

} // namespace

TEST(MultipartForm, EncodesTextAndFilePartsAsRfc7578WithClosingBoundary)
{
    TempDir dir;
    // The explicit length 10 is needed because the literal holds a NUL byte; without it the string
    // would stop after PNG.
    WriteFile(dir.file("a.png"), std::string("PNG\0\r\nDATA", 10));
    TcuMultipartFormDataSysNet form;
    form.AddField("chat_id", "42");
    form.AddField("text", "Ação");
    form.AddFile("photo", dir.file("a.png").string());

    const std::string b = form.GetCore().Boundary();
    // Each part opens with --boundary and CRLF, then its headers and a blank line, then the raw
    // bytes and CRLF. Only the file part carries a Content-Type, and the body ends with a single
    // --boundary-- line.
    const std::string expected = "--" + b + "\r\n" +
                                 "Content-Disposition: form-data; name=\"chat_id\"\r\n\r\n42\r\n" +
                                 "--" + b + "\r\n" +
                                 "Content-Disposition: form-data; name=\"text\"\r\n\r\nAção\r\n" +
                                 "--" + b + "\r\n" +
                                 "Content-Disposition: form-data; name=\"photo\"; filename=\"a.png\"\r\n" +
                                 "Content-Type: image/png\r\n\r\n" + std::string("PNG\0\r\nDATA", 10) + "\r\n" +
                                 "--" + b + "--\r\n";
    EXPECT_EQ(ReadAll(form.GetStream()), expected);
    // Reading again gives the same body from its start.
    EXPECT_EQ(ReadAll(form.GetStream()), expected);
    EXPECT_EQ(form.GetCore().MimeTypeHeader(), "multipart/form-data; boundary=" + b);
}

TEST(MultipartForm, PartAddedAfterGetStreamMovesTheSingleClosingBoundaryToTheEnd)
{
    TcuMultipartFormDataSysNet form;
    form.AddField("a", "1");
    const std::string first = ReadAll(form.GetStream());
    form.AddField("b", "2");
    const std::string body = ReadAll(form.GetStream());
    const std::string closing = "--" + form.GetCore().Boundary() + "--\r\n";

    // Calling GetStream before the second AddField must not fix the closing line into the body:
    // there is exactly one closing boundary, and it comes after the new part.
    EXPECT_EQ(Count(body, closing), 1u);
    EXPECT_TRUE(body.ends_with("name=\"b\"\r\n\r\n2\r\n" + closing)) << body;
    // Everything in the first body before its closing line is still the unchanged prefix of the
    // new body.
    EXPECT_EQ(body.substr(0, first.size() - closing.size()), first.substr(0, first.size() - closing.size()));
}

TEST(MultipartForm, QuotesAndLineBreaksInNamesCannotForgeHeaders)
{
    TcuMultipartFormDataSysNet form;
    form.AddField("x\"\r\nContent-Type: evil", "v");
    const std::string body = ReadAll(form.GetStream());
    // The quote, CR and LF become %22, %0D and %0A, so the name stays inside its quoted value and
    // cannot begin a new header line.
    EXPECT_NE(body.find("name=\"x%22%0D%0AContent-Type: evil\""), std::string::npos) << body;
    EXPECT_EQ(Count(body, "\r\nContent-Type"), 0u);
}

TEST(MultipartForm, MissingFileRaisesAFileErrorAndLeavesTheFormAsItWas)
{
    TempDir dir;
    TcuMultipartFormDataSysNet form;
    form.AddField("a", "1");
    const std::string before = ReadAll(form.GetStream());
    EXPECT_THROW(form.AddFile("doc", dir.file("missing.pdf").string()), std::filesystem::filesystem_error);
    // A directory path fails the same way as a missing file.
    EXPECT_THROW(form.AddFile("doc", dir.path().string()), std::filesystem::filesystem_error);
    // Neither failed call left a partial part behind.
    EXPECT_EQ(ReadAll(form.GetStream()), before);
}

TEST(MultipartForm, AddStreamSendsTheWholeStreamUnderItsBaseNameAndLeavesNoTemporaryFiles)
{
    TempDir tmp;
    ScopedTmpDir scoped(tmp.path());
    // 3 * 1048576 + 17 gives 3145745 'x' bytes; with end appended the content is 3145748 bytes, so
    // a truncated copy would lose the marker.
    const std::string content = std::string(3 * 1048576 + 17, 'x') + "end";
    std::istringstream data(content);
    data.seekg(0, std::ios::end); // already read to its end by someone else

    TcuMultipartFormDataSysNet form;
    // The stream is sent from its start even though it sits at its end, and the filename is the
    // text after the last backslash.
    form.AddStream("document", data, "C:\\Relatorios\\vendas 2022.pdf");

    const std::string body = ReadAll(form.GetStream());
    EXPECT_NE(body.find("name=\"document\"; filename=\"vendas 2022.pdf\"\r\nContent-Type: application/pdf\r\n\r\n" +
                        content + "\r\n"),
              std::string::npos);
    // The temporary folder variables point at tmp, so any file the form had left there would be
    // found.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    // A name ending in a slash has no base name and is refused with a filesystem error.
    EXPECT_THROW(form.AddStream("document", data, "dir/"), std::filesystem::filesystem_error);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(MimeTypes, ContentTypeFollowsTheExtension)
{
    const TcuMimeTypes& system = TcuMimeTypes::System();
    // This table file does not exist, so this instance uses its built-in table, which must give
    // the same answers as the system one.
    const TcuMimeTypes fallback("/nonexistent/mime.types");
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"photo.png", "image/png"},
        {"/tmp/PHOTO.JPG", "image/jpeg"},
        {"C:\\docs\\report.pdf", "application/pdf"},
        {"notes.txt", "text/plain"},
        {"archive.unknownext", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"trailingdot.", "application/octet-stream"},
    };
    // Extensions match regardless of case and after either slash kind. No extension, an unknown
    // one or a trailing dot all fall back to application/octet-stream.
    for (const auto& c : cases) {
        EXPECT_EQ(system.ContentTypeOf(c.name), c.expected) << c.name;
        EXPECT_EQ(fallback.ContentTypeOf(c.name), c.expected) << c.name << " (built-in table)";
    }
}
