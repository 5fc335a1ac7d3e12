/*
 * Runs the system HTTP client against a local fake Bot API server. Each test tells the fake what
 * to answer, makes a call, then checks both the reply the client returned and the request the fake
 * recorded. The fixture builds a fresh FakeBotApi and TcuHttpClientSysNet for each test, and URLs
 * join the fake's API base, a test token and a bot method. Transport failures surface as
 * ENetHTTPClientException with a numeric code and a message starting "Error sending data: (code)
 * ", which TransportErrorOf captures. Some checks differ by backend, chosen by
 * VARNEL_HTTP_WINHTTP.
 */
#include "FakeBotApi.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "HttpSeam.SystemNet.Multipart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Reads raw bytes to end of stream; istreambuf_iterator skips no whitespace.
std::string ReadAll(std::istream& AStream)
{
    return std::string(std::istreambuf_iterator<char>(AStream), {});
}

// A port nobody listens on: bound by a server that is stopped again.
int ClosedPort()
{
    // The fake server takes a port only to free it again, so a later connection to that port finds
    // no listener.
    auto api = std::make_unique<FakeBotApi>();
    const int port = api->Port();
    api.reset();
    return port;
}

class HttpClient : public ::testing::Test {
protected:
    FakeBotApi api;
    TcuHttpClientSysNet client;
    // The token and method are appended straight to UrlAPI(), so that base must end right where
    // the token begins.
    std::string Url(const std::string& AMethod) const { return api.UrlAPI() + "123:TEST-token/" + AMethod; }
};

} // namespace

TEST_F(HttpClient, GetSendsNoBodyAndReturnsErrorStatusesLikeAnyOtherReply)
{
    // A 404 comes back as an ordinary response, with no exception.
    api.Answer(FakeAnswer::Error(404, "Not Found"));
    const auto response = client.Get(Url("getMe"));

    EXPECT_EQ(response->StatusCode(), 404);
    EXPECT_EQ(response->StatusText(), "Not Found");
    EXPECT_EQ(response->ContentAsString(), R"({"description":"Not Found","error_code":404,"ok":false})");
    EXPECT_EQ(ReadAll(response->ContentStream()), response->ContentAsString());
    const FakeRequest request = api.LastRequest();
    EXPECT_EQ(request.HttpMethod, "GET");
    EXPECT_EQ(request.BotMethod, "getMe");
    // A GET carries neither a body nor a Content-Type header.
    EXPECT_FALSE(request.HasBody());
    EXPECT_EQ(request.ContentType, "");
}

TEST_F(HttpClient, ContentAsStringDecodesTheDeclaredCharsetOrUtf8)
{
    // The charset comes from Content-Type, quoted or not; with none there, an explicit encoding
    // argument is used, and with neither the body is read as UTF-8.
    struct Case {
        const char* contentType;
        std::string body;
        std::string encoding;
        std::string expected;
    } cases[] = {
        {"application/json", "{\"t\":\"Ação é útil\"}", "", "{\"t\":\"Ação é útil\"}"},
        {"application/json; charset=utf-8", "Ação", "", "Ação"},
        {"text/plain; charset=ISO-8859-1", "A\xe7\xe3o", "", "Ação"},
        {"text/plain; charset=\"windows-1252\"", "\x80 5", "", "€ 5"},
        {"text/plain", "A\xe7\xe3o", "latin1", "Ação"},
    };
    for (const auto& c : cases) {
        api.Answer(FakeAnswer::Raw(200, c.contentType, c.body));
        EXPECT_EQ(client.Get(Url("getMe"))->ContentAsString(c.encoding), c.expected) << c.contentType;
    }
}

