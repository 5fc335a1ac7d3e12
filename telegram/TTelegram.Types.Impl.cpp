/*
 * Implements the Telegram record types: constructors that serialise given values into the compact
 * JSON each record keeps, and getters that read typed values, nested records and arrays back out
 * of that JSON. Outgoing records are built as TJson objects and written once through compact.
 * Incoming ones are read through the base helpers ReadText, ReadToClass, ReadToArray, Find, Member
 * and HasObject. Message and update kinds are decided by which JSON members are present, checked
 * in a fixed order where the first match wins.
 */
#include "TTelegram.Types.Impl.h"

#include "TTelegram.Types.ReplyMarkups.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

std::string TtdFile::GetFileUrl(const std::string& AToken) const
{
    // The token and FilePath are appended as given, so the result carries the bot token. An empty
    // FilePath gives a URL that ends in the slash.
    return std::string("https://") + kBotApiHost + "/file/bot" + AToken + "/" + FilePath();
}

TtdMaskPositionPoint TtdMaskPosition::Point() const
{
    // Parses the text of the "point" member; what an absent or unknown text maps to is left to the
    // helper.
    return TtdMaskPositionPointHelper::FromString(ReadText("point"));
}

// ---- Records built from values -------------------------------------------------------------------

namespace {

// Compact JSON keeping UTF-8 text as it is; numbers use a point as the decimal separator.
std::string compact(const TJson& json)
{
    return tdjson::WriteUtf8(json);
}

// A float as the shortest decimal that reads back as it, so -23.55 is written "-23.55" rather than
// the digits of its widened double.
TJson floatValue(float AValue)
{
    char text[32];
    // to_chars on a float gives the shortest digits that read back as that float. For example,
    // -23.55f gives "-23.55", and strtod turns that into the double nearest -23.55, which is
    // written as "-23.55" rather than the longer digits of the float widened to double.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, AValue);
    // If to_chars fails, the plain widened value is returned instead.
    if (ec != std::errc())
        return AValue;
    return std::strtod(std::string(text, end).c_str(), nullptr);
}

TJson locationJson(float ALatitude, float ALongitude)
{
    TJson json = TJson::object();
    json["latitude"] = floatValue(ALatitude);
    json["longitude"] = floatValue(ALongitude);
    return json;
}

} // namespace

// The JSON holds the shortest-decimal forms, while FLat and FLng keep the exact float values.
TtdLocation::TtdLocation(float ALatitude, float ALongitude)
    : TBaseJson(compact(locationJson(ALatitude, ALongitude))), FLat(ALatitude), FLng(ALongitude)
{
}

// last_name is always written, as an empty string when none is given.
TtdContact::TtdContact(const std::string& APhoneNumber, const std::string& AFirstName,
                       const std::string& ALastName)
    : TBaseJson(compact(TJson{{"phone_number", APhoneNumber}, {"first_name", AFirstName}, {"last_name", ALastName}}))
{
}

namespace {

TJson venueJson(TJson location, const std::string& ATitle, const std::string& AAddress,
                const std::string& AFoursquareId, const std::string& AFoursquareType,
                const std::string& AGooglePlaceId, const std::string& AGooglePlaceType)
{
    TJson json = TJson::object();
    json["location"] = std::move(location);
    json["title"] = ATitle;
    json["address"] = AAddress;
    // The four place fields are optional: an empty string leaves the member out rather than
    // writing it empty. Title and address, by contrast, are always written.
    if (!AFoursquareId.empty())
        json["foursquare_id"] = AFoursquareId;
    if (!AFoursquareType.empty())
        json["foursquare_type"] = AFoursquareType;
    if (!AGooglePlaceId.empty())
        json["google_place_id"] = AGooglePlaceId;
    if (!AGooglePlaceType.empty())
        json["google_place_type"] = AGooglePlaceType;
    return json;
}

TJson locationOf(const std::shared_ptr<ItdLocation>& ALocation)
{
    // A location that is a JSON-backed record passes its whole JSON through, keeping any members
    // beyond latitude and longitude. Other implementations are rebuilt from the two getters, and a
    // null pointer becomes JSON null.
    if (const auto* record = dynamic_cast<const TBaseJson*>(ALocation.get()); record && record->HasJson())
        return *record->Json();
    return ALocation ? locationJson(ALocation->GetLatitude(), ALocation->GetLongitude()) : TJson(nullptr);
}

} // namespace

