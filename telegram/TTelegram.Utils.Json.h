#pragma once
// TJsonUtils: writing the objects and arrays the client sends as JSON texts.
#include "TTelegram.JsonWritable.h"

#include <string>

class TJsonUtils {
public:
    // "null" without an object; otherwise the object's JSON text.
    static std::string ObjectToJString(const IJsonWritable* AObj);
};
