#pragma once
// TtdFileToSend: a file to send with a request, by identifier, URL, local file or stream.
// The request core turns it into a parameter by its tag and lets go of it afterwards.
//
// The stream: `Content` is a plain std::istream* that the request core reads. It is owned by the
// caller when the descriptor was made from a raw pointer (the caller keeps the stream alive until
// the request is sent), or shared by the descriptor when it was made from a
// std::shared_ptr<std::istream> (then it lives at least as long as the descriptor). Prefer the
// shared form when the descriptor may outlive the code that opened the stream.
#include <cstdint>
#include <cstddef>
#include <istream>
#include <memory>
#include <string>

enum class TtdFileToSendTag : std::uint8_t { ID = 0, FromURL = 1, FromFile = 2, FromStream = 3, ERROR = 254 };

class TtdFileToSend {
public:
    TtdFileToSend(TtdFileToSendTag ATag, std::string AData, std::istream* AContent = nullptr)
        : Data(std::move(AData)), Content(AContent), Tag(ATag)
    {
    }
    TtdFileToSend(TtdFileToSendTag ATag, std::string AData, std::shared_ptr<std::istream> AContent)
        : Data(std::move(AData)), Content(AContent.get()), Tag(ATag), FContentOwner(std::move(AContent))
    {
    }
    TtdFileToSend(TtdFileToSendTag ATag, std::string AData, std::nullptr_t)
        : TtdFileToSend(ATag, std::move(AData), static_cast<std::istream*>(nullptr))
    {
    }

    // A local file. Raises EFileNotFoundException "File <name> not found!" when no such file exists.
    static std::shared_ptr<TtdFileToSend> FromFile(const std::string& AFileName);
    // A file already on the Bot API's servers, by its file id.
    static std::shared_ptr<TtdFileToSend> FromID(const std::string& AID);
    // A file the Bot API downloads itself.
    static std::shared_ptr<TtdFileToSend> FromURL(const std::string& AURL);
    // A stream sent under a file name. An empty name raises Exception "TtdFileToSend: Filename is
    // empty!" (checked first); a missing stream raises EStreamError "Stream not assigned!".
    static std::shared_ptr<TtdFileToSend> FromStream(std::istream* AContent, const std::string& AFileName);
    static std::shared_ptr<TtdFileToSend> FromStream(std::shared_ptr<std::istream> AContent,
                                                     const std::string& AFileName);
    static std::shared_ptr<TtdFileToSend> FromStream(std::nullptr_t, const std::string& AFileName);
    // Tag ERROR, no data, no content.
    static std::shared_ptr<TtdFileToSend> Empty();

    // True when there is neither data nor content.
    bool IsEmpty() const { return Data.empty() && Content == nullptr; }

    // A file id, a URL, a local file name, or the file name under which a stream is sent.
    std::string Data;
    // The stream to send, or none (see the ownership note above).
    std::istream* Content = nullptr;
    TtdFileToSendTag Tag = TtdFileToSendTag::ERROR;

private:
    std::shared_ptr<std::istream> FContentOwner;
};
