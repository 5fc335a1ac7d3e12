/*
 * Formats and routes the client's log records. FormatLogText walks a printf-like format once and
 * turns each specifier into text through FormatOne and Pad, taking the arguments in order.
 * TLogAbstract reduces every Log, Fatal and Error overload to the three-argument Log, formatting
 * first where arguments are given. TLogEmpty drops every record. TTelegramExceptionManagerUI
 * either hands a record to its OnLog hook or, without one, raises the exception of an Error or
 * Fatal record again.
 */
#include "TTelegram.Logger.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// TTelegramAbstractComponent

TTelegramAbstractComponent::TTelegramAbstractComponent(TTelegramAbstractComponent* AOwner)
    : FOwner(AOwner),
      FAuthor("Varnel Telegram"),
      FDeveloper("Varnel Telegram developers"),
      FComponentVersion("1.3.9"),
      FAPIVersion("5.7"),
      FDateVersionAPI("31 de Janeiro de 2022")
{
}

// ---------------------------------------------------------------------------------------------
// Formatting

namespace {

// A width of 0, or a text already that wide, leaves the text unchanged; otherwise spaces fill it
// to the width. Example: "ab" at width 5 gives "   ab", or "ab   " with ALeft.
std::string Pad(std::string AText, int AWidth, bool ALeft)
{
    if (AWidth > 0 && static_cast<int>(AText.size()) < AWidth) {
        const std::string fill(static_cast<std::size_t>(AWidth) - AText.size(), ' ');
        AText = ALeft ? AText + fill : fill + AText;
    }
    return AText;
}

// The fallback form for a value that does not suit its specifier: integers in decimal, doubles
// with up to 15 significant digits (0.5 gives "0.5"), texts as they are.
std::string PlainText(const TLogArg& AArg)
{
    const auto& value = AArg.Value();
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    return std::get<std::string>(value);
}

// AType is lower case except for 'X', which keeps its case to select upper-case hex digits;
// APrecision is -1 when the format gave none.
std::string FormatOne(char AType, int APrecision, const TLogArg& AArg)
{
    const auto& value = AArg.Value();
    char buffer[128];
    switch (AType) {
    case 'd':
    case 'u':
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            // A negative integer is printed through its unsigned bits, so -1 under %u gives
            // 18446744073709551615.
            if (AType == 'u')
                std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(*i));
            else
                std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(*i));
            std::string text = buffer;
            // The precision is the least number of digits, as printf does.
            const bool negative = !text.empty() && text[0] == '-';
            const int digits = static_cast<int>(text.size()) - (negative ? 1 : 0);
            // Example: -42 with precision 5 has 2 digits, so three zeros go after the sign and the
            // result is -00042.
            if (APrecision > digits)
                text.insert(negative ? 1 : 0, std::string(static_cast<std::size_t>(APrecision - digits), '0'));
            return text;
        }
        return PlainText(AArg);
    case 'x':
    case 'X':
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            std::snprintf(buffer, sizeof buffer, AType == 'x' ? "%llx" : "%llX", static_cast<unsigned long long>(*i));
            return buffer;
        }
        return PlainText(AArg);
    case 'f':
    case 'g':
    case 'e':
    case 'n': {
        double number = 0;
        if (const auto* d = std::get_if<double>(&value))
            number = *d;
        else if (const auto* i = std::get_if<std::int64_t>(&value))
            number = static_cast<double>(*i);
        else
            return PlainText(AArg);
        // 'n' is written as fixed-point. Without a precision, 'g' keeps 15 significant digits and
        // the others two decimals, so 3 under %f gives 3.00.
        const char conv = AType == 'n' ? 'f' : AType;
        const int precision = APrecision >= 0 ? APrecision : (AType == 'g' ? 15 : 2);
        // The format is built here so that one snprintf call serves all three conversions, with
        // the precision passed through '*'.
        const char fmt[] = {'%', '.', '*', conv, '\0'};
        std::snprintf(buffer, sizeof buffer, fmt, precision, number);
        return buffer;
    }
    default: { // 's', 'S'
        std::string text = PlainText(AArg);
        // For texts the precision caps the length: "abcdef" under %.3s gives "abc".
        if (APrecision >= 0 && static_cast<std::size_t>(APrecision) < text.size())
            text.resize(static_cast<std::size_t>(APrecision));
        return text;
    }
    }
}

} // namespace

