/*
 * Turns parsed Telegram Bot API JSON into typed records that callers reach through the Itd
 * interfaces. Each class wraps one node of the tree through TBaseJson and answers each getter by
 * reading a single key, converted to text, 32- or 64-bit integer, float, bool or TDateTime. A
 * nested object comes back from ReadToClass as another record class, and an array comes back from
 * ReadToArray as a vector of records. So one update leads down, getter by getter, to its messages,
 * users, chats, media, payments and passport data. A few classes add constructors that build their
 * JSON from plain values for sending, and the chat-member family adds status-checked variant views
 * over a single member's JSON.
 */
#pragma once
// The record classes: each Ttd class is a TBaseJson view implementing the Itd interface of the same
// stem. Getters look their key up on every call; records they answer share the parsed tree.
#include "TTelegram.BaseJson.h"
#include "TTelegram.Types.h"

#include <atomic>

// ---- Files -------------------------------------------------------------------------------------

class TtdFile : public TBaseJson, public virtual ItdFile {
public:
    using TBaseJson::TBaseJson;
    // Shared base of the file-backed media records: photo size, audio, document, video, video
    // note, voice and sticker. They inherit these getters and GetFileUrl, and each adds only the
    // keys of its own kind on top.
    std::string FileId() const override { return ReadText("file_id"); }
    std::string FileUniqueId() const override { return ReadText("file_unique_id"); }
    // file_size is read as a 64-bit integer. TtdPassportFile reads its own file_size as 32-bit
    // instead.
    std::int64_t FileSize() const override { return ReadInt64("file_size"); }
    std::string FilePath() const override { return ReadText("file_path"); }
    // The answer is derived from file_path, not read from a key of its own: true exactly when
    // file_path reads as non-empty text. Example: file_path "photos/file_1.jpg" answers true, and
    // file_path read as empty text answers false.
    bool CanDownload() const override { return !FilePath().empty(); }
    // Defined out of line. The token comes in on each call, since no field in this class keeps
    // one.
    std::string GetFileUrl(const std::string& AToken) const override;
};

// Interfaces are inherited virtually across this file family. So if one interface is reachable
// along several virtual paths, it exists once in the object and the single TtdFile override serves
// it.
class TtdPhotoSize : public TtdFile, public virtual ItdPhotoSize {
public:
    using TtdFile::TtdFile;
    // Width and height of this one size. TtdMessage::Photo, TtdGame::Photo and
    // TtdMessage::NewChatPhoto answer vectors of these.
    std::int64_t Width() const override { return ReadInt64("width"); }
    std::int64_t Height() const override { return ReadInt64("height"); }
};

class TtdAudio : public TtdFile, public virtual ItdAudio {
public:
    using TtdFile::TtdFile;
    std::int64_t Duration() const override { return ReadInt64("duration"); }
    std::string Performer() const override { return ReadText("performer"); }
    std::string Title() const override { return ReadText("title"); }
    std::string FileName() const override { return ReadText("file_name"); }
    std::string MimeType() const override { return ReadText("mime_type"); }
    // The thumbnail is the nested "thumb" object read as a TtdPhotoSize, so the file getters above
    // work on it as well.
    std::shared_ptr<ItdPhotoSize> Thumb() const override { return ReadToClass<TtdPhotoSize>("thumb"); }
};

class TtdDocument : public TtdFile, public virtual ItdDocument {
public:
    using TtdFile::TtdFile;
    // Same thumbnail, file name and MIME type keys as TtdAudio and TtdVideo. Each class repeats
    // the reads, since they share no intermediate base other than TtdFile.
    std::shared_ptr<ItdPhotoSize> Thumb() const override { return ReadToClass<TtdPhotoSize>("thumb"); }
    std::string FileName() const override { return ReadText("file_name"); }
    std::string MimeType() const override { return ReadText("mime_type"); }
};

class TtdVideo : public TtdFile, public virtual ItdVideo {
public:
    using TtdFile::TtdFile;
    std::int64_t Width() const override { return ReadInt64("width"); }
    std::int64_t Height() const override { return ReadInt64("height"); }
    std::int64_t Duration() const override { return ReadInt64("duration"); }
    std::shared_ptr<ItdPhotoSize> Thumb() const override { return ReadToClass<TtdPhotoSize>("thumb"); }
    std::string FileName() const override { return ReadText("file_name"); }
    std::string MimeType() const override { return ReadText("mime_type"); }
};

class TtdVideoNote : public TtdFile, public virtual ItdVideoNote {
public:
    using TtdFile::TtdFile;
    // Width and height aren't read for a video note; it exposes a single length value next to
    // duration.
    std::int64_t Length() const override { return ReadInt64("length"); }
    std::int64_t Duration() const override { return ReadInt64("duration"); }
    std::shared_ptr<ItdPhotoSize> Thumb() const override { return ReadToClass<TtdPhotoSize>("thumb"); }
};

class TtdVoice : public TtdFile, public virtual ItdVoice {
public:
    using TtdFile::TtdFile;
    std::int64_t Duration() const override { return ReadInt64("duration"); }
    std::string MimeType() const override { return ReadText("mime_type"); }
};

// Not part of the file family: it derives from TBaseJson directly and takes its interface
// non-virtually. Point is defined out of line; the shifts and the scale are plain float reads.
class TtdMaskPosition : public TBaseJson, public ItdMaskPosition {
public:
    using TBaseJson::TBaseJson;
    TtdMaskPositionPoint Point() const override;
    float XShift() const override { return ReadFloat("x_shift"); }
    float YShift() const override { return ReadFloat("y_shift"); }
    float Scale() const override { return ReadFloat("scale"); }
};

// A sticker is both a file and carrier of sticker-specific data. is_animated and is_video are two
// independent flags, so a caller has to test both to tell the three sticker forms apart.
class TtdSticker : public TtdFile, public virtual ItdSticker {
public:
    using TtdFile::TtdFile;
    std::int64_t Width() const override { return ReadInt64("width"); }
    std::int64_t Height() const override { return ReadInt64("height"); }
    bool is_animated() const override { return ReadBool("is_animated"); }
    bool is_video() const override { return ReadBool("is_video"); }
    std::shared_ptr<ItdPhotoSize> Thumb() const override { return ReadToClass<TtdPhotoSize>("thumb"); }
    std::string Emoji() const override { return ReadText("emoji"); }
    std::string SetName() const override { return ReadText("set_name"); }
    // The nested mask_position object is viewed as a TtdMaskPosition, whose Point, shifts and
    // scale are then read from that inner object.
    std::shared_ptr<ItdMaskPosition> MaskPosition() const override
    {
        return ReadToClass<TtdMaskPosition>("mask_position");
    }
};

// Unlike the other media, this record does not derive from TtdFile. It reads file_id and file_size
// itself, and TtdFile's unique id, path, CanDownload and GetFileUrl aren't inherited here.
class TtdAnimation : public TBaseJson, public ItdAnimation {
public:
    using TBaseJson::TBaseJson;
    std::string FileId() const override { return ReadText("file_id"); }
    std::shared_ptr<ItdPhotoSize> Thumb() const override { return ReadToClass<TtdPhotoSize>("thumb"); }
    std::string FileName() const override { return ReadText("file_name"); }
    std::string MimeType() const override { return ReadText("mime_type"); }
    std::int64_t FileSize() const override { return ReadInt64("file_size"); }
};

