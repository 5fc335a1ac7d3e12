#pragma once
// TBaseJson: the base of every Telegram record, a read-only view over one JSON object.
//
// A record made from text parses it once. A record made by a getter of another record shares the
// parsed tree of its parent (it holds a reference to the sub-object and keeps the whole tree
// alive), so reading `Message()->From()->ID()` never writes JSON back to text and parses it again.
// Each getter call still answers a new object with the same content, and a child may outlive its
// parent.
#include "TTelegram.DateTime.h"
#include "TTelegram.Errors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// JSON values keep their members in the order received, so text written back reads as it came.
using TJson = nlohmann::ordered_json;
// The parsed JSON a record views: a node of a tree whose lifetime the pointer shares.
using TJsonNode = std::shared_ptr<const TJson>;

class TBaseJson;

// A class reference: names a record class and builds instances of it from text or from a node.
struct TBaseJsonClass {
    std::string Name;
    std::shared_ptr<TBaseJson> (*CreateFromText)(const std::string& AJson);
    std::shared_ptr<TBaseJson> (*CreateFromNode)(TJsonNode ANode);

    template <class T>
    static const TBaseJsonClass& Of();
};

class TBaseJson {
public:
    // Stores the text; parses it unless it is empty. Text that is not valid JSON leaves the record
    // without JSON; valid JSON that is not an object raises EInvalidCast.
    explicit TBaseJson(const std::string& AJson);
    // Views a node of an already parsed tree (a null node gives a record without JSON).
    explicit TBaseJson(TJsonNode ANode);
    virtual ~TBaseJson() = default;

    TBaseJson(const TBaseJson&) = delete;
    TBaseJson& operator=(const TBaseJson&) = delete;

    // A plain TBaseJson made from the text, or none for empty text.
    static std::shared_ptr<TBaseJson> FromJson(const std::string& AJson);

    // Compact JSON text with every character below 32 and above 127 as a \u escape; empty when the
    // record has no JSON.
    std::string AsJson() const;
    // The text the record was made from (for a record made from a node, that node's text).
    std::string JsonRaw() const;
    bool HasJson() const { return FJSON != nullptr; }
    const TJsonNode& Json() const { return FJSON; }

    [[noreturn]] static void UnSupported();

    // One new record of TdClass per object element of a parsed JSON array (such as the "result" of
    // a getUpdates reply), viewed through interface I and sharing the array's tree. Raises the
    // unsupported-interface error when TdClass does not implement I.
    template <class I>
    static std::vector<std::shared_ptr<I>> ArrayFromNode(const TBaseJsonClass& TdClass, const TJsonNode& AArray);

protected:
    // Simple readers: text, 64-bit, 32-bit, 32-bit float and Boolean. They never raise.
    template <class V>
    V ReadToSimpleType(std::string_view AKey) const;
    // Unix seconds to local time; the zero date-time when missing.
    TDateTime ReadToDateTime(std::string_view AKey) const;
    // A new record of class T over the member, or none when it is missing, null or not an object.
    template <class T>
    std::shared_ptr<T> ReadToClass(std::string_view AKey) const;
    // One new record per object of the member's array, viewed through interface I.
    template <class I>
    std::vector<std::shared_ptr<I>> ReadToArray(const TBaseJsonClass& TdClass,
                                                std::string_view AKey) const;
    // The same with the class known when compiling: the interface check costs nothing per call.
    template <class I, class T>
    std::vector<std::shared_ptr<I>> ReadToArray(std::string_view AKey) const;
    // The member's node sharing this record's tree, or none when missing or null.
    TJsonNode Member(std::string_view AKey) const;
    // The member's value inside this record's tree (valid while the record lives), or none.
    const TJson* Find(std::string_view AKey) const;

    // Shorthands of ReadToSimpleType for the getters of the record classes.
    std::string ReadText(std::string_view AKey) const { return ReadToSimpleType<std::string>(AKey); }
    std::int64_t ReadInt64(std::string_view AKey) const { return ReadToSimpleType<std::int64_t>(AKey); }
    std::int32_t ReadInt32(std::string_view AKey) const { return ReadToSimpleType<std::int32_t>(AKey); }
    float ReadFloat(std::string_view AKey) const { return ReadToSimpleType<float>(AKey); }
    bool ReadBool(std::string_view AKey) const { return ReadToSimpleType<bool>(AKey); }
    // Would ReadToClass answer a record for this member?
    bool HasObject(std::string_view AKey) const;
    // How many records ReadToArray would answer for this member.
    std::size_t CountObjects(std::string_view AKey) const;

    TJsonNode FJSON;
    std::optional<std::string> FJsonRaw;
};

