#pragma once
// Helpers every test executable shares: waiting for a condition, and checking that a call raises
// a given error with a given message.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>

namespace testsupport {

// Checks APredicate until it holds or ATimeout has passed; true when it held. AEachTurn runs
// between two checks (a test with windows handles its thread's events there).
bool WaitFor(const std::function<bool()>& APredicate, std::chrono::milliseconds ATimeout = std::chrono::seconds(30),
             const std::function<void()>& AEachTurn = {});

// Success when ACall raises E whose what() is AMessage; otherwise says what happened instead.
template <class E, class F> ::testing::AssertionResult ThrowsWithMessage(F&& ACall, const std::string& AMessage)
{
    try {
        ACall();
    } catch (const E& e) {
        if (AMessage == e.what())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised \"" << e.what() << "\", expected \"" << AMessage << '"';
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "raised another kind of error: " << e.what();
    } catch (...) {
        return ::testing::AssertionFailure() << "raised something that is not an exception";
    }
    return ::testing::AssertionFailure() << "nothing raised, expected \"" << AMessage << '"';
}

} // namespace testsupport

// EXPECT_THROW with the message checked too: EXPECT_THROW_MSG(f(), Exception, "texto").
#define EXPECT_THROW_MSG(statement, exception, message)                                                            \
    EXPECT_TRUE(::testsupport::ThrowsWithMessage<exception>([&] { (void)(statement); }, (message)))