TEST_F(HttpClient, CompressedBodiesArriveDecoded)
{
    // 200 near-identical updates make a body large and repetitive enough for the fake to compress
    // it.
    std::string result = "[";
    for (int i = 0; i < 200; ++i)
        result += std::string(i ? "," : "") + R"({"update_id":)" + std::to_string(i) + R"(,"text":"Olá"})";
    result += "]";
    api.Answer(FakeAnswer::Ok(result));
    const auto response = client.Get(Url("getUpdates"));

    EXPECT_NE(api.LastRequest().Header("Accept-Encoding"), "");
    // GetHeader is reached through the concrete TcuHttpResponce, so the cast must succeed before
    // the header can be checked.
    auto* raw = dynamic_cast<TcuHttpResponce*>(response.get());
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(raw->GetHeader("Content-Encoding"), "") << "the fake server should have compressed";
    // The reply was compressed, yet the text equals the plain JSON, so the client decodes before
    // ContentAsString; Ok wraps the result as {"ok":true,"result":...}.
    EXPECT_EQ(response->ContentAsString(), R"({"ok":true,"result":)" + result + "}");
}

TEST_F(HttpClient, PostSendsTheFormWithItsBoundaryAndPartsInOrder)
{
    auto form = client.CreateMultipartFormData();
    form->AddField("chat_id", "42");
    form->AddField("text", "Olá, mundo");
    std::istringstream data("conteúdo");
    form->AddStream("document", data, "nota.txt");
    form->AddField("parse_mode", "Markdown");

    const auto response = client.Post(Url("sendDocument"), form);

    EXPECT_EQ(response->StatusCode(), 200);
    const FakeRequest request = api.LastRequest();
    EXPECT_EQ(request.HttpMethod, "POST");
    // The boundary read back from the form's core must be the one named in the Content-Type header
    // the server received.
    EXPECT_EQ(request.ContentType,
              "multipart/form-data; boundary=" +
                  dynamic_cast<TcuMultipartFormDataSysNet&>(*form).GetCore().Boundary());
    // Plain fields reach the server in the order they were added, and the stream part is listed
    // apart from them as a file.
    EXPECT_EQ(request.FieldNames(), (std::vector<std::string>{"chat_id", "text", "parse_mode"}));
    EXPECT_EQ(request.Field("text"), "Olá, mundo");
    ASSERT_EQ(request.Files.size(), 1u);
    EXPECT_EQ(request.Files[0].Name, "document");
    EXPECT_EQ(request.Files[0].FileName, "nota.txt");
    // A .txt file name is sent with the text/plain type.
    EXPECT_EQ(request.Files[0].ContentType, "text/plain");
    EXPECT_EQ(request.Files[0].Content, "conteúdo");
}

TEST_F(HttpClient, PostRefusesAForeignFormWithTheInvalidCastErrorBeforeSendingAnything)
{
    // It implements the form interface but is not the client's own form type, so Post cannot send
    // it.
    class ForeignForm : public IcuMultipartFormData {
    public:
        std::istream& GetStream() override { return FStream; }
        void AddField(const std::string&, const std::string&) override {}
        void AddFile(const std::string&, const std::string&) override {}
        void AddStream(const std::string&, std::istream&, const std::string&) override {}
        std::istringstream FStream;
    };
    // A foreign form and a null pointer must both be refused with the same error.
    for (const auto& form : {std::shared_ptr<IcuMultipartFormData>(std::make_shared<ForeignForm>()),
                             std::shared_ptr<IcuMultipartFormData>()}) {
        try {
            client.Post(Url("sendMessage"), form);
            ADD_FAILURE() << "nothing raised";
        } catch (const EcuInvalidCast& e) {
            EXPECT_STREQ(e.what(), "Invalid class typecast");
        }
        // Callers that catch the standard cast error still see it.
        EXPECT_THROW(client.Post(Url("sendMessage"), form), std::bad_cast);
    }
    // No attempt, whether caught as EcuInvalidCast or as std::bad_cast, reached the server.
    EXPECT_EQ(api.RequestCount(), 0u);
}

