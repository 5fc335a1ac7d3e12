/*
 * Tests the core request object TtdCoreApi against a local fake Bot API through the system-net
 * HTTP client. A call is built with SetMethod and chained AddParameter calls, then sent by
 * Execute. It goes as a GET without a body when no parameter differs from its default, and
 * otherwise as a multipart POST whose text fields and file parts follow the parameters. The
 * standard hooks from TtdStandardHooks read the reply envelope, count replies, log failures into a
 * HookLog and report disconnect codes. Other tests cover required-parameter refusals, transport
 * failures and float formatting. They also check that the form is reset between calls and that the
 * token is kept out of hook texts.
 */
#include "FakeBotApi.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Core.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Types.FileToSend.h"
#include "TempDir.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// A made-up token; the tests check that it never leaks into texts meant for people.
const std::string kToken = "123456:TEST-secret_token";

// Writes a fixed button-like JSON object, so a JSON-writable parameter can be checked by its
// serialized text.
class TinyObject : public IJsonWritable {
public:
    TJson ToJsonValue() const override { return TJson{{"text", "Sim"}, {"callback_data", "s"}}; }
};

// Collects the log records and the disconnect events of the standard hooks.
struct HookLog {
    // Events keep their order, so a test can assert that the disconnect comes before the log
    // record. The level is stored as its number, giving "log:6:...".
    std::vector<std::string> events; // "disconnect:12002", "log:Error:msg|exception message"

    // The logger records level, message and the message of the attached exception, which is empty
    // when no exception is passed.
    std::shared_ptr<TTelegramExceptionManagerUI> Logger()
    {
        auto logger = std::make_shared<TTelegramExceptionManagerUI>();
        logger->OnLog = [this](TTelegramAbstractComponent*, TLogLevel Level, const std::string& Msg,
                               std::exception_ptr E) {
            events.push_back("log:" + std::to_string(static_cast<int>(Level)) + ":" + Msg + "|" +
                             ExceptionMessage(E));
        };
        return logger;
    }
};

class Core : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A one-second stall limit lets the test that delays an answer by five seconds fail fast
        // as a timeout.
        http->SetStallTimeout(1s);
        request.SetHttpCore(http);
        request.SetUrlAPI(api.UrlAPI());
        request.SetToken(kToken);
    }

    // Installs the standard hooks the way the facade does, reporting into hooks.
    void InstallStandardHooks()
    {
        logger = hooks.Logger();
        // The source reads the fixture's logger member each time it is called, so the hooks use
        // whatever logger is set then.
        const auto source = [this]() -> std::shared_ptr<ILogger> { return logger; };
        request.SetOnError(TtdStandardHooks::ErrorHook(
            source, [this](const std::string& code) { hooks.events.push_back("disconnect:" + code); }));
        // The receive hook only counts replies, so tests can see which answers got as far as being
        // received.
        request.SetOnReceive(TtdStandardHooks::ReceiveHook([this](const std::string&) { ++received; }));
        request.SetOnSend(TtdStandardHooks::SendHook([](const std::string&, const std::string&) {}));
        request.SetDataExtractor(TtdStandardHooks::ResponseReader(source));
    }

    FakeBotApi api;
    std::shared_ptr<TcuHttpClientSysNet> http = std::make_shared<TcuHttpClientSysNet>();
    TtdCoreApi request;
    HookLog hooks;
    std::shared_ptr<TTelegramExceptionManagerUI> logger;
    int received = 0;
};

} // namespace

// Every parameter equals its default, so nothing is added: the call is a plain GET with no body or
// query.
TEST_F(Core, CallWithNothingToSendGoesAsGetOfTheMethodUrlWithoutBody)
{
    request.SetMethod("getUpdates")
        .AddParameter("offset", 0, 0, false)
        .AddParameter("limit", 100, 100, false)
        .AddParameter("timeout", 0, 0, false)
        .AddParameter("allowed_updates", "", "", false);
    request.Execute();

    const FakeRequest sent = api.LastRequest();
    EXPECT_EQ(sent.HttpMethod, "GET");
    EXPECT_EQ(sent.BotMethod, "getUpdates");
    // The token is compared with == inside EXPECT_TRUE, and the path by length only, so a failure
    // message never prints the token. The path is "/bot" + token + "/getUpdates".
    EXPECT_TRUE(sent.Token == kToken);
    EXPECT_EQ(sent.Path.size(), std::string("/bot/getUpdates").size() + kToken.size());
    EXPECT_FALSE(sent.HasBody());
    EXPECT_TRUE(sent.Query.empty());
}