// ---- Places, contacts and small records --------------------------------------------------------

// The setters keep their values in fields of their own (atomics, since a record may be shared
// between threads); the getters always answer from the JSON.
class TtdLocation : public TBaseJson, public ItdLocation {
public:
    using TBaseJson::TBaseJson;
    // Builds the record's JSON from the two coordinates.
    TtdLocation(float ALatitude, float ALongitude);

    // The getters read the "latitude" and "longitude" keys, while SetLatitude and SetLongitude
    // store into FLat and FLng. A Get after a Set therefore still answers what the JSON holds.
    // Example: on a record built from latitude 52.5, SetLatitude(10) leaves GetLatitude answering
    // the JSON's 52.5.
    float GetLongitude() const override { return ReadFloat("longitude"); }
    float GetLatitude() const override { return ReadFloat("latitude"); }
    void SetLatitude(float AValue) override { FLat = AValue; }
    void SetLongitude(float AValue) override { FLng = AValue; }
    float GetHorizontalAccuracy() const override { return ReadFloat("horizontal_accuracy"); }
    void SetHorizontalAccuracy(float) override {}
    // live_period, heading and proximity_alert_radius are read as 32-bit integers;
    // horizontal_accuracy is read as a float.
    std::int32_t GetLivePeriod() const override { return ReadInt32("live_period"); }
    void SetLivePeriod(std::int32_t) override {}
    std::int32_t GetHeading() const override { return ReadInt32("heading"); }
    void SetHeading(std::int32_t) override {}
    std::int32_t GetProximityAlertRadius() const override { return ReadInt32("proximity_alert_radius"); }
    // Stores into FProximityAlertRadius. GetProximityAlertRadius above still reads the JSON key.
    void SetProximityAlertRadius(std::int32_t AValue) override { FProximityAlertRadius = AValue; }

private:
    // std::atomic gives lock-free-style plain loads and stores on these values, so concurrent
    // setter calls on one shared record don't race on the field.
    std::atomic<float> FLat{0};
    std::atomic<float> FLng{0};
    std::atomic<float> FHorizontalAccuracy{0};
    std::atomic<std::int32_t> FLivePeriod{0};
    std::atomic<std::int32_t> FHeading{0};
    std::atomic<std::int32_t> FProximityAlertRadius{0};
};

// Four separate key reads: the file id and the unique id for each of the two sizes, small and big.
// None of these is a TtdFile, so there is no path or download URL here.
class TtdChatPhoto : public TBaseJson, public ItdChatPhoto {
public:
    using TBaseJson::TBaseJson;
    std::string SmallFileId() const override { return ReadText("small_file_id"); }
    std::string SmallFileUniqueId() const override { return ReadText("small_file_unique_id"); }
    std::string BigFileId() const override { return ReadText("big_file_id"); }
    std::string BigFileUniqueId() const override { return ReadText("big_file_unique_id"); }
};

// The same eight permission keys that TtdChatMemberRestricted reads. TtdChat::Permissions answers
// them from a chat's nested "permissions" object.
class TtdChatPermissions : public TBaseJson, public ItdChatPermissions {
public:
    using TBaseJson::TBaseJson;
    bool CanSendMessages() const override { return ReadBool("can_send_messages"); }
    bool CanSendMediaMessages() const override { return ReadBool("can_send_media_messages"); }
    bool CanSendPolls() const override { return ReadBool("can_send_polls"); }
    bool CanSendOtherMessages() const override { return ReadBool("can_send_other_messages"); }
    bool CanAddWebPagePreviews() const override { return ReadBool("can_add_web_page_previews"); }
    bool CanChangeInfo() const override { return ReadBool("can_change_info"); }
    bool CanInviteUsers() const override { return ReadBool("can_invite_users"); }
    bool CanPinMessages() const override { return ReadBool("can_pin_messages"); }
};

// Pairs the nested "location" object, read as a TtdLocation, with an address string. Calling that
// location's setters changes its atomics, not the JSON this record reads.
class TtdChatLocation : public TBaseJson, public ItdChatLocation {
public:
    using TBaseJson::TBaseJson;
    std::shared_ptr<ItdLocation> Location() const override { return ReadToClass<TtdLocation>("location"); }
    std::string Address() const override { return ReadText("address"); }
};

class TtdContact : public TBaseJson, public ItdContact {
public:
    using TBaseJson::TBaseJson;
    // Builds the record's JSON from the values.
    TtdContact(const std::string& APhoneNumber, const std::string& AFirstName, const std::string& ALastName);

    std::string PhoneNumber() const override { return ReadText("phone_number"); }
    std::string FirstName() const override { return ReadText("first_name"); }
    std::string LastName() const override { return ReadText("last_name"); }
    // user_id is read as a 64-bit integer, independently of the name and phone getters.
    std::int64_t UserId() const override { return ReadInt64("user_id"); }
};

class TtdDice : public TBaseJson, public ItdDice {
public:
    using TBaseJson::TBaseJson;
    std::string Emoji() const override { return ReadText("emoji"); }
    // The value is read as a 32-bit integer from "value"; Emoji reads its own key separately.
    std::int32_t value() const override { return ReadInt32("value"); }
};

class TtdVenue : public TBaseJson, public ItdVenue {
public:
    using TBaseJson::TBaseJson;
    // Build the record's JSON from the values; the getters still answer from that JSON.
    TtdVenue(const std::shared_ptr<ItdLocation>& ALocation, const std::string& ATitle,
             const std::string& AAddress, const std::string& AFoursquareId = {},
             const std::string& AFoursquareType = {}, const std::string& AGooglePlaceId = {},
             const std::string& AGooglePlaceType = {});
    // The same as the first constructor except that the point is two floats rather than a location
    // record. The ids and types after the address are optional and default to empty strings.
    TtdVenue(float ALatitude, float ALongitude, const std::string& ATitle, const std::string& AAddress,
             const std::string& AFoursquareId = {}, const std::string& AFoursquareType = {},
             const std::string& AGooglePlaceId = {}, const std::string& AGooglePlaceType = {});

    // Whichever constructor made the record, Location answers a TtdLocation read back from the
    // "location" key of this record's JSON.
    std::shared_ptr<ItdLocation> Location() const override { return ReadToClass<TtdLocation>("location"); }
    std::string Title() const override { return ReadText("title"); }
    std::string Address() const override { return ReadText("address"); }
    std::string FoursquareId() const override { return ReadText("foursquare_id"); }
    std::string FoursquareType() const override { return ReadText("foursquare_type"); }
    std::string google_place_id() const override { return ReadText("google_place_id"); }
    std::string google_place_type() const override { return ReadText("google_place_type"); }

private:
    // Copies of the constructor values. No getter shown reads these fields; the getters read only
    // the JSON.
    float FLatitude = 0;
    float FLongitude = 0;
    std::string FTitle;
    std::string FAddress;
    std::string FFoursquareId;
    std::string FFoursquareType;
    std::string FGooglePlaceId;
    std::string FGooglePlaceType;
};

