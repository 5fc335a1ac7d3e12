/*
 * Declares the abstract records a received update is read through, from ItdUpdate down to
 * messages, chats, users, files, payments and passport data. Record getters hand back further
 * records, so a caller walks from an update to its message, that message's chat, its photo sizes
 * and so on. The file records share ItdFile through virtual inheritance. IReplyMarkup also derives
 * from IJsonWritable so it can write itself out. No interface here holds data: apart from
 * ItdLocation's setters and forwarding getters, each declares only pure virtual getters. Their
 * enumerations come from TTelegram.Types.Values.h and their date-times from TDateTime.
 */
#pragma once
// The Telegram records as the rest of the program sees them: read-only interfaces held through
// std::shared_ptr. Code is built against the order of the virtual members, so members are declared
// in a fixed order and new ones only ever go at the end of an interface.
//
// Getters never fail on missing data: text answers empty, numbers 0, Booleans false, date-times
// the zero date-time, records nullptr and arrays an empty vector. Each record or array getter
// answers new objects on every call.
#include "TTelegram.DateTime.h"
#include "TTelegram.JsonWritable.h"
#include "TTelegram.Types.Values.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Forward declarations let records refer to each other before their definitions: ItdChat answers
// its pinned ItdMessage while ItdMessage answers its ItdChat, and std::shared_ptr accepts the
// incomplete types in these declarations.
class ItdUser;
class ItdChat;
class ItdMessage;
class ItdLocation;
class ItdPhotoSize;

// Marks an object that may be sent as the "reply_markup" of a send operation; it writes itself as
// the JSON object the Bot API expects.
class IReplyMarkup : public IJsonWritable {
public:
    // The overriding virtual destructor lets a markup be destroyed through an IReplyMarkup
    // pointer, which is how ItdMessage hands its keyboard out.
    ~IReplyMarkup() override = default;
};

class ItdLoginURL {
public:
    virtual ~ItdLoginURL() = default;
    virtual std::string URL() const = 0;
    virtual std::string ForwardText() const = 0;
    virtual std::string BotUserName() const = 0;
    // Like every Boolean here, false when the flag is missing, so false cannot tell a refused
    // request from an absent one.
    virtual bool RequestWriteAccess() const = 0;
};

// ---- Files -------------------------------------------------------------------------------------

// The base of every record that stands for a file on the Bot API's servers.
class ItdFile {
public:
    virtual ~ItdFile() = default;
    // FileId can be passed again to reuse the file; FileUniqueId stays the same across bots and
    // serves only to compare files.
    virtual std::string FileId() const = 0;
    virtual std::string FileUniqueId() const = 0;
    // 0 when the size was not sent, so 0 cannot tell a missing size from an empty file.
    virtual std::int64_t FileSize() const = 0;
    virtual std::string FilePath() const = 0;
    // True when FilePath is known (getFile answers it).
    virtual bool CanDownload() const = 0;
    // The download address of the file for the bot with this token. It carries the token: treat
    // it as a secret.
    virtual std::string GetFileUrl(const std::string& AToken) const = 0;
};

// Virtual inheritance keeps one ItdFile subobject in a class deriving from several file
// interfaces, so FileId is not ambiguous there; Width and Height are pixels.
class ItdPhotoSize : public virtual ItdFile {
public:
    virtual std::int64_t Width() const = 0;
    virtual std::int64_t Height() const = 0;
};

class ItdAudio : public virtual ItdFile {
public:
    virtual std::int64_t Duration() const = 0;
    virtual std::string Performer() const = 0;
    virtual std::string Title() const = 0;
    virtual std::string FileName() const = 0;
    virtual std::string MimeType() const = 0;
    // nullptr without a thumbnail; since each call builds a new object, keep the pointer rather
    // than comparing the results of two calls.
    virtual std::shared_ptr<ItdPhotoSize> Thumb() const = 0;
};

class ItdDocument : public virtual ItdFile {
public:
    virtual std::shared_ptr<ItdPhotoSize> Thumb() const = 0;
    virtual std::string FileName() const = 0;
    virtual std::string MimeType() const = 0;
};

class ItdVideo : public virtual ItdFile {
public:
    virtual std::int64_t Width() const = 0;
    virtual std::int64_t Height() const = 0;
    virtual std::int64_t Duration() const = 0;
    virtual std::shared_ptr<ItdPhotoSize> Thumb() const = 0;
    virtual std::string FileName() const = 0;
    virtual std::string MimeType() const = 0;
};

