#pragma once
// IOperator: everything the program tells the person running it. Each part that reports is handed
// one (the connection through TConexaoOptions::Operador, the bot logic and the controller by their
// constructors): the console implements it on its window thread, the headless programs write lines
// (TTerminalOperator). Calls may come from any thread unless marked otherwise.
#include <QString>

enum class TMessageKind { Plain, Information, Confirmation, Warning, Error };

// The console's status label.
enum class TStatusBot {
    Inicial,     // "Status", as created
    Ativado,     // "Serviço ativado", green
    Desativado,  // "Serviço Desativado", red
    FalhaAtivar, // the activation failed: background red, caption kept
    FalhaParar,  // the stop failed: text red, caption kept
};

class IOperator {
public:
    virtual ~IOperator() = default;
    // A message box of this kind; the window thread may wait for the operator, any other returns
    // at once.
    virtual void ShowMessage(const QString& AText, TMessageKind AKind = TMessageKind::Plain) = 0;
    // The one-line error box, its whole text replaced. A non-empty box makes the watchdog restart
    // the bot.
    virtual void SetErrors(const QString& AText) = 0;
    // The log memo: emptied, then one line with the identifier of the sender being handled.
    virtual void ShowSender(const QString& AId) = 0;
    // The status label (window thread).
    virtual void ShowStatus(TStatusBot) {}
    // The menu box unticked without running its handler (window thread).
    virtual void UncheckMenu() {}

    void ShowInformation(const QString& AText) { ShowMessage(AText, TMessageKind::Information); }
    void ShowConfirmation(const QString& AText) { ShowMessage(AText, TMessageKind::Confirmation); }
    void ShowError(const QString& AText) { ShowMessage(AText, TMessageKind::Error); }
};

// AOperator, or standard error ("[erro] ..." lines) when none was given.
IOperator& OperatorOr(IOperator* AOperator);
