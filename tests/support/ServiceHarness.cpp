/*
 * Runs the service as a child process with stdout and stderr piped, collects its output lines on a
 * reader thread, and lets tests signal, stop, wait for and inspect it. Start builds the arguments
 * and environment, spawns the program (CreateProcessA on Windows, posix_spawn elsewhere), and
 * hands the pipe's read end to FReader. ReadOutput appends each complete line under FLock and
 * notifies FChanged; at end of output it waits for the process, stores its exit status and clears
 * FRunning. Lines pile up across runs, each run opened by a marker line; FRunStart indexes the
 * line after it, and line queries start there unless given AFromLine.
 */
#include "ServiceHarness.h"

#include "DemoFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#ifdef _WIN32
#include <cstdlib>
#include <io.h>
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

#if !defined(VARNEL_PROGRAM) || !defined(VARNEL_SERVICE_PROGRAM)
#error "VARNEL_PROGRAM and VARNEL_SERVICE_PROGRAM must name the built VarnelTelegram and VarnelTelegramService"
#endif

namespace harness {

namespace {

// The inherited environment, with the extra entries replacing those of the same name (an entry
// without "=" only removes its name).
std::vector<std::string> Environment(const std::vector<std::string>& AExtraEnv)
{
#ifdef _WIN32
    char** const inherited = _environ;
#else
    char** const inherited = environ;
#endif
    // Inherited entries keep their order and extras with "=" go last; e.g. inherited PATH=/bin and
    // HOME=/h with extras {"HOME=/x", "PATH"} give just {"HOME=/x"}: both names match an extra and
    // are dropped, and "PATH" has no "=" so it is not appended.
    std::vector<std::string> env;
    for (char** e = inherited; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& extra : AExtraEnv)
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    std::copy_if(AExtraEnv.begin(), AExtraEnv.end(), std::back_inserter(env),
                 [](const std::string& AExtra) { return AExtra.find('=') != std::string::npos; });
    return env;
}

#ifdef _WIN32
// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& AArg)
{
    // Plain arguments pass unchanged; an empty one becomes "".
    if (!AArg.empty() && AArg.find_first_of(" \t\"") == std::string::npos)
        return AArg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : AArg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote or at the end: my\"x becomes "my\\\"x" (two for
        // the backslash, one for the quote), and a trailing one, as in my dir\, is doubled to "my
        // dir\\" so it cannot escape the closing quote.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + '"';
}
#endif

} // namespace

// -------------------------------------------------------------------------------- ServiceHarness

ServiceHarness::ServiceHarness(const DemoFolder& ADemo, std::string AApiUrl, std::vector<std::string> AExtraArgs,
                               std::vector<std::string> AExtraEnv)
    : FDemo(ADemo), FApiUrl(std::move(AApiUrl)), FExtraArgs(std::move(AExtraArgs)), FExtraEnv(std::move(AExtraEnv))
{
}

ServiceHarness::~ServiceHarness()
{
    // Kill waits until ReadOutput has cleared FRunning, so the join below does not wait on a live
    // process.
    if (Running())
        Kill();
    if (FReader.joinable())
        FReader.join();
}

void ServiceHarness::Start()
{
    if (Running())
        throw std::logic_error("the service is still running");
    // The previous run's reader is joined first, since assigning to a std::thread that is still
    // joinable calls std::terminate.
    if (FReader.joinable())
        FReader.join();

    // With the main program, --service selects service mode; the dedicated service program needs
    // no such flag.
    const char* program = FServiceProgram ? VARNEL_SERVICE_PROGRAM : VARNEL_PROGRAM;
    std::vector<std::string> args{program};
    if (!FServiceProgram)
        args.push_back("--service");
    // FConnectionFile, when set, takes the place of the demo folder's connection file.
    args.insert(args.end(), {"--connection-file", FConnectionFile.empty() ? FDemo.ConnectionFile() : FConnectionFile,
                             "--api-url", FApiUrl});
    args.insert(args.end(), FExtraArgs.begin(), FExtraArgs.end());
    const std::vector<std::string> env = Environment(FExtraEnv);

#ifdef _WIN32
    std::string commandLine;
    for (const std::string& a : args)
        commandLine += (commandLine.empty() ? "" : " ") + Quoted(a);
    std::string envBlock;
    // Each entry ends with a NUL and the block with one more, the layout CreateProcessA expects
    // for an environment block.
    for (const std::string& e : env)
        envBlock.append(e).push_back('\0');
    envBlock.push_back('\0');

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        throw std::runtime_error("CreatePipe() failed");
    // Only the write end and NUL are passed on; the read end stays with this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    // A process group of its own, so that Stop's Ctrl+Break reaches the service alone.
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                        envBlock.data(), nullptr, &startup, &process);
    // Read at once, since the CloseHandle calls below can overwrite the last error.
    const DWORD error = GetLastError();
    // Closed here so that once the child and whatever it handed the handle to have exited, no
    // write end is left and ReadOutput's read returns end of output.
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        throw std::runtime_error(std::string("cannot start ") + program + ": error " + std::to_string(error));
    }
    CloseHandle(process.hThread);
    // Turned into a C runtime descriptor so ReadOutput's read and close work the same on both
    // platforms; closing the descriptor closes the handle too.
    const int readFd = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY);
    const pid_t pid = pid_t(process.dwProcessId);
    FProcess = process.hProcess;
    FKilled = false;
