// The rest of the object model read from Bot API JSON as it arrives: chat members, join requests,
// polls, payments, places, passports and the bot set-up records.
#include "TTelegram.Types.Impl.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

// Wraps raw update JSON in a TtdUpdate and returns it through the interface, as the tests read it.
std::shared_ptr<ItdUpdate> update(const std::string& json)
{
    return std::make_shared<TtdUpdate>(json);
}

// The call must throw Exception carrying kUnsupportedMessage. The what text only labels the
// failing case.
void expectUnsupported(const std::function<void()>& call, const char* what)
{
    EXPECT_THROW_MSG(call(), Exception, kUnsupportedMessage) << what;
}

} // namespace

TEST(ObjectModel, ChatMemberUpdateViewsEachMemberAsItsStatusVariant)
{
    // A my_chat_member update with a member-to-administrator change and an invite link, so one
    // update reaches the chat, the sender, both member records and the link.
    const auto u = update(R"({"update_id":10,"my_chat_member":{
        "chat":{"id":-1001500,"title":"Loja Centro","type":"supergroup"},
        "from":{"id":111,"is_bot":false,"first_name":"Ana"},
        "date":1700000000,
        "old_chat_member":{"user":{"id":222,"is_bot":true,"first_name":"VarnelBot"},"status":"member"},
        "new_chat_member":{"user":{"id":222,"is_bot":true,"first_name":"VarnelBot"},"status":"administrator",
            "can_be_edited":false,"can_manage_chat":true,"can_change_info":true,"can_delete_messages":true,
            "can_invite_users":true,"can_restrict_members":true,"can_pin_messages":true,"can_promote_members":false,
            "can_manage_voice_chats":true,"is_anonymous":false,"custom_title":"robô"},
        "invite_link":{"invite_link":"https://t.me/+AbC","creator":{"id":111},"creates_join_request":true,
            "is_primary":false,"is_revoked":false,"name":"Vendas","expire_date":1700086400,"member_limit":50,
            "pending_join_request_count":3}}})");
    EXPECT_EQ(u->Type(), TtdUpdateType::MyChatMember);
    const auto change = u->MyChatMember();
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->Chat()->Title(), "Loja Centro");
    EXPECT_EQ(change->From()->ID(), 111);
    // Unix seconds are compared through the same local conversion, so the check holds in any time
    // zone.
    EXPECT_EQ(change->Date(), TDateTime::FromUnixLocal(1700000000));

    // The update hands back the member through its interface. The cast to TtdChatMember reaches
    // the per-status variant accessors.
    const auto before = std::dynamic_pointer_cast<TtdChatMember>(change->old_chat_member());
    ASSERT_NE(before, nullptr);
    // The variant accessor for the record's own status answers an object. Those for other statuses
    // answer null.
    ASSERT_NE(before->ChatMemberMember(), nullptr);
    EXPECT_EQ(before->ChatMemberMember()->Status(), TtdChatMemberStatus::Member);
    EXPECT_EQ(before->ChatMemberMember()->User()->ID(), 222);
    EXPECT_EQ(before->ChatMemberAdministrator(), nullptr);

    const auto after = std::dynamic_pointer_cast<TtdChatMember>(change->new_chat_member());
    const auto admin = after->ChatMemberAdministrator();
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->Status(), TtdChatMemberStatus::Administrator);
    EXPECT_EQ(admin->CustomTitle(), "robô");
    EXPECT_TRUE(admin->CanManageChat());
    EXPECT_TRUE(admin->CanDeleteMessages());
    EXPECT_TRUE(admin->CanManageVoiceChats());
    EXPECT_FALSE(admin->CanPromoteMembers());
    // Absent from the JSON, so the flag reads as false.
    EXPECT_FALSE(admin->CanPostMessages());
    EXPECT_EQ(after->ChatMemberOwner(), nullptr);
    EXPECT_EQ(after->ChatMemberRestricted(), nullptr);

    // The invite link and join request accessors keep the JSON's lower-case names.
    const auto link = change->invite_link();
    EXPECT_EQ(link->invite_link(), "https://t.me/+AbC");
    EXPECT_EQ(link->creator()->ID(), 111);
    EXPECT_TRUE(link->creates_join_request());
    EXPECT_EQ(link->name(), "Vendas");
    EXPECT_EQ(link->expire_date(), TDateTime::FromUnixLocal(1700086400));
    EXPECT_EQ(link->member_limit(), 50);
    EXPECT_EQ(link->pending_join_request_count(), 3);
}

