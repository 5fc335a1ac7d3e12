/*
 * Implements the polling wait declared in TestHelpers.h.
 */
#include "TestHelpers.h"

#include <thread>

namespace testsupport {

bool WaitFor(const std::function<bool()>& APredicate, std::chrono::milliseconds ATimeout,
             const std::function<void()>& AEachTurn)
{
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    while (!APredicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (AEachTurn)
            AEachTurn();
        // Polls every 10 ms, so a false answer can come up to about 10 ms plus one predicate call
        // after ATimeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace testsupport