class TtdProximityAlertTriggered : public TBaseJson, public ItdProximityAlertTriggered {
public:
    using TBaseJson::TBaseJson;
    // traveler and watcher are defined out of line. distance is read as a 32-bit integer.
    std::shared_ptr<ItdUser> traveler() const override;
    std::shared_ptr<ItdUser> watcher() const override;
    std::int32_t distance() const override { return ReadInt32("distance"); }
};

class TtdMessageAutoDeleteTimerChanged : public TBaseJson, public ItdMessageAutoDeleteTimerChanged {
public:
    using TBaseJson::TBaseJson;
    // This key is read as a TDateTime here. TtdChat::MessageAutoDeleteTime reads a key of the same
    // name as a plain 32-bit integer, so the two answer in different types.
    TDateTime message_auto_delete_time() const override { return ReadToDateTime("message_auto_delete_time"); }
};

class TtdVoiceChatScheduled : public TBaseJson, public ItdVoiceChatScheduled {
public:
    using TBaseJson::TBaseJson;
    TDateTime start_date() const override { return ReadToDateTime("start_date"); }
};

// Adds nothing to TBaseJson. TtdMessage::VoiceChatStarted answers one of these for the
// voice_chat_started key, so its presence carries the information.
class TtdVoiceChatStarted : public TBaseJson, public ItdVoiceChatStarted {
public:
    using TBaseJson::TBaseJson;
};

class TtdVoiceChatEnded : public TBaseJson, public ItdVoiceChatEnded {
public:
    using TBaseJson::TBaseJson;
    // The ended chat's duration is read as a 32-bit integer. TtdVideo and TtdAudio read their
    // durations as 64-bit.
    std::int32_t duration() const override { return ReadInt32("duration"); }
};

class TtdVoiceChatParticipantsInvited : public TBaseJson, public ItdVoiceChatParticipantsInvited {
public:
    using TBaseJson::TBaseJson;
    // Defined out of line; it answers the invited users as a vector of user records.
    std::vector<std::shared_ptr<ItdUser>> Users() const override;
};

// ---- Users, chats, entities ----------------------------------------------------------------------

class TtdUser : public TBaseJson, public ItdUser {
public:
    using TBaseJson::TBaseJson;
    // The id is a 64-bit read. IsBot and the Can/Supports flags are separate bool keys, read
    // independently.
    std::int64_t ID() const override { return ReadInt64("id"); }
    bool IsBot() const override { return ReadBool("is_bot"); }
    std::string FirstName() const override { return ReadText("first_name"); }
    std::string LastName() const override { return ReadText("last_name"); }
    std::string Username() const override { return ReadText("username"); }
    std::string LanguageCode() const override { return ReadText("language_code"); }
    bool CanJoinGroups() const override { return ReadBool("can_join_groups"); }
    bool CanReadAllGroupMessages() const override { return ReadBool("can_read_all_group_messages"); }
    bool SupportsInlineQueries() const override { return ReadBool("supports_inline_queries"); }
    // The user's JSON object as compact text ("null" without JSON).
    std::string ToJSonStr() const;
};

// TypeChat is defined out of line and answers the TtdChatType enum. IsGroup, below, compares the
// "type" text directly instead.
class TtdChat : public TBaseJson, public ItdChat {
public:
    using TBaseJson::TBaseJson;
    std::int64_t ID() const override { return ReadInt64("id"); }
    TtdChatType TypeChat() const override;
    std::string Title() const override { return ReadText("title"); }
    std::string Username() const override { return ReadText("username"); }
    std::string FirstName() const override { return ReadText("first_name"); }
    std::string LastName() const override { return ReadText("last_name"); }
    bool AllMembersAreAdministrators() const override { return ReadBool("all_members_are_administrators"); }
    // Photo views the nested "photo" object as a TtdChatPhoto, which carries only ids.
    // TtdMessage::Photo, by contrast, answers an array of sizes.
    std::shared_ptr<ItdChatPhoto> Photo() const override { return ReadToClass<TtdChatPhoto>("photo"); }
    std::string Bio() const override { return ReadText("bio"); }
    bool HasPrivateForwards() const override { return ReadBool("has_private_forwards"); }
    std::string Description() const override { return ReadText("description"); }
    std::string InviteLink() const override { return ReadText("invite_link"); }
    // Defined out of line, unlike TtdMessage::PinnedMessage, which reads its key inline.
    std::shared_ptr<ItdMessage> PinnedMessage() const override;
    std::shared_ptr<ItdChatPermissions> Permissions() const override
    {
        return ReadToClass<TtdChatPermissions>("permissions");
    }
    // slow_mode_delay and message_auto_delete_time are 32-bit integer reads here.
    std::int32_t SlowModeDelay() const override { return ReadInt32("slow_mode_delay"); }
    std::int32_t MessageAutoDeleteTime() const override { return ReadInt32("message_auto_delete_time"); }
    bool HasProtectedContent() const override { return ReadBool("has_protected_content"); }
    std::string StickerSetName() const override { return ReadText("sticker_set_name"); }
    bool CanSetStickerSet() const override { return ReadBool("can_set_sticker_set"); }
    // linked_chat_id is read as a 32-bit integer, while ID above reads "id" as 64-bit.
    std::int32_t LinkedChatId() const override { return ReadInt32("linked_chat_id"); }
    std::shared_ptr<ItdChatLocation> location() const override { return ReadToClass<TtdChatLocation>("location"); }
    // An exact string match on "group". Example: a chat whose type is "supergroup" fails the
    // compare, since the strings differ, and answers false.
    bool IsGroup() const override { return ReadText("type") == "group"; }
    // The chat's JSON object as compact text ("null" without JSON).
    std::string ToJSonStr() const override;
    // ToString answers exactly the compact JSON text that ToJSonStr builds.
    std::string ToString() const override { return ToJSonStr(); }
};

// Offset and Length give the span the entity covers in its message's text or caption, both read as
// 64-bit integers.
class TtdMessageEntity : public TBaseJson, public ItdMessageEntity {
public:
    using TBaseJson::TBaseJson;
    // The enum comes from converting the "type" text with TtdMessageEntityTypeHelper::FromString
    // on each call.
    TtdMessageEntityType TypeMessage() const override
    {
        return TtdMessageEntityTypeHelper::FromString(ReadText("type"));
    }
    std::int64_t Offset() const override { return ReadInt64("offset"); }
    std::int64_t Length() const override { return ReadInt64("length"); }
    std::string Url() const override { return ReadText("url"); }
    // The user is the nested "user" object read as a TtdUser; url and language are plain text
    // reads.
    std::shared_ptr<ItdUser> User() const override { return ReadToClass<TtdUser>("user"); }
    std::string language() const override { return ReadText("language"); }
};

// ---- Games, polls, invites, chat members -----------------------------------------------------------

