// The built program as whole processes, on a demo folder (20 000 generated sales) and the fake Bot
// API server on loopback, with 50 authorised staff members.
//
// BM_ServiceProcess: `VarnelTelegram --service`: start-up time (from the spawn to its first
// getUpdates, i.e. ready to answer), then 50 staff each write 4 sale numbers and wait for the
// replies; the process's peak resident memory (VmHWM) is read before it is stopped with SIGTERM.
//
// BM_WindowedProcess: the windowed program under an X display (run it under xvfb-run): time to
// the network choice window, time to the console (connected, tables ready; the program chooses the
// only network by itself after about a second), then "Ativar" is clicked (xdotool), the same staff
// load runs, and the peak resident memory is read. Without a display it is skipped.
//
// The program is VARNEL_PROGRAM, or app/VarnelTelegram of this build folder.
#include "StaffLoad.h"

#include "uBaseDemo.h"
#include "uConexao.h"
#include "uOperatorMessages.h"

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
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kStaff = 50;
constexpr int kQueriesEach = 4;
const char* const kToken = "123456:BENCH-process-token";

struct Silent : IOperatorMessages {
    void ShowMessage(const QString&, TMessageKind) override {}
};

std::string ProgramPath()
{
    if (const char* path = std::getenv("VARNEL_PROGRAM"); path && *path)
        return path;
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "app" / "VarnelTelegram").string();
}

// A connection file with one embedded-engine network on data/, its databases, the token and the
// staff authorised.
struct Demo {
    QTemporaryDir Folder;
    std::vector<int> Numbers;

    Demo()
    {
        SetOperatorMessages(std::make_shared<Silent>());
        const QString data = Folder.filePath(QStringLiteral("data"));
        std::filesystem::create_directories(data.toStdString());
        BaseDemo::TOpcoes opcoes;
        opcoes.Vendas = 20000;
        BaseDemo::Gerar(data + QStringLiteral("/M5_Real.sqlite"), opcoes);
        BaseDemo::PrepararBaseBot(data, QString::fromLatin1(kToken));
        {
            auto conexao = TConexao::Conectar(QStringLiteral("sqlite:") + data, QString(), QString());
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

void BM_ServiceProcess(benchmark::State& state)
{
    Demo& demo = Demo::Get();
    std::vector<double> startup, peak, p50;
    for (auto _ : state) {
        FakeBotApi api;
        staffload::StaffBotApi staff(api);
        const auto spawned = staffload::Clock::now();
        Child child({ProgramPath(), "--service", "--connection-file", demo.ConnectionFile(), "--api-url", api.BaseUrl()},
                    demo.Log());
        staffload::Clock::time_point ready;
        if (!child.Running() || !staff.WaitForFirstPoll(std::chrono::seconds(30), ready)) {
            state.SkipWithError("the service did not start polling (see its log in the demo folder)");
            break;
        }
        startup.push_back(MsSince(spawned, ready));
        const auto load = staffload::RunStaff(staff, kStaff, kQueriesEach, demo.Numbers, 200);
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
}
BENCHMARK(BM_ServiceProcess)->Iterations(3)->Unit(benchmark::kMillisecond);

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