// With a null location, the venue's JSON holds "location": null and both coordinate fields are 0.
TtdVenue::TtdVenue(const std::shared_ptr<ItdLocation>& ALocation, const std::string& ATitle,
                   const std::string& AAddress, const std::string& AFoursquareId,
                   const std::string& AFoursquareType, const std::string& AGooglePlaceId,
                   const std::string& AGooglePlaceType)
    : TBaseJson(compact(venueJson(locationOf(ALocation), ATitle, AAddress, AFoursquareId, AFoursquareType,
                                  AGooglePlaceId, AGooglePlaceType))),
      FLatitude(ALocation ? ALocation->GetLatitude() : 0), FLongitude(ALocation ? ALocation->GetLongitude() : 0),
      FTitle(ATitle), FAddress(AAddress), FFoursquareId(AFoursquareId), FFoursquareType(AFoursquareType),
      FGooglePlaceId(AGooglePlaceId), FGooglePlaceType(AGooglePlaceType)
{
}

// Builds the same venue JSON, with the location made from the two floats exactly as TtdLocation
// builds its own.
TtdVenue::TtdVenue(float ALatitude, float ALongitude, const std::string& ATitle, const std::string& AAddress,
                   const std::string& AFoursquareId, const std::string& AFoursquareType,
                   const std::string& AGooglePlaceId, const std::string& AGooglePlaceType)
    : TBaseJson(compact(venueJson(locationJson(ALatitude, ALongitude), ATitle, AAddress, AFoursquareId,
                                  AFoursquareType, AGooglePlaceId, AGooglePlaceType))),
      FLatitude(ALatitude), FLongitude(ALongitude), FTitle(ATitle), FAddress(AAddress),
      FFoursquareId(AFoursquareId), FFoursquareType(AFoursquareType), FGooglePlaceId(AGooglePlaceId),
      FGooglePlaceType(AGooglePlaceType)
{
}

// total_amount is written as a JSON integer from the 64-bit value, with no check on its range or
// on the currency text.
TtdInvoice::TtdInvoice(const std::string& ATitle, const std::string& ADescription,
                       const std::string& AStartParameter, const std::string& ACurrency,
                       std::int64_t ATotalAmount)
    : TBaseJson(compact(TJson{{"title", ATitle},
                              {"description", ADescription},
                              {"start_parameter", AStartParameter},
                              {"currency", ACurrency},
                              {"total_amount", ATotalAmount}}))
{
}

TtdLabeledPrice::TtdLabeledPrice(const std::string& ALabel, std::int64_t AAmount)
    : TBaseJson(compact(TJson{{"label", ALabel}, {"amount", AAmount}}))
{
}

// Escaped, so that a quote or backslash in either text still gives valid JSON; Command and
// Description read the texts back.
TtdBotCommand::TtdBotCommand(const std::string& ACommand, const std::string& ADescription)
    : TBaseJson("{\"command\":" + tdjson::Quote(ACommand) + ",\"description\":" + tdjson::Quote(ADescription) + "}"),
      FDesc(ADescription), FCMD(ACommand)
{
}

// ---- Getters with logic of their own ---------------------------------------------------------------

std::shared_ptr<ItdUser> TtdProximityAlertTriggered::traveler() const
{
    // Both parties of the alert are read as TtdUser records, each from its own member.
    return ReadToClass<TtdUser>("traveler");
}

std::shared_ptr<ItdUser> TtdProximityAlertTriggered::watcher() const
{
    return ReadToClass<TtdUser>("watcher");
}

std::vector<std::shared_ptr<ItdUser>> TtdVoiceChatParticipantsInvited::Users() const
{
    // Each element of "users" is wrapped as a TtdUser behind the ItdUser interface.
    return ReadToArray<ItdUser, TtdUser>("users");
}

std::string TtdUser::ToJSonStr() const
{
    // A user with no JSON gives the text "null" rather than an empty string.
    return FJSON ? tdjson::WriteUtf8(*FJSON) : std::string("null");
}

TtdChatType TtdChat::TypeChat() const
{
    // The "type" text is mapped to the enum by TtdChatTypeParser.
    return TtdChatTypeParser::FromString(ReadText("type"));
}

std::shared_ptr<ItdMessage> TtdChat::PinnedMessage() const
{
    return ReadToClass<TtdMessage>("pinned_message");
}

std::string TtdChat::ToJSonStr() const
{
    // As for TtdUser, a chat with no JSON writes "null".
    return FJSON ? tdjson::WriteUtf8(*FJSON) : std::string("null");
}

