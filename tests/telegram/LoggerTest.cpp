/*
 * Checks that every ILogger overload (levelled, Fatal, Error, formatted, and Enter/Leave with or
 * without an instance) ends in exactly one call of the three overridable Log, Enter and Leave
 * operations, and that FormatLogText renders printf-style formats from a mixed argument list
 * without failing. TTelegramExceptionManagerUI is then tested in two modes. Without an OnLog
 * handler it rethrows the exception of error-level records and drops the rest. With a handler it
 * passes each Log record to the handler once and raises only what the handler throws. TLogEmpty
 * discards everything.
 */
#include "TTelegram.Errors.h"
#include "TTelegram.Logger.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One captured call. The kind field tells which routed operation produced it, and level, e or
// instance keep their defaults when that operation does not carry them.
struct Record {
    std::string kind; // "log", "enter", "leave"
    TLogLevel level = TLogLevel::Unknown;
    std::string text{};
    std::exception_ptr e{};
    const void* instance = nullptr;
};

// Records what reaches the three operations every other one is routed to.
class RecordingLogger : public TLogAbstract {
public:
    using TLogAbstract::Enter;
    using TLogAbstract::Leave;
    using TLogAbstract::Log;
    void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) override
    {
        // Log records carry no instance, and Enter and Leave carry no level or exception, so every
        // expected record can be compared field by field in the same way.
        records.push_back({"log", level, msg, e, nullptr});
    }
    void Enter(const void* instance, const std::string& methodName) override
    {
        records.push_back({"enter", TLogLevel::Unknown, methodName, nullptr, instance});
    }
    void Leave(const void* instance, const std::string& methodName) override
    {
        records.push_back({"leave", TLogLevel::Unknown, methodName, nullptr, instance});
    }
    std::vector<Record> records;
};

std::exception_ptr MakeError(const std::string& AMessage)
{
    // Wrapping one Exception object lets tests compare exception_ptr identity to confirm the very
    // object logged is passed on.
    return std::make_exception_ptr(Exception(AMessage));
}

} // namespace

TEST(Logger, EveryOperationEndsInOneCallOfTheThreeRoutedOperations)
{
    const auto e = MakeError("boom");
    // Only its address matters; it is the instance pointer expected from Enter and Leave.
    const int self = 0;
    // Formatted overloads reach Log already rendered: "%s=%d" with {"a", 1} arrives as "a=1", and
    // %S is rendered like %s.
    struct Case {
        const char* name;
        std::function<void(ILogger&)> call;
        Record expected;
    } cases[] = {
        {"Log(level,msg)", [](ILogger& l) { l.Log(TLogLevel::Warn, "m"); }, {"log", TLogLevel::Warn, "m"}},
        {"Log(level,msg,e)", [&](ILogger& l) { l.Log(TLogLevel::Info, "m", e); }, {"log", TLogLevel::Info, "m", e}},
        {"Log(level,fmt,args)", [](ILogger& l) { l.Log(TLogLevel::Debug, "%s=%d", {"a", 1}); },
         {"log", TLogLevel::Debug, "a=1"}},
        {"Log(level,fmt,args,e)", [&](ILogger& l) { l.Log(TLogLevel::Trace, "%d", {7}, e); },
         {"log", TLogLevel::Trace, "7", e}},
        {"Fatal(msg)", [](ILogger& l) { l.Fatal("m"); }, {"log", TLogLevel::Fatal, "m"}},
        {"Fatal(msg,e)", [&](ILogger& l) { l.Fatal("m", e); }, {"log", TLogLevel::Fatal, "m", e}},
        {"Fatal(fmt,args)", [](ILogger& l) { l.Fatal("<%S>", {"x"}); }, {"log", TLogLevel::Fatal, "<x>"}},
        {"Fatal(fmt,args,e)", [&](ILogger& l) { l.Fatal("%d", {-3}, e); }, {"log", TLogLevel::Fatal, "-3", e}},
        {"Error(msg)", [](ILogger& l) { l.Error("m"); }, {"log", TLogLevel::Error, "m"}},
        {"Error(msg,e)", [&](ILogger& l) { l.Error("m", e); }, {"log", TLogLevel::Error, "m", e}},
        {"Error(fmt,args)", [](ILogger& l) { l.Error("%d - %S", {400, "Bad"}); }, {"log", TLogLevel::Error, "400 - Bad"}},
        {"Error(fmt,args,e)", [&](ILogger& l) { l.Error("%s", {"z"}, e); }, {"log", TLogLevel::Error, "z", e}},
        {"Enter(name)", [](ILogger& l) { l.Enter("SendMessage"); }, {"enter", TLogLevel::Unknown, "SendMessage"}},
        {"Enter(instance,name)", [&](ILogger& l) { l.Enter(&self, "GetMe"); },
         {"enter", TLogLevel::Unknown, "GetMe", nullptr, &self}},
        {"Leave(name)", [](ILogger& l) { l.Leave("SendMessage"); }, {"leave", TLogLevel::Unknown, "SendMessage"}},
        {"Leave(instance,name)", [&](ILogger& l) { l.Leave(&self, "GetMe"); },
         {"leave", TLogLevel::Unknown, "GetMe", nullptr, &self}},
    };
    for (const auto& c : cases) {
        RecordingLogger logger;
        c.call(logger);
        // Exactly one record is required, so an overload that also forwarded through another
        // public overload would show up here as two.
        ASSERT_EQ(logger.records.size(), 1u) << c.name;
        const Record& got = logger.records[0];
        EXPECT_EQ(got.kind, c.expected.kind) << c.name;
        EXPECT_EQ(got.level, c.expected.level) << c.name;
        EXPECT_EQ(got.text, c.expected.text) << c.name;
        // exception_ptr is compared with ==, which checks the identity of the stored exception,
        // not equal messages.
        EXPECT_TRUE(got.e == c.expected.e) << c.name;
        EXPECT_EQ(got.instance, c.expected.instance) << c.name;
    }
}