class TtdGame : public TBaseJson, public ItdGame {
public:
    using TBaseJson::TBaseJson;
    // TextEntities and Photo read arrays. Animation is a TtdAnimation, so it has no TtdFile
    // getters.
    std::string Title() const override { return ReadText("title"); }
    std::string Description() const override { return ReadText("description"); }
    std::vector<std::shared_ptr<ItdPhotoSize>> Photo() const override
    {
        return ReadToArray<ItdPhotoSize, TtdPhotoSize>("photo");
    }
    std::string Text() const override { return ReadText("text"); }
    std::vector<std::shared_ptr<ItdMessageEntity>> TextEntities() const override
    {
        return ReadToArray<ItdMessageEntity, TtdMessageEntity>("text_entities");
    }
    std::shared_ptr<ItdAnimation> Animation() const override { return ReadToClass<TtdAnimation>("animation"); }
};

class TtdGameHighScore : public TBaseJson, public ItdGameHighScore {
public:
    using TBaseJson::TBaseJson;
    // Position, user and score come from three independent keys. Nothing here ties them to other
    // scores in a list.
    std::int64_t Position() const override { return ReadInt64("position"); }
    std::shared_ptr<ItdUser> User() const override { return ReadToClass<TtdUser>("user"); }
    std::int64_t Score() const override { return ReadInt64("score"); }
};

class TtdPollOption : public TBaseJson, public ItdPollOption {
public:
    using TBaseJson::TBaseJson;
    // voter_count is answered as text, not as a number, so a caller that counts votes has to
    // convert it.
    std::string text() const override { return ReadText("text"); }
    std::string voter_count() const override { return ReadText("voter_count"); }
};

class TtdPollAnswer : public TBaseJson, public ItdPollAnswer {
public:
    using TBaseJson::TBaseJson;
    std::string poll_id() const override { return ReadText("poll_id"); }
    std::shared_ptr<ItdUser> user() const override { return ReadToClass<TtdUser>("user"); }
    // Defined out of line; it answers the chosen option indices as 32-bit integers.
    std::vector<std::int32_t> option_ids() const override;
};

// The poll type is answered as plain text, not an enum. options reads its array as TtdPollOption
// records.
class TtdPoll : public TBaseJson, public ItdPoll {
public:
    using TBaseJson::TBaseJson;
    std::string Id() const override { return ReadText("id"); }
    std::string Question() const override { return ReadText("question"); }
    std::vector<std::shared_ptr<ItdPollOption>> options() const override
    {
        return ReadToArray<ItdPollOption, TtdPollOption>("options");
    }
    std::int32_t total_voter_count() const override { return ReadInt32("total_voter_count"); }
    bool is_closed() const override { return ReadBool("is_closed"); }
    bool is_anonymous() const override { return ReadBool("is_anonymous"); }
    std::string type() const override { return ReadText("type"); }
    bool allows_multiple_answers() const override { return ReadBool("allows_multiple_answers"); }
    // correct_option_id is read as a 32-bit integer whatever the poll type is.
    std::int32_t correct_option_id() const override { return ReadInt32("correct_option_id"); }
};

// expire_date is converted to TDateTime. member_limit and pending_join_request_count are 32-bit
// integer reads.
class TtdChatInviteLink : public TBaseJson, public ItdChatInviteLink {
public:
    using TBaseJson::TBaseJson;
    std::string invite_link() const override { return ReadText("invite_link"); }
    std::shared_ptr<ItdUser> creator() const override { return ReadToClass<TtdUser>("creator"); }
    bool creates_join_request() const override { return ReadBool("creates_join_request"); }
    bool is_primary() const override { return ReadBool("is_primary"); }
    bool is_revoked() const override { return ReadBool("is_revoked"); }
    std::string name() const override { return ReadText("name"); }
    TDateTime expire_date() const override { return ReadToDateTime("expire_date"); }
    std::int32_t member_limit() const override { return ReadInt32("member_limit"); }
    std::int32_t pending_join_request_count() const override { return ReadInt32("pending_join_request_count"); }
};

// The chat-member variants: views of a chat member's JSON as the variant its "status" names.
// Status raises the unsupported-method error for a status other than the six known.
class TtdChatMemberOwner : public TBaseJson {
public:
    using TBaseJson::TBaseJson;
    // User, Status, CustomTitle and IsAnonymous are inherited by TtdChatMemberAdministrator.
    std::shared_ptr<ItdUser> User() const { return ReadToClass<TtdUser>("user"); }
    TtdChatMemberStatus Status() const { return TtdChatMemberStatusHelper::FromString(ReadText("status")); }
    std::string CustomTitle() const { return ReadText("custom_title"); }
    bool IsAnonymous() const { return ReadBool("is_anonymous"); }
};

// Adds the administrator's rights to the owner view, so an administrator record also answers
// CustomTitle and IsAnonymous.
class TtdChatMemberAdministrator : public TtdChatMemberOwner {
public:
    using TtdChatMemberOwner::TtdChatMemberOwner;
    bool CanBeEdited() const { return ReadBool("can_be_edited"); }
    bool CanManageChat() const { return ReadBool("can_manage_chat"); }
    bool CanPostMessages() const { return ReadBool("can_post_messages"); }
    bool CanEditMessages() const { return ReadBool("can_edit_messages"); }
    bool CanDeleteMessages() const { return ReadBool("can_delete_messages"); }
    bool CanManageVoiceChats() const { return ReadBool("can_manage_voice_chats"); }
    bool CanRestrictMembers() const { return ReadBool("can_restrict_members"); }
    bool CanPromoteMembers() const { return ReadBool("can_promote_members"); }
    bool CanChangeInfo() const { return ReadBool("can_change_info"); }
    bool CanInviteUsers() const { return ReadBool("can_invite_users"); }
    bool CanPinMessages() const { return ReadBool("can_pin_messages"); }
};

// Base of the restricted, left and banned views. It reads only the user and the status.
class TtdChatMemberMember : public TBaseJson {
public:
    using TBaseJson::TBaseJson;
    std::shared_ptr<ItdUser> User() const { return ReadToClass<TtdUser>("user"); }
    TtdChatMemberStatus Status() const { return TtdChatMemberStatusHelper::FromString(ReadText("status")); }
};

// Besides the eight permission flags that TtdChatPermissions also reads, it has IsMember and an
// UntilDate converted to TDateTime.
class TtdChatMemberRestricted : public TtdChatMemberMember {
public:
    using TtdChatMemberMember::TtdChatMemberMember;
    bool IsMember() const { return ReadBool("is_member"); }
    bool CanChangeInfo() const { return ReadBool("can_change_info"); }
    bool CanInviteUsers() const { return ReadBool("can_invite_users"); }
    bool CanPinMessages() const { return ReadBool("can_pin_messages"); }
    bool CanSendMessages() const { return ReadBool("can_send_messages"); }
    bool CanSendMediaMessages() const { return ReadBool("can_send_media_messages"); }
    bool CanSendPolls() const { return ReadBool("can_send_polls"); }
    bool CanSendOtherMessages() const { return ReadBool("can_send_other_messages"); }
    bool CanAddWebPagePreviews() const { return ReadBool("can_add_web_page_previews"); }
    TDateTime UntilDate() const { return ReadToDateTime("until_date"); }
};

