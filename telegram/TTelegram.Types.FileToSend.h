#pragma once
// TtdFileToSend: a file to send with a request, by identifier, URL, local file or stream.
// The request core turns it into a parameter by its tag and lets go of it afterwards.
#include <cstdint>
#include <istream>
#include <string>

enum class TtdFileToSendTag : std::uint8_t { ID = 0, FromURL = 1, FromFile = 2, FromStream = 3, ERROR = 254 };

class TtdFileToSend {
public:
    TtdFileToSend(TtdFileToSendTag ATag, std::string AData, std::istream* AContent = nullptr)
        : Data(std::move(AData)), Content(AContent), Tag(ATag)
    {
    }

    // A file id, a URL, a local file name, or the file name under which a stream is sent.
    std::string Data;
    // The stream to send (not owned), or none.
    std::istream* Content = nullptr;
    TtdFileToSendTag Tag = TtdFileToSendTag::ERROR;
};
