#pragma once
// The client's error types. `Exception` is the general error carrying a message; the others
// narrow it down where callers need to tell failures apart.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The silent abort: guards catch it and show nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A value of the wrong kind was used as another (JSON that is not an object, a foreign form...).
class EInvalidCast : public Exception {
public:
    explicit EInvalidCast(const std::string& message = "Invalid class typecast") : Exception(message) {}
};

class EFileNotFoundException : public Exception {
public:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// The text every unsupported wire value answers with.
inline constexpr const char* kUnsupportedMessage =
    "Método do Telegram não suportado na Biblioteca TTelegram. Desculpe!";