TEST(ObjectModel, ChatMemberVariantsFollowTheStatus)
{
    struct Case {
        const char* status;
        TtdChatMemberStatus expected;
        const char* variant;
    };
    const Case cases[] = {
        {"creator", TtdChatMemberStatus::Creator, "owner"},
        {"administrator", TtdChatMemberStatus::Administrator, "administrator"},
        {"member", TtdChatMemberStatus::Member, "member"},
        {"restricted", TtdChatMemberStatus::Restricted, "restricted"},
        {"left", TtdChatMemberStatus::Left, "left"},
        {"kicked", TtdChatMemberStatus::Kicked, "banned"},
    };
    for (const auto& c : cases) {
        // Every status gets the same extra members, so only the status text decides which variant
        // appears.
        const TtdChatMember member(std::string(R"({"user":{"id":5},"status":")") + c.status
                                   + R"(","until_date":0,"is_member":true,"can_send_polls":true,"is_anonymous":true})");
        const std::map<std::string, bool> present = {
            {"owner", member.ChatMemberOwner() != nullptr},
            {"administrator", member.ChatMemberAdministrator() != nullptr},
            {"member", member.ChatMemberMember() != nullptr},
            {"restricted", member.ChatMemberRestricted() != nullptr},
            {"left", member.ChatMemberLeft() != nullptr},
            {"banned", member.ChatMemberBanned() != nullptr},
        };
        // Exactly one of the six variant accessors must answer an object, the one that matches the
        // status. For "kicked" that is the banned variant.
        for (const auto& [name, isThere] : present)
            EXPECT_EQ(isThere, name == c.variant) << c.status << " / " << name;
        EXPECT_EQ(TtdChatMemberStatusHelper::FromString(c.status), c.expected);
    }
    const TtdChatMember restricted(R"({"user":{"id":5},"status":"restricted","is_member":true,"can_send_polls":true,
                                        "until_date":1700000000})");
    EXPECT_TRUE(restricted.ChatMemberRestricted()->IsMember());
    EXPECT_TRUE(restricted.ChatMemberRestricted()->CanSendPolls());
    EXPECT_FALSE(restricted.ChatMemberRestricted()->CanSendMessages());
    EXPECT_EQ(restricted.ChatMemberRestricted()->UntilDate(), TDateTime::FromUnixLocal(1700000000));
    // A missing until_date reads as a zero date.
    EXPECT_TRUE(TtdChatMember(R"({"status":"kicked"})").ChatMemberBanned()->UntilDate().IsZero());
    EXPECT_TRUE(TtdChatMember(R"({"status":"creator","is_anonymous":true})").ChatMemberOwner()->IsAnonymous());

    // A status nobody knows: no variant, and reading it as a status is the unsupported error.
    const TtdChatMember banned(R"({"user":{"id":5},"status":"banned"})");
    EXPECT_EQ(banned.ChatMemberBanned(), nullptr);
    EXPECT_EQ(TtdChatMember("").ChatMemberMember(), nullptr);
    expectUnsupported([] { TtdChatMemberStatusHelper::FromString("banned"); }, "banned");
    // Status matching is case sensitive: "Member" is refused.
    expectUnsupported([] { TtdChatMemberMember(R"({"status":"Member"})").Status(); }, "Member");
    expectUnsupported([] { TtdChatMemberMember("{}").Status(); }, "missing status");
}

