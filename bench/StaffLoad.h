#pragma once
// Staff writing to the bot, for the load benchmarks: the fake Bot API server on loopback keeps
// pending updates and answers getUpdates like the Bot API (every update from the offset on, at most
// 100; a long poll with nothing pending is held until an update comes or its time-out passes), and each staff member writes a sale number, waits for the bot's reply in their chat,
// thinks a little and writes again. The latency of a query runs from the moment its update is
// pending at the Bot API to the moment the bot's sendMessage for that chat arrives there.
#include "FakeBotApi.h"

#include <dirent.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace staffload {

using Clock = std::chrono::steady_clock;

inline constexpr std::int64_t kFirstStaffId = 8100000001;
// The senders' fixed first name; the bot answers Markdown to it.
inline constexpr const char* kStaffName = "Equipe";

// An uncompressed JSON answer: the fake server compresses a body without a charset, which would
// add its own cost to every reply measured here.
inline FakeAnswer Json(const std::string& ABody)
{
    return FakeAnswer::Raw(200, "application/json; charset=utf-8", ABody);
}

class StaffBotApi {
public:
    explicit StaffBotApi(FakeBotApi& AApi) : FApi(AApi)
    {
        FApi.SetRecording(false);
        FApi.SetHandler([this](const FakeRequest& r) -> std::optional<FakeAnswer> { return Answer(r); });
    }
    ~StaffBotApi()
    {
        // Held polls end at once, and are gone before this object is.
        std::unique_lock<std::mutex> lock(FLock);
        FClosing = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return FHolding == 0; });
        lock.unlock();
        FApi.SetHandler(nullptr);
    }

    // Puts a private text message of the sender in the queue; returns when it became pending.
    Clock::time_point Write(std::int64_t AFrom, const std::string& AText)
    {
        std::lock_guard<std::mutex> lock(FLock);
        const std::int64_t update = FNextUpdate++;
        const std::int64_t message = FNextMessage++;
        const std::string id = std::to_string(AFrom);
        FPending.emplace(update, R"({"update_id":)" + std::to_string(update) + R"(,"message":{"message_id":)"
                                     + std::to_string(message) + R"(,"from":{"id":)" + id
                                     + R"(,"is_bot":false,"first_name":")" + kStaffName
                                     + R"(","language_code":"pt-br"},"chat":{"id":)" + id
                                     + R"(,"first_name":")" + kStaffName
                                     + R"(","type":"private"},"date":1710000000,"text":")" + AText + R"("}})");
        FChanged.notify_all();
        return Clock::now();
    }

    // Waits until the bot has sent its AReplies-th message to the chat; the time it arrived.
    bool WaitForReply(std::int64_t AChat, std::size_t AReplies, std::chrono::milliseconds ATimeout,
                      Clock::time_point& AArrived)
    {
        std::unique_lock<std::mutex> lock(FLock);
        const bool ok = FChanged.wait_for(lock, ATimeout, [&] { return FReplies[AChat].size() >= AReplies; });
        if (ok)
            AArrived = FReplies[AChat][AReplies - 1];
        return ok;
    }

    std::size_t TotalReplies() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        std::size_t total = 0;
        for (const auto& [chat, times] : FReplies)
            total += times.size();
        return total;
    }
    bool WaitForTotalReplies(std::size_t ACount, std::chrono::milliseconds ATimeout)
    {
        std::unique_lock<std::mutex> lock(FLock);
        return FChanged.wait_for(lock, ATimeout, [&] {
            std::size_t total = 0;
            for (const auto& [chat, times] : FReplies)
                total += times.size();
            return total >= ACount;
        });
    }
    // Waits for the first getUpdates; the time it arrived.
    bool WaitForFirstPoll(std::chrono::milliseconds ATimeout, Clock::time_point& AArrived)
    {
        std::unique_lock<std::mutex> lock(FLock);
        const bool ok = FChanged.wait_for(lock, ATimeout, [&] { return FPolls > 0; });
        if (ok)
            AArrived = FFirstPoll;
        return ok;
    }
    std::size_t Polls() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FPolls;
    }
    // The threads of this process that have answered a request (the fake server's).
    std::set<pid_t> ServerThreads() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FServerThreads;
    }