// Reads no keys beyond the user and the status it inherits.
class TtdChatMemberLeft : public TtdChatMemberMember {
public:
    using TtdChatMemberMember::TtdChatMemberMember;
};

// Adds only until_date, converted to TDateTime.
class TtdChatMemberBanned : public TtdChatMemberMember {
public:
    using TtdChatMemberMember::TtdChatMemberMember;
    TDateTime UntilDate() const { return ReadToDateTime("until_date"); }
};

// A chat member. Each variant getter answers the member viewed as that variant when its "status"
// names it ("creator", "administrator", "member", "restricted", "left", "kicked"), else nullptr.
class TtdChatMember : public TBaseJson, public ItdChatMember {
public:
    using TBaseJson::TBaseJson;
    // Status text maps to variants as follows: "creator" gives the owner view and "kicked" gives
    // the banned view, while the other four statuses match their own names.
    std::shared_ptr<TtdChatMemberOwner> ChatMemberOwner() const { return AsVariant<TtdChatMemberOwner>("creator"); }
    std::shared_ptr<TtdChatMemberAdministrator> ChatMemberAdministrator() const
    {
        return AsVariant<TtdChatMemberAdministrator>("administrator");
    }
    std::shared_ptr<TtdChatMemberMember> ChatMemberMember() const { return AsVariant<TtdChatMemberMember>("member"); }
    std::shared_ptr<TtdChatMemberRestricted> ChatMemberRestricted() const
    {
        return AsVariant<TtdChatMemberRestricted>("restricted");
    }
    std::shared_ptr<TtdChatMemberLeft> ChatMemberLeft() const { return AsVariant<TtdChatMemberLeft>("left"); }
    std::shared_ptr<TtdChatMemberBanned> ChatMemberBanned() const { return AsVariant<TtdChatMemberBanned>("kicked"); }

private:
    // Answers nullptr when the record has no JSON; the || short-circuits, so ReadText is never
    // reached in that case. It also answers nullptr when the status text differs. Otherwise it
    // passes this record's FJSON to V, so the variant reads the same tree. Example: status
    // "kicked" gives a TtdChatMemberBanned from ChatMemberBanned and nullptr from the other five
    // getters. An unrecognised status gives nullptr from all six.
    template <class V>
    std::shared_ptr<V> AsVariant(const char* AStatus) const
    {
        if (!FJSON || ReadText("status") != AStatus)
            return nullptr;
        return std::make_shared<V>(FJSON);
    }
};

// Carries two member states under different keys, old_chat_member and new_chat_member, each read
// as its own TtdChatMember.
class TtdChatMemberUpdated : public TBaseJson, public ItdChatMemberUpdated {
public:
    using TBaseJson::TBaseJson;
    std::shared_ptr<ItdChat> Chat() const override { return ReadToClass<TtdChat>("chat"); }
    std::shared_ptr<ItdUser> From() const override { return ReadToClass<TtdUser>("from"); }
    // Date converts the "date" key to TDateTime.
    TDateTime Date() const override { return ReadToDateTime("date"); }
    std::shared_ptr<ItdChatMember> old_chat_member() const override
    {
        return ReadToClass<TtdChatMember>("old_chat_member");
    }
    std::shared_ptr<ItdChatMember> new_chat_member() const override
    {
        return ReadToClass<TtdChatMember>("new_chat_member");
    }
    std::shared_ptr<ItdChatInviteLink> invite_link() const override
    {
        return ReadToClass<TtdChatInviteLink>("invite_link");
    }
};

// Reads the same chat, from, date and invite_link keys as TtdChatMemberUpdated, under lower-case
// getter names, plus the requester's bio text.
class TtdChatJoinRequest : public TBaseJson, public ItdChatJoinRequest {
public:
    using TBaseJson::TBaseJson;
    std::shared_ptr<ItdChat> chat() const override { return ReadToClass<TtdChat>("chat"); }
    std::shared_ptr<ItdUser> from() const override { return ReadToClass<TtdUser>("from"); }
    TDateTime date() const override { return ReadToDateTime("date"); }
    std::string bio() const override { return ReadText("bio"); }
    std::shared_ptr<ItdChatInviteLink> invite_link() const override
    {
        return ReadToClass<TtdChatInviteLink>("invite_link");
    }
};

// Stickers reads the "stickers" array as TtdSticker records. is_animated and is_video are read
// again here for the set as a whole.
class TtdStickerSet : public TBaseJson, public ItdStickerSet {
public:
    using TBaseJson::TBaseJson;
    std::string Name() const override { return ReadText("name"); }
    std::string Title() const override { return ReadText("title"); }
    bool is_animated() const override { return ReadBool("is_animated"); }
    bool is_video() const override { return ReadBool("is_video"); }
    bool ContainsMasks() const override { return ReadBool("contains_masks"); }
    std::vector<std::shared_ptr<ItdSticker>> Stickers() const override
    {
        return ReadToArray<ItdSticker, TtdSticker>("stickers");
    }
    // The set's own thumbnail is a TtdPhotoSize view of the nested "thumb" object.
    std::shared_ptr<ItdPhotoSize> Thumb() const override { return ReadToClass<TtdPhotoSize>("thumb"); }
};

class TtdUserProfilePhotos : public TBaseJson, public ItdUserProfilePhotos {
public:
    using TBaseJson::TBaseJson;
    std::int64_t TotalCount() const override { return ReadInt64("total_count"); }
    // Defined out of line; it answers a vector of vectors of sizes. TotalCount above is read from
    // its own key, not counted from this result.
    std::vector<std::vector<std::shared_ptr<ItdPhotoSize>>> Photos() const override;
};

// ---- Inline mode -------------------------------------------------------------------------------------

class TtdInlineQuery : public TBaseJson, public ItdInlineQuery {
public:
    using TBaseJson::TBaseJson;
    // ID and Offset are both answered as text; Offset isn't converted to a number.
    std::string ID() const override { return ReadText("id"); }
    std::shared_ptr<ItdUser> From() const override { return ReadToClass<TtdUser>("from"); }
    std::string Query() const override { return ReadText("query"); }
    std::string Offset() const override { return ReadText("offset"); }
    // Unlike TtdChat::IsGroup's string compare, chat_type is converted to the TtdChatType enum by
    // TtdChatTypeParser::FromStringOrPrivate.
    TtdChatType chat_type() const override { return TtdChatTypeParser::FromStringOrPrivate(ReadText("chat_type")); }
    std::shared_ptr<ItdLocation> location() const override { return ReadToClass<TtdLocation>("location"); }
};

// Location, when read, is a TtdLocation view of the nested "location" object. The other getters
// are plain text reads.
class TtdChosenInlineResult : public TBaseJson, public ItdChosenInlineResult {
public:
    using TBaseJson::TBaseJson;
    std::string ResultId() const override { return ReadText("result_id"); }
    std::shared_ptr<ItdUser> From() const override { return ReadToClass<TtdUser>("from"); }
    std::shared_ptr<ItdLocation> Location() const override { return ReadToClass<TtdLocation>("location"); }
    std::string InlineMessageId() const override { return ReadText("inline_message_id"); }
    std::string Query() const override { return ReadText("query"); }
};

