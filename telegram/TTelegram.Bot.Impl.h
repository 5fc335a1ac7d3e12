/*
 * Declares the Bot API component in three layers. TTelegramBotBase holds the logger, the request
 * object, the three event bindings, the recursive lock and the destroying flag. ITelegramBot lists
 * every operation as a pure virtual. TTelegramBot derives from both and adds the token, the base
 * address and the operation bodies. A call enters an operation, which runs inside Operation under
 * FLock, fills FRequest and turns the reply text into its result through ReadRecord for one record
 * or GetArrayFromMethod for an array. The two templates are defined in the header so every unit
 * that instantiates them sees their bodies.
 */
#pragma once
// The Bot API facade: one typed operation per Bot API method. Each operation names the method on
// the component's one request object, adds its parameters in order under their Bot API names
// (a value equal to its default is left out), executes it and reads the reply as a record, an
// array of records, a Boolean, a text or a number.
//
// Failures are reported through the logger, never raised by the facade itself: a failed request
// gives the operation's empty result (a record without data, an empty array, false, "" or 0) with
// a logger that returns, and ends the operation with whatever a raising logger throws.
//
// One call at a time: every operation and every setting holds the component's lock, so the
// console's facade can be shared by the polling, watcher and window threads.
#include "HttpSeam.HttpClient.h"
#include "TTelegram.BaseJson.h"
#include "TTelegram.Core.h"
#include "TTelegram.Logger.h"
#include "TTelegram.Types.FileToSend.h"
#include "TTelegram.Types.InlineQueryResult.h"
#include "TTelegram.Types.InputMedia.h"
#include "TTelegram.Types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Only declared here: it appears just as the element of a shared_ptr inside a vector parameter,
// and a declaration needs no complete type for that.
class TtdBotCommand;
// Used only by SendInvoice's Prices parameter, in the same shared_ptr form, so this declaration is
// enough for the header to compile.
class TtdLabeledPrice;

// Events of the facade; ASender is the facade.
using TtdOnReceiveRawData = std::function<void(TTelegramAbstractComponent* ASender, const std::string& AData)>;
using TtdOnSendData =
    std::function<void(TTelegramAbstractComponent* ASender, const std::string& AUrl, const std::string& AData)>;
using TtdOnDisconect = std::function<void(TTelegramAbstractComponent* ASender, const std::string& AErrorCode)>;

// The base of the facade: the logger, the request with its four standard hooks, the events.
class TTelegramBotBase : public TTelegramAbstractComponent {
public:
    // explicit keeps a bare component pointer from converting implicitly into a facade. AOwner
    // defaults to none, so the facade can also be built without an owning component.
    explicit TTelegramBotBase(TTelegramAbstractComponent* AOwner = nullptr);
    // Marked override, so the base destructor is virtual: destroying the facade through a
    // TTelegramAbstractComponent pointer runs this destructor and any derived one.
    ~TTelegramBotBase() override;

    // Copies this component's settings into Dest. Nothing here knows how: refused with EInvalidCast.
    virtual void AssignTo(TTelegramAbstractComponent* Dest);

    // The logger; a silent one is made on first use when none was set. None while the component
    // is being destroyed.
    std::shared_ptr<ILogger> GetLogger();
    // Value is taken by value, so a caller can move its pointer in. GetLogger hands out a shared
    // pointer, so a logger already returned to a caller stays alive after it is replaced here.
    void SetLogger(std::shared_ptr<ILogger> Value);

    // Returns a copy of the binding. A caller that stores it keeps the old handler even after
    // SetOnReceiveRawData replaces it.
    TtdOnReceiveRawData GetOnReceiveRawData() const;
    // Taking the function by value lets a caller move in a lambda with captured state without a
    // second copy.
    void SetOnReceiveRawData(TtdOnReceiveRawData Value);
    // Same copy rule as the receive event: the returned function is a snapshot of the binding at
    // the time of the call.
    TtdOnSendData GetOnSendData() const;
    void SetOnSendData(TtdOnSendData Value);
    // The handler gets AErrorCode as text, not as a number, so handlers compare it as a string.
    TtdOnDisconect GetOnDisconect() const;
    void SetOnDisconect(TtdOnDisconect Value);

    // The JSON array of a reply text; none for an empty, unparsable or null text. Any other value
    // that is not an array raises EInvalidCast.
    TJsonNode GetJSONArrayFromMethod(const std::string& AValue) const;
    // One record of TdClass per object of the reply's array, seen through I, in order; the
    // records share the parsed array. A class that does not implement I is logged as Fatal
    // "GetArrayFromMethod: unsupported interface for <class>" and gives an empty array.
    template <class I>
    std::vector<std::shared_ptr<I>> GetArrayFromMethod(const TBaseJsonClass& TdClass, const std::string& AValue);

protected:
    // Makes the request and installs, in this order, the error hook, the receive hook, the send
    // hook and the response reader; they report through GetLogger and raise this component's
    // events at the time of each call.
    virtual void DoInitApiCore();

    // A record of class T made from a reply; a record without data when the reply is empty or
    // not a JSON object (an inline edit answers true where a chat edit answers the message).
    template <class T, class I> static std::shared_ptr<I> ReadRecord(const std::string& AReply);

    // Null until SetLogger is given one or GetLogger makes the silent one. Reading it through
    // GetLogger covers that case; reading the field directly does not.
    std::shared_ptr<ILogger> FLog;
    // A shared pointer, so anything else holding the request keeps it alive past a replacement.
    // Each operation fills this one object with its method and parameters, so two operations
    // filling it at once would mix their parameters; FLock keeps them apart.
    std::shared_ptr<ItdRequestAPI> FRequest;
    // Empty until set. AssignTo copies this binding and the other two to the destination facade.
    TtdOnReceiveRawData FOnRawData;
    TtdOnSendData FOnSendData;
    TtdOnDisconect FOnDisconect;

    // Held by every operation and setting. Recursive: the hooks and events run inside an
    // operation on the same thread and may read the settings (or call the facade again).
    mutable std::recursive_mutex FLock;
    // Atomic, so a thread that does not hold FLock can read it without a data race. It starts
    // false.
    std::atomic<bool> FDestroying{false};
};

// The operations of the facade, in their fixed order. The component does not count references:
// holding an ITelegramBot neither keeps it alive nor frees it.
class ITelegramBot {
public:
    // Virtual, so deleting through an ITelegramBot pointer runs the full destructor of the
    // implementing class. The interface itself holds no data.
    virtual ~ITelegramBot() = default;

