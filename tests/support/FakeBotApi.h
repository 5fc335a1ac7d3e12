#pragma once
// A fake Bot API server for tests: listens on 127.0.0.1 on a free port, records every request and
// answers from a script.
//
//   FakeBotApi api;                                   // started; stopped by the destructor
//   bot.UrlAPI = api.UrlAPI();                         // "http://127.0.0.1:PORT/bot"
//   api.Answer(FakeAnswer::Ok(R"({"id":1})"));         // next request, whatever its method
//   api.AnswerFor("sendMessage", FakeAnswer::Error(400, "Bad Request: chat not found"));
//   api.Always("getMe", FakeAnswer::Ok(R"({"id":7,"is_bot":true})"));
//   api.SetHandler([](const FakeRequest& r) -> std::optional<FakeAnswer> {   // by content
//       if (r.BotMethod == "getUpdates" && r.Field("offset") == "") return FakeAnswer::Ok("[...]");
//       return std::nullopt;
//   });
//   ... run the code under test ...
//   EXPECT_EQ(api.LastRequest().BotMethod, "sendMessage");
//   EXPECT_EQ(api.LastRequest().Field("chat_id"), "42");
//
// Which answer a request gets, first match wins: the handler set with SetHandler (when it answers
// something), the queue of its Bot API method (AnswerFor), the general queue (Answer), the standing
// answer of its method (Always), the default (SetDefault; initially Ok("true")).
//
// Faults of the whole service:
//   api.StopListening();  ...  api.ListenAgain();      // connections refused meanwhile, same port
//   api.Always("getUpdates", FakeAnswer::Hang());      // held until ReleaseHeld() or a stop
//   FakeUpdates updates(api);                          // getUpdates answered from pending updates
//                                                       (FakeUpdates.h)
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct FakeFilePart {
    std::string Name;
    std::string FileName;
    std::string ContentType;
    std::string Content;
};

struct FakeRequest {
    std::string HttpMethod;  // "GET", "POST"
    std::string Path;        // as sent: "/bot<token>/<method>"
    std::string Token;       // what follows "/bot" up to the next '/'
    std::string BotMethod;   // the last path segment: "sendMessage"
    std::string ContentType; // the request's Content-Type header, empty for none
    std::string Body;        // the raw body of a request that is not multipart
    std::vector<std::pair<std::string, std::string>> Headers; // as received, names lower-cased
    std::vector<std::pair<std::string, std::string>> Query;   // URL query parameters, in order
    std::vector<std::pair<std::string, std::string>> Fields;  // text parts, in order
    std::vector<FakeFilePart> Files;                          // file parts, in order
    std::string RemoteAddress;
    int RemotePort = 0; // the client's port: equal ports mean the connection was reused
    // The HTTP status it was answered with: 0 while it waits for its answer or when the connection
    // was broken off instead (Drop, Hang).
    int AnsweredStatus = 0;
    std::uint64_t Serial = 0; // order of arrival, from 1

    bool HasField(const std::string& AName) const;
    // The first text part of that name; empty when there is none.
    std::string Field(const std::string& AName) const;
    // The names of the text parts, in order.
    std::vector<std::string> FieldNames() const;
    // The first file part of that name, or none.
    const FakeFilePart* File(const std::string& AName) const;
    std::string Header(const std::string& AName) const;
    bool HasBody() const { return !Body.empty() || !Fields.empty() || !Files.empty(); }
};

// One scripted answer.
struct FakeAnswer {
    int Status = 200;
    std::string ContentType = "application/json";
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::chrono::milliseconds Delay{0}; // waited before answering
    bool DropConnection = false;        // headers promise a body, then the connection is closed
    std::chrono::milliseconds TrickleEvery{0}; // the body sent one byte at a time, this far apart

    // {"ok":true,"result":<AResultJson>}
    static FakeAnswer Ok(const std::string& AResultJson);
    // HTTP AErrorCode with {"ok":false,"error_code":AErrorCode,"description":"..."}
    static FakeAnswer Error(int AErrorCode, const std::string& ADescription);
    // 429 with "parameters":{"retry_after":ASeconds} and a Retry-After header
    static FakeAnswer TooManyRequests(int ASeconds);
    // An HTML page, as a proxy in front of the service answers when it fails.
    static FakeAnswer Html(int AStatus = 502);
    static FakeAnswer Empty(int AStatus = 200);
    static FakeAnswer Raw(int AStatus, const std::string& AContentType, const std::string& ABody);
    static FakeAnswer Drop();
    // Never answered on its own: held until FakeBotApi::ReleaseHeld, StopListening or the end of
    // the server; then the connection is broken off without an answer.
    static FakeAnswer Hang();

