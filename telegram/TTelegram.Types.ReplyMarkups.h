#pragma once
// Keyboards attached to outgoing messages: an inline keyboard under the message (its buttons send a
// callback query back) and a reply keyboard that replaces the user's keyboard (its buttons send
// their text). Each markup writes itself under the Bot API's names when sent as "reply_markup".
//
// A markup holds its rows of buttons by value, so destroying the markup destroys every button; a
// button only shares its poll-type object.
#include "TTelegram.Types.h"

#include <memory>
#include <string>
#include <vector>

class TtdButtonBase {
public:
    TtdButtonBase() = default;
    explicit TtdButtonBase(std::string AText) : FText(std::move(AText)) {}
    virtual ~TtdButtonBase() = default;

    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue) { FText = AValue; }

protected:
    std::string FText;
};

class TtdInlineKeyboardButton : public TtdButtonBase {
public:
    TtdInlineKeyboardButton() = default;
    explicit TtdInlineKeyboardButton(const std::string& AText) : TtdButtonBase(AText) {}
    TtdInlineKeyboardButton(const std::string& AText, const std::string& ACallbackData)
        : TtdButtonBase(AText), FCallbackData(ACallbackData)
    {
    }

    const std::string& CallbackData() const { return FCallbackData; }
    void SetCallbackData(const std::string& AValue) { FCallbackData = AValue; }
    bool Pay() const { return FPay; }
    void SetPay(bool AValue) { FPay = AValue; }
    const std::string& Url() const { return FURL; }
    void SetUrl(const std::string& AValue) { FURL = AValue; }
    const std::shared_ptr<ItdLoginURL>& LoginURL() const { return FLoginURL; }
    void SetLoginURL(std::shared_ptr<ItdLoginURL> AValue) { FLoginURL = std::move(AValue); }
    const std::string& SwitchInlineQuery() const { return FSwitchInlineQuery; }
    void SetSwitchInlineQuery(const std::string& AValue) { FSwitchInlineQuery = AValue; }
    const std::string& SwitchInlineQueryCurrentChat() const { return FSwitchInlineQueryCurrentChat; }
    void SetSwitchInlineQueryCurrentChat(const std::string& AValue) { FSwitchInlineQueryCurrentChat = AValue; }
    const std::string& CallbackGame() const { return FCallbackGame; }
    void SetCallbackGame(const std::string& AValue) { FCallbackGame = AValue; }

    // "text" always; every other member only when it holds a value.
    TJson ToJsonValue() const;

private:
    std::string FCallbackData;
    bool FPay = false;
    std::string FURL;
    std::shared_ptr<ItdLoginURL> FLoginURL;
    std::string FSwitchInlineQuery;
    std::string FSwitchInlineQueryCurrentChat;
    std::string FCallbackGame;
};

class TtdKeyboardButtonPollType {
public:
    TtdKeyboardButtonPollType() = default;
    explicit TtdKeyboardButtonPollType(std::string AType) : FType(std::move(AType)) {}

    const std::string& Type() const { return FType; }
    void SetType(const std::string& AValue) { FType = AValue; }

private:
    std::string FType;
};

class TtdKeyboardButton : public TtdButtonBase {
public:
    TtdKeyboardButton() = default;
    TtdKeyboardButton(std::shared_ptr<TtdKeyboardButtonPollType> ARequestPoll, const std::string& AText,
                      bool ARequestContact = false, bool ARequestLocation = false)
        : TtdButtonBase(AText), FRequestLocation(ARequestLocation), FRequestContact(ARequestContact),
          FRequestPoll(std::move(ARequestPoll))
    {
    }
    explicit TtdKeyboardButton(const std::string& AText, bool ARequestContact = false,
                               bool ARequestLocation = false)
        : TtdButtonBase(AText), FRequestLocation(ARequestLocation), FRequestContact(ARequestContact)
    {
    }

