#pragma once
// What the benchmarks put in place of the operator: the database layer's messages dropped, and a
// console that counts what the bot logic would report (a run with reports is not measuring
// answers).
#include "uBotConsole.h"
#include "uOperatorMessages.h"

#include <atomic>

namespace benchfakes {

struct Silent : IOperatorMessages {
    void ShowMessage(const QString&, TMessageKind) override {}
};

struct CountingConsole : IBotConsole {
    void ShowSender(const QString&) override {}
    void SetErrors(const QString& AText) override { Errors += AText.isEmpty() ? 0 : 1; }
    void ShowMessage(const QString&) override { ++Messages; }
    std::atomic<int> Errors{0};
    std::atomic<int> Messages{0};
};

} // namespace benchfakes