#else
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn wants char* arrays; a copy of env gives mutable strings to point into.
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (std::string& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 actions below give it the write
    // end only as stdout and stderr, which stay open across exec.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2() failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn does not search PATH and reports failure as its return value, not through errno,
    // hence strerror(rc).
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or reads would never hit end of output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error(std::string("cannot start ") + program + ": " + std::strerror(rc));
    }
    const int readFd = fds[0];
#endif

    {
        std::lock_guard guard(FLock);
        ++FRuns;
        FLines.push_back("=== run " + std::to_string(FRuns) + " ===");
        // FRunStart points just past the marker: with no earlier lines, the marker sits at 0 and
        // FRunStart is 1.
        FRunStart = FLines.size();
        FPid = pid;
        FRunning = true;
        FExitStatus.reset();
    }
    // Started last, after the state above is set; the destructor and the next Start join it.
    FReader = std::thread([this, readFd] { ReadOutput(readFd); });
}

void ServiceHarness::ReadOutput(int AFd)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        // read returns 0 once every write end is closed; EINTR is retried.
        const ssize_t n = read(AFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, std::size_t(n));
        std::size_t end;
        // Only whole lines go into FLines; a partial line waits in pending, and a "\r" before the
        // "\n" stays in the line.
        while ((end = pending.find('\n')) != std::string::npos) {
            std::lock_guard guard(FLock);
            FLines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            FChanged.notify_all();
        }
    }
    close(AFd);

    pid_t pid;
    {
        std::lock_guard guard(FLock);
        // Text after the last newline still becomes a final line.
        if (!pending.empty())
            FLines.push_back(pending);
        pid = FPid;
    }
#ifdef _WIN32
    // The handle keeps the process id from being handed on until it is closed, after FRunning.
    WaitForSingleObject(FProcess, INFINITE);
    std::lock_guard guard(FLock);
    DWORD code = 0;
    GetExitCodeProcess(FProcess, &code);
    CloseHandle(FProcess);
    FProcess = nullptr;
    FExitStatus = FKilled ? -SIGKILL : int(code);
    (void)pid;
#else
    // Waited for without reaping first: until FRunning is false, Signal may still use the pid,
    // which must not have been handed to another process by then.
    siginfo_t info{};
    // Waits for exit without reaping, so the pid stays reserved while FRunning is still true;
    // EINTR is retried.
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    // The lock is taken before waitpid reaps, so Signal, which holds it and checks FRunning, can
    // never act on a pid reaped and handed to another process.
    std::lock_guard guard(FLock);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit gives its code, death by a signal the negated signal number (SIGTERM 15 gives
    // -15), anything else -1.
    FExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
#endif
    // Cleared under the same lock as FExitStatus, so a waiter woken here always sees the status.
    FRunning = false;
    FChanged.notify_all();
}

void ServiceHarness::Restart()
{
    // Stop falls back to Kill, so the service is no longer running when Start checks.
    if (Running())
        Stop();
    Start();
}

