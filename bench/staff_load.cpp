// Fifty staff members writing to the bot at once, through the whole chain the program runs: the
// conversation manager polls the fake Bot API server on loopback over HTTP, dispatches each batch,
// and the bot logic answers every sale number on the embedded demo database (20 000 generated
// sales), sending its Markdown reply back over HTTP.
//
// BM_StaffReplyLatency: reply latency (from the update pending at the Bot API to the reply
// arriving there) as each of 50 staff members writes 10 numbers, waiting for every reply and
// thinking up to a second before the next. PollingInterval 1000 ms is the program's own setting,
// so the latency includes the wait for the next poll; 0 polls again at once and shows what the
// chain itself costs under the same load.
//
// BM_ReplyLatencyAtRate: 20 queries a second from the 50 staff (each writes every 2.5 s), 300 in
// all: reply latency p50/p99 with the program's polling (1000 ms pause, no long poll) and with
// --long-poll 25.
//
// BM_AnsweredQueryEndToEnd: 1000 numbers (50 staff x 20) pending before the bot starts, polled in
// batches of 100: the CPU time per answered query of the whole process under test, every thread
// of it (polling, watcher, main, and any the HTTP client starts), the fake Bot API server's threads
// not counted (process_cpu_us_per_query); the polling thread's share alone
// (polling_thread_cpu_us_per_query); and how fast the backlog is answered (replies_per_s). Rows:
// no pause and no long poll (the CPU fixture), the program's 1000 ms pause, and long polling 25 s
// with that pause.
#include "BenchFakes.h"
#include "StaffLoad.h"

#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Bot.Manager.h"
#include "uBaseDemo.h"
#include "uBotLogica.h"
#include "uConexao.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <memory>

namespace {

using benchfakes::CountingConsole;

constexpr int kStaff = 50;
constexpr int kVendas = 20000;

// One demo folder for the run, with the staff registered and authorised.
struct Demo {
    QTemporaryDir Folder;
    BaseDemo::TOpcoes Opcoes;
    std::vector<int> Numbers; // sale numbers of the searched branch: showcase and generated ones

    Demo()
    {
        Opcoes.Vendas = kVendas;
        BaseDemo::Gerar(Folder.filePath(QStringLiteral("M5_Real.sqlite")), Opcoes);
        BaseDemo::PrepararBaseBot(Folder.path());
        auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + Folder.path(), QString(), QString());
        for (int s = 0; s < kStaff; ++s)
            conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES (:Id, :Nome, 1)"),
                          {{QStringLiteral(":Id"), QString::number(staffload::kFirstStaffId + s)},
                           {QStringLiteral(":Nome"), QString::fromLatin1(staffload::kStaffName)}}});
        const int last = BaseDemo::UltimaVendaGerada(BaseDemo::kFilialMatriz, Opcoes);
        for (int n = BaseDemo::kVendaCompleta; n <= BaseDemo::kVendaSoNoCentro; ++n)
            Numbers.push_back(n);
        for (int i = 0; i < 500; ++i)
            Numbers.push_back(BaseDemo::kPrimeiraVendaGerada + (i * 7919) % (last - BaseDemo::kPrimeiraVendaGerada + 1));
    }

    static Demo& Get()
    {
        static Demo demo;
        return demo;
    }
};

// The console's components, as the program wires them, against the fake server.
struct Bot {
    FakeBotApi Api;
    staffload::StaffBotApi Staff{Api};
    std::shared_ptr<TConexao> Conexao;
    TTelegramBot Facade;
    std::shared_ptr<CountingConsole> Console = std::make_shared<CountingConsole>();
    std::unique_ptr<TBotLogica> Logica;
    TTelegramBotManager Manager;
    std::atomic<bool> HaveClock{false};
    clockid_t PollingClock{};

    explicit Bot(int APollingInterval, int ALongPoll = 0)
    {
        Conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + Demo::Get().Folder.path(), QString(), QString());
        Conexao->Run(QStringLiteral("DELETE FROM DV_Telegram_Solicitacao"));
        Facade.SetHttpCore(std::make_shared<TcuHttpClientSysNet>());
        Facade.SetUrlAPI(Api.UrlAPI());
        Facade.SetToken("123456:BENCH-token");
        Logica = std::make_unique<TBotLogica>(Conexao, &Facade, *Console);
        Manager.SetBot(&Facade);
        Manager.SetSimultaneos(5);
        Manager.SetTempoInatividade(2);
        Manager.SetPollingInterval(APollingInterval);
        Manager.SetLongPollTimeout(ALongPoll);
        Manager.OnStart = [this](TTelegramAbstractComponent*) {
            pthread_getcpuclockid(pthread_self(), &PollingClock);
            HaveClock = true;
        };
        Manager.OnMessage = [this](TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdMessage>& AMessage) {
            Logica->BotManagerMessage(ASender, AMessage);
        };
    }
    ~Bot() { Manager.Stop(); }

    // CPU seconds of the polling thread so far (it must still be running). With long polling the
    // getUpdates requests themselves run on a thread of their own, not counted here.
    double PollingCpu() const
    {
        timespec t{};
        if (!HaveClock || clock_gettime(PollingClock, &t) != 0)
            return 0;
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
};