class ItdVideoNote : public virtual ItdFile {
public:
    // Length is the side of the square video note in pixels, which is why there is no width and
    // height.
    virtual std::int64_t Length() const = 0;
    virtual std::int64_t Duration() const = 0;
    virtual std::shared_ptr<ItdPhotoSize> Thumb() const = 0;
};

class ItdVoice : public virtual ItdFile {
public:
    // Duration is in seconds as sent; 0 when missing.
    virtual std::int64_t Duration() const = 0;
    virtual std::string MimeType() const = 0;
};

class ItdMaskPosition {
public:
    virtual ~ItdMaskPosition() = default;
    // Raises the unsupported-method error for a point other than the four known.
    virtual TtdMaskPositionPoint Point() const = 0;
    // XShift and YShift are fractions of the mask's width and height, Scale a multiplier of its
    // size.
    virtual float XShift() const = 0;
    virtual float YShift() const = 0;
    virtual float Scale() const = 0;
};

class ItdSticker : public virtual ItdFile {
public:
    virtual std::int64_t Width() const = 0;
    virtual std::int64_t Height() const = 0;
    // The two flags are read separately; false for both means a static sticker.
    virtual bool is_animated() const = 0;
    virtual bool is_video() const = 0;
    virtual std::shared_ptr<ItdPhotoSize> Thumb() const = 0;
    virtual std::string Emoji() const = 0;
    virtual std::string SetName() const = 0;
    // nullptr for a sticker that is not a mask.
    virtual std::shared_ptr<ItdMaskPosition> MaskPosition() const = 0;
};

// Not a file record: an animation carries its own file members.
class ItdAnimation {
public:
    virtual ~ItdAnimation() = default;
    // Without ItdFile as a base there is no FileUniqueId, FilePath or GetFileUrl; FileId is the
    // only handle to the animation's file.
    virtual std::string FileId() const = 0;
    virtual std::shared_ptr<ItdPhotoSize> Thumb() const = 0;
    virtual std::string FileName() const = 0;
    virtual std::string MimeType() const = 0;
    virtual std::int64_t FileSize() const = 0;
};

// ---- Places, contacts and small records --------------------------------------------------------

// A point on the map. The getters always answer from the JSON; the setters keep their values
// aside and never change what a getter answers.
class ItdLocation {
public:
    virtual ~ItdLocation() = default;
    virtual float GetLongitude() const = 0;
    virtual float GetLatitude() const = 0;
    // The stored value does not reach the getters: after SetLatitude(1.5f), both GetLatitude() and
    // Latitude() still answer the received latitude.
    virtual void SetLatitude(float AValue) = 0;
    virtual void SetLongitude(float AValue) = 0;
    virtual float GetHorizontalAccuracy() const = 0;
    virtual void SetHorizontalAccuracy(float AValue) = 0;
    // Live period in seconds; 0 for a location that is not live.
    virtual std::int32_t GetLivePeriod() const = 0;
    virtual void SetLivePeriod(std::int32_t AValue) = 0;
    virtual std::int32_t GetHeading() const = 0;
    virtual void SetHeading(std::int32_t AValue) = 0;
    virtual std::int32_t GetProximityAlertRadius() const = 0;
    virtual void SetProximityAlertRadius(std::int32_t AValue) = 0;

    // Non-virtual spellings that call the Get* members; an implementation overrides only the Get*
    // members and both spellings then agree.
    float Longitude() const { return GetLongitude(); }
    float Latitude() const { return GetLatitude(); }
    float horizontal_accuracy() const { return GetHorizontalAccuracy(); }
    std::int32_t live_period() const { return GetLivePeriod(); }
    std::int32_t heading() const { return GetHeading(); }
    std::int32_t proximity_alert_radius() const { return GetProximityAlertRadius(); }
};

class ItdChatPhoto {
public:
    virtual ~ItdChatPhoto() = default;
    // Each photo size carries a file id and a unique id, as an ItdFile would, flattened here into
    // four texts instead of two file records.
    virtual std::string SmallFileId() const = 0;
    virtual std::string SmallFileUniqueId() const = 0;
    virtual std::string BigFileId() const = 0;
    virtual std::string BigFileUniqueId() const = 0;
};

class ItdChatPermissions {
public:
    virtual ~ItdChatPermissions() = default;
    // A permission missing from the JSON answers false, the same as one denied.
    virtual bool CanSendMessages() const = 0;
    virtual bool CanSendMediaMessages() const = 0;
    virtual bool CanSendPolls() const = 0;
    virtual bool CanSendOtherMessages() const = 0;
    virtual bool CanAddWebPagePreviews() const = 0;
    virtual bool CanChangeInfo() const = 0;
    virtual bool CanInviteUsers() const = 0;
    virtual bool CanPinMessages() const = 0;
};

