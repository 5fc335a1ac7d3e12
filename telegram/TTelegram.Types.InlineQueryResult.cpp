/*
 * Builds the JSON object of an inline result; "parse_mode" is added only when TtdParseModeHelper
 * gives a non-empty name, while the content and the keyboard are always nested.
 */
#include "TTelegram.Types.InlineQueryResult.h"

TJson TtdInlineQueryResult::ToJsonValue() const
{
    TJson json = TJson::object();
    json["id"] = ID;
    json["type"] = Type;
    json["title"] = Title;
    if (const std::string mode = TtdParseModeHelper::ToString(ParseMode); !mode.empty())
        json["parse_mode"] = mode;
    json["input_message_content"] = InputMessageContent.ToJsonValue();
    json["reply_markup"] = ReplyMarkup.ToJsonValue();
    return json;
}
