#include "TTelegram.Bot.Impl.h"

#include "TTelegram.Errors.h"
#include "TTelegram.Types.Impl.h"
#include "TTelegram.Utils.Json.h"

#include <typeinfo>

namespace {

// The empty values the common pattern gives as defaults.
const TtdUserLink kNoChat;
const std::string kNoText;
constexpr std::int64_t kZero = 0;
constexpr const IJsonWritable* kNoObject = nullptr;
const TDateTime kNoDate;

const IJsonWritable* Markup(const std::shared_ptr<IReplyMarkup>& AMarkup)
{
    return AMarkup.get();
}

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
    return TJsonUtils::ObjectToJString(dynamic_cast<const TBaseJson*>(AValue.get()));
}

// An edit of a chat message answers the edited message, an edit of an inline message answers
// true: either means the edit was made.
bool EditDone(const std::string& AReply)
{
    const auto parsed = tdjson::TryParse(AReply);
    return parsed && (parsed->is_object() || (parsed->is_boolean() && parsed->get<bool>()));
}

// The file record of getFile and uploadStickerFile: its download address is built on the base of
// the facade that fetched it, so a local Bot API server serves the download too.
class TtdFileOfBot final : public TtdFile {
public:
    TtdFileOfBot(TJsonNode ANode, std::string AFileUrlBase)
        : TtdFile(std::move(ANode)), FFileUrlBase(std::move(AFileUrlBase))
    {
    }
    std::string GetFileUrl(const std::string& AToken) const override
    {
        return FFileUrlBase + AToken + "/" + FilePath();
    }

private:
    std::string FFileUrlBase;
};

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

TTelegramBotBase::~TTelegramBotBase()
{
    FDestroying = true;
}

void TTelegramBotBase::AssignTo(TTelegramAbstractComponent* Dest)
{
    const std::string target = Dest ? tdjson::DemangledName(typeid(*Dest).name()) : std::string("nil");
    throw EInvalidCast("Cannot assign a " + tdjson::DemangledName(typeid(*this).name()) + " to a " + target);
}

std::shared_ptr<ILogger> TTelegramBotBase::GetLogger()
{
    if (FDestroying)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (!FLog)
        FLog = std::make_shared<TLogEmpty>();
    return FLog;
}

void TTelegramBotBase::SetLogger(std::shared_ptr<ILogger> Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FLog = std::move(Value);
}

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

void TTelegramBotBase::DoInitApiCore()
{
    FRequest = std::make_shared<TtdCoreApi>();
    const TtdStandardHooks::LoggerSource logger = [this] { return GetLogger(); };
    FRequest->SetOnError(TtdStandardHooks::ErrorHook(logger, [this](const std::string& AErrorCode) {
        if (const auto event = GetOnDisconect())
            event(this, AErrorCode);
    }));
    FRequest->SetOnReceive(TtdStandardHooks::ReceiveHook([this](const std::string& AData) {
        if (const auto event = GetOnReceiveRawData())
            event(this, AData);
    }));
    FRequest->SetOnSend(TtdStandardHooks::SendHook([this](const std::string& AUrl, const std::string& AData) {
        if (const auto event = GetOnSendData())
            event(this, AUrl, AData);
    }));
    FRequest->SetDataExtractor(TtdStandardHooks::ResponseReader(logger));
}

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
    return std::string("https://") + kBotApiHost + "/bot";
}

// The request is made here rather than in the base: a virtual call from the base's constructor
// would not reach this class's DoInitApiCore.
TTelegramBot::TTelegramBot(TTelegramAbstractComponent* AOwner) : TTelegramBotBase(AOwner)
{
    DoInitApiCore();
}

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
    FDestroying = true;
    // A call still running on another thread finishes before the request goes.
    std::lock_guard<std::recursive_mutex> lock(FLock);
}

void TTelegramBot::DoInitApiCore()
{
    TTelegramBotBase::DoInitApiCore();
    FRequest->SetUrlAPI(DefaultUrlAPI());
}

void TTelegramBot::AssignTo(TTelegramAbstractComponent* Dest)
{
    if (!Dest)
        return;
    auto* target = dynamic_cast<TTelegramBot*>(Dest);
    if (!target) {
        TTelegramBotBase::AssignTo(Dest); // refuses it
        return;
    }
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
        logger = GetLogger();
        onRawData = FOnRawData;
        onSendData = FOnSendData;
        onDisconect = FOnDisconect;
    }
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

void TTelegramBot::SetToken(const std::string& Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FToken = Value;
    FRequest->SetToken(Value);
}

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
    const std::string url = GetUrlAPI();
    if (url.ends_with("/bot"))
        return url.substr(0, url.size() - 3) + "file/bot";
    return url + (url.ends_with("/") ? "" : "/") + "file/bot";
}

std::string TTelegramBot::GetFileUrl(const std::string& AFilePath) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return GetFileUrlBase() + FToken + "/" + AFilePath;
}

