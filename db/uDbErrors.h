#pragma once
// Errors of the database layer. `EDatabaseError` carries the driver's text (or the layer's own
// message); `EDatabaseAbort` is the silent abort: an operation that already told the operator what
// went wrong ends with it, and guards catch it without showing anything more.
#include <QString>

#include <stdexcept>

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& AMessage)
        : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

class EDatabaseAbort : public EDatabaseError {
public:
    EDatabaseAbort() : EDatabaseError(QStringLiteral("Operation aborted")) {}
};
