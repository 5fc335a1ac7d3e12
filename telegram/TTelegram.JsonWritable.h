#pragma once
// An object the client sends to the Bot API as JSON (keyboards, input media, inline results...).
// C++ has no reflection, so each such class writes itself under its fixed JSON names.
#include "TTelegram.BaseJson.h"

class IJsonWritable {
public:
    virtual ~IJsonWritable() = default;
    virtual TJson ToJsonValue() const = 0;
};
