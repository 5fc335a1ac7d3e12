// Every Bot API operation of the facade, one row each: called with non-default arguments, it must
// send its method with these parameter names, in this order, and trace its own name.
#include "FakeBotApi.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Types.Impl.h"
#include "TTelegram.Types.ReplyMarkups.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Test logger that flattens every Enter, Leave and Log call into one ordered string list, so a row
// can compare the whole trace of an operation with a single equality check. The using-declarations
// keep the base class's other overloads of these three names visible next to the overrides.
class TracingLogger : public TLogAbstract {
public:
    using TLogAbstract::Enter;
    using TLogAbstract::Leave;
    using TLogAbstract::Log;
    void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) override
    {
        // Each log line becomes "log:<numeric level>:<message>|<exception text>", so any logged
        // message, even one without an exception, makes the records differ from the expected
        // enter/leave pair and fails the row.
        records.push_back("log:" + std::to_string(static_cast<int>(level)) + ":" + msg + "|" + ExceptionMessage(e));
    }
    // The object pointer is ignored; only the method label is kept, which is what the rows'
    // operation strings are matched against.
    void Enter(const void*, const std::string& methodName) override { records.push_back("enter:" + methodName); }
    void Leave(const void*, const std::string& methodName) override { records.push_back("leave:" + methodName); }
    // Cleared before each row, so it holds only the trace of the one call under test.
    std::vector<std::string> records;
};

// Minimal passport error that serialises to a fixed JSON object; the test only checks that an
// "errors" field is sent for SetPassportDataErrors, not what the field contains.
class PassportError : public IJsonWritable {
public:
    TJson ToJsonValue() const override
    {
        return TJson{{"source", "data"}, {"type", "passport"}, {"field_name", "document_no"}, {"message", "?"}};
    }
};

// Builds a file reference from an existing file id instead of local content. Every file argument
// in the table goes through here, and the loop expects no file parts in any request.
std::shared_ptr<TtdFileToSend> File(const char* AId)
{
    return TtdFileToSend::FromID(AId);
}

// One table entry: the facade call to make, the Bot API method it must hit, and the exact ordered
// list of form field names it must send.
struct Row {
    // Overloads share a label (two EditMessageText rows, for example), so the label alone does not
    // identify a row; the scoped trace adds the method name as well.
    const char* operation; // also the label traced by Enter and Leave
    // Receives the bot by reference; the lambdas capture the shared fixtures below by reference,
    // and all of them outlive the loop.
    std::function<void(TTelegramBot&)> call;
    const char* method;
    // Compared as a whole vector, so a missing, extra or reordered field fails the row. An empty
    // list also means the request is expected to be a GET.
    std::vector<std::string> names;
    // JSON result the fake returns for this row. It defaults to "true"; the rows for methods whose
    // reply is a list (updates, administrators, commands, high scores, media group) set "[]"
    // instead.
    const char* result = "true";
};

} // namespace

