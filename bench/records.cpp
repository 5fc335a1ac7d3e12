// Reading a getUpdates reply of 100 message updates the way the bot does: parse the reply once,
// make one update record per element of "result", and read the update kind, the sender's id, the
// chat type, the text and the entities of each message.
#include "TTelegram.Types.Impl.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string getUpdatesReply(int count)
{
    std::string text = R"({"ok":true,"result":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ',';
        const std::string id = std::to_string(1000 + i);
        text += R"({"update_id":)" + std::to_string(880000000 + i) + R"(,"message":{"message_id":)" + id
                + R"(,"from":{"id":)" + std::to_string(5000000000LL + i)
                + R"(,"is_bot":false,"first_name":"José","last_name":"da Silva","username":"jose)" + id
                + R"(","language_code":"pt-br"},"chat":{"id":)" + std::to_string(5000000000LL + i)
                + R"(,"first_name":"José","last_name":"da Silva","username":"jose)" + id
                + R"(","type":"private"},"date":1700000000,"text":"/sequencia )" + id
                + R"(","entities":[{"offset":0,"length":10,"type":"bot_command"}]}})";
    }
    text += "]}";
    return text;
}

// Reads what the bot reads of one update; answers something so nothing is optimised away.
std::int64_t readUpdate(const ItdUpdate& update)
{
    std::int64_t sum = static_cast<std::int64_t>(update.Type());
    const auto message = update.Message();
    if (!message)
        return sum;
    if (const auto from = message->From())
        sum += from->ID();
    if (const auto chat = message->Chat())
        sum += static_cast<std::int64_t>(chat->TypeChat());
    sum += static_cast<std::int64_t>(message->Text().size());
    for (const auto& entity : message->Entities())
        sum += static_cast<std::int64_t>(entity->TypeMessage()) + entity->Offset() + entity->Length();
    return sum;
}

std::vector<std::shared_ptr<ItdUpdate>> parseReply(const std::string& reply)
{
    const TBaseJson envelope(reply);
    const auto result = envelope.HasJson() ? envelope.Json() : nullptr;
    const auto it = result ? result->find("result") : TJson::const_iterator{};
    if (!result || it == result->end())
        return {};
    return TBaseJson::ArrayFromNode<ItdUpdate>(TBaseJsonClass::Of<TtdUpdate>(), TJsonNode(result, &*it));
}

constexpr int kUpdates = 100;

void BM_GetUpdatesParseAndRead(benchmark::State& state)
{
    const std::string reply = getUpdatesReply(kUpdates);
    for (auto _ : state) {
        const auto updates = parseReply(reply);
        std::int64_t sum = 0;
        for (const auto& update : updates)
            sum += readUpdate(*update);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
    state.counters["time_per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kUpdates),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_GetUpdatesParseAndRead)->Unit(benchmark::kMicrosecond);

// The reads alone, on records already made: the cost of the getters without the parse.
void BM_ReadParsedUpdates(benchmark::State& state)
{
    const auto updates = parseReply(getUpdatesReply(kUpdates));
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const auto& update : updates)
            sum += readUpdate(*update);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_ReadParsedUpdates)->Unit(benchmark::kMicrosecond);

// For comparison: every record getter writing its sub-object back to text and parsing it again.
void BM_ReadByReparsingEachRecord(benchmark::State& state)
{
    const auto updates = parseReply(getUpdatesReply(kUpdates));
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const auto& update : updates) {
            const TtdUpdate reparsed(dynamic_cast<const TBaseJson&>(*update).AsJson());
            const auto message = reparsed.Message();
            const TtdMessage text(dynamic_cast<const TBaseJson&>(*message).AsJson());
            sum += TtdUser(dynamic_cast<const TBaseJson&>(*text.From()).AsJson()).ID();
            sum += static_cast<std::int64_t>(TtdChat(dynamic_cast<const TBaseJson&>(*text.Chat()).AsJson()).TypeChat());
            sum += static_cast<std::int64_t>(text.Text().size());
            for (const auto& entity : text.Entities())
                sum += TtdMessageEntity(dynamic_cast<const TBaseJson&>(*entity).AsJson()).Length();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_ReadByReparsingEachRecord)->Unit(benchmark::kMicrosecond);

} // namespace
