#include "TTelegram.Utils.Json.h"

#include "TTelegram.Types.Impl.h"

std::string TJsonUtils::ObjectToJString(const IJsonWritable* AObj)
{
    return AObj ? tdjson::WriteEscaped(AObj->ToJsonValue()) : std::string("null");
}

std::string TJsonUtils::ArrayCommandsToJString(const std::vector<std::shared_ptr<TtdBotCommand>>& LArray)
{
    std::string text = "[";
    bool first = true;
    for (const auto& command : LArray) {
        if (!command)
            continue;
        const std::size_t commandLength = tdtext::Utf16Length(command->FCMD);
        if (commandLength == 0 || commandLength > 32)
            throw Exception("Error : O número de caracteres do comando não pode ser superior a 32!");
        const std::size_t descriptionLength = tdtext::Utf16Length(command->FDesc);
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
