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
    template <class I, class T>
    std::vector<std::shared_ptr<I>> ReadToArray(std::string_view AKey) const
    {
        return ReadToArray<I>(TBaseJsonClass::Of<T>(), AKey);
    }
    // The member's node sharing this record's tree, or none when missing or null.
    TJsonNode Member(std::string_view AKey) const;

    TJsonNode FJSON;
    std::optional<std::string> FJsonRaw;
};

namespace tdjson {

// Compact JSON with control and non-ASCII characters as \u escapes (UTF-16 surrogate pairs above
// U+FFFF).
std::string WriteEscaped(const TJson& value);
// Parses a JSON text; answers none when it is not valid JSON or nests too deeply to handle safely.
std::optional<TJson> TryParse(std::string_view text);

bool ToText(const TJson& value, std::string& out);
bool ToInt64(const TJson& value, std::int64_t& out);
bool ToInt32(const TJson& value, std::int32_t& out);
bool ToFloat(const TJson& value, float& out);
bool ToBool(const TJson& value, bool& out);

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
    const TJsonNode node = Member(AKey);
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
std::vector<std::shared_ptr<I>> TBaseJson::ReadToArray(const TBaseJsonClass& TdClass,
                                                       std::string_view AKey) const
{
    if (!std::dynamic_pointer_cast<I>(TdClass.CreateFromNode(nullptr)))
        throw Exception("GetArrayFromMethod: unsupported interface for " + TdClass.Name);
    std::vector<std::shared_ptr<I>> result;
    const TJsonNode node = Member(AKey);
    if (!node || !node->is_array())
        return result;
    result.reserve(node->size());
    for (const auto& element : *node) {
        if (!element.is_object())
            continue;
        TJsonNode child(node, &element);
        result.push_back(std::dynamic_pointer_cast<I>(TdClass.CreateFromNode(std::move(child))));
    }
    return result;
}