    // The same answer, given only after ADelay.
    FakeAnswer After(std::chrono::milliseconds ADelay) const;
    // The same answer with its body sent one byte every AEvery (its length declared up front), as
    // a server that keeps a connection alive without ever finishing.
    FakeAnswer Trickled(std::chrono::milliseconds AEvery) const;
};

class FakeBotApi {
public:
    FakeBotApi();
    ~FakeBotApi();
    FakeBotApi(const FakeBotApi&) = delete;
    FakeBotApi& operator=(const FakeBotApi&) = delete;

    int Port() const { return FPort; }
    // "http://127.0.0.1:PORT"
    std::string BaseUrl() const;
    // The base a request core appends its token and method to: "http://127.0.0.1:PORT/bot"
    std::string UrlAPI() const { return BaseUrl() + "/bot"; }

    void Answer(FakeAnswer AAnswer);
    void AnswerFor(const std::string& ABotMethod, FakeAnswer AAnswer);
    void Always(const std::string& ABotMethod, FakeAnswer AAnswer);
    void SetDefault(FakeAnswer AAnswer);
    // Decides answers by the request itself; answering none falls through to the script.
    void SetHandler(std::function<std::optional<FakeAnswer>(const FakeRequest&)> AHandler);
    // A fault of the service: until ClearFault, every request (or every one of ABotMethod) gets
    // AAnswer before anything else is looked at.
    void SetFault(FakeAnswer AAnswer, const std::string& ABotMethod = {});
    void ClearFault();
    // On: a request with parse_mode "Markdown" whose text leaves an entity open (a lone "_" in a
    // name...) is refused as the Bot API refuses it, 400 "Bad Request: can't parse entities: ...",
    // before the handler and the script are asked. Off by default. The text is read by the demo's
    // Bot API's own rules (demo/botapi), so the two servers never disagree on what is refused.
    void SetMarkdownCheck(bool AOn);

    std::vector<FakeRequest> Requests() const;
    std::vector<FakeRequest> RequestsFor(const std::string& ABotMethod) const;
    std::size_t RequestCount() const;
    // The last request; an empty one when none arrived.
    FakeRequest LastRequest() const;
    // Waits until at least ACount requests have arrived; false on time-out.
    bool WaitForRequests(std::size_t ACount, std::chrono::milliseconds ATimeout = std::chrono::seconds(10)) const;
    // How many distinct client connections the requests came over (counted even while not
    // recording, and kept by ClearRequests).
    std::size_t ConnectionCount() const;
    void ClearRequests();
    // Off: requests are answered and counted but not kept (long load runs).
    void SetRecording(bool AOn);

    // Closes the listening socket and every open connection: until ListenAgain, connecting to the
    // port is refused, as when the service is down. Held and delayed answers are broken off.
    void StopListening();
    // Listens on the same port again (waits up to a few seconds for the port to be free; throws
    // when it cannot be had).
    void ListenAgain();
    bool Listening() const;
    // Breaks off every answer being held (Hang) or delayed (After) now.
    void ReleaseHeld();
    // How many requests are being held or delayed at this moment.
    std::size_t HeldCount() const;

private:
    struct Impl;
    FakeAnswer Decide(const FakeRequest& ARequest);
    // Keeps the request and gives it its serial number.
    std::uint64_t Record(FakeRequest ARequest);
    void Answered(std::uint64_t ASerial, int AStatus);
    // Sleeps for ADelay unless the server stops, stops listening or releases held answers first;
    // true when the whole delay passed.
    bool Wait(std::chrono::milliseconds ADelay);
    // Binds APort (0: any free port) on 127.0.0.1 and starts accepting.
    void Listen(int APort);

    std::unique_ptr<Impl> FImpl;
    int FPort = 0;
    std::thread FThread;

    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    bool FStopping = false;
    bool FListening = false;
    std::uint64_t FReleases = 0;
    std::size_t FHeld = 0;
    std::uint64_t FSerial = 0;
    bool FRecording = true;
    std::set<std::pair<std::string, int>> FConnections;
    std::vector<FakeRequest> FRequests;
    std::deque<FakeAnswer> FQueue;
    std::map<std::string, std::deque<FakeAnswer>> FQueueByMethod;
    std::map<std::string, FakeAnswer> FStanding;
    FakeAnswer FDefault;
    std::function<std::optional<FakeAnswer>(const FakeRequest&)> FHandler;
    std::optional<std::pair<std::string, FakeAnswer>> FFault;
    bool FMarkdownCheck = false;
};
