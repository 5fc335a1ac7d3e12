/*
 * Builds one media-group item. The constructors derive the media text from the file's tag before
 * the file pointer is moved into the item. ToJsonValue writes that text with the caption fields
 * and a thumbnail reference derived the same way.
 */
#include "TTelegram.Types.InputMedia.h"

// FMedia reads AMedia before FFileToSend takes it by move; this works because members initialise
// in declaration order, and FMedia is declared before FFileToSend.
TtdInputMedia::TtdInputMedia(std::shared_ptr<TtdFileToSend> AMedia, const std::string& ACaption)
    : FMedia(MediaTextOf(AMedia.get())), FCaption(ACaption), FFileToSend(std::move(AMedia))
{
}

TtdInputMedia::TtdInputMedia(const std::string& AType, std::shared_ptr<TtdFileToSend> AMedia,
                             const std::string& ACaption)
    : TtdInputMedia(std::move(AMedia), ACaption)
{
    FType = AType;
}

std::string TtdInputMedia::FileNamePart(const std::string& AFileName)
{
    // Example: "dir/sub\a.jpg" is cut after the backslash and gives "a.jpg"; a name without any
    // delimiter comes back whole.
    const auto cut = AFileName.find_last_of("/\\");
    return cut == std::string::npos ? AFileName : AFileName.substr(cut + 1);
}

std::string TtdInputMedia::MediaTextOf(const TtdFileToSend* AFile)
{
    if (!AFile)
        return {};
    switch (AFile->Tag) {
    case TtdFileToSendTag::FromFile:
    case TtdFileToSendTag::FromStream:
        return "attach://" + FileNamePart(AFile->Data);
    case TtdFileToSendTag::ID:
    case TtdFileToSendTag::FromURL:
        return AFile->Data;
    case TtdFileToSendTag::ERROR:
        break;
    }
    return {};
}

TJson TtdInputMedia::ToJsonValue() const
{
    TJson json = TJson::object();
    json["type"] = FType;
    json["media"] = FMedia;
    json["caption"] = FCaption;
    if (!FParseMode.empty())
        json["parse_mode"] = FParseMode;
    if (!FCaptionEntities.empty()) {
        TJson entities = TJson::array();
        for (const auto& entity : FCaptionEntities)
            if (const auto* record = dynamic_cast<const TBaseJson*>(entity.get()); record && record->HasJson())
                entities.push_back(*record->Json());
        json["caption_entities"] = std::move(entities);
    }
    if (const std::string thumb = MediaTextOf(FThumb.get()); !thumb.empty())
        json["thumb"] = thumb;
    return json;
}
