// The update records as the bot reads them: kinds, dates, commands, chat and entity types, and
// what bad input gives.
#include "TTelegram.Types.Impl.h"
#include "TTelegram.Types.ReplyMarkups.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

std::shared_ptr<ItdUpdate> update(const std::string& json)
{
    return std::make_shared<TtdUpdate>(json);
}

std::shared_ptr<ItdMessage> message(const std::string& json)
{
    return std::make_shared<TtdMessage>(json);
}

// Runs a test body with the process in another time zone, then restores it.
class ScopedTimeZone {
public:
    // Saves any current TZ value before overwriting it so the destructor can restore it; when TZ
    // is unset, saved_ stays empty and the destructor removes the variable instead.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
#ifdef _WIN32
        // _tzset makes the C runtime reread TZ, because local-time conversions use the zone it
        // last loaded; without it, the new zone might not take effect.
        _putenv_s("TZ", zone);
        _tzset();
#else
        // Overwrite flag 1 replaces any existing value; tzset then reloads the zone so local-time
        // conversions in the test body see it.
        setenv("TZ", zone, 1);
        tzset();
#endif
    }
    ~ScopedTimeZone()
    {
#ifdef _WIN32
        _putenv_s("TZ", saved_ ? saved_->c_str() : "");
        _tzset();
#else
        // Putting back the saved text, or unsetting when there was none, returns later tests to
        // the zone they started with, since TZ is process-wide.
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
#endif
    }

private:
    std::optional<std::string> saved_;
};

} // namespace

// The cases check which member decides the kind. The last precedence cases show that a callback
// query or a channel post wins over a message present in the same object. A null member, a string
// where an object belongs, empty text and truncated JSON all give UnknownUpdate instead of
// failing.
TEST(Records, UpdateKindFollowsTheTestOrder)
{
    // Each case pairs a label, printed when it fails, with the JSON and the kind it must produce.
    struct Case {
        const char* name;
        const char* json;
        TtdUpdateType expected;
    };
    const Case cases[] = {
        {"only id", R"({"update_id":1})", TtdUpdateType::UnknownUpdate},
        {"message", R"({"update_id":1,"message":{"message_id":1}})", TtdUpdateType::MessageUpdate},
        {"edited message", R"({"update_id":1,"edited_message":{}})", TtdUpdateType::EditedMessage},
        {"channel post", R"({"update_id":1,"channel_post":{}})", TtdUpdateType::ChannelPost},
        {"edited channel post", R"({"update_id":1,"edited_channel_post":{}})", TtdUpdateType::EditedChannelPost},
        {"inline query", R"({"update_id":1,"inline_query":{}})", TtdUpdateType::InlineQueryUpdate},
        {"chosen inline", R"({"update_id":1,"chosen_inline_result":{}})", TtdUpdateType::ChosenInlineResultUpdate},
        {"callback", R"({"update_id":1,"callback_query":{}})", TtdUpdateType::CallbackQueryUpdate},
        {"shipping", R"({"update_id":1,"shipping_query":{}})", TtdUpdateType::ShippingQueryUpdate},
        {"pre-checkout", R"({"update_id":1,"pre_checkout_query":{}})", TtdUpdateType::PreCheckoutQueryUpdate},
        {"poll", R"({"update_id":1,"poll":{}})", TtdUpdateType::PollState},
        {"poll answer", R"({"update_id":1,"poll_answer":{}})", TtdUpdateType::PollAnswer},
        {"my chat member", R"({"update_id":1,"my_chat_member":{}})", TtdUpdateType::MyChatMember},
        {"chat member", R"({"update_id":1,"chat_member":{}})", TtdUpdateType::ChatMember},
        {"join request", R"({"update_id":1,"chat_join_request":{}})", TtdUpdateType::ChatJoinRequest},
        {"callback wins over message", R"({"message":{},"callback_query":{}})", TtdUpdateType::CallbackQueryUpdate},
        {"channel post wins over message", R"({"message":{},"channel_post":{}})", TtdUpdateType::ChannelPost},
        {"null member is absent", R"({"update_id":1,"message":null})", TtdUpdateType::UnknownUpdate},
        {"text where a record belongs", R"({"update_id":1,"message":"hi"})", TtdUpdateType::UnknownUpdate},
        {"empty text", "", TtdUpdateType::UnknownUpdate},
        {"invalid JSON", "{\"update_id\":", TtdUpdateType::UnknownUpdate},
    };
    // Streaming the name into the expectation tags any failure with its case, so the loop still
    // points at the input that broke.
    for (const auto& c : cases)
        EXPECT_EQ(update(c.json)->Type(), c.expected) << c.name;
}

