/*
 * Converts the program's enumerations and update-kind sets into the texts the Bot API expects, and
 * reads status, mask-point, chat-type and entity-type texts back into enumerations. Most
 * conversions index or search a constant name table, so each table's order must match its
 * enumerators' values. The tdtext functions translate between UTF-8 and UTF-16. That lets entity
 * offsets and lengths, which the Bot API counts in UTF-16 units, be applied to UTF-8 strings.
 * decodeOne is their shared UTF-8 reader and foldCase their shared case folder. Every table is a
 * constant and no call keeps state, so the functions need no particular call order.
 */
#include "TTelegram.Types.Values.h"

#include "TTelegram.Errors.h"

#include <array>

namespace {

// Position n holds the wire name of the TAllowedUpdate with ordinal n, so the entries must stay in
// enumerator order and the count must equal the number of enumerators; TAllowedUpdates::kFullSet,
// fourteen bits set, assumes the same count.
constexpr std::array<const char*, 14> kAllowedUpdateNames = {
    "message",        "edited_message",     "channel_post",  "edited_channel_post",
    "inline_query",   "chosen_inline_result", "callback_query", "shipping_query",
    "pre_checkout_query", "poll",           "poll_answer",   "my_chat_member",
    "chat_member",    "chat_join_request",
};

} // namespace

// HTML is sent in capitals; Default and any value outside the enumeration leave the switch and
// answer empty.
std::string TtdParseModeHelper::ToString(TtdParseMode AValue)
{
    switch (AValue) {
    case TtdParseMode::Markdown:
        return "Markdown";
    case TtdParseMode::MarkdownV2:
        return "MarkdownV2";
    case TtdParseMode::Html:
        return "HTML";
    case TtdParseMode::Default:
        break;
    }
    return {};
}

// Indexes the name table by the enumerator's value; at() raises std::out_of_range for a value of
// 14 or more instead of reading past the table.
const char* TAllowedUpdatesHelper::Name(TAllowedUpdate AValue)
{
    return kAllowedUpdateNames.at(static_cast<std::size_t>(AValue));
}

std::string TAllowedUpdatesHelper::ToString(TAllowedUpdates AValue)
{
    // The opening bracket is the only character before the first name, which the comma test below
    // relies on.
    std::string text = "[";
    // Walks ordinals upward, so the output order comes from the table, not from the order members
    // were included: {Callback_query, Message} writes ["message","callback_query"], and an empty
    // set writes [].
    for (std::size_t i = 0; i < kAllowedUpdateNames.size(); ++i) {
        if (!AValue.Contains(static_cast<TAllowedUpdate>(i)))
            continue;
        // Only before the first name is the text still one character long, so every later name
        // gets a comma in front.
        if (text.size() > 1)
            text += ',';
        text += '"';
        text += kAllowedUpdateNames[i];
        text += '"';
    }
    text += ']';
    return text;
}

// A value outside the four enumerators answers empty; TtdChatTypeParser reads chat types back by
// comparing against these same texts.
std::string TtdChatTypeHelper::ToString(TtdChatType AValue)
{
    switch (AValue) {
    case TtdChatType::Private:
        return "private";
    case TtdChatType::Group:
        return "group";
    case TtdChatType::Channel:
        return "channel";
    case TtdChatType::Supergroup:
        return "supergroup";
    }
    return {};
}

std::string TtdBotCommandScopeHelper::ToJsonObject(TtdBotCommandScope AValue)
{
    switch (AValue) {
    case TtdBotCommandScope::BotCommandScopeDefault:
        return R"({"type":"default"})";
    case TtdBotCommandScope::BotCommandScopeAllPrivateChats:
        return R"({"type":"all_private_chats"})";
    case TtdBotCommandScope::BotCommandScopeAllGroupChats:
        return R"({"type":"all_group_chats"})";
    case TtdBotCommandScope::BotCommandScopeAllChatAdministrators:
        return R"({"type":"all_chat_administrators"})";
    case TtdBotCommandScope::BotCommandScopeChat:
        return R"({"type":"chat"})";
    case TtdBotCommandScope::BotCommandScopeChatAdministrators:
        return R"({"type":"chat_administrators"})";
    case TtdBotCommandScope::BotCommandScopeChatMember:
        return R"({"type":"chat_member"})";
    }
    // A value outside the enumeration falls back to the default scope object rather than empty
    // text, so the parameter is never blank.
    return R"({"type":"default"})";
}

