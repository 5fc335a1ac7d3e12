#include "FakeBotApi.h"

#include "DemoMarkdown.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace {

// Lowercases byte by byte. The unsigned char cast keeps bytes above 127 from reaching tolower as
// negative values, which are undefined there.
std::string Lower(std::string AText)
{
    std::transform(AText.begin(), AText.end(), AText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return AText;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FakeRequest

bool FakeRequest::HasField(const std::string& AName) const
{
    return std::any_of(Fields.begin(), Fields.end(), [&](const auto& f) { return f.first == AName; });
}

// Returns the first field with that name, or an empty string when there is none, so HasField is
// needed to tell an empty value from a missing one.
std::string FakeRequest::Field(const std::string& AName) const
{
    for (const auto& [name, value] : Fields)
        if (name == AName)
            return value;
    return {};
}

std::vector<std::string> FakeRequest::FieldNames() const
{
    std::vector<std::string> names;
    for (const auto& field : Fields)
        names.push_back(field.first);
    return names;
}

// The pointer points into Files and stays valid only while this FakeRequest is unchanged.
const FakeFilePart* FakeRequest::File(const std::string& AName) const
{
    for (const auto& file : Files)
        if (file.Name == AName)
            return &file;
    return nullptr;
}

std::string FakeRequest::Header(const std::string& AName) const
{
    // Describe stores header names lowercased, so the lookup name is lowercased too, which makes
    // the lookup case-insensitive.
    const std::string name = Lower(AName);
    for (const auto& [key, value] : Headers)
        if (key == name)
            return value;
    return {};
}

// ---------------------------------------------------------------------------------------------
// FakeAnswer

FakeAnswer FakeAnswer::Ok(const std::string& AResultJson)
{
    // AResultJson is inserted as raw JSON; for example, Ok("true") gives
    // {"ok":true,"result":true}.
    return Raw(200, "application/json", R"({"ok":true,"result":)" + AResultJson + "}");
}

FakeAnswer FakeAnswer::Error(int AErrorCode, const std::string& ADescription)
{
    const nlohmann::json body{{"ok", false}, {"error_code", AErrorCode}, {"description", ADescription}};
    // The HTTP status is set to the same code as error_code.
    return Raw(AErrorCode, "application/json", body.dump());
}

FakeAnswer FakeAnswer::TooManyRequests(int ASeconds)
{
    // The wait appears twice: as parameters.retry_after in the body and as a Retry-After header.
    // For example, 5 gives "Too Many Requests: retry after 5".
    const nlohmann::json body{{"ok", false},
                              {"error_code", 429},
                              {"description", "Too Many Requests: retry after " + std::to_string(ASeconds)},
                              {"parameters", {{"retry_after", ASeconds}}}};
    FakeAnswer answer = Raw(429, "application/json", body.dump());
    answer.Headers.emplace_back("Retry-After", std::to_string(ASeconds));
    return answer;
}

FakeAnswer FakeAnswer::Html(int AStatus)
{
    // An HTML error page whose title says Bad Gateway whatever AStatus is.
    return Raw(AStatus, "text/html",
               "<html>\r\n<head><title>" + std::to_string(AStatus) +
                   " Bad Gateway</title></head>\r\n<body>\r\n<center><h1>" + std::to_string(AStatus) +
                   " Bad Gateway</h1></center>\r\n</body>\r\n</html>\r\n");
}

FakeAnswer FakeAnswer::Empty(int AStatus)
{
    // A JSON content type with no body at all.
    return Raw(AStatus, "application/json", "");
}

FakeAnswer FakeAnswer::Raw(int AStatus, const std::string& AContentType, const std::string& ABody)
{
    FakeAnswer answer;
    answer.Status = AStatus;
    answer.ContentType = AContentType;
    answer.Body = ABody;
    return answer;
}

FakeAnswer FakeAnswer::Drop()
{
    // The status and type never reach the client, because respond() breaks the connection before
    // any body is sent.
    FakeAnswer answer = Raw(200, "application/octet-stream", "");
    answer.DropConnection = true;
    return answer;
}

FakeAnswer FakeAnswer::Hang()
{
    FakeAnswer answer = Raw(200, "application/json", "");
    // A 24-hour delay in practice ends only through ReleaseHeld, StopListening or destruction, and
    // the connection is then broken off.
    answer.Delay = std::chrono::hours(24);
    answer.DropConnection = true;
    return answer;
}

FakeAnswer FakeAnswer::Trickled(std::chrono::milliseconds AEvery) const
{
    // Trickled and After return modified copies, so they chain, as in
    // Ok("true").After(500ms).Trickled(10ms).
    FakeAnswer answer = *this;
    answer.TrickleEvery = AEvery;
    return answer;
}

FakeAnswer FakeAnswer::After(std::chrono::milliseconds ADelay) const
{
    FakeAnswer answer = *this;
    answer.Delay = ADelay;
    return answer;
}

// ---------------------------------------------------------------------------------------------
// FakeBotApi

struct FakeBotApi::Impl {
    std::unique_ptr<httplib::Server> Server;
};

namespace {

FakeRequest Describe(const httplib::Request& ARequest)
{
    FakeRequest request;
    request.HttpMethod = ARequest.method;
    request.Path = ARequest.path;
    if (const auto at = request.Path.find("/bot"); at != std::string::npos) {
        const auto end = request.Path.find('/', at + 4);
        request.Token = request.Path.substr(at + 4, end == std::string::npos ? end : end - at - 4);
    }
    request.BotMethod = request.Path.substr(request.Path.rfind('/') + 1);
    request.ContentType = ARequest.get_header_value("Content-Type");
    for (const auto& [name, value] : ARequest.headers)
        request.Headers.emplace_back(Lower(name), value);
    for (const auto& [name, value] : ARequest.params)
        request.Query.emplace_back(name, value);
    request.RemoteAddress = ARequest.remote_addr;
    request.RemotePort = ARequest.remote_port;
    return request;
}

} // namespace

// The default answer is Ok("true"), and port 0 lets the system choose a free port.
FakeBotApi::FakeBotApi() : FImpl(std::make_unique<Impl>()), FDefault(FakeAnswer::Ok("true"))
{
    Listen(0);
}

void FakeBotApi::Listen(int APort)
{
    auto server = std::make_unique<httplib::Server>();
    // Many requests over one connection, as a real service allows; short idle time so stopping
    // does not wait long for idle connections.
    server->set_keep_alive_max_count(1000000);
    server->set_keep_alive_timeout(2);
    server->set_tcp_nodelay(true);

    // Runs on httplib's worker thread for each request. The request is recorded first so waiting
    // tests see it, then the answer is chosen and possibly delayed.
    const auto respond = [this](FakeRequest request, httplib::Response& res) {
        const std::uint64_t serial = Record(request);
        const FakeAnswer answer = Decide(request);
        bool broken = false;
        // A delay cut short by a release or a stop counts as broken, so the request is broken off
        // instead of answered.
        if (answer.Delay.count() > 0)
            broken = !Wait(answer.Delay);
        // The recorded status is 0 for a broken-off request.
        Answered(serial, answer.DropConnection || broken ? 0 : answer.Status);
        res.status = answer.Status;
        for (const auto& [name, value] : answer.Headers)
            res.set_header(name.c_str(), value);
        if (answer.DropConnection || broken) {
            // Promise a body, send nothing and break off: the client sees the connection end early.
            res.set_content_provider(
                64, answer.ContentType.c_str(),
                [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (answer.TrickleEvery.count() > 0) {
            // Sends one byte per provider call, after waiting AEvery each time; a 20-byte body
            // trickled every 50 ms takes about 1 s. A release or stop during a wait makes the
            // provider return false, which ends the connection mid-body.
            res.set_content_provider(
                answer.Body.size(), answer.ContentType.c_str(),
                [this, body = answer.Body, every = answer.TrickleEvery](size_t offset, size_t, httplib::DataSink& sink) {
                    if (!Wait(every))
                        return false;
                    sink.write(body.data() + offset, 1);
                    return true;
                });
            return;
        }
        res.set_content(answer.Body, answer.ContentType.c_str());
    };

    server->Get(".*", [respond](const httplib::Request& req, httplib::Response& res) {
        // GET requests have no body; Describe fills in their query parameters.
        respond(Describe(req), res);
    });
    server->Post(".*", [respond](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) {
        FakeRequest request = Describe(req);
        // Multipart bodies arrive part by part: each header starts a new Part, and the data chunks
        // that follow are appended to the latest one.
        if (req.is_multipart_form_data()) {
            struct Part {
                httplib::MultipartFormData Header;
                std::string Content;
            };
            std::vector<Part> parts;
            reader(
                [&](const httplib::MultipartFormData& header) {
                    parts.push_back({header, {}});
                    return true;
                },
                [&](const char* data, size_t length) {
                    parts.back().Content.append(data, length);
                    return true;
                });
            for (auto& part : parts) {
                // A part with neither a filename nor a content type is a plain form field; any
                // other part is kept as an uploaded file.
                if (part.Header.filename.empty() && part.Header.content_type.empty())
                    request.Fields.emplace_back(part.Header.name, std::move(part.Content));
                else
                    request.Files.push_back({part.Header.name, part.Header.filename,
                                             part.Header.content_type, std::move(part.Content)});
            }
        } else {
            // Any other body is kept whole in Body, as received.
            reader([&](const char* data, size_t length) {
                request.Body.append(data, length);
                return true;
            });
        }
        respond(std::move(request), res);
    });

    if (APort == 0) {
        // bind_to_any_port returns the chosen port, or a value of zero or below on failure.
        FPort = server->bind_to_any_port("127.0.0.1");
        if (FPort <= 0)
            throw std::runtime_error("FakeBotApi: cannot bind to 127.0.0.1");
    } else {
        // The port was ours a moment ago; give the system a little while to let it go.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Retries every 50 ms for up to 5 s.
        while (!server->bind_to_port("127.0.0.1", APort)) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("FakeBotApi: cannot listen again on port " + std::to_string(APort));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    FImpl->Server = std::move(server);
    {
        std::lock_guard lock(FLock);
        // FListening becomes true before the accept loop starts, so Wait treats the server as live
        // from the first request.
        FListening = true;
    }
    // listen_after_bind blocks for the server's life, so it needs its own thread. It captures the
    // raw pointer, which FImpl still owns.
    FThread = std::thread([server = FImpl->Server.get()] { server->listen_after_bind(); });
    // Stopping only works once the accept loop runs, so wait for it.
    while (!FImpl->Server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBotApi::~FakeBotApi()
{
    {
        std::lock_guard lock(FLock);
        // Setting FStopping under the lock and notifying wakes every held Wait, so stop() and
        // join() do not wait out a delay such as Hang's 24 hours.
        FStopping = true;
    }
    FChanged.notify_all();
    if (FImpl->Server)
        FImpl->Server->stop();
    if (FThread.joinable())
        FThread.join();
}

void FakeBotApi::StopListening()
{
    {
        std::lock_guard lock(FLock);
        // Returns at once when already stopped, so a second call does not touch a server that was
        // already reset.
        if (!FListening)
            return;
        FListening = false;
    }
    // Held requests wake first because Wait sees FListening false, which lets their workers finish
    // before the join.
    FChanged.notify_all();
    FImpl->Server->stop();
    // Returns once the accept loop and every connection's worker have ended.
    if (FThread.joinable())
        FThread.join();
    // The server object is dropped only after the thread has joined; the next Listen builds a new
    // one.
    FImpl->Server.reset();
}

void FakeBotApi::ListenAgain()
{
    {
        std::lock_guard lock(FLock);
        if (FListening)
            return;
    }
    // Reuses FPort so the client under test finds the service again at the same address.
    Listen(FPort);
}

bool FakeBotApi::Listening() const
{
    std::lock_guard lock(FLock);
    return FListening;
}

void FakeBotApi::ReleaseHeld()
{
    {
        std::lock_guard lock(FLock);
        // Each call raises a counter, and each Wait in progress compares it with the value it
        // started with. One call ends all current waits and does not affect waits that begin
        // later.
        ++FReleases;
    }
    FChanged.notify_all();
}

std::size_t FakeBotApi::HeldCount() const
{
    std::lock_guard lock(FLock);
    // The number of request workers currently inside Wait.
    return FHeld;
}

void FakeBotApi::SetFault(FakeAnswer AAnswer, const std::string& ABotMethod)
{
    std::lock_guard lock(FLock);
    // emplace on the optional replaces any earlier fault. An empty ABotMethod matches every
    // method.
    FFault.emplace(ABotMethod, std::move(AAnswer));
}

void FakeBotApi::ClearFault()
{
    std::lock_guard lock(FLock);
    FFault.reset();
}

std::string FakeBotApi::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(FPort);
}

void FakeBotApi::Answer(FakeAnswer AAnswer)
{
    std::lock_guard lock(FLock);
    // Queued answers are used once each, oldest first, by a request of any method that has no
    // per-method answer queued.
    FQueue.push_back(std::move(AAnswer));
}

void FakeBotApi::AnswerFor(const std::string& ABotMethod, FakeAnswer AAnswer)
{
    std::lock_guard lock(FLock);
    FQueueByMethod[ABotMethod].push_back(std::move(AAnswer));
}

void FakeBotApi::Always(const std::string& ABotMethod, FakeAnswer AAnswer)
{
    std::lock_guard lock(FLock);
    // A standing answer is reused for every request of that method and replaces an earlier one.
    FStanding.insert_or_assign(ABotMethod, std::move(AAnswer));
}

void FakeBotApi::SetDefault(FakeAnswer AAnswer)
{
    std::lock_guard lock(FLock);
    FDefault = std::move(AAnswer);
}

void FakeBotApi::SetHandler(std::function<std::optional<FakeAnswer>(const FakeRequest&)> AHandler)
{
    std::lock_guard lock(FLock);
    // The handler can return nullopt to fall through to the queues.
    FHandler = std::move(AHandler);
}

void FakeBotApi::SetMarkdownCheck(bool AOn)
{
    std::lock_guard lock(FLock);
    FMarkdownCheck = AOn;
}

FakeAnswer FakeBotApi::Decide(const FakeRequest& ARequest)
{
    std::function<std::optional<FakeAnswer>(const FakeRequest&)> handler;
    {
        std::lock_guard lock(FLock);
        // A fault overrides everything else, including the handler.
        if (FFault && (FFault->first.empty() || FFault->first == ARequest.BotMethod))
            return FFault->second;
        // With the check on, a Markdown text that demo::LerTextoEnviado cannot format gets a 400
        // carrying that reader's error.
        if (FMarkdownCheck && ARequest.Field("parse_mode") == "Markdown")
            if (const auto lido = demo::LerTextoEnviado(ARequest.Field("text"), "Markdown"); !lido.Formatado)
                return FakeAnswer::Error(400, lido.Erro);
        // The handler is copied under the lock, so SetHandler can replace it while this copy runs.
        handler = FHandler;
    }
    // The handler runs unlocked, so it may call back into the server (Requests(), Answer()...).
    if (handler)
        if (auto answer = handler(ARequest))
            return *answer;

    std::lock_guard lock(FLock);
    // The per-method queue comes before the shared one. With AnswerFor("sendMessage", A) and
    // Answer(B), the first sendMessage gets A, and the next request of any method gets B.
    if (auto it = FQueueByMethod.find(ARequest.BotMethod); it != FQueueByMethod.end() && !it->second.empty()) {
        FakeAnswer answer = std::move(it->second.front());
        it->second.pop_front();
        return answer;
    }
    if (!FQueue.empty()) {
        FakeAnswer answer = std::move(FQueue.front());
        FQueue.pop_front();
        return answer;
    }
    // Standing answers and the default are returned as copies and never used up.
    if (auto it = FStanding.find(ARequest.BotMethod); it != FStanding.end())
        return it->second;
    return FDefault;
}

std::uint64_t FakeBotApi::Record(FakeRequest ARequest)
{
    std::uint64_t serial;
    {
        std::lock_guard lock(FLock);
        // Serials keep increasing across ClearRequests and while recording is off, so every
        // request gets a unique number, recorded or not.
        serial = ++FSerial;
        ARequest.Serial = serial;
        // Every request adds its client address and port here, whether recording is on or not.
        FConnections.emplace(ARequest.RemoteAddress, ARequest.RemotePort);
        if (FRecording)
            FRequests.push_back(std::move(ARequest));
    }
    // Wakes WaitForRequests and any other waiter on FChanged.
    FChanged.notify_all();
    return serial;
}

void FakeBotApi::Answered(std::uint64_t ASerial, int AStatus)
{
    std::lock_guard lock(FLock);
    // Searches from the newest entry. Nothing changes when the request was not recorded or has
    // been cleared.
    for (auto it = FRequests.rbegin(); it != FRequests.rend(); ++it)
        if (it->Serial == ASerial) {
            it->AnsweredStatus = AStatus;
            break;
        }
}

bool FakeBotApi::Wait(std::chrono::milliseconds ADelay)
{
    std::unique_lock lock(FLock);
    // The release count is taken when the wait starts, so only ReleaseHeld calls made after this
    // point end it.
    const std::uint64_t releases = FReleases;
    ++FHeld;
    const bool cut = FChanged.wait_for(lock, ADelay,
                                       [&] { return FStopping || !FListening || FReleases != releases; });
    --FHeld;
    // True only when the full delay passed; false when released, stopping or no longer listening.
    return !cut;
}

std::vector<FakeRequest> FakeBotApi::Requests() const
{
    std::lock_guard lock(FLock);
    // Returns a copy, so the caller can read it while workers keep appending.
    return FRequests;
}

std::vector<FakeRequest> FakeBotApi::RequestsFor(const std::string& ABotMethod) const
{
    std::lock_guard lock(FLock);
    std::vector<FakeRequest> result;
    for (const auto& request : FRequests)
        if (request.BotMethod == ABotMethod)
            result.push_back(request);
    return result;
}

std::size_t FakeBotApi::RequestCount() const
{
    std::lock_guard lock(FLock);
    return FRequests.size();
}

FakeRequest FakeBotApi::LastRequest() const
{
    std::lock_guard lock(FLock);
    // Returns an empty default FakeRequest when nothing has been recorded.
    return FRequests.empty() ? FakeRequest{} : FRequests.back();
}

bool FakeBotApi::WaitForRequests(std::size_t ACount, std::chrono::milliseconds ATimeout) const
{
    std::unique_lock lock(FLock);
    // Only recorded requests count, so ones arriving while recording is off do not help; returns
    // false on timeout.
    return FChanged.wait_for(lock, ATimeout, [&] { return FRequests.size() >= ACount; });
}

std::size_t FakeBotApi::ConnectionCount() const
{
    std::lock_guard lock(FLock);
    return FConnections.size();
}

void FakeBotApi::SetRecording(bool AOn)
{
    std::lock_guard lock(FLock);
    FRecording = AOn;
}

void FakeBotApi::ClearRequests()
{
    std::lock_guard lock(FLock);
    // Serials and the connection record are kept.
    FRequests.clear();
}
