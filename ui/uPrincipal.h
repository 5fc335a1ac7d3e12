#pragma once
// TFrmPrincipal: the bot console. It connects to the bot database when shown, lets the operator
// activate and stop the bot, publish or remove its command menu and open the parameters window,
// shows the bot's state, the last sender and the last error, and restarts the bot every 30
// seconds while the error box holds text. The work itself is TBotControle's; this window shows
// what it reports, always on the window thread. Closing the console stops the bot and ends the
// program.
#include "uBotControle.h"

#include "uFrmFuncionarios.h"
#include "uParamentro.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TFrmPrincipal : public QWidget, private IOperator {
    Q_OBJECT

public:
    // FormCreate: builds the window (hidden), its components and the watchdog, and writes the
    // computer's name into AEstado.Nome_Micro.
    explicit TFrmPrincipal(TEstadoAplicacao& AEstado, QWidget* AParent = nullptr);
    ~TFrmPrincipal() override;

    // --- the console's operations (window thread)
    bool ConectarBanco();
    QString BuscandoToken();
    void btnAtivarClick();
    void btnPararClick();
    void ckMenuClick();
    void imgParamentrosClick();
    // The staff window (one at a time), from the button beside the gear or the waiting line.
    void imgFuncionariosClick();
    // The line "N aguardando autorização", hidden when no one waits.
    void AtualizarAguardando();
    void tmVerificaTimer();
    void ativarMenu();
    void DeletarMenu();

    TBotControle& Controle() { return *FControle; }
    // The open parameters window, if any.
    TFrmparamentros* Frmparamentros() const { return FFrmparamentros; }
    TFrmFuncionarios* Frmfuncionarios() const { return FFrmFuncionarios; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    // IOperator, for the controller: every call lands on the window thread.
    void ShowStatus(TStatusBot AStatus) override;
    void SetErrors(const QString& AText) override;
    void ShowSender(const QString& AId) override;
    void ShowMessage(const QString& AText, TMessageKind AKind = TMessageKind::Plain) override;
    void UncheckMenu() override;

    // Runs AWork on the window thread: now when already there, otherwise posted without waiting
    // (dropped if the window is gone by then).
    void NaJanela(std::function<void()> AWork);
    void AplicarCoresStatus();

    TEstadoAplicacao& FEstado;
    std::unique_ptr<TBotControle> FControle;
    QPointer<TFrmparamentros> FFrmparamentros;
    QPointer<TFrmFuncionarios> FFrmFuncionarios;

    QLabel* imgParamentros = nullptr;
    QLabel* imgFuncionarios = nullptr;
    QLabel* lblAguardando = nullptr;
    QTimer* tmAguardando = nullptr;
    QCheckBox* ckMenu = nullptr;
    QLabel* imgLogo = nullptr;
    QPushButton* btnAtivar = nullptr;
    QPushButton* btnParar = nullptr;
    QLabel* lblStatus = nullptr;
    QPlainTextEdit* mmLog = nullptr;
    QLineEdit* edtErros = nullptr;
    QTimer* tmVerifica = nullptr;
    QColor FStatusFundo;
    QColor FStatusTexto;
};

// The one instance while it lives.
extern TFrmPrincipal* FrmPrincipal;