void ServiceHarness::Signal(int ASignal) const
{
    std::lock_guard guard(FLock);
    // Does nothing when not running; the lock is held across the call so ReadOutput cannot reap
    // the pid meanwhile.
    if (!FRunning || FPid <= 0)
        return;
#ifdef _WIN32
    // SIGKILL ends the process at once; any other signal is the console's Ctrl+Break, which the
    // service takes as SIGTERM.
    if (ASignal == SIGKILL) {
        FKilled = true;
        TerminateProcess(FProcess, 1);
    } else {
        // The group id is the child's pid because CREATE_NEW_PROCESS_GROUP made it the root of its
        // own group.
        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, DWORD(FPid));
    }
#else
    ::kill(FPid, ASignal);
#endif
}

std::optional<int> ServiceHarness::Wait(std::chrono::milliseconds ATimeout)
{
    std::unique_lock guard(FLock);
    // Returns at once when nothing runs; nullopt means the time ran out, not that no status
    // exists.
    if (!FChanged.wait_for(guard, ATimeout, [this] { return !FRunning; }))
        return std::nullopt;
    return FExitStatus;
}

std::optional<int> ServiceHarness::Stop(std::chrono::milliseconds ATimeout)
{
    // After a time-out the process is killed, yet Stop still returns nullopt; the status of the
    // kill is in ExitStatus.
    Signal(SIGTERM);
    auto status = Wait(ATimeout);
    if (!status)
        Kill();
    return status;
}

void ServiceHarness::Kill()
{
    Signal(SIGKILL);
    // An hour stands for waiting until ReadOutput has recorded the exit.
    Wait(std::chrono::hours(1));
}

bool ServiceHarness::Running() const
{
    std::lock_guard guard(FLock);
    return FRunning;
}

pid_t ServiceHarness::Pid() const
{
    std::lock_guard guard(FLock);
    return FPid;
}

std::optional<int> ServiceHarness::ExitStatus() const
{
    std::lock_guard guard(FLock);
    return FExitStatus;
}

int ServiceHarness::Runs() const
{
    std::lock_guard guard(FLock);
    return FRuns;
}

std::vector<std::string> ServiceHarness::Lines() const
{
    std::lock_guard guard(FLock);
    return FLines;
}

std::string ServiceHarness::Output() const
{
    std::lock_guard guard(FLock);
    std::string text;
    // Joins every run's lines, markers included.
    for (const std::string& line : FLines)
        text += line + '\n';
    return text;
}

std::size_t ServiceHarness::LineCount() const
{
    std::lock_guard guard(FLock);
    return FLines.size();
}

std::size_t ServiceHarness::RunStart() const
{
    std::lock_guard guard(FLock);
    return FRunStart;
}

std::vector<std::string> ServiceHarness::LinesWith(const std::string& APiece, std::optional<std::size_t> AFromLine) const
{
    std::lock_guard guard(FLock);
    std::vector<std::string> found;
    // Without AFromLine, only the current run's lines are searched.
    for (std::size_t i = AFromLine.value_or(FRunStart); i < FLines.size(); ++i)
        if (FLines[i].find(APiece) != std::string::npos)
            found.push_back(FLines[i]);
    return found;
}

std::size_t ServiceHarness::CountLines(const std::string& APiece, std::optional<std::size_t> AFromLine) const
{
    return LinesWith(APiece, AFromLine).size();
}

bool ServiceHarness::WaitForLine(const std::string& APiece, std::chrono::milliseconds ATimeout,
                                 std::optional<std::size_t> AFromLine) const
{
    return WaitForLines(APiece, 1, ATimeout, AFromLine);
}

bool ServiceHarness::WaitForLines(const std::string& APiece, std::size_t ACount, std::chrono::milliseconds ATimeout,
                                  std::optional<std::size_t> AFromLine) const
{
    std::unique_lock guard(FLock);
    // The predicate is checked before any sleep and rescans from the start on every notify, so
    // lines already there answer at once.
    return FChanged.wait_for(guard, ATimeout, [&] {
        std::size_t count = 0;
        for (std::size_t i = AFromLine.value_or(FRunStart); i < FLines.size(); ++i)
            if (FLines[i].find(APiece) != std::string::npos)
                ++count;
        return count >= ACount;
    });
}

bool ServiceHarness::WaitUntilActive(std::chrono::milliseconds ATimeout) const
{
    // Looks for a line holding this status text, counted from the current run's start.
    return WaitForLine("Status: Serviço ativado", ATimeout);
}

} // namespace harness