class ItdChatLocation {
public:
    virtual ~ItdChatLocation() = default;
    virtual std::shared_ptr<ItdLocation> Location() const = 0;
    virtual std::string Address() const = 0;
};

class ItdContact {
public:
    virtual ~ItdContact() = default;
    // Texts are empty when missing; UserId is 0 when the contact carries no user id.
    virtual std::string PhoneNumber() const = 0;
    virtual std::string FirstName() const = 0;
    virtual std::string LastName() const = 0;
    virtual std::int64_t UserId() const = 0;
};

class ItdDice {
public:
    virtual ~ItdDice() = default;
    virtual std::string Emoji() const = 0;
    // The rolled result, whose range depends on Emoji; 0 when missing.
    virtual std::int32_t value() const = 0;
};

class ItdVenue {
public:
    virtual ~ItdVenue() = default;
    // Location answers nullptr when the venue carries none; the text members answer empty when
    // missing.
    virtual std::shared_ptr<ItdLocation> Location() const = 0;
    virtual std::string Title() const = 0;
    virtual std::string Address() const = 0;
    virtual std::string FoursquareId() const = 0;
    virtual std::string FoursquareType() const = 0;
    virtual std::string google_place_id() const = 0;
    virtual std::string google_place_type() const = 0;
};

class ItdProximityAlertTriggered {
public:
    virtual ~ItdProximityAlertTriggered() = default;
    virtual std::shared_ptr<ItdUser> traveler() const = 0;
    virtual std::shared_ptr<ItdUser> watcher() const = 0;
    // Distance in meters between the two users; traveler and watcher are nullptr when missing.
    virtual std::int32_t distance() const = 0;
};

class ItdMessageAutoDeleteTimerChanged {
public:
    virtual ~ItdMessageAutoDeleteTimerChanged() = default;
    // The number is read as a Unix time, like every date-time member.
    virtual TDateTime message_auto_delete_time() const = 0;
};

class ItdVoiceChatScheduled {
public:
    virtual ~ItdVoiceChatScheduled() = default;
    // The Unix time is converted to TDateTime; a missing one gives the zero date-time.
    virtual TDateTime start_date() const = 0;
};

class ItdVoiceChatStarted {
public:
    // No getters: a non-null VoiceChatStarted from a message is itself the sign that a voice chat
    // began.
    virtual ~ItdVoiceChatStarted() = default;
};

class ItdVoiceChatEnded {
public:
    virtual ~ItdVoiceChatEnded() = default;
    // Duration of the ended voice chat in seconds.
    virtual std::int32_t duration() const = 0;
};

class ItdVoiceChatParticipantsInvited {
public:
    virtual ~ItdVoiceChatParticipantsInvited() = default;
    // An empty vector when no users are listed.
    virtual std::vector<std::shared_ptr<ItdUser>> Users() const = 0;
};

// ---- Users, chats, entities ----------------------------------------------------------------------

class ItdUser {
public:
    virtual ~ItdUser() = default;
    // User ids need 64 bits; keep them in std::int64_t, as TtdUserLink does, when passing them on.
    virtual std::int64_t ID() const = 0;
    virtual bool IsBot() const = 0;
    virtual std::string FirstName() const = 0;
    virtual std::string LastName() const = 0;
    // Empty for users without a public name; a TtdUserLink built from an empty name sends the id
    // 0, so use ID() for such users.
    virtual std::string Username() const = 0;
    virtual std::string LanguageCode() const = 0;
    // These three flags are filled only for the bot itself, as getMe answers, and read false for
    // other users.
    virtual bool CanJoinGroups() const = 0;
    virtual bool CanReadAllGroupMessages() const = 0;
    virtual bool SupportsInlineQueries() const = 0;
};