// A parameter is sent only when its value differs from its default, and sent ones keep their call
// order. Here "limit_default", "protect_content" and "longitude" equal their defaults and are left
// out.
TEST_F(Core, ParametersGoAsTextFieldsInOrderAndDefaultsAreLeftOut)
{
    TinyObject object;
    request.SetMethod("sendLocation")
        .AddParameter("limit", 99, 100, false)
        .AddParameter("limit_default", 100, 100, false)
        .AddParameter("negative", std::int64_t{-5}, std::int64_t{0}, false)
        .AddParameter("text", "Olá, mundo", "", true)
        .AddParameter("date", TDateTime::FromUnixLocal(1650000000), TDateTime(), false)
        .AddParameter("chat_by_name", TtdUserLink("@canal"), TtdUserLink(), true)
        .AddParameter("chat_by_id", TtdUserLink(std::int64_t{-1001234567890}), TtdUserLink(), true)
        .AddParameter("reply_markup", &object, static_cast<const IJsonWritable*>(nullptr), false)
        .AddParameter("no_object", static_cast<const IJsonWritable*>(nullptr), &object, false)
        .AddParameter("disable_notification", true, false, false)
        .AddParameter("protect_content", false, false, false)
        .AddParameter("latitude", -23.55f, 0.0f, false)
        .AddParameter("longitude", 0.0f, 0.0f, false);
    request.Execute();

    const FakeRequest sent = api.LastRequest();
    EXPECT_EQ(sent.HttpMethod, "POST");
    EXPECT_EQ(sent.BotMethod, "sendLocation");
    // Dates go as Unix seconds and user links as "@name" or the numeric id. Objects go as their
    // JSON, with a null object against a non-null default as "null". Booleans go as lowercase
    // "true".
    const std::vector<std::pair<std::string, std::string>> expected{
        {"limit", "99"},
        {"negative", "-5"},
        {"text", "Olá, mundo"},
        {"date", "1650000000"},
        {"chat_by_name", "@canal"},
        {"chat_by_id", "-1001234567890"},
        {"reply_markup", R"({"text":"Sim","callback_data":"s"})"},
        {"no_object", "null"},
        {"disable_notification", "true"},
        {"latitude", "-23.5499992370605"},
    };
    EXPECT_EQ(sent.Fields, expected);
}