// ---- Payments ----------------------------------------------------------------------------------------

class TtdInvoice : public TBaseJson, public ItdInvoice {
public:
    using TBaseJson::TBaseJson;
    // Builds the record's JSON from the values.
    TtdInvoice(const std::string& ATitle, const std::string& ADescription, const std::string& AStartParameter,
               const std::string& ACurrency, std::int64_t ATotalAmount);

    std::string Title() const override { return ReadText("title"); }
    std::string Description() const override { return ReadText("description"); }
    std::string StartParameter() const override { return ReadText("start_parameter"); }
    std::string Currency() const override { return ReadText("currency"); }
    // total_amount is read as a 64-bit integer.
    std::int64_t TotalAmount() const override { return ReadInt64("total_amount"); }
};

class TtdLabeledPrice : public TBaseJson, public ItdLabeledPrice {
public:
    using TBaseJson::TBaseJson;
    // Builds the record's JSON from the values.
    TtdLabeledPrice(const std::string& ALabel, std::int64_t AAmount);

    // When the record was made by the two-value constructor, label and amount read back the JSON
    // that constructor built.
    std::string label() const override { return ReadText("label"); }
    std::int64_t amount() const override { return ReadInt64("amount"); }
};

class TtdShippingAddress : public TBaseJson, public ItdShippingAddress {
public:
    using TBaseJson::TBaseJson;
    // Each address part is its own key, including the two street lines street_line1 and
    // street_line2.
    std::string CountryCode() const override { return ReadText("country_code"); }
    std::string State() const override { return ReadText("state"); }
    std::string City() const override { return ReadText("city"); }
    std::string StreetLine1() const override { return ReadText("street_line1"); }
    std::string StreetLine2() const override { return ReadText("street_line2"); }
    std::string PostCode() const override { return ReadText("post_code"); }
};

class TtdOrderInfo : public TBaseJson, public ItdOrderInfo {
public:
    using TBaseJson::TBaseJson;
    std::string Name() const override { return ReadText("name"); }
    std::string PhoneNumber() const override { return ReadText("phone_number"); }
    std::string Email() const override { return ReadText("email"); }
    // The nested "shipping_address" object is read as a TtdShippingAddress.
    std::shared_ptr<ItdShippingAddress> ShippingAddress() const override
    {
        return ReadToClass<TtdShippingAddress>("shipping_address");
    }
};

// Currency, amount, payload, shipping option and order info use the same keys and conversions as
// TtdSuccessfulPayment.
class TtdPreCheckoutQuery : public TBaseJson, public ItdPreCheckoutQuery {
public:
    using TBaseJson::TBaseJson;
    std::string ID() const override { return ReadText("id"); }
    std::shared_ptr<ItdUser> From() const override { return ReadToClass<TtdUser>("from"); }
    std::string Currency() const override { return ReadText("currency"); }
    std::int64_t TotalAmount() const override { return ReadInt64("total_amount"); }
    std::string InvoicePayload() const override { return ReadText("invoice_payload"); }
    std::string ShippingOptionId() const override { return ReadText("shipping_option_id"); }
    std::shared_ptr<ItdOrderInfo> OrderInfo() const override { return ReadToClass<TtdOrderInfo>("order_info"); }
};

class TtdShippingOption : public TBaseJson, public ItdShippingOption {
public:
    using TBaseJson::TBaseJson;
    std::string ID() const override { return ReadText("id"); }
    std::string Title() const override { return ReadText("title"); }
    // Prices reads the "prices" array as TtdLabeledPrice records, the same class whose two-value
    // constructor builds prices for sending.
    std::vector<std::shared_ptr<ItdLabeledPrice>> Prices() const override
    {
        return ReadToArray<ItdLabeledPrice, TtdLabeledPrice>("prices");
    }
};

// The user and shipping address are nested records; the id and invoice_payload are text.
class TtdShippingQuery : public TBaseJson, public ItdShippingQuery {
public:
    using TBaseJson::TBaseJson;
    std::string ID() const override { return ReadText("id"); }
    std::shared_ptr<ItdUser> From() const override { return ReadToClass<TtdUser>("from"); }
    std::string InvoicePayload() const override { return ReadText("invoice_payload"); }
    std::shared_ptr<ItdShippingAddress> ShippingAddress() const override
    {
        return ReadToClass<TtdShippingAddress>("shipping_address");
    }
};

class TtdSuccessfulPayment : public TBaseJson, public ItdSuccessfulPayment {
public:
    using TBaseJson::TBaseJson;
    std::string Currency() const override { return ReadText("currency"); }
    std::int64_t TotalAmount() const override { return ReadInt64("total_amount"); }
    std::string InvoicePayload() const override { return ReadText("invoice_payload"); }
    std::string ShippingOptionId() const override { return ReadText("shipping_option_id"); }
    std::shared_ptr<ItdOrderInfo> OrderInfo() const override { return ReadToClass<TtdOrderInfo>("order_info"); }
    // The two charge ids are plain text reads of separate keys.
    std::string TelegramPaymentChargeId() const override { return ReadText("telegram_payment_charge_id"); }
    std::string ProviderPaymentChargeId() const override { return ReadText("provider_payment_charge_id"); }
};

// ---- Passport ----------------------------------------------------------------------------------------

class TtdPassportFile : public TBaseJson, public ItdPassportFile {
public:
    using TBaseJson::TBaseJson;
    std::string file_id() const override { return ReadText("file_id"); }
    std::string file_unique_id() const override { return ReadText("file_unique_id"); }
    // file_size and file_date are read as 32-bit integers. file_date is not converted to
    // TDateTime, unlike the date getters of the other records.
    std::int32_t file_size() const override { return ReadInt32("file_size"); }
    std::int32_t file_date() const override { return ReadInt32("file_date"); }
};

class TtdEncryptedPassportElement : public TBaseJson, public ItdEncryptedPassportElement {
public:
    using TBaseJson::TBaseJson;
    std::string type() const override { return ReadText("type"); }
    std::string data() const override { return ReadText("data"); }
    std::string phone_number() const override { return ReadText("phone_number"); }
    std::string email() const override { return ReadText("email"); }
    // files and translation read arrays of TtdPassportFile. front_side, reverse_side and selfie
    // are single nested TtdPassportFile objects.
    std::vector<std::shared_ptr<ItdPassportFile>> files() const override
    {
        return ReadToArray<ItdPassportFile, TtdPassportFile>("files");
    }
    std::shared_ptr<ItdPassportFile> front_side() const override { return ReadToClass<TtdPassportFile>("front_side"); }
    std::shared_ptr<ItdPassportFile> reverse_side() const override
    {
        return ReadToClass<TtdPassportFile>("reverse_side");
    }
    std::shared_ptr<ItdPassportFile> selfie() const override { return ReadToClass<TtdPassportFile>("selfie"); }
    std::vector<std::shared_ptr<ItdPassportFile>> translation() const override
    {
        return ReadToArray<ItdPassportFile, TtdPassportFile>("translation");
    }
    std::string hash() const override { return ReadText("hash"); }
};

