/*
 * Wraps the Telegram Bot API in one facade. TTelegramBotBase holds the request core, the logger
 * and three event handlers behind a recursive mutex, and TTelegramBot adds the token, the API
 * address and one method per API call. Almost every call goes through Operation, which takes the
 * lock, brackets the body with logger traces, and lets a lambda name the method, add parameters to
 * the single shared request, execute it and turn the reply into a record, an array, a Boolean or a
 * scalar. Parameters follow one pattern: a value, the default it is compared with, and a required
 * flag. The helpers in the unnamed namespace hold the shared option tail, markup and parse-mode
 * conversion, and file records tied to this facade's download base.
 */
#include "TTelegram.Bot.Impl.h"

#include "TTelegram.Errors.h"
#include "TTelegram.Types.Impl.h"
#include "TTelegram.Utils.Json.h"

#include <typeinfo>

namespace {

// Whether a parameter must be given: a required one left at its default is refused ("Dados
// obrigatórios não atribuídos"); an optional one at its default is left out of the request.
constexpr bool kRequired = true;
// Every AddParameter call below passes one of these two as its last argument, after the value and
// the default it is compared with.
constexpr bool kOptional = false;

// The empty values the common pattern gives as defaults.
const TtdUserLink kNoChat;
// The default for text parameters, so an empty string counts as not given. A required text left
// empty is refused, and an optional one is left out of the request.
const std::string kNoText;
// The default for numeric identifiers and counts. A required id of 0, such as user_id, is refused,
// and an optional 0, such as reply_to_message_id, is dropped.
constexpr std::int64_t kZero = 0;
// The default for reply_markup. A null markup pointer compares equal to it, so no keyboard field
// is written.
constexpr const IJsonWritable* kNoObject = nullptr;
// A default-constructed date. Date parameters equal to it, such as an unset until_date or
// close_date, are left out.
const TDateTime kNoDate;

// Gives the request the markup as a raw IJsonWritable without touching its ownership. The caller's
// shared_ptr parameter lives until the Operation body has executed the request, so the pointer
// stays valid while it is used. A null markup gives nullptr, equal to kNoObject.
const IJsonWritable* Markup(const std::shared_ptr<IReplyMarkup>& AMarkup)
{
    return AMarkup.get();
}

// The options every send operation ends with, in this order.
void SendOptions(ItdRequestAPI& ARequest, bool ADisableNotification, std::int64_t AReplyToMessageId,
                 bool AAllowSendingWithoutReply, bool AProtectContent, const std::shared_ptr<IReplyMarkup>& AReplyMarkup)
{
    // All five options are optional and are dropped at their defaults of false, zero or no markup.
    // Every caller here calls this after its own method-specific parameters, so the request always
    // ends with reply_markup.
    ARequest.AddParameter("disable_notification", ADisableNotification, false, kOptional)
        .AddParameter("reply_to_message_id", AReplyToMessageId, kZero, kOptional)
        .AddParameter("allow_sending_without_reply", AAllowSendingWithoutReply, false, kOptional)
        .AddParameter("protect_content", AProtectContent, false, kOptional)
        .AddParameter("reply_markup", Markup(AReplyMarkup), kNoObject, kOptional);
}

// Callers compare this text with kNoText, so parse_mode is sent only when the helper gives a
// non-empty name.
std::string ParseModeText(TtdParseMode AValue)
{
    return TtdParseModeHelper::ToString(AValue);
}

// Inline message identifiers and the query identifiers of the Good and Bad answers travel through
// the chat-link overload: the text as a user name, so an empty one reads "0" and is refused.
TtdUserLink AsLink(const std::string& AId)
{
    return TtdUserLink::FromUserName(AId);
}

// A mask position as its JSON object; "null" (the default) without one.
std::string MaskPositionText(const std::shared_ptr<ItdMaskPosition>& AValue)
{
    // A null mask position, or one that is not a TBaseJson, reaches ObjectToJString as a null
    // pointer. Callers use "null" as the default, so such a position leaves mask_position out.
    return TJsonUtils::ObjectToJString(dynamic_cast<const TBaseJson*>(AValue.get()));
}

// An edit of a chat message answers the edited message, an edit of an inline message answers
// true: either means the edit was made.
bool EditDone(const std::string& AReply)
{
    // TryParse yields nothing on text that is not JSON, so an unreadable reply counts as an edit
    // not made.
    const auto parsed = tdjson::TryParse(AReply);
    // Example: a reply {"message_id":7,...} is an object and gives true, and a bare true gives
    // true. A false, a number or a string gives false.
    return parsed && (parsed->is_object() || (parsed->is_boolean() && parsed->get<bool>()));
}

// The file record of getFile and uploadStickerFile: its download address is built on the base of
// the facade that fetched it, so a local Bot API server serves the download too.
class TtdFileOfBot final : public TtdFile {
public:
    // ANode may be empty when the reply was not a JSON object (see ReadFile). The base is still
    // built on it, and the download base is kept beside it.
    TtdFileOfBot(TJsonNode ANode, std::string AFileUrlBase)
        : TtdFile(std::move(ANode)), FFileUrlBase(std::move(AFileUrlBase))
    {
    }
    std::string GetFileUrl(const std::string& AToken) const override
    {
        return FFileUrlBase + AToken + "/" + FilePath();
    }

private:
    // Copied when the record is made, so a later change of the facade's API address does not move
    // downloads of records already handed out.
    std::string FFileUrlBase;
};

// Always returns a record, even when the reply fails to parse or is not an object. In that case
// the record is built on an empty node, so callers never get null from GetFile or
// uploadStickerFile.
std::shared_ptr<ItdFile> ReadFile(const std::string& AReply, const std::string& AFileUrlBase)
{
    auto parsed = tdjson::TryParse(AReply);
    TJsonNode node;
    if (parsed && parsed->is_object())
        node = std::make_shared<const TJson>(std::move(*parsed));
    return std::make_shared<TtdFileOfBot>(std::move(node), AFileUrlBase);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TTelegramBotBase

TTelegramBotBase::TTelegramBotBase(TTelegramAbstractComponent* AOwner) : TTelegramAbstractComponent(AOwner)
{
}

// Set before anything else so that GetLogger, if a hook reaches it during teardown, returns null
// instead of building a fresh logger.
TTelegramBotBase::~TTelegramBotBase()
{
    FDestroying = true;
}

// Always throws, because the base has nothing it can copy. The message names the dynamic type of
// this object and of the destination, and writes "nil" for a null destination.
void TTelegramBotBase::AssignTo(TTelegramAbstractComponent* Dest)
{
    const std::string target = Dest ? tdjson::DemangledName(typeid(*Dest).name()) : std::string("nil");
    throw EInvalidCast("Cannot assign a " + tdjson::DemangledName(typeid(*this).name()) + " to a " + target);
}

// Builds an empty logger lazily on first use, under the lock. The result is therefore non-null in
// every case except while the facade is being destroyed.
std::shared_ptr<ILogger> TTelegramBotBase::GetLogger()
{
    // Once destruction has begun, the lock and the lazy creation are both skipped.
    if (FDestroying)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (!FLog)
        FLog = std::make_shared<TLogEmpty>();
    return FLog;
}

// Null is accepted. The next GetLogger then replaces it with an empty logger.
void TTelegramBotBase::SetLogger(std::shared_ptr<ILogger> Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FLog = std::move(Value);
}

// Returns a copy taken under the lock. A hook can then call the handler after the lock is gone,
// even if another thread replaces the handler at the same moment.
TtdOnReceiveRawData TTelegramBotBase::GetOnReceiveRawData() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FOnRawData;
}

void TTelegramBotBase::SetOnReceiveRawData(TtdOnReceiveRawData Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FOnRawData = std::move(Value);
}

// A copy under the lock, for the same reason as GetOnReceiveRawData.
TtdOnSendData TTelegramBotBase::GetOnSendData() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FOnSendData;
}

void TTelegramBotBase::SetOnSendData(TtdOnSendData Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FOnSendData = std::move(Value);
}

// A copy under the lock, for the same reason as GetOnReceiveRawData.
TtdOnDisconect TTelegramBotBase::GetOnDisconect() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FOnDisconect;
}

void TTelegramBotBase::SetOnDisconect(TtdOnDisconect Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FOnDisconect = std::move(Value);
}

// Builds a fresh request core and wires its hooks back to this facade. Each hook fetches the
// current handler through its getter when it fires, so handlers set after this call still take
// effect. The logger source likewise calls GetLogger each time.
void TTelegramBotBase::DoInitApiCore()
{
    // Replaces any earlier request, so the token, URL and HTTP core set on the old one are lost.
    // Settings must be applied after this call, which is what TTelegramBot's DoInitApiCore and its
    // constructors do.
    FRequest = std::make_shared<TtdCoreApi>();
    // The hooks capture this. They live in FRequest, which the facade owns, so they are dropped
    // together with it.
    const TtdStandardHooks::LoggerSource logger = [this] { return GetLogger(); };
    // An error reported by the request goes to the error hook together with the logger source. The
    // callback raises OnDisconect with the error code when a handler is set.
    FRequest->SetOnError(TtdStandardHooks::ErrorHook(logger, [this](const std::string& AErrorCode) {
        if (const auto event = GetOnDisconect())
            event(this, AErrorCode);
    }));
    // Each raw reply is passed to OnReceiveRawData, if set, with this facade as the sender.
    FRequest->SetOnReceive(TtdStandardHooks::ReceiveHook([this](const std::string& AData) {
        if (const auto event = GetOnReceiveRawData())
            event(this, AData);
    }));
    // Each outgoing call is passed to OnSendData with its address and data. The address contains
    // the token.
    FRequest->SetOnSend(TtdStandardHooks::SendHook([this](const std::string& AUrl, const std::string& AData) {
        if (const auto event = GetOnSendData())
            event(this, AUrl, AData);
    }));
    FRequest->SetDataExtractor(TtdStandardHooks::ResponseReader(logger));
}

