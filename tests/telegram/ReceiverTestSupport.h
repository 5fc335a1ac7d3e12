#pragma once
// Helpers of the receiver and manager tests: updates as JSON, a fake server that holds pending
// updates and answers getUpdates like the Bot API (every update from the offset on), and a
// thread-safe log of events that a test can wait on.
#include "FakeBotApi.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rt {

inline const std::string kToken = "123456:SECRET-token_x";

inline std::string Quote(const std::string& AText)
{
    std::string out = "\"";
    for (char c : AText) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

struct User {
    std::int64_t id = 0;
    std::string first = "Ana";
    std::string last = "Silva";
    std::string username;
    bool bot = false;
};

inline User Person(std::int64_t AId, std::string AFirst = "Ana", std::string ALast = "Silva",
                   std::string AUsername = {})
{
    User user;
    user.id = AId;
    user.first = std::move(AFirst);
    user.last = std::move(ALast);
    user.username = std::move(AUsername);
    return user;
}

inline std::string UserJson(const User& AUser)
{
    std::string json = R"({"id":)" + std::to_string(AUser.id) + R"(,"is_bot":)" + (AUser.bot ? "true" : "false") +
                       R"(,"first_name":)" + Quote(AUser.first) + R"(,"language_code":"pt-br")";
    if (!AUser.last.empty())
        json += R"(,"last_name":)" + Quote(AUser.last);
    if (!AUser.username.empty())
        json += R"(,"username":)" + Quote(AUser.username);
    return json + "}";
}

// A message of AFrom in the chat AChatId (private when it is the sender's own id). AExtra is
// added to the object as it is (",\"entities\":[...]").
inline std::string MessageJson(std::int64_t AMessageId, std::int64_t AChatId, const User& AFrom,
                               const std::string& AText, const std::string& AExtra = {})
{
    const std::string type = AChatId == AFrom.id ? "private" : "group";
    std::string json = R"({"message_id":)" + std::to_string(AMessageId) + R"(,"from":)" + UserJson(AFrom) +
                       R"(,"chat":{"id":)" + std::to_string(AChatId) + R"(,"type":")" + type +
                       R"("},"date":1700000000)";
    if (!AText.empty())
        json += R"(,"text":)" + Quote(AText);
    return json + AExtra + "}";
}

inline std::string UpdateJson(std::int64_t AId, const std::string& AKind, const std::string& AObject)
{
    return R"({"update_id":)" + std::to_string(AId) + R"(,")" + AKind + R"(":)" + AObject + "}";
}

inline std::string ArrayJson(const std::vector<std::string>& AItems)
{
    std::string json = "[";
    for (std::size_t i = 0; i < AItems.size(); ++i)
        json += (i ? "," : "") + AItems[i];
    return json + "]";
}

// Pending updates on the fake server: getUpdates answers those whose id is at least the offset
// (at most 100), as the Bot API does; the offsets asked for are recorded.
class PendingUpdates {
public:
    explicit PendingUpdates(FakeBotApi& AApi)
    {
        AApi.SetHandler([this](const FakeRequest& r) -> std::optional<FakeAnswer> {
            if (r.BotMethod != "getUpdates") {
                std::lock_guard<std::mutex> lock(FLock);
                return FOther ? FOther(r) : std::nullopt;
            }
            std::lock_guard<std::mutex> lock(FLock);
            const std::string text = r.Field("offset");
            const std::int64_t offset = text.empty() ? 0 : std::stoll(text);
            FOffsets.push_back(offset);
            FChanged.notify_all();
            if (!FFailures.empty()) {
                auto answer = FFailures.front();
                FFailures.erase(FFailures.begin());
                return answer;
            }
            std::vector<std::string> batch;
            for (const auto& [id, json] : FUpdates)
                if (id >= offset && batch.size() < 100)
                    batch.push_back(json);
            return FakeAnswer::Ok(ArrayJson(batch));
        });
    }

    // Answers requests of other methods (none: the server's script answers them).
    void SetOther(std::function<std::optional<FakeAnswer>(const FakeRequest&)> AHandler)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FOther = std::move(AHandler);
    }
    void Add(std::int64_t AId, const std::string& AKind, const std::string& AObject)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FUpdates.emplace_back(AId, UpdateJson(AId, AKind, AObject));
    }
    // The next getUpdates gets this answer instead.
    void FailNext(FakeAnswer AAnswer)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FFailures.push_back(std::move(AAnswer));
    }
    std::vector<std::int64_t> Offsets() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FOffsets;
    }
    // Waits until a poll asks for an offset of at least AOffset (and ACount polls have arrived).
    bool WaitForPoll(std::int64_t AOffset, std::size_t ACount = 1,
                     std::chrono::milliseconds ATimeout = std::chrono::seconds(10)) const
    {
        std::unique_lock<std::mutex> lock(FLock);
        return FChanged.wait_for(lock, ATimeout, [&] {
            return FOffsets.size() >= ACount && !FOffsets.empty() && FOffsets.back() >= AOffset;
        });
    }

private:
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::vector<std::pair<std::int64_t, std::string>> FUpdates;
    std::vector<FakeAnswer> FFailures;
    std::vector<std::int64_t> FOffsets;
    std::function<std::optional<FakeAnswer>(const FakeRequest&)> FOther;
};

// Events as text lines, from any thread.
class EventLog {
public:
    void Add(const std::string& ALine)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FLines.push_back(ALine);
        FChanged.notify_all();
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FLines;
    }
    std::size_t Count(const std::string& ALine) const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return static_cast<std::size_t>(std::count(FLines.begin(), FLines.end(), ALine));
    }
    bool WaitFor(const std::string& ALine, std::chrono::milliseconds ATimeout = std::chrono::seconds(10)) const
    {
        std::unique_lock<std::mutex> lock(FLock);
        return FChanged.wait_for(lock, ATimeout,
                                 [&] { return std::find(FLines.begin(), FLines.end(), ALine) != FLines.end(); });
    }

private:
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::vector<std::string> FLines;
};

} // namespace rt
