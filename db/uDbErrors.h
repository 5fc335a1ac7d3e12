#pragma once
// Errors of the database layer. `EDatabaseError` carries the driver's text (or the layer's own
// message) and what kind of failure it is; `EDatabaseAbort` is the silent abort: an operation that
// already told the operator what went wrong ends with it, and guards catch it without showing
// anything more.
#include <QString>

#include <stdexcept>

// Why a statement failed, as far as what to do next is concerned.
enum class TFalhaBanco {
    // The statement itself, the data or the schema: the same statement will fail again.
    Duradoura,
    // The connection is gone (server restarted, network cut, file gone): it is opened again.
    SemConexao,
    // Another connection holds a lock (or a deadlock chose this one): the same work succeeds later.
    Bloqueada,
};

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& AMessage, TFalhaBanco AFalha = TFalhaBanco::Duradoura)
        : std::runtime_error(AMessage.toStdString()), FMessage(AMessage), FFalha(AFalha) {}
    const QString& Message() const { return FMessage; }
    TFalhaBanco Falha() const { return FFalha; }
    // The database is out of reach or locked for now: the work is kept and done again later.
    bool Passageira() const { return FFalha != TFalhaBanco::Duradoura; }

private:
    QString FMessage;
    TFalhaBanco FFalha;
};

class EDatabaseAbort : public EDatabaseError {
public:
    EDatabaseAbort() : EDatabaseError(QStringLiteral("Operation aborted")) {}
};