TEST(ObjectModel, JoinRequestReadsLowerCaseMembers)
{
    const auto u = update(R"({"update_id":11,"chat_join_request":{"chat":{"id":-100,"type":"supergroup"},
        "from":{"id":333,"first_name":"Bia"},"date":1700000500,"bio":"Vendedora",
        "invite_link":{"invite_link":"https://t.me/+x","creator":{"id":1},"is_primary":true}}})");
    EXPECT_EQ(u->Type(), TtdUpdateType::ChatJoinRequest);
    const auto request = u->ChatJoinRequest();
    EXPECT_EQ(request->chat()->ID(), -100);
    EXPECT_EQ(request->from()->FirstName(), "Bia");
    EXPECT_EQ(request->date(), TDateTime::FromUnixLocal(1700000500));
    EXPECT_EQ(request->bio(), "Vendedora");
    EXPECT_TRUE(request->invite_link()->is_primary());
}

TEST(ObjectModel, PollsAndPollAnswers)
{
    const auto u = update(R"({"update_id":12,"poll":{"id":"5432","question":"Melhor dia?",
        "options":[{"text":"Sábado","voter_count":7},{"text":"Domingo","voter_count":0},{"text":"Nenhum"}],
        "total_voter_count":7,"is_closed":false,"is_anonymous":true,"type":"quiz","allows_multiple_answers":false,
        "correct_option_id":1}})");
    EXPECT_EQ(u->Type(), TtdUpdateType::PollState);
    const auto poll = u->PollState();
    EXPECT_EQ(poll->Id(), "5432");
    EXPECT_EQ(poll->Question(), "Melhor dia?");
    const auto options = poll->options();
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0]->text(), "Sábado");
    // voter_count is answered as text, and a missing count gives the empty string rather than "0".
    EXPECT_EQ(options[0]->voter_count(), "7");
    EXPECT_EQ(options[1]->voter_count(), "0");
    EXPECT_EQ(options[2]->voter_count(), "");
    EXPECT_EQ(poll->total_voter_count(), 7);
    EXPECT_TRUE(poll->is_anonymous());
    EXPECT_FALSE(poll->is_closed());
    EXPECT_EQ(poll->type(), "quiz");
    EXPECT_EQ(poll->correct_option_id(), 1);

    const auto answer = update(R"({"update_id":13,"poll_answer":{"poll_id":"5432","user":{"id":444},
        "option_ids":[0,2]}})")->PollAnswer();
    EXPECT_EQ(answer->poll_id(), "5432");
    EXPECT_EQ(answer->user()->ID(), 444);
    EXPECT_EQ(answer->option_ids(), (std::vector<std::int32_t>{0, 2}));
    // A missing option_ids, one that is not an array, and an empty array all read as an empty
    // list.
    EXPECT_TRUE(TtdPollAnswer(R"({"poll_id":"1"})").option_ids().empty());
    EXPECT_TRUE(TtdPollAnswer(R"({"option_ids":"x"})").option_ids().empty());
    EXPECT_EQ(TtdPollAnswer(R"({"option_ids":[]})").option_ids().size(), 0u);
}

