// The JSON texts the client sends: arrays, media groups, inline results, files to send and the wire
// texts of the enumerations.
#include "TTelegram.Types.Impl.h"
#include "TTelegram.Types.InlineQueryResult.h"
#include "TTelegram.Types.InputMedia.h"
#include "TTelegram.Utils.Json.h"
#include "TempDir.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads the whole file as raw bytes, so the comparison sees exactly what was written, including
// any leading mark or line-ending bytes.
std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps newline bytes untranslated. If the file cannot be opened, the stream fails
    // and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Each string case is checked twice: against the exact text, and with TJson::accept, so escaping
// that matches by accident but is invalid JSON is still caught. Empty items are dropped, so {"",
// "a", "", "b", ""} gives ["a","b"] and {"", ""} gives [].
TEST(JsonUtils, PlainArraysAndBooleans)
{
    struct Case {
        const char* name;
        std::vector<std::string> items;
        const char* expected;
    };
    const Case strings[] = {
        {"two texts", {"a", "b"}, R"(["a","b"])"},
        {"none", {}, "[]"},
        {"empty texts skipped", {"", "a", "", "b", ""}, R"(["a","b"])"},
        {"only empty", {"", ""}, "[]"},
        {"quotes and backslashes escaped", {"diz \"sim\"", "c:\\"}, R"(["diz \"sim\"","c:\\"])"},
        {"accents kept", {"Sábado", "Domingo"}, R"(["Sábado","Domingo"])"},
        {"control characters escaped", {"a\nb"}, R"(["a\nb"])"},
    };
    for (const auto& c : strings) {
        const std::string text = TJsonUtils::ArrayStringToJString(c.items);
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_TRUE(TJson::accept(text)) << c.name;
    }
    EXPECT_EQ(TJsonUtils::ArrayIntToJString({1, 2, 3}), "[1,2,3]");
    EXPECT_EQ(TJsonUtils::ArrayIntToJString({}), "[]");
    // The smallest 32-bit int is spelled -2147483647 - 1 because the literal 2147483648 does not
    // fit in int before negation.
    EXPECT_EQ(TJsonUtils::ArrayIntToJString({-2147483647 - 1, 0}), "[-2147483648,0]");
    // BoolToJString writes capitalised True/False; the JSON literals true/false come from
    // TBoolHelper::ToJSONBool.
    EXPECT_EQ(TJsonUtils::BoolToJString(true), "True");
    EXPECT_EQ(TJsonUtils::BoolToJString(false), "False");
    EXPECT_EQ(TBoolHelper::ToJSONBool(true), "true");
    EXPECT_EQ(TBoolHelper::ToJSONBool(false), "false");
}

