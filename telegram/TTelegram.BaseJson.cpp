/*
 * Converts JSON text to nlohmann trees and back, and supplies the conversions TBaseJson's readers
 * use. Incoming text is first checked for excessive nesting and then parsed. If that parse fails,
 * RepairText replaces malformed UTF-8 and half surrogate pairs, and the parse is tried once more.
 * WriteEscaped writes every non-ASCII character as an escape, while Quote and WriteUtf8 keep
 * UTF-8. The To* converters accept a value in several JSON forms and report failure instead of
 * raising, so ReadToSimpleType can fall back to a zero value.
 */
#include "TTelegram.BaseJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <limits>

namespace {

// Deeper documents are refused before parsing: writing them back would recurse that deep.
constexpr int kMaxDepth = 512;

// Counts brackets outside string literals and stops at the first depth above kMaxDepth, so 513
// nested '[' are refused before any parsing. Closers inside strings are ignored; unbalanced
// closers only lower the count.
bool nestsTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > kMaxDepth)
                return true;
        } else if (c == '}' || c == ']')
            --depth;
    }
    return false;
}

void appendEscapedString(std::string& out, const std::string& s)
{
    static constexpr char hex[] = "0123456789abcdef";
    auto appendUnit = [&out](unsigned unit) {
        out += "\\u";
        out += hex[(unit >> 12) & 0xF];
        out += hex[(unit >> 8) & 0xF];
        out += hex[(unit >> 4) & 0xF];
        out += hex[unit & 0xF];
    };
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"')
                out += "\\\"";
            else if (c == '\\')
                out += "\\\\";
            else if (c < 0x20)
                appendUnit(c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The parser only admits valid UTF-8, so the sequence length can be trusted; guard anyway.
        const std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        // A lead byte whose continuation bytes would run past the end gives one U+FFFD and ends
        // the string.
        if (i + extra >= s.size()) {
            out += "\\ufffd";
            break;
        }
        // The mask keeps the lead byte's payload bits: 0x1F for two-byte, 0x0F for three-byte and
        // 0x07 for four-byte sequences.
        unsigned cp = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            appendUnit(0xD800 + (cp >> 10));
            appendUnit(0xDC00 + (cp & 0x3FF));
        } else {
            appendUnit(cp);
        }
    }
    out += '"';
}

// Recurses into objects and arrays in their stored order; numbers, Booleans and null use the
// library's own text.
void writeValue(std::string& out, const TJson& v)
{
    switch (v.type()) {
    case TJson::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : v.items()) {
            if (!first)
                out += ',';
            first = false;
            appendEscapedString(out, key);
            out += ':';
            writeValue(out, member);
        }
        out += '}';
        break;
    }
    case TJson::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : v) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, element);
        }
        out += ']';
        break;
    }
    case TJson::value_t::string:
        appendEscapedString(out, v.get_ref<const std::string&>());
        break;
    default:
        out += v.dump();
        break;
    }
}