private:
    std::optional<FakeAnswer> Answer(const FakeRequest& ARequest)
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FServerThreads.insert(gettid());
        }
        if (ARequest.BotMethod == "getUpdates") {
            const std::string text = ARequest.Field("offset");
            const std::int64_t offset = text.empty() ? 0 : std::stoll(text);
            const std::string wait = ARequest.Field("timeout");
            std::unique_lock<std::mutex> lock(FLock);
            if (FPolls++ == 0)
                FFirstPoll = Clock::now();
            FChanged.notify_all();
            // Updates before the offset are confirmed: the Bot API forgets them.
            FPending.erase(FPending.begin(), FPending.lower_bound(offset));
            // A long poll is held until an update is pending or its time-out passes.
            if (FPending.empty() && !wait.empty() && std::stoi(wait) > 0) {
                ++FHolding;
                FChanged.wait_for(lock, std::chrono::seconds(std::stoi(wait)),
                                  [this] { return FClosing || !FPending.empty(); });
                --FHolding;
                FChanged.notify_all();
            }
            std::string body = R"({"ok":true,"result":[)";
            int count = 0;
            for (auto it = FPending.begin(); it != FPending.end() && count < 100; ++it, ++count)
                body += (count ? "," : "") + it->second;
            return Json(body + "]}");
        }
        if (ARequest.BotMethod == "sendMessage") {
            const std::string chat = ARequest.Field("chat_id");
            {
                std::lock_guard<std::mutex> lock(FLock);
                FReplies[chat.empty() ? 0 : std::stoll(chat)].push_back(Clock::now());
                FChanged.notify_all();
            }
            return Json(R"({"ok":true,"result":{"message_id":1,"date":1710000000,"chat":{"id":)"
                        + (chat.empty() ? std::string("0") : chat) + R"(,"type":"private"},"text":"ok"}})");
        }
        return Json(R"({"ok":true,"result":true})");
    }

    FakeBotApi& FApi;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::map<std::int64_t, std::string> FPending;
    std::map<std::int64_t, std::vector<Clock::time_point>> FReplies;
    std::int64_t FNextUpdate = 1;
    std::int64_t FNextMessage = 1;
    std::size_t FPolls = 0;
    Clock::time_point FFirstPoll;
    std::set<pid_t> FServerThreads;
    int FHolding = 0;
    bool FClosing = false;
};

// The threads of this process now.
inline std::set<pid_t> ProcessThreads()
{
    std::set<pid_t> threads;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                threads.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
        closedir(dir);
    }
    return threads;
}

// CPU seconds of one thread of this process (0 once it has ended).
inline double ThreadCpuSeconds(pid_t AThread)
{
    // The kernel's per-thread CPU clock of a thread id, as pthread_getcpuclockid makes it.
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(AThread) << 3) | 6);
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU time of the whole process under test, every thread of it (those that ended included),
// except the load's own threads: those of the fake Bot API server, and any other thread that
// existed before Start() apart from the calling (main) one.
class BotProcessCpu {
public:
    explicit BotProcessCpu(const StaffBotApi& AApi) : FApi(AApi) {}

    // Just before the bot starts.
    void Start()
    {
        FHarness = ProcessThreads();
        FHarness.erase(gettid());
        for (pid_t t : FApi.ServerThreads())
            FHarness.insert(t);
        FStartHarness.clear();
        for (pid_t t : FHarness)
            FStartHarness[t] = ThreadCpuSeconds(t);
        FStartProcess = ProcessSeconds();
    }
    // CPU seconds of the bot since Start.
    double Seconds() const
    {
        double harness = 0;
        std::set<pid_t> threads = FHarness;
        for (pid_t t : FApi.ServerThreads())
            threads.insert(t);
        for (pid_t t : threads) {
            const auto start = FStartHarness.find(t);
            harness += ThreadCpuSeconds(t) - (start == FStartHarness.end() ? 0 : start->second);
        }
        return ProcessSeconds() - FStartProcess - harness;
    }

private:
    static double ProcessSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }

    const StaffBotApi& FApi;
    std::set<pid_t> FHarness;
    std::map<pid_t, double> FStartHarness;
    double FStartProcess = 0;
};

