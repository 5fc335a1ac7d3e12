/*
 * Turns the client's objects, records and plain lists into the compact JSON texts sent in
 * requests, and prunes JSON values. The header's array writers pass each present element through
 * Collect and ElementJson into a TJson list, and WriteArray joins them after dropping null inline
 * keyboards from a copy of each. Text, number and command lists are joined by hand, with
 * tdjson::Quote escaping every text. ObjectToJsonValue builds a value and hands it to
 * ProcessOptions, which drops empty strings and arrays at any depth.
 */
#include "TTelegram.Utils.Json.h"

#include "TTelegram.Types.Impl.h"

#include <fstream>

namespace {

// Drops every member "inline_keyboard" holding null, at any depth.
void dropNullInlineKeyboards(TJson& value)
{
    if (value.is_object()) {
        // Erased before the items walk below begins, so that walk never meets the removed member.
        if (const auto it = value.find("inline_keyboard"); it != value.end() && it->is_null())
            value.erase(it);
        for (auto& [key, member] : value.items())
            dropNullInlineKeyboards(member);
    } else if (value.is_array()) {
        for (auto& element : value)
            dropNullInlineKeyboards(element);
    }
}

} // namespace

std::string TJsonUtils::ObjectToJString(const IJsonWritable* AObj)
{
    return AObj ? tdjson::WriteEscaped(AObj->ToJsonValue()) : std::string("null");
}

std::string TJsonUtils::ObjectToJString(const TBaseJson* AObj)
{
    // A record holding no JSON is written as null, just like a missing one.
    return AObj && AObj->HasJson() ? AObj->AsJson() : std::string("null");
}

bool TJsonUtils::ElementJson(const void* AElement, const IJsonWritable* AWritable, const TBaseJson* ARecord,
                             TJson& AOut)
{
    if (!AElement)
        return false;
    // An element that is both writable and a record is written as writable; a record without JSON
    // still yields an element, and WriteArray writes it as null.
    if (AWritable) {
        AOut = AWritable->ToJsonValue();
        return true;
    }
    if (ARecord) {
        AOut = ARecord->HasJson() ? *ARecord->Json() : TJson(nullptr);
        return true;
    }
    return false;
}

std::string TJsonUtils::WriteArray(const std::vector<TJson>& AElements)
{
    std::string text = "[";
    for (std::size_t i = 0; i < AElements.size(); ++i) {
        // Three elements give "[" a "," b "," c "]": no comma goes before the first.
        if (i)
            text += ',';
        // Pruning works on a copy, so the caller's values keep their null keyboards.
        TJson element = AElements[i];
        dropNullInlineKeyboards(element);
        text += tdjson::WriteEscaped(element);
    }
    text += ']';
    return text;
}

// Escaped, so that a quote or backslash in a poll option cannot break the request. Empty texts are
// skipped without leaving a comma behind.
std::string TJsonUtils::ArrayStringToJString(const std::vector<std::string>& LArray)
{
    std::string text = "[";
    bool first = true;
    for (const auto& item : LArray) {
        if (item.empty())
            continue;
        if (!first)
            text += ',';
        // Set only once a text is written, so {"", "a"} gives ["a"] and not [,"a"].
        first = false;
        text += tdjson::Quote(item);
    }
    text += ']';
    return text;
}

std::string TJsonUtils::ArrayIntToJString(const std::vector<std::int32_t>& LArray)
{
    std::string text = "[";
    for (std::size_t i = 0; i < LArray.size(); ++i) {
        if (i)
            text += ',';
        text += std::to_string(LArray[i]);
    }
    text += ']';
    return text;
}

std::string TJsonUtils::ArrayCommandsToJString(const std::vector<std::shared_ptr<TtdBotCommand>>& LArray)
{
    std::string text = "[";
    bool first = true;
    for (const auto& command : LArray) {
        if (!command)
            continue;
        const std::size_t commandLength = tdtext::Utf16Length(command->FCMD);
        // A command of length 0 is refused too, under the same message about 32.
        if (commandLength == 0 || commandLength > 32)
            throw Exception("Error : O número de caracteres do comando não pode ser superior a 32!");
        const std::size_t descriptionLength = tdtext::Utf16Length(command->FDesc);
        // A two-unit description such as "Hi" throws here, and the text built so far is discarded.
        if (descriptionLength < 3 || descriptionLength > 256)
            throw Exception("Error : O número de caracteres da descrição não pode ser menor que 3 e maior "
                            "que 256 caracteres!");
        if (!first)
            text += ',';
        first = false;
        text += "{\"command\":" + tdjson::Quote(command->FCMD) + ",\"description\":"
                + tdjson::Quote(command->FDesc) + "}";
    }
    text += ']';
    return text;
}

void TJsonUtils::ObjectToFile(const IJsonWritable* AObj, const std::string& AFileName)
{
    const std::string text = ObjectToJString(AObj);
    // Binary mode writes the bytes without newline translation; trunc replaces any earlier
    // content.
    std::ofstream file(AFileName, std::ios::binary | std::ios::trunc);
    if (!file)
        throw Exception("Cannot create file \"" + AFileName + "\"");
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Checked after close, because close flushes and a failed flush shows up only then.
    if (!file)
        throw Exception("Cannot write file \"" + AFileName + "\"");
}

TJson TJsonUtils::ObjectToJsonValue(const IJsonWritable* AObject, const TJsonOptions& AOptions)
{
    // A null value still goes through ProcessOptions, which returns non-objects untouched.
    TJson value = AObject ? AObject->ToJsonValue() : TJson(nullptr);
    ProcessOptions(value, AOptions);
    return value;
}

TJson& TJsonUtils::ProcessOptions(TJson& AJsonObject, const TJsonOptions& AOptions)
{
    if (!AJsonObject.is_object())
        return AJsonObject;
    // Last to first, so erasing a member leaves the ones still to visit where they are.
    auto& members = AJsonObject.get_ref<TJson::object_t&>();
    // i-- > 0 visits size-1 down to 0 and stops before the unsigned index wraps; an empty object
    // never enters the loop.
    for (std::size_t i = members.size(); i-- > 0;) {
        TJson& value = (members.begin() + static_cast<std::ptrdiff_t>(i))->second;
        if (value.is_object()) {
            // Children are pruned before this member is tested, so {"a":{"b":""}} with
            // IgnoreEmptyStrings becomes {"a":{}}; an emptied object is kept.
            ProcessOptions(value, AOptions);
        } else if (value.is_array()) {
            // Only objects directly inside the array are visited; strings, numbers and nested
            // arrays in it stay as they are.
            for (auto& element : value)
                if (element.is_object())
                    ProcessOptions(element, AOptions);
        }
        const bool emptyArray = AOptions.IgnoreEmptyArrays && value.is_array() && value.empty();
        const bool emptyString = AOptions.IgnoreEmptyStrings && value.is_string()
                                 && value.get_ref<const std::string&>().empty();
        if (emptyArray || emptyString)
            members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return AJsonObject;
}