// Accepts an optional leading '+', which from_chars refuses, and requires the whole text to be a
// number that fits Int. "+12" gives 12; "12 ", "1.0", "+" and out-of-range values give false.
template <class Int>
bool parseWholeInt(const std::string& s, Int& out)
{
    if (s.empty())
        return false;
    const char* first = s.data();
    if (*first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

namespace tdjson {

std::string WriteEscaped(const TJson& value)
{
    std::string out;
    writeValue(out, value);
    return out;
}

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of four hex digits at text[at..at+4), or -1.
int hex4(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        if (!isHex(text[i]))
            return -1;
        const char c = text[i];
        // OR-ing 0x20 lowercases a hex letter, so 'E' and 'e' both give 14; "00e9" yields 233.
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// Length of the well-formed UTF-8 sequence starting at text[at] (Unicode's table: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0 when it is not one.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    const std::size_t left = text.size() - at;
    const auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return at + i < text.size() && byte(at + i) >= lo && byte(at + i) <= hi;
    };
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return left >= 2 && cont(1) ? 2 : 0;
    // The second-byte ranges exclude overlong forms (E0 needs A0..BF, F0 needs 90..BF), surrogates
    // (ED allows only 80..9F) and values above U+10FFFF (F4 allows only 80..8F). C0, C1, F5..FF
    // and stray continuation bytes fall through to 0.
    if (b0 == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (b0 == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (b0 == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (b0 >= 0xF1 && b0 <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (b0 == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// Continuation bytes after a bad lead byte that belong to the same broken sequence.
std::size_t brokenLength(std::string_view text, std::size_t at)
{
    const unsigned char b0 = static_cast<unsigned char>(text[at]);
    // Swallows at most the continuation bytes the lead byte announced. For E0 80 41, E0 expects
    // three bytes but 41 is no continuation, so E0 80 become one U+FFFD and 'A' stays.
    const std::size_t expected = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < expected && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

bool RepairText(std::string& text)
{
    // Fast path: plain ASCII without a surrogate escape needs nothing.
    bool suspicious = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || (c == '\\' && i + 2 < text.size() && text[i + 1] == 'u'
                          && (text[i + 2] == 'd' || text[i + 2] == 'D'))) {
            suspicious = true;
            break;
        }
    }
    if (!suspicious)
        return false;

    std::string out;
    bool changed = false;
    bool inString = false;
    std::size_t copiedUpTo = 0;
    // Copy-on-write: out is filled only from the first replacement on, copying the untouched text
    // between replacements; copiedUpTo marks how far text is already in out.
    const auto replace = [&](std::size_t AFrom, std::size_t ALength, std::string_view AWith) {
        if (!changed) {
            out.reserve(text.size() + 16);
            changed = true;
        }
        out.append(text, copiedUpTo, AFrom - copiedUpTo);
        out.append(AWith);
        copiedUpTo = AFrom + ALength;
    };

    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                const std::size_t bad = brokenLength(text, i);
                replace(i, bad, kReplacement);
                i += bad;
            } else {
                i += length;
            }
            continue;
        }
        // The quote toggles only outside escapes, because escapes below skip two characters, so \"
        // never ends a string.
        if (c == '"') {
            inString = !inString;
        } else if (c == '\\' && inString && i + 1 < text.size()) {
            if (text[i + 1] == 'u') {
                const int unit = hex4(text, i + 2);
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high half must be followed by a low one.
                    const bool paired = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u'
                                        && hex4(text, i + 8) >= 0xDC00 && hex4(text, i + 8) <= 0xDFFF;
                    if (paired) {
                        i += 12;
                        continue;
                    }
                    replace(i, 6, "\\uFFFD");
                    i += 6;
                    continue;
                }
                // A low half with no high half before it is replaced the same way; a low half that
                // follows a high one was already skipped as a pair.
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    replace(i, 6, "\\uFFFD");
                    i += 6;
                    continue;
                }
            }
            i += 2;
            continue;
        }
        ++i;
    }
    if (!changed)
        return false;
    // The tail after the last replacement is appended before out replaces the text.
    out.append(text, copiedUpTo, std::string::npos);
    text = std::move(out);
    return true;
}

std::optional<TJson> TryParse(std::string_view text)
{
    // Text that is valid on the first try is parsed once; repair and a second parse happen only
    // after a failure.
    if (text.empty() || nestsTooDeep(text))
        return std::nullopt;
    TJson parsed = TJson::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        // A reply from a person with a broken name is read like any other.
        std::string mended(text);
        // When nothing was mended, the second parse would fail in the same way, so it is skipped.
        if (!RepairText(mended))
            return std::nullopt;
        parsed = TJson::parse(mended, nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded())
            return std::nullopt;
    }
    return parsed;
}

// Follows the same steps as TryParse, with accept in place of parse, so the two always agree.
bool IsReadable(std::string_view text)
{
    if (text.empty() || nestsTooDeep(text))
        return false;
    if (TJson::accept(text))
        return true;
    std::string mended(text);
    return RepairText(mended) && TJson::accept(mended);
}

// Null gives empty text and counts as success, so a null member reads as ""; objects and arrays
// give false. 42 gives "42" and true gives "true".
bool ToText(const TJson& value, std::string& out)
{
    switch (value.type()) {
    case TJson::value_t::string:
        out = value.get_ref<const std::string&>();
        return true;
    case TJson::value_t::number_integer:
    case TJson::value_t::number_unsigned:
    case TJson::value_t::number_float:
    case TJson::value_t::boolean:
        out = value.dump();
        return true;
    case TJson::value_t::null:
        out.clear();
        return true;
    default:
        return false;
    }
}

bool ToInt64(const TJson& value, std::int64_t& out)
{
    switch (value.type()) {
    case TJson::value_t::number_integer:
        out = value.get<std::int64_t>();
        return true;
    case TJson::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        // Unsigned values above INT64_MAX are refused rather than wrapped.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    case TJson::value_t::number_float: {
        const double d = value.get<double>();
        // Only finite whole floats below 9.2e18 in magnitude, safely under 2^63, are cast; 3.0
        // gives 3, while 3.5 and 1e19 are refused.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9.2e18)
            return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    case TJson::value_t::string:
        return parseWholeInt(value.get_ref<const std::string&>(), out);
    default:
        return false;
    }
}

bool ToInt32(const TJson& value, std::int32_t& out)
{
    std::int64_t wide = 0;
    // Narrows through ToInt64, so strings and whole floats are accepted too; 3000000000 is
    // refused, and out is left untouched on any failure.
    if (!ToInt64(value, wide) || wide < std::numeric_limits<std::int32_t>::min()
        || wide > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(wide);
    return true;
}

bool ToFloat(const TJson& value, float& out)
{
    if (value.is_number()) {
        out = value.get<float>();
        return true;
    }
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        // Without this check strtof would convert nothing, leave end at the start, which equals
        // the end of an empty string, and "" would read as 0.
        if (s.empty())
            return false;
        char* end = nullptr;
        // The whole string must be consumed, so "1.5x" is refused; strtof itself skips leading
        // whitespace.
        const float f = std::strtof(s.c_str(), &end);
        if (end != s.c_str() + s.size())
            return false;
        out = f;
        return true;
    }
    return false;
}

bool ToBool(const TJson& value, bool& out)
{
    if (value.is_boolean()) {
        out = value.get<bool>();
        return true;
    }
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        // Only the exact words are accepted; "1", "TRUE" and numbers give false.
        if (s == "true" || s == "false") {
            out = s == "true";
            return true;
        }
    }
    return false;
}