    bool RequestLocation() const { return FRequestLocation; }
    void SetRequestLocation(bool AValue) { FRequestLocation = AValue; }
    bool RequestContact() const { return FRequestContact; }
    void SetRequestContact(bool AValue) { FRequestContact = AValue; }
    const std::shared_ptr<TtdKeyboardButtonPollType>& RequestPoll() const { return FRequestPoll; }
    void SetRequestPoll(std::shared_ptr<TtdKeyboardButtonPollType> AValue) { FRequestPoll = std::move(AValue); }

    // "text" always; the requests only when set (the poll type as "request_poll":{"type":...}).
    TJson ToJsonValue() const;

private:
    bool FRequestLocation = false;
    bool FRequestContact = false;
    std::shared_ptr<TtdKeyboardButtonPollType> FRequestPoll;
};

using TtdInlineKeyboardRow = std::vector<TtdInlineKeyboardButton>;
using TtdKeyboardRow = std::vector<TtdKeyboardButton>;

class TtdInlineKeyboardMarkup : public IReplyMarkup {
public:
    TtdInlineKeyboardMarkup() = default;
    explicit TtdInlineKeyboardMarkup(const TtdInlineKeyboardRow& AInlineKeyboardRow);
    explicit TtdInlineKeyboardMarkup(const std::vector<TtdInlineKeyboardRow>& AInlineKeyboard);

    void AddRow(const TtdInlineKeyboardRow& AKeyboardRow) { FKeyboard.push_back(AKeyboardRow); }
    const std::vector<TtdInlineKeyboardRow>& Keyboard() const { return FKeyboard; }
    void SetKeyboard(std::vector<TtdInlineKeyboardRow> AValue) { FKeyboard = std::move(AValue); }

    // {"inline_keyboard":[[button,...],...]}. A keyboard without rows writes null there, which the
    // array writer of TJsonUtils drops, so an inline result without buttons carries no keyboard.
    TJson ToJsonValue() const override;

private:
    std::vector<TtdInlineKeyboardRow> FKeyboard;
};

class TtdReplyMarkup : public IReplyMarkup {
public:
    bool Selective() const { return FSelective; }
    void SetSelective(bool AValue) { FSelective = AValue; }
    TJson ToJsonValue() const override;

private:
    bool FSelective = false;
};

class TtdReplyKeyboardMarkup : public TtdReplyMarkup {
public:
    TtdReplyKeyboardMarkup(bool AResizeKeyboard, bool AOneTimeKeyboard);
    TtdReplyKeyboardMarkup(const TtdKeyboardRow& AKeyboardRow, bool AResizeKeyboard, bool AOneTimeKeyboard);
    TtdReplyKeyboardMarkup(std::vector<TtdKeyboardRow> AKeyboard, bool AResizeKeyboard, bool AOneTimeKeyboard);

    void AddRow(const TtdKeyboardRow& AKeyboardRow) { FKeyboard.push_back(AKeyboardRow); }
    const std::vector<TtdKeyboardRow>& Keyboard() const { return FKeyboard; }
    void SetKeyboard(std::vector<TtdKeyboardRow> AValue) { FKeyboard = std::move(AValue); }
    bool ResizeKeyboard() const { return FResizeKeyboard; }
    void SetResizeKeyboard(bool AValue) { FResizeKeyboard = AValue; }
    bool OneTimeKeyboard() const { return FOneTimeKeyboard; }
    void SetOneTimeKeyboard(bool AValue) { FOneTimeKeyboard = AValue; }
    // The reply keyboard keeps its own flag beside the one of TtdReplyMarkup; this is the one sent.
    bool Selective() const { return FSelective; }
    void SetSelective(bool AValue) { FSelective = AValue; }
    const std::string& InputFieldPlaceholder() const { return FInputFieldPlaceholder; }
    void SetInputFieldPlaceholder(const std::string& AValue) { FInputFieldPlaceholder = AValue; }

    // The flags always; the placeholder only when set.
    TJson ToJsonValue() const override;

private:
    bool FResizeKeyboard = false;
    bool FOneTimeKeyboard = false;
    bool FSelective = false;
    std::vector<TtdKeyboardRow> FKeyboard;
    std::string FInputFieldPlaceholder;
};