// Parses a reply expected to be a JSON array. Example: "[1,2]" gives a node, "null" or unparsable
// text gives nullptr, and "{}" raises EInvalidCast.
TJsonNode TTelegramBotBase::GetJSONArrayFromMethod(const std::string& AValue) const
{
    auto parsed = tdjson::TryParse(AValue);
    if (!parsed || parsed->is_null())
        return nullptr;
    if (!parsed->is_array())
        throw EInvalidCast();
    return std::make_shared<const TJson>(std::move(*parsed));
}

// ---------------------------------------------------------------------------------------------
// TTelegramBot: life cycle and settings

std::string TTelegramBot::DefaultUrlAPI()
{
    // Ends in "/bot", the form GetFileUrlBase recognises when it derives the file download base.
    return std::string("https://") + kBotApiHost + "/bot";
}

// The request is made here rather than in the base: a virtual call from the base's constructor
// would not reach this class's DoInitApiCore.
TTelegramBot::TTelegramBot(TTelegramAbstractComponent* AOwner) : TTelegramBotBase(AOwner)
{
    DoInitApiCore();
}

// Delegates to the owner constructor with no owner, so the request already exists when the token
// and HTTP core are written into it.
TTelegramBot::TTelegramBot(const std::string& AToken, std::shared_ptr<IcuHttpClient> ACore) : TTelegramBot()
{
    SetToken(AToken);
    SetHttpCore(std::move(ACore));
}

TTelegramBot::TTelegramBot(const std::string& AToken) : TTelegramBot()
{
    SetToken(AToken);
}

TTelegramBot::~TTelegramBot()
{
    // Set before the lock is taken, so that GetLogger stops creating loggers while a running call
    // finishes.
    FDestroying = true;
    // A call still running on another thread finishes before the request goes.
    std::lock_guard<std::recursive_mutex> lock(FLock);
}

// The base call replaces FRequest, so the default API address has to be set afterwards on the new
// request.
void TTelegramBot::DoInitApiCore()
{
    TTelegramBotBase::DoInitApiCore();
    FRequest->SetUrlAPI(DefaultUrlAPI());
}

// Copies the token, HTTP core, logger, the three handlers and the API address into another
// TTelegramBot. A null destination is ignored, and a destination of any other kind is refused by
// the base.
void TTelegramBot::AssignTo(TTelegramAbstractComponent* Dest)
{
    if (!Dest)
        return;
    auto* target = dynamic_cast<TTelegramBot*>(Dest);
    if (!target) {
        TTelegramBotBase::AssignTo(Dest); // refuses it
        return;
    }
    // Copying into itself would change nothing, so it returns early.
    if (target == this)
        return;

    // Read under this lock, then write under the destination's: two facades copying into each
    // other at the same time cannot deadlock.
    std::string token;
    std::string urlApi;
    std::shared_ptr<IcuHttpClient> http;
    std::shared_ptr<ILogger> logger;
    TtdOnReceiveRawData onRawData;
    TtdOnSendData onSendData;
    TtdOnDisconect onDisconect;
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        token = FToken;
        urlApi = FRequest->GetUrlAPI();
        http = FRequest->GetHttpCore();
        // GetLogger creates an empty logger if none was set, so the destination receives a logger
        // unless this facade is being destroyed.
        logger = GetLogger();
        onRawData = FOnRawData;
        onSendData = FOnSendData;
        onDisconect = FOnDisconect;
    }
    // The setters below lock the destination again. The mutex is recursive, so the nesting is
    // allowed. Holding it across every setter keeps a call on the destination from seeing half of
    // the copy.
    std::lock_guard<std::recursive_mutex> lock(target->FLock);
    target->SetToken(token);
    target->SetHttpCore(std::move(http));
    target->SetLogger(std::move(logger));
    target->SetOnReceiveRawData(std::move(onRawData));
    target->SetOnSendData(std::move(onSendData));
    target->SetOnDisconect(std::move(onDisconect));
    target->SetUrlAPI(urlApi);
}

std::string TTelegramBot::GetToken()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FToken;
}

// The token is kept in two places: FToken for download addresses and AssignTo, and the request for
// API calls. Both change under one lock so that they agree.
void TTelegramBot::SetToken(const std::string& Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FToken = Value;
    FRequest->SetToken(Value);
}

// Reads the HTTP client from the request under the lock, so it matches the request in use.
std::shared_ptr<IcuHttpClient> TTelegramBot::GetHttpCore()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FRequest->GetHttpCore();
}

void TTelegramBot::SetHttpCore(std::shared_ptr<IcuHttpClient> Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FRequest->SetHttpCore(std::move(Value));
}

std::string TTelegramBot::GetUrlAPI() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FRequest->GetUrlAPI();
}

void TTelegramBot::SetUrlAPI(const std::string& AValue)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FRequest->SetUrlAPI(AValue);
}

std::string TTelegramBot::GetFileUrlBase() const
{
    // GetUrlAPI takes the recursive lock itself, so this works both from inside an Operation and
    // with no lock held.
    const std::string url = GetUrlAPI();
    if (url.ends_with("/bot"))
        return url.substr(0, url.size() - 3) + "file/bot";
    return url + (url.ends_with("/") ? "" : "/") + "file/bot";
}

std::string TTelegramBot::GetFileUrl(const std::string& AFilePath) const
{
    // The lock covers FToken. GetFileUrlBase takes the same recursive mutex again.
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return GetFileUrlBase() + FToken + "/" + AFilePath;
}

// Runs one API call under the lock. The body names the method, adds its parameters to the one
// shared request and executes it, so two threads cannot mix their parameters. Enter and Leave
// bracket the body on the logger. If the body throws, Leave is skipped, the guard releases the
// lock, and the exception reaches the caller.
template <class F> auto TTelegramBot::Operation(const char* ALabel, F&& ABody)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Fetched once under the lock. It is null only while the facade is being destroyed, in which
    // case no trace is written.
    const std::shared_ptr<ILogger> logger = GetLogger();
    if (logger)
        logger->Enter(this, ALabel);
    // The body gets the request by reference. Whatever it returns, whether a record, an array, a
    // Boolean, a number or text, becomes the method's result.
    auto result = ABody(*FRequest);
    if (logger)
        logger->Leave(this, ALabel);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Updates, webhook, the bot itself

std::vector<std::shared_ptr<ItdUpdate>> TTelegramBot::GetUpdates(std::int64_t Offset, std::int64_t Limit,
                                                                 std::int64_t Timeout, TAllowedUpdates AllowedUpdates)
{
    // Polled once a second: no Enter/Leave traces.
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Each optional parameter at its default is dropped: offset 0, limit 100, timeout 0, and
    // allowed_updates when the helper writes "[]". Example: GetUpdates(0, 100, 0, an empty set
    // written as "[]") sends getUpdates with no parameters.
    FRequest->SetMethod("getUpdates")
        .AddParameter("offset", Offset, kZero, kOptional)
        .AddParameter("limit", Limit, std::int64_t{100}, kOptional)
        .AddParameter("timeout", Timeout, kZero, kOptional)
        .AddParameter("allowed_updates", TAllowedUpdatesHelper::ToString(AllowedUpdates), std::string("[]"), kOptional);
    // The reply is read as an array. Each item is built as a TtdUpdate and handed out through
    // ItdUpdate.
    return GetArrayFromMethod<ItdUpdate>(TBaseJsonClass::Of<TtdUpdate>(), FRequest->Execute());
}

// Parses updates from text already in hand, such as a webhook body. Nothing is sent and the
// request is left untouched, yet the call is locked and traced like the others.
std::vector<std::shared_ptr<ItdUpdate>> TTelegramBot::GetUpdates(const std::string& JSON)
{
    return Operation("GetUpdates", [&](ItdRequestAPI&) {
        return GetArrayFromMethod<ItdUpdate>(TBaseJsonClass::Of<TtdUpdate>(), JSON);
    });
}