std::string Quote(std::string_view text)
{
    // The replace handler turns invalid UTF-8 into U+FFFD; the library's default handler would
    // raise instead.
    return TJson(std::string(text)).dump(-1, ' ', false, TJson::error_handler_t::replace);
}

std::string WriteUtf8(const TJson& value)
{
    return value.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

std::string DemangledName(const char* mangled)
{
    int status = 0;
    // The demangled name is allocated with malloc, hence free; on failure the mangled name is
    // kept, and free(nullptr) is harmless.
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

} // namespace tdjson

// The raw text is kept even when it is empty or does not parse, so JsonRaw still answers it.
TBaseJson::TBaseJson(const std::string& AJson) : FJsonRaw(AJson)
{
    if (AJson.empty())
        return;
    auto parsed = tdjson::TryParse(AJson);
    if (!parsed)
        return;
    // Only objects can be records; since both constructors check this, Find can always look a key
    // up in FJSON.
    if (!parsed->is_object())
        throw EInvalidCast();
    FJSON = std::make_shared<const TJson>(std::move(*parsed));
}

// A null node is accepted; ArrayFromNode relies on that to probe a class's interface without data.
TBaseJson::TBaseJson(TJsonNode ANode) : FJSON(std::move(ANode))
{
    if (FJSON && !FJSON->is_object())
        throw EInvalidCast();
}

// Text that is not empty always gives a record, even if it is not valid JSON; HasJson tells the
// two cases apart.
std::shared_ptr<TBaseJson> TBaseJson::FromJson(const std::string& AJson)
{
    if (AJson.empty())
        return nullptr;
    return std::make_shared<TBaseJson>(AJson);
}

std::string TBaseJson::AsJson() const
{
    return FJSON ? tdjson::WriteEscaped(*FJSON) : std::string();
}

// A record made from a node has no raw text, so it answers the escaped rewrite of its node, not
// the bytes received.
std::string TBaseJson::JsonRaw() const
{
    return FJsonRaw ? *FJsonRaw : AsJson();
}

void TBaseJson::UnSupported()
{
    throw Exception(kUnsupportedMessage);
}

TDateTime TBaseJson::ReadToDateTime(std::string_view AKey) const
{
    // A missing, null or non-integral member gives the zero date-time; an integral string such as
    // "60" is read like the number.
    const TJson* node = Find(AKey);
    std::int64_t seconds = 0;
    if (!node || !tdjson::ToInt64(*node, seconds))
        return TDateTime();
    return TDateTime::FromUnixLocal(seconds);
}

TJsonNode TBaseJson::Member(std::string_view AKey) const
{
    const TJson* node = Find(AKey);
    // The aliasing constructor shares ownership of the whole tree while pointing at the member,
    // which keeps the parent's tree alive for the child.
    return node ? TJsonNode(FJSON, node) : nullptr;
}

bool TBaseJson::HasObject(std::string_view AKey) const
{
    const TJson* node = Find(AKey);
    return node && node->is_object();
}

std::size_t TBaseJson::CountObjects(std::string_view AKey) const
{
    const TJson* node = Find(AKey);
    if (!node || !node->is_array())
        return 0;
    std::size_t count = 0;
    // Non-object elements are skipped, as in ReadToArray; [{},1,{}] counts 2.
    for (const auto& element : *node)
        count += element.is_object() ? 1 : 0;
    return count;
}

const TJson* TBaseJson::Find(std::string_view AKey) const
{
    if (!FJSON)
        return nullptr;
    const auto it = FJSON->find(AKey);
    // A member that is present but null counts as missing for every reader.
    if (it == FJSON->end() || it->is_null())
        return nullptr;
    return &*it;
}