TEST_F(HttpClient, TransportFailuresRaiseNumberedErrorsWithoutTheToken)
{
    // A one-second stall limit ends the slow case long before its 4 s delay.
    client.SetStallTimeout(1s);
    const std::string token = "987654:SECRET-tok_en";
    const std::string longLabel(70, 'a'); // fails to resolve without asking any name server
    struct Case {
        const char* name;
        std::string url;
        int code;
    } cases[] = {
        {"name not resolved", "http://" + longLabel + ".invalid/bot" + token + "/getMe", 12007},
        {"could not connect", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/bot" + token + "/getMe", 12029},
        {"time-out", api.UrlAPI() + token + "/slow", 12002},
        {"connection broken", api.UrlAPI() + token + "/drop", 12030},
    };
    // "slow" answers only after 4 s, past the stall limit; "drop" closes the connection without
    // any reply.
    api.AnswerFor("slow", FakeAnswer::Ok("true").After(4s));
    api.AnswerFor("drop", FakeAnswer::Drop());

    for (const auto& c : cases) {
        try {
            client.Get(c.url);
            ADD_FAILURE() << c.name << ": nothing raised";
        } catch (const ENetHTTPClientException& e) {
            const std::string message = e.what();
            EXPECT_EQ(e.ErrorCode(), c.code) << c.name;
            EXPECT_TRUE(message.starts_with("Error sending data: (" + std::to_string(c.code) + ") ")) << message;
            // Every case's URL contains the token, but no message may show it.
            EXPECT_EQ(message.find("SECRET"), std::string::npos) << c.name;
        }
    }
    // The client is still usable after failures.
    EXPECT_EQ(client.Get(Url("getMe"))->StatusCode(), 200);
}

TEST_F(HttpClient, ProxySettingsAreKeptAndUsed)
{
    // The proxy points at a port with no listener, so a proxied call fails to connect (12029), and
    // a request count of zero shows nothing went straight to the fake.
    const TcuProxy proxy = TcuProxy::Create("127.0.0.1", ClosedPort(), "user", "pass");
    client.SetProxy(proxy);
    EXPECT_EQ(client.GetProxy(), proxy);
    try {
        client.Get(Url("getMe"));
        ADD_FAILURE() << "the request bypassed the proxy";
    } catch (const ENetHTTPClientException& e) {
        EXPECT_EQ(e.ErrorCode(), 12029);
    }
    EXPECT_EQ(api.RequestCount(), 0u);
    // A default-built TcuProxy clears the setting, so calls go direct again.
    client.SetProxy(TcuProxy());
    EXPECT_EQ(client.Get(Url("getMe"))->StatusCode(), 200);
}

TEST_F(HttpClient, OneClientReusesItsConnection)
{
    for (int i = 0; i < 5; ++i) {
        auto form = client.CreateMultipartFormData();
        form->AddField("chat_id", "1");
        client.Post(Url("sendMessage"), form);
        client.Get(Url("getMe"));
    }
    EXPECT_EQ(api.RequestCount(), 10u);
    // Ten requests, POSTs and GETs alternating, share one kept-alive connection.
    EXPECT_EQ(api.ConnectionCount(), 1u);

#ifndef VARNEL_HTTP_WINHTTP
    // WinHTTP may share its pool between sessions (Wine does), so only libcurl's is checked.
    for (int i = 0; i < 3; ++i)
        TcuHttpClientSysNet().Get(Url("getMe"));
    // One connection from the fixture's client plus one for each of the three temporary clients
    // gives 4.
    EXPECT_EQ(api.ConnectionCount(), 4u) << "a new client opens a new connection";
#endif
}

TEST_F(HttpClient, ThreadsMayShareOneClient)
{
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (client.Get(Url("getMe"))->ContentAsString() == R"({"ok":true,"result":true})")
                    ++ok;
        });
    for (auto& thread : threads)
        thread.join();
    // Three threads of 20 calls each: all 60 must return the expected body.
    EXPECT_EQ(ok.load(), 60);
}

TEST_F(HttpClient, RedirectsAreReturnedNotFollowed)
{
    FakeAnswer redirect = FakeAnswer::Raw(302, "text/plain", "moved");
    redirect.Headers = {{"Location", Url("getMe")}};
    api.Answer(redirect);
    const auto response = client.Get(Url("old"));
    EXPECT_EQ(response->StatusCode(), 302);
    // The fake saw only the request to "old", so the Location header was not followed.
    EXPECT_EQ(api.RequestCount(), 1u);
}