TEST(ObjectModel, PaymentsFromCheckoutToSuccessfulPayment)
{
    // The same order info is used in both the pre-checkout query and the successful payment, so
    // the two readers are checked against one input.
    const std::string orderInfo = R"({"name":"João","phone_number":"+5511999990000","email":"j@example.org",
        "shipping_address":{"country_code":"BR","state":"SP","city":"São Paulo","street_line1":"Rua A, 10",
        "street_line2":"ap 3","post_code":"01000-000"}})";
    const auto checkout = update(R"({"update_id":14,"pre_checkout_query":{"id":"pcq1","from":{"id":5},
        "currency":"BRL","total_amount":15990,"invoice_payload":"venda-77","shipping_option_id":"sedex",
        "order_info":)" + orderInfo + "}}")->PreCheckoutQuery();
    EXPECT_EQ(checkout->ID(), "pcq1");
    EXPECT_EQ(checkout->From()->ID(), 5);
    EXPECT_EQ(checkout->Currency(), "BRL");
    EXPECT_EQ(checkout->TotalAmount(), 15990);
    EXPECT_EQ(checkout->InvoicePayload(), "venda-77");
    EXPECT_EQ(checkout->ShippingOptionId(), "sedex");
    const auto address = checkout->OrderInfo()->ShippingAddress();
    EXPECT_EQ(checkout->OrderInfo()->Name(), "João");
    EXPECT_EQ(checkout->OrderInfo()->Email(), "j@example.org");
    EXPECT_EQ(address->CountryCode(), "BR");
    EXPECT_EQ(address->State(), "SP");
    EXPECT_EQ(address->City(), "São Paulo");
    EXPECT_EQ(address->StreetLine1(), "Rua A, 10");
    EXPECT_EQ(address->StreetLine2(), "ap 3");
    EXPECT_EQ(address->PostCode(), "01000-000");

    const auto shipping = update(R"({"update_id":15,"shipping_query":{"id":"sq1","from":{"id":5},
        "invoice_payload":"venda-77","shipping_address":{"city":"Santos"}}})")->ShippingQuery();
    EXPECT_EQ(shipping->ID(), "sq1");
    EXPECT_EQ(shipping->InvoicePayload(), "venda-77");
    EXPECT_EQ(shipping->ShippingAddress()->City(), "Santos");

    const auto m = std::make_shared<TtdMessage>(R"({"message_id":3,"invoice":{"title":"Pedido 77",
        "description":"Dois itens","start_parameter":"p77","currency":"BRL","total_amount":15990},
        "successful_payment":{"currency":"BRL","total_amount":15990,"invoice_payload":"venda-77",
        "telegram_payment_charge_id":"tg1","provider_payment_charge_id":"pv1","order_info":)" + orderInfo + "}}");
    // A message carrying an invoice is typed as an invoice message, whatever other members it
    // holds.
    EXPECT_EQ(m->Type(), TtdMessageType::InvoiceMessage);
    EXPECT_EQ(m->Invoice()->Title(), "Pedido 77");
    EXPECT_EQ(m->Invoice()->Description(), "Dois itens");
    EXPECT_EQ(m->Invoice()->StartParameter(), "p77");
    EXPECT_EQ(m->Invoice()->TotalAmount(), 15990);
    const auto paid = m->SuccessfulPayment();
    EXPECT_EQ(paid->TelegramPaymentChargeId(), "tg1");
    EXPECT_EQ(paid->ProviderPaymentChargeId(), "pv1");
    EXPECT_EQ(paid->OrderInfo()->PhoneNumber(), "+5511999990000");

    const TtdShippingOption option(R"({"id":"sedex","title":"Sedex","prices":[{"label":"Frete","amount":2500},
                                       {"label":"Seguro","amount":300}]})");
    ASSERT_EQ(option.Prices().size(), 2u);
    // Prices keep their array order, so index 1 is the second label.
    EXPECT_EQ(option.Prices()[1]->label(), "Seguro");
    EXPECT_EQ(option.Prices()[1]->amount(), 300);
}