namespace tdtext {

namespace {

// Decodes one code point at i (advancing i); invalid or truncated sequences give U+FFFD and
// consume one byte.
char32_t decodeOne(std::string_view s, std::size_t& i)
{
    // Both callers loop while i < s.size(), so this first read stays inside the view; ASCII bytes
    // are their own code point.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    // The lead byte sets the length and keeps its payload bits: C2–DF start two bytes, E0–EF
    // three, F0–F4 four. C0 and C1 could only encode values below 0x80, and F5 and up would pass
    // U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        // Stray continuation bytes 80–BF and the excluded lead bytes end up here.
        ++i;
        return 0xFFFD;
    }
    // Every continuation byte must lie before the end: an E2 at the second-to-last position has i
    // + 2 equal to the size, so the sequence is truncated.
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Each continuation byte must look like 10xxxxxx and adds six bits; for E2 82 AC cp starts at
    // 0x2, becomes 0x82, then 0x20AC.
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is tried again
            // as a lead on the next call; a truncated E2 82 therefore yields two U+FFFD.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
        || (cp >= 0xD800 && cp <= 0xDFFF)) {
        // No two-byte overlong test is needed: a lead of C2 or higher always gives at least 0x80.
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

// Folds one UTF-16 unit to small letters: ASCII, Latin-1 C0–DE except D7, Greek 391–3A9 skipping
// 3A2, Cyrillic 410–42F by +0x20 and 400–40F by +0x50 (0x401 becomes 0x451). Other units,
// surrogates included, pass through unchanged.
char16_t foldCase(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    // Below C0 only A–Z fold; every other unit there returns unchanged.
    if (c < 0xC0)
        return c;
    if (c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

} // namespace

std::u16string ToUtf16(std::string_view AText)
{
    std::u16string out;
    // Each UTF-8 byte gives at most one UTF-16 unit (four bytes give two), so the byte count is
    // always enough capacity.
    out.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size();) {
        const char32_t cp = decodeOne(AText, i);
        // A code point above the BMP becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving high half 0xD83D and low half 0xDE00.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string FromUtf16(std::u16string_view AText)
{
    std::string out;
    // Capacity is only a hint; non-ASCII text grows past it.
    out.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size(); ++i) {
        char32_t cp = AText[i];
        // A high half joins the next unit only when that unit is a low half: 0xD83D then 0xDE00
        // rebuilds 0x1F600, and the extra increment skips the low half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00
            && AText[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // a lone half of a pair, as a cut through an emoji leaves
        }
        // Encodes by range: one byte below 0x80, two below 0x800, three below 0x10000 (U+FFFD
        // becomes EF BF BD), four above.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Counts what ToUtf16 would produce without building the string: "é" followed by U+1F600 is 1 + 2
// = 3 units, the figure to compare with entity offsets and lengths.
std::size_t Utf16Length(std::string_view AText)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < AText.size();)
        units += decodeOne(AText, i) >= 0x10000 ? 2 : 1;
    return units;
}

// An empty APrefix always matches and a longer one never does; only the first APrefix.size() units
// of APiece are compared, so "/Start" matches "/start@bot".
bool StartsTextIgnoringCase(std::u16string_view APrefix, std::u16string_view APiece)
{
    if (APrefix.size() > APiece.size())
        return false;
    for (std::size_t i = 0; i < APrefix.size(); ++i)
        if (foldCase(APrefix[i]) != foldCase(APiece[i]))
            return false;
    return true;
}

} // namespace tdtext

// Indexes by enumerator value, so the table must follow TtdSendChatAction's order; an out-of-range
// value sends "typing".
std::string TSendChatActionHelper::ToJsonString(TtdSendChatAction AValue)
{
    static constexpr std::array<const char*, 11> kNames = {
        "typing",          "upload_photo",  "record_video",      "upload_video",
        "record_audio",    "upload_audio",  "upload_document",   "choose_sticker",
        "find_location",   "record_video_note", "upload_video_note",
    };
    const auto i = static_cast<std::size_t>(AValue);
    return i < kNames.size() ? kNames[i] : kNames[0];
}

// The table follows TtdEmojiType's order; an out-of-range value answers the first entry.
std::string TSendDiceHelper::ToString(TtdEmojiType AValue)
{
    static constexpr std::array<const char*, 6> kEmoji = {
        "\U0001F3B2", "\U0001F3AF", "\U0001F3C0", "\u26BD", "\U0001F3B0", "\U0001F3B3",
    };
    const auto i = static_cast<std::size_t>(AValue);
    return i < kEmoji.size() ? kEmoji[i] : kEmoji[0];
}

// Only qtQuiz is tested, so values outside the enumeration also give "regular".
std::string TSendPollHelper::ToString(TtdQuizType AValue)
{
    return AValue == TtdQuizType::qtQuiz ? "quiz" : "regular";
}

// The matching position is cast to the enumeration, so the table must follow TtdChatMemberStatus's
// order; matching is exact and case-sensitive, so "Creator" raises the exception.
TtdChatMemberStatus TtdChatMemberStatusHelper::FromString(const std::string& AValue)
{
    static constexpr std::array<const char*, 6> kNames = {"creator", "administrator", "member",
                                                          "restricted", "left", "kicked"};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (AValue == kNames[i])
            return static_cast<TtdChatMemberStatus>(i);
    throw Exception(kUnsupportedMessage);
}

// Same scheme as the status parser, against TtdMaskPositionPoint's four values in their order.
TtdMaskPositionPoint TtdMaskPositionPointHelper::FromString(const std::string& AValue)
{
    static constexpr std::array<const char*, 4> kNames = {"forehead", "eyes", "mouth", "chin"};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (AValue == kNames[i])
            return static_cast<TtdMaskPositionPoint>(i);
    throw Exception(kUnsupportedMessage);
}

// Compares with TtdChatTypeHelper::ToString so the texts live in one place; an empty text matches
// none and raises.
TtdChatType TtdChatTypeParser::FromString(const std::string& AValue)
{
    for (auto t : {TtdChatType::Private, TtdChatType::Group, TtdChatType::Channel, TtdChatType::Supergroup})
        if (AValue == TtdChatTypeHelper::ToString(t))
            return t;
    throw Exception(kUnsupportedMessage);
}

// Same loop as FromString; only the final step differs, so an empty text also answers Private.
TtdChatType TtdChatTypeParser::FromStringOrPrivate(const std::string& AValue)
{
    for (auto t : {TtdChatType::Private, TtdChatType::Group, TtdChatType::Channel, TtdChatType::Supergroup})
        if (AValue == TtdChatTypeHelper::ToString(t))
            return t;
    return TtdChatType::Private;
}

// The table position is the enumerator value, so the sixteen names must follow
// TtdMessageEntityType up to spoiler; N_A, value 16, lies just past the table and is reached only
// by the fallback.
TtdMessageEntityType TtdMessageEntityTypeHelper::FromString(const std::string& AValue)
{
    static constexpr std::array<const char*, 16> kNames = {
        "mention", "hashtag", "cashtag", "bot_command", "url",  "email",     "phone_number", "bold",
        "italic",  "underline", "strikethrough", "code", "pre", "text_link", "text_mention", "spoiler",
    };
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (AValue == kNames[i])
            return static_cast<TtdMessageEntityType>(i);
    return TtdMessageEntityType::N_A;
}
