#pragma once
// How the database layer talks to the operator. The layer never opens a window: what the desktop
// program shows in a message box goes through this interface, which the console implements on its
// window thread and a headless run implements on the terminal. Until someone installs another one,
// messages go to standard error.
#include <QString>

#include <memory>

enum class TMessageKind { Plain, Information, Confirmation, Warning, Error };

class IOperatorMessages {
public:
    virtual ~IOperatorMessages() = default;
    // Shows one message and returns; may be called from any thread.
    virtual void ShowMessage(const QString& AText, TMessageKind AKind = TMessageKind::Plain) = 0;

    void ShowInformation(const QString& AText) { ShowMessage(AText, TMessageKind::Information); }
    void ShowConfirmation(const QString& AText) { ShowMessage(AText, TMessageKind::Confirmation); }
    void ShowError(const QString& AText) { ShowMessage(AText, TMessageKind::Error); }
};

// Writes each message as one line on standard error ("Erro: ..." lines keep their own prefix).
class TStderrOperatorMessages : public IOperatorMessages {
public:
    void ShowMessage(const QString& AText, TMessageKind AKind = TMessageKind::Plain) override;
};

// The process-wide target of the layer's messages. Passing nullptr restores the stderr default.
void SetOperatorMessages(std::shared_ptr<IOperatorMessages> AMessages);
std::shared_ptr<IOperatorMessages> OperatorMessages();