bool TTelegramBot::SetWebhook(const std::string& Url, std::shared_ptr<TtdFileToSend> Certificate,
                              const std::string& IpAddress, std::int64_t MaxConnections, TAllowedUpdates AllowedUpdates,
                              bool DropPendingUpdates)
{
    // The address is required, so an empty one is refused before sending. The certificate is moved
    // into the request and is optional, so a null one is left out.
    return Operation("SetWebhook", [&](ItdRequestAPI& r) {
        r.SetMethod("setWebhook")
            .AddParameter("url", Url, kNoText, kRequired)
            .AddParameter("certificate", std::move(Certificate), nullptr, kOptional)
            .AddParameter("ip_address", IpAddress, kNoText, kOptional)
            .AddParameter("max_connections", MaxConnections, kZero, kOptional)
            .AddParameter("allowed_updates", TAllowedUpdatesHelper::ToString(AllowedUpdates), std::string("[]"), kOptional)
            .AddParameter("drop_pending_updates", DropPendingUpdates, false, kOptional);
        // ExecuteAsBool reads the API's true or false result from the reply.
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::DeleteWebhook(bool DropPendingUpdates)
{
    // Pending updates are dropped only when asked. false is the default and is not sent.
    return Operation("DeleteWebhook", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteWebhook").AddParameter("drop_pending_updates", DropPendingUpdates, false, kOptional);
        return r.ExecuteAsBool();
    });
}

std::shared_ptr<ItdWebhookInfo> TTelegramBot::GetWebhookInfo()
{
    return Operation("GetWebhookInfo", [&](ItdRequestAPI& r) {
        r.SetMethod("getWebhookInfo");
        // ReadRecord builds a TtdWebhookInfo from the reply and hands it out through its
        // interface.
        return ReadRecord<TtdWebhookInfo, ItdWebhookInfo>(r.Execute());
    });
}

std::shared_ptr<ItdUser> TTelegramBot::GetMe()
{
    return Operation("GetMe", [&](ItdRequestAPI& r) {
        r.SetMethod("getMe");
        // getMe takes no parameters. The reply is read as the bot's own user record.
        return ReadRecord<TtdUser, ItdUser>(r.Execute());
    });
}

// ---------------------------------------------------------------------------------------------
// Sending messages

std::shared_ptr<ItdMessage> TTelegramBot::SendMessage(const TtdUserLink& ChatId, const std::string& Text,
                                                      TtdParseMode ParseMode, bool DisableWebPagePreview,
                                                      bool DisableNotification, std::int64_t ReplyToMessageId,
                                                      bool AllowSendingWithoutReply,
                                                      std::shared_ptr<IReplyMarkup> ReplyMarkup, bool ProtectContent)
{
    // Example: DisableWebPagePreview false has the default true, so "disable_web_page_preview":
    // false is written rather than left out. The same holds for disable_notification.
    return Operation("SendMessage", [&](ItdRequestAPI& r) {
        // The two Booleans whose default is their own negation are always sent.
        r.SetMethod("sendMessage")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("text", Text, kNoText, kRequired)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional)
            .AddParameter("disable_web_page_preview", DisableWebPagePreview, !DisableWebPagePreview, kOptional)
            .AddParameter("disable_notification", DisableNotification, !DisableNotification, kOptional)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, kOptional)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, kOptional)
            .AddParameter("protect_content", ProtectContent, false, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        // The reply is read as the sent message.
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::ForwardMessage(const TtdUserLink& ChatId, const TtdUserLink& FromChatId,
                                                         bool DisableNotification, std::int64_t MessageId,
                                                         bool ProtectContent)
{
    return Operation("ForwardMessage", [&](ItdRequestAPI& r) {
        // message_id is optional here, so a zero id is left out rather than refused. The other
        // options are added inline, not through SendOptions.
        r.SetMethod("forwardMessage")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("from_chat_id", FromChatId, kNoChat, kRequired)
            .AddParameter("disable_notification", DisableNotification, false, kOptional)
            .AddParameter("message_id", MessageId, kZero, kOptional)
            .AddParameter("protect_content", ProtectContent, false, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendPhoto(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Photo,
                                                    const std::string& Caption, TtdParseMode ParseMode,
                                                    bool DisableNotification, std::int64_t ReplyToMessageId,
                                                    bool AllowSendingWithoutReply, bool ProtectContent,
                                                    std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendPhoto", [&](ItdRequestAPI& r) {
        // The photo is moved into the request. A null photo equals the default of a required
        // parameter and is refused. Caption and parse mode come first, then the common tail.
        r.SetMethod("sendPhoto")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("photo", std::move(Photo), nullptr, kRequired)
            .AddParameter("caption", Caption, kNoText, kOptional)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendAudio(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Audio,
                                                    std::int64_t Duration, const std::string& Performer,
                                                    const std::string& Caption, TtdParseMode ParseMode,
                                                    bool DisableNotification, std::int64_t ReplyToMessageId,
                                                    bool AllowSendingWithoutReply, bool ProtectContent,
                                                    std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendAudio", [&](ItdRequestAPI& r) {
        // Duration 0 and an empty performer are left out. The audio file itself is required.
        r.SetMethod("sendAudio")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("audio", std::move(Audio), nullptr, kRequired)
            .AddParameter("duration", Duration, kZero, kOptional)
            .AddParameter("performer", Performer, kNoText, kOptional)
            .AddParameter("caption", Caption, kNoText, kOptional)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendDocument(
    const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Document, const std::string& Caption,
    TtdParseMode ParseMode, const std::vector<std::shared_ptr<ItdMessageEntity>>& CaptionEntities,
    bool DisableContentTypeDetection, bool DisableNotification, std::int64_t ReplyToMessageId,
    bool AllowSendingWithoutReply, bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendDocument", [&](ItdRequestAPI& r) {
        // The caption entities are written as a JSON array. When the list writes as "[]", it
        // equals the default and is left out.
        r.SetMethod("sendDocument")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("document", std::move(Document), nullptr, kRequired)
            .AddParameter("caption", Caption, kNoText, kOptional)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional)
            .AddParameter("caption_entities", TJsonUtils::ArrayToJString(CaptionEntities), std::string("[]"), kOptional)
            .AddParameter("disable_content_type_detection", DisableContentTypeDetection, false, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendVideo(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Video,
                                                    std::int64_t Duration, std::int64_t Width, std::int64_t Height,
                                                    const std::string& Caption, TtdParseMode ParseMode,
                                                    bool SupportsStreaming, bool DisableNotification,
                                                    std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply,
                                                    bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendVideo", [&](ItdRequestAPI& r) {
        // Width, height and duration of 0 are left out, as is supports_streaming when false.
        r.SetMethod("sendVideo")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("video", std::move(Video), nullptr, kRequired)
            .AddParameter("duration", Duration, kZero, kOptional)
            .AddParameter("width", Width, kZero, kOptional)
            .AddParameter("height", Height, kZero, kOptional)
            .AddParameter("caption", Caption, kNoText, kOptional)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional)
            .AddParameter("supports_streaming", SupportsStreaming, false, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage>
TTelegramBot::SendAnimation(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Animation, std::int64_t Duration,
                            std::int64_t Width, std::int64_t Height, std::shared_ptr<TtdFileToSend> Thumb,
                            const std::string& Caption, TtdParseMode ParseMode, bool DisableNotification,
                            std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply, bool ProtectContent,
                            std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    // Same shape as SendVideo, with a thumbnail file added before the caption.
    return Operation("SendAnimation", [&](ItdRequestAPI& r) {
        r.SetMethod("sendAnimation")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("animation", std::move(Animation), nullptr, kRequired)
            .AddParameter("duration", Duration, kZero, kOptional)
            .AddParameter("width", Width, kZero, kOptional)
            .AddParameter("height", Height, kZero, kOptional)
            .AddParameter("thumb", std::move(Thumb), nullptr, kRequired)
            .AddParameter("caption", Caption, kNoText, kOptional)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendVoice(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Voice,
                                                    std::int64_t Duration, const std::string& Caption,
                                                    TtdParseMode ParseMode, bool DisableNotification,
                                                    std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply,
                                                    bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendVoice", [&](ItdRequestAPI& r) {
        // Voice file required; duration 0 and an empty caption are left out.
        r.SetMethod("sendVoice")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("voice", std::move(Voice), nullptr, kRequired)
            .AddParameter("duration", Duration, kZero, kOptional)
            .AddParameter("caption", Caption, kNoText, kOptional)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendVideoNote(const TtdUserLink& ChatId,
                                                        std::shared_ptr<TtdFileToSend> VideoNote, std::int64_t Duration,
                                                        std::int64_t Length, bool DisableNotification,
                                                        std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply,
                                                        bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendVideoNote", [&](ItdRequestAPI& r) {
        // Duration and length of 0 are left out; the video note file is required.
        r.SetMethod("sendVideoNote")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("video_note", std::move(VideoNote), nullptr, kRequired)
            .AddParameter("duration", Duration, kZero, kOptional)
            .AddParameter("length", Length, kZero, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendLocation(const TtdUserLink& ChatId, std::shared_ptr<ItdLocation> Location,
                                                       bool DisableNotification, std::int64_t ReplyToMessageId,
                                                       bool AllowSendingWithoutReply,
                                                       std::shared_ptr<IReplyMarkup> ReplyMarkup, bool ProtectContent)
{
    return Operation("SendLocation", [&](ItdRequestAPI& r) {
        // A null location gives 0 for both coordinates. That equals the default of the required
        // parameters, so the call is refused.
        const float latitude = Location ? Location->GetLatitude() : 0.0f;
        const float longitude = Location ? Location->GetLongitude() : 0.0f;
        r.SetMethod("sendLocation")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("latitude", latitude, 0.0f, kRequired)
            .AddParameter("longitude", longitude, 0.0f, kRequired)
            .AddParameter("live_period", std::int64_t{Location ? Location->GetLivePeriod() : 0}, kZero, kOptional)
            .AddParameter("horizontal_accuracy", Location ? Location->GetHorizontalAccuracy() : 0.0f, 0.0f, kOptional)
            .AddParameter("heading", std::int64_t{Location ? Location->GetHeading() : 0}, kZero, kOptional)
            .AddParameter("proximity_alert_radius", std::int64_t{Location ? Location->GetProximityAlertRadius() : 0},
                          kZero, kOptional)
            .AddParameter("disable_notification", DisableNotification, false, kOptional)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, kOptional)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional)
            .AddParameter("protect_content", ProtectContent, false, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

// The two venue forms differ only in where the coordinates come from.
static void AddVenue(ItdRequestAPI& r, const TtdUserLink& ChatId, const ItdVenue* Venue, float ALatitude,
                     float ALongitude, bool DisableNotification, std::int64_t ReplyToMessageId,
                     bool AllowSendingWithoutReply, bool ProtectContent, const IJsonWritable* ReplyMarkup)
{
    // Title and address are required. A null venue gives empty texts and is refused. The option
    // tail follows the same order as SendOptions, but the markup comes already converted to a raw
    // pointer.
    r.SetMethod("sendVenue")
        .AddParameter("chat_id", ChatId, kNoChat, kRequired)
        .AddParameter("latitude", ALatitude, 0.0f, kRequired)
        .AddParameter("longitude", ALongitude, 0.0f, kRequired)
        .AddParameter("title", Venue ? Venue->Title() : kNoText, kNoText, kRequired)
        .AddParameter("address", Venue ? Venue->Address() : kNoText, kNoText, kRequired)
        .AddParameter("foursquare_id", Venue ? Venue->FoursquareId() : kNoText, kNoText, kOptional)
        .AddParameter("foursquare_type", Venue ? Venue->FoursquareType() : kNoText, kNoText, kOptional)
        .AddParameter("disable_notification", DisableNotification, false, kOptional)
        .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, kOptional)
        .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, kOptional)
        .AddParameter("protect_content", ProtectContent, false, kOptional)
        .AddParameter("reply_markup", ReplyMarkup, kNoObject, kOptional);
}

std::shared_ptr<ItdMessage> TTelegramBot::SendVenue(const TtdUserLink& ChatId, std::shared_ptr<ItdVenue> Venue,
                                                    std::shared_ptr<ItdLocation> Location, bool DisableNotification,
                                                    std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply,
                                                    bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendVenue", [&](ItdRequestAPI& r) {
        // The coordinates come from the separate Location argument. Any location inside the venue
        // is not consulted.
        AddVenue(r, ChatId, Venue.get(), Location ? Location->GetLatitude() : 0.0f,
                 Location ? Location->GetLongitude() : 0.0f, DisableNotification, ReplyToMessageId,
                 AllowSendingWithoutReply, ProtectContent, Markup(ReplyMarkup));
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendVenue2(const TtdUserLink& ChatId, std::shared_ptr<ItdVenue> Venue,
                                                     bool DisableNotification, std::int64_t ReplyToMessageId,
                                                     bool AllowSendingWithoutReply, bool ProtectContent,
                                                     std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendVenue2", [&](ItdRequestAPI& r) {
        // The coordinates come from the venue's own location. No venue, or a venue without a
        // location, gives 0,0, and the required check refuses that.
        const std::shared_ptr<ItdLocation> location = Venue ? Venue->Location() : nullptr;
        AddVenue(r, ChatId, Venue.get(), location ? location->GetLatitude() : 0.0f,
                 location ? location->GetLongitude() : 0.0f, DisableNotification, ReplyToMessageId,
                 AllowSendingWithoutReply, ProtectContent, Markup(ReplyMarkup));
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendContact(const TtdUserLink& ChatId, std::shared_ptr<ItdContact> Contact,
                                                      bool DisableNotification, std::int64_t ReplyToMessageId,
                                                      bool AllowSendingWithoutReply, bool ProtectContent,
                                                      std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendContact", [&](ItdRequestAPI& r) {
        // Phone number and first name are required, so a null contact gives empty texts and is
        // refused. An empty last name is left out.
        r.SetMethod("sendContact")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("phone_number", Contact ? Contact->PhoneNumber() : kNoText, kNoText, kRequired)
            .AddParameter("first_name", Contact ? Contact->FirstName() : kNoText, kNoText, kRequired)
            .AddParameter("last_name", Contact ? Contact->LastName() : kNoText, kNoText, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage>
TTelegramBot::SendPoll(const TtdUserLink& ChatId, const std::string& Question, const std::vector<std::string>& Options,
                       bool IsAnonymous, TtdQuizType Type, bool AllowsMultipleAnswers, std::int64_t CorrectOptionId,
                       const std::string& Explanation, TtdParseMode ExplanationParseMode, std::int64_t OpenPeriod,
                       TDateTime CloseDate, bool IsClosed, bool DisableNotification, std::int64_t ReplyToMessageId,
                       bool AllowSendingWithoutReply, bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendPoll", [&](ItdRequestAPI& r) {
        // Options go as a JSON array of strings and are required. is_anonymous defaults to true,
        // so only false is written. type is left out when the helper writes "regular".
        // correct_option_id 0 is left out.
        r.SetMethod("sendPoll")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("question", Question, kNoText, kRequired)
            .AddParameter("options", TJsonUtils::ArrayStringToJString(Options), std::string("[]"), kRequired)
            .AddParameter("is_anonymous", IsAnonymous, true, kOptional)
            .AddParameter("type", TSendPollHelper::ToString(Type), std::string("regular"), kOptional)
            .AddParameter("allows_multiple_answers", AllowsMultipleAnswers, false, kOptional)
            .AddParameter("correct_option_id", CorrectOptionId, kZero, kOptional)
            .AddParameter("explanation", Explanation, kNoText, kOptional)
            .AddParameter("explanation_parse_mode", ParseModeText(ExplanationParseMode), kNoText, kOptional)
            .AddParameter("open_period", OpenPeriod, kZero, kOptional)
            .AddParameter("close_date", CloseDate, kNoDate, kOptional)
            .AddParameter("is_closed", IsClosed, false, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendDice(const TtdUserLink& ChatId, TtdEmojiType Emoji,
                                                   bool DisableNotification, std::int64_t ReplyToMessageId,
                                                   bool AllowSendingWithoutReply, bool ProtectContent,
                                                   std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    // AddRawField takes no default and no required flag, which is what keeps every emoji, the
    // first included, in the request.
    return Operation("SendDice", [&](ItdRequestAPI& r) {
        // The emoji is always sent, the first one included.
        r.SetMethod("sendDice")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddRawField("emoji", TSendDiceHelper::ToString(Emoji));
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::SendChatAction(const TtdUserLink& ChatId, TtdSendChatAction Action)
{
    return Operation("SendChatAction", [&](ItdRequestAPI& r) {
        // The action goes as the helper's JSON text and is required.
        r.SetMethod("sendChatAction")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("action", TSendChatActionHelper::ToJsonString(Action), kNoText, kRequired);
        return r.ExecuteAsBool();
    });
}

std::vector<std::shared_ptr<ItdMessage>>
TTelegramBot::sendMediaGroup(const TtdUserLink& ChatId, const std::vector<std::shared_ptr<TtdInputMedia>>& Media,
                             bool DisableNotification, std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply,
                             bool ProtectContent)
{
    return Operation("sendMediaGroup", [&](ItdRequestAPI& r) {
        // media holds the JSON description of every item. Files that must be uploaded go as
        // separate parts, added below after the parameters.
        r.SetMethod("sendMediaGroup")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("media", TJsonUtils::ArrayToJString(Media), std::string("[]"), kRequired)
            .AddParameter("disable_notification", DisableNotification, false, kOptional)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, kOptional)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, kOptional)
            .AddParameter("protect_content", ProtectContent, false, kOptional);
        // Each local file or stream goes as a part named as the item's "attach://<name>" says.
        for (const auto& item : Media) {
            // A null item, or an item with no file to send, is skipped. It adds nothing to the
            // request beyond its part of the JSON.
            const TtdFileToSend* file = item ? item->GetFileToSend().get() : nullptr;
            if (!file)
                continue;
            const std::string name = TtdInputMedia::FileNamePart(file->Data);
            if (file->Tag == TtdFileToSendTag::FromFile) {
                r.AddRawFile(name, file->Data);
            } else if (file->Tag == TtdFileToSendTag::FromStream) {
                // A stream-tagged file without content raises before anything is sent.
                if (!file->Content)
                    throw EStreamError("Stream not assigned!");
                // The part name also serves as the uploaded file name.
                r.AddRawStream(name, *file->Content, name);
            }
        }
        // The reply is an array with one sent message per delivered item.
        return GetArrayFromMethod<ItdMessage>(TBaseJsonClass::Of<TtdMessage>(), r.Execute());
    });
}

// ---------------------------------------------------------------------------------------------
// Users, files and chat members

std::shared_ptr<ItdUserProfilePhotos> TTelegramBot::GetUserProfilePhotos(const TtdUserLink& UserId, std::int64_t Offset,
                                                                         std::int64_t Limit)
{
    return Operation("GetUserProfilePhotos", [&](ItdRequestAPI& r) {
        // A limit of 100 is the default and is left out.
        r.SetMethod("getUserProfilePhotos")
            .AddParameter("user_id", UserId, kNoChat, kRequired)
            .AddParameter("offset", Offset, kZero, kRequired)
            .AddParameter("limit", Limit, std::int64_t{100}, kOptional);
        return ReadRecord<TtdUserProfilePhotos, ItdUserProfilePhotos>(r.Execute());
    });
}

std::shared_ptr<ItdFile> TTelegramBot::GetFile(const std::string& FileId)
{
    return Operation("GetFile", [&](ItdRequestAPI& r) {
        r.SetMethod("getFile").AddParameter("file_id", FileId, kNoText, kRequired);
        // ReadFile ties the record to this facade's download base, read under the same lock. The
        // record's address then follows the API address in use, local server included.
        return ReadFile(r.Execute(), GetFileUrlBase());
    });
}

bool TTelegramBot::banChatMember(const TtdUserLink& ChatId, std::int64_t UserId, TDateTime UntilDate,
                                 bool RevokeMessages)
{
    return Operation("banChatMember", [&](ItdRequestAPI& r) {
        // until_date is left out when it equals the empty date, and revoke_messages when false.
        r.SetMethod("banChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("until_date", UntilDate, kNoDate, kOptional)
            .AddParameter("revoke_messages", RevokeMessages, false, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::UnbanChatMember(const TtdUserLink& ChatId, std::int64_t UserId, bool OnlyIfBanned)
{
    return Operation("UnbanChatMember", [&](ItdRequestAPI& r) {
        // only_if_banned is written only when true.
        r.SetMethod("unbanChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("only_if_banned", OnlyIfBanned, false, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::LeaveChat(const TtdUserLink& ChatId)
{
    return Operation("LeaveChat", [&](ItdRequestAPI& r) {
        // Only the chat is needed; the reply is the API's Boolean result.
        r.SetMethod("leaveChat").AddParameter("chat_id", ChatId, kNoChat, kRequired);
        return r.ExecuteAsBool();
    });
}

std::shared_ptr<ItdChat> TTelegramBot::GetChat(const TtdUserLink& ChatId)
{
    return Operation("GetChat", [&](ItdRequestAPI& r) {
        r.SetMethod("getChat").AddParameter("chat_id", ChatId, kNoChat, kRequired);
        // The reply is read as a full chat record.
        return ReadRecord<TtdChat, ItdChat>(r.Execute());
    });
}

std::vector<std::shared_ptr<ItdChatMember>> TTelegramBot::GetChatAdministrators(const TtdUserLink& ChatId)
{
    return Operation("GetChatAdministrators", [&](ItdRequestAPI& r) {
        r.SetMethod("getChatAdministrators").AddParameter("chat_id", ChatId, kNoChat, kRequired);
        // Each administrator in the reply array is built as a TtdChatMember.
        return GetArrayFromMethod<ItdChatMember>(TBaseJsonClass::Of<TtdChatMember>(), r.Execute());
    });
}

std::int64_t TTelegramBot::GetChatMemberCount(const TtdUserLink& ChatId)
{
    return Operation("GetChatMemberCount", [&](ItdRequestAPI& r) {
        r.SetMethod("getChatMemberCount").AddParameter("chat_id", ChatId, kNoChat, kRequired);
        std::int64_t count = 0;
        // A reply that does not parse, or is not a number, gives 0, the same value as an empty
        // chat.
        const auto parsed = tdjson::TryParse(r.Execute());
        if (!parsed || !tdjson::ToInt64(*parsed, count))
            count = 0;
        return count;
    });
}

std::shared_ptr<ItdChatMember> TTelegramBot::GetChatMember(const TtdUserLink& ChatId, std::int64_t UserId)
{
    return Operation("GetChatMember", [&](ItdRequestAPI& r) {
        r.SetMethod("getChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("user_id", UserId, kZero, kRequired);
        // Both chat and user are required; the reply is one member record.
        return ReadRecord<TtdChatMember, ItdChatMember>(r.Execute());
    });
}

bool TTelegramBot::AnswerCallbackQuery(const std::string& CallbackQueryId, const std::string& Text, bool ShowAlert,
                                       const std::string& Url, std::int64_t CacheTime)
{
    return Operation("AnswerCallbackQuery", [&](ItdRequestAPI& r) {
        // The text is required here, so an empty answer text is refused before sending.
        // show_alert, url and cache_time are left out at their defaults.
        r.SetMethod("answerCallbackQuery")
            .AddParameter("callback_query_id", CallbackQueryId, kNoText, kRequired)
            .AddParameter("text", Text, kNoText, kRequired)
            .AddParameter("show_alert", ShowAlert, false, kOptional)
            .AddParameter("url", Url, kNoText, kOptional)
            .AddParameter("cache_time", CacheTime, kZero, kOptional);
        return r.ExecuteAsBool();
    });
}

// ---------------------------------------------------------------------------------------------
// The command menu and the bot's session

bool TTelegramBot::SetMyCommands(const std::vector<std::shared_ptr<TtdBotCommand>>& Command, TtdBotCommandScope scope,
                                 const std::string& language_code)
{
    return Operation("SetMyCommands", [&](ItdRequestAPI& r) {
        // Commands outside their length limits raise here, before anything is sent.
        const std::string commands = TJsonUtils::ArrayCommandsToJString(Command);
        // No scope writes "{}", so the scope is always sent, the default one included.
        r.SetMethod("setMyCommands")
            .AddParameter("commands", commands, std::string("[]"), kRequired)
            .AddParameter("scope", TtdBotCommandScopeHelper::ToJsonObject(scope), std::string("{}"), kOptional)
            .AddParameter("language_code", language_code, kNoText, kOptional);
        return r.ExecuteAsBool();
    });
}

std::vector<std::shared_ptr<ItdBotCommand>> TTelegramBot::GetMyCommands(TtdBotCommandScope scope,
                                                                        const std::string& language_code)
{
    return Operation("GetMyCommands", [&](ItdRequestAPI& r) {
        // Here the default is the JSON of the default scope, so, unlike in SetMyCommands, the
        // default scope is left out.
        r.SetMethod("getMyCommands")
            .AddParameter("scope", TtdBotCommandScopeHelper::ToJsonObject(scope),
                          TtdBotCommandScopeHelper::ToJsonObject(TtdBotCommandScope::BotCommandScopeDefault), kOptional)
            .AddParameter("language_code", language_code, kNoText, kOptional);
        return GetArrayFromMethod<ItdBotCommand>(TBaseJsonClass::Of<TtdBotCommand>(), r.Execute());
    });
}

bool TTelegramBot::DeleteMyCommands(TtdBotCommandScope scope, const std::string& language_code)
{
    return Operation("DeleteMyCommands", [&](ItdRequestAPI& r) {
        // The same scope rule as GetMyCommands: the default scope is not written.
        r.SetMethod("deleteMyCommands")
            .AddParameter("scope", TtdBotCommandScopeHelper::ToJsonObject(scope),
                          TtdBotCommandScopeHelper::ToJsonObject(TtdBotCommandScope::BotCommandScopeDefault), kOptional)
            .AddParameter("language_code", language_code, kNoText, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::LogOut()
{
    return Operation("LogOut", [&](ItdRequestAPI& r) {
        // No parameters; the reply's Boolean is the result.
        r.SetMethod("logOut");
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::Close()
{
    return Operation("Close", [&](ItdRequestAPI& r) {
        // No parameters; the reply's Boolean is the result.
        r.SetMethod("close");
        return r.ExecuteAsBool();
    });
}

// ---------------------------------------------------------------------------------------------
// Editing messages

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageText(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                          const std::string& Text, TtdParseMode ParseMode,
                                                          bool DisableWebPagePreview,
                                                          std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageText", [&](ItdRequestAPI& r) {
        // The chat form. Chat and message id are required, and the reply is read as the edited
        // message.
        r.SetMethod("editMessageText")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired)
            .AddParameter("text", Text, kNoText, kRequired)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional)
            .AddParameter("disable_web_page_preview", DisableWebPagePreview, false, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageText(const std::string& InlineMessageId, const std::string& Text,
                                                          TtdParseMode ParseMode, bool DisableWebPagePreview,
                                                          std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageText", [&](ItdRequestAPI& r) {
        // The inline form. The identifier goes through AsLink, so an empty identifier is refused.
        r.SetMethod("editMessageText")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, kRequired)
            .AddParameter("text", Text, kNoText, kRequired)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional)
            .AddParameter("disable_web_page_preview", DisableWebPagePreview, false, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::EditMessageCaption(const TtdUserLink& ChatId, std::int64_t MessageId, const std::string& Caption,
                                      TtdParseMode ParseMode, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageCaption", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageCaption")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired)
            .AddParameter("caption", Caption, kNoText, kRequired)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        // EditDone accepts both the edited message and a bare true as success.
        return EditDone(r.Execute());
    });
}

bool TTelegramBot::EditMessageCaption(const std::string& InlineMessageId, const std::string& Caption,
                                      TtdParseMode ParseMode, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageCaption", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageCaption")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, kRequired)
            .AddParameter("caption", Caption, kNoText, kRequired)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        // The inline form of the caption edit, judged by the same EditDone rule.
        return EditDone(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageMedia(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                           std::shared_ptr<TtdInputMedia> Media,
                                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageMedia", [&](ItdRequestAPI& r) {
        // Only the media's file to send is passed. A null media gives null and is refused as
        // required.
        r.SetMethod("editMessageMedia")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired)
            .AddParameter("media", Media ? Media->GetFileToSend() : nullptr, nullptr, kRequired)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageMedia(const std::string& InlineMessageId,
                                                           std::shared_ptr<TtdInputMedia> Media,
                                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageMedia", [&](ItdRequestAPI& r) {
        // The inline form. The inline identifier replaces chat and message id.
        r.SetMethod("editMessageMedia")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, kRequired)
            .AddParameter("media", Media ? Media->GetFileToSend() : nullptr, nullptr, kRequired)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::editMessageLiveLocation(const TtdUserLink& ChatId, std::int64_t MessageId,
                                           std::shared_ptr<ItdLocation> Location,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("editMessageLiveLocation", [&](ItdRequestAPI& r) {
        // Chat form: both coordinates are required, so a null location gives 0,0 and is refused.
        r.SetMethod("editMessageLiveLocation")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired)
            .AddParameter("latitude", Location ? Location->GetLatitude() : 0.0f, 0.0f, kRequired)
            .AddParameter("longitude", Location ? Location->GetLongitude() : 0.0f, 0.0f, kRequired)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        // EditDone accepts either reply form as success.
        return EditDone(r.Execute());
    });
}

bool TTelegramBot::editMessageLiveLocation(const std::string& InlineMessageId, std::shared_ptr<ItdLocation> Location,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("editMessageLiveLocation", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageLiveLocation")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, kRequired)
            .AddParameter("latitude", Location ? Location->GetLatitude() : 0.0f, 0.0f, kOptional)
            .AddParameter("longitude", Location ? Location->GetLongitude() : 0.0f, 0.0f, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        return EditDone(r.Execute());
    });
}

bool TTelegramBot::stopMessageLiveLocation(const TtdUserLink& ChatId, std::int64_t MessageId,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("stopMessageLiveLocation", [&](ItdRequestAPI& r) {
        r.SetMethod("stopMessageLiveLocation")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        // The chat form: success is judged by EditDone.
        return EditDone(r.Execute());
    });
}

bool TTelegramBot::stopMessageLiveLocation(const std::string& InlineMessageId,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("stopMessageLiveLocation", [&](ItdRequestAPI& r) {
        r.SetMethod("stopMessageLiveLocation")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, kRequired)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        // The inline form, judged by the same rule.
        return EditDone(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageReplyMarkup(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                                 std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageReplyMarkup", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageReplyMarkup")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        // A null markup is left out, so the reply keyboard of the message is sent without a
        // reply_markup field.
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageReplyMarkup(const std::string& InlineMessageId,
                                                                 std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageReplyMarkup", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageReplyMarkup")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, kRequired)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::DeleteMessage(const TtdUserLink& ChatId, std::int64_t MessageId)
{
    return Operation("DeleteMessage", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteMessage")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired);
        // Both identifiers are required.
        return r.ExecuteAsBool();
    });
}

// ---------------------------------------------------------------------------------------------
// Invite links and join requests

std::shared_ptr<ItdChatInviteLink> TTelegramBot::createChatInviteLink(const TtdUserLink& ChatId,
                                                                      const std::string& Name, TDateTime ExpireDate,
                                                                      std::int64_t MemberLimit, bool CreatesJoinRequest)
{
    return Operation("createChatInviteLink", [&](ItdRequestAPI& r) {
        r.SetMethod("createChatInviteLink")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("name", Name, kNoText, kOptional)
            .AddParameter("expire_date", ExpireDate, kNoDate, kOptional);
        // A link that asks for approval has no member limit.
        if (!CreatesJoinRequest)
            r.AddParameter("member_limit", MemberLimit, kZero, kOptional);
        // Added after member_limit. false is the default and is left out.
        r.AddParameter("creates_join_request", CreatesJoinRequest, false, kOptional);
        return ReadRecord<TtdChatInviteLink, ItdChatInviteLink>(r.Execute());
    });
}

std::shared_ptr<ItdChatInviteLink> TTelegramBot::editChatInviteLink(const TtdUserLink& ChatId, TDateTime ExpireDate,
                                                                    const std::string& InviteLink,
                                                                    const std::string& Name, std::int64_t MemberLimit,
                                                                    bool CreatesJoinRequest)
{
    return Operation("editChatInviteLink", [&](ItdRequestAPI& r) {
        // Unlike createChatInviteLink, member_limit is added whatever CreatesJoinRequest is. A
        // value of zero is still left out.
        r.SetMethod("editChatInviteLink")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("expire_date", ExpireDate, kNoDate, kOptional)
            .AddParameter("invite_link", InviteLink, kNoText, kOptional)
            .AddParameter("name", Name, kNoText, kOptional)
            .AddParameter("member_limit", MemberLimit, kZero, kOptional)
            .AddParameter("creates_join_request", CreatesJoinRequest, false, kOptional);
        return ReadRecord<TtdChatInviteLink, ItdChatInviteLink>(r.Execute());
    });
}

std::shared_ptr<ItdChatInviteLink> TTelegramBot::revokeChatInviteLink(const TtdUserLink& ChatId,
                                                                      const std::string& InviteLink)
{
    return Operation("revokeChatInviteLink", [&](ItdRequestAPI& r) {
        r.SetMethod("revokeChatInviteLink")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("invite_link", InviteLink, kNoText, kOptional);
        // The reply is read as the revoked link's record.
        return ReadRecord<TtdChatInviteLink, ItdChatInviteLink>(r.Execute());
    });
}

bool TTelegramBot::approveChatJoinRequest(const TtdUserLink& ChatId, const TtdUserLink& UserId)
{
    return Operation("approveChatJoinRequest", [&](ItdRequestAPI& r) {
        // The user goes as a link and is required, like the chat.
        r.SetMethod("approveChatJoinRequest")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("user_id", UserId, kNoChat, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::declineChatJoinRequest(const TtdUserLink& ChatId, const TtdUserLink& UserId)
{
    return Operation("declineChatJoinRequest", [&](ItdRequestAPI& r) {
        // The same pair as approveChatJoinRequest, sent to the decline method.
        r.SetMethod("declineChatJoinRequest")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("user_id", UserId, kNoChat, kRequired);
        return r.ExecuteAsBool();
    });
}

// ---------------------------------------------------------------------------------------------
// Inline mode, payments, passport, games

bool TTelegramBot::AnswerInlineQuery(const std::string& InlineQueryId,
                                     const std::vector<std::shared_ptr<TtdInlineQueryResult>>& Results,
                                     std::int64_t CacheTime, bool IsPersonal, const std::string& NextOffset,
                                     const std::string& SwitchPmText, const std::string& SwitchPmParameter)
{
    return Operation("AnswerInlineQuery", [&](ItdRequestAPI& r) {
        // Results become a JSON array. When ArrayToJString writes an empty list as "[]", that
        // equals the default of a required parameter and the call is refused.
        r.SetMethod("answerInlineQuery")
            .AddParameter("inline_query_id", InlineQueryId, kNoText, kRequired)
            .AddParameter("results", TJsonUtils::ArrayToJString(Results), std::string("[]"), kRequired)
            .AddParameter("cache_time", CacheTime, kZero, kOptional)
            .AddParameter("is_personal", IsPersonal, false, kOptional)
            .AddParameter("next_offset", NextOffset, kNoText, kOptional)
            .AddParameter("switch_pm_text", SwitchPmText, kNoText, kOptional)
            .AddParameter("switch_pm_parameter", SwitchPmParameter, kNoText, kOptional);
        return r.ExecuteAsBool();
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendInvoice(
    std::int64_t ChatId, const std::string& Title, const std::string& Description, const std::string& Payload,
    const std::string& ProviderToken, const std::string& StartParameter, const std::string& Currency,
    const std::vector<std::shared_ptr<TtdLabeledPrice>>& Prices, std::int64_t MaxTipAmount,
    const std::vector<std::int32_t>& SuggestedTipAmounts, const std::string& ProviderData, const std::string& PhotoUrl,
    std::int64_t PhotoSize, std::int64_t PhotoWidth, std::int64_t PhotoHeight, bool NeedName, bool NeedPhoneNumber,
    bool NeedEmail, bool NeedShippingAddress, bool SendPhoneNumberToProvider, bool SendEmailToProvider, bool IsFlexible,
    bool DisableNotification, std::int64_t ReplyToMessageId, bool ProtectContent,
    std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    // The default price list: one price labelled "null" worth 0.
    static const std::string kNoPrices = R"([{"label":"null","amount":0}])";
    return Operation("SendInvoice", [&](ItdRequestAPI& r) {
        // chat_id is a plain number here rather than a link, so zero is refused. Prices are
        // compared with kNoPrices, and suggested tips are written as a JSON array of integers.
        r.SetMethod("sendInvoice")
            .AddParameter("chat_id", ChatId, kZero, kRequired)
            .AddParameter("title", Title, kNoText, kRequired)
            .AddParameter("description", Description, kNoText, kRequired)
            .AddParameter("payload", Payload, kNoText, kRequired)
            .AddParameter("provider_token", ProviderToken, kNoText, kRequired)
            .AddParameter("start_parameter", StartParameter, kNoText, kOptional)
            .AddParameter("currency", Currency, kNoText, kRequired)
            .AddParameter("prices", TJsonUtils::ArrayToJString(Prices), kNoPrices, kRequired)
            .AddParameter("max_tip_amount", MaxTipAmount, kZero, kOptional)
            .AddParameter("suggested_tip_amounts", TJsonUtils::ArrayIntToJString(SuggestedTipAmounts),
                          std::string("[]"), kOptional)
            .AddParameter("provider_data", ProviderData, kNoText, kOptional)
            .AddParameter("photo_url", PhotoUrl, kNoText, kOptional)
            .AddParameter("photo_size", PhotoSize, kZero, kOptional)
            .AddParameter("photo_width", PhotoWidth, kZero, kOptional)
            .AddParameter("photo_height", PhotoHeight, kZero, kOptional)
            .AddParameter("need_name", NeedName, false, kOptional)
            .AddParameter("need_phone_number", NeedPhoneNumber, false, kOptional)
            .AddParameter("need_email", NeedEmail, false, kOptional)
            .AddParameter("need_shipping_address", NeedShippingAddress, false, kOptional)
            .AddParameter("send_phone_number_to_provider", SendPhoneNumberToProvider, false, kOptional)
            .AddParameter("send_email_to_provider", SendEmailToProvider, false, kOptional)
            .AddParameter("is_flexible", IsFlexible, false, kOptional)
            .AddParameter("disable_notification", DisableNotification, false, kOptional)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, kOptional)
            .AddParameter("protect_content", ProtectContent, false, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        // The reply is read as the invoice message.
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::AnswerShippingQueryGood(const std::string& ShippingQueryId,
                                           const std::vector<std::shared_ptr<ItdShippingOption>>& ShippingOptions)
{
    return Operation("AnswerShippingQueryGood", [&](ItdRequestAPI& r) {
        // ok is true against a default of false, so it is always written. The shipping options are
        // required.
        r.SetMethod("answerShippingQuery")
            .AddParameter("shipping_query_id", AsLink(ShippingQueryId), kNoChat, kRequired)
            .AddParameter("ok", true, false, kOptional)
            .AddParameter("shipping_options", TJsonUtils::ArrayToJString(ShippingOptions), std::string("[]"), kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::AnswerShippingQueryBad(const std::string& ShippingQueryId, const std::string& ErrorMessage)
{
    return Operation("AnswerShippingQueryBad", [&](ItdRequestAPI& r) {
        // ok is false against a default of true, so it is always written. An empty error message
        // is left out.
        r.SetMethod("answerShippingQuery")
            .AddParameter("shipping_query_id", AsLink(ShippingQueryId), kNoChat, kRequired)
            .AddParameter("ok", false, true, kOptional)
            .AddParameter("error_message", ErrorMessage, kNoText, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::AnswerPreCheckoutQueryGood(const std::string& PreCheckoutQueryId)
{
    return Operation("AnswerPreCheckoutQueryGood", [&](ItdRequestAPI& r) {
        // ok true with the default false is always written.
        r.SetMethod("answerPreCheckoutQuery")
            .AddParameter("pre_checkout_query_id", AsLink(PreCheckoutQueryId), kNoChat, kRequired)
            .AddParameter("ok", true, false, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::AnswerPreCheckoutQueryBad(const std::string& PreCheckoutQueryId, const std::string& ErrorMessage)
{
    return Operation("AnswerPreCheckoutQueryBad", [&](ItdRequestAPI& r) {
        // ok false with the default true is always written.
        r.SetMethod("answerPreCheckoutQuery")
            .AddParameter("pre_checkout_query_id", AsLink(PreCheckoutQueryId), kNoChat, kRequired)
            .AddParameter("ok", false, true, kRequired)
            .AddParameter("error_message", ErrorMessage, kNoText, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::AnswerPreCheckoutQuery(const std::string& PreCheckoutQueryId, bool OK,
                                          const std::string& ErrorMessage)
{
    return Operation("AnswerPreCheckoutQuery", [&](ItdRequestAPI& r) {
        // Unlike the Good and Bad forms, the query id goes as plain text compared with "0". ok is
        // always written because its default is its own negation. error_message is left out only
        // when it equals "null".
        r.SetMethod("answerPreCheckoutQuery")
            .AddParameter("pre_checkout_query_id", PreCheckoutQueryId, std::string("0"), kRequired)
            .AddParameter("ok", OK, !OK, kRequired)
            .AddParameter("error_message", ErrorMessage, std::string("null"), kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::SetPassportDataErrors(std::int64_t UserId, const std::vector<std::shared_ptr<IJsonWritable>>& Errors)
{
    return Operation("SetPassportDataErrors", [&](ItdRequestAPI& r) {
        // The errors go as one JSON array text, compared with an empty text and required.
        r.SetMethod("setPassportDataErrors")
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("errors", TJsonUtils::ArrayToJString(Errors), kNoText, kRequired);
        return r.ExecuteAsBool();
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendGame(std::int64_t ChatId, const std::string& GameShortName,
                                                   bool DisableNotification, std::int64_t ReplyToMessageId,
                                                   bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendGame", [&](ItdRequestAPI& r) {
        // chat_id is a number, so zero is refused. This call writes no
        // allow_sending_without_reply.
        r.SetMethod("sendGame")
            .AddParameter("chat_id", ChatId, kZero, kRequired)
            .AddParameter("game_short_name", GameShortName, kNoText, kRequired)
            .AddParameter("disable_notification", DisableNotification, false, kOptional)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, kOptional)
            .AddParameter("protect_content", ProtectContent, false, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SetGameScore(std::int64_t UserId, std::int64_t Score, bool Force,
                                                       bool DisableEditMessage, const std::string& InlineMessageId)
{
    return Operation("SetGameScore", [&](ItdRequestAPI& r) {
        // The inline form: the inline message id is required and goes through AsLink.
        r.SetMethod("setGameScore")
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("score", Score, kZero, kRequired)
            .AddParameter("force", Force, false, kOptional)
            .AddParameter("disable_edit_message", DisableEditMessage, false, kOptional)
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, kRequired);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SetGameScore(std::int64_t UserId, std::int64_t Score, bool Force,
                                                       bool DisableEditMessage, std::int64_t ChatId,
                                                       std::int64_t MessageId)
{
    return Operation("SetGameScore", [&](ItdRequestAPI& r) {
        // The chat form: chat and message id are both numbers and both required.
        r.SetMethod("setGameScore")
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("score", Score, kZero, kRequired)
            .AddParameter("force", Force, false, kOptional)
            .AddParameter("disable_edit_message", DisableEditMessage, false, kOptional)
            .AddParameter("chat_id", ChatId, kZero, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::vector<std::shared_ptr<ItdGameHighScore>> TTelegramBot::GetGameHighScores(std::int64_t UserId,
                                                                               const std::string& InlineMessageId)
{
    return Operation("GetGameHighScores", [&](ItdRequestAPI& r) {
        // The inline form, with the same AsLink rule for its identifier.
        r.SetMethod("getGameHighScores")
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, kRequired);
        return GetArrayFromMethod<ItdGameHighScore>(TBaseJsonClass::Of<TtdGameHighScore>(), r.Execute());
    });
}

std::vector<std::shared_ptr<ItdGameHighScore>> TTelegramBot::GetGameHighScores(std::int64_t ChatId, std::int64_t UserId,
                                                                               std::int64_t MessageId)
{
    return Operation("GetGameHighScores", [&](ItdRequestAPI& r) {
        // The chat form: chat, user and message ids are all required numbers.
        r.SetMethod("getGameHighScores")
            .AddParameter("chat_id", ChatId, kZero, kRequired)
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired);
        return GetArrayFromMethod<ItdGameHighScore>(TBaseJsonClass::Of<TtdGameHighScore>(), r.Execute());
    });
}

// ---------------------------------------------------------------------------------------------
// Chat administration

bool TTelegramBot::DeleteChatPhoto(const TtdUserLink& ChatId)
{
    return Operation("DeleteChatPhoto", [&](ItdRequestAPI& r) {
        // Only the chat is needed; the reply's Boolean is the result.
        r.SetMethod("deleteChatPhoto").AddParameter("chat_id", ChatId, kNoChat, kRequired);
        return r.ExecuteAsBool();
    });
}

std::string TTelegramBot::ExportChatInviteLink(const TtdUserLink& ChatId)
{
    return Operation("ExportChatInviteLink", [&](ItdRequestAPI& r) {
        r.SetMethod("exportChatInviteLink").AddParameter("chat_id", ChatId, kNoChat, kRequired);
        // ExecuteAndReadValue returns the reply's value as text, here the new invite link.
        return r.ExecuteAndReadValue();
    });
}

bool TTelegramBot::PinChatMessage(const TtdUserLink& ChatId, std::int64_t MessageId, bool DisableNotification)
{
    return Operation("PinChatMessage", [&](ItdRequestAPI& r) {
        // The pin is silent only when asked. false is the default and is left out.
        r.SetMethod("pinChatMessage")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired)
            .AddParameter("disable_notification", DisableNotification, false, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::SetChatDescription(const TtdUserLink& ChatId, const std::string& Description)
{
    return Operation("SetChatDescription", [&](ItdRequestAPI& r) {
        r.SetMethod("setChatDescription")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("description", Description, kNoText, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::SetChatPhoto(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Photo)
{
    return Operation("SetChatPhoto", [&](ItdRequestAPI& r) {
        // The photo file is moved into the request and is required.
        r.SetMethod("setChatPhoto")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("photo", std::move(Photo), nullptr, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::SetChatTitle(const TtdUserLink& ChatId, const std::string& Title)
{
    return Operation("SetChatTitle", [&](ItdRequestAPI& r) {
        r.SetMethod("setChatTitle")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("title", Title, kNoText, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::UnPinChatMessage(const TtdUserLink& ChatId, std::int64_t MessageId)
{
    return Operation("UnPinChatMessage", [&](ItdRequestAPI& r) {
        // message_id is optional, so zero leaves it out.
        r.SetMethod("unpinChatMessage")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::UnPinAllChatMessages(const TtdUserLink& ChatId)
{
    return Operation("UnPinAllChatMessages", [&](ItdRequestAPI& r) {
        r.SetMethod("unpinAllChatMessages").AddParameter("chat_id", ChatId, kNoChat, kRequired);
        return r.ExecuteAsBool();
    });
}

std::int64_t TTelegramBot::CopyMessage(const TtdUserLink& ChatId, const TtdUserLink& FromChatId, std::int64_t MessageId,
                                       const std::string& Caption, TtdParseMode ParseMode,
                                       const std::vector<std::shared_ptr<ItdMessageEntity>>& CaptionEntities,
                                       bool DisableWebPagePreview, bool DisableNotification,
                                       std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply,
                                       bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("CopyMessage", [&](ItdRequestAPI& r) {
        // The caption entities are compared with an empty text rather than "[]", unlike
        // SendDocument.
        r.SetMethod("copyMessage")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("from_chat_id", FromChatId, kNoChat, kRequired)
            .AddParameter("message_id", MessageId, kZero, kRequired)
            .AddParameter("caption", Caption, kNoText, kOptional)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, kOptional)
            .AddParameter("caption_entities", TJsonUtils::ArrayToJString(CaptionEntities), kNoText, kOptional)
            .AddParameter("disable_web_page_preview", DisableWebPagePreview, false, kOptional);
        SendOptions(r, DisableNotification, ReplyToMessageId, AllowSendingWithoutReply, ProtectContent, ReplyMarkup);
        std::int64_t messageId = 0;
        // Only message_id is read from the reply. A reply that fails to parse, is not an object,
        // or has no message_id gives 0.
        const auto parsed = tdjson::TryParse(r.Execute());
        if (parsed && parsed->is_object())
            if (const auto it = parsed->find("message_id"); it != parsed->end())
                tdjson::ToInt64(*it, messageId);
        return messageId;
    });
}

bool TTelegramBot::banChatSenderChat(const TtdUserLink& ChatId, std::int64_t SenderChatId)
{
    return Operation("banChatSenderChat", [&](ItdRequestAPI& r) {
        // Both the chat and the sender chat are required.
        r.SetMethod("banChatSenderChat")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("sender_chat_id", SenderChatId, kZero, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::unbanChatSenderChat(const TtdUserLink& ChatId, std::int64_t SenderChatId)
{
    return Operation("unbanChatSenderChat", [&](ItdRequestAPI& r) {
        r.SetMethod("unbanChatSenderChat")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("sender_chat_id", SenderChatId, kZero, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::RestrictChatMember(const TtdUserLink& ChatId, std::int64_t UserId, TDateTime UntilDate,
                                      bool CanSendMessages, bool CanSendMediaMessages, bool CanSendOtherMessages,
                                      bool CanAddWebPagePreviews)
{
    return Operation("RestrictChatMember", [&](ItdRequestAPI& r) {
        // Each permission is written only when true. false equals its default and is dropped.
        r.SetMethod("restrictChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("until_date", UntilDate, kNoDate, kOptional)
            .AddParameter("can_send_messages", CanSendMessages, false, kOptional)
            .AddParameter("can_send_media_messages", CanSendMediaMessages, false, kOptional)
            .AddParameter("can_send_other_messages", CanSendOtherMessages, false, kOptional)
            .AddParameter("can_add_web_page_previews", CanAddWebPagePreviews, false, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::PromoteChatMember(const TtdUserLink& ChatId, std::int64_t UserId, bool IsAnonymous,
                                     bool CanManageChat, bool CanPostMessages, bool CanEditMessages,
                                     bool CanDeleteMessages, bool CanManageVoiceChats, bool CanRestrictMembers,
                                     bool CanPromoteMembers, bool CanChangeInfo, bool CanInviteUsers,
                                     bool CanPinMessages)
{
    return Operation("PromoteChatMember", [&](ItdRequestAPI& r) {
        // As in RestrictChatMember, each right is written only when true. is_anonymous follows the
        // same rule.
        r.SetMethod("promoteChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("is_anonymous", IsAnonymous, false, kOptional)
            .AddParameter("can_manage_chat", CanManageChat, false, kOptional)
            .AddParameter("can_post_messages", CanPostMessages, false, kOptional)
            .AddParameter("can_edit_messages", CanEditMessages, false, kOptional)
            .AddParameter("can_delete_messages", CanDeleteMessages, false, kOptional)
            .AddParameter("can_manage_voice_chats", CanManageVoiceChats, false, kOptional)
            .AddParameter("can_restrict_members", CanRestrictMembers, false, kOptional)
            .AddParameter("can_promote_members", CanPromoteMembers, false, kOptional)
            .AddParameter("can_change_info", CanChangeInfo, false, kOptional)
            .AddParameter("can_invite_users", CanInviteUsers, false, kOptional)
            .AddParameter("can_pin_messages", CanPinMessages, false, kOptional);
        return r.ExecuteAsBool();
    });
}

// ---------------------------------------------------------------------------------------------
// Stickers

std::shared_ptr<ItdMessage> TTelegramBot::SendSticker(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Sticker,
                                                      bool DisableNotification, std::int64_t ReplyToMessageId,
                                                      std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendSticker", [&](ItdRequestAPI& r) {
        // This call writes neither allow_sending_without_reply nor protect_content.
        r.SetMethod("sendSticker")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("sticker", std::move(Sticker), nullptr, kRequired)
            .AddParameter("disable_notification", DisableNotification, false, kOptional)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, kOptional)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, kOptional);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdStickerSet> TTelegramBot::getStickerSet(const std::string& Name)
{
    return Operation("getStickerSet", [&](ItdRequestAPI& r) {
        r.SetMethod("getStickerSet").AddParameter("name", Name, kNoText, kRequired);
        // The reply is read as the whole sticker set record.
        return ReadRecord<TtdStickerSet, ItdStickerSet>(r.Execute());
    });
}

std::shared_ptr<ItdFile> TTelegramBot::uploadStickerFile(std::int64_t UserId, std::shared_ptr<TtdFileToSend> PngSticker)
{
    return Operation("uploadStickerFile", [&](ItdRequestAPI& r) {
        r.SetMethod("uploadStickerFile")
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("png_sticker", std::move(PngSticker), nullptr, kRequired);
        // The reply is read as a file record, like GetFile's, so its download address uses this
        // facade's base.
        return ReadFile(r.Execute(), GetFileUrlBase());
    });
}

bool TTelegramBot::createNewStickerSet(std::int64_t UserId, const std::string& Name, const std::string& Title,
                                       std::shared_ptr<TtdFileToSend> PngSticker,
                                       std::shared_ptr<TtdFileToSend> TgsSticker,
                                       std::shared_ptr<TtdFileToSend> WebmSticker, const std::string& Emojis,
                                       bool ContainsMasks, std::shared_ptr<ItdMaskPosition> MaskPosition)
{
    return Operation("createNewStickerSet", [&](ItdRequestAPI& r) {
        // Each sticker file is moved in, and absent ones are left out. A mask position whose text
        // is "null" is left out.
        r.SetMethod("createNewStickerSet")
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("name", Name, kNoText, kOptional)
            .AddParameter("title", Title, kNoText, kOptional)
            .AddParameter("png_sticker", std::move(PngSticker), nullptr, kOptional)
            .AddParameter("tgs_sticker", std::move(TgsSticker), nullptr, kOptional)
            .AddParameter("webm_sticker", std::move(WebmSticker), nullptr, kOptional)
            .AddParameter("emojis", Emojis, kNoText, kOptional)
            .AddParameter("contains_masks", ContainsMasks, false, kOptional)
            .AddParameter("mask_position", MaskPositionText(MaskPosition), std::string("null"), kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::addStickerToSet(std::int64_t UserId, const std::string& Name,
                                   std::shared_ptr<TtdFileToSend> PngSticker, std::shared_ptr<TtdFileToSend> TgsSticker,
                                   std::shared_ptr<TtdFileToSend> WebmSticker, const std::string& Emojis,
                                   std::shared_ptr<ItdMaskPosition> MaskPosition)
{
    return Operation("addStickerToSet", [&](ItdRequestAPI& r) {
        // The same file and mask rules as createNewStickerSet, without title or contains_masks.
        r.SetMethod("addStickerToSet")
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("name", Name, kNoText, kOptional)
            .AddParameter("png_sticker", std::move(PngSticker), nullptr, kOptional)
            .AddParameter("tgs_sticker", std::move(TgsSticker), nullptr, kOptional)
            .AddParameter("webm_sticker", std::move(WebmSticker), nullptr, kOptional)
            .AddParameter("emojis", Emojis, kNoText, kOptional)
            .AddParameter("mask_position", MaskPositionText(MaskPosition), std::string("null"), kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::setStickerPositionInSet(const std::string& Sticker, std::int64_t Position)
{
    return Operation("setStickerPositionInSet", [&](ItdRequestAPI& r) {
        // The sticker is given by its file identifier text.
        r.SetMethod("setStickerPositionInSet")
            .AddParameter("sticker", Sticker, kNoText, kRequired)
            .AddParameter("position", Position, kZero, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::deleteStickerFromSet(const std::string& Sticker)
{
    return Operation("deleteStickerFromSet", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteStickerFromSet").AddParameter("sticker", Sticker, kNoText, kOptional);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::setChatStickerSet(const TtdUserLink& ChatId, const std::string& StickerSetName)
{
    return Operation("setChatStickerSet", [&](ItdRequestAPI& r) {
        // Chat and set name are both required.
        r.SetMethod("setChatStickerSet")
            .AddParameter("chat_id", ChatId, kNoChat, kRequired)
            .AddParameter("sticker_set_name", StickerSetName, kNoText, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::deleteChatStickerSet(const TtdUserLink& ChatId)
{
    return Operation("deleteChatStickerSet", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteChatStickerSet").AddParameter("chat_id", ChatId, kNoChat, kRequired);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::setStickerSetThumb(const std::string& Name, std::int64_t UserId, const std::string& Thumb)
{
    return Operation("setStickerSetThumb", [&](ItdRequestAPI& r) {
        // The thumbnail is passed as text and is left out when empty.
        r.SetMethod("setStickerSetThumb")
            .AddParameter("name", Name, kNoText, kRequired)
            .AddParameter("user_id", UserId, kZero, kRequired)
            .AddParameter("thumb", Thumb, kNoText, kOptional);
        return r.ExecuteAsBool();
    });
}