class ItdChat {
public:
    virtual ~ItdChat() = default;
    // Group and channel ids are negative; keep the sign when building a TtdUserLink.
    virtual std::int64_t ID() const = 0;
    // Raises the unsupported-method error for a type other than the four known (or none).
    virtual TtdChatType TypeChat() const = 0;
    virtual std::string Title() const = 0;
    virtual std::string Username() const = 0;
    // FirstName and LastName belong to private chats and Title to the others; the unused ones
    // answer empty.
    virtual std::string FirstName() const = 0;
    virtual std::string LastName() const = 0;
    virtual bool AllMembersAreAdministrators() const = 0;
    // Photo, Bio, Description, InviteLink, PinnedMessage, Permissions and the later details are
    // filled by getChat; a chat taken from a message usually answers nullptr, empty or 0 for them.
    virtual std::shared_ptr<ItdChatPhoto> Photo() const = 0;
    virtual std::string Bio() const = 0;
    virtual bool HasPrivateForwards() const = 0;
    virtual std::string Description() const = 0;
    virtual std::string InviteLink() const = 0;
    virtual std::shared_ptr<ItdMessage> PinnedMessage() const = 0;
    virtual std::shared_ptr<ItdChatPermissions> Permissions() const = 0;
    virtual std::int32_t SlowModeDelay() const = 0;
    virtual std::int32_t MessageAutoDeleteTime() const = 0;
    virtual bool HasProtectedContent() const = 0;
    virtual std::string StickerSetName() const = 0;
    virtual bool CanSetStickerSet() const = 0;
    virtual std::int32_t LinkedChatId() const = 0;
    virtual std::shared_ptr<ItdChatLocation> location() const = 0;
    // True only for "group" (a supergroup is not a group here).
    virtual bool IsGroup() const = 0;
    virtual std::string ToJSonStr() const = 0;
    virtual std::string ToString() const = 0;
};

class ItdMessageEntity {
public:
    virtual ~ItdMessageEntity() = default;
    // N_A for a type this program does not know.
    virtual TtdMessageEntityType TypeMessage() const = 0;
    // Offset and length in UTF-16 code units of the message text, as the Bot API counts.
    virtual std::int64_t Offset() const = 0;
    // Counted in UTF-16 units like Offset: convert the text with tdtext::ToUtf16, take the slice,
    // and return with tdtext::FromUtf16; a slice that cuts a surrogate pair comes back with
    // U+FFFD.
    virtual std::int64_t Length() const = 0;
    // Url is set for text_link, User for text_mention and language for pre; each is empty or
    // nullptr otherwise.
    virtual std::string Url() const = 0;
    virtual std::shared_ptr<ItdUser> User() const = 0;
    virtual std::string language() const = 0;
};

// ---- Games, polls, invites, chat members -----------------------------------------------------------

class ItdGame {
public:
    virtual ~ItdGame() = default;
    virtual std::string Title() const = 0;
    virtual std::string Description() const = 0;
    virtual std::vector<std::shared_ptr<ItdPhotoSize>> Photo() const = 0;
    // Text and TextEntities pair like a message's text and entities, with offsets in UTF-16 units.
    virtual std::string Text() const = 0;
    virtual std::vector<std::shared_ptr<ItdMessageEntity>> TextEntities() const = 0;
    virtual std::shared_ptr<ItdAnimation> Animation() const = 0;
};

class ItdGameHighScore {
public:
    virtual ~ItdGameHighScore() = default;
    // Position is the player's place in the high-score table.
    virtual std::int64_t Position() const = 0;
    virtual std::shared_ptr<ItdUser> User() const = 0;
    virtual std::int64_t Score() const = 0;
};

class ItdPollOption {
public:
    virtual ~ItdPollOption() = default;
    virtual std::string text() const = 0;
    // The count as its decimal text; empty when missing.
    virtual std::string voter_count() const = 0;
};

class ItdPollAnswer {
public:
    virtual ~ItdPollAnswer() = default;
    // option_ids are zero-based positions in the poll's options(); an empty vector means the vote
    // was withdrawn.
    virtual std::string poll_id() const = 0;
    virtual std::shared_ptr<ItdUser> user() const = 0;
    virtual std::vector<std::int32_t> option_ids() const = 0;
};

class ItdPoll {
public:
    virtual ~ItdPoll() = default;
    virtual std::string Id() const = 0;
    virtual std::string Question() const = 0;
    virtual std::vector<std::shared_ptr<ItdPollOption>> options() const = 0;
    virtual std::int32_t total_voter_count() const = 0;
    virtual bool is_closed() const = 0;
    virtual bool is_anonymous() const = 0;
    // The text "regular" or "quiz", the same texts TSendPollHelper writes.
    virtual std::string type() const = 0;
    virtual bool allows_multiple_answers() const = 0;
    // Zero-based and 0 when missing, which is also the first option, so check type() before
    // trusting it.
    virtual std::int32_t correct_option_id() const = 0;
};

class ItdChatInviteLink {
public:
    virtual ~ItdChatInviteLink() = default;
    virtual std::string invite_link() const = 0;
    virtual std::shared_ptr<ItdUser> creator() const = 0;
    virtual bool creates_join_request() const = 0;
    virtual bool is_primary() const = 0;
    virtual bool is_revoked() const = 0;
    virtual std::string name() const = 0;
    // The zero date-time for a link with no expiry.
    virtual TDateTime expire_date() const = 0;
    // 0 when the link sets no member limit.
    virtual std::int32_t member_limit() const = 0;
    virtual std::int32_t pending_join_request_count() const = 0;
};

