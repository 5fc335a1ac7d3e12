#pragma once
// Logging of the Telegram client: the levels, the logger interface every component reports
// through, the silent logger, and TTelegramExceptionManagerUI, which hands each record to an
// application hook. Also TTelegramAbstractComponent, the base of the client's components.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

enum class TLogLevel : std::uint8_t {
    Unknown = 0,
    Trace = 1,
    Debug = 2,
    Text = 3,
    Info = 4,
    Warn = 5,
    Error = 6,
    Fatal = 7,
};

// Error or Fatal.
constexpr bool IsErrorLevel(TLogLevel ALevel)
{
    return static_cast<int>(ALevel) >= static_cast<int>(TLogLevel::Error);
}

// The base of the client's components: a name, an owner that keeps it (a member of the owner),
// and the description of the library.
class TTelegramAbstractComponent {
public:
    explicit TTelegramAbstractComponent(TTelegramAbstractComponent* AOwner = nullptr);
    virtual ~TTelegramAbstractComponent() = default;
    TTelegramAbstractComponent(const TTelegramAbstractComponent&) = delete;
    TTelegramAbstractComponent& operator=(const TTelegramAbstractComponent&) = delete;

    TTelegramAbstractComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(std::string AName) { FName = std::move(AName); }

    const std::string& Author() const { return FAuthor; }
    const std::string& Developer() const { return FDeveloper; }
    const std::string& ComponentVersion() const { return FComponentVersion; }
    const std::string& APIVersion() const { return FAPIVersion; }
    const std::string& DateVersionAPI() const { return FDateVersionAPI; }

private:
    TTelegramAbstractComponent* FOwner;
    std::string FName;
    std::string FAuthor;
    std::string FDeveloper;
    std::string FComponentVersion;
    std::string FAPIVersion;
    std::string FDateVersionAPI;
};

// One value for a format text: an integer, a floating-point number or a text.
class TLogArg {
public:
    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
    TLogArg(T AValue) // NOLINT: implicit by design, as in Log(..., "%d - %S", {400, text})
        : FValue(static_cast<std::int64_t>(AValue))
    {
    }
    TLogArg(bool AValue) : FValue(std::string(AValue ? "True" : "False")) {} // NOLINT
    TLogArg(double AValue) : FValue(AValue) {}                               // NOLINT
    TLogArg(std::string AValue) : FValue(std::move(AValue)) {}              // NOLINT
    TLogArg(const char* AValue) : FValue(std::string(AValue ? AValue : "")) {} // NOLINT

    const std::variant<std::int64_t, double, std::string>& Value() const { return FValue; }

private:
    std::variant<std::int64_t, double, std::string> FValue;
};
using TLogArgs = std::vector<TLogArg>;

// printf-like formatting of mixed values: %d %u %x %X for integers, %s %S for texts, %f %g %e %n
// for numbers, %% for a percent sign; flags '-' and width/precision as in printf. A value of the
// wrong kind is written in its own plain form and a missing one as nothing: a log line never fails.
std::string FormatLogText(const std::string& AFmt, const TLogArgs& AArgs);

// The message of an exception object, or empty for none.
std::string ExceptionMessage(const std::exception_ptr& AException);

// The logging interface. Exceptions travel as std::exception_ptr, so a logger can raise the very
// exception again; AInstance is the object that traces its entry or exit, or none.
class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void Log(TLogLevel level, const std::string& msg) = 0;
    virtual void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) = 0;
    virtual void Log(TLogLevel level, const std::string& fmt, const TLogArgs& args) = 0;
    virtual void Log(TLogLevel level, const std::string& fmt, const TLogArgs& args, std::exception_ptr e) = 0;
    virtual void Fatal(const std::string& msg) = 0;
    virtual void Fatal(const std::string& msg, std::exception_ptr e) = 0;
    virtual void Fatal(const std::string& fmt, const TLogArgs& args) = 0;
    virtual void Fatal(const std::string& fmt, const TLogArgs& args, std::exception_ptr e) = 0;
    virtual void Error(const std::string& msg) = 0;
    virtual void Error(const std::string& msg, std::exception_ptr e) = 0;
    virtual void Error(const std::string& fmt, const TLogArgs& args) = 0;
    virtual void Error(const std::string& fmt, const TLogArgs& args, std::exception_ptr e) = 0;
    virtual void Enter(const std::string& methodName) = 0;
    virtual void Enter(const void* instance, const std::string& methodName) = 0;
    virtual void Leave(const std::string& methodName) = 0;
    virtual void Leave(const void* instance, const std::string& methodName) = 0;
};

// Routes every operation to three: Log(level, msg, e), Enter(instance, name), Leave(instance, name).
class TLogAbstract : public TTelegramAbstractComponent, public ILogger {
public:
    using TTelegramAbstractComponent::TTelegramAbstractComponent;

    void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) override = 0;
    void Enter(const void* instance, const std::string& methodName) override = 0;
    void Leave(const void* instance, const std::string& methodName) override = 0;

    void Log(TLogLevel level, const std::string& msg) final;
    void Log(TLogLevel level, const std::string& fmt, const TLogArgs& args) final;
    void Log(TLogLevel level, const std::string& fmt, const TLogArgs& args, std::exception_ptr e) final;
    void Fatal(const std::string& msg) final;
    void Fatal(const std::string& msg, std::exception_ptr e) final;
    void Fatal(const std::string& fmt, const TLogArgs& args) final;
    void Fatal(const std::string& fmt, const TLogArgs& args, std::exception_ptr e) final;
    void Error(const std::string& msg) final;
    void Error(const std::string& msg, std::exception_ptr e) final;
    void Error(const std::string& fmt, const TLogArgs& args) final;
    void Error(const std::string& fmt, const TLogArgs& args, std::exception_ptr e) final;
    void Enter(const std::string& methodName) final;
    void Leave(const std::string& methodName) final;
};

// The silent logger.
class TLogEmpty : public TLogAbstract {
public:
    using TLogAbstract::TLogAbstract;
    using TLogAbstract::Enter;
    using TLogAbstract::Leave;
    using TLogAbstract::Log;

    void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) override;
    void Enter(const void* instance, const std::string& methodName) override;
    void Leave(const void* instance, const std::string& methodName) override;
};

// Hands every record to OnLog, on the thread that logs.
using TtdOnLog = std::function<void(TTelegramAbstractComponent* ASender, TLogLevel Level, const std::string& Msg,
                                    std::exception_ptr E)>;

// With OnLog assigned, each record goes to it and the logger itself raises nothing (what the
// handler raises comes out of the log call). Without it, an Error or Fatal record that carries an
// exception raises that exception again; everything else is dropped.
class TTelegramExceptionManagerUI : public TLogEmpty {
public:
    using TLogEmpty::TLogEmpty;
    using TLogEmpty::Log;

    void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) override;

    TtdOnLog OnLog;
};