namespace {

// The transport error a call raised; fails the test when it raised none.
template <typename Call>
ENetHTTPClientException TransportErrorOf(Call ACall)
{
    try {
        ACall();
    } catch (const ENetHTTPClientException& e) {
        return e;
    }
    ADD_FAILURE() << "no transport error raised";
    // The fallback has code 0, so the caller's code check also fails when nothing was raised.
    return ENetHTTPClientException(0, "");
}

double SecondsSince(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

} // namespace

// A reply that keeps a byte coming every so often never trips the stall limit; only the whole
// call's deadline ends it. Calls that carry a file (an upload, a download from /file/bot...) get
// the longer one.
TEST_F(HttpClient, TheDeadlineEndsACallWhoseReplyTricklesAndFilesGetTheLongerOne)
{
    // The first deadline covers ordinary calls and the second covers calls that carry a file.
    client.SetDeadlines(800ms, 6s);
    const std::string token = "123:TEST-token";
    // 12 bytes at one per 100 ms take about 1.2 s: past the 800 ms deadline, well inside 6 s, and
    // no gap nears the stall limit.
    const FakeAnswer trickle = FakeAnswer::Raw(200, "text/plain", std::string(12, 'x')).Trickled(100ms);

    api.Answer(trickle);
    auto started = std::chrono::steady_clock::now();
    const auto error = TransportErrorOf([&] { client.Get(Url("getUpdates")); });
    EXPECT_EQ(error.ErrorCode(), 12002);
    EXPECT_TRUE(std::string(error.what()).starts_with("Error sending data: (12002) ")) << error.what();
    EXPECT_NE(std::string(error.what()).find("deadline of 800 ms"), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).find("TEST-token"), std::string::npos);
    // Under 2 s shows the call was cut at the deadline instead of reading the whole trickle.
    EXPECT_LT(SecondsSince(started), 2.0);

    api.Answer(trickle);
    // A path under /file/bot gets the longer deadline, so all 12 bytes arrive.
    const auto download = client.Get(api.BaseUrl() + "/file/bot" + token + "/documents/file_1.txt");
    EXPECT_EQ(download->ContentAsString(), std::string(12, 'x'));

    auto form = client.CreateMultipartFormData();
    std::istringstream data("conteúdo");
    form->AddStream("document", data, "nota.txt");
    api.Answer(trickle);
    // A form with a stream part counts as a file call and also gets the longer deadline.
    EXPECT_EQ(client.Post(Url("sendDocument"), form)->ContentAsString(), std::string(12, 'x'));

    auto textOnly = client.CreateMultipartFormData();
    textOnly->AddField("chat_id", "1");
    api.Answer(trickle);
    // A form with only fields gets the short deadline and times out.
    EXPECT_EQ(TransportErrorOf([&] { client.Post(Url("sendMessage"), textOnly); }).ErrorCode(), 12002);
}

TEST_F(HttpClient, AReplyLargerThanTheCapEndsTheCallWithoutBeingReadWhole)
{
    client.SetMaxReplySize(1000);
    std::string updates = "[";
    for (int i = 0; i < 200; ++i)
        updates += std::string(i ? "," : "") + R"({"update_id":)" + std::to_string(i) + "}";
    updates += "]";
    struct Case {
        const char* name;
        FakeAnswer answer;
    } cases[] = {
        {"declared length", FakeAnswer::Raw(200, "text/plain", std::string(5000, 'x'))},
        // Small on the wire, large once decoded: the cap is on what is kept.
        {"compressed", FakeAnswer::Ok(updates)},
        // 20 s of trickle if it were read to the end.
        {"trickled", FakeAnswer::Raw(200, "text/plain", std::string(2000, 'x')).Trickled(10ms)},
    };
    for (const auto& c : cases) {
        api.Answer(c.answer);
        const auto started = std::chrono::steady_clock::now();
        const auto error = TransportErrorOf([&] { client.Get(Url("getUpdates")); });
        EXPECT_EQ(error.ErrorCode(), 12030) << c.name;
        EXPECT_EQ(std::string(error.what()), "Error sending data: (12030) The reply is larger than 1000 bytes") << c.name;
        // Under 5 s shows the reply was cut off early in every case.
        EXPECT_LT(SecondsSince(started), 5.0) << c.name;
    }
    api.Answer(FakeAnswer::Raw(200, "text/plain", std::string(1000, 'y')));
    // A reply of exactly 1000 bytes is kept: the cap is inclusive.
    EXPECT_EQ(client.Get(Url("getMe"))->ContentAsString(), std::string(1000, 'y'));
}