TEST(Records, UpdateWithOnlyAnIdHasNoRecords)
{
    // An update holding only its id still parses; every record getter below must answer null
    // rather than an empty object.
    const auto u = update(R"({"update_id":77})");
    EXPECT_EQ(u->ID(), 77);
    EXPECT_EQ(u->Message(), nullptr);
    EXPECT_EQ(u->EditedMessage(), nullptr);
    EXPECT_EQ(u->ChannelPost(), nullptr);
    EXPECT_EQ(u->EditedChannelPost(), nullptr);
    EXPECT_EQ(u->InlineQuery(), nullptr);
    EXPECT_EQ(u->ChosenInlineResult(), nullptr);
    EXPECT_EQ(u->CallbackQuery(), nullptr);
    EXPECT_EQ(u->ShippingQuery(), nullptr);
    EXPECT_EQ(u->PreCheckoutQuery(), nullptr);
    EXPECT_EQ(u->PollState(), nullptr);
    EXPECT_EQ(u->PollAnswer(), nullptr);
    EXPECT_EQ(u->MyChatMember(), nullptr);
    EXPECT_EQ(u->ChatMember(), nullptr);
    EXPECT_EQ(u->ChatJoinRequest(), nullptr);
}

TEST(Records, SupergroupTextMessageReadsThroughTheUpdate)
{
    // The message has no "from" key, so From must be null. Only the type "group" makes IsGroup
    // true (see the chat type test), so a supergroup answers false.
    const auto u = update(
        R"({"update_id":5,"message":{"message_id":1,"date":0,"chat":{"id":-100,"type":"supergroup"},"text":"hi"}})");
    EXPECT_EQ(u->ID(), 5);
    EXPECT_EQ(u->Type(), TtdUpdateType::MessageUpdate);
    const auto m = u->Message();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MessageId(), 1);
    EXPECT_EQ(m->Type(), TtdMessageType::TextMessage);
    EXPECT_EQ(m->Text(), "hi");
    EXPECT_EQ(m->From(), nullptr);
    const auto chat = m->Chat();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->ID(), -100);
    EXPECT_EQ(chat->TypeChat(), TtdChatType::Supergroup);
    EXPECT_FALSE(chat->IsGroup());
}

