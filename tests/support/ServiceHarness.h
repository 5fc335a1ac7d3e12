#pragma once
// The headless service as its users run it: the built program started with --service on a demo
// folder, its output lines collected while it runs, stopped with SIGTERM or killed with SIGKILL,
// and started again on the same folder.
//
//   harness::DemoFolder demo;                               // demo retail + bot databases, token kToken
//   FakeBotApi api;                                          // or a BotApiEmulator
//   harness::ServiceHarness service(demo, api.BaseUrl());
//   service.Start();
//   ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
//   demo.Authorise(424242);                                  // what an administrator does
//   ASSERT_TRUE(service.WaitForLine("Remetente: 424242"));
//   for (const harness::LoggedRequest& r : demo.WaitForAnsweredRequests(1)) ...
//   service.Kill();  service.Start();                        // kill -9, then a restart
//   EXPECT_EQ(service.Stop(), 0);                            // SIGTERM, waits, exit status
//
// Output lines are kept across restarts; the wait and count helpers look at the current run only
// unless told otherwise (AFromLine: an index into Lines(), e.g. a LineCount() taken earlier).
// ServiceFixture.h holds the fixture that sets all of it up.
#include "DemoFolder.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

#ifdef _WIN32
#include <csignal>
// Windows has no SIGKILL: the harness ends the process with TerminateProcess instead and reports
// the run's status as a kill -9's.
#ifndef SIGKILL
#define SIGKILL 9
#endif
#endif

namespace harness {

using namespace std::chrono_literals;

// The built program run as the service on a demo folder against a Bot API base address.
class ServiceHarness {
public:
    // AApiUrl: the --api-url base ("http://127.0.0.1:PORT"). AExtraArgs follow the usual ones;
    // AExtraEnv ("NAME=value") is added to the inherited environment; a bare "NAME" removes it.
    ServiceHarness(const DemoFolder& ADemo, std::string AApiUrl, std::vector<std::string> AExtraArgs = {},
                   std::vector<std::string> AExtraEnv = {});
    // Kills a service still running.
    ~ServiceHarness();
    ServiceHarness(const ServiceHarness&) = delete;
    ServiceHarness& operator=(const ServiceHarness&) = delete;

    // The next runs start VarnelTelegramService (the service alone) instead of
    // VarnelTelegram --service.
    void UseServiceProgram() { FServiceProgram = true; }
    // The next runs read this connection file instead of the demo folder's.
    void UseConnectionFile(std::string APath) { FConnectionFile = std::move(APath); }

    // Starts a new run (the previous one must have ended); throws when the program cannot start.
    void Start();
    // Stop() when running, then Start().
    void Restart();

    // SIGTERM, then waits for the end; the exit status (-signal when killed by one), or none when
    // it did not end in time (it is then killed).
    std::optional<int> Stop(std::chrono::milliseconds ATimeout = 20s);
    // SIGKILL, as kill -9, and waits for the end.
    void Kill();
    void Signal(int ASignal) const;
    // Waits for the current run to end; its exit status (-signal) or none on time-out.
    std::optional<int> Wait(std::chrono::milliseconds ATimeout = 20s);
    bool Running() const;
    pid_t Pid() const;
    // Exit status of the last run that ended (-signal when killed by one).
    std::optional<int> ExitStatus() const;
    int Runs() const; // how many times it was started

    // --- the output, one entry per line, over every run ("=== run N ===" marks each start).
    std::vector<std::string> Lines() const;
    std::string Output() const; // all lines joined with '\n', for failure messages
    std::size_t LineCount() const;
    // Index in Lines() of the current run's first line.
    std::size_t RunStart() const;
    // Lines of the current run (or from AFromLine) that contain APiece.
    std::vector<std::string> LinesWith(const std::string& APiece,
                                       std::optional<std::size_t> AFromLine = std::nullopt) const;
    std::size_t CountLines(const std::string& APiece, std::optional<std::size_t> AFromLine = std::nullopt) const;
    // Waits until a line containing APiece appears (current run, or from AFromLine).
    bool WaitForLine(const std::string& APiece, std::chrono::milliseconds ATimeout = 15s,
                     std::optional<std::size_t> AFromLine = std::nullopt) const;
    // Waits until ACount such lines have appeared.
    bool WaitForLines(const std::string& APiece, std::size_t ACount, std::chrono::milliseconds ATimeout = 15s,
                      std::optional<std::size_t> AFromLine = std::nullopt) const;
    // "Status: Serviço ativado" in the current run.
    bool WaitUntilActive(std::chrono::milliseconds ATimeout = 15s) const;

    const DemoFolder& Demo() const { return FDemo; }
    const std::string& ApiUrl() const { return FApiUrl; }

private:
    void ReadOutput(int AFd);
    bool Reap(bool ABlock);

    const DemoFolder& FDemo;
    std::string FApiUrl;
    std::vector<std::string> FExtraArgs;
    std::vector<std::string> FExtraEnv;
    bool FServiceProgram = false;
    std::string FConnectionFile;

    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::vector<std::string> FLines;
    std::size_t FRunStart = 0;
    pid_t FPid = -1;
#ifdef _WIN32
    void* FProcess = nullptr; // the run's process handle, closed once it has been waited for
    mutable bool FKilled = false;
#endif
    bool FRunning = false;
    std::optional<int> FExitStatus;
    int FRuns = 0;
    std::thread FReader;
};

} // namespace harness
