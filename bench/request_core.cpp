// sendMessage through the request core against the fake Bot API server on loopback: one client
// reusing its connection (keep-alive) versus a new client, and so a new connection, per request.
#include "FakeBotApi.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Core.h"

#include <benchmark/benchmark.h>

namespace {

const char* kReply =
    R"({"message_id":4711,"from":{"id":5000000001,"is_bot":true,"first_name":"Varnel","username":"varnel_bot"},)"
    R"("chat":{"id":123456789,"first_name":"Ana","type":"private"},"date":1650000000,)"
    R"("text":"Venda 12345: R$ 1.234,56, entrega em 20/04/2022"})";

struct Setup {
    FakeBotApi api;
    TtdCoreApi request;

    Setup()
    {
        api.SetRecording(false);
        // With a charset the fake server leaves the body uncompressed: its brotli at top quality
        // costs about a millisecond per reply and would hide what is measured here.
        api.Always("sendMessage", FakeAnswer::Raw(200, "application/json; charset=utf-8",
                                                  std::string(R"({"ok":true,"result":)") + kReply + "}"));
        request.SetUrlAPI(api.UrlAPI());
        request.SetToken("123456:BENCH-token");
        request.SetDataExtractor(TtdStandardHooks::ResponseReader(nullptr));
    }

    void SendMessage(benchmark::State& state)
    {
        const std::string result = request.SetMethod("sendMessage")
                                       .AddParameter("chat_id", TtdUserLink(std::int64_t{123456789}), TtdUserLink(), true)
                                       .AddParameter("text", "*Venda 12345*\nValor: R$ 1.234,56", "", true)
                                       .AddParameter("parse_mode", "Markdown", "", false)
                                       .Execute();
        if (result.empty())
            state.SkipWithError("sendMessage failed");
        benchmark::DoNotOptimize(result);
    }
};

void BM_SendMessage_ReusedConnection(benchmark::State& state)
{
    Setup setup;
    setup.request.SetHttpCore(std::make_shared<TcuHttpClientSysNet>());
    for (auto _ : state)
        setup.SendMessage(state);
    state.SetItemsProcessed(state.iterations());
    state.counters["client_ports"] = static_cast<double>(setup.api.ConnectionCount());
}

void BM_SendMessage_NewConnectionEachTime(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        setup.request.SetHttpCore(std::make_shared<TcuHttpClientSysNet>());
        setup.SendMessage(state);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["client_ports"] = static_cast<double>(setup.api.ConnectionCount());
}

} // namespace

BENCHMARK(BM_SendMessage_ReusedConnection)->UseRealTime();
BENCHMARK(BM_SendMessage_NewConnectionEachTime)->UseRealTime();
