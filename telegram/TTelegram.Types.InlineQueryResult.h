#pragma once
// An answer to an inline query, written under the Bot API's names. It owns its message content
// and its inline keyboard; a keyboard without rows is left out when results are written as an
// array (TJsonUtils::ArrayToJString).
#include "TTelegram.Types.ReplyMarkups.h"

#include <string>

// The content of the message an inline result sends; no members of its own yet.
class TtdInputMessageContent : public IJsonWritable {
public:
    TJson ToJsonValue() const override { return TJson::object(); }
};

class TtdInlineQueryResult : public IJsonWritable {
public:
    std::string ID;
    std::string Type;
    std::string Title;
    TtdParseMode ParseMode = TtdParseMode::Default;
    TtdInputMessageContent InputMessageContent;
    TtdInlineKeyboardMarkup ReplyMarkup;

    // "id", "type", "title", "parse_mode" (only when not Default), "input_message_content",
    // "reply_markup".
    TJson ToJsonValue() const override;
};