TEST(ObjectModel, LocationsAndVenues)
{
    // Holds both a venue and a location, and the message is typed as a location message.
    const auto m = std::make_shared<TtdMessage>(R"({"venue":{"location":{"latitude":-23.561414,"longitude":-46.655881},
        "title":"Loja Paulista","address":"Av. Paulista, 1000","foursquare_id":"4b","foursquare_type":"shops/x",
        "google_place_id":"ChIJ","google_place_type":"store"},
        "location":{"latitude":-23.561414,"longitude":-46.655881,"horizontal_accuracy":12.5,"live_period":600,
        "heading":90,"proximity_alert_radius":100}})");
    EXPECT_EQ(m->Type(), TtdMessageType::LocationMessage);
    const auto venue = m->Venue();
    EXPECT_EQ(venue->Title(), "Loja Paulista");
    EXPECT_EQ(venue->Address(), "Av. Paulista, 1000");
    EXPECT_EQ(venue->FoursquareId(), "4b");
    EXPECT_EQ(venue->FoursquareType(), "shops/x");
    EXPECT_EQ(venue->google_place_id(), "ChIJ");
    EXPECT_EQ(venue->google_place_type(), "store");
    // Coordinates are kept as float, hence the float comparison against a float literal.
    EXPECT_FLOAT_EQ(venue->Location()->Latitude(), -23.561414f);

    const auto location = m->Location();
    EXPECT_FLOAT_EQ(location->Longitude(), -46.655881f);
    EXPECT_FLOAT_EQ(location->horizontal_accuracy(), 12.5f);
    EXPECT_EQ(location->live_period(), 600);
    EXPECT_EQ(location->heading(), 90);
    EXPECT_EQ(location->proximity_alert_radius(), 100);
    // The setters never change what the getters answer.
    location->SetLatitude(1);
    location->SetLongitude(2);
    location->SetHorizontalAccuracy(3);
    location->SetLivePeriod(4);
    location->SetHeading(5);
    location->SetProximityAlertRadius(6);
    EXPECT_FLOAT_EQ(location->GetLatitude(), -23.561414f);
    EXPECT_FLOAT_EQ(location->GetLongitude(), -46.655881f);
    EXPECT_EQ(location->GetProximityAlertRadius(), 100);

    // Both inline records read a nested location through their own accessors.
    const auto query = update(R"({"update_id":16,"inline_query":{"id":"iq","from":{"id":1},"query":"venda 5",
        "offset":"20","chat_type":"sender","location":{"latitude":1.5,"longitude":2.5}}})")->InlineQuery();
    EXPECT_EQ(query->Query(), "venda 5");
    EXPECT_EQ(query->Offset(), "20");
    EXPECT_FLOAT_EQ(query->location()->Longitude(), 2.5f);

    const auto chosen = update(R"({"update_id":17,"chosen_inline_result":{"result_id":"r1","from":{"id":1},
        "location":{"latitude":3,"longitude":4},"inline_message_id":"im","query":"q"}})")->ChosenInlineResult();
    EXPECT_EQ(chosen->ResultId(), "r1");
    EXPECT_FLOAT_EQ(chosen->Location()->Latitude(), 3.0f);
    EXPECT_EQ(chosen->InlineMessageId(), "im");
    EXPECT_EQ(chosen->Query(), "q");
}

