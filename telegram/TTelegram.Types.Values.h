#pragma once
// The small value types that travel with requests: the chat address, parse mode, the update-kind
// set, and the enumerations of update, message, chat and entity kinds with their wire texts.
//
// Members whose names are C++ keywords carry a capital first letter: TtdChatType::Private and
// TtdParseMode::Default.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The host of the Bot API; file download addresses are built on it.
inline constexpr const char* kBotApiHost = "api.telegram.org";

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

enum class TtdBotCommandScope : std::uint8_t {
    BotCommandScopeDefault = 0,
    BotCommandScopeAllPrivateChats = 1,
    BotCommandScopeAllGroupChats = 2,
    BotCommandScopeAllChatAdministrators = 3,
    BotCommandScopeChat = 4,
    BotCommandScopeChatAdministrators = 5,
    BotCommandScopeChatMember = 6,
};

struct TtdBotCommandScopeHelper {
    // The "scope" parameter: {"type":"..."} with no spaces. The chat-bound scopes carry no id.
    static std::string ToJsonObject(TtdBotCommandScope AValue);
};

// Text as the Bot API counts it: offsets and lengths are UTF-16 code units. Invalid UTF-8 bytes
// count as one unit each (U+FFFD).
namespace tdtext {
std::u16string ToUtf16(std::string_view AText);
std::string FromUtf16(std::u16string_view AText);
std::size_t Utf16Length(std::string_view AText);
// Does APiece start with APrefix, letter case aside (ASCII, Latin-1, Greek and Cyrillic letters)?
bool StartsTextIgnoringCase(std::u16string_view APrefix, std::u16string_view APiece);
} // namespace tdtext

// ---- Further enumerations --------------------------------------------------------------------------

enum class TtdSendChatAction : std::uint8_t {
    Typing = 0,
    UploadPhoto = 1,
    Record_video = 2,
    UploadVideo = 3,
    Record_audio = 4,
    Upload_audio = 5,
    Upload_document = 6,
    Choose_sticker = 7,
    Find_location = 8,
    Record_video_note = 9,
    Upload_video_note = 10,
};

enum class TtdChatMemberStatus : std::uint8_t {
    Creator = 0,
    Administrator = 1,
    Member = 2,
    Restricted = 3,
    Left = 4,
    Kicked = 5,
};

enum class TtdQuizType : std::uint8_t { qtPadrao = 0, qtRegular = 1, qtQuiz = 2 };

enum class TtdEmojiType : std::uint8_t {
    etDado = 0,
    etDardo = 1,
    etBasquete = 2,
    etFootball = 3,
    etSlotMachine = 4,
    etBowling = 5,
};

enum class TtdMaskPositionPoint : std::uint8_t { forehead = 0, eyes = 1, mouth = 2, chin = 3 };

enum class TtdFileType : std::uint8_t { Unknown = 0, Stream = 1, Id = 2, Url = 3 };

enum class TtdEncryptedPassportElementType : std::uint8_t {
    personal_details = 0,
    passport = 1,
    driver_license = 2,
    identity_card = 3,
    internal_passport = 4,
    address = 5,
    utility_bill = 6,
    bank_statement = 7,
    rental_agreement = 8,
    passport_registration = 9,
    temporary_registration = 10,
    phone_number = 11,
    email = 12,
};

enum class TtdGender : std::uint8_t { Male = 0, Female = 1 };

enum class TtdPassportAvaibleData : std::uint8_t {
    PersonalDetails = 0,
    Passport = 1,
    InternalPassport = 2,
    DriverLicense = 3,
    IdentityCard = 4,
    IdDocument = 5,
    IdSelfie = 6,
    Address = 7,
    UtilityBill = 8,
    BankStatement = 9,
    RentalAgreement = 10,
    PassportRegistration = 11,
    TemporaryRegistration = 12,
    AdressDocument = 13,
    PhoneNumber = 14,
    Email = 15,
};

// The conversation manager's and the chat's states and kinds.
enum class TtdEtapasAtendimento : std::uint8_t {
    pvListarMenu = 0,
    pvInserirItem = 1,
    pvRemoverItem = 2,
    pvAtualizarLista = 3,
    pvLocalizacao = 4,
    pvFormaPG = 5,
    pvConfirmaRemocao = 6,
};

enum class TtdTipoUsuario : std::uint8_t { tpCliente = 0, tpAdm = 1 };

enum class TtdSituacaoAtendimento : std::uint8_t {
    saIndefinido = 0,
    saNova = 1,
    saEmAtendimento = 2,
    saEmEspera = 3,
    saInativa = 4,
    saFinalizada = 5,
    saEmFila = 6,
};

enum class TtdTipoArquivo : std::uint8_t {
    taImagem = 0,
    taDocumento = 1,
    taTexto = 2,
    taMediaGroup = 3,
    taSticker = 4,
    taGame = 5,
    taInvoice = 6,
    taChatAction = 7,
    taContact = 8,
    taVenue = 9,
    taLocation = 10,
    taVideoNote = 11,
    taVoice = 12,
    taVideo = 13,
    taAudio = 14,
};

struct TtdEndereco {
    std::int32_t IdEndereco = 0;
    std::string Endereco;
    std::string PontoReferencia;
    float Latitude = 0;
    float Longetude = 0;
};

// ---- Wire texts of the further enumerations ---------------------------------------------------

struct TSendChatActionHelper {
    static std::string ToJsonString(TtdSendChatAction AValue);
};

struct TSendDiceHelper {
    static std::string ToString(TtdEmojiType AValue);
};

struct TSendPollHelper {
    // qtPadrao and qtRegular both give "regular".
    static std::string ToString(TtdQuizType AValue);
};

// The form of Boolean request parameters.
struct TBoolHelper {
    static constexpr const char* TrueString = "true";
    static constexpr const char* FalseString = "false";
    static std::string ToJSONBool(bool AValue) { return AValue ? TrueString : FalseString; }
};

// Reading wire texts back. The status and the mask point raise the unsupported-method error for a
// text they do not know; an inline query's chat type falls back to Private.
struct TtdChatMemberStatusHelper {
    static TtdChatMemberStatus FromString(const std::string& AValue);
};

struct TtdMaskPositionPointHelper {
    static TtdMaskPositionPoint FromString(const std::string& AValue);
};

struct TtdChatTypeParser {
    // Exact match of the four texts; anything else raises the unsupported-method error.
    static TtdChatType FromString(const std::string& AValue);
    // Exact match of the four texts; anything else (the Bot API also sends "sender") is Private.
    static TtdChatType FromStringOrPrivate(const std::string& AValue);
};

struct TtdMessageEntityTypeHelper {
    // The Bot API's entity type text; N_A for any text this program does not know.
    static TtdMessageEntityType FromString(const std::string& AValue);
};