// A member of a chat. The variants (owner, administrator...) are reached through the record class
// TtdChatMember, which views the member as the variant its "status" names.
class ItdChatMember {
public:
    // No getters: a caller holding only this pointer can tell just that the member record is
    // present.
    virtual ~ItdChatMember() = default;
};

class ItdChatMemberUpdated {
public:
    virtual ~ItdChatMemberUpdated() = default;
    virtual std::shared_ptr<ItdChat> Chat() const = 0;
    virtual std::shared_ptr<ItdUser> From() const = 0;
    virtual TDateTime Date() const = 0;
    virtual std::shared_ptr<ItdChatMember> old_chat_member() const = 0;
    // old_chat_member and new_chat_member describe the same user before and after the change.
    virtual std::shared_ptr<ItdChatMember> new_chat_member() const = 0;
    virtual std::shared_ptr<ItdChatInviteLink> invite_link() const = 0;
};

class ItdChatJoinRequest {
public:
    virtual ~ItdChatJoinRequest() = default;
    virtual std::shared_ptr<ItdChat> chat() const = 0;
    virtual std::shared_ptr<ItdUser> from() const = 0;
    virtual TDateTime date() const = 0;
    virtual std::string bio() const = 0;
    // nullptr when the request did not come through an invite link.
    virtual std::shared_ptr<ItdChatInviteLink> invite_link() const = 0;
};

class ItdStickerSet {
public:
    virtual ~ItdStickerSet() = default;
    virtual std::string Name() const = 0;
    virtual std::string Title() const = 0;
    virtual bool is_animated() const = 0;
    virtual bool is_video() const = 0;
    virtual bool ContainsMasks() const = 0;
    // An empty vector when the set carries no stickers.
    virtual std::vector<std::shared_ptr<ItdSticker>> Stickers() const = 0;
    virtual std::shared_ptr<ItdPhotoSize> Thumb() const = 0;
};

class ItdUserProfilePhotos {
public:
    virtual ~ItdUserProfilePhotos() = default;
    // May be larger than the rows Photos answers, since a request can ask for part of the list.
    virtual std::int64_t TotalCount() const = 0;
    // One row per photo, each row the sizes of that photo.
    virtual std::vector<std::vector<std::shared_ptr<ItdPhotoSize>>> Photos() const = 0;
};

// ---- Inline mode -------------------------------------------------------------------------------------

class ItdInlineQuery {
public:
    virtual ~ItdInlineQuery() = default;
    virtual std::string ID() const = 0;
    virtual std::shared_ptr<ItdUser> From() const = 0;
    virtual std::string Query() const = 0;
    // The text the bot gave as next_offset in its previous answer; empty for the first page.
    virtual std::string Offset() const = 0;
    // Private for any text other than the four chat types ("sender" included).
    virtual TtdChatType chat_type() const = 0;
    // nullptr unless the user shared a location.
    virtual std::shared_ptr<ItdLocation> location() const = 0;
};

class ItdChosenInlineResult {
public:
    virtual ~ItdChosenInlineResult() = default;
    virtual std::string ResultId() const = 0;
    virtual std::shared_ptr<ItdUser> From() const = 0;
    virtual std::shared_ptr<ItdLocation> Location() const = 0;
    // Empty unless the sent result carries an inline keyboard.
    virtual std::string InlineMessageId() const = 0;
    virtual std::string Query() const = 0;
};

// ---- Payments ----------------------------------------------------------------------------------------

class ItdInvoice {
public:
    virtual ~ItdInvoice() = default;
    virtual std::string Title() const = 0;
    virtual std::string Description() const = 0;
    virtual std::string StartParameter() const = 0;
    virtual std::string Currency() const = 0;
    // In the smallest unit of Currency, as the Bot API sends it: 145 means 1.45 for a two-decimal
    // currency.
    virtual std::int64_t TotalAmount() const = 0;
};

class ItdLabeledPrice {
public:
    virtual ~ItdLabeledPrice() = default;
    virtual std::string label() const = 0;
    // Same smallest-unit scale as TotalAmount.
    virtual std::int64_t amount() const = 0;
};

class ItdShippingAddress {
public:
    virtual ~ItdShippingAddress() = default;
    // The two-letter ISO 3166-1 country code.
    virtual std::string CountryCode() const = 0;
    virtual std::string State() const = 0;
    virtual std::string City() const = 0;
    virtual std::string StreetLine1() const = 0;
    virtual std::string StreetLine2() const = 0;
    virtual std::string PostCode() const = 0;
};