// The cases fix the order of kind checks. Service markers beat text and photo. Location is tested
// before venue, document before animation, and audio before contact. Empty text, an empty photo
// array, empty new members and a lone caption give UnknownMessage. In "wrong kinds", audio, photo
// and group_chat_created carry values of the wrong kind and are skipped. The numeric text still
// yields TextMessage.
TEST(Records, MessageKindFollowsTheTestOrder)
{
    struct Case {
        const char* name;
        const char* json;
        TtdMessageType expected;
    };
    const Case cases[] = {
        {"nothing", R"({"message_id":1})", TtdMessageType::UnknownMessage},
        {"text", R"({"text":"hello"})", TtdMessageType::TextMessage},
        {"empty text", R"({"text":""})", TtdMessageType::UnknownMessage},
        {"caption alone", R"({"caption":"look"})", TtdMessageType::UnknownMessage},
        {"photo", R"({"photo":[{"file_id":"a"}],"caption":"c"})", TtdMessageType::PhotoMessage},
        {"empty photo array", R"({"photo":[]})", TtdMessageType::UnknownMessage},
        {"venue also carries a location", R"({"venue":{},"location":{}})", TtdMessageType::LocationMessage},
        {"animation also carries a document", R"({"animation":{},"document":{}})", TtdMessageType::DocumentMessage},
        {"audio first", R"({"audio":{},"contact":{}})", TtdMessageType::AudioMessage},
        {"contact", R"({"contact":{}})", TtdMessageType::ContactMessage},
        {"game", R"({"game":{}})", TtdMessageType::GameMessage},
        {"new members", R"({"new_chat_members":[{"id":1}]})", TtdMessageType::ServiceMessage},
        {"empty new members", R"({"new_chat_members":[]})", TtdMessageType::UnknownMessage},
        {"left member", R"({"left_chat_member":{"id":1}})", TtdMessageType::ServiceMessage},
        {"new title", R"({"new_chat_title":"T"})", TtdMessageType::ServiceMessage},
        {"chat photo deleted", R"({"delete_chat_photo":true})", TtdMessageType::ServiceMessage},
        {"group created", R"({"group_chat_created":true})", TtdMessageType::ServiceMessage},
        {"migrated", R"({"migrate_to_chat_id":-1001})", TtdMessageType::ServiceMessage},
        {"pinned beats text", R"({"pinned_message":{},"text":"x"})", TtdMessageType::ServiceMessage},
        {"service beats photo", R"({"new_chat_photo":[{}],"photo":[{}]})", TtdMessageType::ServiceMessage},
        {"sticker", R"({"sticker":{}})", TtdMessageType::StickerMessage},
        {"dice", R"({"dice":{}})", TtdMessageType::DiceMessage},
        {"poll", R"({"poll":{}})", TtdMessageType::PollMessage},
        {"venue alone", R"({"venue":{}})", TtdMessageType::VenueMessage},
        {"video", R"({"video":{}})", TtdMessageType::VideoMessage},
        {"video note", R"({"video_note":{}})", TtdMessageType::VideoNoteMessage},
        {"voice", R"({"voice":{}})", TtdMessageType::VoiceMessage},
        {"animation alone", R"({"animation":{}})", TtdMessageType::AnimatoinMessage},
        {"invoice", R"({"invoice":{}})", TtdMessageType::InvoiceMessage},
        {"passport", R"({"passport_data":{}})", TtdMessageType::PassportDataMessage},
        {"wrong kinds", R"({"audio":"x","photo":"y","group_chat_created":"z","text":5})", TtdMessageType::TextMessage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message(c.json)->Type(), c.expected) << c.name;
}

TEST(Records, DatesAreLocalTimeAndZeroWhenMissing)
{
    // With the zone at three hours behind UTC, Unix second 0 reads as 21:00 on the day before the
    // epoch. Second 1700000000, 22:13:20 UTC, becomes 19:13:20, so dates are read as local time.
    const ScopedTimeZone zone("BRT3"); // three hours behind UTC, no daylight saving
    const auto m = message(R"({"date":0,"edit_date":1700000000,"forward_date":null})");
    const auto epoch = m->Date().Decode();
    EXPECT_EQ(epoch.year, 1969);
    EXPECT_EQ(epoch.month, 12);
    EXPECT_EQ(epoch.day, 31);
    EXPECT_EQ(epoch.hour, 21);
    // Second 0 is a real date, not the zero value. Only a missing or null key, as with
    // forward_date and the empty object, gives IsZero.
    EXPECT_FALSE(m->Date().IsZero());
    EXPECT_EQ(m->EditDate().ToIsoText(), "2023-11-14 19:13:20");
    EXPECT_TRUE(m->ForwardDate().IsZero());
    EXPECT_TRUE(message("{}")->Date().IsZero());
}

TEST(Records, IsCommandComparesTheStartOfCommandEntitiesInUtf16Units)
{
    struct Case {
        const char* name;
        const char* json;
        const char* value;
        bool expected;
    };
    // Per the cases, IsCommand matches only bot_command entities, compares case-insensitively,
    // ignores an "@name" suffix and accepts a longer command that begins with the value. It also
    // checks every entity, not just the first. In the accented case, the two-byte letter counts as
    // one UTF-16 unit, so offset 4 lands on the slash. An offset past the end, negative values or
    // no text give false, while an overlong length still matches.
    const Case cases[] = {
        {"command in the middle", R"({"text":"hello /start","entities":[{"type":"bot_command","offset":6,"length":6}]})",
         "/start", true},
        {"no entities", R"({"text":"hello /start"})", "/start", false},
        {"empty entities", R"({"text":"/start","entities":[]})", "/start", false},
        {"not a command entity", R"({"text":"/start","entities":[{"type":"bold","offset":0,"length":6}]})",
         "/start", false},
        {"case and bot name", R"({"text":"/START@VarnelBot","entities":[{"type":"bot_command","offset":0,"length":16}]})",
         "/start", true},
        {"longer command starts with it", R"({"text":"/starter","entities":[{"type":"bot_command","offset":0,"length":8}]})",
         "/start", true},
        {"other command", R"({"text":"/help","entities":[{"type":"bot_command","offset":0,"length":5}]})",
         "/start", false},
        {"second entity matches",
         R"({"text":"/help /start","entities":[{"type":"bot_command","offset":0,"length":5},{"type":"bot_command","offset":6,"length":6}]})",
         "/start", true},
        // The emoji is two UTF-16 units (four UTF-8 bytes): offset 3 points at the slash.
        {"after an emoji", "{\"text\":\"\xF0\x9F\x98\x80 /start\",\"entities\":[{\"type\":\"bot_command\",\"offset\":3,\"length\":6}]}",
         "/start", true},
        {"after accented letters", "{\"text\":\"S\xC3\xA3o /sequencia\",\"entities\":[{\"type\":\"bot_command\",\"offset\":4,\"length\":10}]}",
         "/sequencia", true},
        {"offset past the end", R"({"text":"/start","entities":[{"type":"bot_command","offset":50,"length":6}]})",
         "/start", false},
        {"negative values", R"({"text":"/start","entities":[{"type":"bot_command","offset":-3,"length":-1}]})",
         "/start", false},
        {"length past the end", R"({"text":"/start","entities":[{"type":"bot_command","offset":0,"length":600}]})",
         "/start", true},
        {"no text", R"({"entities":[{"type":"bot_command","offset":0,"length":6}]})", "/start", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message(c.json)->IsCommand(c.value), c.expected) << c.name;
}

TEST(Records, ChatTypeReadsTheFourTypesAndRejectsEverythingElse)
{
    const std::pair<const char*, TtdChatType> known[] = {
        {"private", TtdChatType::Private},
        {"group", TtdChatType::Group},
        {"channel", TtdChatType::Channel},
        {"supergroup", TtdChatType::Supergroup},
    };
    for (const auto& [text, type] : known) {
        // The chat is built straight from a JSON object holding only the type text.
        const TtdChat chat(std::string(R"({"type":")") + text + "\"}");
        EXPECT_EQ(chat.TypeChat(), type) << text;
        // IsGroup is true for the plain "group" type alone, not for supergroups.
        EXPECT_EQ(chat.IsGroup(), type == TtdChatType::Group) << text;
        // ToString must give back exactly the wire text, so parsing and printing agree for all
        // four types.
        EXPECT_EQ(TtdChatTypeHelper::ToString(type), text);
    }
    // Unknown or wrongly cased type text, a missing key, a numeric type and empty input all make
    // TypeChat throw Exception with exactly this message, rather than answering a default.
    for (const char* json : {R"({"type":"Private"})", R"({"type":"sender"})", R"({"id":1})", R"({"type":1})", ""}) {
        EXPECT_THROW_MSG(TtdChat(json).TypeChat(), Exception,
                         "Método do Telegram não suportado na Biblioteca TTelegram. Desculpe!")
            << json;
    }
}

TEST(Records, EntityTypesAreTheBotApiNamesWithNotAvailableForTheRest)
{
    // The array order must match TtdMessageEntityType, because the loop below compares each name
    // with the enum value of its index.
    const char* names[] = {"mention", "hashtag", "cashtag", "bot_command", "url", "email", "phone_number", "bold",
                           "italic", "underline", "strikethrough", "code", "pre", "text_link", "text_mention",
                           "spoiler"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const TtdMessageEntity entity(std::string(R"({"type":")") + names[i] + "\"}");
        // Casting the index ties position i to enum value i, so reordering either the enum or this
        // list breaks the test.
        EXPECT_EQ(entity.TypeMessage(), static_cast<TtdMessageEntityType>(i)) << names[i];
    }
    // A name outside the list, a different case, a missing key or a non-string type all map to N_A
    // instead of throwing, unlike chat types.
    for (const char* json : {R"({"type":"custom_emoji"})", R"({"type":"Bold"})", R"({})", R"({"type":[1]})"})
        EXPECT_EQ(TtdMessageEntity(json).TypeMessage(), TtdMessageEntityType::N_A) << json;
    // A text_mention entity carries a nested user object, which User() parses into its own record.
    const TtdMessageEntity link(R"({"type":"text_mention","offset":2,"length":3,"url":"u","language":"c",
                                    "user":{"id":9}})");
    EXPECT_EQ(link.Offset(), 2);
    EXPECT_EQ(link.Length(), 3);
    EXPECT_EQ(link.Url(), "u");
    EXPECT_EQ(link.language(), "c");
    EXPECT_EQ(link.User()->ID(), 9);
}

TEST(Records, UserAndChatMembersReadTheirKeys)
{
    // The id 5000000000 is beyond the 32-bit range, so it checks that ids are read as 64-bit
    // values.
    const auto m = message(R"({"from":{"id":5000000000,"is_bot":false,"first_name":"Ana","last_name":"Lima",
        "username":"ana","language_code":"pt-br","can_join_groups":true,"can_read_all_group_messages":true,
        "supports_inline_queries":true},
        "chat":{"id":-1001,"type":"group","title":"Loja","username":"loja","first_name":"F","last_name":"L",
        "all_members_are_administrators":true,"photo":{"small_file_id":"s","big_file_id":"b"},"bio":"bio",
        "has_private_forwards":true,"description":"d","invite_link":"https://t.me/x","pinned_message":{"text":"p"},
        "permissions":{"can_send_messages":true},"slow_mode_delay":10,"message_auto_delete_time":86400,
        "has_protected_content":true,"sticker_set_name":"set","can_set_sticker_set":true,"linked_chat_id":42,
        "location":{"location":{"latitude":-23.5,"longitude":-46.6},"address":"Rua A"}}})");
    const auto user = m->From();
    EXPECT_EQ(user->ID(), 5000000000);
    EXPECT_FALSE(user->IsBot());
    EXPECT_EQ(user->FirstName(), "Ana");
    EXPECT_EQ(user->LastName(), "Lima");
    EXPECT_EQ(user->Username(), "ana");
    EXPECT_EQ(user->LanguageCode(), "pt-br");
    EXPECT_TRUE(user->CanJoinGroups());
    EXPECT_TRUE(user->CanReadAllGroupMessages());
    EXPECT_TRUE(user->SupportsInlineQueries());

    const auto chat = m->Chat();
    EXPECT_EQ(chat->Title(), "Loja");
    EXPECT_EQ(chat->Username(), "loja");
    EXPECT_EQ(chat->FirstName(), "F");
    EXPECT_EQ(chat->LastName(), "L");
    EXPECT_TRUE(chat->AllMembersAreAdministrators());
    EXPECT_EQ(chat->Photo()->SmallFileId(), "s");
    EXPECT_EQ(chat->Photo()->BigFileId(), "b");
    EXPECT_EQ(chat->Bio(), "bio");
    EXPECT_TRUE(chat->HasPrivateForwards());
    EXPECT_EQ(chat->Description(), "d");
    EXPECT_EQ(chat->InviteLink(), "https://t.me/x");
    EXPECT_EQ(chat->PinnedMessage()->Text(), "p");
    EXPECT_TRUE(chat->Permissions()->CanSendMessages());
    // can_send_polls is absent from permissions, so it must read as false.
    EXPECT_FALSE(chat->Permissions()->CanSendPolls());
    EXPECT_EQ(chat->SlowModeDelay(), 10);
    EXPECT_EQ(chat->MessageAutoDeleteTime(), 86400);
    EXPECT_TRUE(chat->HasProtectedContent());
    EXPECT_EQ(chat->StickerSetName(), "set");
    EXPECT_TRUE(chat->CanSetStickerSet());
    EXPECT_EQ(chat->LinkedChatId(), 42);
    EXPECT_FLOAT_EQ(chat->location()->Location()->Latitude(), -23.5f);
    EXPECT_EQ(chat->location()->Address(), "Rua A");
    EXPECT_TRUE(chat->IsGroup());
    // The text forms are the chat's JSON and read back as the same chat.
    EXPECT_EQ(chat->ToString(), chat->ToJSonStr());
    // Parsing the printed JSON back must recover the same title, so serialization keeps the
    // fields.
    EXPECT_EQ(TtdChat(chat->ToJSonStr()).Title(), "Loja");
    // The cast reaches the concrete TtdUser to call ToJSonStr on it; the round trip must keep the
    // 64-bit id.
    EXPECT_EQ(TtdUser(std::dynamic_pointer_cast<TtdUser>(user)->ToJSonStr()).ID(), 5000000000);
}