struct LoadResult {
    std::vector<double> LatenciesMs; // answered queries
    std::size_t Lost = 0;            // queries without a reply within the time-out
};

// AStaff members each write AQueries sale numbers from ANumbers (in turn, from a per-member
// offset), waiting for each reply and then up to AThinkMs before the next.
inline LoadResult RunStaff(StaffBotApi& AApi, int AStaff, int AQueries, const std::vector<int>& ANumbers,
                           int AThinkMs, std::chrono::milliseconds ATimeout = std::chrono::seconds(30))
{
    LoadResult result;
    std::mutex lock;
    std::vector<std::thread> staff;
    for (int s = 0; s < AStaff; ++s) {
        staff.emplace_back([&, s] {
            const std::int64_t chat = kFirstStaffId + s;
            std::uint64_t draw = 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(s + 1);
            for (int q = 0; q < AQueries; ++q) {
                const int number = ANumbers[static_cast<std::size_t>(s * 7 + q) % ANumbers.size()];
                const auto written = AApi.Write(chat, std::to_string(number));
                Clock::time_point arrived;
                if (!AApi.WaitForReply(chat, static_cast<std::size_t>(q) + 1, ATimeout, arrived)) {
                    std::lock_guard<std::mutex> guard(lock);
                    result.Lost += static_cast<std::size_t>(AQueries - q);
                    return;
                }
                {
                    std::lock_guard<std::mutex> guard(lock);
                    result.LatenciesMs.push_back(std::chrono::duration<double, std::milli>(arrived - written).count());
                }
                draw ^= draw << 13;
                draw ^= draw >> 7;
                draw ^= draw << 17;
                if (AThinkMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(draw % static_cast<std::uint64_t>(AThinkMs)));
            }
        });
    }
    for (auto& t : staff)
        t.join();
    return result;
}

// Staff writing at a steady rate: query q (from 0) is written at AStart + q / APerSecond by staff
// member q % AStaff, who then waits for its reply; AQueries in all.
inline LoadResult RunStaffAtRate(StaffBotApi& AApi, int AStaff, int AQueries, double APerSecond,
                                 const std::vector<int>& ANumbers,
                                 std::chrono::milliseconds ATimeout = std::chrono::seconds(30))
{
    LoadResult result;
    std::mutex lock;
    std::vector<std::thread> staff;
    const auto start = Clock::now() + std::chrono::milliseconds(100);
    const auto gap = std::chrono::duration<double>(1.0 / APerSecond);
    for (int s = 0; s < AStaff; ++s) {
        staff.emplace_back([&, s] {
            const std::int64_t chat = kFirstStaffId + s;
            std::size_t replies = 0;
            for (int q = s; q < AQueries; q += AStaff) {
                std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(gap * q));
                const int number = ANumbers[static_cast<std::size_t>(q) % ANumbers.size()];
                const auto written = AApi.Write(chat, std::to_string(number));
                Clock::time_point arrived;
                const bool answered = AApi.WaitForReply(chat, ++replies, ATimeout, arrived);
                std::lock_guard<std::mutex> guard(lock);
                if (!answered)
                    ++result.Lost;
                else
                    result.LatenciesMs.push_back(std::chrono::duration<double, std::milli>(arrived - written).count());
            }
        });
    }
    for (auto& t : staff)
        t.join();
    return result;
}

// The APercent-th percentile (nearest rank) of the values; 0 for none.
inline double Percentile(std::vector<double> AValues, double APercent)
{
    if (AValues.empty())
        return 0;
    std::sort(AValues.begin(), AValues.end());
    const auto rank = static_cast<std::size_t>(APercent / 100.0 * static_cast<double>(AValues.size()) + 0.999999);
    return AValues[std::min(AValues.size(), std::max<std::size_t>(rank, 1)) - 1];
}

} // namespace staffload
