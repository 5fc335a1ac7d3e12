#pragma once
// What the bot logic shows the operator. The logic never touches a widget: the console implements
// this on its window thread (posting each call there) and the headless service on the terminal.
// Every call may come from any thread and must return without waiting for the operator.
#include <QString>

class IBotConsole {
public:
    virtual ~IBotConsole() = default;
    // The log memo: emptied, then one line with the identifier of the sender being handled.
    virtual void ShowSender(const QString& AId) = 0;
    // The one-line error box: its whole text replaced. A non-empty box makes the watchdog restart
    // the bot.
    virtual void SetErrors(const QString& AText) = 0;
    // A message box with this text (database failures of the bot logic).
    virtual void ShowMessage(const QString& AText) = 0;
};

// Writes each report as one line on standard error: "Remetente: ...", "Erros: ...", "Mensagem: ...".
class TTerminalBotConsole : public IBotConsole {
public:
    void ShowSender(const QString& AId) override;
    void SetErrors(const QString& AText) override;
    void ShowMessage(const QString& AText) override;
};
