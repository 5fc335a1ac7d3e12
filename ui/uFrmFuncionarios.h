#pragma once
// TFrmFuncionarios: the staff window ("Funcionários"). Lists the senders registered in
// DV_Telegram_IDS (name, identifier, authorised or waiting, when authorised), the waiting ones
// first, and authorises or revokes the selected rows after asking. It reads the list again every
// few seconds while open, so a new registration shows up by itself; the selection survives.
// Opened from the console, one at a time, without blocking it; freed when closed.
#include "uFuncionarios.h"

#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class TFrmFuncionarios : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIntervaloAtualizacaoMs = 3000;

    // AAvisar is called with the identifier of each person just authorised (the console sends
    // the notice through its bot when active).
    TFrmFuncionarios(std::shared_ptr<TConexao> AConexao, std::function<void(const QString&)> AAvisar,
                     QWidget* AParent = nullptr);
    ~TFrmFuncionarios() override;

    // Reads the list again (a failure is shown in the window's status line, not in a box: it
    // would come back every few seconds).
    void Atualizar();
    void btnAutorizarClick();
    void btnRevogarClick();

    // The identifiers of the selected rows, top to bottom.
    QStringList Selecionados() const;

    // The console's staff button.
    static QPixmap Icone(const QSize& ASize);

signals:
    // Someone was authorised or revoked from this window.
    void Alterados();

private:
    // Asks, then authorises (or revokes) each selected identifier and tells those authorised.
    void Aplicar(bool AAutorizar);
    void Preencher(const std::vector<TFuncionario>& AFuncionarios);

    TFuncionarios FFuncionarios;
    std::function<void(const QString&)> FAvisar;
    std::vector<TFuncionario> FMostrados;
    bool FMostradosValidos = false;

    QTableWidget* grdFuncionarios = nullptr;
    QPushButton* btnAutorizar = nullptr;
    QPushButton* btnRevogar = nullptr;
    QLabel* lblSituacao = nullptr;
    QTimer* tmAtualiza = nullptr;
};