// The float is widened to double and printed with 15 significant digits. -23.55f is
// -23.549999237060546875 as a double, so it reads "-23.5499992370605". Trailing zeros are dropped
// ("1.5", "100"). 5e-5 still prints in plain notation while 1e-6 and 1e20 switch to "E" notation.
TEST(CoreFloat, FloatsGoOutWithFifteenSignificantDigitsOfTheirDoubleValue)
{
    struct Case {
        float value;
        const char* expected;
    } cases[] = {
        {-23.55f, "-23.5499992370605"}, {1.5f, "1.5"},
        {100.0f, "100"},                {0.0f, "0"},
        {0.1f, "0.100000001490116"},    {123456.789f, "123456.7890625"},
        {16777216.0f, "16777216"},      {1e15f, "999999986991104"},
        {5e-5f, "0.0000499999987368938"}, {1e-6f, "9.99999997475243E-7"},
        {1e20f, "1.00000002004088E20"},   {-1e20f, "-1.00000002004088E20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TtdCoreApiBase::FloatToParam(c.value), c.expected) << c.value;
}

// A required parameter equal to its default is refused, even when that default is non-empty ("x"
// against "x"). Each refusal reaches the hook and the chain continues, so three errors arrive and
// only parse_mode is sent.
TEST_F(Core, UnsetRequiredParameterIsRefusedThroughTheErrorHookAndTheChainGoesOn)
{
    std::vector<std::string> errors;
    request.SetOnError([&](std::exception_ptr e) { errors.push_back(ExceptionMessage(e)); });

    request.SetMethod("sendMessage")
        .AddParameter("chat_id", TtdUserLink(), TtdUserLink(), true)
        .AddParameter("text", "", "", true)
        .AddParameter("caption", "x", "x", true)
        .AddParameter("parse_mode", "Markdown", "", false);
    request.Execute();

    EXPECT_EQ(errors, std::vector<std::string>(3, "Dados obrigatórios não atribuídos"));
    EXPECT_EQ(api.LastRequest().Fields, (std::vector<std::pair<std::string, std::string>>{{"parse_mode", "Markdown"}}));
}

// With no hook the refusal throws from AddParameter itself, which leaves chat_id pending in the
// abandoned call.
TEST_F(Core, RefusedRequiredParameterWithoutHookRaisesAndTheNextCallStartsClean)
{
    request.SetMethod("sendMessage").AddParameter("chat_id", 42, 0, true);
    EXPECT_THROW_MSG(request.AddParameter("text", "", "", true), Exception, "Dados obrigatórios não atribuídos");
    // The abandoned call's chat_id must not travel with the next one.
    request.SetMethod("getMe").Execute();
    EXPECT_EQ(api.LastRequest().HttpMethod, "GET");
    EXPECT_FALSE(api.LastRequest().HasBody());
}

// Cases run in order on one request. Each resets the event log and the receive counter, so every
// expectation covers only its own call.
TEST_F(Core, ReplyEnvelopeIsReadByTheStandardReader)
{
    InstallStandardHooks();
    struct Case {
        const char* name;
        FakeAnswer answer;
        std::string execute;
        std::vector<std::string> events;
        int received;
    } cases[] = {
        {"ok true", FakeAnswer::Ok("true"), "true", {}, 1},
        {"ok object", FakeAnswer::Ok(R"({"id":1,"first_name":"Zé"})"), R"({"id":1,"first_name":"Z\u00e9"})", {}, 1},
        {"ok string", FakeAnswer::Ok(R"("https://t.me/+abc")"), R"("https://t.me/+abc")", {}, 1},
        {"ok false", FakeAnswer::Error(400, "Bad Request: chat not found"), "",
         {"log:6:400 - Bad Request: chat not found|"}, 1},
        // Longer than the core waits out (short waits are repeated, see the end-to-end fault tests).
        {"too many requests", FakeAnswer::TooManyRequests(45), "", {"log:6:429 - Too Many Requests: retry after 45|"},
         1},
        // A reply that is not a JSON object failed on the way: it is logged like a transport failure.
        {"html page", FakeAnswer::Html(502), "",
         {"log:6:TTelegramRequestAPI|Resposta inválida da API do Telegram: HTTP 502 Bad Gateway (<html>  <head>"
          "<title>502 Bad Gateway</title></head>  <body>  <center><h1>502 Bad...)"},
         0},
        {"empty body", FakeAnswer::Empty(), "",
         {"log:6:TTelegramRequestAPI|Resposta inválida da API do Telegram: HTTP 200 OK (sem conteúdo)"}, 0},
        {"not json", FakeAnswer::Raw(200, "text/plain", "garbage"), "",
         {"log:6:TTelegramRequestAPI|Resposta inválida da API do Telegram: HTTP 200 OK (garbage)"}, 0},
        {"json array", FakeAnswer::Raw(200, "application/json", "[1]"), "",
         {"log:6:TTelegramRequestAPI|Resposta inválida da API do Telegram: HTTP 200 OK ([1])"}, 0},
        {"ok without result", FakeAnswer::Raw(200, "application/json", R"({"ok":true})"), "", {}, 1},
        // Braces outside, garbage inside: as unusable as a page, and said so.
        {"json that does not parse", FakeAnswer::Raw(200, "application/json", R"({"ok":true,"result":[})"), "",
         {R"(log:6:TTelegramRequestAPI|Resposta inválida da API do Telegram: HTTP 200 OK ({"ok":true,"result":[}))"},
         0},
        // A person with a broken name: the bad bytes and the half surrogate read as U+FFFD.
        {"bytes that are not utf-8",
         FakeAnswer::Raw(200, "application/json", "{\"ok\":true,\"result\":{\"first_name\":\"Jo\xff\xfeo\"}}"),
         R"({"first_name":"Jo\ufffd\ufffdo"})", {}, 1},
        {"half a surrogate pair",
         FakeAnswer::Raw(200, "application/json", R"({"ok":true,"result":{"first_name":"\ud83d!\udc00"}})"),
         R"({"first_name":"\ufffd!\ufffd"})", {}, 1},
        {"whole surrogate pair kept",
         FakeAnswer::Raw(200, "application/json", R"({"ok":true,"result":{"first_name":"\ud83d\ude00"}})"),
         R"({"first_name":"\ud83d\ude00"})", {}, 1},
    };
    // The loop variable is non-const because api.Answer takes the case's answer.
    for (auto& c : cases) {
        hooks.events.clear();
        received = 0;
        api.Answer(c.answer);
        EXPECT_EQ(request.SetMethod("getMe").Execute(), c.execute) << c.name;
        EXPECT_EQ(hooks.events, c.events) << c.name;
        EXPECT_EQ(received, c.received) << c.name;
    }
}

TEST_F(Core, ExecuteAsBoolAndReadValueInterpretTheResult)
{
    InstallStandardHooks();
    struct Case {
        FakeAnswer answer;
        bool asBool;
        std::string value;
    } cases[] = {
        {FakeAnswer::Ok("true"), true, "true"},
        {FakeAnswer::Ok("false"), false, "false"},
        {FakeAnswer::Ok(R"("texto é")"), false, "texto é"},
        {FakeAnswer::Ok("42"), false, "42"},
        {FakeAnswer::Ok("null"), false, ""},
        {FakeAnswer::Error(400, "Bad Request"), false, ""},
        {FakeAnswer::Empty(), false, ""},
    };
    for (auto& c : cases) {
        // Each answer is queued twice because each case makes two calls.
        api.Answer(c.answer);
        api.Answer(c.answer);
        // Only a JSON true reads as true. ExecuteAndReadValue strips the quotes from strings,
        // gives numbers as text, and gives empty for null and for failures.
        EXPECT_EQ(request.SetMethod("m").ExecuteAsBool(), c.asBool) << c.answer.Body;
        EXPECT_EQ(request.SetMethod("m").ExecuteAndReadValue(), c.value) << c.answer.Body;
    }
}

// The hook finds the number even without parentheses, and only 12002, 12007 and 12030 reach
// OnDisconect. "(1200" holds no whole number and 12029 is not in the set, so those are only
// logged. The disconnect always comes before the log record.
TEST(CoreHooks, ErrorHookCallsOnDisconectOnlyForTheDisconnectNumbersThenLogs)
{
    HookLog hooks;
    const auto logger = hooks.Logger();
    const auto hook = TtdStandardHooks::ErrorHook(
        [&]() -> std::shared_ptr<ILogger> { return logger; },
        [&](const std::string& code) { hooks.events.push_back("disconnect:" + code); });
    struct Case {
        const char* message;
        std::vector<std::string> events;
    } cases[] = {
        {"Error sending data: (12002) The operation timed out",
         {"disconnect:12002", "log:6:TTelegramRequestAPI|Error sending data: (12002) The operation timed out"}},
        {"Error sending data: (12007) x", {"disconnect:12007", "log:6:TTelegramRequestAPI|Error sending data: (12007) x"}},
        {"Error sending data: (12030) x", {"disconnect:12030", "log:6:TTelegramRequestAPI|Error sending data: (12030) x"}},
        {"Error sending data: (12029) x", {"log:6:TTelegramRequestAPI|Error sending data: (12029) x"}},
        {"12030 without parenthesis", {"disconnect:12030", "log:6:TTelegramRequestAPI|12030 without parenthesis"}},
        {"(1200", {"log:6:TTelegramRequestAPI|(1200"}},
    };
    for (const auto& c : cases) {
        hooks.events.clear();
        hook(std::make_exception_ptr(Exception(c.message)));
        EXPECT_EQ(hooks.events, c.events) << c.message;
    }
    // Without OnDisconect bound or without a logger nothing fails.
    EXPECT_NO_THROW(TtdStandardHooks::ErrorHook(nullptr, nullptr)(std::make_exception_ptr(Exception("(12002)"))));
}

TEST_F(Core, TransportFailuresGoToTheErrorHookAndTheResultIsEmpty)
{
    InstallStandardHooks();
    // A dropped connection counts as 12030: first a disconnect, then the log record.
    api.AnswerFor("getUpdates", FakeAnswer::Drop());
    EXPECT_EQ(request.SetMethod("getUpdates").Execute(), "");
    ASSERT_EQ(hooks.events.size(), 2u);
    EXPECT_EQ(hooks.events[0], "disconnect:12030");
    EXPECT_TRUE(hooks.events[1].starts_with("log:6:TTelegramRequestAPI|Error sending data: (12030) "));

    hooks.events.clear();
    // Port 1 on loopback refuses the connection, giving 12029, which is logged but does not report
    // a disconnect.
    request.SetUrlAPI("http://127.0.0.1:1/bot");
    EXPECT_EQ(request.SetMethod("getMe").Execute(), "");
    ASSERT_EQ(hooks.events.size(), 1u);
    EXPECT_TRUE(hooks.events[0].starts_with("log:6:TTelegramRequestAPI|Error sending data: (12029) "));

    // Without any error hook the failure is raised.
    request.SetOnError(nullptr);
    // The request still targets the refusing port, and with no hook the client's exception reaches
    // the caller.
    EXPECT_THROW(request.Execute(), ENetHTTPClientException);
}

TEST_F(Core, TimeOutCallsOnDisconectWith12002)
{
    InstallStandardHooks();
    // The five-second delay exceeds the one-second stall limit set in SetUp, so the call times out
    // as 12002.
    api.AnswerFor("getUpdates", FakeAnswer::Ok("[]").After(5s));
    EXPECT_EQ(request.SetMethod("getUpdates").Execute(), "");
    ASSERT_FALSE(hooks.events.empty());
    EXPECT_EQ(hooks.events[0], "disconnect:12002");
}

// Fields added before a failed POST must not leak into the next call. That call is a GET without a
// body only if the form was reset.
TEST_F(Core, NextRequestAfterAFailedPostStartsFromAnEmptyForm)
{
    InstallStandardHooks();
    api.AnswerFor("sendMessage", FakeAnswer::Drop());
    request.SetMethod("sendMessage").AddParameter("chat_id", 42, 0, true).AddParameter("text", "oi", "", true);
    EXPECT_EQ(request.Execute(), "");

    request.SetMethod("getMe").Execute();
    EXPECT_EQ(api.LastRequest().HttpMethod, "GET");
    EXPECT_FALSE(api.LastRequest().HasBody());

    // And after a successful one too.
    request.SetMethod("sendMessage").AddParameter("chat_id", 42, 0, true).Execute();
    request.SetMethod("getMe").Execute();
    EXPECT_EQ(api.LastRequest().HttpMethod, "GET");
}

TEST_F(Core, FileParametersBecomePartsByTagAndBothObjectsAreLetGo)
{
    TempDir dir;
    std::ofstream(dir.file("foto.jpg"), std::ios::binary) << "JPEGDATA";
    std::istringstream stream("conteúdo do relatório");

    auto file = std::make_shared<TtdFileToSend>(TtdFileToSendTag::FromFile, dir.file("foto.jpg").string());
    auto fileDefault = std::make_shared<TtdFileToSend>(TtdFileToSendTag::ERROR, "");
    // Weak pointers watch both objects. Being expired before Execute shows AddParameter released
    // the moved-in value and default.
    std::weak_ptr<TtdFileToSend> fileSeen = file, defaultSeen = fileDefault;

    request.SetMethod("sendPhoto")
        .AddParameter("photo", std::move(file), std::move(fileDefault), true)
        .AddParameter("document", std::make_shared<TtdFileToSend>(TtdFileToSendTag::FromStream, "rel.txt", &stream),
                      nullptr, true)
        .AddParameter("thumb", std::make_shared<TtdFileToSend>(TtdFileToSendTag::ID, "AgACAgQAAx0"), nullptr, false)
        .AddParameter("sticker", std::make_shared<TtdFileToSend>(TtdFileToSendTag::FromURL, "https://e.x/a.webp"),
                      nullptr, false);
    EXPECT_TRUE(fileSeen.expired());
    EXPECT_TRUE(defaultSeen.expired());
    request.Execute();

    const FakeRequest sent = api.LastRequest();
    EXPECT_EQ(sent.HttpMethod, "POST");
    // FromFile and FromStream tags become file parts under the parameter name, with the file name
    // and content. The .jpg file is sent as image/jpeg. ID and FromURL tags go as plain text
    // fields.
    ASSERT_EQ(sent.Files.size(), 2u);
    EXPECT_EQ(sent.Files[0].Name, "photo");
    EXPECT_EQ(sent.Files[0].FileName, "foto.jpg");
    EXPECT_EQ(sent.Files[0].ContentType, "image/jpeg");
    EXPECT_EQ(sent.Files[0].Content, "JPEGDATA");
    EXPECT_EQ(sent.Files[1].Name, "document");
    EXPECT_EQ(sent.Files[1].FileName, "rel.txt");
    EXPECT_EQ(sent.Files[1].Content, "conteúdo do relatório");
    EXPECT_EQ(sent.Fields, (std::vector<std::pair<std::string, std::string>>{{"thumb", "AgACAgQAAx0"},
                                                                             {"sticker", "https://e.x/a.webp"}}));
}

// The very same object as value and default, or a null value, is refused through the hook like any
// unset required parameter.
TEST_F(Core, FileParameterRefusalsAndUnknownTags)
{
    std::vector<std::string> errors;
    request.SetOnError([&](std::exception_ptr e) { errors.push_back(ExceptionMessage(e)); });

    // The very object as value and default, or an empty one: refused through the hook.
    auto same = std::make_shared<TtdFileToSend>(TtdFileToSendTag::ID, "abc");
    request.SetMethod("sendPhoto").AddParameter("photo", same, same, true);
    request.AddParameter("photo", std::shared_ptr<TtdFileToSend>(), nullptr, true);
    EXPECT_EQ(errors, std::vector<std::string>(2, "Dados obrigatórios não atribuídos"));

    // An unknown tag is raised at once, past the hook, and the abandoned call leaves no fields.
    errors.clear();
    // An unknown tag throws straight past the installed hook, so the error list stays empty. The
    // following GET shows no fields of that call were kept.
    EXPECT_THROW_MSG(
        request.AddParameter("photo", std::make_shared<TtdFileToSend>(TtdFileToSendTag::ERROR, "x"), nullptr, false),
        Exception, "Não é possível converter TtdFileToSend: tag de protótipo desconhecido");
    EXPECT_TRUE(errors.empty());
    request.SetMethod("getMe").Execute();
    EXPECT_EQ(api.LastRequest().HttpMethod, "GET");
}

// The send hook receives the URL with the token replaced by "<redacted>". It also gets the
// multipart body as text, with fields in "name=...\r\n\r\nvalue" form and the closing boundary at
// the end.
TEST_F(Core, SendHookSeesTheFormButNeverTheToken)
{
    std::string url, data;
    request.SetOnSend([&](const std::string& AUrl, const std::string& AData) {
        url = AUrl;
        data = AData;
    });
    request.SetMethod("sendMessage").AddParameter("chat_id", 42, 0, true).Execute();

    EXPECT_EQ(url, api.UrlAPI() + "<redacted>/sendMessage");
    EXPECT_NE(data.find("name=\"chat_id\"\r\n\r\n42\r\n"), std::string::npos);
    EXPECT_TRUE(data.ends_with("--\r\n")) << "closing boundary in place";
}

// The failing client puts the full URL, token included, into its messages. The hook must still see
// them with "<redacted>" in place of the token.
TEST(CoreToken, ExceptionMessagesReachTheErrorHookWithoutTheToken)
{
    // A client whose failures quote the whole URL, as some libraries do.
    class Leaky : public IcuHttpClient {
    public:
        TcuProxy GetProxy() override { return {}; }
        void SetProxy(const TcuProxy&) override {}
        // Returns a real form so the POST path can be built and reaches Post.
        std::shared_ptr<IcuMultipartFormData> CreateMultipartFormData() override
        {
            return std::make_shared<TcuMultipartFormDataSysNet>();
        }
        std::shared_ptr<IcuHttpResponse> Get(const std::string& AURL) override
        {
            throw ENetHTTPClientException(12030, "Error sending data: (12030) broken at " + AURL);
        }
        std::shared_ptr<IcuHttpResponse> Post(const std::string& AURL,
                                              const std::shared_ptr<IcuMultipartFormData>&) override
        {
            throw std::runtime_error("failed " + AURL);
        }
    };
    TtdCoreApi request;
    request.SetHttpCore(std::make_shared<Leaky>());
    request.SetUrlAPI("https://api.example/bot");
    request.SetToken(kToken);
    std::vector<std::string> messages;
    int code = 0;
    request.SetOnError([&](std::exception_ptr e) {
        messages.push_back(ExceptionMessage(e));
        // Rethrowing inside the hook shows the exception still has its ENetHTTPClientException
        // type and keeps code 12030 after redaction.
        try {
            std::rethrow_exception(e);
        } catch (const ENetHTTPClientException& x) {
            code = x.ErrorCode();
        } catch (...) {
        }
    });
    request.SetMethod("getMe").Execute();
    request.SetMethod("sendMessage").AddParameter("chat_id", 1, 0, true).Execute();

    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Error sending data: (12030) broken at https://api.example/bot<redacted>/getMe",
                            "failed https://api.example/bot<redacted>/sendMessage"}));
    EXPECT_EQ(code, 12030);
}

// Without an HTTP client, both adding a field and executing raise Exception.
TEST(CoreNoClient, AddingWithoutAnHttpClientIsAClearError)
{
    TtdCoreApi request;
    EXPECT_THROW(request.AddRawField("a", "b"), Exception);
    EXPECT_THROW(request.SetMethod("getMe").Execute(), Exception);
}