std::vector<std::int32_t> TtdPollAnswer::option_ids() const
{
    std::vector<std::int32_t> ids;
    const TJson* node = Find("option_ids");
    // A missing or non-array member gives an empty list rather than an error.
    if (!node || !node->is_array())
        return ids;
    ids.reserve(node->size());
    for (const auto& element : *node) {
        // The id starts at 0, so an element that ToInt32 does not fill is kept as 0, and the list
        // keeps one entry per element.
        std::int32_t id = 0;
        tdjson::ToInt32(element, id);
        ids.push_back(id);
    }
    return ids;
}

std::vector<std::vector<std::shared_ptr<ItdPhotoSize>>> TtdUserProfilePhotos::Photos() const
{
    std::vector<std::vector<std::shared_ptr<ItdPhotoSize>>> rows;
    const TJsonNode node = Member("photos");
    if (!node || !node->is_array())
        return rows;
    rows.reserve(node->size());
    for (const auto& photo : *node) {
        // A row is added for every photo before its type is checked. A non-array photo therefore
        // leaves an empty row, and row indices match those of the JSON array.
        auto& row = rows.emplace_back();
        if (!photo.is_array())
            continue;
        for (const auto& size : photo)
            if (size.is_object())
                row.push_back(std::make_shared<TtdPhotoSize>(TJsonNode(node, &size)));
    }
    return rows;
}

std::vector<std::string> TtdWebhookInfo::AllowedUpdates() const
{
    std::vector<std::string> names;
    const TJson* node = Find("allowed_updates");
    if (!node || !node->is_array())
        return names;
    for (const auto& element : *node) {
        std::string name;
        // Every element adds a name, even one that ToText leaves empty, so the list matches the
        // array's length.
        tdjson::ToText(element, name);
        names.push_back(std::move(name));
    }
    return names;
}

std::shared_ptr<ItdMessage> TtdCallbackQuery::Message() const
{
    return ReadToClass<TtdMessage>("message");
}

// ---- Messages and updates ------------------------------------------------------------------------

namespace {

// A message's keyboard as an inline keyboard; buttons keep the members the Bot API sends.
std::shared_ptr<IReplyMarkup> inlineKeyboardFrom(const TJson& markup)
{
    const auto rows = markup.find("inline_keyboard");
    // A reply_markup with no inline_keyboard array gives nullptr rather than an empty keyboard.
    if (rows == markup.end() || !rows->is_array())
        return nullptr;
    // A missing member reads as empty text, so a button without url or callback_data gets empty
    // values for them.
    auto text = [](const TJson& button, const char* key) {
        std::string value;
        if (const auto it = button.find(key); it != button.end())
            tdjson::ToText(*it, value);
        return value;
    };
    auto keyboard = std::make_shared<TtdInlineKeyboardMarkup>();
    for (const auto& row : *rows) {
        TtdInlineKeyboardRow buttons;
        if (row.is_array()) {
            for (const auto& item : row) {
                // Items that are not objects are skipped, while the rest of the row is kept.
                if (!item.is_object())
                    continue;
                TtdInlineKeyboardButton button(text(item, "text"), text(item, "callback_data"));
                button.SetUrl(text(item, "url"));
                button.SetSwitchInlineQuery(text(item, "switch_inline_query"));
                button.SetSwitchInlineQueryCurrentChat(text(item, "switch_inline_query_current_chat"));
                // pay is set only when present as a JSON boolean; otherwise the button keeps its
                // default.
                if (const auto pay = item.find("pay"); pay != item.end() && pay->is_boolean())
                    button.SetPay(pay->get<bool>());
                buttons.push_back(std::move(button));
            }
        }
        // A row that is not an array still adds an empty row, so row positions match the JSON.
        keyboard->AddRow(buttons);
    }
    return keyboard;
}

} // namespace

std::shared_ptr<IReplyMarkup> TtdMessage::ReplyMarkup() const
{
    const TJson* markup = Find("reply_markup");
    // Only an object reply_markup is parsed; anything else, or no member at all, gives nullptr.
    return markup && markup->is_object() ? inlineKeyboardFrom(*markup) : nullptr;
}

