#pragma once
// TJsonUtils: writing the objects and arrays the client sends as JSON texts.
//
// C++ has no reflection: every object the client sends implements IJsonWritable and writes itself
// under its fixed JSON names. Records (TBaseJson) are written as the JSON object they view.
#include "TTelegram.JsonWritable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class TtdBotCommand;

// Post-processing of ObjectToJsonValue. The objects written here carry no date-times, so there are
// no date options.
struct TJsonOptions {
    bool IgnoreEmptyStrings = false; // drop members whose value is ""
    bool IgnoreEmptyArrays = false;  // drop members whose value is []
};

class TJsonUtils {
public:
    // "null" without an object; otherwise the object's JSON text (compact, characters below 32 and
    // above 127 as \u escapes).
    static std::string ObjectToJString(const IJsonWritable* AObj);
    static std::string ObjectToJString(const TBaseJson* AObj);
    static std::string ObjectToJString(std::nullptr_t) { return "null"; }

    // "[" + the present elements written as by ObjectToJString, separated by commas, + "]".
    // Members "inline_keyboard" holding null (a keyboard without rows) are dropped from the
    // elements, so an inline result without buttons carries no keyboard.
    template <class T>
    static std::string ArrayToJString(const std::vector<std::shared_ptr<T>>& LArray);
    template <class T>
    static std::string ArrayToJString(const std::vector<T*>& LArray);
    template <class T>
        requires std::is_base_of_v<IJsonWritable, T>
    static std::string ArrayToJString(const std::vector<T>& LArray);

    // A JSON array of the non-empty texts, escaped, with no spaces; no stray commas.
    static std::string ArrayStringToJString(const std::vector<std::string>& LArray);
    // [1,2,3]; "[]" for no numbers.
    static std::string ArrayIntToJString(const std::vector<std::int32_t>& LArray);
    // The command list of setMyCommands: [{"command":"...","description":"..."},...] with no
    // spaces. Raises Exception when a command is empty or longer than 32 characters, or a
    // description shorter than 3 or longer than 256 (counted in UTF-16 units, as the Bot API does);
    // nothing of the list is returned then. The texts are escaped. Null entries are skipped.
    static std::string ArrayCommandsToJString(const std::vector<std::shared_ptr<TtdBotCommand>>& LArray);
    // "True" or "False" (request parameters use TBoolHelper's "true"/"false" instead).
    static std::string BoolToJString(bool ABoll) { return ABoll ? "True" : "False"; }
    // Writes ObjectToJString's text to the file as UTF-8 without a byte-order mark. Raises
    // Exception when the file cannot be written.
    static void ObjectToFile(const IJsonWritable* AObj, const std::string& AFileName);

    // The object as a JSON value (null without an object), post-processed by ProcessOptions.
    static TJson ObjectToJsonValue(const IJsonWritable* AObject, const TJsonOptions& AOptions);
    // Walks the members from last to first, descending into objects and into the objects inside
    // arrays, and drops the members the options ask to ignore. Answers the same value.
    static TJson& ProcessOptions(TJson& AJsonObject, const TJsonOptions& AOptions);

private:
    // The JSON of one element, or none when it is absent or cannot be written.
    static bool ElementJson(const void* AElement, const IJsonWritable* AWritable, const TBaseJson* ARecord,
                            TJson& AOut);
    static std::string WriteArray(const std::vector<TJson>& AElements);

    template <class T>
    static void Collect(const T* AElement, std::vector<TJson>& AOut)
    {
        if (!AElement)
            return;
        TJson json;
        if (ElementJson(AElement, dynamic_cast<const IJsonWritable*>(AElement),
                        dynamic_cast<const TBaseJson*>(AElement), json))
            AOut.push_back(std::move(json));
    }
};

template <class T>
std::string TJsonUtils::ArrayToJString(const std::vector<std::shared_ptr<T>>& LArray)
{
    std::vector<TJson> elements;
    for (const auto& element : LArray)
        Collect(element.get(), elements);
    return WriteArray(elements);
}

template <class T>
std::string TJsonUtils::ArrayToJString(const std::vector<T*>& LArray)
{
    std::vector<TJson> elements;
    for (const T* element : LArray)
        Collect(element, elements);
    return WriteArray(elements);
}

template <class T>
    requires std::is_base_of_v<IJsonWritable, T>
std::string TJsonUtils::ArrayToJString(const std::vector<T>& LArray)
{
    std::vector<TJson> elements;
    for (const auto& element : LArray)
        Collect(&element, elements);
    return WriteArray(elements);
}