template <class F> auto TTelegramBot::Operation(const char* ALabel, F&& ABody)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    const std::shared_ptr<ILogger> logger = GetLogger();
    if (logger)
        logger->Enter(this, ALabel);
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
    FRequest->SetMethod("getUpdates")
        .AddParameter("offset", Offset, kZero, false)
        .AddParameter("limit", Limit, std::int64_t{100}, false)
        .AddParameter("timeout", Timeout, kZero, false)
        .AddParameter("allowed_updates", TAllowedUpdatesHelper::ToString(AllowedUpdates), std::string("[]"), false);
    return GetArrayFromMethod<ItdUpdate>(TBaseJsonClass::Of<TtdUpdate>(), FRequest->Execute());
}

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
    return Operation("SetWebhook", [&](ItdRequestAPI& r) {
        r.SetMethod("setWebhook")
            .AddParameter("url", Url, kNoText, true)
            .AddParameter("certificate", std::move(Certificate), nullptr, false)
            .AddParameter("ip_address", IpAddress, kNoText, false)
            .AddParameter("max_connections", MaxConnections, kZero, false)
            .AddParameter("allowed_updates", TAllowedUpdatesHelper::ToString(AllowedUpdates), std::string("[]"), false)
            .AddParameter("drop_pending_updates", DropPendingUpdates, false, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::DeleteWebhook(bool DropPendingUpdates)
{
    return Operation("DeleteWebhook", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteWebhook").AddParameter("drop_pending_updates", DropPendingUpdates, false, false);
        return r.ExecuteAsBool();
    });
}

std::shared_ptr<ItdWebhookInfo> TTelegramBot::GetWebhookInfo()
{
    return Operation("GetWebhookInfo", [&](ItdRequestAPI& r) {
        r.SetMethod("getWebhookInfo");
        return ReadRecord<TtdWebhookInfo, ItdWebhookInfo>(r.Execute());
    });
}

std::shared_ptr<ItdUser> TTelegramBot::GetMe()
{
    return Operation("GetMe", [&](ItdRequestAPI& r) {
        r.SetMethod("getMe");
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
    return Operation("SendMessage", [&](ItdRequestAPI& r) {
        // The two Booleans whose default is their own negation are always sent.
        r.SetMethod("sendMessage")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("text", Text, kNoText, true)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("disable_web_page_preview", DisableWebPagePreview, !DisableWebPagePreview, false)
            .AddParameter("disable_notification", DisableNotification, !DisableNotification, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::ForwardMessage(const TtdUserLink& ChatId, const TtdUserLink& FromChatId,
                                                         bool DisableNotification, std::int64_t MessageId,
                                                         bool ProtectContent)
{
    return Operation("ForwardMessage", [&](ItdRequestAPI& r) {
        r.SetMethod("forwardMessage")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("from_chat_id", FromChatId, kNoChat, true)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("message_id", MessageId, kZero, false)
            .AddParameter("protect_content", ProtectContent, false, false);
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
        r.SetMethod("sendPhoto")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("photo", std::move(Photo), nullptr, true)
            .AddParameter("caption", Caption, kNoText, false)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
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
        r.SetMethod("sendAudio")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("audio", std::move(Audio), nullptr, true)
            .AddParameter("duration", Duration, kZero, false)
            .AddParameter("performer", Performer, kNoText, false)
            .AddParameter("caption", Caption, kNoText, false)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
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
        r.SetMethod("sendDocument")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("document", std::move(Document), nullptr, true)
            .AddParameter("caption", Caption, kNoText, false)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("caption_entities", TJsonUtils::ArrayToJString(CaptionEntities), std::string("[]"), false)
            .AddParameter("disable_content_type_detection", DisableContentTypeDetection, false, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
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
        r.SetMethod("sendVideo")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("video", std::move(Video), nullptr, true)
            .AddParameter("duration", Duration, kZero, false)
            .AddParameter("width", Width, kZero, false)
            .AddParameter("height", Height, kZero, false)
            .AddParameter("caption", Caption, kNoText, false)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("supports_streaming", SupportsStreaming, false, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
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
    return Operation("SendAnimation", [&](ItdRequestAPI& r) {
        r.SetMethod("sendAnimation")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("animation", std::move(Animation), nullptr, true)
            .AddParameter("duration", Duration, kZero, false)
            .AddParameter("width", Width, kZero, false)
            .AddParameter("height", Height, kZero, false)
            .AddParameter("thumb", std::move(Thumb), nullptr, true)
            .AddParameter("caption", Caption, kNoText, false)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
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
        r.SetMethod("sendVoice")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("voice", std::move(Voice), nullptr, true)
            .AddParameter("duration", Duration, kZero, false)
            .AddParameter("caption", Caption, kNoText, false)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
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
        r.SetMethod("sendVideoNote")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("video_note", std::move(VideoNote), nullptr, true)
            .AddParameter("duration", Duration, kZero, false)
            .AddParameter("length", Length, kZero, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendLocation(const TtdUserLink& ChatId, std::shared_ptr<ItdLocation> Location,
                                                       bool DisableNotification, std::int64_t ReplyToMessageId,
                                                       bool AllowSendingWithoutReply,
                                                       std::shared_ptr<IReplyMarkup> ReplyMarkup, bool ProtectContent)
{
    return Operation("SendLocation", [&](ItdRequestAPI& r) {
        const float latitude = Location ? Location->GetLatitude() : 0.0f;
        const float longitude = Location ? Location->GetLongitude() : 0.0f;
        r.SetMethod("sendLocation")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("latitude", latitude, 0.0f, true)
            .AddParameter("longitude", longitude, 0.0f, true)
            .AddParameter("live_period", std::int64_t{Location ? Location->GetLivePeriod() : 0}, kZero, false)
            .AddParameter("horizontal_accuracy", Location ? Location->GetHorizontalAccuracy() : 0.0f, 0.0f, false)
            .AddParameter("heading", std::int64_t{Location ? Location->GetHeading() : 0}, kZero, false)
            .AddParameter("proximity_alert_radius", std::int64_t{Location ? Location->GetProximityAlertRadius() : 0},
                          kZero, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false)
            .AddParameter("protect_content", ProtectContent, false, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

// The two venue forms differ only in where the coordinates come from.
static void AddVenue(ItdRequestAPI& r, const TtdUserLink& ChatId, const ItdVenue* Venue, float ALatitude,
                     float ALongitude, bool DisableNotification, std::int64_t ReplyToMessageId,
                     bool AllowSendingWithoutReply, bool ProtectContent, const IJsonWritable* ReplyMarkup)
{
    r.SetMethod("sendVenue")
        .AddParameter("chat_id", ChatId, kNoChat, true)
        .AddParameter("latitude", ALatitude, 0.0f, true)
        .AddParameter("longitude", ALongitude, 0.0f, true)
        .AddParameter("title", Venue ? Venue->Title() : kNoText, kNoText, true)
        .AddParameter("address", Venue ? Venue->Address() : kNoText, kNoText, true)
        .AddParameter("foursquare_id", Venue ? Venue->FoursquareId() : kNoText, kNoText, false)
        .AddParameter("foursquare_type", Venue ? Venue->FoursquareType() : kNoText, kNoText, false)
        .AddParameter("disable_notification", DisableNotification, false, false)
        .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
        .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
        .AddParameter("protect_content", ProtectContent, false, false)
        .AddParameter("reply_markup", ReplyMarkup, kNoObject, false);
}

std::shared_ptr<ItdMessage> TTelegramBot::SendVenue(const TtdUserLink& ChatId, std::shared_ptr<ItdVenue> Venue,
                                                    std::shared_ptr<ItdLocation> Location, bool DisableNotification,
                                                    std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply,
                                                    bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendVenue", [&](ItdRequestAPI& r) {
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
        r.SetMethod("sendContact")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("phone_number", Contact ? Contact->PhoneNumber() : kNoText, kNoText, true)
            .AddParameter("first_name", Contact ? Contact->FirstName() : kNoText, kNoText, true)
            .AddParameter("last_name", Contact ? Contact->LastName() : kNoText, kNoText, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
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
        r.SetMethod("sendPoll")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("question", Question, kNoText, true)
            .AddParameter("options", TJsonUtils::ArrayStringToJString(Options), std::string("[]"), true)
            .AddParameter("is_anonymous", IsAnonymous, true, false)
            .AddParameter("type", TSendPollHelper::ToString(Type), std::string("regular"), false)
            .AddParameter("allows_multiple_answers", AllowsMultipleAnswers, false, false)
            .AddParameter("correct_option_id", CorrectOptionId, kZero, false)
            .AddParameter("explanation", Explanation, kNoText, false)
            .AddParameter("explanation_parse_mode", ParseModeText(ExplanationParseMode), kNoText, false)
            .AddParameter("open_period", OpenPeriod, kZero, false)
            .AddParameter("close_date", CloseDate, kNoDate, false)
            .AddParameter("is_closed", IsClosed, false, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendDice(const TtdUserLink& ChatId, TtdEmojiType Emoji,
                                                   bool DisableNotification, std::int64_t ReplyToMessageId,
                                                   bool AllowSendingWithoutReply, bool ProtectContent,
                                                   std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendDice", [&](ItdRequestAPI& r) {
        // The emoji is always sent, the first one included.
        r.SetMethod("sendDice")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddRawField("emoji", TSendDiceHelper::ToString(Emoji))
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::SendChatAction(const TtdUserLink& ChatId, TtdSendChatAction Action)
{
    return Operation("SendChatAction", [&](ItdRequestAPI& r) {
        r.SetMethod("sendChatAction")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("action", TSendChatActionHelper::ToJsonString(Action), kNoText, true);
        return r.ExecuteAsBool();
    });
}

std::vector<std::shared_ptr<ItdMessage>>
TTelegramBot::sendMediaGroup(const TtdUserLink& ChatId, const std::vector<std::shared_ptr<TtdInputMedia>>& Media,
                             bool DisableNotification, std::int64_t ReplyToMessageId, bool AllowSendingWithoutReply,
                             bool ProtectContent)
{
    return Operation("sendMediaGroup", [&](ItdRequestAPI& r) {
        r.SetMethod("sendMediaGroup")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("media", TJsonUtils::ArrayToJString(Media), std::string("[]"), true)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false);
        // Each local file or stream goes as a part named as the item's "attach://<name>" says.
        for (const auto& item : Media) {
            const TtdFileToSend* file = item ? item->GetFileToSend().get() : nullptr;
            if (!file)
                continue;
            const std::string name = TtdInputMedia::FileNamePart(file->Data);
            if (file->Tag == TtdFileToSendTag::FromFile) {
                r.AddRawFile(name, file->Data);
            } else if (file->Tag == TtdFileToSendTag::FromStream) {
                if (!file->Content)
                    throw EStreamError("Stream not assigned!");
                r.AddRawStream(name, *file->Content, name);
            }
        }
        return GetArrayFromMethod<ItdMessage>(TBaseJsonClass::Of<TtdMessage>(), r.Execute());
    });
}

// ---------------------------------------------------------------------------------------------
// Users, files and chat members

std::shared_ptr<ItdUserProfilePhotos> TTelegramBot::GetUserProfilePhotos(const TtdUserLink& UserId, std::int64_t Offset,
                                                                         std::int64_t Limit)
{
    return Operation("GetUserProfilePhotos", [&](ItdRequestAPI& r) {
        r.SetMethod("getUserProfilePhotos")
            .AddParameter("user_id", UserId, kNoChat, true)
            .AddParameter("offset", Offset, kZero, true)
            .AddParameter("limit", Limit, std::int64_t{100}, false);
        return ReadRecord<TtdUserProfilePhotos, ItdUserProfilePhotos>(r.Execute());
    });
}

std::shared_ptr<ItdFile> TTelegramBot::GetFile(const std::string& FileId)
{
    return Operation("GetFile", [&](ItdRequestAPI& r) {
        r.SetMethod("getFile").AddParameter("file_id", FileId, kNoText, true);
        return ReadFile(r.Execute(), GetFileUrlBase());
    });
}

bool TTelegramBot::banChatMember(const TtdUserLink& ChatId, std::int64_t UserId, TDateTime UntilDate,
                                 bool RevokeMessages)
{
    return Operation("banChatMember", [&](ItdRequestAPI& r) {
        r.SetMethod("banChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("until_date", UntilDate, kNoDate, false)
            .AddParameter("revoke_messages", RevokeMessages, false, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::UnbanChatMember(const TtdUserLink& ChatId, std::int64_t UserId, bool OnlyIfBanned)
{
    return Operation("UnbanChatMember", [&](ItdRequestAPI& r) {
        r.SetMethod("unbanChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("only_if_banned", OnlyIfBanned, false, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::LeaveChat(const TtdUserLink& ChatId)
{
    return Operation("LeaveChat", [&](ItdRequestAPI& r) {
        r.SetMethod("leaveChat").AddParameter("chat_id", ChatId, kNoChat, true);
        return r.ExecuteAsBool();
    });
}

std::shared_ptr<ItdChat> TTelegramBot::GetChat(const TtdUserLink& ChatId)
{
    return Operation("GetChat", [&](ItdRequestAPI& r) {
        r.SetMethod("getChat").AddParameter("chat_id", ChatId, kNoChat, true);
        return ReadRecord<TtdChat, ItdChat>(r.Execute());
    });
}

std::vector<std::shared_ptr<ItdChatMember>> TTelegramBot::GetChatAdministrators(const TtdUserLink& ChatId)
{
    return Operation("GetChatAdministrators", [&](ItdRequestAPI& r) {
        r.SetMethod("getChatAdministrators").AddParameter("chat_id", ChatId, kNoChat, true);
        return GetArrayFromMethod<ItdChatMember>(TBaseJsonClass::Of<TtdChatMember>(), r.Execute());
    });
}

std::int64_t TTelegramBot::GetChatMemberCount(const TtdUserLink& ChatId)
{
    return Operation("GetChatMemberCount", [&](ItdRequestAPI& r) {
        r.SetMethod("getChatMemberCount").AddParameter("chat_id", ChatId, kNoChat, true);
        std::int64_t count = 0;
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
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("user_id", UserId, kZero, true);
        return ReadRecord<TtdChatMember, ItdChatMember>(r.Execute());
    });
}

bool TTelegramBot::AnswerCallbackQuery(const std::string& CallbackQueryId, const std::string& Text, bool ShowAlert,
                                       const std::string& Url, std::int64_t CacheTime)
{
    return Operation("AnswerCallbackQuery", [&](ItdRequestAPI& r) {
        r.SetMethod("answerCallbackQuery")
            .AddParameter("callback_query_id", CallbackQueryId, kNoText, true)
            .AddParameter("text", Text, kNoText, true)
            .AddParameter("show_alert", ShowAlert, false, false)
            .AddParameter("url", Url, kNoText, false)
            .AddParameter("cache_time", CacheTime, kZero, false);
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
            .AddParameter("commands", commands, std::string("[]"), true)
            .AddParameter("scope", TtdBotCommandScopeHelper::ToJsonObject(scope), std::string("{}"), false)
            .AddParameter("language_code", language_code, kNoText, false);
        return r.ExecuteAsBool();
    });
}

std::vector<std::shared_ptr<ItdBotCommand>> TTelegramBot::GetMyCommands(TtdBotCommandScope scope,
                                                                        const std::string& language_code)
{
    return Operation("GetMyCommands", [&](ItdRequestAPI& r) {
        r.SetMethod("getMyCommands")
            .AddParameter("scope", TtdBotCommandScopeHelper::ToJsonObject(scope),
                          TtdBotCommandScopeHelper::ToJsonObject(TtdBotCommandScope::BotCommandScopeDefault), false)
            .AddParameter("language_code", language_code, kNoText, false);
        return GetArrayFromMethod<ItdBotCommand>(TBaseJsonClass::Of<TtdBotCommand>(), r.Execute());
    });
}

bool TTelegramBot::DeleteMyCommands(TtdBotCommandScope scope, const std::string& language_code)
{
    return Operation("DeleteMyCommands", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteMyCommands")
            .AddParameter("scope", TtdBotCommandScopeHelper::ToJsonObject(scope),
                          TtdBotCommandScopeHelper::ToJsonObject(TtdBotCommandScope::BotCommandScopeDefault), false)
            .AddParameter("language_code", language_code, kNoText, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::LogOut()
{
    return Operation("LogOut", [&](ItdRequestAPI& r) {
        r.SetMethod("logOut");
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::Close()
{
    return Operation("Close", [&](ItdRequestAPI& r) {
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
        r.SetMethod("editMessageText")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true)
            .AddParameter("text", Text, kNoText, true)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("disable_web_page_preview", DisableWebPagePreview, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageText(const std::string& InlineMessageId, const std::string& Text,
                                                          TtdParseMode ParseMode, bool DisableWebPagePreview,
                                                          std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageText", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageText")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, true)
            .AddParameter("text", Text, kNoText, true)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("disable_web_page_preview", DisableWebPagePreview, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::EditMessageCaption(const TtdUserLink& ChatId, std::int64_t MessageId, const std::string& Caption,
                                      TtdParseMode ParseMode, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageCaption", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageCaption")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true)
            .AddParameter("caption", Caption, kNoText, true)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return EditDone(r.Execute());
    });
}

bool TTelegramBot::EditMessageCaption(const std::string& InlineMessageId, const std::string& Caption,
                                      TtdParseMode ParseMode, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageCaption", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageCaption")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, true)
            .AddParameter("caption", Caption, kNoText, true)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return EditDone(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageMedia(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                           std::shared_ptr<TtdInputMedia> Media,
                                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageMedia", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageMedia")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true)
            .AddParameter("media", Media ? Media->GetFileToSend() : nullptr, nullptr, true)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageMedia(const std::string& InlineMessageId,
                                                           std::shared_ptr<TtdInputMedia> Media,
                                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageMedia", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageMedia")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, true)
            .AddParameter("media", Media ? Media->GetFileToSend() : nullptr, nullptr, true)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::editMessageLiveLocation(const TtdUserLink& ChatId, std::int64_t MessageId,
                                           std::shared_ptr<ItdLocation> Location,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("editMessageLiveLocation", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageLiveLocation")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true)
            .AddParameter("latitude", Location ? Location->GetLatitude() : 0.0f, 0.0f, true)
            .AddParameter("longitude", Location ? Location->GetLongitude() : 0.0f, 0.0f, true)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return EditDone(r.Execute());
    });
}

bool TTelegramBot::editMessageLiveLocation(const std::string& InlineMessageId, std::shared_ptr<ItdLocation> Location,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("editMessageLiveLocation", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageLiveLocation")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, true)
            .AddParameter("latitude", Location ? Location->GetLatitude() : 0.0f, 0.0f, false)
            .AddParameter("longitude", Location ? Location->GetLongitude() : 0.0f, 0.0f, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return EditDone(r.Execute());
    });
}

bool TTelegramBot::stopMessageLiveLocation(const TtdUserLink& ChatId, std::int64_t MessageId,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("stopMessageLiveLocation", [&](ItdRequestAPI& r) {
        r.SetMethod("stopMessageLiveLocation")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return EditDone(r.Execute());
    });
}

bool TTelegramBot::stopMessageLiveLocation(const std::string& InlineMessageId,
                                           std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("stopMessageLiveLocation", [&](ItdRequestAPI& r) {
        r.SetMethod("stopMessageLiveLocation")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, true)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return EditDone(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageReplyMarkup(const TtdUserLink& ChatId, std::int64_t MessageId,
                                                                 std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageReplyMarkup", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageReplyMarkup")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::EditMessageReplyMarkup(const std::string& InlineMessageId,
                                                                 std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("EditMessageReplyMarkup", [&](ItdRequestAPI& r) {
        r.SetMethod("editMessageReplyMarkup")
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, true)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::DeleteMessage(const TtdUserLink& ChatId, std::int64_t MessageId)
{
    return Operation("DeleteMessage", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteMessage")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true);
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
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("name", Name, kNoText, false)
            .AddParameter("expire_date", ExpireDate, kNoDate, false);
        // A link that asks for approval has no member limit.
        if (!CreatesJoinRequest)
            r.AddParameter("member_limit", MemberLimit, kZero, false);
        r.AddParameter("creates_join_request", CreatesJoinRequest, false, false);
        return ReadRecord<TtdChatInviteLink, ItdChatInviteLink>(r.Execute());
    });
}

std::shared_ptr<ItdChatInviteLink> TTelegramBot::editChatInviteLink(const TtdUserLink& ChatId, TDateTime ExpireDate,
                                                                    const std::string& InviteLink,
                                                                    const std::string& Name, std::int64_t MemberLimit,
                                                                    bool CreatesJoinRequest)
{
    return Operation("editChatInviteLink", [&](ItdRequestAPI& r) {
        r.SetMethod("editChatInviteLink")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("expire_date", ExpireDate, kNoDate, false)
            .AddParameter("invite_link", InviteLink, kNoText, false)
            .AddParameter("name", Name, kNoText, false)
            .AddParameter("member_limit", MemberLimit, kZero, false)
            .AddParameter("creates_join_request", CreatesJoinRequest, false, false);
        return ReadRecord<TtdChatInviteLink, ItdChatInviteLink>(r.Execute());
    });
}

std::shared_ptr<ItdChatInviteLink> TTelegramBot::revokeChatInviteLink(const TtdUserLink& ChatId,
                                                                      const std::string& InviteLink)
{
    return Operation("revokeChatInviteLink", [&](ItdRequestAPI& r) {
        r.SetMethod("revokeChatInviteLink")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("invite_link", InviteLink, kNoText, false);
        return ReadRecord<TtdChatInviteLink, ItdChatInviteLink>(r.Execute());
    });
}

bool TTelegramBot::approveChatJoinRequest(const TtdUserLink& ChatId, const TtdUserLink& UserId)
{
    return Operation("approveChatJoinRequest", [&](ItdRequestAPI& r) {
        r.SetMethod("approveChatJoinRequest")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("user_id", UserId, kNoChat, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::declineChatJoinRequest(const TtdUserLink& ChatId, const TtdUserLink& UserId)
{
    return Operation("declineChatJoinRequest", [&](ItdRequestAPI& r) {
        r.SetMethod("declineChatJoinRequest")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("user_id", UserId, kNoChat, true);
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
        r.SetMethod("answerInlineQuery")
            .AddParameter("inline_query_id", InlineQueryId, kNoText, true)
            .AddParameter("results", TJsonUtils::ArrayToJString(Results), std::string("[]"), true)
            .AddParameter("cache_time", CacheTime, kZero, false)
            .AddParameter("is_personal", IsPersonal, false, false)
            .AddParameter("next_offset", NextOffset, kNoText, false)
            .AddParameter("switch_pm_text", SwitchPmText, kNoText, false)
            .AddParameter("switch_pm_parameter", SwitchPmParameter, kNoText, false);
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
        r.SetMethod("sendInvoice")
            .AddParameter("chat_id", ChatId, kZero, true)
            .AddParameter("title", Title, kNoText, true)
            .AddParameter("description", Description, kNoText, true)
            .AddParameter("payload", Payload, kNoText, true)
            .AddParameter("provider_token", ProviderToken, kNoText, true)
            .AddParameter("start_parameter", StartParameter, kNoText, false)
            .AddParameter("currency", Currency, kNoText, true)
            .AddParameter("prices", TJsonUtils::ArrayToJString(Prices), kNoPrices, true)
            .AddParameter("max_tip_amount", MaxTipAmount, kZero, false)
            .AddParameter("suggested_tip_amounts", TJsonUtils::ArrayIntToJString(SuggestedTipAmounts),
                          std::string("[]"), false)
            .AddParameter("provider_data", ProviderData, kNoText, false)
            .AddParameter("photo_url", PhotoUrl, kNoText, false)
            .AddParameter("photo_size", PhotoSize, kZero, false)
            .AddParameter("photo_width", PhotoWidth, kZero, false)
            .AddParameter("photo_height", PhotoHeight, kZero, false)
            .AddParameter("need_name", NeedName, false, false)
            .AddParameter("need_phone_number", NeedPhoneNumber, false, false)
            .AddParameter("need_email", NeedEmail, false, false)
            .AddParameter("need_shipping_address", NeedShippingAddress, false, false)
            .AddParameter("send_phone_number_to_provider", SendPhoneNumberToProvider, false, false)
            .AddParameter("send_email_to_provider", SendEmailToProvider, false, false)
            .AddParameter("is_flexible", IsFlexible, false, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

bool TTelegramBot::AnswerShippingQueryGood(const std::string& ShippingQueryId,
                                           const std::vector<std::shared_ptr<ItdShippingOption>>& ShippingOptions)
{
    return Operation("AnswerShippingQueryGood", [&](ItdRequestAPI& r) {
        r.SetMethod("answerShippingQuery")
            .AddParameter("shipping_query_id", AsLink(ShippingQueryId), kNoChat, true)
            .AddParameter("ok", true, false, false)
            .AddParameter("shipping_options", TJsonUtils::ArrayToJString(ShippingOptions), std::string("[]"), true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::AnswerShippingQueryBad(const std::string& ShippingQueryId, const std::string& ErrorMessage)
{
    return Operation("AnswerShippingQueryBad", [&](ItdRequestAPI& r) {
        r.SetMethod("answerShippingQuery")
            .AddParameter("shipping_query_id", AsLink(ShippingQueryId), kNoChat, true)
            .AddParameter("ok", false, true, false)
            .AddParameter("error_message", ErrorMessage, kNoText, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::AnswerPreCheckoutQueryGood(const std::string& PreCheckoutQueryId)
{
    return Operation("AnswerPreCheckoutQueryGood", [&](ItdRequestAPI& r) {
        r.SetMethod("answerPreCheckoutQuery")
            .AddParameter("pre_checkout_query_id", AsLink(PreCheckoutQueryId), kNoChat, true)
            .AddParameter("ok", true, false, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::AnswerPreCheckoutQueryBad(const std::string& PreCheckoutQueryId, const std::string& ErrorMessage)
{
    return Operation("AnswerPreCheckoutQueryBad", [&](ItdRequestAPI& r) {
        r.SetMethod("answerPreCheckoutQuery")
            .AddParameter("pre_checkout_query_id", AsLink(PreCheckoutQueryId), kNoChat, true)
            .AddParameter("ok", false, true, true)
            .AddParameter("error_message", ErrorMessage, kNoText, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::AnswerPreCheckoutQuery(const std::string& PreCheckoutQueryId, bool OK,
                                          const std::string& ErrorMessage)
{
    return Operation("AnswerPreCheckoutQuery", [&](ItdRequestAPI& r) {
        r.SetMethod("answerPreCheckoutQuery")
            .AddParameter("pre_checkout_query_id", PreCheckoutQueryId, std::string("0"), true)
            .AddParameter("ok", OK, !OK, true)
            .AddParameter("error_message", ErrorMessage, std::string("null"), false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::SetPassportDataErrors(std::int64_t UserId, const std::vector<std::shared_ptr<IJsonWritable>>& Errors)
{
    return Operation("SetPassportDataErrors", [&](ItdRequestAPI& r) {
        r.SetMethod("setPassportDataErrors")
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("errors", TJsonUtils::ArrayToJString(Errors), kNoText, true);
        return r.ExecuteAsBool();
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SendGame(std::int64_t ChatId, const std::string& GameShortName,
                                                   bool DisableNotification, std::int64_t ReplyToMessageId,
                                                   bool ProtectContent, std::shared_ptr<IReplyMarkup> ReplyMarkup)
{
    return Operation("SendGame", [&](ItdRequestAPI& r) {
        r.SetMethod("sendGame")
            .AddParameter("chat_id", ChatId, kZero, true)
            .AddParameter("game_short_name", GameShortName, kNoText, true)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SetGameScore(std::int64_t UserId, std::int64_t Score, bool Force,
                                                       bool DisableEditMessage, const std::string& InlineMessageId)
{
    return Operation("SetGameScore", [&](ItdRequestAPI& r) {
        r.SetMethod("setGameScore")
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("score", Score, kZero, true)
            .AddParameter("force", Force, false, false)
            .AddParameter("disable_edit_message", DisableEditMessage, false, false)
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, true);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdMessage> TTelegramBot::SetGameScore(std::int64_t UserId, std::int64_t Score, bool Force,
                                                       bool DisableEditMessage, std::int64_t ChatId,
                                                       std::int64_t MessageId)
{
    return Operation("SetGameScore", [&](ItdRequestAPI& r) {
        r.SetMethod("setGameScore")
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("score", Score, kZero, true)
            .AddParameter("force", Force, false, false)
            .AddParameter("disable_edit_message", DisableEditMessage, false, false)
            .AddParameter("chat_id", ChatId, kZero, true)
            .AddParameter("message_id", MessageId, kZero, true);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::vector<std::shared_ptr<ItdGameHighScore>> TTelegramBot::GetGameHighScores(std::int64_t UserId,
                                                                               const std::string& InlineMessageId)
{
    return Operation("GetGameHighScores", [&](ItdRequestAPI& r) {
        r.SetMethod("getGameHighScores")
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("inline_message_id", AsLink(InlineMessageId), kNoChat, true);
        return GetArrayFromMethod<ItdGameHighScore>(TBaseJsonClass::Of<TtdGameHighScore>(), r.Execute());
    });
}

std::vector<std::shared_ptr<ItdGameHighScore>> TTelegramBot::GetGameHighScores(std::int64_t ChatId, std::int64_t UserId,
                                                                               std::int64_t MessageId)
{
    return Operation("GetGameHighScores", [&](ItdRequestAPI& r) {
        r.SetMethod("getGameHighScores")
            .AddParameter("chat_id", ChatId, kZero, true)
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("message_id", MessageId, kZero, true);
        return GetArrayFromMethod<ItdGameHighScore>(TBaseJsonClass::Of<TtdGameHighScore>(), r.Execute());
    });
}

// ---------------------------------------------------------------------------------------------
// Chat administration

bool TTelegramBot::DeleteChatPhoto(const TtdUserLink& ChatId)
{
    return Operation("DeleteChatPhoto", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteChatPhoto").AddParameter("chat_id", ChatId, kNoChat, true);
        return r.ExecuteAsBool();
    });
}

std::string TTelegramBot::ExportChatInviteLink(const TtdUserLink& ChatId)
{
    return Operation("ExportChatInviteLink", [&](ItdRequestAPI& r) {
        r.SetMethod("exportChatInviteLink").AddParameter("chat_id", ChatId, kNoChat, true);
        return r.ExecuteAndReadValue();
    });
}

bool TTelegramBot::PinChatMessage(const TtdUserLink& ChatId, std::int64_t MessageId, bool DisableNotification)
{
    return Operation("PinChatMessage", [&](ItdRequestAPI& r) {
        r.SetMethod("pinChatMessage")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true)
            .AddParameter("disable_notification", DisableNotification, false, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::SetChatDescription(const TtdUserLink& ChatId, const std::string& Description)
{
    return Operation("SetChatDescription", [&](ItdRequestAPI& r) {
        r.SetMethod("setChatDescription")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("description", Description, kNoText, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::SetChatPhoto(const TtdUserLink& ChatId, std::shared_ptr<TtdFileToSend> Photo)
{
    return Operation("SetChatPhoto", [&](ItdRequestAPI& r) {
        r.SetMethod("setChatPhoto")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("photo", std::move(Photo), nullptr, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::SetChatTitle(const TtdUserLink& ChatId, const std::string& Title)
{
    return Operation("SetChatTitle", [&](ItdRequestAPI& r) {
        r.SetMethod("setChatTitle")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("title", Title, kNoText, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::UnPinChatMessage(const TtdUserLink& ChatId, std::int64_t MessageId)
{
    return Operation("UnPinChatMessage", [&](ItdRequestAPI& r) {
        r.SetMethod("unpinChatMessage")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::UnPinAllChatMessages(const TtdUserLink& ChatId)
{
    return Operation("UnPinAllChatMessages", [&](ItdRequestAPI& r) {
        r.SetMethod("unpinAllChatMessages").AddParameter("chat_id", ChatId, kNoChat, true);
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
        r.SetMethod("copyMessage")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("from_chat_id", FromChatId, kNoChat, true)
            .AddParameter("message_id", MessageId, kZero, true)
            .AddParameter("caption", Caption, kNoText, false)
            .AddParameter("parse_mode", ParseModeText(ParseMode), kNoText, false)
            .AddParameter("caption_entities", TJsonUtils::ArrayToJString(CaptionEntities), kNoText, false)
            .AddParameter("disable_web_page_preview", DisableWebPagePreview, false, false)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("allow_sending_without_reply", AllowSendingWithoutReply, false, false)
            .AddParameter("protect_content", ProtectContent, false, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        std::int64_t messageId = 0;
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
        r.SetMethod("banChatSenderChat")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("sender_chat_id", SenderChatId, kZero, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::unbanChatSenderChat(const TtdUserLink& ChatId, std::int64_t SenderChatId)
{
    return Operation("unbanChatSenderChat", [&](ItdRequestAPI& r) {
        r.SetMethod("unbanChatSenderChat")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("sender_chat_id", SenderChatId, kZero, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::RestrictChatMember(const TtdUserLink& ChatId, std::int64_t UserId, TDateTime UntilDate,
                                      bool CanSendMessages, bool CanSendMediaMessages, bool CanSendOtherMessages,
                                      bool CanAddWebPagePreviews)
{
    return Operation("RestrictChatMember", [&](ItdRequestAPI& r) {
        r.SetMethod("restrictChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("until_date", UntilDate, kNoDate, false)
            .AddParameter("can_send_messages", CanSendMessages, false, false)
            .AddParameter("can_send_media_messages", CanSendMediaMessages, false, false)
            .AddParameter("can_send_other_messages", CanSendOtherMessages, false, false)
            .AddParameter("can_add_web_page_previews", CanAddWebPagePreviews, false, false);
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
        r.SetMethod("promoteChatMember")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("is_anonymous", IsAnonymous, false, false)
            .AddParameter("can_manage_chat", CanManageChat, false, false)
            .AddParameter("can_post_messages", CanPostMessages, false, false)
            .AddParameter("can_edit_messages", CanEditMessages, false, false)
            .AddParameter("can_delete_messages", CanDeleteMessages, false, false)
            .AddParameter("can_manage_voice_chats", CanManageVoiceChats, false, false)
            .AddParameter("can_restrict_members", CanRestrictMembers, false, false)
            .AddParameter("can_promote_members", CanPromoteMembers, false, false)
            .AddParameter("can_change_info", CanChangeInfo, false, false)
            .AddParameter("can_invite_users", CanInviteUsers, false, false)
            .AddParameter("can_pin_messages", CanPinMessages, false, false);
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
        r.SetMethod("sendSticker")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("sticker", std::move(Sticker), nullptr, true)
            .AddParameter("disable_notification", DisableNotification, false, false)
            .AddParameter("reply_to_message_id", ReplyToMessageId, kZero, false)
            .AddParameter("reply_markup", Markup(ReplyMarkup), kNoObject, false);
        return ReadRecord<TtdMessage, ItdMessage>(r.Execute());
    });
}

std::shared_ptr<ItdStickerSet> TTelegramBot::getStickerSet(const std::string& Name)
{
    return Operation("getStickerSet", [&](ItdRequestAPI& r) {
        r.SetMethod("getStickerSet").AddParameter("name", Name, kNoText, true);
        return ReadRecord<TtdStickerSet, ItdStickerSet>(r.Execute());
    });
}

std::shared_ptr<ItdFile> TTelegramBot::uploadStickerFile(std::int64_t UserId, std::shared_ptr<TtdFileToSend> PngSticker)
{
    return Operation("uploadStickerFile", [&](ItdRequestAPI& r) {
        r.SetMethod("uploadStickerFile")
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("png_sticker", std::move(PngSticker), nullptr, true);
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
        r.SetMethod("createNewStickerSet")
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("name", Name, kNoText, false)
            .AddParameter("title", Title, kNoText, false)
            .AddParameter("png_sticker", std::move(PngSticker), nullptr, false)
            .AddParameter("tgs_sticker", std::move(TgsSticker), nullptr, false)
            .AddParameter("webm_sticker", std::move(WebmSticker), nullptr, false)
            .AddParameter("emojis", Emojis, kNoText, false)
            .AddParameter("contains_masks", ContainsMasks, false, false)
            .AddParameter("mask_position", MaskPositionText(MaskPosition), std::string("null"), false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::addStickerToSet(std::int64_t UserId, const std::string& Name,
                                   std::shared_ptr<TtdFileToSend> PngSticker, std::shared_ptr<TtdFileToSend> TgsSticker,
                                   std::shared_ptr<TtdFileToSend> WebmSticker, const std::string& Emojis,
                                   std::shared_ptr<ItdMaskPosition> MaskPosition)
{
    return Operation("addStickerToSet", [&](ItdRequestAPI& r) {
        r.SetMethod("addStickerToSet")
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("name", Name, kNoText, false)
            .AddParameter("png_sticker", std::move(PngSticker), nullptr, false)
            .AddParameter("tgs_sticker", std::move(TgsSticker), nullptr, false)
            .AddParameter("webm_sticker", std::move(WebmSticker), nullptr, false)
            .AddParameter("emojis", Emojis, kNoText, false)
            .AddParameter("mask_position", MaskPositionText(MaskPosition), std::string("null"), false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::setStickerPositionInSet(const std::string& Sticker, std::int64_t Position)
{
    return Operation("setStickerPositionInSet", [&](ItdRequestAPI& r) {
        r.SetMethod("setStickerPositionInSet")
            .AddParameter("sticker", Sticker, kNoText, true)
            .AddParameter("position", Position, kZero, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::deleteStickerFromSet(const std::string& Sticker)
{
    return Operation("deleteStickerFromSet", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteStickerFromSet").AddParameter("sticker", Sticker, kNoText, false);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::setChatStickerSet(const TtdUserLink& ChatId, const std::string& StickerSetName)
{
    return Operation("setChatStickerSet", [&](ItdRequestAPI& r) {
        r.SetMethod("setChatStickerSet")
            .AddParameter("chat_id", ChatId, kNoChat, true)
            .AddParameter("sticker_set_name", StickerSetName, kNoText, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::deleteChatStickerSet(const TtdUserLink& ChatId)
{
    return Operation("deleteChatStickerSet", [&](ItdRequestAPI& r) {
        r.SetMethod("deleteChatStickerSet").AddParameter("chat_id", ChatId, kNoChat, true);
        return r.ExecuteAsBool();
    });
}

bool TTelegramBot::setStickerSetThumb(const std::string& Name, std::int64_t UserId, const std::string& Thumb)
{
    return Operation("setStickerSetThumb", [&](ItdRequestAPI& r) {
        r.SetMethod("setStickerSetThumb")
            .AddParameter("name", Name, kNoText, true)
            .AddParameter("user_id", UserId, kZero, true)
            .AddParameter("thumb", Thumb, kNoText, false);
        return r.ExecuteAsBool();
    });
}