TtdMessageType TtdMessage::Type() const
{
    // The checks run in this order and the first member found decides. For example, a message with
    // both "audio" and "document" reads as AudioMessage, and one with "pinned_message" and text is
    // a ServiceMessage.
    if (HasObject("audio"))
        return TtdMessageType::AudioMessage;
    if (HasObject("contact"))
        return TtdMessageType::ContactMessage;
    if (HasObject("document"))
        return TtdMessageType::DocumentMessage;
    if (HasObject("game"))
        return TtdMessageType::GameMessage;
    if (HasObject("location"))
        return TtdMessageType::LocationMessage;
    // Any service field counts here: a non-empty new title, a set flag, or a non-zero migrate id.
    if (HasObject("new_chat_member") || HasObject("left_chat_member") || CountObjects("new_chat_photo") > 0
        || CountObjects("new_chat_members") > 0 || !NewChatTitle().empty() || DeleteChatPhoto()
        || GroupChatCreated() || SupergroupChatCreated() || ChannelChatCreated() || MigrateToChatId() != 0
        || MigrateFromChatId() != 0 || HasObject("pinned_message"))
        return TtdMessageType::ServiceMessage;
    if (CountObjects("photo") > 0)
        return TtdMessageType::PhotoMessage;
    if (HasObject("sticker"))
        return TtdMessageType::StickerMessage;
    if (HasObject("dice"))
        return TtdMessageType::DiceMessage;
    if (HasObject("poll"))
        return TtdMessageType::PollMessage;
    if (HasObject("venue"))
        return TtdMessageType::VenueMessage;
    if (HasObject("video"))
        return TtdMessageType::VideoMessage;
    if (HasObject("video_note"))
        return TtdMessageType::VideoNoteMessage;
    if (HasObject("voice"))
        return TtdMessageType::VoiceMessage;
    if (HasObject("animation"))
        return TtdMessageType::AnimatoinMessage;
    if (HasObject("invoice"))
        return TtdMessageType::InvoiceMessage;
    if (HasObject("passport_data"))
        return TtdMessageType::PassportDataMessage;
    // With no recognised member, the text decides: empty text means UnknownMessage.
    return Text().empty() ? TtdMessageType::UnknownMessage : TtdMessageType::TextMessage;
}

bool TtdMessage::IsCommand(const std::string& AValue) const
{
    // With no entities, the text is never converted and the answer is false.
    const auto entities = Entities();
    if (entities.empty())
        return false;
    const std::u16string text = tdtext::ToUtf16(Text());
    const std::u16string value = tdtext::ToUtf16(AValue);
    for (const auto& entity : entities) {
        if (entity->TypeMessage() != TtdMessageEntityType::bot_command)
            continue;
        // Offsets and lengths are UTF-16 units; out-of-range values are clamped like a substring.
        const auto size = static_cast<std::int64_t>(text.size());
        // For example, text "/start" (6 units) with an entity at offset 0 and length 10 gives
        // length 6. An offset of 9 is clamped to 6 and leaves an empty piece.
        const std::int64_t offset = std::clamp<std::int64_t>(entity->Offset(), 0, size);
        const std::int64_t length = std::clamp<std::int64_t>(entity->Length(), 0, size - offset);
        const std::u16string_view piece(text.data() + offset, static_cast<std::size_t>(length));
        if (tdtext::StartsTextIgnoringCase(value, piece))
            return true;
    }
    return false;
}

TtdUpdateType TtdUpdate::Type() const
{
    // Keys are tried in this order and the first member present decides the kind. An update
    // carrying none of them is UnknownUpdate.
    static constexpr std::pair<const char*, TtdUpdateType> kKinds[] = {
        {"callback_query", TtdUpdateType::CallbackQueryUpdate},
        {"channel_post", TtdUpdateType::ChannelPost},
        {"chosen_inline_result", TtdUpdateType::ChosenInlineResultUpdate},
        {"edited_channel_post", TtdUpdateType::EditedChannelPost},
        {"edited_message", TtdUpdateType::EditedMessage},
        {"inline_query", TtdUpdateType::InlineQueryUpdate},
        {"message", TtdUpdateType::MessageUpdate},
        {"pre_checkout_query", TtdUpdateType::PreCheckoutQueryUpdate},
        {"shipping_query", TtdUpdateType::ShippingQueryUpdate},
        {"poll", TtdUpdateType::PollState},
        {"poll_answer", TtdUpdateType::PollAnswer},
        {"my_chat_member", TtdUpdateType::MyChatMember},
        {"chat_member", TtdUpdateType::ChatMember},
        {"chat_join_request", TtdUpdateType::ChatJoinRequest},
    };
    for (const auto& [key, kind] : kKinds)
        if (HasObject(key))
            return kind;
    return TtdUpdateType::UnknownUpdate;
}
