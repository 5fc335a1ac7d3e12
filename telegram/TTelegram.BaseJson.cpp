#include "TTelegram.BaseJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <limits>

namespace {

// Deeper documents are refused before parsing: writing them back would recurse that deep.
constexpr int kMaxDepth = 512;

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
        if (i + extra >= s.size()) {
            out += "\\ufffd";
            break;
        }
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

std::optional<TJson> TryParse(std::string_view text)
{
    if (text.empty() || nestsTooDeep(text))
        return std::nullopt;
    TJson parsed = TJson::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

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
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    case TJson::value_t::number_float: {
        const double d = value.get<double>();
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
        if (s.empty())
            return false;
        char* end = nullptr;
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
        if (s == "true" || s == "false") {
            out = s == "true";
            return true;
        }
    }
    return false;
}

std::string Quote(std::string_view text)
{
    return TJson(std::string(text)).dump(-1, ' ', false, TJson::error_handler_t::replace);
}

std::string WriteUtf8(const TJson& value)
{
    return value.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

std::string DemangledName(const char* mangled)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

} // namespace tdjson

TBaseJson::TBaseJson(const std::string& AJson) : FJsonRaw(AJson)
{
    if (AJson.empty())
        return;
    auto parsed = tdjson::TryParse(AJson);
    if (!parsed)
        return;
    if (!parsed->is_object())
        throw EInvalidCast();
    FJSON = std::make_shared<const TJson>(std::move(*parsed));
}

TBaseJson::TBaseJson(TJsonNode ANode) : FJSON(std::move(ANode))
{
    if (FJSON && !FJSON->is_object())
        throw EInvalidCast();
}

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
    const TJson* node = Find(AKey);
    std::int64_t seconds = 0;
    if (!node || !tdjson::ToInt64(*node, seconds))
        return TDateTime();
    return TDateTime::FromUnixLocal(seconds);
}

TJsonNode TBaseJson::Member(std::string_view AKey) const
{
    const TJson* node = Find(AKey);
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
    for (const auto& element : *node)
        count += element.is_object() ? 1 : 0;
    return count;
}

const TJson* TBaseJson::Find(std::string_view AKey) const
{
    if (!FJSON)
        return nullptr;
    const auto it = FJSON->find(AKey);
    if (it == FJSON->end() || it->is_null())
        return nullptr;
    return &*it;
}