class ItdOrderInfo {
public:
    virtual ~ItdOrderInfo() = default;
    // Each field is empty unless the invoice asked for it.
    virtual std::string Name() const = 0;
    virtual std::string PhoneNumber() const = 0;
    virtual std::string Email() const = 0;
    virtual std::shared_ptr<ItdShippingAddress> ShippingAddress() const = 0;
};

class ItdPreCheckoutQuery {
public:
    virtual ~ItdPreCheckoutQuery() = default;
    // An answer to this query must quote this ID.
    virtual std::string ID() const = 0;
    virtual std::shared_ptr<ItdUser> From() const = 0;
    virtual std::string Currency() const = 0;
    virtual std::int64_t TotalAmount() const = 0;
    virtual std::string InvoicePayload() const = 0;
    // Empty when the order needs no shipping.
    virtual std::string ShippingOptionId() const = 0;
    virtual std::shared_ptr<ItdOrderInfo> OrderInfo() const = 0;
};

class ItdShippingOption {
public:
    virtual ~ItdShippingOption() = default;
    virtual std::string ID() const = 0;
    virtual std::string Title() const = 0;
    // Prices of one option, each in the smallest currency unit.
    virtual std::vector<std::shared_ptr<ItdLabeledPrice>> Prices() const = 0;
};

class ItdShippingQuery {
public:
    virtual ~ItdShippingQuery() = default;
    // An answer to this query must quote this ID; the shipping options offered in return are
    // matched by their own IDs.
    virtual std::string ID() const = 0;
    virtual std::shared_ptr<ItdUser> From() const = 0;
    virtual std::string InvoicePayload() const = 0;
    virtual std::shared_ptr<ItdShippingAddress> ShippingAddress() const = 0;
};

class ItdSuccessfulPayment {
public:
    virtual ~ItdSuccessfulPayment() = default;
    virtual std::string Currency() const = 0;
    virtual std::int64_t TotalAmount() const = 0;
    virtual std::string InvoicePayload() const = 0;
    virtual std::string ShippingOptionId() const = 0;
    virtual std::shared_ptr<ItdOrderInfo> OrderInfo() const = 0;
    // The two charge ids identify the payment on the Telegram side and on the provider side.
    virtual std::string TelegramPaymentChargeId() const = 0;
    virtual std::string ProviderPaymentChargeId() const = 0;
};

// ---- Passport (the encrypted values as received; nothing is decrypted) -----------------------------

class ItdPassportFile {
public:
    virtual ~ItdPassportFile() = default;
    // file_id and file_unique_id behave as in ItdFile; file_size is 0 when missing.
    virtual std::string file_id() const = 0;
    virtual std::string file_unique_id() const = 0;
    virtual std::int32_t file_size() const = 0;
    // The plain number as sent (a Unix time), not a date-time.
    virtual std::int32_t file_date() const = 0;
};

class ItdEncryptedPassportElement {
public:
    virtual ~ItdEncryptedPassportElement() = default;
    // The raw text; TtdEncryptedPassportElementType's enumerators are spelled like these texts,
    // but nothing here converts.
    virtual std::string type() const = 0;
    // Still encrypted and Base64-encoded, as received.
    virtual std::string data() const = 0;
    virtual std::string phone_number() const = 0;
    virtual std::string email() const = 0;
    virtual std::vector<std::shared_ptr<ItdPassportFile>> files() const = 0;
    virtual std::shared_ptr<ItdPassportFile> front_side() const = 0;
    virtual std::shared_ptr<ItdPassportFile> reverse_side() const = 0;
    virtual std::shared_ptr<ItdPassportFile> selfie() const = 0;
    virtual std::vector<std::shared_ptr<ItdPassportFile>> translation() const = 0;
    virtual std::string hash() const = 0;
};

class ItdEncryptedCredentials {
public:
    virtual ~ItdEncryptedCredentials() = default;
    // All three are still encrypted and Base64-encoded as received.
    virtual std::string Data() const = 0;
    virtual std::string Hash() const = 0;
    virtual std::string Secret() const = 0;
};

class ItdPassportData {
public:
    virtual ~ItdPassportData() = default;
    // One element per shared document or detail; empty when none arrived.
    virtual std::vector<std::shared_ptr<ItdEncryptedPassportElement>> Data() const = 0;
    virtual std::shared_ptr<ItdEncryptedCredentials> Credentials() const = 0;
};

// ---- Bot set-up --------------------------------------------------------------------------------------

