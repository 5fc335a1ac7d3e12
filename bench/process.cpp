// The built program as whole processes, on a demo folder (20 000 generated sales) and the fake Bot
// API server on loopback, with 50 authorised staff members.
//
// BM_ServiceProcess: `VarnelTelegram --service` (program 0) or `VarnelTelegramService` (program 1,
// linking no GUI library), with or without --long-poll: start-up time (from the spawn to its first
// getUpdates, i.e. ready to answer), then 50 staff each write 4 sale numbers and wait for the
// replies; the process's peak resident memory (VmHWM) is read before it is stopped with SIGTERM,
// and its CPU time (every thread) from the first poll to the last reply, per answered query.
//
// BM_ServiceBacklog: `VarnelTelegramService` started with 1000 messages waiting (50 staff x 20):
// how fast the backlog is answered from the first poll on (replies_per_s) and the whole process's
// CPU per answered query, with the program's polling and with --long-poll 25.
//
// BM_WindowedProcess: the windowed program under an X display (run it under xvfb-run): time to
// the network choice window, time to the console (connected, tables ready; the program chooses the
// only network by itself after about a second), then "Ativar" is clicked (xdotool), the same staff
// load runs, and the peak resident memory is read. Without a display it is skipped.
//
// The programs are VARNEL_PROGRAM and VARNEL_SERVICE_PROGRAM, or app/VarnelTelegram and
// app/VarnelTelegramService of this build folder.
#include "StaffLoad.h"

#include "uBaseDemo.h"
#include "uConexao.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {


constexpr int kStaff = 50;
constexpr int kQueriesEach = 4;
const char* const kToken = "123456:BENCH-process-token";

std::string ProgramPath(const char* AVariable = "VARNEL_PROGRAM", const char* AName = "VarnelTelegram")
{
    if (const char* path = std::getenv(AVariable); path && *path)
        return path;
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "app" / AName).string();
}

std::string ServicePath()
{
    return ProgramPath("VARNEL_SERVICE_PROGRAM", "VarnelTelegramService");
}

// A connection file with one embedded-engine network on data/, its databases, the token and the
// staff authorised.
struct Demo {
    QTemporaryDir Folder;
    std::vector<int> Numbers;

    Demo()
    {
        const QString data = Folder.filePath(QStringLiteral("data"));
        std::filesystem::create_directories(data.toStdString());
        BaseDemo::TOpcoes opcoes;
        opcoes.Vendas = 20000;
        BaseDemo::Gerar(data + QStringLiteral("/M5_Real.sqlite"), opcoes);
        BaseDemo::PrepararBaseBot(data, QString::fromLatin1(kToken));
        {
            auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + data, QString(), QString());
            for (int s = 0; s < kStaff; ++s)
                conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES (:Id, 'Equipe', 1)"),
                              {{QStringLiteral(":Id"), QString::number(staffload::kFirstStaffId + s)}}});
        }
        std::ofstream(ConnectionFile()) << "<CONEXAO>\n<Tipo>SQLITE</Tipo>\n<Servidor>sqlite:data</Servidor>\n"
                                           "<Usuario></Usuario>\n<Senha></Senha>\n<Descricao>Loja Demo</Descricao>\n"
                                           "</CONEXAO>\n";
        const int last = BaseDemo::UltimaVendaGerada(BaseDemo::kFilialMatriz, opcoes);
        for (int i = 0; i < 200; ++i)
            Numbers.push_back(BaseDemo::kPrimeiraVendaGerada + (i * 7919) % (last - BaseDemo::kPrimeiraVendaGerada + 1));
    }

    // Every run's fake Bot API numbers its updates from 1: the offset the last run stored must not
    // make this one skip them.
    void ForgetOffset() const
    {
        try {
            auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + Folder.filePath(QStringLiteral("data")),
                                              QString(), QString());
            conexao->Run(QStringLiteral("DELETE FROM DV_Telegram_Estado"));
        } catch (const std::exception&) {
            // No stored offset yet.
        }
    }

    std::string ConnectionFile() const { return Folder.filePath(QStringLiteral("ArqID5.txt")).toStdString(); }
    std::string Log() const { return Folder.filePath(QStringLiteral("program.log")).toStdString(); }

    static Demo& Get()
    {
        static Demo demo;
        return demo;
    }
};

// A child process with its output in a file; killed if still running when destroyed.
class Child {
public:
    Child(const std::vector<std::string>& AArgs, const std::string& ALog)
    {
        std::vector<char*> argv;
        for (const auto& a : AArgs)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, ALog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }

    bool Running() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }

    // Peak resident memory so far, in MiB (VmHWM); 0 when it cannot be read.
    double PeakRssMiB() const
    {
        std::ifstream status("/proc/" + std::to_string(FPid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stod(line.substr(6)) / 1024.0;
        return 0;
    }

    // CPU seconds of every thread of the process so far (user and system); 0 when unreadable.
    double CpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(FPid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto end = text.rfind(')');
        if (end == std::string::npos)
            return 0;
        std::istringstream fields(text.substr(end + 2));
        std::string field;
        double ticks = 0;
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks += std::stod(field);
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // SIGTERM, then SIGKILL after five seconds; the exit status (-signal when killed).
    int Stop()
    {
        if (FPid <= 0)
            return FStatus;
        kill(FPid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500; ++i) {
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            usleep(10000);
        }
        kill(FPid, SIGKILL);
        waitpid(FPid, &status, 0);
        FPid = -1;
        return FStatus = -SIGKILL;
    }

private:
    pid_t FPid = -1;
    int FStatus = 0;
};

double MsSince(staffload::Clock::time_point AStart, staffload::Clock::time_point AEnd)
{
    return std::chrono::duration<double, std::milli>(AEnd - AStart).count();
}

std::string Run(const std::string& ACommand)
{
    std::string out;
    if (FILE* pipe = popen(ACommand.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The first visible window whose title matches the pattern, waiting up to ATimeout; "" if none.
std::string WaitForWindow(const std::string& APattern, std::chrono::milliseconds ATimeout)
{
    const auto end = staffload::Clock::now() + ATimeout;
    while (staffload::Clock::now() < end) {
        const std::string ids = Run("xdotool search --onlyvisible --name '" + APattern + "' 2>/dev/null");
        if (!ids.empty())
            return ids.substr(0, ids.find('\n'));
        usleep(5000);
    }
    return {};
}

double Median(std::vector<double> AValues)
{
    return staffload::Percentile(std::move(AValues), 50);
}

// The service's command line: program 0 is VarnelTelegram --service, 1 VarnelTelegramService.
std::vector<std::string> ServiceCommand(int AProgram, int ALongPoll, const Demo& ADemo, const FakeBotApi& AApi)
{
    std::vector<std::string> args;
    if (AProgram == 0)
        args = {ProgramPath(), "--service"};
    else
        args = {ServicePath()};
    for (const std::string& a : {std::string("--connection-file"), ADemo.ConnectionFile(), std::string("--api-url"),
                                 AApi.BaseUrl()})
        args.push_back(a);
    if (ALongPoll > 0) {
        args.push_back("--long-poll");
        args.push_back(std::to_string(ALongPoll));
    }
    return args;
}

void BM_ServiceProcess(benchmark::State& state)
{
    Demo& demo = Demo::Get();
    std::vector<double> startup, peak, p50, cpu;
    for (auto _ : state) {
        demo.ForgetOffset();
        FakeBotApi api;
        staffload::StaffBotApi staff(api);
        const auto spawned = staffload::Clock::now();
        Child child(ServiceCommand(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), demo, api),
                    demo.Log());
        staffload::Clock::time_point ready;
        if (!child.Running() || !staff.WaitForFirstPoll(std::chrono::seconds(30), ready)) {
            state.SkipWithError("the service did not start polling (see its log in the demo folder)");
            break;
        }
        startup.push_back(MsSince(spawned, ready));
        const double cpuAtStart = child.CpuSeconds();
        const auto load = staffload::RunStaff(staff, kStaff, kQueriesEach, demo.Numbers, 200);
        cpu.push_back(load.LatenciesMs.empty() ? 0 : (child.CpuSeconds() - cpuAtStart) * 1e6 / load.LatenciesMs.size());
        peak.push_back(child.PeakRssMiB());
        p50.push_back(staffload::Percentile(load.LatenciesMs, 50));
        const int status = child.Stop();
        if (load.Lost > 0 || status != 0) {
            state.SkipWithError("queries were lost or the service did not stop cleanly");
            break;
        }
    }
    state.counters["startup_ms"] = Median(startup);
    state.counters["peak_rss_MiB"] = peak.empty() ? 0 : *std::max_element(peak.begin(), peak.end());
    state.counters["reply_p50_ms"] = Median(p50);
    state.counters["process_cpu_us_per_query"] = Median(cpu);
}
BENCHMARK(BM_ServiceProcess)
    ->ArgNames({"program", "long_poll_s"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 25})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_ServiceBacklog(benchmark::State& state)
{
    constexpr int kEach = 20;
    constexpr std::size_t kQueries = kStaff * kEach;
    Demo& demo = Demo::Get();
    std::vector<double> rate, cpu, peak, polls;
    for (auto _ : state) {
        demo.ForgetOffset();
        FakeBotApi api;
        staffload::StaffBotApi staff(api);
        for (int q = 0; q < kEach; ++q)
            for (int s = 0; s < kStaff; ++s)
                staff.Write(staffload::kFirstStaffId + s,
                            std::to_string(demo.Numbers[static_cast<std::size_t>(s * kEach + q) % demo.Numbers.size()]));
        Child child(ServiceCommand(1, static_cast<int>(state.range(0)), demo, api), demo.Log());
        staffload::Clock::time_point ready;
        if (!child.Running() || !staff.WaitForFirstPoll(std::chrono::seconds(30), ready)) {
            state.SkipWithError("the service did not start polling (see its log in the demo folder)");
            break;
        }
        const double cpuAtStart = child.CpuSeconds();
        const bool all = staff.WaitForTotalReplies(kQueries, std::chrono::minutes(3));
        const double seconds = MsSince(ready, staffload::Clock::now()) / 1000.0;
        rate.push_back(kQueries / seconds);
        polls.push_back(static_cast<double>(staff.Polls()));
        cpu.push_back((child.CpuSeconds() - cpuAtStart) * 1e6 / kQueries);
        peak.push_back(child.PeakRssMiB());
        const int status = child.Stop();
        if (!all || status != 0) {
            state.SkipWithError("queries were lost or the service did not stop cleanly");
            break;
        }
    }
    state.counters["replies_per_s"] = Median(rate);
    state.counters["polls"] = Median(polls);
    state.counters["process_cpu_us_per_query"] = Median(cpu);
    state.counters["peak_rss_MiB"] = peak.empty() ? 0 : *std::max_element(peak.begin(), peak.end());
}
BENCHMARK(BM_ServiceBacklog)->ArgName("long_poll_s")->Arg(0)->Arg(25)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WindowedProcess(benchmark::State& state)
{
    if (!std::getenv("DISPLAY") || Run("command -v xdotool").empty()) {
        state.SkipWithError("needs an X display and xdotool: run under xvfb-run");
        for (auto _ : state) {
        }
        return;
    }
    Demo& demo = Demo::Get();
    std::vector<double> firstWindow, console, peak;
    for (auto _ : state) {
        demo.ForgetOffset();
        FakeBotApi api;
        staffload::StaffBotApi staff(api);
        const auto spawned = staffload::Clock::now();
        Child child({ProgramPath(), "--connection-file", demo.ConnectionFile(), "--api-url", api.BaseUrl()}, demo.Log());
        const std::string choice = WaitForWindow("^Varnel Telegram$", std::chrono::seconds(30));
        const auto choiceShown = staffload::Clock::now();
        const std::string window = WaitForWindow("^Varnel Telegram 1\\.0\\.0\\.16$", std::chrono::seconds(30));
        const auto consoleShown = staffload::Clock::now();
        if (choice.empty() || window.empty()) {
            state.SkipWithError("the windows did not appear");
            break;
        }
        firstWindow.push_back(MsSince(spawned, choiceShown));
        console.push_back(MsSince(spawned, consoleShown));
        // "Ativar" (117, 135, 97 x 25 on the console).
        Run("xdotool mousemove --window " + window + " 165 147 click 1");
        staffload::Clock::time_point polled;
        if (!staff.WaitForFirstPoll(std::chrono::seconds(20), polled)) {
            state.SkipWithError("the console did not start polling after Ativar");
            break;
        }
        const auto load = staffload::RunStaff(staff, kStaff, kQueriesEach, demo.Numbers, 200);
        peak.push_back(child.PeakRssMiB());
        child.Stop();
        if (load.Lost > 0) {
            state.SkipWithError("queries were lost");
            break;
        }
    }
    state.counters["first_window_ms"] = Median(firstWindow);
    state.counters["console_ready_ms"] = Median(console);
    state.counters["peak_rss_MiB"] = peak.empty() ? 0 : *std::max_element(peak.begin(), peak.end());
}
BENCHMARK(BM_WindowedProcess)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