namespace tdjson {

// Compact JSON with control and non-ASCII characters as \u escapes (UTF-16 surrogate pairs above
// U+FFFF).
std::string WriteEscaped(const TJson& value);
// Parses a JSON text; answers none when it is not valid JSON or nests too deeply to handle safely.
// Bytes that are not UTF-8 and \u escapes that leave half a surrogate pair are read as U+FFFD.
std::optional<TJson> TryParse(std::string_view text);
// Whether TryParse would answer a value, without building it.
bool IsReadable(std::string_view text);
// Mends, in place, what a reader would refuse in otherwise good JSON text: bytes that are not
// UTF-8 (each bad sequence becomes U+FFFD) and \u escapes of half a surrogate pair (\uFFFD).
// True when something changed. Text without either comes back untouched at the cost of one scan.
bool RepairText(std::string& text);

bool ToText(const TJson& value, std::string& out);
bool ToInt64(const TJson& value, std::int64_t& out);
bool ToInt32(const TJson& value, std::int32_t& out);
bool ToFloat(const TJson& value, float& out);
bool ToBool(const TJson& value, bool& out);

// A JSON string literal of the text: quotes, backslashes and control characters escaped, other
// characters kept as UTF-8 (invalid bytes become U+FFFD).
std::string Quote(std::string_view text);
// Compact JSON keeping non-ASCII characters as UTF-8 (invalid bytes become U+FFFD).
std::string WriteUtf8(const TJson& value);

std::string DemangledName(const char* mangled);

} // namespace tdjson

// ---------------------------------------------------------------------------------------------

template <class T>
const TBaseJsonClass& TBaseJsonClass::Of()
{
    static_assert(std::is_base_of_v<TBaseJson, T>, "a record class derives from TBaseJson");
    static const TBaseJsonClass cls{
        tdjson::DemangledName(typeid(T).name()),
        [](const std::string& text) -> std::shared_ptr<TBaseJson> { return std::make_shared<T>(text); },
        [](TJsonNode node) -> std::shared_ptr<TBaseJson> { return std::make_shared<T>(std::move(node)); },
    };
    return cls;
}

template <class V>
V TBaseJson::ReadToSimpleType(std::string_view AKey) const
{
    V result{};
    const TJson* node = Find(AKey);
    if (!node)
        return result;
    bool ok = false;
    if constexpr (std::is_same_v<V, std::string>)
        ok = tdjson::ToText(*node, result);
    else if constexpr (std::is_same_v<V, std::int64_t>)
        ok = tdjson::ToInt64(*node, result);
    else if constexpr (std::is_same_v<V, std::int32_t>)
        ok = tdjson::ToInt32(*node, result);
    else if constexpr (std::is_same_v<V, float>)
        ok = tdjson::ToFloat(*node, result);
    else if constexpr (std::is_same_v<V, bool>)
        ok = tdjson::ToBool(*node, result);
    else
        static_assert(sizeof(V) == 0, "unsupported simple type");
    return ok ? result : V{};
}

template <class T>
std::shared_ptr<T> TBaseJson::ReadToClass(std::string_view AKey) const
{
    TJsonNode node = Member(AKey);
    if (!node || !node->is_object())
        return nullptr;
    return std::make_shared<T>(std::move(node));
}

template <class I>
std::vector<std::shared_ptr<I>> TBaseJson::ArrayFromNode(const TBaseJsonClass& TdClass, const TJsonNode& AArray)
{
    if (!std::dynamic_pointer_cast<I>(TdClass.CreateFromNode(nullptr)))
        throw Exception("GetArrayFromMethod: unsupported interface for " + TdClass.Name);
    std::vector<std::shared_ptr<I>> result;
    if (!AArray || !AArray->is_array())
        return result;
    result.reserve(AArray->size());
    for (const auto& element : *AArray) {
        if (!element.is_object())
            continue;
        TJsonNode child(AArray, &element);
        result.push_back(std::dynamic_pointer_cast<I>(TdClass.CreateFromNode(std::move(child))));
    }
    return result;
}

template <class I>
std::vector<std::shared_ptr<I>> TBaseJson::ReadToArray(const TBaseJsonClass& TdClass,
                                                       std::string_view AKey) const
{
    return ArrayFromNode<I>(TdClass, Member(AKey));
}

template <class I, class T>
std::vector<std::shared_ptr<I>> TBaseJson::ReadToArray(std::string_view AKey) const
{
    if constexpr (!std::is_convertible_v<T*, I*>) {
        throw Exception("GetArrayFromMethod: unsupported interface for " + TBaseJsonClass::Of<T>().Name);
    } else {
        std::vector<std::shared_ptr<I>> result;
        const TJsonNode node = Member(AKey);
        if (!node || !node->is_array())
            return result;
        result.reserve(node->size());
        for (const auto& element : *node)
            if (element.is_object())
                result.push_back(std::make_shared<T>(TJsonNode(node, &element)));
        return result;
    }
}
