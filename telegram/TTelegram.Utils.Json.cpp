#include "TTelegram.Utils.Json.h"

std::string TJsonUtils::ObjectToJString(const IJsonWritable* AObj)
{
    return AObj ? tdjson::WriteEscaped(AObj->ToJsonValue()) : std::string("null");
}
