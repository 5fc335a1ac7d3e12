/*
 * Writes buttons and keyboards as JSON objects. Each button adds only the fields it holds. The
 * shared rowsToJson template turns a vector of rows into an array of arrays for both keyboard
 * kinds, and each markup wraps those rows with its own flags. The constructors only fill rows and
 * flags; nothing is checked until the markup is written.
 */
#include "TTelegram.Types.ReplyMarkups.h"

TJson TtdInlineKeyboardButton::ToJsonValue() const
{
    TJson json = TJson::object();
    json["text"] = FText;
    if (!FCallbackData.empty())
        json["callback_data"] = FCallbackData;
    if (FPay)
        json["pay"] = true;
    if (!FURL.empty())
        json["url"] = FURL;
    // The login URL becomes a nested object; its "url" is always written, even when empty, and the
    // other fields only when set.
    if (FLoginURL) {
        TJson login = TJson::object();
        login["url"] = FLoginURL->URL();
        if (!FLoginURL->ForwardText().empty())
            login["forward_text"] = FLoginURL->ForwardText();
        if (!FLoginURL->BotUserName().empty())
            login["bot_username"] = FLoginURL->BotUserName();
        if (FLoginURL->RequestWriteAccess())
            login["request_write_access"] = true;
        json["login_url"] = std::move(login);
    }
    if (!FSwitchInlineQuery.empty())
        json["switch_inline_query"] = FSwitchInlineQuery;
    if (!FSwitchInlineQueryCurrentChat.empty())
        json["switch_inline_query_current_chat"] = FSwitchInlineQueryCurrentChat;
    if (!FCallbackGame.empty())
        json["callback_game"] = FCallbackGame;
    return json;
}

TJson TtdKeyboardButton::ToJsonValue() const
{
    TJson json = TJson::object();
    json["text"] = FText;
    if (FRequestContact)
        json["request_contact"] = true;
    if (FRequestLocation)
        json["request_location"] = true;
    // A poll request with an empty type still writes "request_poll":{}.
    if (FRequestPoll) {
        TJson poll = TJson::object();
        if (!FRequestPoll->Type().empty())
            poll["type"] = FRequestPoll->Type();
        json["request_poll"] = std::move(poll);
    }
    return json;
}

namespace {

// Row is any iterable of buttons that have ToJsonValue; each row becomes one inner array, so two
// rows of three buttons give [[b,b,b],[b,b,b]], and an empty row still writes [].
template <class Row>
TJson rowsToJson(const std::vector<Row>& rows)
{
    TJson json = TJson::array();
    for (const auto& row : rows) {
        TJson buttons = TJson::array();
        for (const auto& button : row)
            buttons.push_back(button.ToJsonValue());
        json.push_back(std::move(buttons));
    }
    return json;
}

} // namespace

TtdInlineKeyboardMarkup::TtdInlineKeyboardMarkup(const TtdInlineKeyboardRow& AInlineKeyboardRow)
{
    AddRow(AInlineKeyboardRow);
}

TtdInlineKeyboardMarkup::TtdInlineKeyboardMarkup(const std::vector<TtdInlineKeyboardRow>& AInlineKeyboard)
{
    // Rows are copied in order; an empty vector leaves the keyboard without rows, which
    // ToJsonValue writes as null.
    for (const auto& row : AInlineKeyboard)
        AddRow(row);
}

TJson TtdInlineKeyboardMarkup::ToJsonValue() const
{
    TJson json = TJson::object();
    json["inline_keyboard"] = FKeyboard.empty() ? TJson(nullptr) : rowsToJson(FKeyboard);
    return json;
}

TJson TtdReplyMarkup::ToJsonValue() const
{
    TJson json = TJson::object();
    json["selective"] = FSelective;
    return json;
}

TtdReplyKeyboardMarkup::TtdReplyKeyboardMarkup(bool AResizeKeyboard, bool AOneTimeKeyboard)
    : FResizeKeyboard(AResizeKeyboard), FOneTimeKeyboard(AOneTimeKeyboard)
{
}

// FKeyboard{AKeyboardRow} uses the initializer-list constructor, so the keyboard gets exactly one
// row holding a copy of AKeyboardRow.
TtdReplyKeyboardMarkup::TtdReplyKeyboardMarkup(const TtdKeyboardRow& AKeyboardRow, bool AResizeKeyboard,
                                               bool AOneTimeKeyboard)
    : FResizeKeyboard(AResizeKeyboard), FOneTimeKeyboard(AOneTimeKeyboard), FKeyboard{AKeyboardRow}
{
}

TtdReplyKeyboardMarkup::TtdReplyKeyboardMarkup(std::vector<TtdKeyboardRow> AKeyboard, bool AResizeKeyboard,
                                               bool AOneTimeKeyboard)
    : FResizeKeyboard(AResizeKeyboard), FOneTimeKeyboard(AOneTimeKeyboard), FKeyboard(std::move(AKeyboard))
{
}

TJson TtdReplyKeyboardMarkup::ToJsonValue() const
{
    TJson json = TJson::object();
    json["resize_keyboard"] = FResizeKeyboard;
    json["one_time_keyboard"] = FOneTimeKeyboard;
    json["selective"] = FSelective;
    // Unlike the inline keyboard, a reply keyboard without rows writes "keyboard":[] rather than
    // null.
    json["keyboard"] = rowsToJson(FKeyboard);
    if (!FInputFieldPlaceholder.empty())
        json["input_field_placeholder"] = FInputFieldPlaceholder;
    return json;
}
