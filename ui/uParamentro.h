#pragma once
// TFrmparamentros: the bot's two settings, its Bot API token and the branch whose sales it answers
// for, kept in the one row of DV_Telegram_Paramentros_Gerais. Opened from the console, one at a
// time, without blocking it; freed when closed. The token is a secret: its edit hides what is
// typed unless the operator asks to see it.
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TConexao;

class TFrmparamentros : public QWidget {
    Q_OBJECT

public:
    // Fills the branch list and loads the stored settings (FormCreate) on AConexao, the console's
    // connection (none: each load reports that there is no connection).
    TFrmparamentros(std::shared_ptr<TConexao> AConexao, QWidget* AParent = nullptr);
    ~TFrmparamentros() override;

    void BuscarFiliais();
    void BuscandoTokeneFilial();
    void cbFilialChange();
    void Button1Click();
    // Stores the token and the selected branch: inserts the row when there is none, otherwise
    // updates every row.
    void inserindoToken(const QString& Token);

    // The selected branch key (the list's tag): -1 for none.
    qint32 OrdemFilial() const { return FOrdemFilial; }

private:
    TConexao& Conexao();

    std::shared_ptr<TConexao> FConexao;
    QLabel* lblToken = nullptr;
    QLineEdit* edtToken = nullptr;
    QAction* FMostrarToken = nullptr;
    QLabel* lblFilial = nullptr;
    QComboBox* cbFilial = nullptr;
    QPushButton* Button1 = nullptr;
    qint32 FOrdemFilial = -1;
};
