/*
 * Factory functions that build TtdFileToSend descriptors, each tagged with how the request core is
 * to send the file. Only FromFile and FromStream check their input, and they throw before any
 * descriptor is made.
 */
#include "TTelegram.Types.FileToSend.h"

#include "TTelegram.Errors.h"

#include <filesystem>
#include <system_error>

std::shared_ptr<TtdFileToSend> TtdFileToSend::FromFile(const std::string& AFileName)
{
    // The error_code overloads keep filesystem failures from throwing, so a path that cannot be
    // checked reads as absent and also ends in EFileNotFoundException.
    std::error_code error;
    const std::filesystem::path path(AFileName);
    if (AFileName.empty() || !std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error))
        throw EFileNotFoundException("File " + AFileName + " not found!");
    return std::make_shared<TtdFileToSend>(TtdFileToSendTag::FromFile, AFileName);
}

std::shared_ptr<TtdFileToSend> TtdFileToSend::FromID(const std::string& AID)
{
    // No check is made here: an empty id still gives a descriptor tagged ID, and IsEmpty reports
    // it as empty.
    return std::make_shared<TtdFileToSend>(TtdFileToSendTag::ID, AID);
}

std::shared_ptr<TtdFileToSend> TtdFileToSend::FromURL(const std::string& AURL)
{
    return std::make_shared<TtdFileToSend>(TtdFileToSendTag::FromURL, AURL);
}

std::shared_ptr<TtdFileToSend> TtdFileToSend::FromStream(std::istream* AContent, const std::string& AFileName)
{
    // The name is checked before the stream, so FromStream(nullptr, "") raises the filename
    // Exception, not EStreamError.
    if (AFileName.empty())
        throw Exception("TtdFileToSend: Filename is empty!");
    if (!AContent)
        throw EStreamError("Stream not assigned!");
    return std::make_shared<TtdFileToSend>(TtdFileToSendTag::FromStream, AFileName, AContent);
}

std::shared_ptr<TtdFileToSend> TtdFileToSend::FromStream(std::shared_ptr<std::istream> AContent,
                                                         const std::string& AFileName)
{
    if (AFileName.empty())
        throw Exception("TtdFileToSend: Filename is empty!");
    if (!AContent)
        throw EStreamError("Stream not assigned!");
    return std::make_shared<TtdFileToSend>(TtdFileToSendTag::FromStream, AFileName, std::move(AContent));
}

std::shared_ptr<TtdFileToSend> TtdFileToSend::FromStream(std::nullptr_t, const std::string& AFileName)
{
    // Lets a literal nullptr pick an overload without ambiguity. It routes to the raw-pointer
    // form, so it always throws: either the filename Exception or EStreamError.
    return FromStream(static_cast<std::istream*>(nullptr), AFileName);
}

std::shared_ptr<TtdFileToSend> TtdFileToSend::Empty()
{
    // IsEmpty is true for the result, since Data is empty and no stream is set.
    return std::make_shared<TtdFileToSend>(TtdFileToSendTag::ERROR, std::string());
}