class TtdEncryptedCredentials : public TBaseJson, public ItdEncryptedCredentials {
public:
    using TBaseJson::TBaseJson;
    // Data, Hash and Secret are answered as the stored text; nothing in these getters transforms
    // the values.
    std::string Data() const override { return ReadText("data"); }
    std::string Hash() const override { return ReadText("hash"); }
    std::string Secret() const override { return ReadText("secret"); }
};

class TtdPassportData : public TBaseJson, public ItdPassportData {
public:
    using TBaseJson::TBaseJson;
    // Data reads the "data" array as TtdEncryptedPassportElement records, and Credentials reads
    // the nested "credentials" object.
    std::vector<std::shared_ptr<ItdEncryptedPassportElement>> Data() const override
    {
        return ReadToArray<ItdEncryptedPassportElement, TtdEncryptedPassportElement>("data");
    }
    std::shared_ptr<ItdEncryptedCredentials> Credentials() const override
    {
        return ReadToClass<TtdEncryptedCredentials>("credentials");
    }
};

// ---- Bot set-up --------------------------------------------------------------------------------------

class TtdWebhookInfo : public TBaseJson, public ItdWebhookInfo {
public:
    using TBaseJson::TBaseJson;
    std::string Url() const override { return ReadText("url"); }
    bool HasCustomCertificate() const override { return ReadBool("has_custom_certificate"); }
    std::int64_t PendingUpdateCount() const override { return ReadInt64("pending_update_count"); }
    std::string IpAddress() const override { return ReadText("ip_address"); }
    // LastErrorDate is converted to TDateTime. AllowedUpdates is defined out of line and answers
    // its list as strings.
    TDateTime LastErrorDate() const override { return ReadToDateTime("last_error_date"); }
    std::string LastErrorMessage() const override { return ReadText("last_error_message"); }
    std::int64_t MaxConnections() const override { return ReadInt64("max_connections"); }
    std::vector<std::string> AllowedUpdates() const override;
};

// A command of the bot's menu. Made from a command and a description it keeps both (FCMD, FDesc)
// and builds its JSON from them; made from JSON (getMyCommands) only its getters carry the values.
class TtdBotCommand : public TBaseJson, public ItdBotCommand {
public:
    using TBaseJson::TBaseJson;
    // Defined out of line.
    TtdBotCommand(const std::string& ACommand, const std::string& ADescription);

    std::string Command() const override { return ReadText("command"); }
    std::string Description() const override { return ReadText("description"); }

private:
    // Friendship lets TJsonUtils reach FDesc and FCMD directly.
    friend class TJsonUtils;
    std::string FDesc;
    std::string FCMD;
};

// ---- Messages and updates ------------------------------------------------------------------------

class TtdCallbackQuery : public TBaseJson, public ItdCallbackQuery {
public:
    using TBaseJson::TBaseJson;
    std::string ID() const override { return ReadText("id"); }
    std::shared_ptr<ItdUser> From() const override { return ReadToClass<TtdUser>("from"); }
    // Defined out of line, unlike the rest of the getters, which are plain key reads.
    std::shared_ptr<ItdMessage> Message() const override;
    std::string InlineMessageId() const override { return ReadText("inline_message_id"); }
    std::string Data() const override { return ReadText("data"); }
    std::string GameShortName() const override { return ReadText("game_short_name"); }
};