TEST(ObjectModel, InlineQueryChatTypeFallsBackToPrivate)
{
    // The four known chat types map directly. Anything else, including "sender", a wrong case or a
    // missing member, reads as Private.
    const std::pair<const char*, TtdChatType> cases[] = {
        {"private", TtdChatType::Private},   {"group", TtdChatType::Group},   {"channel", TtdChatType::Channel},
        {"supergroup", TtdChatType::Supergroup}, {"sender", TtdChatType::Private}, {"Group", TtdChatType::Private},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(TtdInlineQuery(std::string(R"({"chat_type":")") + text + "\"}").chat_type(), type) << text;
    EXPECT_EQ(TtdInlineQuery("{}").chat_type(), TtdChatType::Private);
}

TEST(ObjectModel, MaskPointsAndTheirErrors)
{
    // The four known point names map to their values. An unknown or missing point is the
    // unsupported error.
    const std::pair<const char*, TtdMaskPositionPoint> cases[] = {
        {"forehead", TtdMaskPositionPoint::forehead},
        {"eyes", TtdMaskPositionPoint::eyes},
        {"mouth", TtdMaskPositionPoint::mouth},
        {"chin", TtdMaskPositionPoint::chin},
    };
    for (const auto& [text, point] : cases)
        EXPECT_EQ(TtdMaskPosition(std::string(R"({"point":")") + text + "\"}").Point(), point) << text;
    expectUnsupported([] { TtdMaskPosition(R"({"point":"nose"})").Point(); }, "nose");
    expectUnsupported([] { TtdMaskPosition("{}").Point(); }, "missing point");
    const TtdMaskPosition mask(R"({"point":"eyes","x_shift":-0.5,"y_shift":0.25,"scale":1.5})");
    EXPECT_FLOAT_EQ(mask.YShift(), 0.25f);
}

TEST(ObjectModel, ProfilePhotosStickerSetsScoresAndWebhookInfo)
{
    // Two rows of three sizes each, read as a list of rows.
    const TtdUserProfilePhotos photos(R"({"total_count":2,"photos":[
        [{"file_id":"a1","width":160},{"file_id":"a2","width":320},{"file_id":"a3","width":640}],
        [{"file_id":"b1","width":160},{"file_id":"b2","width":320},{"file_id":"b3","width":640}]]})");
    EXPECT_EQ(photos.TotalCount(), 2);
    const auto rows = photos.Photos();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 3u);
    ASSERT_EQ(rows[1].size(), 3u);
    EXPECT_EQ(rows[1][2]->FileId(), "b3");
    EXPECT_EQ(rows[1][2]->Width(), 640);
    EXPECT_TRUE(TtdUserProfilePhotos(R"({"total_count":0})").Photos().empty());
    // One row per element of photos. A non-array element gives an empty row, and a non-object
    // entry inside a row is dropped: the third row keeps 1 of its 2 entries.
    const auto odd = TtdUserProfilePhotos(R"({"photos":[[],"x",[{"file_id":"c"},5]]})").Photos();
    ASSERT_EQ(odd.size(), 3u) << "one row per element of photos";
    EXPECT_TRUE(odd[0].empty());
    EXPECT_TRUE(odd[1].empty());
    EXPECT_EQ(odd[2].size(), 1u);

    const TtdStickerSet set(R"({"name":"loja_by_bot","title":"Loja","is_animated":false,"is_video":true,
        "contains_masks":false,"stickers":[{"file_id":"s1","emoji":"👍"},{"file_id":"s2"}],"thumb":{"file_id":"t"}})");
    EXPECT_EQ(set.Name(), "loja_by_bot");
    EXPECT_TRUE(set.is_video());
    ASSERT_EQ(set.Stickers().size(), 2u);
    EXPECT_EQ(set.Stickers()[0]->Emoji(), "👍");
    EXPECT_EQ(set.Thumb()->FileId(), "t");

    const TtdGameHighScore score(R"({"position":1,"user":{"id":9},"score":4200})");
    EXPECT_EQ(score.Position(), 1);
    EXPECT_EQ(score.User()->ID(), 9);
    EXPECT_EQ(score.Score(), 4200);

    const TtdWebhookInfo info(R"({"url":"https://bot.example.org/hook","has_custom_certificate":false,
        "pending_update_count":3,"ip_address":"203.0.113.5","last_error_date":1700000000,
        "last_error_message":"Connection refused","max_connections":40,"allowed_updates":["message","callback_query"]})");
    EXPECT_EQ(info.Url(), "https://bot.example.org/hook");
    EXPECT_EQ(info.PendingUpdateCount(), 3);
    EXPECT_EQ(info.IpAddress(), "203.0.113.5");
    EXPECT_EQ(info.LastErrorDate(), TDateTime::FromUnixLocal(1700000000));
    EXPECT_EQ(info.LastErrorMessage(), "Connection refused");
    EXPECT_EQ(info.MaxConnections(), 40);
    EXPECT_EQ(info.AllowedUpdates(), (std::vector<std::string>{"message", "callback_query"}));
    // Without allowed_updates or last_error_date, the list is empty and the date is zero.
    EXPECT_TRUE(TtdWebhookInfo(R"({"url":""})").AllowedUpdates().empty());
    EXPECT_TRUE(TtdWebhookInfo(R"({"url":""})").LastErrorDate().IsZero());
}