class ItdWebhookInfo {
public:
    virtual ~ItdWebhookInfo() = default;
    // Empty when no webhook is set and updates come through getUpdates.
    virtual std::string Url() const = 0;
    virtual bool HasCustomCertificate() const = 0;
    virtual std::int64_t PendingUpdateCount() const = 0;
    virtual std::string IpAddress() const = 0;
    // The zero date-time when no delivery error happened.
    virtual TDateTime LastErrorDate() const = 0;
    virtual std::string LastErrorMessage() const = 0;
    virtual std::int64_t MaxConnections() const = 0;
    // Update-kind names as the Bot API writes them, the same texts TAllowedUpdatesHelper::Name
    // gives, so a name maps back to a TAllowedUpdate by its table position.
    virtual std::vector<std::string> AllowedUpdates() const = 0;
};

class ItdBotCommand {
public:
    virtual ~ItdBotCommand() = default;
    // The command text without the leading slash.
    virtual std::string Command() const = 0;
    virtual std::string Description() const = 0;
};

// ---- Messages and updates ------------------------------------------------------------------------

class ItdCallbackQuery {
public:
    virtual ~ItdCallbackQuery() = default;
    // An answer to the button press must quote this ID.
    virtual std::string ID() const = 0;
    virtual std::shared_ptr<ItdUser> From() const = 0;
    // nullptr for a button on a message sent in inline mode, which InlineMessageId names instead.
    virtual std::shared_ptr<ItdMessage> Message() const = 0;
    virtual std::string InlineMessageId() const = 0;
    // Empty when the query asks for a game, named by GameShortName.
    virtual std::string Data() const = 0;
    virtual std::string GameShortName() const = 0;
};

class ItdMessage {
public:
    virtual ~ItdMessage() = default;
    // Unique only within its chat, so pair it with the chat id.
    virtual std::int64_t MessageId() const = 0;
    virtual std::shared_ptr<ItdUser> From() const = 0;
    // Set for channel posts and messages sent on behalf of a chat; nullptr otherwise.
    virtual std::shared_ptr<ItdChat> SenderChat() const = 0;
    virtual TDateTime Date() const = 0;
    virtual std::shared_ptr<ItdChat> Chat() const = 0;
    virtual std::shared_ptr<ItdUser> ForwardFrom() const = 0;
    virtual std::shared_ptr<ItdChat> ForwardFromChat() const = 0;
    // 0 unless the message was forwarded from a channel.
    virtual std::int64_t ForwardFromMessageId() const = 0;
    virtual std::string ForwardSignature() const = 0;
    virtual std::string ForwardSenderName() const = 0;
    virtual TDateTime ForwardDate() const = 0;
    virtual bool IsAutomaticForward() const = 0;
    // Only one level deep: the replied message's own ReplyToMessage answers nullptr.
    virtual std::shared_ptr<ItdMessage> ReplyToMessage() const = 0;
    virtual std::shared_ptr<ItdUser> ViaBot() const = 0;
    // The zero date-time for a message never edited.
    virtual TDateTime EditDate() const = 0;
    virtual bool HasProtectedContent() const = 0;
    virtual std::string MediaGroupId() const = 0;
    virtual std::string AuthorSignature() const = 0;
    // Text and Entities belong to text messages; media carry Caption and CaptionEntities instead.
    virtual std::string Text() const = 0;
    virtual std::vector<std::shared_ptr<ItdMessageEntity>> Entities() const = 0;
    virtual std::shared_ptr<ItdAnimation> Animation() const = 0;
    virtual std::shared_ptr<ItdAudio> Audio() const = 0;
    virtual std::shared_ptr<ItdDocument> Document() const = 0;
    // One photo in several sizes; empty when the message has no photo.
    virtual std::vector<std::shared_ptr<ItdPhotoSize>> Photo() const = 0;
    virtual std::shared_ptr<ItdSticker> Sticker() const = 0;
    virtual std::shared_ptr<ItdVideo> Video() const = 0;
    virtual std::shared_ptr<ItdVideoNote> VideoNote() const = 0;
    virtual std::shared_ptr<ItdVoice> Voice() const = 0;
    virtual std::string Caption() const = 0;
    virtual std::vector<std::shared_ptr<ItdMessageEntity>> CaptionEntities() const = 0;
    virtual std::shared_ptr<ItdContact> Contact() const = 0;
    virtual std::shared_ptr<ItdDice> Dice() const = 0;
    virtual std::shared_ptr<ItdGame> Game() const = 0;
    virtual std::shared_ptr<ItdPoll> Poll() const = 0;
    virtual std::shared_ptr<ItdVenue> Venue() const = 0;
    virtual std::shared_ptr<ItdLocation> Location() const = 0;
    virtual std::vector<std::shared_ptr<ItdUser>> NewChatMembers() const = 0;
    virtual std::shared_ptr<ItdUser> LeftChatMember() const = 0;
    virtual std::string NewChatTitle() const = 0;
    // Sizes of the new chat photo; empty unless the photo was changed.
    virtual std::vector<std::shared_ptr<ItdPhotoSize>> NewChatPhoto() const = 0;
    virtual bool DeleteChatPhoto() const = 0;
    virtual bool GroupChatCreated() const = 0;
    virtual bool SupergroupChatCreated() const = 0;
    virtual bool ChannelChatCreated() const = 0;
    virtual std::shared_ptr<ItdMessageAutoDeleteTimerChanged> MessageAutoDeleteTimerChanged() const = 0;
    // Both migrate ids are 0 unless a group became a supergroup.
    virtual std::int64_t MigrateToChatId() const = 0;
    virtual std::int64_t MigrateFromChatId() const = 0;
    // The pinned message's own ReplyToMessage answers nullptr.
    virtual std::shared_ptr<ItdMessage> PinnedMessage() const = 0;
    virtual std::shared_ptr<ItdInvoice> Invoice() const = 0;
    virtual std::shared_ptr<ItdSuccessfulPayment> SuccessfulPayment() const = 0;
    virtual std::string ConnectedWebsite() const = 0;
    virtual std::shared_ptr<ItdPassportData> PassportData() const = 0;
    virtual std::shared_ptr<ItdProximityAlertTriggered> ProximityAlertTriggered() const = 0;
    virtual std::shared_ptr<ItdVoiceChatScheduled> VoiceChatScheduled() const = 0;
    virtual std::shared_ptr<ItdVoiceChatStarted> VoiceChatStarted() const = 0;
    virtual std::shared_ptr<ItdVoiceChatEnded> VoiceChatEnded() const = 0;
    virtual std::shared_ptr<ItdVoiceChatParticipantsInvited> VoiceChatParticipantsInvited() const = 0;
    // The inline keyboard attached to the message, rebuilt from its JSON; nullptr without one.
    virtual std::shared_ptr<IReplyMarkup> ReplyMarkup() const = 0;
    virtual std::shared_ptr<ItdUser> NewChatMember() const = 0;
    // The kind of message; the order of the tests decides when several keys are present (a venue
    // also carries a location, an animation also a document).
    virtual TtdMessageType Type() const = 0;
    // Does a bot_command entity of the text start with AValue, letter case aside?
    virtual bool IsCommand(const std::string& AValue) const = 0;
};