class TtdMessage : public TBaseJson, public ItdMessage {
public:
    using TBaseJson::TBaseJson;
    // Messages nest: ReplyToMessage and PinnedMessage answer further TtdMessage records over
    // nested objects. A chain of calls can therefore go as deep as the JSON nests.
    std::int64_t MessageId() const override { return ReadInt64("message_id"); }
    std::shared_ptr<ItdUser> From() const override { return ReadToClass<TtdUser>("from"); }
    std::shared_ptr<ItdChat> SenderChat() const override { return ReadToClass<TtdChat>("sender_chat"); }
    TDateTime Date() const override { return ReadToDateTime("date"); }
    std::shared_ptr<ItdChat> Chat() const override { return ReadToClass<TtdChat>("chat"); }
    std::shared_ptr<ItdUser> ForwardFrom() const override { return ReadToClass<TtdUser>("forward_from"); }
    std::shared_ptr<ItdChat> ForwardFromChat() const override { return ReadToClass<TtdChat>("forward_from_chat"); }
    std::int64_t ForwardFromMessageId() const override { return ReadInt64("forward_from_message_id"); }
    std::string ForwardSignature() const override { return ReadText("forward_signature"); }
    std::string ForwardSenderName() const override { return ReadText("forward_sender_name"); }
    // forward_date and edit_date are converted to TDateTime like date; forward_from_message_id is
    // read as 64-bit.
    TDateTime ForwardDate() const override { return ReadToDateTime("forward_date"); }
    bool IsAutomaticForward() const override { return ReadBool("is_automatic_forward"); }
    std::shared_ptr<ItdMessage> ReplyToMessage() const override { return ReadToClass<TtdMessage>("reply_to_message"); }
    std::shared_ptr<ItdUser> ViaBot() const override { return ReadToClass<TtdUser>("via_bot"); }
    TDateTime EditDate() const override { return ReadToDateTime("edit_date"); }
    bool HasProtectedContent() const override { return ReadBool("has_protected_content"); }
    std::string MediaGroupId() const override { return ReadText("media_group_id"); }
    std::string AuthorSignature() const override { return ReadText("author_signature"); }
    std::string Text() const override { return ReadText("text"); }
    std::vector<std::shared_ptr<ItdMessageEntity>> Entities() const override
    {
        return ReadToArray<ItdMessageEntity, TtdMessageEntity>("entities");
    }
    std::shared_ptr<ItdAnimation> Animation() const override { return ReadToClass<TtdAnimation>("animation"); }
    std::shared_ptr<ItdAudio> Audio() const override { return ReadToClass<TtdAudio>("audio"); }
    std::shared_ptr<ItdDocument> Document() const override { return ReadToClass<TtdDocument>("document"); }
    // Photo reads the "photo" array as TtdPhotoSize records.
    std::vector<std::shared_ptr<ItdPhotoSize>> Photo() const override
    {
        return ReadToArray<ItdPhotoSize, TtdPhotoSize>("photo");
    }
    std::shared_ptr<ItdSticker> Sticker() const override { return ReadToClass<TtdSticker>("sticker"); }
    std::shared_ptr<ItdVideo> Video() const override { return ReadToClass<TtdVideo>("video"); }
    std::shared_ptr<ItdVideoNote> VideoNote() const override { return ReadToClass<TtdVideoNote>("video_note"); }
    std::shared_ptr<ItdVoice> Voice() const override { return ReadToClass<TtdVoice>("voice"); }
    std::string Caption() const override { return ReadText("caption"); }
    // Caption entities come from their own array, separate from the entities of the text.
    std::vector<std::shared_ptr<ItdMessageEntity>> CaptionEntities() const override
    {
        return ReadToArray<ItdMessageEntity, TtdMessageEntity>("caption_entities");
    }
    std::shared_ptr<ItdContact> Contact() const override { return ReadToClass<TtdContact>("contact"); }
    std::shared_ptr<ItdDice> Dice() const override { return ReadToClass<TtdDice>("dice"); }
    std::shared_ptr<ItdGame> Game() const override { return ReadToClass<TtdGame>("game"); }
    std::shared_ptr<ItdPoll> Poll() const override { return ReadToClass<TtdPoll>("poll"); }
    std::shared_ptr<ItdVenue> Venue() const override { return ReadToClass<TtdVenue>("venue"); }
    std::shared_ptr<ItdLocation> Location() const override { return ReadToClass<TtdLocation>("location"); }
    // NewChatMembers reads the "new_chat_members" array. NewChatMember, below, reads the single
    // "new_chat_member" key, a separate value.
    std::vector<std::shared_ptr<ItdUser>> NewChatMembers() const override
    {
        return ReadToArray<ItdUser, TtdUser>("new_chat_members");
    }
    std::shared_ptr<ItdUser> LeftChatMember() const override { return ReadToClass<TtdUser>("left_chat_member"); }
    std::string NewChatTitle() const override { return ReadText("new_chat_title"); }
    std::vector<std::shared_ptr<ItdPhotoSize>> NewChatPhoto() const override
    {
        return ReadToArray<ItdPhotoSize, TtdPhotoSize>("new_chat_photo");
    }
    bool DeleteChatPhoto() const override { return ReadBool("delete_chat_photo"); }
    bool GroupChatCreated() const override { return ReadBool("group_chat_created"); }
    bool SupergroupChatCreated() const override { return ReadBool("supergroup_chat_created"); }
    bool ChannelChatCreated() const override { return ReadBool("channel_chat_created"); }
    std::shared_ptr<ItdMessageAutoDeleteTimerChanged> MessageAutoDeleteTimerChanged() const override
    {
        return ReadToClass<TtdMessageAutoDeleteTimerChanged>("message_auto_delete_timer_changed");
    }
    // Both migration ids are 64-bit reads of separate keys.
    std::int64_t MigrateToChatId() const override { return ReadInt64("migrate_to_chat_id"); }
    std::int64_t MigrateFromChatId() const override { return ReadInt64("migrate_from_chat_id"); }
    std::shared_ptr<ItdMessage> PinnedMessage() const override { return ReadToClass<TtdMessage>("pinned_message"); }
    std::shared_ptr<ItdInvoice> Invoice() const override { return ReadToClass<TtdInvoice>("invoice"); }
    std::shared_ptr<ItdSuccessfulPayment> SuccessfulPayment() const override
    {
        return ReadToClass<TtdSuccessfulPayment>("successful_payment");
    }
    std::string ConnectedWebsite() const override { return ReadText("connected_website"); }
    std::shared_ptr<ItdPassportData> PassportData() const override { return ReadToClass<TtdPassportData>("passport_data"); }
    std::shared_ptr<ItdProximityAlertTriggered> ProximityAlertTriggered() const override
    {
        return ReadToClass<TtdProximityAlertTriggered>("proximity_alert_triggered");
    }
    std::shared_ptr<ItdVoiceChatScheduled> VoiceChatScheduled() const override
    {
        return ReadToClass<TtdVoiceChatScheduled>("voice_chat_scheduled");
    }
    std::shared_ptr<ItdVoiceChatStarted> VoiceChatStarted() const override
    {
        return ReadToClass<TtdVoiceChatStarted>("voice_chat_started");
    }
    std::shared_ptr<ItdVoiceChatEnded> VoiceChatEnded() const override
    {
        return ReadToClass<TtdVoiceChatEnded>("voice_chat_ended");
    }
    std::shared_ptr<ItdVoiceChatParticipantsInvited> VoiceChatParticipantsInvited() const override
    {
        return ReadToClass<TtdVoiceChatParticipantsInvited>("voice_chat_participants_invited");
    }
    // ReplyMarkup, Type and IsCommand are defined out of line.
    std::shared_ptr<IReplyMarkup> ReplyMarkup() const override;
    std::shared_ptr<ItdUser> NewChatMember() const override { return ReadToClass<TtdUser>("new_chat_member"); }
    TtdMessageType Type() const override;
    bool IsCommand(const std::string& AValue) const override;
};

class TtdUpdate : public TBaseJson, public ItdUpdate {
public:
    using TBaseJson::TBaseJson;
    // Each getter reads its own key. PollState reads "poll" as a TtdPoll, and MyChatMember and
    // ChatMember both answer TtdChatMemberUpdated over different keys.
    std::int64_t ID() const override { return ReadInt64("update_id"); }
    std::shared_ptr<ItdMessage> Message() const override { return ReadToClass<TtdMessage>("message"); }
    std::shared_ptr<ItdMessage> EditedMessage() const override { return ReadToClass<TtdMessage>("edited_message"); }
    std::shared_ptr<ItdMessage> ChannelPost() const override { return ReadToClass<TtdMessage>("channel_post"); }
    std::shared_ptr<ItdMessage> EditedChannelPost() const override
    {
        return ReadToClass<TtdMessage>("edited_channel_post");
    }
    std::shared_ptr<ItdInlineQuery> InlineQuery() const override { return ReadToClass<TtdInlineQuery>("inline_query"); }
    std::shared_ptr<ItdChosenInlineResult> ChosenInlineResult() const override
    {
        return ReadToClass<TtdChosenInlineResult>("chosen_inline_result");
    }
    std::shared_ptr<ItdCallbackQuery> CallbackQuery() const override
    {
        return ReadToClass<TtdCallbackQuery>("callback_query");
    }
    std::shared_ptr<ItdShippingQuery> ShippingQuery() const override
    {
        return ReadToClass<TtdShippingQuery>("shipping_query");
    }
    std::shared_ptr<ItdPreCheckoutQuery> PreCheckoutQuery() const override
    {
        return ReadToClass<TtdPreCheckoutQuery>("pre_checkout_query");
    }
    std::shared_ptr<ItdPoll> PollState() const override { return ReadToClass<TtdPoll>("poll"); }
    std::shared_ptr<ItdPollAnswer> PollAnswer() const override { return ReadToClass<TtdPollAnswer>("poll_answer"); }
    std::shared_ptr<ItdChatMemberUpdated> MyChatMember() const override
    {
        return ReadToClass<TtdChatMemberUpdated>("my_chat_member");
    }
    std::shared_ptr<ItdChatMemberUpdated> ChatMember() const override
    {
        return ReadToClass<TtdChatMemberUpdated>("chat_member");
    }
    std::shared_ptr<ItdChatJoinRequest> ChatJoinRequest() const override
    {
        return ReadToClass<TtdChatJoinRequest>("chat_join_request");
    }
    // Defined out of line; it answers the TtdUpdateType enum.
    TtdUpdateType Type() const override;
};