// On its own, the bare result writes its empty keyboard as "inline_keyboard":null, but inside an
// array the same object writes "reply_markup":{}. The nullptr element is left out, so three inputs
// give a two-element array.
TEST(JsonUtils, ObjectArraysSkipAbsentElementsAndEmptyInlineKeyboards)
{
    TtdInlineQueryResult bare;
    bare.ID = "1";
    bare.Type = "article";
    bare.Title = "Venda 77";
    auto withKeys = std::make_shared<TtdInlineQueryResult>();
    withKeys->ID = "2";
    withKeys->Type = "article";
    withKeys->Title = "Venda 78";
    // Only the result with ParseMode set gets a "parse_mode" key; the bare one shows that an unset
    // parse mode writes nothing.
    withKeys->ParseMode = TtdParseMode::MarkdownV2;
    withKeys->ReplyMarkup.AddRow({TtdInlineKeyboardButton("Abrir", "abrir:78")});

    EXPECT_EQ(TJsonUtils::ObjectToJString(&bare),
              R"({"id":"1","type":"article","title":"Venda 77","input_message_content":{},)"
              R"("reply_markup":{"inline_keyboard":null}})");
    const std::vector<std::shared_ptr<TtdInlineQueryResult>> results = {
        nullptr, std::make_shared<TtdInlineQueryResult>(bare), withKeys};
    EXPECT_EQ(TJsonUtils::ArrayToJString(results),
              R"([{"id":"1","type":"article","title":"Venda 77","input_message_content":{},"reply_markup":{}},)"
              R"({"id":"2","type":"article","title":"Venda 78","parse_mode":"MarkdownV2","input_message_content":{},)"
              R"("reply_markup":{"inline_keyboard":[[{"text":"Abrir","callback_data":"abrir:78"}]]}}])");
    EXPECT_EQ(TJsonUtils::ArrayToJString(std::vector<std::shared_ptr<TtdInlineQueryResult>>{}), "[]");
    // Only the opening is compared, showing that the by-value vector overload writes objects the
    // same way as the shared_ptr one.
    EXPECT_EQ(TJsonUtils::ArrayToJString(std::vector<TtdInlineQueryResult>{bare, bare}).substr(0, 8), R"([{"id":")");

    // Records are written as the JSON object they view; caption entities and prices go this way.
    const std::vector<std::shared_ptr<ItdMessageEntity>> entities = {
        std::make_shared<TtdMessageEntity>(R"({"type":"bold","offset":0,"length":4})"),
        std::make_shared<TtdMessageEntity>(R"({"type":"text_link","offset":5,"length":3,"url":"https://x.org/ç"})")};
    EXPECT_EQ(TJsonUtils::ArrayToJString(entities),
              R"([{"type":"bold","offset":0,"length":4},{"type":"text_link","offset":5,"length":3,"url":"https://x.org/\u00e7"}])");
    const std::vector<std::shared_ptr<ItdLabeledPrice>> prices = {std::make_shared<TtdLabeledPrice>("Frete", 2500)};
    EXPECT_EQ(TJsonUtils::ArrayToJString(prices), R"([{"label":"Frete","amount":2500}])");
    // A record built from JSON text writes back exactly that text.
    const TtdUser user(R"({"id":1})");
    EXPECT_EQ(TJsonUtils::ObjectToJString(&user), R"({"id":1})");
    // A null object pointer writes the JSON literal null, not an empty string.
    EXPECT_EQ(TJsonUtils::ObjectToJString(static_cast<const TBaseJson*>(nullptr)), "null");
}

// TJsonOptions is built as {ignore empty strings, ignore empty arrays}, as the cases show: {true,
// false} removes only the "" members.
TEST(JsonUtils, ObjectToJsonValueDropsWhatTheOptionsIgnore)
{
    // A media item with an empty caption and no entities, inside an inline result style object.
    TtdInputMedia media("photo", TtdFileToSend::FromID("AgAC"), "");
    struct Case {
        const char* name;
        TJsonOptions options;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing ignored", {}, R"({"type":"photo","media":"AgAC","caption":""})"},
        {"empty strings", {true, false}, R"({"type":"photo","media":"AgAC"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tdjson::WriteEscaped(TJsonUtils::ObjectToJsonValue(&media, c.options)), c.expected) << c.name;
    // A null object gives a null JSON value rather than throwing.
    EXPECT_TRUE(TJsonUtils::ObjectToJsonValue(nullptr, {}).is_null());

    // The tree shows the rules ProcessOptions keeps. Empty members are removed from objects at
    // every depth, but array elements stay even when empty, so "g" keeps its "" and [] items while
    // its inner object loses "h" and "i". Removal does not cascade upward: with both options
    // "g"[0] becomes {} and is kept.
    const TJson original = TJson::parse(R"({"a":"","b":[],"c":{"d":"","e":[],"f":1},
        "g":[{"h":"","i":[]},"",[]],"j":"x"})");
    const Case processing[] = {
        {"neither", {false, false}, R"({"a":"","b":[],"c":{"d":"","e":[],"f":1},"g":[{"h":"","i":[]},"",[]],"j":"x"})"},
        {"strings", {true, false}, R"({"b":[],"c":{"e":[],"f":1},"g":[{"i":[]},"",[]],"j":"x"})"},
        {"arrays", {false, true}, R"({"a":"","c":{"d":"","f":1},"g":[{"h":""},"",[]],"j":"x"})"},
        {"both", {true, true}, R"({"c":{"f":1},"g":[{},"",[]],"j":"x"})"},
    };
    for (const auto& c : processing) {
        // Each case starts from a fresh copy of the original tree, so one case's removals cannot
        // leak into the next.
        TJson value = original;
        EXPECT_EQ(tdjson::WriteEscaped(TJsonUtils::ProcessOptions(value, c.options)), c.expected) << c.name;
    }
}

// The file must hold exactly the ObjectToJString text, so no byte-order mark may be written in
// front of it.
TEST(JsonUtils, ObjectToFileWritesUtf8WithoutAMark)
{
    TempDir dir;
    const auto path = dir.file("markup.json");
    const TtdInlineKeyboardMarkup markup(TtdInlineKeyboardRow{TtdInlineKeyboardButton("Sim", "s")});
    TJsonUtils::ObjectToFile(&markup, path.string());
    EXPECT_EQ(readFile(path), TJsonUtils::ObjectToJString(&markup));
    // A null object writes "null" over the previous contents.
    TJsonUtils::ObjectToFile(nullptr, path.string());
    EXPECT_EQ(readFile(path), "null");
    // Writing into a folder that does not exist throws Exception rather than creating the folder.
    EXPECT_THROW(TJsonUtils::ObjectToFile(&markup, (dir.path() / "missing" / "x.json").string()), Exception);
}

// FromFile keeps the path in Data and no stream. FromID and FromURL keep their text. Empty is
// tagged ERROR and reports IsEmpty, while an ID descriptor does not.
TEST(FileToSend, FactoriesAndTheirErrors)
{
    TempDir dir;
    const auto photo = dir.file("foto.jpg");
    // The file must exist, because FromFile throws EFileNotFoundException for a missing path.
    std::ofstream(photo) << "jpeg";

    const auto fromFile = TtdFileToSend::FromFile(photo.string());
    EXPECT_EQ(fromFile->Tag, TtdFileToSendTag::FromFile);
    EXPECT_EQ(fromFile->Data, photo.string());
    EXPECT_EQ(fromFile->Content, nullptr);
    const auto byId = TtdFileToSend::FromID("AgACAgQ");
    EXPECT_EQ(byId->Tag, TtdFileToSendTag::ID);
    EXPECT_EQ(byId->Data, "AgACAgQ");
    EXPECT_EQ(TtdFileToSend::FromURL("https://example.org/a.png")->Tag, TtdFileToSendTag::FromURL);
    const auto empty = TtdFileToSend::Empty();
    EXPECT_EQ(empty->Tag, TtdFileToSendTag::ERROR);
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_FALSE(byId->IsEmpty());

    std::istringstream stream("bytes");
    // The raw-pointer form stores the stream's address in Content, so the caller's stream must
    // outlive the descriptor.
    const auto fromStream = TtdFileToSend::FromStream(&stream, "rel.txt");
    EXPECT_EQ(fromStream->Tag, TtdFileToSendTag::FromStream);
    EXPECT_EQ(fromStream->Content, &stream);
    EXPECT_EQ(fromStream->Data, "rel.txt");

    // The shared form keeps the stream alive as long as the descriptor.
    std::weak_ptr<std::istream> seen;
    std::shared_ptr<TtdFileToSend> shared;
    {
        auto owned = std::make_shared<std::istringstream>("abc");
        seen = owned;
        shared = TtdFileToSend::FromStream(std::shared_ptr<std::istream>(owned), "a.txt");
    }
    // The block's shared_ptr is gone, so only the descriptor's copy keeps the stream alive;
    // resetting the descriptor then frees it.
    ASSERT_FALSE(seen.expired());
    std::string read;
    *shared->Content >> read;
    EXPECT_EQ(read, "abc");
    shared.reset();
    EXPECT_TRUE(seen.expired());

    const std::string missing = (dir.path() / "nao_existe.pdf").string();
    EXPECT_THROW_MSG(TtdFileToSend::FromFile(missing), EFileNotFoundException,
                     "File " + missing + " not found!")
        << "missing file";
    // A folder is refused with the same not-found message as a missing file.
    EXPECT_THROW_MSG(TtdFileToSend::FromFile(dir.path().string()), EFileNotFoundException,
                     "File " + dir.path().string() + " not found!")
        << "a folder";
    // The name is checked before the stream: an empty name with no stream still gives the filename
    // error, not the stream error.
    EXPECT_THROW_MSG(TtdFileToSend::FromStream(&stream, ""), Exception,
                     "TtdFileToSend: Filename is empty!")
        << "empty name with a stream";
    EXPECT_THROW_MSG(TtdFileToSend::FromStream(nullptr, ""), Exception,
                     "TtdFileToSend: Filename is empty!")
        << "empty name, no stream";
    EXPECT_THROW_MSG(TtdFileToSend::FromStream(nullptr, "a.txt"), EStreamError,
                     "Stream not assigned!")
        << "no stream";
    EXPECT_THROW_MSG(TtdFileToSend::FromStream(std::shared_ptr<std::istream>(), "a.txt"), EStreamError,
                     "Stream not assigned!")
        << "no shared stream";
}

TEST(InputMedia, MediaTextFollowsTheFileTag)
{
    TempDir dir;
    const auto photo = dir.file("vitrine.jpg");
    std::ofstream(photo) << "jpeg";
    // One stream is shared by several descriptors; only the name given with it is used, and
    // nothing is read.
    std::istringstream stream("png");
    struct Case {
        const char* name;
        std::shared_ptr<TtdFileToSend> file;
        std::string media;
    };
    const Case cases[] = {
        {"local file", TtdFileToSend::FromFile(photo.string()), "attach://vitrine.jpg"},
        {"stream", TtdFileToSend::FromStream(&stream, "fotos/loja.png"), "attach://loja.png"},
        {"stream named with backslashes", TtdFileToSend::FromStream(&stream, "C:\\fotos\\caixa.png"), "attach://caixa.png"},
        {"file id", TtdFileToSend::FromID("AgACAgQAAx0"), "AgACAgQAAx0"},
        {"URL", TtdFileToSend::FromURL("https://example.org/img/a.png"), "https://example.org/img/a.png"},
        {"empty", TtdFileToSend::Empty(), ""},
        {"none", nullptr, ""},
    };
    for (const auto& c : cases) {
        const TtdInputMediaPhoto item(c.file, "Vitrine");
        EXPECT_EQ(item.Media(), c.media) << c.name;
        EXPECT_EQ(item.Type(), "photo") << c.name;
        // The item hands back the very descriptor it was given, nullptr included.
        EXPECT_EQ(item.GetFileToSend(), c.file) << c.name;
    }

    TtdInputMedia document("document", TtdFileToSend::FromFile(photo.string()), "Nota \"fiscal\"");
    document.SetParseMode("HTML");
    document.SetCaptionEntities({std::make_shared<TtdMessageEntity>(R"({"type":"bold","offset":0,"length":4})")});
    document.SetThumb(TtdFileToSend::FromStream(&stream, "thumb.jpg"));
    EXPECT_EQ(TJsonUtils::ObjectToJString(&document),
              R"({"type":"document","media":"attach://vitrine.jpg","caption":"Nota \"fiscal\"","parse_mode":"HTML",)"
              R"("caption_entities":[{"type":"bold","offset":0,"length":4}],"thumb":"attach://thumb.jpg"})");

    const std::vector<std::shared_ptr<TtdInputMedia>> group = {
        std::make_shared<TtdInputMediaPhoto>(TtdFileToSend::FromID("id1"), "um"),
        std::make_shared<TtdInputMediaPhoto>(TtdFileToSend::FromURL("https://e.org/2.jpg"), "")};
    // An empty caption is kept as "caption":"", as in the options case with nothing ignored.
    EXPECT_EQ(TJsonUtils::ArrayToJString(group),
              R"([{"type":"photo","media":"id1","caption":"um"},{"type":"photo","media":"https://e.org/2.jpg","caption":""}])");
}

// Wire texts follow the enumeration order, so each value is cast from its index; the tables depend
// on that order.
TEST(Values, WireTextsOfTheFurtherEnumerations)
{
    const char* actions[] = {"typing", "upload_photo", "record_video", "upload_video", "record_audio", "upload_audio",
                             "upload_document", "choose_sticker", "find_location", "record_video_note",
                             "upload_video_note"};
    for (std::size_t i = 0; i < std::size(actions); ++i)
        EXPECT_EQ(TSendChatActionHelper::ToJsonString(static_cast<TtdSendChatAction>(i)), actions[i]);
    // Checks one named value against its index-based entry, tying the table order to the
    // enumerator names.
    EXPECT_EQ(TSendChatActionHelper::ToJsonString(TtdSendChatAction::Choose_sticker), "choose_sticker");

    const char* dice[] = {"\U0001F3B2", "\U0001F3AF", "\U0001F3C0", "\u26BD", "\U0001F3B0", "\U0001F3B3"};
    for (std::size_t i = 0; i < std::size(dice); ++i)
        EXPECT_EQ(TSendDiceHelper::ToString(static_cast<TtdEmojiType>(i)), dice[i]);

    // qtPadrao and qtRegular both map to "regular".
    EXPECT_EQ(TSendPollHelper::ToString(TtdQuizType::qtPadrao), "regular");
    EXPECT_EQ(TSendPollHelper::ToString(TtdQuizType::qtRegular), "regular");
    EXPECT_EQ(TSendPollHelper::ToString(TtdQuizType::qtQuiz), "quiz");
}