class ItdUpdate {
public:
    virtual ~ItdUpdate() = default;
    // The update's sequence number; asking for updates from the last ID plus one confirms the ones
    // read.
    virtual std::int64_t ID() const = 0;
    // Each getter matches one TtdUpdateType, but TtdUpdateType ordinals differ from
    // TAllowedUpdate's (MessageUpdate is 1 while Message is 0), so converting between them needs a
    // table, not a cast.
    virtual std::shared_ptr<ItdMessage> Message() const = 0;
    virtual std::shared_ptr<ItdMessage> EditedMessage() const = 0;
    virtual std::shared_ptr<ItdMessage> ChannelPost() const = 0;
    virtual std::shared_ptr<ItdMessage> EditedChannelPost() const = 0;
    virtual std::shared_ptr<ItdInlineQuery> InlineQuery() const = 0;
    virtual std::shared_ptr<ItdChosenInlineResult> ChosenInlineResult() const = 0;
    virtual std::shared_ptr<ItdCallbackQuery> CallbackQuery() const = 0;
    virtual std::shared_ptr<ItdShippingQuery> ShippingQuery() const = 0;
    virtual std::shared_ptr<ItdPreCheckoutQuery> PreCheckoutQuery() const = 0;
    // Named after the poll's new state, as TtdUpdateType::PollState is; nullptr unless this update
    // carries one.
    virtual std::shared_ptr<ItdPoll> PollState() const = 0;
    virtual std::shared_ptr<ItdPollAnswer> PollAnswer() const = 0;
    virtual std::shared_ptr<ItdChatMemberUpdated> MyChatMember() const = 0;
    virtual std::shared_ptr<ItdChatMemberUpdated> ChatMember() const = 0;
    virtual std::shared_ptr<ItdChatJoinRequest> ChatJoinRequest() const = 0;
    // The kind of update; UnknownUpdate when it carries none of the known records.
    virtual TtdUpdateType Type() const = 0;
};
