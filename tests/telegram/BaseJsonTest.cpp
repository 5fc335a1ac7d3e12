/*
 * Tests the JSON record base TBaseJson through Probe, a subclass that makes its protected readers
 * public, and also checks TDateTime and the tdjson text repair. The tests cover how text becomes a
 * record or fails to, how values are written back by AsJson, how each typed reader converts or
 * falls back to a default, and how child records and arrays are read. Bad input is expected to
 * leave a record without JSON rather than throw, except for text that parses to something other
 * than an object.
 */
#include "TTelegram.BaseJson.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

// Exposes the protected readers to the tests.
class Probe : public TBaseJson {
public:
    using TBaseJson::TBaseJson;
    std::string Text(const char* key) const { return ReadToSimpleType<std::string>(key); }
    std::int64_t I64(const char* key) const { return ReadToSimpleType<std::int64_t>(key); }
    std::int32_t I32(const char* key) const { return ReadToSimpleType<std::int32_t>(key); }
    float F32(const char* key) const { return ReadToSimpleType<float>(key); }
    bool Bool(const char* key) const { return ReadToSimpleType<bool>(key); }
    TDateTime Date(const char* key) const { return ReadToDateTime(key); }
    // Each call builds a new Probe over the child, so two reads of the same key give different
    // pointers.
    std::shared_ptr<Probe> Child(const char* key) const { return ReadToClass<Probe>(key); }
    std::vector<std::shared_ptr<Probe>> Children(const char* key) const
    {
        return ReadToArray<Probe, Probe>(key);
    }
};

// Has no readers of its own; the array test uses it as an element class that Probe's reader does
// not accept.
class NotAProbe : public TBaseJson {
public:
    using TBaseJson::TBaseJson;
};

} // namespace

TEST(BaseJson, FromJsonAnswersNoneForEmptyTextAndAPlainRecordOtherwise)
{
    EXPECT_EQ(TBaseJson::FromJson(""), nullptr);
    const auto record = TBaseJson::FromJson(R"({"id":1})");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->AsJson(), R"({"id":1})");
}

TEST(BaseJson, AsJsonEscapesControlAndNonAsciiCharactersAndKeepsMemberOrder)
{
    const Probe record(R"({"z":"ã","a":"line\nbreak","q":"\"\\","e":"😀","n":[1,2.5,true,null]})");
    EXPECT_EQ(record.AsJson(),
              R"({"z":"\u00e3","a":"line\u000abreak","q":"\"\\","e":"\ud83d\ude00","n":[1,2.5,true,null]})");
    EXPECT_EQ(Probe("").AsJson(), "");
}

TEST(BaseJson, BadTextLeavesTheRecordWithoutJsonAndNonObjectsAreAnInvalidCast)
{
    // Text that does not parse still keeps its raw form in JsonRaw, and readers on it answer
    // defaults.
    for (const char* text : {"", "{", "not json", "{\"a\":}", "\xff\xfe"}) {
        const Probe record(text);
        EXPECT_FALSE(record.HasJson()) << text;
        EXPECT_EQ(record.Text("a"), "") << text;
        EXPECT_EQ(record.JsonRaw(), text);
    }
    // These parse as JSON but not as an object, which is refused with EInvalidCast rather than
    // left empty.
    for (const char* text : {"[1,2]", "\"text\"", "42", "null", "true"})
        EXPECT_THROW(Probe{text}, EInvalidCast) << text;
}

TEST(BaseJson, DeepNestingIsRefusedInsteadOfOverflowingTheStack)
{
    // 200,000 nested arrays must be rejected as a parse failure, while 100 levels stay readable.
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    const Probe record(deep);
    EXPECT_FALSE(record.HasJson());
    const std::string fine = "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}";
    EXPECT_TRUE(Probe(fine).HasJson());
}

TEST(BaseJson, SimpleReadersConvertOrAnswerTheDefault)
{
    const Probe r(R"({"s":"abc","n":"123","i":5000000000,"f":-23.5,"t":true,"z":null,
                      "o":{"x":1},"a":[1],"neg":-7,"big":18446744073709551615,"fl":2.0})");
    EXPECT_EQ(r.Text("s"), "abc");
    // Text gives numbers as their digits, but null, objects and missing keys as empty text.
    EXPECT_EQ(r.Text("i"), "5000000000");
    EXPECT_EQ(r.Text("z"), "");
    EXPECT_EQ(r.Text("o"), "");
    EXPECT_EQ(r.Text("missing"), "");
    EXPECT_EQ(r.I64("i"), 5000000000);
    EXPECT_EQ(r.I64("n"), 123);
    EXPECT_EQ(r.I64("s"), 0);
    // 18446744073709551615 is above the int64 range, so the reader answers 0; 2.0 reads as 2
    // because it is whole, while -23.5 answers 0 rather than a truncated -23.
    EXPECT_EQ(r.I64("big"), 0);
    EXPECT_EQ(r.I64("fl"), 2);
    EXPECT_EQ(r.I64("f"), 0);
    EXPECT_EQ(r.I32("neg"), -7);
    EXPECT_EQ(r.I32("i"), 0) << "out of range answers the default";
    EXPECT_FLOAT_EQ(r.F32("f"), -23.5f);
    EXPECT_TRUE(r.Bool("t"));
    // Bool does not convert: a string or an array answers false.
    EXPECT_FALSE(r.Bool("s"));
    EXPECT_FALSE(r.Bool("a"));
}