std::string FormatLogText(const std::string& AFmt, const TLogArgs& AArgs)
{
    std::string result;
    result.reserve(AFmt.size() + 32);
    // Index of the next unused argument. A specifier past the last argument yields an empty text
    // that is still padded to its width, and leftover arguments are ignored.
    std::size_t next = 0;
    for (std::size_t i = 0; i < AFmt.size(); ++i) {
        if (AFmt[i] != '%') {
            result += AFmt[i];
            continue;
        }
        std::size_t j = i + 1;
        // %% writes one percent sign and consumes no argument.
        if (j < AFmt.size() && AFmt[j] == '%') {
            result += '%';
            i = j;
            continue;
        }
        bool left = false;
        if (j < AFmt.size() && AFmt[j] == '-') {
            left = true;
            ++j;
        }
        int width = 0;
        while (j < AFmt.size() && std::isdigit(static_cast<unsigned char>(AFmt[j])))
            width = width * 10 + (AFmt[j++] - '0');
        int precision = -1;
        if (j < AFmt.size() && AFmt[j] == '.') {
            precision = 0;
            ++j;
            while (j < AFmt.size() && std::isdigit(static_cast<unsigned char>(AFmt[j])))
                precision = precision * 10 + (AFmt[j++] - '0');
        }
        // Example: "%q" is copied as written, including the letter that stopped the parse, and so
        // is a trailing "%5"; neither consumes an argument.
        if (j >= AFmt.size() || !std::strchr("dDuUxXsSfFgGeEnN", AFmt[j])) {
            // Not a specifier: keep the text as written.
            result.append(AFmt, i, j - i + (j < AFmt.size() ? 1 : 0));
            i = j;
            continue;
        }
        const char type = AFmt[j];
        // Specifiers match in either case, so %D acts as %d and %S as %s; only X keeps its case.
        const char lowerType = static_cast<char>(std::tolower(static_cast<unsigned char>(type)));
        std::string text;
        if (next < AArgs.size())
            text = FormatOne(lowerType == 'x' ? type : lowerType, precision, AArgs[next++]);
        result += Pad(std::move(text), width, left);
        i = j;
    }
    return result;
}

std::string ExceptionMessage(const std::exception_ptr& AException)
{
    if (!AException)
        return {};
    // Rethrowing is the only way to reach the object held by an exception_ptr; an exception not
    // derived from std::exception gives a fixed text.
    try {
        std::rethrow_exception(AException);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// ---------------------------------------------------------------------------------------------
// TLogAbstract

void TLogAbstract::Log(TLogLevel level, const std::string& msg)
{
    // Every overload ends in the three-argument Log that subclasses implement, with an empty
    // exception_ptr standing for no exception.
    Log(level, msg, std::exception_ptr());
}

void TLogAbstract::Log(TLogLevel level, const std::string& fmt, const TLogArgs& args)
{
    Log(level, fmt, args, std::exception_ptr());
}

void TLogAbstract::Log(TLogLevel level, const std::string& fmt, const TLogArgs& args, std::exception_ptr e)
{
    // The text is formatted before the level's handler is reached, so a logger only ever receives
    // finished text.
    Log(level, FormatLogText(fmt, args), std::move(e));
}

void TLogAbstract::Fatal(const std::string& msg)
{
    Fatal(msg, std::exception_ptr());
}

void TLogAbstract::Fatal(const std::string& msg, std::exception_ptr e)
{
    Log(TLogLevel::Fatal, msg, std::move(e));
}

void TLogAbstract::Fatal(const std::string& fmt, const TLogArgs& args)
{
    Fatal(fmt, args, std::exception_ptr());
}

void TLogAbstract::Fatal(const std::string& fmt, const TLogArgs& args, std::exception_ptr e)
{
    Fatal(FormatLogText(fmt, args), std::move(e));
}

void TLogAbstract::Error(const std::string& msg)
{
    Error(msg, std::exception_ptr());
}

void TLogAbstract::Error(const std::string& msg, std::exception_ptr e)
{
    Log(TLogLevel::Error, msg, std::move(e));
}

void TLogAbstract::Error(const std::string& fmt, const TLogArgs& args)
{
    Error(fmt, args, std::exception_ptr());
}

void TLogAbstract::Error(const std::string& fmt, const TLogArgs& args, std::exception_ptr e)
{
    Error(FormatLogText(fmt, args), std::move(e));
}

void TLogAbstract::Enter(const std::string& methodName)
{
    // The single-argument forms pass a null instance on to the two-argument forms.
    Enter(nullptr, methodName);
}

void TLogAbstract::Leave(const std::string& methodName)
{
    Leave(nullptr, methodName);
}

// ---------------------------------------------------------------------------------------------
// TLogEmpty, TTelegramExceptionManagerUI

void TLogEmpty::Log(TLogLevel, const std::string&, std::exception_ptr) {}

void TLogEmpty::Enter(const void*, const std::string&) {}

void TLogEmpty::Leave(const void*, const std::string&) {}

void TTelegramExceptionManagerUI::Log(TLogLevel level, const std::string& msg, std::exception_ptr e)
{
    TLogEmpty::Log(level, msg, e);
    if (OnLog) {
        OnLog(this, level, msg, e);
        return;
    }
    // Example: an Error record carrying a captured exception raises it in the caller of Log, while
    // a Warn record with an exception, or an Error record without one, returns quietly.
    if (IsErrorLevel(level) && e)
        std::rethrow_exception(e);
}