TEST(Records, GettersAnswerNewObjectsThatOutliveTheUpdate)
{
    std::shared_ptr<ItdUser> kept;
    {
        // "Zé" has a non-ASCII letter, so the name must survive the parse unchanged.
        const auto m = message(R"({"from":{"id":5000000000,"first_name":"Zé"}})");
        const auto first = m->From();
        const auto second = m->From();
        // Two calls answer different objects with the same contents, so each getter call builds a
        // new record.
        EXPECT_NE(first, second);
        EXPECT_EQ(first->ID(), second->ID());
        kept = first;
    }
    // The message is gone here, yet the kept user still answers, so returned records hold their
    // own data.
    EXPECT_EQ(kept->ID(), 5000000000);
    EXPECT_EQ(kept->FirstName(), "Zé");
}

TEST(Records, MessageMembersReadTheirKeys)
{
    // One message sets many members at once, so each getter is shown to read its own key without
    // interference.
    const auto m = message(R"({"message_id":9,"sender_chat":{"id":-7,"type":"channel"},
        "forward_from":{"id":3},"forward_from_chat":{"id":-4,"type":"channel"},"forward_from_message_id":11,
        "forward_signature":"sig","forward_sender_name":"fsn","is_automatic_forward":true,
        "reply_to_message":{"message_id":8,"text":"earlier"},"via_bot":{"id":6,"is_bot":true},
        "has_protected_content":true,"media_group_id":"mg","author_signature":"as",
        "caption":"cap","caption_entities":[{"type":"bold","offset":0,"length":3}],
        "new_chat_members":[{"id":1},{"id":2}],"new_chat_member":{"id":2},"left_chat_member":{"id":3},
        "supergroup_chat_created":true,"channel_chat_created":true,
        "message_auto_delete_timer_changed":{"message_auto_delete_time":60},
        "migrate_from_chat_id":-55,"connected_website":"example.org",
        "voice_chat_scheduled":{"start_date":100},"voice_chat_started":{},"voice_chat_ended":{"duration":30},
        "voice_chat_participants_invited":{"users":[{"id":1}]},
        "proximity_alert_triggered":{"traveler":{"id":1},"watcher":{"id":2},"distance":15},
        "contact":{"phone_number":"+55","first_name":"C","last_name":"D","user_id":77},
        "dice":{"emoji":"🎲","value":4},
        "reply_markup":{"inline_keyboard":[[{"text":"Sim","callback_data":"s"},{"text":"Site","url":"https://x"}]]}})");
    EXPECT_EQ(m->SenderChat()->TypeChat(), TtdChatType::Channel);
    EXPECT_EQ(m->ForwardFrom()->ID(), 3);
    EXPECT_EQ(m->ForwardFromChat()->ID(), -4);
    EXPECT_EQ(m->ForwardFromMessageId(), 11);
    EXPECT_EQ(m->ForwardSignature(), "sig");
    EXPECT_EQ(m->ForwardSenderName(), "fsn");
    EXPECT_TRUE(m->IsAutomaticForward());
    EXPECT_EQ(m->ReplyToMessage()->Text(), "earlier");
    EXPECT_TRUE(m->ViaBot()->IsBot());
    EXPECT_TRUE(m->HasProtectedContent());
    EXPECT_EQ(m->MediaGroupId(), "mg");
    EXPECT_EQ(m->AuthorSignature(), "as");
    EXPECT_EQ(m->Caption(), "cap");
    ASSERT_EQ(m->CaptionEntities().size(), 1u);
    EXPECT_EQ(m->CaptionEntities()[0]->TypeMessage(), TtdMessageEntityType::bold);
    ASSERT_EQ(m->NewChatMembers().size(), 2u);
    EXPECT_EQ(m->NewChatMembers()[1]->ID(), 2);
    EXPECT_EQ(m->NewChatMember()->ID(), 2);
    EXPECT_EQ(m->LeftChatMember()->ID(), 3);
    EXPECT_TRUE(m->SupergroupChatCreated());
    EXPECT_TRUE(m->ChannelChatCreated());
    // The auto-delete time and start_date are numbers of seconds that these getters hand back as
    // local TDateTime values through FromUnixLocal.
    EXPECT_EQ(m->MessageAutoDeleteTimerChanged()->message_auto_delete_time(), TDateTime::FromUnixLocal(60));
    EXPECT_EQ(m->MigrateFromChatId(), -55);
    EXPECT_EQ(m->ConnectedWebsite(), "example.org");
    EXPECT_EQ(m->VoiceChatScheduled()->start_date(), TDateTime::FromUnixLocal(100));
    EXPECT_NE(m->VoiceChatStarted(), nullptr);
    EXPECT_EQ(m->VoiceChatEnded()->duration(), 30);
    EXPECT_EQ(m->VoiceChatParticipantsInvited()->Users().size(), 1u);
    EXPECT_EQ(m->ProximityAlertTriggered()->watcher()->ID(), 2);
    EXPECT_EQ(m->ProximityAlertTriggered()->distance(), 15);
    EXPECT_EQ(m->Contact()->UserId(), 77);
    EXPECT_EQ(m->Dice()->value(), 4);

    // ReplyMarkup answers a general markup pointer; the dynamic cast checks it holds an inline
    // keyboard.
    const auto keyboard = std::dynamic_pointer_cast<TtdInlineKeyboardMarkup>(m->ReplyMarkup());
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(keyboard->Keyboard().size(), 1u);
    EXPECT_EQ(keyboard->Keyboard()[0][0].CallbackData(), "s");
    EXPECT_EQ(keyboard->Keyboard()[0][1].Url(), "https://x");
    // A message without reply_markup answers null.
    EXPECT_EQ(message(R"({"text":"x"})")->ReplyMarkup(), nullptr);
    // An inline_keyboard that is not an array gives null.
    EXPECT_EQ(message(R"({"reply_markup":{"inline_keyboard":"bad"}})")->ReplyMarkup(), nullptr);
    // An array with malformed rows still gives a markup object.
    EXPECT_NE(message(R"({"reply_markup":{"inline_keyboard":[5,[7,{"text":1}]]}})")->ReplyMarkup(), nullptr);
}

