#pragma once
// What the benchmarks put in place of the operator: one that counts what the bot logic would
// report (a run with reports is not measuring answers).
#include "IOperator.h"

#include <atomic>

namespace benchfakes {

struct CountingConsole : IOperator {
    void ShowSender(const QString&) override {}
    void SetErrors(const QString& AText) override { Errors += AText.isEmpty() ? 0 : 1; }
    void ShowMessage(const QString&, TMessageKind) override { ++Messages; }
    std::atomic<int> Errors{0};
    std::atomic<int> Messages{0};
};

} // namespace benchfakes