TEST_F(HttpClient, CancelTransfersBreaksOffARequestTheServerHolds)
{
    // Windows breaks off a blocked WinHTTP call the moment its handle is closed; Wine only at the
    // next time limit, so there the stall limit is kept short enough for the test.
#ifdef VARNEL_HTTP_WINHTTP
    client.SetStallTimeout(2s);
    const double allowed = 4.0;
#else
    const double allowed = 3.0;
#endif
    // Hang holds the request without answering until ReleaseHeld.
    api.Answer(FakeAnswer::Hang());
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        // Waiting until the server holds the request makes the cancel hit a transfer in progress,
        // not one not yet sent.
        api.WaitForRequests(1);
        std::this_thread::sleep_for(200ms);
        client.CancelTransfers();
    });
    const auto error = TransportErrorOf([&] { client.Get(Url("getUpdates")); });
    stopper.join();
    EXPECT_EQ(error.ErrorCode(), 12017);
    EXPECT_TRUE(std::string(error.what()).starts_with("Error sending data: (12017) The operation was canceled"))
        << error.what();
    EXPECT_LT(SecondsSince(started), allowed);
    // Frees the request the fake is still holding.
    api.ReleaseHeld();
    // Only the transfers in progress were broken off.
    EXPECT_EQ(client.Get(Url("getMe"))->StatusCode(), 200);
}

// A long poll's client has the proxy of the client it came from and the stall limit it was asked
// for, and its CancelTransfers leaves the other client's transfers alone.
TEST_F(HttpClient, ALongPollClientKeepsTheProxyTakesItsStallLimitAndIsCancelledAlone)
{
    const TcuProxy proxy = TcuProxy::Create("127.0.0.1", ClosedPort(), "user", "pass");
    client.SetProxy(proxy);
    // Under Wine a blocked call ends only at the next time limit (see above): 2 s.
    const std::shared_ptr<IcuHttpClient> poller = client.CreateLongPollClient(2s);
    ASSERT_TRUE(poller);
    EXPECT_EQ(poller->GetProxy(), proxy);
    // The long-poll client inherited the proxy, so its call cannot connect and never reaches the
    // fake.
    EXPECT_EQ(TransportErrorOf([&] { poller->Get(Url("getMe")); }).ErrorCode(), 12029);
    EXPECT_EQ(api.RequestCount(), 0u);
    client.SetProxy(TcuProxy());
    poller->SetProxy(TcuProxy());

    // getUpdates is held with no end while getMe answers after 1 s, so both requests are in flight
    // when the cancel comes.
    api.SetFault(FakeAnswer::Hang(), "getUpdates");
    api.AnswerFor("getMe", FakeAnswer::Ok("true").After(1s));
    std::thread poll([&] {
        EXPECT_EQ(TransportErrorOf([&] { poller->Get(Url("getUpdates")); }).ErrorCode(), 12017);
    });
    int status = 0;
    std::thread reply([&] { status = client.Get(Url("getMe"))->StatusCode(); });
    EXPECT_TRUE(api.WaitForRequests(2));
    std::this_thread::sleep_for(200ms);
    // Cancelling the poller ends only its getUpdates with 12017; the main client's getMe still
    // finishes with 200.
    poller->CancelTransfers();
    poll.join();
    reply.join();
    EXPECT_EQ(status, 200);
    api.ReleaseHeld();
    api.ClearFault();

    // Its stall limit: a reply 4 s away is given up on.
    api.AnswerFor("slow", FakeAnswer::Ok("true").After(4s));
    // A long-poll client made with a one-second stall limit gives up on a reply 4 s away.
    EXPECT_EQ(TransportErrorOf([&] { client.CreateLongPollClient(1s)->Get(Url("slow")); }).ErrorCode(), 12002);
}