TEST(Records, FileRecordsShareTheFileMembers)
{
    const auto m = message(R"({
        "photo":[{"file_id":"p1","file_unique_id":"u1","file_size":100,"width":90,"height":60},
                 {"file_id":"p2","file_size":5000000000,"width":1280,"height":720,"file_path":"photos/p2.jpg"}],
        "document":{"file_id":"d","file_name":"nota.pdf","mime_type":"application/pdf","thumb":{"file_id":"t","width":3}},
        "audio":{"file_id":"a","duration":61,"performer":"P","title":"T","file_name":"a.mp3","mime_type":"audio/mpeg"},
        "video":{"file_id":"v","width":640,"height":480,"duration":5,"file_name":"v.mp4","mime_type":"video/mp4"},
        "video_note":{"file_id":"vn","length":240,"duration":7,"thumb":{"file_id":"vt"}},
        "voice":{"file_id":"vo","duration":3,"mime_type":"audio/ogg"},
        "sticker":{"file_id":"s","width":512,"height":512,"is_animated":true,"is_video":false,"emoji":"😀",
                   "set_name":"set","mask_position":{"point":"eyes","x_shift":0.5,"y_shift":-1,"scale":2}},
        "animation":{"file_id":"an","file_name":"a.gif","mime_type":"image/gif","file_size":12,"thumb":{"file_id":"at"}}})");

    // Photo answers one record per size in the array, in the order given.
    const auto photo = m->Photo();
    ASSERT_EQ(photo.size(), 2u);
    EXPECT_EQ(photo[0]->FileUniqueId(), "u1");
    EXPECT_EQ(photo[0]->Width(), 90);
    // The first size has no file_path and must not be downloadable; the second has one and must
    // be.
    EXPECT_FALSE(photo[0]->CanDownload());
    // 5000000000 needs 64 bits, so file sizes are not limited to 32-bit values.
    EXPECT_EQ(photo[1]->FileSize(), 5000000000);
    EXPECT_TRUE(photo[1]->CanDownload());
    // Using the photo size through the ItdFile interface shows it shares the general file members.
    const std::shared_ptr<ItdFile> asFile = photo[1];
    // The download URL joins the Bot API file address, "bot" plus the token, and the file_path.
    EXPECT_EQ(asFile->GetFileUrl("123:ABC"), "https://api.telegram.org/file/bot123:ABC/photos/p2.jpg");

    EXPECT_EQ(m->Document()->FileName(), "nota.pdf");
    EXPECT_EQ(m->Document()->MimeType(), "application/pdf");
    EXPECT_EQ(m->Document()->Thumb()->Width(), 3);
    EXPECT_EQ(m->Audio()->Duration(), 61);
    EXPECT_EQ(m->Audio()->Performer(), "P");
    EXPECT_EQ(m->Audio()->Title(), "T");
    // The audio has no thumb key, so Thumb must be null rather than an empty record.
    EXPECT_EQ(m->Audio()->Thumb(), nullptr);
    EXPECT_EQ(m->Video()->Height(), 480);
    EXPECT_EQ(m->Video()->FileName(), "v.mp4");
    EXPECT_EQ(m->VideoNote()->Length(), 240);
    EXPECT_EQ(m->VideoNote()->Thumb()->FileId(), "vt");
    EXPECT_EQ(m->Voice()->MimeType(), "audio/ogg");
    const auto sticker = m->Sticker();
    EXPECT_EQ(sticker->FileId(), "s");
    EXPECT_TRUE(sticker->is_animated());
    EXPECT_EQ(sticker->Emoji(), "😀");
    EXPECT_EQ(sticker->SetName(), "set");
    // The text "eyes" maps to the matching mask point value.
    EXPECT_EQ(sticker->MaskPosition()->Point(), TtdMaskPositionPoint::eyes);
    EXPECT_FLOAT_EQ(sticker->MaskPosition()->XShift(), 0.5f);
    EXPECT_FLOAT_EQ(sticker->MaskPosition()->Scale(), 2.0f);
    EXPECT_EQ(m->Animation()->FileSize(), 12);
    EXPECT_EQ(m->Animation()->Thumb()->FileId(), "at");
}

