#pragma once
// TFrmEscolhaRede: the first window, listing the networks of the connection file. Choosing one
// (double click or Enter; by itself about a second after showing when only one is listed) copies
// its server, login and password into the data module, hides this window and raises Escolhida,
// on which the program shows the console.
#include <QWidget>

class QLabel;
class QStandardItemModel;
class QTableView;
class QTimer;
struct TEstadoAplicacao;

class TFrmEscolhaRede : public QWidget {
    Q_OBJECT

public:
    // Columns of FDMTbRedes, in order.
    enum Coluna { Tipo, Servidor, Usuario, Senha, Descricao, Colunas };

    // Reads the connection file at AArquivoConexao (FormCreate).
    TFrmEscolhaRede(TEstadoAplicacao& AEstado, const QString& AArquivoConexao, QWidget* AParent = nullptr);
    ~TFrmEscolhaRede() override;

    // Appends one network (the table is opened first when closed).
    void Gravar_Rede(const QString& Tipo, const QString& Servidor, const QString& Usuario, const QString& Senha,
                     const QString& Descricao);

    QStandardItemModel* Redes() const { return FDMTbRedes; }
    QTableView* Grade() const { return DBGrid1; }

    // The choice of the current network; nothing without rows.
    void EscolherRede();

signals:
    void Escolhida();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void FormCreate(const QString& AArquivoConexao);
    void FormShow();
    void DBGrid1DblClick();
    void TimerFechaTelaTimer();
    void Image3Click();

    TEstadoAplicacao& FEstado;
    QStandardItemModel* FDMTbRedes = nullptr;
    QLabel* FFundo = nullptr;
    QLabel* LblVersaoModulo = nullptr;
    QLabel* Image3 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTimer* TimerFechaTela = nullptr;
};

// The one instance while it lives (cleared when it is freed).
extern TFrmEscolhaRede* FrmEscolhaRede;