// Width, left alignment and precision behave as in printf, so "%.3d" of 7 gives "007". Plain %f
// writes two decimals, and %.1f of 2.25 gives "2.2". A value of the wrong kind is written as text,
// a missing argument as nothing, and unknown conversions or a trailing % are copied as they are.
TEST(Logger, FormatWritesMixedValuesAndNeverFails)
{
    struct Case {
        const char* fmt;
        TLogArgs args;
        const char* expected;
    } cases[] = {
        {"%d - %S", {400, "Bad Request: chat not found"}, "400 - Bad Request: chat not found"},
        {"%d", {std::int64_t{-9007199254740993}}, "-9007199254740993"},
        {"[%5d|%-4s|%.3d]", {42, "ab", 7}, "[   42|ab  |007]"},
        {"%x %X %u", {255, 255, 3}, "ff FF 3"},
        {"%f %.1f %g", {1.5, 2.25, 0.5}, "1.50 2.2 0.5"},
        {"100%% %s", {"ok"}, "100% ok"},
        {"%d and %s", {"text"}, "text and "}, // wrong kind written plainly, missing one as nothing
        {"%q stays", {}, "%q stays"},
        {"trailing %", {}, "trailing %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLogText(c.fmt, c.args), c.expected) << c.fmt;
}

// Without OnLog, Error with an exception, Fatal with one and Log at Fatal level with one all
// rethrow. Warn with an exception and errors without one return normally.
TEST(ExceptionManager, WithoutHandlerErrorsWithAnExceptionAreRaisedAgainAndTheRestDropped)
{
    TTelegramExceptionManagerUI logger;
    const auto e = MakeError("falhou");
    try {
        logger.Error("TTelegramRequestAPI", e);
        ADD_FAILURE() << "Error(msg, e) did not raise";
    } catch (const Exception& raised) {
        EXPECT_EQ(raised.Message(), "falhou");
        // Inside the catch, current_exception equals e, so the manager rethrows the logged
        // exception_ptr itself, not a copy.
        EXPECT_TRUE(std::current_exception() == e) << "not the very exception logged";
    }
    EXPECT_THROW(logger.Fatal("TTelegramBotReceiverBase.ReadUpdates", e), Exception);
    EXPECT_THROW(logger.Log(TLogLevel::Fatal, "%d", {1}, e), Exception);
    EXPECT_NO_THROW(logger.Log(TLogLevel::Warn, "m", e));
    EXPECT_NO_THROW(logger.Log(TLogLevel::Warn, "m"));
    EXPECT_NO_THROW(logger.Error("no exception"));
    EXPECT_NO_THROW(logger.Error("%d - %S", {400, "Bad"}));
}

// With a handler, Fatal with an exception no longer throws, and Enter and Leave never reach OnLog,
// so only two records arrive. The manager passes itself as the sender.
TEST(ExceptionManager, HandlerGetsEachRecordOnceAndNothingIsRaised)
{
    TTelegramExceptionManagerUI logger;
    std::vector<Record> seen;
    TTelegramAbstractComponent* sender = nullptr;
    logger.OnLog = [&](TTelegramAbstractComponent* ASender, TLogLevel Level, const std::string& Msg,
                       std::exception_ptr E) {
        sender = ASender;
        seen.push_back({"log", Level, Msg, E});
    };
    const auto e = MakeError("boom");

    EXPECT_NO_THROW(logger.Fatal("fatal", e));
    EXPECT_NO_THROW(logger.Error("%d - %S", {400, "Bad Request: message text is empty"}));
    logger.Enter("SendMessage");
    logger.Leave(&logger, "SendMessage");

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(sender, &logger);
    // Fatal's numeric value is fixed at 7 here, so reordering TLogLevel would fail this line.
    EXPECT_EQ(static_cast<int>(seen[0].level), 7);
    EXPECT_EQ(seen[0].text, "fatal");
    EXPECT_TRUE(seen[0].e == e);
    EXPECT_EQ(seen[1].level, TLogLevel::Error);
    EXPECT_EQ(seen[1].text, "400 - Bad Request: message text is empty");
    // A formatted error logged without an exception arrives with an empty exception_ptr.
    EXPECT_FALSE(seen[1].e);
}

// An exception thrown by the handler leaves both Error and plain Log unchanged.
TEST(ExceptionManager, WhatTheHandlerRaisesComesOutOfTheLogCallUnchanged)
{
    TTelegramExceptionManagerUI logger;
    logger.OnLog = [](TTelegramAbstractComponent*, TLogLevel, const std::string&, std::exception_ptr) {
        throw EAbort();
    };
    EXPECT_THROW(logger.Error("x"), EAbort);
    EXPECT_THROW(logger.Log(TLogLevel::Info, "x"), EAbort);
}

TEST(Logger, SilentLoggerAndTracesHaveNoVisibleEffect)
{
    TLogEmpty silent;
    const auto e = MakeError("boom");
    EXPECT_NO_THROW(silent.Fatal("m", e));
    EXPECT_NO_THROW(silent.Error("m", e));
    EXPECT_NO_THROW(silent.Enter(&silent, "GetMe"));
    EXPECT_NO_THROW(silent.Leave("GetMe"));
    // Enter and Leave on the manager have no visible effect even without a handler.
    TTelegramExceptionManagerUI manager;
    EXPECT_NO_THROW(manager.Enter("GetMe"));
    EXPECT_NO_THROW(manager.Leave(&manager, "GetMe"));
}

TEST(Component, DescribesTheLibraryAndKeepsItsOwner)
{
    TLogEmpty owner;
    TTelegramExceptionManagerUI component(&owner);
    EXPECT_EQ(component.Owner(), &owner);
    EXPECT_EQ(component.ComponentVersion(), "1.3.9");
    EXPECT_EQ(component.APIVersion(), "5.7");
    EXPECT_EQ(component.DateVersionAPI(), "31 de Janeiro de 2022");
    EXPECT_FALSE(component.Author().empty());
    EXPECT_FALSE(component.Developer().empty());
    // Unknown is the zero level. IsErrorLevel is true for Error and Fatal and false for Warn.
    EXPECT_EQ(static_cast<int>(TLogLevel::Unknown), 0);
    EXPECT_TRUE(IsErrorLevel(TLogLevel::Error) && IsErrorLevel(TLogLevel::Fatal) && !IsErrorLevel(TLogLevel::Warn));
}
