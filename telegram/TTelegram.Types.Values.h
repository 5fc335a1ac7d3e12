#pragma once
// The small value types that travel with requests: the chat address, parse mode, the update-kind
// set, and the enumerations of update, message, chat and entity kinds with their wire texts.
//
// Members whose names are C++ keywords carry a capital first letter: TtdChatType::Private and
// TtdParseMode::Default.
#include <cstdint>
#include <initializer_list>
#include <string>

enum class TtdUpdateType : std::uint8_t {
    UnknownUpdate = 0,
    MessageUpdate = 1,
    InlineQueryUpdate = 2,
    ChosenInlineResultUpdate = 3,
    CallbackQueryUpdate = 4,
    EditedMessage = 5,
    ChannelPost = 6,
    EditedChannelPost = 7,
    ShippingQueryUpdate = 8,
    PreCheckoutQueryUpdate = 9,
    PollState = 10,
    PollAnswer = 11,
    MyChatMember = 12,
    ChatMember = 13,
    ChatJoinRequest = 14,
    All = 255,
};

enum class TtdMessageType : std::uint8_t {
    UnknownMessage = 0,
    TextMessage = 1,
    PhotoMessage = 2,
    AudioMessage = 3,
    VideoMessage = 4,
    VideoNoteMessage = 5,
    VoiceMessage = 6,
    DocumentMessage = 7,
    StickerMessage = 8,
    GameMessage = 9,
    LocationMessage = 10,
    ContactMessage = 11,
    ServiceMessage = 12,
    VenueMessage = 13,
    DiceMessage = 14,
    PollMessage = 15,
    AnimatoinMessage = 16,
    InvoiceMessage = 17,
    PassportDataMessage = 18,
};

enum class TtdChatType : std::uint8_t { Private = 0, Group = 1, Channel = 2, Supergroup = 3 };

enum class TtdMessageEntityType : std::uint8_t {
    mention = 0,
    hashtag = 1,
    cashtag = 2,
    bot_command = 3,
    url = 4,
    email = 5,
    phone_number = 6,
    bold = 7,
    italic = 8,
    underline = 9,
    strikethrough = 10,
    code = 11,
    pre = 12,
    text_link = 13,
    text_mention = 14,
    spoiler = 15,
    N_A = 16,
};

enum class TtdParseMode : std::uint8_t { Default = 0, Markdown = 1, MarkdownV2 = 2, Html = 3 };

enum class TAllowedUpdate : std::uint8_t {
    Message = 0,
    Edited_message = 1,
    Channel_post = 2,
    Edited_channel_post = 3,
    Inline_query = 4,
    Chosen_inline_result = 5,
    Callback_query = 6,
    ShippingQuery = 7,
    PreCheckoutQuery = 8,
    PollState = 9,
    PollAnswer = 10,
    MyChatMember = 11,
    ChatMember = 12,
    ChatJoinRequest = 13,
};

// A set of update kinds held as bits: the member of ordinal n is bit n.
class TAllowedUpdates {
public:
    static constexpr std::uint16_t kFullSet = 16383;

    constexpr TAllowedUpdates() = default;
    constexpr explicit TAllowedUpdates(std::uint16_t bits) : bits_(bits & kFullSet) {}
    constexpr TAllowedUpdates(std::initializer_list<TAllowedUpdate> members)
    {
        for (auto m : members)
            Include(m);
    }
    static constexpr TAllowedUpdates Full() { return TAllowedUpdates(kFullSet); }

    constexpr void Include(TAllowedUpdate m) { bits_ |= bit(m); }
    constexpr void Exclude(TAllowedUpdate m) { bits_ &= static_cast<std::uint16_t>(~bit(m)); }
    constexpr bool Contains(TAllowedUpdate m) const { return (bits_ & bit(m)) != 0; }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr std::uint16_t Bits() const { return bits_; }
    constexpr bool operator==(const TAllowedUpdates&) const = default;

private:
    static constexpr std::uint16_t bit(TAllowedUpdate m)
    {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(m));
    }
    std::uint16_t bits_ = 0;
};

// The address of a chat or user: a 64-bit id or a public user name.
struct TtdUserLink {
    std::int64_t ID = 0;
    std::string Username;

    TtdUserLink() = default;
    TtdUserLink(std::int64_t AID) : ID(AID) {}                      // NOLINT: implicit by design
    TtdUserLink(std::string AUsername) : Username(std::move(AUsername)) {} // NOLINT
    TtdUserLink(const char* AUsername) : Username(AUsername ? AUsername : "") {} // NOLINT
    // Keeps plain int literals unambiguous.
    TtdUserLink(int AID) : ID(AID) {} // NOLINT

    static TtdUserLink FromID(std::int64_t AID) { return TtdUserLink(AID); }
    static TtdUserLink FromUserName(const std::string& AUsername) { return TtdUserLink(AUsername); }

    // The "chat_id" text: the user name when present, otherwise the decimal id.
    std::string ToString() const { return Username.empty() ? std::to_string(ID) : Username; }
    bool IsIDEmpty() const { return ID == 0; }
    bool IsUsernameEmpty() const { return Username.empty(); }
    bool operator==(const TtdUserLink&) const = default;
};

struct TtdParseModeHelper {
    // Empty for Default: no parse mode is sent.
    static std::string ToString(TtdParseMode AValue);
};

struct TAllowedUpdatesHelper {
    // A JSON array of the quoted names present, in ordinal order, with no spaces.
    static std::string ToString(TAllowedUpdates AValue);
    static const char* Name(TAllowedUpdate AValue);
};

struct TtdChatTypeHelper {
    static std::string ToString(TtdChatType AValue);
};