TEST(Records, CallbackQueryCarriesItsMessageAndSender)
{
    // The callback's message has its own sender, a bot, distinct from the query's sender with id
    // 10.
    const auto u = update(R"({"update_id":3,"callback_query":{"id":"cb1","from":{"id":10},"data":"A",
        "inline_message_id":"im","game_short_name":"g","message":{"message_id":4,"from":{"id":99,"is_bot":true}}}})");
    EXPECT_EQ(u->Type(), TtdUpdateType::CallbackQueryUpdate);
    const auto q = u->CallbackQuery();
    EXPECT_EQ(q->ID(), "cb1");
    EXPECT_EQ(q->From()->ID(), 10);
    EXPECT_EQ(q->Data(), "A");
    EXPECT_EQ(q->InlineMessageId(), "im");
    EXPECT_EQ(q->GameShortName(), "g");
    EXPECT_TRUE(q->Message()->From()->IsBot());
}

TEST(Records, BadInputGivesDefaultsNeverACrash)
{
    // Empty and invalid text: no JSON, every getter answers its default.
    for (const char* text : {"", "not json", "{\"message_id\":1", "{\"a\":[1,2}"}) {
        // None of these texts is complete JSON; each getter below must return its default.
        const auto m = message(text);
        EXPECT_EQ(m->MessageId(), 0) << text;
        EXPECT_EQ(m->Text(), "") << text;
        EXPECT_TRUE(m->Date().IsZero()) << text;
        EXPECT_EQ(m->From(), nullptr) << text;
        EXPECT_TRUE(m->Entities().empty()) << text;
        EXPECT_EQ(m->Type(), TtdMessageType::UnknownMessage) << text;
        EXPECT_FALSE(m->IsCommand("/start")) << text;
    }
    // Valid JSON that is not an object is an invalid cast.
    for (const char* text : {"[]", "[{\"update_id\":1}]", "\"x\"", "7", "null"})
        EXPECT_THROW(TtdUpdate{text}, EInvalidCast) << text;
    // Values of the wrong kind answer the default.
    const auto m = message(R"({"message_id":"abc","from":"someone","chat":[1],"entities":{"type":"bot_command"},
        "photo":"p","date":"yesterday","text":{"a":1},"delete_chat_photo":1,"new_chat_members":[1,"x",null]})");
    // A string id, a string sender and an array chat give 0 and null, and an object for entities
    // gives an empty list.
    EXPECT_EQ(m->MessageId(), 0);
    EXPECT_EQ(m->From(), nullptr);
    EXPECT_EQ(m->Chat(), nullptr);
    EXPECT_TRUE(m->Entities().empty());
    EXPECT_TRUE(m->Photo().empty());
    EXPECT_TRUE(m->Date().IsZero());
    EXPECT_EQ(m->Text(), "");
    // The number 1 is not a boolean, so delete_chat_photo reads as false.
    EXPECT_FALSE(m->DeleteChatPhoto());
    // The list holds only a number, a string and null, none an object, so NewChatMembers must be
    // empty.
    EXPECT_TRUE(m->NewChatMembers().empty());
    // With text an object and no other marker of a known kind, the kind falls back to
    // UnknownMessage.
    EXPECT_EQ(m->Type(), TtdMessageType::UnknownMessage);
    // Very long texts and deep nesting.
    const std::string longText(2'000'000, 'a');
    // A 2,000,000-character text must come back at full length.
    EXPECT_EQ(message(R"({"text":")" + longText + "\"}")->Text().size(), longText.size());
    // 100000 nested brackets test that very deep nesting does not crash; the member is an array,
    // not an object, so it reads as null.
    const std::string deep = R"({"reply_to_message":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_EQ(message(deep)->ReplyToMessage(), nullptr);
    std::string nested = R"({"text":"bottom"})";
    // Each loop pass wraps the previous message as the reply_to_message of a new one, giving 200
    // levels.
    for (int i = 0; i < 200; ++i)
        nested = R"({"reply_to_message":)" + nested + "}";
    auto cursor = message(nested);
    // Walking 200 replies down must reach the innermost text, so each level parses to the next.
    for (int i = 0; i < 200; ++i)
        cursor = cursor->ReplyToMessage();
    EXPECT_EQ(cursor->Text(), "bottom");
}