TEST(BaseJson, DateReaderConvertsUnixSecondsToLocalTimeAndMissingToZero)
{
    const Probe r(R"({"zero":0,"d":86400,"bad":"x"})");
    EXPECT_EQ(r.Date("zero"), TDateTime::FromUnixLocal(0));
    // Unix second 0 is 1970 in local time, not the 1899 zero of TDateTime, so only a missing or
    // unreadable value gives IsZero.
    EXPECT_FALSE(r.Date("zero").IsZero());
    EXPECT_EQ(r.Date("d").ToUnixLocal(), 86400);
    EXPECT_TRUE(r.Date("missing").IsZero());
    EXPECT_TRUE(r.Date("bad").IsZero());
}

TEST(BaseJson, ChildRecordsShareTheTreeButAreNewObjectsThatOutliveTheParent)
{
    std::shared_ptr<Probe> child;
    std::vector<std::shared_ptr<Probe>> items;
    {
        const Probe parent(R"({"c":{"id":7,"name":"ã"},"list":[{"id":1},2,{"id":3}],"s":"x"})");
        child = parent.Child("c");
        EXPECT_NE(parent.Child("c"), child);
        EXPECT_EQ(parent.Child("s"), nullptr);
        EXPECT_EQ(parent.Child("missing"), nullptr);
        items = parent.Children("list");
        EXPECT_TRUE(parent.Children("s").empty());
        EXPECT_TRUE(parent.Children("missing").empty());
    }
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->I64("id"), 7);
    // The child's raw text is written from the shared tree, so ã comes back escaped.
    EXPECT_EQ(child->JsonRaw(), R"({"id":7,"name":"\u00e3"})");
    // The plain 2 in the list is skipped, leaving the two objects; child and items stay usable
    // after the parent is gone.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->I64("id"), 3);
}

TEST(BaseJson, ArrayReaderRefusesAClassThatDoesNotImplementTheInterface)
{
    const Probe r(R"({"list":[{"id":1}]})");
    struct Reader : Probe {
        using Probe::Probe;
        void Read() const { ReadToArray<Probe>(TBaseJsonClass::Of<NotAProbe>(), "list"); }
    };
    // The message names the refused class with its full anonymous-namespace name.
    EXPECT_THROW_MSG(Reader(R"({"list":[]})").Read(), Exception,
                     "GetArrayFromMethod: unsupported interface for (anonymous namespace)::NotAProbe");
}

TEST(DateTime, ZeroIsDecember30Of1899AndPartsRoundTrip)
{
    const auto p = TDateTime().Decode();
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 30);
    // 25569 is the day count from 30 December 1899 to 1 January 1970.
    EXPECT_EQ(TDateTime::FromDate(1970, 1, 1).Value(), 25569.0);
    EXPECT_EQ(TDateTime::FromParts(2024, 2, 29, 13, 45, 10).ToIsoText(), "2024-02-29 13:45:10");
}

// Text a reader would refuse is mended before it is read: each bad UTF-8 sequence and each half of
// a surrogate pair left alone becomes U+FFFD; everything else is left exactly as it came.
TEST(BaseJson, RepairTextMendsOnlyWhatAReaderWouldRefuse)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain ascii", R"({"a":"b"})", R"({"a":"b"})"},
        {"valid utf-8", "{\"a\":\"Jos\xC3\xA9 \xF0\x9F\x98\x80\"}", "{\"a\":\"Jos\xC3\xA9 \xF0\x9F\x98\x80\"}"},
        {"stray byte", "{\"a\":\"Jo\xFFo\"}", "{\"a\":\"Jo\xEF\xBF\xBDo\"}"},
        {"truncated sequence", "{\"a\":\"Jo\xC3\"}", "{\"a\":\"Jo\xEF\xBF\xBD\"}"},
        {"overlong form", "{\"a\":\"\xC0\xAF\"}", "{\"a\":\"\xEF\xBF\xBD\"}"},
        {"encoded surrogate", "{\"a\":\"\xED\xA0\x80\"}", "{\"a\":\"\xEF\xBF\xBD\"}"},
        {"lone high half", R"({"a":"\ud83d!"})", R"({"a":"\uFFFD!"})"},
        {"lone low half", R"({"a":"\udc00"})", R"({"a":"\uFFFD"})"},
        {"high half before another high", R"({"a":"\ud83d\ud83d\ude00"})", R"({"a":"\uFFFD\ud83d\ude00"})"},
        {"whole pair", R"({"a":"\ud83d\ude00"})", R"({"a":"\ud83d\ude00"})"},
        {"escaped backslash before u", R"({"a":"\\ud83d"})", R"({"a":"\\ud83d"})"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        // RepairText answers true exactly when it changed the text, and TryParse must accept every
        // raw input.
        EXPECT_EQ(tdjson::RepairText(text), c.in != c.out) << c.name;
        EXPECT_EQ(text, c.out) << c.name;
        EXPECT_TRUE(tdjson::TryParse(c.in).has_value()) << c.name << ": read as mended";
    }
}