TEST(ObjectModel, GamesAndPassportData)
{
    const auto m = std::make_shared<TtdMessage>(R"({"game":{"title":"Corrida","description":"d",
        "photo":[{"file_id":"g"}],"text":"Bom jogo","text_entities":[{"type":"bold","offset":0,"length":3}],
        "animation":{"file_id":"an"}},
        "passport_data":{"data":[{"type":"passport","data":"ZW5j","files":[{"file_id":"f1","file_unique_id":"u",
        "file_size":1024,"file_date":1700000000}],"front_side":{"file_id":"fs"},"selfie":{"file_id":"sf"},
        "translation":[{"file_id":"t1"},{"file_id":"t2"}],"hash":"h1"},{"type":"email","email":"a@b.c","hash":"h2"}],
        "credentials":{"data":"cd","hash":"ch","secret":"cs"}}})");
    EXPECT_EQ(m->Type(), TtdMessageType::GameMessage);
    const auto game = m->Game();
    EXPECT_EQ(game->Title(), "Corrida");
    EXPECT_EQ(game->Photo().size(), 1u);
    EXPECT_EQ(game->Text(), "Bom jogo");
    EXPECT_EQ(game->TextEntities()[0]->TypeMessage(), TtdMessageEntityType::bold);
    EXPECT_EQ(game->Animation()->FileId(), "an");

    const auto passport = m->PassportData();
    const auto elements = passport->Data();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]->type(), "passport");
    EXPECT_EQ(elements[0]->data(), "ZW5j");
    EXPECT_EQ(elements[0]->files()[0]->file_size(), 1024);
    EXPECT_EQ(elements[0]->files()[0]->file_date(), 1700000000) << "the plain number, not a date-time";
    EXPECT_EQ(elements[0]->front_side()->file_id(), "fs");
    // An absent side reads as null rather than an empty object.
    EXPECT_EQ(elements[0]->reverse_side(), nullptr);
    EXPECT_EQ(elements[0]->selfie()->file_id(), "sf");
    EXPECT_EQ(elements[0]->translation().size(), 2u);
    EXPECT_EQ(elements[1]->email(), "a@b.c");
    EXPECT_EQ(elements[1]->hash(), "h2");
    // An element with no files member answers an empty list.
    EXPECT_TRUE(elements[1]->files().empty());
    EXPECT_EQ(passport->Credentials()->Secret(), "cs");
}

TEST(ObjectModel, RecordsBuiltFromValuesCarryTheirJson)
{
    // Records built from values also write their JSON, in constructor argument order, and read
    // back through the same getters as parsed records.
    const TtdLocation location(-23.55f, -46.63f);
    EXPECT_EQ(location.JsonRaw(), R"({"latitude":-23.55,"longitude":-46.63})");
    EXPECT_FLOAT_EQ(location.Latitude(), -23.55f);

    const TtdVenue byCoordinates(-23.55f, -46.63f, "Loja \"Centro\"", "Rua São Bento, 5", "fq");
    // Optional members left empty are left out of the JSON, and the embedded quote is escaped.
    EXPECT_EQ(byCoordinates.JsonRaw(), R"({"location":{"latitude":-23.55,"longitude":-46.63},)"
                                       R"("title":"Loja \"Centro\"","address":"Rua São Bento, 5","foursquare_id":"fq"})");
    EXPECT_EQ(byCoordinates.Title(), "Loja \"Centro\"");
    EXPECT_FLOAT_EQ(byCoordinates.Location()->Longitude(), -46.63f);
    // Empty foursquare values, with place id and type set, built around an existing location
    // object.
    const TtdVenue byLocation(std::make_shared<TtdLocation>(1.5f, 2.5f), "T", "A", "", "", "gp", "gt");
    EXPECT_FLOAT_EQ(byLocation.Location()->Latitude(), 1.5f);
    EXPECT_EQ(byLocation.google_place_type(), "gt");
    // A null location stays null.
    EXPECT_EQ(TtdVenue(nullptr, "T", "A").Location(), nullptr);

    const TtdContact contact("+5511999990000", "Ana", "Lima");
    EXPECT_EQ(contact.JsonRaw(), R"({"phone_number":"+5511999990000","first_name":"Ana","last_name":"Lima"})");
    EXPECT_EQ(contact.LastName(), "Lima");
    const TtdInvoice invoice("Pedido", "Dois itens", "p", "BRL", 15990);
    EXPECT_EQ(invoice.JsonRaw(), R"({"title":"Pedido","description":"Dois itens","start_parameter":"p",)"
                                 R"("currency":"BRL","total_amount":15990})");
    EXPECT_EQ(invoice.TotalAmount(), 15990);
    const TtdLabeledPrice price("Frete", 2500);
    EXPECT_EQ(price.JsonRaw(), R"({"label":"Frete","amount":2500})");
    EXPECT_EQ(price.amount(), 2500);
}