TEST(Records, OneRecordReadFromSeveralThreads)
{
    const auto u = update(R"({"update_id":1,"message":{"message_id":2,"from":{"id":3},"chat":{"id":4,"type":"private"},
        "text":"/start","entities":[{"type":"bot_command","offset":0,"length":6}]}})");
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    // Four threads read the same update at once, each 2000 times.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const auto m = u->Message();
                // A read counts only if sender, chat type and command are all right, so any wrong
                // result lowers the total.
                if (m->From()->ID() == 3 && m->Chat()->TypeChat() == TtdChatType::Private && m->IsCommand("/start"))
                    ++good;
            }
        });
    for (auto& t : threads)
        t.join();
    // 4 threads times 2000 reads gives 8000, so every concurrent read succeeded.
    EXPECT_EQ(good, 8000);
}

TEST(Values, WireTextsAndUserLinks)
{
    // Default parse mode sends no text; Html is written in upper case as "HTML".
    EXPECT_EQ(TtdParseModeHelper::ToString(TtdParseMode::Default), "");
    EXPECT_EQ(TtdParseModeHelper::ToString(TtdParseMode::Markdown), "Markdown");
    EXPECT_EQ(TtdParseModeHelper::ToString(TtdParseMode::MarkdownV2), "MarkdownV2");
    EXPECT_EQ(TtdParseModeHelper::ToString(TtdParseMode::Html), "HTML");

    // An empty set prints as an empty JSON array.
    EXPECT_EQ(TAllowedUpdatesHelper::ToString({}), "[]");
    EXPECT_EQ(TAllowedUpdatesHelper::ToString({TAllowedUpdate::Message, TAllowedUpdate::Callback_query}),
              R"(["message","callback_query"])");
    // 16383 is 2 to the power 14 minus 1, the 14 low bits set. It lists all 14 names in bit order,
    // and Full must give the same bits.
    EXPECT_EQ(TAllowedUpdatesHelper::ToString(TAllowedUpdates(16383)),
              R"(["message","edited_message","channel_post","edited_channel_post","inline_query",)"
              R"("chosen_inline_result","callback_query","shipping_query","pre_checkout_query","poll",)"
              R"("poll_answer","my_chat_member","chat_member","chat_join_request"])");
    EXPECT_EQ(TAllowedUpdates::Full().Bits(), 16383);

    // A link made from a name prints the name and has no id.
    const TtdUserLink byName = std::string("abc");
    EXPECT_EQ(byName.ToString(), "abc");
    EXPECT_TRUE(byName.IsIDEmpty());
    // A zero id prints "0" yet counts as empty for both id and username.
    const TtdUserLink zero = 0;
    EXPECT_EQ(zero.ToString(), "0");
    EXPECT_TRUE(zero.IsIDEmpty());
    EXPECT_TRUE(zero.IsUsernameEmpty());
    // Negative 64-bit chat ids print in full.
    EXPECT_EQ(TtdUserLink(std::int64_t{-1001234567890}).ToString(), "-1001234567890");
}