void BM_StaffReplyLatency(benchmark::State& state)
{
    Demo& demo = Demo::Get();
    for (auto _ : state) {
        Bot bot(static_cast<int>(state.range(0)));
        bot.Manager.Start();
        const auto started = staffload::Clock::now();
        const auto load = staffload::RunStaff(bot.Staff, kStaff, 10, demo.Numbers, 1000);
        const double seconds = std::chrono::duration<double>(staffload::Clock::now() - started).count();
        const double cpu = bot.PollingCpu();
        bot.Manager.Stop();
        state.SetIterationTime(seconds);
        const double answered = static_cast<double>(load.LatenciesMs.size());
        state.counters["p50_ms"] = staffload::Percentile(load.LatenciesMs, 50);
        state.counters["p99_ms"] = staffload::Percentile(load.LatenciesMs, 99);
        state.counters["max_ms"] = staffload::Percentile(load.LatenciesMs, 100);
        state.counters["answered"] = answered;
        state.counters["lost"] = static_cast<double>(load.Lost);
        state.counters["polling_thread_cpu_us_per_query"] = answered > 0 ? cpu * 1e6 / answered : 0;
        if (load.Lost > 0 || bot.Console->Errors > 0 || bot.Console->Messages > 0)
            state.SkipWithError("queries were lost or the bot reported failures");
    }
}
BENCHMARK(BM_StaffReplyLatency)
    ->ArgName("interval_ms")
    ->Arg(1000)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReplyLatencyAtRate(benchmark::State& state)
{
    Demo& demo = Demo::Get();
    for (auto _ : state) {
        Bot bot(1000, static_cast<int>(state.range(0)));
        bot.Manager.Start();
        const auto started = staffload::Clock::now();
        const auto load = staffload::RunStaffAtRate(bot.Staff, kStaff, 300, 20.0, demo.Numbers);
        state.SetIterationTime(std::chrono::duration<double>(staffload::Clock::now() - started).count());
        bot.Manager.Stop();
        state.counters["p50_ms"] = staffload::Percentile(load.LatenciesMs, 50);
        state.counters["p99_ms"] = staffload::Percentile(load.LatenciesMs, 99);
        state.counters["max_ms"] = staffload::Percentile(load.LatenciesMs, 100);
        state.counters["answered"] = static_cast<double>(load.LatenciesMs.size());
        if (load.Lost > 0 || bot.Console->Errors > 0 || bot.Console->Messages > 0)
            state.SkipWithError("queries were lost or the bot reported failures");
    }
}
BENCHMARK(BM_ReplyLatencyAtRate)
    ->ArgName("long_poll_s")
    ->Arg(0)
    ->Arg(25)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_AnsweredQueryEndToEnd(benchmark::State& state)
{
    constexpr int kPerStaff = 20;
    constexpr std::size_t kQueries = kStaff * kPerStaff;
    Demo& demo = Demo::Get();
    std::vector<double> process, polling, rate, polls;
    for (auto _ : state) {
        Bot bot(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        for (int q = 0; q < kPerStaff; ++q)
            for (int s = 0; s < kStaff; ++s)
                bot.Staff.Write(staffload::kFirstStaffId + s,
                                std::to_string(demo.Numbers[static_cast<std::size_t>(s * kPerStaff + q) % demo.Numbers.size()]));
        staffload::BotProcessCpu cpu(bot.Staff);
        cpu.Start();
        const auto started = staffload::Clock::now();
        bot.Manager.Start();
        const bool all = bot.Staff.WaitForTotalReplies(kQueries, std::chrono::minutes(5));
        const double seconds = std::chrono::duration<double>(staffload::Clock::now() - started).count();
        polling.push_back(bot.PollingCpu() * 1e6 / kQueries);
        process.push_back(cpu.Seconds() * 1e6 / kQueries);
        rate.push_back(kQueries / seconds);
        polls.push_back(static_cast<double>(bot.Staff.Polls()));
        bot.Manager.Stop();
        state.SetIterationTime(seconds);
        if (!all || bot.Console->Errors > 0 || bot.Console->Messages > 0)
            state.SkipWithError("queries were lost or the bot reported failures");
    }
    // Medians of the iterations.
    state.counters["process_cpu_us_per_query"] = staffload::Percentile(process, 50);
    state.counters["polling_thread_cpu_us_per_query"] = staffload::Percentile(polling, 50);
    state.counters["replies_per_s"] = staffload::Percentile(rate, 50);
    state.counters["polls"] = staffload::Percentile(polls, 50);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kQueries));
}
BENCHMARK(BM_AnsweredQueryEndToEnd)
    ->ArgNames({"interval_ms", "long_poll_s"})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({1000, 25})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