    // The token is part of every method URL (UrlAPI + token + "/" + method). Changing it changes
    // the address of every later request.
    virtual std::string GetToken() = 0;
    virtual void SetToken(const std::string& Value) = 0;
    virtual std::shared_ptr<ILogger> GetLogger() = 0;
    virtual void SetLogger(std::shared_ptr<ILogger> Value) = 0;
    // The HTTP client that carries the requests. AssignTo passes the same client on, so two
    // facades can share one.
    virtual std::shared_ptr<IcuHttpClient> GetHttpCore() = 0;
    virtual void SetHttpCore(std::shared_ptr<IcuHttpClient> Value) = 0;
    // All four parameters have defaults. Under the facade's rule of leaving out values equal to
    // their defaults, a plain GetUpdates() adds no parameters at all. GetUpdates(120) also sends
    // only offset 120, because Limit 100 and Timeout 0 are the defaults.
    virtual std::vector<std::shared_ptr<ItdUpdate>> GetUpdates(std::int64_t Offset = 0, std::int64_t Limit = 100,
                                                               std::int64_t Timeout = 0,
                                                               TAllowedUpdates AllowedUpdates = TAllowedUpdates()) = 0;
    // Overload resolution keeps the two forms apart. GetUpdates("[...]") passes a const char*,
    // which converts only to std::string, so it picks this overload. GetUpdates(0) picks the
    // numeric form: 0 reaches std::int64_t by a standard conversion, which outranks the
    // user-defined std::string constructor that a null pointer constant could also reach.
    virtual std::vector<std::shared_ptr<ItdUpdate>> GetUpdates(const std::string& JSON) = 0;
    // Only Url is required. A null Certificate, an empty IpAddress, MaxConnections 0, an empty
    // AllowedUpdates and DropPendingUpdates false are all defaults, so under the leave-out rule
    // none of them is sent unless it is changed.
    virtual bool SetWebhook(const std::string& Url, std::shared_ptr<TtdFileToSend> Certificate = nullptr,
                            const std::string& IpAddress = {}, std::int64_t MaxConnections = 0,
                            TAllowedUpdates AllowedUpdates = TAllowedUpdates(), bool DropPendingUpdates = false) = 0;
    // DropPendingUpdates defaults to false, so only true adds the parameter.
    virtual bool DeleteWebhook(bool DropPendingUpdates = false) = 0;
    virtual std::shared_ptr<ItdWebhookInfo> GetWebhookInfo() = 0;
    // Takes no parameters: only the method name and the token go into the request.
    virtual std::shared_ptr<ItdUser> GetMe() = 0;
    // Parameter order differs between senders. Here ReplyMarkup comes before ProtectContent;
    // SendPhoto and most other senders put ProtectContent first. A caller filling arguments by
    // position must check each signature, since both are the last two arguments and a bool does
    // not convert to a reply markup.
    virtual std::shared_ptr<ItdMessage>
    SendMessage(const TtdUserLink& ChatId, const std::string& Text, TtdParseMode ParseMode = TtdParseMode::Default,
                bool DisableWebPagePreview = false, bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                bool AllowSendingWithoutReply = false, std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr,
                bool ProtectContent = false) = 0;
    // MessageId has a default and comes after DisableNotification. To name a message by position,
    // the caller must also pass DisableNotification.
    virtual std::shared_ptr<ItdMessage> ForwardMessage(const TtdUserLink& ChatId, const TtdUserLink& FromChatId,
                                                       bool DisableNotification = false, std::int64_t MessageId = 0,
                                                       bool ProtectContent = false) = 0;
    // ProtectContent comes before ReplyMarkup here, the reverse of SendMessage. Caption sits right
    // after the file, unlike SendAudio and SendVideo.
    virtual std::shared_ptr<ItdMessage> SendPhoto(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Photo,
                                                  const std::string& Caption = {},
                                                  TtdParseMode ParseMode = TtdParseMode::Default,
                                                  bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                  bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                                  std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Caption is the fifth argument, after Duration and Performer. SendAudio(chat, file, "text")
    // does not compile, because a string literal does not convert to Duration's std::int64_t.
    virtual std::shared_ptr<ItdMessage> SendAudio(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Audio,
                                                  std::int64_t Duration = 0, const std::string& Performer = {},
                                                  const std::string& Caption = {},
                                                  TtdParseMode ParseMode = TtdParseMode::Default,
                                                  bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                  bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                                  std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The only sender here taking CaptionEntities and DisableContentTypeDetection. An empty entity
    // vector is the default, so it counts as left out.
    virtual std::shared_ptr<ItdMessage>
    SendDocument(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Document, const std::string& Caption = {},
                 TtdParseMode ParseMode = TtdParseMode::Default,
                 const std::vector<std::shared_ptr<ItdMessageEntity>>& CaptionEntities = {},
                 bool DisableContentTypeDetection = false, bool DisableNotification = false,
                 std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Width and Height default to 0 along with Duration, so a video sent with only the file
    // carries no size fields. SupportsStreaming sits between ParseMode and DisableNotification.
    virtual std::shared_ptr<ItdMessage> SendVideo(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Video,
                                                  std::int64_t Duration = 0, std::int64_t Width = 0,
                                                  std::int64_t Height = 0, const std::string& Caption = {},
                                                  TtdParseMode ParseMode = TtdParseMode::Default,
                                                  bool SupportsStreaming = false, bool DisableNotification = false,
                                                  std::int64_t ReplyToMessageId = 0,
                                                  bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                                  std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Takes two files: Animation is the content and Thumb an optional thumbnail, null by default,
    // placed before Caption.
    virtual std::shared_ptr<ItdMessage>
    SendAnimation(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Animation, std::int64_t Duration = 0,
                  std::int64_t Width = 0, std::int64_t Height = 0, std::shared_ptr<TtdFileToSend> Thumb = nullptr,
                  const std::string& Caption = {}, TtdParseMode ParseMode = TtdParseMode::Default,
                  bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                  bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                  std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Same layout as SendAudio without Performer: Duration, then Caption and ParseMode.
    virtual std::shared_ptr<ItdMessage> SendVoice(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Voice,
                                                  std::int64_t Duration = 0, const std::string& Caption = {},
                                                  TtdParseMode ParseMode = TtdParseMode::Default,
                                                  bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                  bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                                  std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Has no caption parameters. Length follows Duration; both default to 0.
    virtual std::shared_ptr<ItdMessage>
    SendVideoNote(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> VideoNote, std::int64_t Duration = 0,
                  std::int64_t Length = 0, bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                  bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                  std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Like SendMessage, ends with ReplyMarkup and then ProtectContent, not the reverse order of
    // the other media senders.
    virtual std::shared_ptr<ItdMessage>
    SendLocation(const TtdUserLink& ChatId, std::shared_ptr<ItdLocation> Location, bool DisableNotification = false,
                 std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false,
                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr, bool ProtectContent = false) = 0;
    // Takes the venue and its location as two separate records. Both are required; they precede
    // the flags.
    virtual std::shared_ptr<ItdMessage> SendVenue(const TtdUserLink& ChatId, std::shared_ptr<ItdVenue> Venue,
                                                  std::shared_ptr<ItdLocation> Location,
                                                  bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                  bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                                  std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Differs from SendVenue only in having no separate Location argument. Everything after Venue
    // has the same order.
    virtual std::shared_ptr<ItdMessage> SendVenue2(const TtdUserLink& ChatId, std::shared_ptr<ItdVenue> Venue,
                                                   bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                   bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                                   std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The contact record carries the person's data; the flags follow in the usual order, with
    // ProtectContent before ReplyMarkup.
    virtual std::shared_ptr<ItdMessage> SendContact(const TtdUserLink& ChatId, std::shared_ptr<ItdContact> Contact,
                                                    bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                    bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                                    std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // IsAnonymous defaults to true, unlike the other Booleans here. So false is the value that
    // counts as set. CloseDate defaults to an empty TDateTime, and Type defaults to qtRegular.
    virtual std::shared_ptr<ItdMessage>
    SendPoll(const TtdUserLink& ChatId, const std::string& Question, const std::vector<std::string>& Options,
             bool IsAnonymous = true, TtdQuizType Type = TtdQuizType::qtRegular, bool AllowsMultipleAnswers = false,
             std::int64_t CorrectOptionId = 0, const std::string& Explanation = {},
             TtdParseMode ExplanationParseMode = TtdParseMode::Default, std::int64_t OpenPeriod = 0,
             TDateTime CloseDate = TDateTime(), bool IsClosed = false, bool DisableNotification = false,
             std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false, bool ProtectContent = false,
             std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Emoji defaults to etDado, so a dice call with only the chat uses that emoji.
    virtual std::shared_ptr<ItdMessage> SendDice(const TtdUserLink& ChatId, TtdEmojiType Emoji = TtdEmojiType::etDado,
                                                 bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                 bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Both arguments are required. The answer is read as a Boolean, so failure and a false reply
    // both give false.
    virtual bool SendChatAction(const TtdUserLink& ChatId, TtdSendChatAction Action) = 0;
    // Gives one record per object in the reply's array, in order. On failure the vector is empty,
    // so its size cannot be assumed to match Media's.
    virtual std::vector<std::shared_ptr<ItdMessage>>
    sendMediaGroup(const TtdUserLink& ChatId, const std::vector<std::shared_ptr<TtdInputMedia>>& Media,
                   bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                   bool AllowSendingWithoutReply = false, bool ProtectContent = false) = 0;
    // Offset has no default while Limit defaults to 100, so the offset must always be given.
    virtual std::shared_ptr<ItdUserProfilePhotos> GetUserProfilePhotos(const TtdUserLink& UserId, std::int64_t Offset,
                                                                       std::int64_t Limit = 100) = 0;
    // The record's file path is what GetFileUrl turns into a download address.
    virtual std::shared_ptr<ItdFile> GetFile(const std::string& FileId) = 0;
    // UntilDate defaults to an empty TDateTime. RevokeMessages is last and false by default.
    virtual bool banChatMember(const TtdUserLink& ChatId, std::int64_t UserId, TDateTime UntilDate = TDateTime(),
                               bool RevokeMessages = false) = 0;
    // OnlyIfBanned defaults to false, so by default the parameter is not sent.
    virtual bool UnbanChatMember(const TtdUserLink& ChatId, std::int64_t UserId, bool OnlyIfBanned = false) = 0;
    virtual bool LeaveChat(const TtdUserLink& ChatId) = 0;
    virtual std::shared_ptr<ItdChat> GetChat(const TtdUserLink& ChatId) = 0;
    // One chat member record per administrator in the reply's array. An empty vector is also the
    // failure result.
    virtual std::vector<std::shared_ptr<ItdChatMember>> GetChatAdministrators(const TtdUserLink& ChatId) = 0;
    // The reply is read as a number. 0 is also the failure result, so a failed request cannot be
    // told from a zero answer by the value alone.
    virtual std::int64_t GetChatMemberCount(const TtdUserLink& ChatId) = 0;
    // UserId is a plain std::int64_t here, while ChatId is a TtdUserLink.
    virtual std::shared_ptr<ItdChatMember> GetChatMember(const TtdUserLink& ChatId, std::int64_t UserId) = 0;
    // Text is required though it may be empty. ShowAlert, Url and CacheTime follow with their
    // defaults.
    virtual bool AnswerCallbackQuery(const std::string& CallbackQueryId, const std::string& Text,
                                     bool ShowAlert = false, const std::string& Url = {},
                                     std::int64_t CacheTime = 0) = 0;
    // Takes TtdBotCommand records to write, while GetMyCommands reads ItdBotCommand records back.
    // scope and language_code default the same way in all three command operations.
    virtual bool SetMyCommands(const std::vector<std::shared_ptr<TtdBotCommand>>& Command,
                               TtdBotCommandScope scope = TtdBotCommandScope::BotCommandScopeDefault,
                               const std::string& language_code = {}) = 0;
    // Reads the reply array into ItdBotCommand records through GetArrayFromMethod. An empty vector
    // also means failure.
    virtual std::vector<std::shared_ptr<ItdBotCommand>>
    GetMyCommands(TtdBotCommandScope scope = TtdBotCommandScope::BotCommandScopeDefault,
                  const std::string& language_code = {}) = 0;
    // With both defaults, only the method name is sent.
    virtual bool DeleteMyCommands(TtdBotCommandScope scope = TtdBotCommandScope::BotCommandScopeDefault,
                                  const std::string& language_code = {}) = 0;
    // No parameters; the answer is read as a Boolean.
    virtual bool LogOut() = 0;
    // No parameters; false also stands for a failed request.
    virtual bool Close() = 0;
    // The chat form of an edit: it needs both ChatId and MessageId, and its reply is read into a
    // message record.
    virtual std::shared_ptr<ItdMessage> EditMessageText(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                        const std::string& Text,
                                                        TtdParseMode ParseMode = TtdParseMode::Default,
                                                        bool DisableWebPagePreview = false,
                                                        std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The inline form takes the inline message id in place of chat and message. Its success reply
    // is not a JSON object, so ReadRecord gives a record without data even when the edit worked.
    virtual std::shared_ptr<ItdMessage> EditMessageText(const std::string& InlineMessageId, const std::string& Text,
                                                        TtdParseMode ParseMode = TtdParseMode::Default,
                                                        bool DisableWebPagePreview = false,
                                                        std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Unlike EditMessageText, the caption edit is read as a Boolean, not as a message record.
    virtual bool EditMessageCaption(const TtdUserLink& ChatId, std::int64_t MessageId, const std::string& Caption,
                                    TtdParseMode ParseMode = TtdParseMode::Default,
                                    std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The inline caption edit, also read as a Boolean.
    virtual bool EditMessageCaption(const std::string& InlineMessageId, const std::string& Caption,
                                    TtdParseMode ParseMode = TtdParseMode::Default,
                                    std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Media carries the new content. The reply is read into a message record, as for the text
    // edit.
    virtual std::shared_ptr<ItdMessage> EditMessageMedia(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                         std::shared_ptr<TtdInputMedia> Media,
                                                         std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The inline media edit. Its non-object success reply again yields a record without data.
    virtual std::shared_ptr<ItdMessage> EditMessageMedia(const std::string& InlineMessageId,
                                                         std::shared_ptr<TtdInputMedia> Media,
                                                         std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The Location record supplies the new position. The result is a Boolean.
    virtual bool editMessageLiveLocation(const TtdUserLink& ChatId, std::int64_t MessageId,
                                         std::shared_ptr<ItdLocation> Location,
                                         std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The inline form of the live location edit, with the same Location record.
    virtual bool editMessageLiveLocation(const std::string& InlineMessageId, std::shared_ptr<ItdLocation> Location,
                                         std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Takes no location, only the message and an optional markup.
    virtual bool stopMessageLiveLocation(const TtdUserLink& ChatId, std::int64_t MessageId,
                                         std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The inline form of stopping a live location.
    virtual bool stopMessageLiveLocation(const std::string& InlineMessageId,
                                         std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // A null ReplyMarkup is the default here, so the call can be made with only chat and message.
    virtual std::shared_ptr<ItdMessage> EditMessageReplyMarkup(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                               std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The inline form. Its reply is read into a message record, which has no data on an inline
    // success.
    virtual std::shared_ptr<ItdMessage> EditMessageReplyMarkup(const std::string& InlineMessageId,
                                                               std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // Both arguments are required; the answer is a Boolean.
    virtual bool DeleteMessage(const TtdUserLink& ChatId, std::int64_t MessageId) = 0;
    // Everything after ChatId is optional: Name, an empty ExpireDate, MemberLimit 0 and
    // CreatesJoinRequest false.
    virtual std::shared_ptr<ItdChatInviteLink>
    createChatInviteLink(const TtdUserLink& ChatId, const std::string& Name = {}, TDateTime ExpireDate = TDateTime(),
                         std::int64_t MemberLimit = 0, bool CreatesJoinRequest = false) = 0;
    // ExpireDate is required here and comes before InviteLink, unlike createChatInviteLink where
    // it is optional and follows Name.
    virtual std::shared_ptr<ItdChatInviteLink>
    editChatInviteLink(const TtdUserLink& ChatId, TDateTime ExpireDate, const std::string& InviteLink,
                       const std::string& Name = {}, std::int64_t MemberLimit = 0, bool CreatesJoinRequest = false) = 0;
    // The revoked link comes back as an invite link record.
    virtual std::shared_ptr<ItdChatInviteLink> revokeChatInviteLink(const TtdUserLink& ChatId,
                                                                    const std::string& InviteLink) = 0;
    // UserId is a TtdUserLink here, where the member operations take a std::int64_t.
    virtual bool approveChatJoinRequest(const TtdUserLink& ChatId, const TtdUserLink& UserId) = 0;
    // Same argument types as approveChatJoinRequest.
    virtual bool declineChatJoinRequest(const TtdUserLink& ChatId, const TtdUserLink& UserId) = 0;
    // Results are written as the method's array parameter. CacheTime, IsPersonal and the three
    // texts are optional.
    virtual bool AnswerInlineQuery(const std::string& InlineQueryId,
                                   const std::vector<std::shared_ptr<TtdInlineQueryResult>>& Results,
                                   std::int64_t CacheTime = 0, bool IsPersonal = false,
                                   const std::string& NextOffset = {}, const std::string& SwitchPmText = {},
                                   const std::string& SwitchPmParameter = {}) = 0;
    // ChatId is a plain std::int64_t here, not a TtdUserLink. SuggestedTipAmounts holds
    // std::int32_t values, while MaxTipAmount is std::int64_t. The eight required arguments come
    // first.
    virtual std::shared_ptr<ItdMessage>
    SendInvoice(std::int64_t ChatId, const std::string& Title, const std::string& Description,
                const std::string& Payload, const std::string& ProviderToken, const std::string& StartParameter,
                const std::string& Currency, const std::vector<std::shared_ptr<TtdLabeledPrice>>& Prices,
                std::int64_t MaxTipAmount = 0, const std::vector<std::int32_t>& SuggestedTipAmounts = {},
                const std::string& ProviderData = {}, const std::string& PhotoUrl = {}, std::int64_t PhotoSize = 0,
                std::int64_t PhotoWidth = 0, std::int64_t PhotoHeight = 0, bool NeedName = false,
                bool NeedPhoneNumber = false, bool NeedEmail = false, bool NeedShippingAddress = false,
                bool SendPhoneNumberToProvider = false, bool SendEmailToProvider = false, bool IsFlexible = false,
                bool DisableNotification = false, std::int64_t ReplyToMessageId = 0, bool ProtectContent = false,
                std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The success form of the shipping answer: it sends the options to offer.
    virtual bool AnswerShippingQueryGood(const std::string& ShippingQueryId,
                                         const std::vector<std::shared_ptr<ItdShippingOption>>& ShippingOptions) = 0;
    // The failure form: it sends the error text in place of options.
    virtual bool AnswerShippingQueryBad(const std::string& ShippingQueryId, const std::string& ErrorMessage) = 0;
    // The success form of the pre-checkout answer: the query id alone.
    virtual bool AnswerPreCheckoutQueryGood(const std::string& PreCheckoutQueryId) = 0;
    // The failure form: the query id with the error text.
    virtual bool AnswerPreCheckoutQueryBad(const std::string& PreCheckoutQueryId, const std::string& ErrorMessage) = 0;
    // Combines both forms through OK. ErrorMessage is optional and defaults to empty.
    virtual bool AnswerPreCheckoutQuery(const std::string& PreCheckoutQueryId, bool OK,
                                        const std::string& ErrorMessage = {}) = 0;
    // Errors are any objects that can write themselves as JSON.
    virtual bool SetPassportDataErrors(std::int64_t UserId,
                                       const std::vector<std::shared_ptr<IJsonWritable>>& Errors) = 0;
    // ChatId is a std::int64_t. There is no AllowSendingWithoutReply, unlike most senders.
    virtual std::shared_ptr<ItdMessage> SendGame(std::int64_t ChatId, const std::string& GameShortName,
                                                 bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                 bool ProtectContent = false,
                                                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The inline form: the fifth argument is the inline message id as text.
    virtual std::shared_ptr<ItdMessage> SetGameScore(std::int64_t UserId, std::int64_t Score, bool Force,
                                                     bool DisableEditMessage, const std::string& InlineMessageId) = 0;
    // The chat form: the fifth and sixth arguments are the chat and message ids. Overloads are
    // chosen by count and type, so five arguments always pick the inline form.
    virtual std::shared_ptr<ItdMessage> SetGameScore(std::int64_t UserId, std::int64_t Score, bool Force,
                                                     bool DisableEditMessage, std::int64_t ChatId,
                                                     std::int64_t MessageId) = 0;
    // The inline form puts UserId first.
    virtual std::vector<std::shared_ptr<ItdGameHighScore>> GetGameHighScores(std::int64_t UserId,
                                                                             const std::string& InlineMessageId) = 0;
    // The chat form puts ChatId first and UserId second, so swapping forms changes what the first
    // number means.
    virtual std::vector<std::shared_ptr<ItdGameHighScore>> GetGameHighScores(std::int64_t ChatId, std::int64_t UserId,
                                                                             std::int64_t MessageId) = 0;
    virtual bool DeleteChatPhoto(const TtdUserLink& ChatId) = 0;
    // The reply is read as text, so a failed request gives "".
    virtual std::string ExportChatInviteLink(const TtdUserLink& ChatId) = 0;
    // DisableNotification is the only optional argument.
    virtual bool PinChatMessage(const TtdUserLink& ChatId, std::int64_t MessageId,
                                bool DisableNotification = false) = 0;
    virtual bool SetChatDescription(const TtdUserLink& ChatId, const std::string& Description) = 0;
    virtual bool SetChatPhoto(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Photo) = 0;
    virtual bool SetChatTitle(const TtdUserLink& ChatId, const std::string& Title) = 0;
    // MessageId defaults to 0, so under the leave-out rule a call with only the chat sends no
    // message id.
    virtual bool UnPinChatMessage(const TtdUserLink& ChatId, std::int64_t MessageId = 0) = 0;
    virtual bool UnPinAllChatMessages(const TtdUserLink& ChatId) = 0;
    // The reply is read as a number. 0 also stands for failure.
    virtual std::int64_t CopyMessage(const TtdUserLink& ChatId, const TtdUserLink& FromChatId, std::int64_t MessageId,
                                     const std::string& Caption = {}, TtdParseMode ParseMode = TtdParseMode::Default,
                                     const std::vector<std::shared_ptr<ItdMessageEntity>>& CaptionEntities = {},
                                     bool DisableWebPagePreview = false, bool DisableNotification = false,
                                     std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false,
                                     bool ProtectContent = false,
                                     std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // SenderChatId is a std::int64_t, while ChatId is a TtdUserLink.
    virtual bool banChatSenderChat(const TtdUserLink& ChatId, std::int64_t SenderChatId) = 0;
    virtual bool unbanChatSenderChat(const TtdUserLink& ChatId, std::int64_t SenderChatId) = 0;
    // All four Can flags default to false, so under the leave-out rule only flags set to true are
    // sent.
    virtual bool RestrictChatMember(const TtdUserLink& ChatId, std::int64_t UserId, TDateTime UntilDate = TDateTime(),
                                    bool CanSendMessages = false, bool CanSendMediaMessages = false,
                                    bool CanSendOtherMessages = false, bool CanAddWebPagePreviews = false) = 0;
    // Eleven Boolean flags, all false by default. Positional calls must count carefully, since any
    // Boolean fits any slot.
    virtual bool PromoteChatMember(const TtdUserLink& ChatId, std::int64_t UserId, bool IsAnonymous = false,
                                   bool CanManageChat = false, bool CanPostMessages = false,
                                   bool CanEditMessages = false, bool CanDeleteMessages = false,
                                   bool CanManageVoiceChats = false, bool CanRestrictMembers = false,
                                   bool CanPromoteMembers = false, bool CanChangeInfo = false,
                                   bool CanInviteUsers = false, bool CanPinMessages = false) = 0;
    // Has no AllowSendingWithoutReply or ProtectContent, unlike the other senders.
    virtual std::shared_ptr<ItdMessage> SendSticker(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Sticker,
                                                    bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                                    std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) = 0;
    // The set is named by text only.
    virtual std::shared_ptr<ItdStickerSet> getStickerSet(const std::string& Name) = 0;
    // The uploaded file comes back as a file record.
    virtual std::shared_ptr<ItdFile> uploadStickerFile(std::int64_t UserId,
                                                       std::shared_ptr<TtdFileToSend> PngSticker) = 0;
    // Three optional sticker files, PNG, TGS and WEBM, each null by default, precede Emojis.
    virtual bool createNewStickerSet(std::int64_t UserId, const std::string& Name = {}, const std::string& Title = {},
                                     std::shared_ptr<TtdFileToSend> PngSticker = nullptr,
                                     std::shared_ptr<TtdFileToSend> TgsSticker = nullptr,
                                     std::shared_ptr<TtdFileToSend> WebmSticker = nullptr,
                                     const std::string& Emojis = {}, bool ContainsMasks = false,
                                     std::shared_ptr<ItdMaskPosition> MaskPosition = nullptr) = 0;
    // Same file trio as createNewStickerSet, but with no Title or ContainsMasks.
    virtual bool addStickerToSet(std::int64_t UserId, const std::string& Name = {},
                                 std::shared_ptr<TtdFileToSend> PngSticker = nullptr,
                                 std::shared_ptr<TtdFileToSend> TgsSticker = nullptr,
                                 std::shared_ptr<TtdFileToSend> WebmSticker = nullptr, const std::string& Emojis = {},
                                 std::shared_ptr<ItdMaskPosition> MaskPosition = nullptr) = 0;
    // The sticker is named by its file id text; Position is required.
    virtual bool setStickerPositionInSet(const std::string& Sticker, std::int64_t Position) = 0;
    // Sticker defaults to empty text.
    virtual bool deleteStickerFromSet(const std::string& Sticker = {}) = 0;
    virtual bool setChatStickerSet(const TtdUserLink& ChatId, const std::string& StickerSetName) = 0;
    virtual bool deleteChatStickerSet(const TtdUserLink& ChatId) = 0;
    // Thumb is optional text, placed after UserId.
    virtual bool setStickerSetThumb(const std::string& Name, std::int64_t UserId, const std::string& Thumb = {}) = 0;
};

// Implements ITelegramBot on top of the component base. The interface pointer and the component
// pointer reach the same object through different base subobjects.
class TTelegramBot : public TTelegramBotBase, public ITelegramBot {
public:
    // The default base address of requests: "https://" + the Bot API host + "/bot".
    static std::string DefaultUrlAPI();

    // explicit keeps a bare component pointer from converting implicitly into a facade.
    explicit TTelegramBot(TTelegramAbstractComponent* AOwner = nullptr);
    // Takes the token and the HTTP client at construction instead of through SetToken and
    // SetHttpCore.
    TTelegramBot(const std::string& AToken, std::shared_ptr<IcuHttpClient> ACore);
    // explicit: a std::string never converts into a TTelegramBot implicitly.
    explicit TTelegramBot(const std::string& AToken);
    // Runs before the base destructor, while the request and logger still exist.
    ~TTelegramBot() override;

    // Dest must be a TTelegramBot (anything else raises EInvalidCast and Dest is not changed). It
    // receives the token, the HTTP client (its request starts a new empty form), the logger as
    // GetLogger answers it (so both share one silent logger when none was set), the three event
    // bindings and the base address UrlAPI. Dest keeps its own request object.
    void AssignTo(TTelegramAbstractComponent* Dest) override;

    // The token also goes into every method URL and every GetFileUrl address, so any text built
    // from it is a secret too.
    std::string GetToken() override;
    void SetToken(const std::string& Value) override;
    // Needed even though the base has a GetLogger: the base one is not virtual and does not
    // override ITelegramBot's pure virtual, so without this the class would stay abstract.
    std::shared_ptr<ILogger> GetLogger() override { return TTelegramBotBase::GetLogger(); }
    // Moves the pointer through to the base setter.
    void SetLogger(std::shared_ptr<ILogger> Value) override { TTelegramBotBase::SetLogger(std::move(Value)); }
    // The client that AssignTo passes on to another facade.
    std::shared_ptr<IcuHttpClient> GetHttpCore() override;
    void SetHttpCore(std::shared_ptr<IcuHttpClient> Value) override;

    // The base address requests go to: the method URL is UrlAPI + token + "/" + method. A local
    // Bot API server or a test emulator is reached by setting it, e.g. "http://127.0.0.1:9200/bot".
    std::string GetUrlAPI() const;
    void SetUrlAPI(const std::string& AValue);
    // The base of file downloads, following UrlAPI: its final "/bot" becomes "/file/bot"
    // ("https://api.telegram.org/file/bot" by default).
    std::string GetFileUrlBase() const;
    // The download address of a file path that getFile answered. It carries the token: a secret.
    std::string GetFileUrl(const std::string& AFilePath) const;

    // Default arguments are taken from the static type used at the call. This declaration repeats
    // the interface's defaults, so calls through TTelegramBot and through ITelegramBot get the
    // same values. If one list is changed without the other, the same call would send different
    // parameters.
    std::vector<std::shared_ptr<ItdUpdate>> GetUpdates(std::int64_t Offset = 0, std::int64_t Limit = 100,
                                                       std::int64_t Timeout = 0,
                                                       TAllowedUpdates AllowedUpdates = TAllowedUpdates()) override;
    std::vector<std::shared_ptr<ItdUpdate>> GetUpdates(const std::string& JSON) override;
    bool SetWebhook(const std::string& Url, std::shared_ptr<TtdFileToSend> Certificate = nullptr,
                    const std::string& IpAddress = {}, std::int64_t MaxConnections = 0,
                    TAllowedUpdates AllowedUpdates = TAllowedUpdates(), bool DropPendingUpdates = false) override;
    bool DeleteWebhook(bool DropPendingUpdates = false) override;
    std::shared_ptr<ItdWebhookInfo> GetWebhookInfo() override;
    std::shared_ptr<ItdUser> GetMe() override;
    // Repeats the interface's order, with ReplyMarkup before ProtectContent. Its defaults must
    // stay equal to the interface's for the reason given at GetUpdates.
    std::shared_ptr<ItdMessage> SendMessage(const TtdUserLink& ChatId, const std::string& Text,
                                            TtdParseMode ParseMode = TtdParseMode::Default,
                                            bool DisableWebPagePreview = false, bool DisableNotification = false,
                                            std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false,
                                            std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr,
                                            bool ProtectContent = false) override;
    std::shared_ptr<ItdMessage> ForwardMessage(const TtdUserLink& ChatId, const TtdUserLink& FromChatId,
                                               bool DisableNotification = false, std::int64_t MessageId = 0,
                                               bool ProtectContent = false) override;
    std::shared_ptr<ItdMessage> SendPhoto(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Photo,
                                          const std::string& Caption = {},
                                          TtdParseMode ParseMode = TtdParseMode::Default,
                                          bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                          bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                          std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendAudio(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Audio,
                                          std::int64_t Duration = 0, const std::string& Performer = {},
                                          const std::string& Caption = {},
                                          TtdParseMode ParseMode = TtdParseMode::Default,
                                          bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                          bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                          std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendDocument(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Document,
                                             const std::string& Caption = {},
                                             TtdParseMode ParseMode = TtdParseMode::Default,
                                             const std::vector<std::shared_ptr<ItdMessageEntity>>& CaptionEntities = {},
                                             bool DisableContentTypeDetection = false, bool DisableNotification = false,
                                             std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false,
                                             bool ProtectContent = false,
                                             std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendVideo(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Video,
                                          std::int64_t Duration = 0, std::int64_t Width = 0, std::int64_t Height = 0,
                                          const std::string& Caption = {},
                                          TtdParseMode ParseMode = TtdParseMode::Default,
                                          bool SupportsStreaming = false, bool DisableNotification = false,
                                          std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false,
                                          bool ProtectContent = false,
                                          std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendAnimation(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Animation,
                                              std::int64_t Duration = 0, std::int64_t Width = 0,
                                              std::int64_t Height = 0, std::shared_ptr<TtdFileToSend> Thumb = nullptr,
                                              const std::string& Caption = {},
                                              TtdParseMode ParseMode = TtdParseMode::Default,
                                              bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                              bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                              std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendVoice(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Voice,
                                          std::int64_t Duration = 0, const std::string& Caption = {},
                                          TtdParseMode ParseMode = TtdParseMode::Default,
                                          bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                          bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                          std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendVideoNote(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> VideoNote,
                                              std::int64_t Duration = 0, std::int64_t Length = 0,
                                              bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                              bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                              std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendLocation(const TtdUserLink& ChatId, std::shared_ptr<ItdLocation> Location,
                                             bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                             bool AllowSendingWithoutReply = false,
                                             std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr,
                                             bool ProtectContent = false) override;
    std::shared_ptr<ItdMessage> SendVenue(const TtdUserLink& ChatId, std::shared_ptr<ItdVenue> Venue,
                                          std::shared_ptr<ItdLocation> Location, bool DisableNotification = false,
                                          std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false,
                                          bool ProtectContent = false,
                                          std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendVenue2(const TtdUserLink& ChatId, std::shared_ptr<ItdVenue> Venue,
                                           bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                           bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendContact(const TtdUserLink& ChatId, std::shared_ptr<ItdContact> Contact,
                                            bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                            bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                            std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage>
    SendPoll(const TtdUserLink& ChatId, const std::string& Question, const std::vector<std::string>& Options,
             bool IsAnonymous = true, TtdQuizType Type = TtdQuizType::qtRegular, bool AllowsMultipleAnswers = false,
             std::int64_t CorrectOptionId = 0, const std::string& Explanation = {},
             TtdParseMode ExplanationParseMode = TtdParseMode::Default, std::int64_t OpenPeriod = 0,
             TDateTime CloseDate = TDateTime(), bool IsClosed = false, bool DisableNotification = false,
             std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false, bool ProtectContent = false,
             std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SendDice(const TtdUserLink& ChatId, TtdEmojiType Emoji = TtdEmojiType::etDado,
                                         bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                         bool AllowSendingWithoutReply = false, bool ProtectContent = false,
                                         std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool SendChatAction(const TtdUserLink& ChatId, TtdSendChatAction Action) override;
    std::vector<std::shared_ptr<ItdMessage>>
    sendMediaGroup(const TtdUserLink& ChatId, const std::vector<std::shared_ptr<TtdInputMedia>>& Media,
                   bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                   bool AllowSendingWithoutReply = false, bool ProtectContent = false) override;
    std::shared_ptr<ItdUserProfilePhotos> GetUserProfilePhotos(const TtdUserLink& UserId, std::int64_t Offset,
                                                               std::int64_t Limit = 100) override;
    std::shared_ptr<ItdFile> GetFile(const std::string& FileId) override;
    // Keeps the interface's empty UntilDate default.
    bool banChatMember(const TtdUserLink& ChatId, std::int64_t UserId, TDateTime UntilDate = TDateTime(),
                       bool RevokeMessages = false) override;
    bool UnbanChatMember(const TtdUserLink& ChatId, std::int64_t UserId, bool OnlyIfBanned = false) override;
    bool LeaveChat(const TtdUserLink& ChatId) override;
    std::shared_ptr<ItdChat> GetChat(const TtdUserLink& ChatId) override;
    std::vector<std::shared_ptr<ItdChatMember>> GetChatAdministrators(const TtdUserLink& ChatId) override;
    std::int64_t GetChatMemberCount(const TtdUserLink& ChatId) override;
    std::shared_ptr<ItdChatMember> GetChatMember(const TtdUserLink& ChatId, std::int64_t UserId) override;
    bool AnswerCallbackQuery(const std::string& CallbackQueryId, const std::string& Text, bool ShowAlert = false,
                             const std::string& Url = {}, std::int64_t CacheTime = 0) override;
    bool SetMyCommands(const std::vector<std::shared_ptr<TtdBotCommand>>& Command,
                       TtdBotCommandScope scope = TtdBotCommandScope::BotCommandScopeDefault,
                       const std::string& language_code = {}) override;
    std::vector<std::shared_ptr<ItdBotCommand>>
    GetMyCommands(TtdBotCommandScope scope = TtdBotCommandScope::BotCommandScopeDefault,
                  const std::string& language_code = {}) override;
    bool DeleteMyCommands(TtdBotCommandScope scope = TtdBotCommandScope::BotCommandScopeDefault,
                          const std::string& language_code = {}) override;
    bool LogOut() override;
    bool Close() override;
    std::shared_ptr<ItdMessage> EditMessageText(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                const std::string& Text, TtdParseMode ParseMode = TtdParseMode::Default,
                                                bool DisableWebPagePreview = false,
                                                std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> EditMessageText(const std::string& InlineMessageId, const std::string& Text,
                                                TtdParseMode ParseMode = TtdParseMode::Default,
                                                bool DisableWebPagePreview = false,
                                                std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool EditMessageCaption(const TtdUserLink& ChatId, std::int64_t MessageId, const std::string& Caption,
                            TtdParseMode ParseMode = TtdParseMode::Default,
                            std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool EditMessageCaption(const std::string& InlineMessageId, const std::string& Caption,
                            TtdParseMode ParseMode = TtdParseMode::Default,
                            std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> EditMessageMedia(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                 std::shared_ptr<TtdInputMedia> Media,
                                                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> EditMessageMedia(const std::string& InlineMessageId,
                                                 std::shared_ptr<TtdInputMedia> Media,
                                                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool editMessageLiveLocation(const TtdUserLink& ChatId, std::int64_t MessageId,
                                 std::shared_ptr<ItdLocation> Location,
                                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool editMessageLiveLocation(const std::string& InlineMessageId, std::shared_ptr<ItdLocation> Location,
                                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool stopMessageLiveLocation(const TtdUserLink& ChatId, std::int64_t MessageId,
                                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool stopMessageLiveLocation(const std::string& InlineMessageId,
                                 std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> EditMessageReplyMarkup(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                       std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> EditMessageReplyMarkup(const std::string& InlineMessageId,
                                                       std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool DeleteMessage(const TtdUserLink& ChatId, std::int64_t MessageId) override;
    std::shared_ptr<ItdChatInviteLink> createChatInviteLink(const TtdUserLink& ChatId, const std::string& Name = {},
                                                            TDateTime ExpireDate = TDateTime(),
                                                            std::int64_t MemberLimit = 0,
                                                            bool CreatesJoinRequest = false) override;
    std::shared_ptr<ItdChatInviteLink> editChatInviteLink(const TtdUserLink& ChatId, TDateTime ExpireDate,
                                                          const std::string& InviteLink, const std::string& Name = {},
                                                          std::int64_t MemberLimit = 0,
                                                          bool CreatesJoinRequest = false) override;
    std::shared_ptr<ItdChatInviteLink> revokeChatInviteLink(const TtdUserLink& ChatId,
                                                            const std::string& InviteLink) override;
    bool approveChatJoinRequest(const TtdUserLink& ChatId, const TtdUserLink& UserId) override;
    bool declineChatJoinRequest(const TtdUserLink& ChatId, const TtdUserLink& UserId) override;
    bool AnswerInlineQuery(const std::string& InlineQueryId,
                           const std::vector<std::shared_ptr<TtdInlineQueryResult>>& Results,
                           std::int64_t CacheTime = 0, bool IsPersonal = false, const std::string& NextOffset = {},
                           const std::string& SwitchPmText = {}, const std::string& SwitchPmParameter = {}) override;
    std::shared_ptr<ItdMessage>
    SendInvoice(std::int64_t ChatId, const std::string& Title, const std::string& Description,
                const std::string& Payload, const std::string& ProviderToken, const std::string& StartParameter,
                const std::string& Currency, const std::vector<std::shared_ptr<TtdLabeledPrice>>& Prices,
                std::int64_t MaxTipAmount = 0, const std::vector<std::int32_t>& SuggestedTipAmounts = {},
                const std::string& ProviderData = {}, const std::string& PhotoUrl = {}, std::int64_t PhotoSize = 0,
                std::int64_t PhotoWidth = 0, std::int64_t PhotoHeight = 0, bool NeedName = false,
                bool NeedPhoneNumber = false, bool NeedEmail = false, bool NeedShippingAddress = false,
                bool SendPhoneNumberToProvider = false, bool SendEmailToProvider = false, bool IsFlexible = false,
                bool DisableNotification = false, std::int64_t ReplyToMessageId = 0, bool ProtectContent = false,
                std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool AnswerShippingQueryGood(const std::string& ShippingQueryId,
                                 const std::vector<std::shared_ptr<ItdShippingOption>>& ShippingOptions) override;
    bool AnswerShippingQueryBad(const std::string& ShippingQueryId, const std::string& ErrorMessage) override;
    bool AnswerPreCheckoutQueryGood(const std::string& PreCheckoutQueryId) override;
    bool AnswerPreCheckoutQueryBad(const std::string& PreCheckoutQueryId, const std::string& ErrorMessage) override;
    bool AnswerPreCheckoutQuery(const std::string& PreCheckoutQueryId, bool OK,
                                const std::string& ErrorMessage = {}) override;
    bool SetPassportDataErrors(std::int64_t UserId, const std::vector<std::shared_ptr<IJsonWritable>>& Errors) override;
    std::shared_ptr<ItdMessage> SendGame(std::int64_t ChatId, const std::string& GameShortName,
                                         bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                         bool ProtectContent = false,
                                         std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdMessage> SetGameScore(std::int64_t UserId, std::int64_t Score, bool Force,
                                             bool DisableEditMessage, const std::string& InlineMessageId) override;
    std::shared_ptr<ItdMessage> SetGameScore(std::int64_t UserId, std::int64_t Score, bool Force,
                                             bool DisableEditMessage, std::int64_t ChatId,
                                             std::int64_t MessageId) override;
    std::vector<std::shared_ptr<ItdGameHighScore>> GetGameHighScores(std::int64_t UserId,
                                                                     const std::string& InlineMessageId) override;
    std::vector<std::shared_ptr<ItdGameHighScore>> GetGameHighScores(std::int64_t ChatId, std::int64_t UserId,
                                                                     std::int64_t MessageId) override;
    bool DeleteChatPhoto(const TtdUserLink& ChatId) override;
    std::string ExportChatInviteLink(const TtdUserLink& ChatId) override;
    bool PinChatMessage(const TtdUserLink& ChatId, std::int64_t MessageId, bool DisableNotification = false) override;
    bool SetChatDescription(const TtdUserLink& ChatId, const std::string& Description) override;
    bool SetChatPhoto(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Photo) override;
    bool SetChatTitle(const TtdUserLink& ChatId, const std::string& Title) override;
    bool UnPinChatMessage(const TtdUserLink& ChatId, std::int64_t MessageId = 0) override;
    bool UnPinAllChatMessages(const TtdUserLink& ChatId) override;
    std::int64_t CopyMessage(const TtdUserLink& ChatId, const TtdUserLink& FromChatId, std::int64_t MessageId,
                             const std::string& Caption = {}, TtdParseMode ParseMode = TtdParseMode::Default,
                             const std::vector<std::shared_ptr<ItdMessageEntity>>& CaptionEntities = {},
                             bool DisableWebPagePreview = false, bool DisableNotification = false,
                             std::int64_t ReplyToMessageId = 0, bool AllowSendingWithoutReply = false,
                             bool ProtectContent = false, std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    bool banChatSenderChat(const TtdUserLink& ChatId, std::int64_t SenderChatId) override;
    bool unbanChatSenderChat(const TtdUserLink& ChatId, std::int64_t SenderChatId) override;
    // The four permission flags and their false defaults match the interface declaration.
    bool RestrictChatMember(const TtdUserLink& ChatId, std::int64_t UserId, TDateTime UntilDate = TDateTime(),
                            bool CanSendMessages = false, bool CanSendMediaMessages = false,
                            bool CanSendOtherMessages = false, bool CanAddWebPagePreviews = false) override;
    bool PromoteChatMember(const TtdUserLink& ChatId, std::int64_t UserId, bool IsAnonymous = false,
                           bool CanManageChat = false, bool CanPostMessages = false, bool CanEditMessages = false,
                           bool CanDeleteMessages = false, bool CanManageVoiceChats = false,
                           bool CanRestrictMembers = false, bool CanPromoteMembers = false, bool CanChangeInfo = false,
                           bool CanInviteUsers = false, bool CanPinMessages = false) override;
    std::shared_ptr<ItdMessage> SendSticker(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Sticker,
                                            bool DisableNotification = false, std::int64_t ReplyToMessageId = 0,
                                            std::shared_ptr<IReplyMarkup> ReplyMarkup = nullptr) override;
    std::shared_ptr<ItdStickerSet> getStickerSet(const std::string& Name) override;
    std::shared_ptr<ItdFile> uploadStickerFile(std::int64_t UserId, std::shared_ptr<TtdFileToSend> PngSticker) override;
    bool createNewStickerSet(std::int64_t UserId, const std::string& Name = {}, const std::string& Title = {},
                             std::shared_ptr<TtdFileToSend> PngSticker = nullptr,
                             std::shared_ptr<TtdFileToSend> TgsSticker = nullptr,
                             std::shared_ptr<TtdFileToSend> WebmSticker = nullptr, const std::string& Emojis = {},
                             bool ContainsMasks = false,
                             std::shared_ptr<ItdMaskPosition> MaskPosition = nullptr) override;
    bool addStickerToSet(std::int64_t UserId, const std::string& Name = {},
                         std::shared_ptr<TtdFileToSend> PngSticker = nullptr,
                         std::shared_ptr<TtdFileToSend> TgsSticker = nullptr,
                         std::shared_ptr<TtdFileToSend> WebmSticker = nullptr, const std::string& Emojis = {},
                         std::shared_ptr<ItdMaskPosition> MaskPosition = nullptr) override;
    bool setStickerPositionInSet(const std::string& Sticker, std::int64_t Position) override;
    bool deleteStickerFromSet(const std::string& Sticker = {}) override;
    bool setChatStickerSet(const TtdUserLink& ChatId, const std::string& StickerSetName) override;
    bool deleteChatStickerSet(const TtdUserLink& ChatId) override;
    bool setStickerSetThumb(const std::string& Name, std::int64_t UserId, const std::string& Thumb = {}) override;

protected:
    // The base's request, then the default base address.
    void DoInitApiCore() override;

private:
    // Runs one operation under the lock between Enter and Leave on the logger (Leave only when
    // the body returns normally).
    template <class F> auto Operation(const char* ALabel, F&& ABody);

    // Read by GetToken and used in each method URL. AssignTo copies it to the destination.
    std::string FToken;
};

// ---------------------------------------------------------------------------------------------

template <class I>
std::vector<std::shared_ptr<I>> TTelegramBotBase::GetArrayFromMethod(const TBaseJsonClass& TdClass,
                                                                     const std::string& AValue)
{
    if (!std::dynamic_pointer_cast<I>(TdClass.CreateFromNode(nullptr))) {
        // GetLogger can answer none while the component is destroyed. The report is then skipped
        // rather than made through a null pointer.
        if (const auto logger = GetLogger())
            logger->Fatal("GetArrayFromMethod: unsupported interface for " + TdClass.Name);
        // Returned before parsing: for an unsupported class, the reply text is ignored.
        return {};
    }
    // EInvalidCast from a non-array value is not caught here. It passes to the caller of
    // GetArrayFromMethod.
    const TJsonNode array = GetJSONArrayFromMethod(AValue);
    // Empty, unparsable and null replies all end here with an empty vector, the same as a failed
    // request.
    if (!array)
        return {};
    // TdClass is passed again, so each element is built by the same class that passed the probe
    // above.
    return TBaseJson::ArrayFromNode<I>(TdClass, array);
}

// Static: it uses no member. T must be constructible from a TJsonNode, both from an empty one and
// from a shared const TJson.
template <class T, class I> std::shared_ptr<I> TTelegramBotBase::ReadRecord(const std::string& AReply)
{
    // A failed parse is expected as a false result, tested on the next line. Bad text then leads
    // to a record without data rather than leaving this function.
    auto parsed = tdjson::TryParse(AReply);
    // For example, a reply "true" parses to a Boolean and "[1]" to an array. Neither is an object,
    // so both give T(TJsonNode()).
    if (!parsed || !parsed->is_object())
        return std::make_shared<T>(TJsonNode());
    // The parsed value is moved, not copied, into a new const TJson. The record then shares
    // ownership of that tree through the node.
    return std::make_shared<T>(std::make_shared<const TJson>(std::move(*parsed)));
}