TEST(Values, Utf16CountingAndCaseFolding)
{
    EXPECT_EQ(tdtext::Utf16Length(""), 0u);
    EXPECT_EQ(tdtext::Utf16Length("abc"), 3u);
    // The accented letter is one UTF-16 unit, so nine letters count nine.
    EXPECT_EQ(tdtext::Utf16Length("sequência"), 9u);
    // The four-byte sequence is two UTF-16 units.
    EXPECT_EQ(tdtext::Utf16Length("\xF0\x9F\x98\x80"), 2u);
    // Each byte that is not valid UTF-8 counts as one unit.
    EXPECT_EQ(tdtext::Utf16Length("\xFF\xC3"), 2u) << "invalid bytes count one unit each";
    // Converting to UTF-16 and back must return the same text, including the four-byte character.
    EXPECT_EQ(tdtext::FromUtf16(tdtext::ToUtf16("São Paulo 😀")), "São Paulo 😀");
    // The first argument is the prefix and the second the text, compared without case. The folding
    // covers accented Latin and Cyrillic letters.
    EXPECT_TRUE(tdtext::StartsTextIgnoringCase(u"/ajuda", u"/AJUDA"));
    EXPECT_TRUE(tdtext::StartsTextIgnoringCase(u"ação", u"AÇÃO já"));
    EXPECT_TRUE(tdtext::StartsTextIgnoringCase(u"привет", u"ПРИВЕТ"));
    // The prefix is longer than the text, so it cannot start it.
    EXPECT_FALSE(tdtext::StartsTextIgnoringCase(u"/start", u"/sta"));
}
