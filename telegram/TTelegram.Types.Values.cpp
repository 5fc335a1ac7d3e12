#include "TTelegram.Types.Values.h"

#include <array>

namespace {

constexpr std::array<const char*, 14> kAllowedUpdateNames = {
    "message",        "edited_message",     "channel_post",  "edited_channel_post",
    "inline_query",   "chosen_inline_result", "callback_query", "shipping_query",
    "pre_checkout_query", "poll",           "poll_answer",   "my_chat_member",
    "chat_member",    "chat_join_request",
};

} // namespace

std::string TtdParseModeHelper::ToString(TtdParseMode AValue)
{
    switch (AValue) {
    case TtdParseMode::Markdown:
        return "Markdown";
    case TtdParseMode::MarkdownV2:
        return "MarkdownV2";
    case TtdParseMode::Html:
        return "HTML";
    case TtdParseMode::Default:
        break;
    }
    return {};
}

const char* TAllowedUpdatesHelper::Name(TAllowedUpdate AValue)
{
    return kAllowedUpdateNames.at(static_cast<std::size_t>(AValue));
}

std::string TAllowedUpdatesHelper::ToString(TAllowedUpdates AValue)
{
    std::string text = "[";
    for (std::size_t i = 0; i < kAllowedUpdateNames.size(); ++i) {
        if (!AValue.Contains(static_cast<TAllowedUpdate>(i)))
            continue;
        if (text.size() > 1)
            text += ',';
        text += '"';
        text += kAllowedUpdateNames[i];
        text += '"';
    }
    text += ']';
    return text;
}

std::string TtdChatTypeHelper::ToString(TtdChatType AValue)
{
    switch (AValue) {
    case TtdChatType::Private:
        return "private";
    case TtdChatType::Group:
        return "group";
    case TtdChatType::Channel:
        return "channel";
    case TtdChatType::Supergroup:
        return "supergroup";
    }
    return {};
}