// Runs every row against one bot and one fake server, resetting the shared state between rows.
TEST(BotOperations, EachSendsItsMethodWithItsParameterNamesInOrder)
{
    // Local fake Bot API that records each request it receives and answers with the default set
    // per row.
    FakeBotApi api;
    auto http = std::make_shared<TcuHttpClientSysNet>();
    http->SetStallTimeout(2s);
    auto logger = std::make_shared<TracingLogger>();
    // The token only has to look like a bot token; no request in this test leaves the local fake.
    TTelegramBot bot("123456:TEST-token", http);
    // Points the bot at the fake's address. This must happen before any row runs, or the calls
    // would target the default API URL.
    bot.SetUrlAPI(api.UrlAPI());
    // Attaching the tracing logger is what makes the Enter/Leave assertions at the end of each row
    // possible.
    bot.SetLogger(logger);

    // A fixed instant, 1650000000 seconds after the Unix epoch, reused as until_date, expire_date
    // and close_date. Any non-empty date will do; the table checks field names only.
    const TDateTime when = TDateTime::FromUnixLocal(1650000000);
    // Two update kinds, so allowed_updates is a non-empty list for both GetUpdates and SetWebhook.
    const TAllowedUpdates kinds{TAllowedUpdate::Message, TAllowedUpdate::Callback_query};
    // One inline keyboard with a single button, shared by every row that takes a reply_markup.
    const std::shared_ptr<IReplyMarkup> markup =
        std::make_shared<TtdInlineKeyboardMarkup>(TtdInlineKeyboardRow{TtdInlineKeyboardButton("Sim", "s")});
    // Every optional location field is filled, so sendLocation is expected to carry live_period,
    // horizontal_accuracy, heading and proximity_alert_radius. The editMessageLiveLocation rows
    // use the same object but expect only latitude and longitude.
    const auto location = std::make_shared<TtdLocation>(
        R"({"latitude":-23.55,"longitude":-46.63,"live_period":60,"horizontal_accuracy":5.5,"heading":90,)"
        R"("proximity_alert_radius":100})");
    // The id and type are non-empty so that foursquare_id and foursquare_type appear in both venue
    // rows.
    const auto venue = std::make_shared<TtdVenue>(-23.55f, -46.63f, "Loja", "Rua A, 1", "4b0588", "shops/store");
    const auto contact = std::make_shared<TtdContact>("+5511999999999", "Ana", "Silva");
    // A single bold entity, so caption_entities is present for SendDocument and CopyMessage.
    const std::vector<std::shared_ptr<ItdMessageEntity>> entities{
        std::make_shared<TtdMessageEntity>(R"({"type":"bold","offset":0,"length":3})")};
    // Photo media given by file id plus a caption, used by sendMediaGroup and both
    // EditMessageMedia rows.
    const auto media = std::make_shared<TtdInputMediaPhoto>(File("AgAD-photo"), "legenda");
    // Mask position used to make mask_position appear for both sticker-set rows.
    const auto mask = std::make_shared<TtdMaskPosition>(R"({"point":"eyes","x_shift":0.5,"y_shift":0.5,"scale":1})");
    const std::vector<std::shared_ptr<TtdBotCommand>> commands{
        std::make_shared<TtdBotCommand>("sequencia", "Consultar uma venda")};
    // Only ID, Type and Title are set; this is enough for AnswerInlineQuery to send a non-empty
    // results field.
    auto article = std::make_shared<TtdInlineQueryResult>();
    article->ID = "r1";
    article->Type = "article";
    article->Title = "Venda";
    // One price of 1000 in the smallest currency unit, so the invoice's prices field is non-empty.
    const std::vector<std::shared_ptr<TtdLabeledPrice>> prices{std::make_shared<TtdLabeledPrice>("Item", 1000)};
    // Shipping option parsed from JSON with its own nested price list; only the Good variant of
    // AnswerShippingQuery sends it.
    const std::vector<std::shared_ptr<ItdShippingOption>> shipping{std::make_shared<TtdShippingOption>(
        R"({"id":"pac","title":"PAC","prices":[{"label":"Frete","amount":1500}]})")};
    // A list with one element, so the errors field is non-empty.
    const std::vector<std::shared_ptr<IJsonWritable>> errors{std::make_shared<PassportError>()};
    const auto html = TtdParseMode::Html;
    // A group-chat scope, so the scope field appears for all three command rows.
    const auto groups = TtdBotCommandScope::BotCommandScopeAllGroupChats;

    // Rows are in a fixed order and each one runs independently. The SendVenue2 row traces its own
    // label even though it sends sendVenue, and lowercase labels such as sendMediaGroup are
    // matched exactly as written.
    const Row rows[] = {
        {"GetUpdates", [&](TTelegramBot& b) { b.GetUpdates(7, 50, 30, kinds); }, "getUpdates",
         {"offset", "limit", "timeout", "allowed_updates"}, "[]"},
        {"SetWebhook", [&](TTelegramBot& b) { b.SetWebhook("https://loja/hook", File("cert"), "10.0.0.1", 40, kinds, true); },
         "setWebhook", {"url", "certificate", "ip_address", "max_connections", "allowed_updates", "drop_pending_updates"}},
        {"DeleteWebhook", [&](TTelegramBot& b) { b.DeleteWebhook(true); }, "deleteWebhook", {"drop_pending_updates"}},
        {"GetWebhookInfo", [&](TTelegramBot& b) { b.GetWebhookInfo(); }, "getWebhookInfo", {}},
        {"GetMe", [&](TTelegramBot& b) { b.GetMe(); }, "getMe", {}},
        {"SendMessage", [&](TTelegramBot& b) { b.SendMessage(42, "Olá", html, true, true, 9, true, markup, true); },
         "sendMessage",
         {"chat_id", "text", "parse_mode", "disable_web_page_preview", "disable_notification", "reply_to_message_id",
          "allow_sending_without_reply", "protect_content", "reply_markup"}},
        {"ForwardMessage", [&](TTelegramBot& b) { b.ForwardMessage(42, 43, true, 5, true); }, "forwardMessage",
         {"chat_id", "from_chat_id", "disable_notification", "message_id", "protect_content"}},
        {"SendPhoto", [&](TTelegramBot& b) { b.SendPhoto(42, File("p"), "legenda", html, true, 9, true, true, markup); },
         "sendPhoto",
         {"chat_id", "photo", "caption", "parse_mode", "disable_notification", "reply_to_message_id",
          "allow_sending_without_reply", "protect_content", "reply_markup"}},
        {"SendAudio",
         [&](TTelegramBot& b) { b.SendAudio(42, File("a"), 60, "Banda", "legenda", html, true, 9, true, true, markup); },
         "sendAudio",
         {"chat_id", "audio", "duration", "performer", "caption", "parse_mode", "disable_notification",
          "reply_to_message_id", "allow_sending_without_reply", "protect_content", "reply_markup"}},
        {"SendDocument",
         [&](TTelegramBot& b) {
             // Arguments map one-to-one, in order, onto the expected names, from the file by id
             // through caption_entities and the three flags up to reply_markup.
             b.SendDocument(42, File("d"), "legenda", html, entities, true, true, 9, true, true, markup);
         },
         "sendDocument",
         {"chat_id", "document", "caption", "parse_mode", "caption_entities", "disable_content_type_detection",
          "disable_notification", "reply_to_message_id", "allow_sending_without_reply", "protect_content",
          "reply_markup"}},
        {"SendVideo",
         [&](TTelegramBot& b) {
             // 60, 640 and 480 become duration, width and height. The first true after parse_mode
             // is supports_streaming, and reply_to_message_id is 9.
             b.SendVideo(42, File("v"), 60, 640, 480, "legenda", html, true, true, 9, true, true, markup);
         },
         "sendVideo",
         {"chat_id", "video", "duration", "width", "height", "caption", "parse_mode", "supports_streaming",
          "disable_notification", "reply_to_message_id", "allow_sending_without_reply", "protect_content",
          "reply_markup"}},
        {"SendAnimation",
         [&](TTelegramBot& b) {
             // The second file reference is the thumbnail, sent by id like the animation, so this
             // row still expects no file parts.
             b.SendAnimation(42, File("g"), 3, 320, 240, File("t"), "legenda", html, true, 9, true, true, markup);
         },
         "sendAnimation",
         {"chat_id", "animation", "duration", "width", "height", "thumb", "caption", "parse_mode",
          "disable_notification", "reply_to_message_id", "allow_sending_without_reply", "protect_content",
          "reply_markup"}},
        {"SendVoice",
         [&](TTelegramBot& b) { b.SendVoice(42, File("o"), 5, "legenda", html, true, 9, true, true, markup); },
         "sendVoice",
         {"chat_id", "voice", "duration", "caption", "parse_mode", "disable_notification", "reply_to_message_id",
          "allow_sending_without_reply", "protect_content", "reply_markup"}},
        {"SendVideoNote", [&](TTelegramBot& b) { b.SendVideoNote(42, File("n"), 5, 240, true, 9, true, true, markup); },
         "sendVideoNote",
         {"chat_id", "video_note", "duration", "length", "disable_notification", "reply_to_message_id",
          "allow_sending_without_reply", "protect_content", "reply_markup"}},
        {"SendLocation", [&](TTelegramBot& b) { b.SendLocation(42, location, true, 9, true, markup, true); },
         "sendLocation",
         {"chat_id", "latitude", "longitude", "live_period", "horizontal_accuracy", "heading",
          "proximity_alert_radius", "disable_notification", "reply_to_message_id", "allow_sending_without_reply",
          "reply_markup", "protect_content"}},
        {"SendVenue", [&](TTelegramBot& b) { b.SendVenue(42, venue, location, true, 9, true, true, markup); },
         "sendVenue",
         {"chat_id", "latitude", "longitude", "title", "address", "foursquare_id", "foursquare_type",
          "disable_notification", "reply_to_message_id", "allow_sending_without_reply", "protect_content",
          "reply_markup"}},
        {"SendVenue2", [&](TTelegramBot& b) { b.SendVenue2(42, venue, true, 9, true, true, markup); }, "sendVenue",
         {"chat_id", "latitude", "longitude", "title", "address", "foursquare_id", "foursquare_type",
          "disable_notification", "reply_to_message_id", "allow_sending_without_reply", "protect_content",
          "reply_markup"}},
        {"SendContact", [&](TTelegramBot& b) { b.SendContact(42, contact, true, 9, true, true, markup); },
         "sendContact",
         {"chat_id", "phone_number", "first_name", "last_name", "disable_notification", "reply_to_message_id",
          "allow_sending_without_reply", "protect_content", "reply_markup"}},
        {"SendPoll",
         [&](TTelegramBot& b) {
             // false is passed for is_anonymous, yet the field is still expected; the row
             // therefore also checks that a false flag that was explicitly given is sent. 1 is
             // correct_option_id, 60 is open_period and "Azul" is the explanation.
             b.SendPoll(42, "Cor?", {"azul", "verde"}, false, TtdQuizType::qtQuiz, true, 1, "Azul", html, 60, when,
                        true, true, 9, true, true, markup);
         },
         "sendPoll",
         {"chat_id", "question", "options", "is_anonymous", "type", "allows_multiple_answers", "correct_option_id",
          "explanation", "explanation_parse_mode", "open_period", "close_date", "is_closed", "disable_notification",
          "reply_to_message_id", "allow_sending_without_reply", "protect_content", "reply_markup"}},
        {"SendDice", [&](TTelegramBot& b) { b.SendDice(42, TtdEmojiType::etDardo, true, 9, true, true, markup); },
         "sendDice",
         {"chat_id", "emoji", "disable_notification", "reply_to_message_id", "allow_sending_without_reply",
          "protect_content", "reply_markup"}},
        {"SendChatAction", [&](TTelegramBot& b) { b.SendChatAction(42, TtdSendChatAction::Typing); },
         "sendChatAction", {"chat_id", "action"}},
        {"sendMediaGroup", [&](TTelegramBot& b) { b.sendMediaGroup(42, {media}, true, 9, true, true); },
         "sendMediaGroup",
         {"chat_id", "media", "disable_notification", "reply_to_message_id", "allow_sending_without_reply",
          "protect_content"},
         "[]"},
        {"GetUserProfilePhotos", [&](TTelegramBot& b) { b.GetUserProfilePhotos(7, 1, 10); }, "getUserProfilePhotos",
         {"user_id", "offset", "limit"}},
        {"GetFile", [&](TTelegramBot& b) { b.GetFile("AgAD"); }, "getFile", {"file_id"}},
        {"banChatMember", [&](TTelegramBot& b) { b.banChatMember(42, 7, when, true); }, "banChatMember",
         {"chat_id", "user_id", "until_date", "revoke_messages"}},
        {"UnbanChatMember", [&](TTelegramBot& b) { b.UnbanChatMember(42, 7, true); }, "unbanChatMember",
         {"chat_id", "user_id", "only_if_banned"}},
        {"LeaveChat", [&](TTelegramBot& b) { b.LeaveChat(42); }, "leaveChat", {"chat_id"}},
        {"GetChat", [&](TTelegramBot& b) { b.GetChat(42); }, "getChat", {"chat_id"}},
        {"GetChatAdministrators", [&](TTelegramBot& b) { b.GetChatAdministrators(42); }, "getChatAdministrators",
         {"chat_id"}, "[]"},
        {"GetChatMemberCount", [&](TTelegramBot& b) { b.GetChatMemberCount(42); }, "getChatMemberCount",
         {"chat_id"}},
        {"GetChatMember", [&](TTelegramBot& b) { b.GetChatMember(42, 7); }, "getChatMember", {"chat_id", "user_id"}},
        {"AnswerCallbackQuery", [&](TTelegramBot& b) { b.AnswerCallbackQuery("cq1", "Feito", true, "https://x", 10); },
         "answerCallbackQuery", {"callback_query_id", "text", "show_alert", "url", "cache_time"}},
        {"SetMyCommands", [&](TTelegramBot& b) { b.SetMyCommands(commands, groups, "pt"); }, "setMyCommands",
         {"commands", "scope", "language_code"}},
        {"GetMyCommands", [&](TTelegramBot& b) { b.GetMyCommands(groups, "pt"); }, "getMyCommands",
         {"scope", "language_code"}, "[]"},
        {"DeleteMyCommands", [&](TTelegramBot& b) { b.DeleteMyCommands(groups, "pt"); }, "deleteMyCommands",
         {"scope", "language_code"}},
        {"LogOut", [&](TTelegramBot& b) { b.LogOut(); }, "logOut", {}},
        {"Close", [&](TTelegramBot& b) { b.Close(); }, "close", {}},
        {"EditMessageText", [&](TTelegramBot& b) { b.EditMessageText(42, 5, "Novo", html, true, markup); },
         "editMessageText", {"chat_id", "message_id", "text", "parse_mode", "disable_web_page_preview", "reply_markup"}},
        {"EditMessageText", [&](TTelegramBot& b) { b.EditMessageText("AAE-inline", "Novo", html, true, markup); },
         "editMessageText", {"inline_message_id", "text", "parse_mode", "disable_web_page_preview", "reply_markup"}},
        {"EditMessageCaption", [&](TTelegramBot& b) { b.EditMessageCaption(42, 5, "Nova", html, markup); },
         "editMessageCaption", {"chat_id", "message_id", "caption", "parse_mode", "reply_markup"}},
        {"EditMessageCaption", [&](TTelegramBot& b) { b.EditMessageCaption("AAE-inline", "Nova", html, markup); },
         "editMessageCaption", {"inline_message_id", "caption", "parse_mode", "reply_markup"}},
        {"EditMessageMedia", [&](TTelegramBot& b) { b.EditMessageMedia(42, 5, media, markup); }, "editMessageMedia",
         {"chat_id", "message_id", "media", "reply_markup"}},
        {"EditMessageMedia", [&](TTelegramBot& b) { b.EditMessageMedia("AAE-inline", media, markup); },
         "editMessageMedia", {"inline_message_id", "media", "reply_markup"}},
        {"editMessageLiveLocation", [&](TTelegramBot& b) { b.editMessageLiveLocation(42, 5, location, markup); },
         "editMessageLiveLocation", {"chat_id", "message_id", "latitude", "longitude", "reply_markup"}},
        {"editMessageLiveLocation", [&](TTelegramBot& b) { b.editMessageLiveLocation("AAE-inline", location, markup); },
         "editMessageLiveLocation", {"inline_message_id", "latitude", "longitude", "reply_markup"}},
        {"stopMessageLiveLocation", [&](TTelegramBot& b) { b.stopMessageLiveLocation(42, 5, markup); },
         "stopMessageLiveLocation", {"chat_id", "message_id", "reply_markup"}},
        {"stopMessageLiveLocation", [&](TTelegramBot& b) { b.stopMessageLiveLocation("AAE-inline", markup); },
         "stopMessageLiveLocation", {"inline_message_id", "reply_markup"}},
        {"EditMessageReplyMarkup", [&](TTelegramBot& b) { b.EditMessageReplyMarkup(42, 5, markup); },
         "editMessageReplyMarkup", {"chat_id", "message_id", "reply_markup"}},
        {"EditMessageReplyMarkup", [&](TTelegramBot& b) { b.EditMessageReplyMarkup("AAE-inline", markup); },
         "editMessageReplyMarkup", {"inline_message_id", "reply_markup"}},
        {"DeleteMessage", [&](TTelegramBot& b) { b.DeleteMessage(42, 5); }, "deleteMessage", {"chat_id", "message_id"}},
        {"createChatInviteLink", [&](TTelegramBot& b) { b.createChatInviteLink(42, "equipe", when, 10, false); },
         "createChatInviteLink", {"chat_id", "name", "expire_date", "member_limit"}},
        {"editChatInviteLink",
         [&](TTelegramBot& b) { b.editChatInviteLink(42, when, "https://t.me/+A", "equipe", 10, true); },
         "editChatInviteLink",
         {"chat_id", "expire_date", "invite_link", "name", "member_limit", "creates_join_request"}},
        {"revokeChatInviteLink", [&](TTelegramBot& b) { b.revokeChatInviteLink(42, "https://t.me/+A"); },
         "revokeChatInviteLink", {"chat_id", "invite_link"}},
        {"approveChatJoinRequest", [&](TTelegramBot& b) { b.approveChatJoinRequest(42, 7); }, "approveChatJoinRequest",
         {"chat_id", "user_id"}},
        {"declineChatJoinRequest", [&](TTelegramBot& b) { b.declineChatJoinRequest(42, 7); }, "declineChatJoinRequest",
         {"chat_id", "user_id"}},
        {"AnswerInlineQuery",
         [&](TTelegramBot& b) { b.AnswerInlineQuery("iq1", {article}, 10, true, "20", "Entrar", "start"); },
         "answerInlineQuery",
         {"inline_query_id", "results", "cache_time", "is_personal", "next_offset", "switch_pm_text",
          "switch_pm_parameter"}},
        {"SendInvoice",
         [&](TTelegramBot& b) {
             // After the three photo numbers (size 1024, width 64, height 64), the eight trues
             // cover need_name through is_flexible and then disable_notification. Then come 9 for
             // reply_to_message_id, true for protect_content, and the markup.
             b.SendInvoice(42, "Pedido", "Pedido 1", "p1", "prov", "start", "BRL", prices, 500, {100, 200}, "{}",
                           "https://loja/p.png", 1024, 64, 64, true, true, true, true, true, true, true, true, 9, true,
                           markup);
         },
         "sendInvoice",
         {"chat_id", "title", "description", "payload", "provider_token", "start_parameter", "currency", "prices",
          "max_tip_amount", "suggested_tip_amounts", "provider_data", "photo_url", "photo_size", "photo_width",
          "photo_height", "need_name", "need_phone_number", "need_email", "need_shipping_address",
          "send_phone_number_to_provider", "send_email_to_provider", "is_flexible", "disable_notification",
          "reply_to_message_id", "protect_content", "reply_markup"}},
        {"AnswerShippingQueryGood", [&](TTelegramBot& b) { b.AnswerShippingQueryGood("sq1", shipping); },
         "answerShippingQuery", {"shipping_query_id", "ok", "shipping_options"}},
        {"AnswerShippingQueryBad", [&](TTelegramBot& b) { b.AnswerShippingQueryBad("sq1", "Fora da área"); },
         "answerShippingQuery", {"shipping_query_id", "ok", "error_message"}},
        {"AnswerPreCheckoutQueryGood", [&](TTelegramBot& b) { b.AnswerPreCheckoutQueryGood("pq1"); },
         "answerPreCheckoutQuery", {"pre_checkout_query_id", "ok"}},
        {"AnswerPreCheckoutQueryBad", [&](TTelegramBot& b) { b.AnswerPreCheckoutQueryBad("pq1", "Sem estoque"); },
         "answerPreCheckoutQuery", {"pre_checkout_query_id", "ok", "error_message"}},
        {"AnswerPreCheckoutQuery", [&](TTelegramBot& b) { b.AnswerPreCheckoutQuery("pq1", true, "Sem estoque"); },
         "answerPreCheckoutQuery", {"pre_checkout_query_id", "ok", "error_message"}},
        {"SetPassportDataErrors", [&](TTelegramBot& b) { b.SetPassportDataErrors(7, errors); },
         "setPassportDataErrors", {"user_id", "errors"}},
        {"SendGame", [&](TTelegramBot& b) { b.SendGame(42, "corrida", true, 9, true, markup); }, "sendGame",
         {"chat_id", "game_short_name", "disable_notification", "reply_to_message_id", "protect_content",
          "reply_markup"}},
        {"SetGameScore", [&](TTelegramBot& b) { b.SetGameScore(7, 100, true, true, "AAE-inline"); }, "setGameScore",
         {"user_id", "score", "force", "disable_edit_message", "inline_message_id"}},
        {"SetGameScore", [&](TTelegramBot& b) { b.SetGameScore(7, 100, true, true, 42, 5); }, "setGameScore",
         {"user_id", "score", "force", "disable_edit_message", "chat_id", "message_id"}},
        {"GetGameHighScores", [&](TTelegramBot& b) { b.GetGameHighScores(7, "AAE-inline"); }, "getGameHighScores",
         {"user_id", "inline_message_id"}, "[]"},
        {"GetGameHighScores", [&](TTelegramBot& b) { b.GetGameHighScores(42, 7, 5); }, "getGameHighScores",
         {"chat_id", "user_id", "message_id"}, "[]"},
        {"DeleteChatPhoto", [&](TTelegramBot& b) { b.DeleteChatPhoto(42); }, "deleteChatPhoto", {"chat_id"}},
        {"ExportChatInviteLink", [&](TTelegramBot& b) { b.ExportChatInviteLink(42); }, "exportChatInviteLink",
         {"chat_id"}},
        {"PinChatMessage", [&](TTelegramBot& b) { b.PinChatMessage(42, 5, true); }, "pinChatMessage",
         {"chat_id", "message_id", "disable_notification"}},
        {"SetChatDescription", [&](TTelegramBot& b) { b.SetChatDescription(42, "Equipe"); }, "setChatDescription",
         {"chat_id", "description"}},
        {"SetChatPhoto", [&](TTelegramBot& b) { b.SetChatPhoto(42, File("p")); }, "setChatPhoto",
         {"chat_id", "photo"}},
        {"SetChatTitle", [&](TTelegramBot& b) { b.SetChatTitle(42, "Vendas"); }, "setChatTitle", {"chat_id", "title"}},
        {"UnPinChatMessage", [&](TTelegramBot& b) { b.UnPinChatMessage(42, 5); }, "unpinChatMessage",
         {"chat_id", "message_id"}},
        {"UnPinAllChatMessages", [&](TTelegramBot& b) { b.UnPinAllChatMessages(42); }, "unpinAllChatMessages",
         {"chat_id"}},
        {"CopyMessage",
         [&](TTelegramBot& b) { b.CopyMessage(42, 43, 5, "legenda", html, entities, true, true, 9, true, true, markup); },
         "copyMessage",
         {"chat_id", "from_chat_id", "message_id", "caption", "parse_mode", "caption_entities",
          "disable_web_page_preview", "disable_notification", "reply_to_message_id", "allow_sending_without_reply",
          "protect_content", "reply_markup"}},
        {"banChatSenderChat", [&](TTelegramBot& b) { b.banChatSenderChat(42, -1001); }, "banChatSenderChat",
         {"chat_id", "sender_chat_id"}},
        {"unbanChatSenderChat", [&](TTelegramBot& b) { b.unbanChatSenderChat(42, -1001); }, "unbanChatSenderChat",
         {"chat_id", "sender_chat_id"}},
        {"RestrictChatMember", [&](TTelegramBot& b) { b.RestrictChatMember(42, 7, when, true, true, true, true); },
         "restrictChatMember",
         {"chat_id", "user_id", "until_date", "can_send_messages", "can_send_media_messages",
          "can_send_other_messages", "can_add_web_page_previews"}},
        {"PromoteChatMember",
         [&](TTelegramBot& b) {
             // The eleven trues after chat 42 and user 7 map in order onto is_anonymous through
             // can_pin_messages.
             b.PromoteChatMember(42, 7, true, true, true, true, true, true, true, true, true, true, true);
         },
         "promoteChatMember",
         {"chat_id", "user_id", "is_anonymous", "can_manage_chat", "can_post_messages", "can_edit_messages",
          "can_delete_messages", "can_manage_voice_chats", "can_restrict_members", "can_promote_members",
          "can_change_info", "can_invite_users", "can_pin_messages"}},
        {"SendSticker", [&](TTelegramBot& b) { b.SendSticker(42, File("s"), true, 9, markup); }, "sendSticker",
         {"chat_id", "sticker", "disable_notification", "reply_to_message_id", "reply_markup"}},
        {"getStickerSet", [&](TTelegramBot& b) { b.getStickerSet("loja_set"); }, "getStickerSet", {"name"}},
        {"uploadStickerFile", [&](TTelegramBot& b) { b.uploadStickerFile(7, File("png")); }, "uploadStickerFile",
         {"user_id", "png_sticker"}},
        {"createNewStickerSet",
         [&](TTelegramBot& b) {
             // Sticker files are given by id in the three formats. The true is contains_masks, and
             // the mask supplies mask_position.
             b.createNewStickerSet(7, "loja_set", "Loja", File("png"), File("tgs"), File("webm"), "\U0001F600", true,
                                   mask);
         },
         "createNewStickerSet",
         {"user_id", "name", "title", "png_sticker", "tgs_sticker", "webm_sticker", "emojis", "contains_masks",
          "mask_position"}},
        {"addStickerToSet",
         [&](TTelegramBot& b) {
             // Same argument shape as createNewStickerSet, without the title and the
             // contains_masks flag.
             b.addStickerToSet(7, "loja_set", File("png"), File("tgs"), File("webm"), "\U0001F600", mask);
         },
         "addStickerToSet",
         {"user_id", "name", "png_sticker", "tgs_sticker", "webm_sticker", "emojis", "mask_position"}},
        {"setStickerPositionInSet", [&](TTelegramBot& b) { b.setStickerPositionInSet("CAAD", 2); },
         "setStickerPositionInSet", {"sticker", "position"}},
        {"deleteStickerFromSet", [&](TTelegramBot& b) { b.deleteStickerFromSet("CAAD"); }, "deleteStickerFromSet",
         {"sticker"}},
        {"setChatStickerSet", [&](TTelegramBot& b) { b.setChatStickerSet(42, "loja_set"); }, "setChatStickerSet",
         {"chat_id", "sticker_set_name"}},
        {"deleteChatStickerSet", [&](TTelegramBot& b) { b.deleteChatStickerSet(42); }, "deleteChatStickerSet",
         {"chat_id"}},
        {"setStickerSetThumb", [&](TTelegramBot& b) { b.setStickerSetThumb("loja_set", 7, "CAAD-thumb"); },
         "setStickerSetThumb", {"name", "user_id", "thumb"}},
    };

    // The fake, its default answer and the logger are reset at the start of every row, so nothing
    // left over from one row affects the next.
    for (const Row& row : rows) {
        // Operation names repeat across overloads, so failures are labelled with both the
        // operation and the Bot API method.
        SCOPED_TRACE(std::string(row.operation) + " / " + row.method);
        api.ClearRequests();
        // Every request in this row gets an OK reply wrapping the row's result, so the call is
        // expected to complete without an error reaching the logger.
        api.SetDefault(FakeAnswer::Ok(row.result));
        logger->records.clear();

        // Any exception thrown here fails the whole test rather than only this row.
        row.call(bot);

        // ASSERT rather than EXPECT: a wrong count returns from the entire test, which skips the
        // later rows, instead of calling LastRequest with no request recorded or with a stale one.
        ASSERT_EQ(api.RequestCount(), 1u);
        const FakeRequest sent = api.LastRequest();
        EXPECT_EQ(sent.BotMethod, row.method);
        // Methods with no parameters (GetMe, LogOut, Close and GetWebhookInfo) are expected to use
        // GET; every method that sends fields is expected to use POST.
        EXPECT_EQ(sent.HttpMethod, row.names.empty() ? "GET" : "POST");
        // Exact, ordered match. For SendMessage, for example, protect_content is expected before
        // reply_markup even though the markup argument comes before the last true in the call.
        EXPECT_EQ(sent.FieldNames(), row.names);
        // Every file in the table is given by id, so the expected request carries no uploaded file
        // parts.
        EXPECT_TRUE(sent.Files.empty());
        // GetUpdates is expected to write nothing to the logger at all. Every other row expects
        // exactly two records: an enter and a leave, both carrying the row's operation label.
        const std::vector<std::string> traced =
            row.operation == std::string("GetUpdates")
                ? std::vector<std::string>{}
                : std::vector<std::string>{std::string("enter:") + row.operation,
                                           std::string("leave:") + row.operation};
        EXPECT_EQ(logger->records, traced); // nothing refused, nothing logged
    }
}
