#pragma once
// TJsonUtils: writing the objects and arrays the client sends as JSON texts.
#include "TTelegram.JsonWritable.h"

#include <memory>
#include <string>
#include <vector>

class TtdBotCommand;

class TJsonUtils {
public:
    // "null" without an object; otherwise the object's JSON text.
    static std::string ObjectToJString(const IJsonWritable* AObj);

    // The "commands" parameter of setMyCommands: [{"command":"...","description":"..."},...] with
    // no spaces. Raises Exception when a command is empty or longer than 32 characters, or a
    // description shorter than 3 or longer than 256 (counted in UTF-16 units, as the Bot API does);
    // nothing of the list is returned then. The texts are escaped. Null entries are skipped.
    static std::string ArrayCommandsToJString(const std::vector<std::shared_ptr<TtdBotCommand>>& LArray);
};
