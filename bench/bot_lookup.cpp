// Answered sale queries through the bot logic: an authorised sender's number goes through the
// registration and authorisation checks, the request log, the sale and payment statements on the
// embedded demo database (100 000 generated sales) and the Markdown reply, sent over loopback to
// the fake Bot API server.
//
// Reported: queries per second (items_per_second, on wall time) and the CPU time per answered
// query of the thread running the bot logic (the CPU column; the fake server's threads are not
// counted). The log variants start with that many requests of the same sender still open in
// DV_Telegram_Solicitacao, for numbers never asked here: storing each answer has to find the
// sender's open request for its own number among them, through the log's index of open requests.
#include "BenchFakes.h"
#include "FakeBotApi.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Types.Impl.h"
#include "uBaseDemo.h"
#include "uBotLogica.h"
#include "uConexao.h"

#include <benchmark/benchmark.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using benchfakes::CountingConsole;

constexpr int kVendas = 100000;
constexpr std::int64_t kSender = 7001002003;

// One demo folder for the whole run: generating 100 000 sales takes seconds.
struct Demo {
    QTemporaryDir Folder;
    BaseDemo::TOpcoes Opcoes;

    Demo()
    {
        Opcoes.Vendas = kVendas;
        BaseDemo::Gerar(Folder.filePath(QStringLiteral("M5_Real.sqlite")), Opcoes);
        BaseDemo::PrepararBaseBot(Folder.path());
    }

    static Demo& Get()
    {
        static Demo demo;
        return demo;
    }
};

struct Setup {
    std::shared_ptr<TConexao> Conexao;
    FakeBotApi Api;
    std::shared_ptr<TcuHttpClientSysNet> Http = std::make_shared<TcuHttpClientSysNet>();
    TTelegramBot Bot;
    std::shared_ptr<CountingConsole> Console = std::make_shared<CountingConsole>();
    std::unique_ptr<TBotLogica> Logica;

    explicit Setup(int ALogRows)
    {
        Demo& demo = Demo::Get();
        Conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + demo.Folder.path(), QString(), QString());
        Conexao->Run(QStringLiteral("DELETE FROM DV_Telegram_IDS"));
        Conexao->Run(QStringLiteral("DELETE FROM DV_Telegram_Solicitacao"));
        Conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES (:Id, 'Bench', 1)"),
                      {{QStringLiteral(":Id"), QString::number(kSender)}}});
        Conexao->Database().transaction();
        for (int i = 0; i < ALogRows; ++i)
            Conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_Solicitacao (Sequencia, IdChat) VALUES (:Sequencia, :Id)"),
                          {{QStringLiteral(":Sequencia"), -1 - i}, {QStringLiteral(":Id"), QString::number(kSender)}}});
        Conexao->Database().commit();

        Api.SetRecording(false);
        Api.Always("sendMessage", FakeAnswer::Ok(R"({"message_id":1,"date":1710000000,)"
                                                 R"("chat":{"id":7001002003,"type":"private"},"text":"ok"})"));
        Bot.SetHttpCore(Http);
        Bot.SetUrlAPI(Api.UrlAPI());
        Bot.SetToken("123456:BENCH-token");
        Logica = std::make_unique<TBotLogica>(Conexao, &Bot, *Console);
    }
};

std::shared_ptr<ItdMessage> message(std::int64_t AMessageId, int ASequencia)
{
    const std::string json = R"({"message_id":)" + std::to_string(AMessageId) + R"(,"from":{"id":)"
                             + std::to_string(kSender) + R"(,"is_bot":false,"first_name":"Bench"},"chat":{"id":)"
                             + std::to_string(kSender) + R"(,"type":"private"},"date":1710000000,"text":")"
                             + std::to_string(ASequencia) + R"("})";
    return std::make_shared<TtdMessage>(json);
}

// AFound: numbers of existing sales of the searched branch; otherwise numbers beyond them.
void run(benchmark::State& state, bool AFound)
{
    Setup setup(int(state.range(0)));
    const int first = BaseDemo::kPrimeiraVendaGerada;
    const int last = BaseDemo::UltimaVendaGerada(BaseDemo::kFilialMatriz, Demo::Get().Opcoes);
    std::uint64_t sorteio = 88172645463325252ULL;
    std::int64_t messageId = 1;
    for (auto _ : state) {
        sorteio ^= sorteio << 13;
        sorteio ^= sorteio >> 7;
        sorteio ^= sorteio << 17;
        const int span = last - first + 1;
        const int sequencia = AFound ? first + int(sorteio % std::uint64_t(span)) : last + 1 + int(sorteio % 100000);
        setup.Logica->BotManagerMessage(nullptr, message(messageId++, sequencia));
    }
    state.SetItemsProcessed(state.iterations());
    if (setup.Console->Errors > 0 || setup.Console->Messages > 0)
        state.SkipWithError("the bot logic reported failures");
}

void BM_AnsweredQuery(benchmark::State& state)
{
    run(state, true);
}
BENCHMARK(BM_AnsweredQuery)->ArgName("log")->Arg(0)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_NotFoundQuery(benchmark::State& state)
{
    run(state, false);
}
BENCHMARK(BM_NotFoundQuery)->ArgName("log")->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