TEST(ObjectModel, MissingMembersAndWrongKindsNeverFail)
{
    // Every record of the catalogue made from empty text, from {} and from members of the wrong
    // kind answers defaults.
    for (const char* text : {"", "{}",
                             R"({"options":"x","prices":{},"photos":5,"data":"d","stickers":[1],"option_ids":{},
                                 "allowed_updates":7,"order_info":[],"location":"here","user":true})"}) {
        EXPECT_TRUE(TtdPoll(text).options().empty()) << text;
        EXPECT_TRUE(TtdShippingOption(text).Prices().empty()) << text;
        EXPECT_TRUE(TtdUserProfilePhotos(text).Photos().empty()) << text;
        EXPECT_TRUE(TtdPassportData(text).Data().empty()) << text;
        EXPECT_TRUE(TtdStickerSet(text).Stickers().empty()) << text;
        EXPECT_TRUE(TtdPollAnswer(text).option_ids().empty()) << text;
        EXPECT_TRUE(TtdWebhookInfo(text).AllowedUpdates().empty()) << text;
        EXPECT_EQ(TtdSuccessfulPayment(text).OrderInfo(), nullptr) << text;
        EXPECT_EQ(TtdChatLocation(text).Location(), nullptr) << text;
        EXPECT_EQ(TtdGameHighScore(text).User(), nullptr) << text;
        EXPECT_EQ(TtdPollOption(text).voter_count(), "") << text;
        EXPECT_FLOAT_EQ(TtdLocation(text).Latitude(), 0.0f) << text;
        EXPECT_TRUE(TtdChatInviteLink(text).expire_date().IsZero()) << text;
    }
    // Odd values inside arrays: non-numbers give 0 in option_ids, non-texts of allowed_updates
    // their text form.
    EXPECT_EQ(TtdPollAnswer(R"({"option_ids":[1,"2","x",null]})").option_ids(),
              (std::vector<std::int32_t>{1, 2, 0, 0}));
    // Non-text entries are turned into their text form, and null becomes the empty string.
    EXPECT_EQ(TtdWebhookInfo(R"({"allowed_updates":["message",5,null]})").AllowedUpdates(),
              (std::vector<std::string>{"message", "5", ""}));
}

TEST(ObjectModel, FromJsonAndAsJson)
{
    // Empty text makes no object.
    EXPECT_EQ(TBaseJson::FromJson(""), nullptr);
    const auto plain = TBaseJson::FromJson(R"({"id":1})");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->AsJson(), R"({"id":1})");
    EXPECT_EQ(TtdUser(R"({"first_name":"João"})").AsJson(), R"({"first_name":"Jo\u00e3o"})");
    EXPECT_EQ(TtdUser("").AsJson(), "");
    expectUnsupported([] { TBaseJson::UnSupported(); }, "UnSupported");
}

TEST(ObjectModel, ArrayReaderChecksTheInterfaceOfTheClass)
{
    // A node shared with the reader, whose last element is not an object.
    const auto reply = std::make_shared<const TJson>(TJson::parse(R"([{"update_id":1},{"update_id":2},7])"));
    const auto updates = TBaseJson::ArrayFromNode<ItdUpdate>(TBaseJsonClass::Of<TtdUpdate>(), reply);
    // Only the two objects become updates, and the number 7 is skipped.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1]->ID(), 2);
    // A class whose interface differs from the one asked for is refused with its name in the
    // message.
    EXPECT_THROW_MSG(TBaseJson::ArrayFromNode<ItdUpdate>(TBaseJsonClass::Of<TtdUser>(), reply), Exception,
                     "GetArrayFromMethod: unsupported interface for TtdUser");
    // A null node gives an empty list rather than an error.
    EXPECT_TRUE(TBaseJson::ArrayFromNode<ItdUpdate>(TBaseJsonClass::Of<TtdUpdate>(), nullptr).empty());
}
