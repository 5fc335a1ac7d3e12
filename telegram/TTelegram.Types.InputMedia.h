#pragma once
// TtdInputMedia: one item of a media group. It writes itself as the Bot API's InputMedia object;
// its file (local file or stream) is uploaded by the facade as a part named by the file name,
// which the item's "media" text refers to as "attach://<name>".
#include "TTelegram.Types.FileToSend.h"
#include "TTelegram.Types.h"

#include <memory>
#include <string>
#include <vector>

class TtdInputMedia : public IJsonWritable {
public:
    // The media text follows the file's tag: "attach://" + the file-name part of the data for a
    // local file or a stream, the id or URL itself for ID and FromURL, empty for ERROR or no file.
    TtdInputMedia(std::shared_ptr<TtdFileToSend> AMedia, const std::string& ACaption);
    TtdInputMedia(const std::string& AType, std::shared_ptr<TtdFileToSend> AMedia, const std::string& ACaption);
    ~TtdInputMedia() override = default;

    const std::string& Type() const { return FType; }
    void SetType(const std::string& AValue) { FType = AValue; }
    const std::string& Media() const { return FMedia; }
    void SetMedia(const std::string& AValue) { FMedia = AValue; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue) { FCaption = AValue; }
    const std::string& ParseMode() const { return FParseMode; }
    void SetParseMode(const std::string& AValue) { FParseMode = AValue; }
    const std::vector<std::shared_ptr<ItdMessageEntity>>& CaptionEntities() const { return FCaptionEntities; }
    void SetCaptionEntities(std::vector<std::shared_ptr<ItdMessageEntity>> AValue)
    {
        FCaptionEntities = std::move(AValue);
    }
    const std::shared_ptr<TtdFileToSend>& Thumb() const { return FThumb; }
    void SetThumb(std::shared_ptr<TtdFileToSend> AValue) { FThumb = std::move(AValue); }

    // The file of the item; never written into the item's JSON.
    const std::shared_ptr<TtdFileToSend>& GetFileToSend() const { return FFileToSend; }

    // What follows the last path delimiter ('/' or '\') of a file name.
    static std::string FileNamePart(const std::string& AFileName);
    // The text that refers to a file: "attach://<name>" for a local file or stream, the id or URL
    // itself otherwise, empty for no file or tag ERROR.
    static std::string MediaTextOf(const TtdFileToSend* AFile);

    // "type", "media" and "caption" always; "parse_mode", "caption_entities" and "thumb" when set.
    TJson ToJsonValue() const override;

private:
    std::string FType;
    std::string FMedia;
    std::string FCaption;
    std::string FParseMode;
    std::shared_ptr<TtdFileToSend> FFileToSend;
    std::vector<std::shared_ptr<ItdMessageEntity>> FCaptionEntities;
    std::shared_ptr<TtdFileToSend> FThumb;
};

class TtdInputMediaPhoto : public TtdInputMedia {
public:
    TtdInputMediaPhoto(std::shared_ptr<TtdFileToSend> AMedia, const std::string& ACaption)
        : TtdInputMedia("photo", std::move(AMedia), ACaption)
    {
    }
};
