// The network choice window.
#include "AppTestSupport.h"
#include "TempDir.h"
#include "UEscolhaRede.h"
#include "uDialogos.h"
#include "uEstadoAplicacao.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>

namespace {

using namespace harness;

// Each test writes a connection list file, opens the network choice window on it with a shared
// application state, and counts the Escolhida signals the window sends.
class EscolhaRedeTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // The QPointer reads null if the window was already destroyed, and deleting null does nothing.
    void TearDown() override { delete FJanela.data(); }

    QString Arquivo(const QString& AText)
    {
        // Every call writes the same file name, so a test sees only its latest list.
        const QString path = QString::fromStdString(FDir.file("ArqID5.txt").string());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The list is written as Latin-1 bytes.
        file.write(AText.toLatin1());
        return path;
    }

    static QString Rede(const QString& AServidor, const QString& ADescricao)
    {
        // Builds one CONEXAO block. The description also forms the user and password, so Matriz
        // gives u_Matriz and p_Matriz, which lets tests tell which entry filled the state.
        return QStringLiteral("<CONEXAO>\r\n<Tipo>SQL</Tipo>\r\n<Servidor>%1</Servidor>\r\n<Usuario>u_%2</Usuario>\r\n"
                              "<Senha>p_%2</Senha>\r\n<Descricao>%2</Descricao>\r\n</CONEXAO>\r\n")
            .arg(AServidor, ADescricao);
    }

    TFrmEscolhaRede* Abrir(const QString& APath)
    {
        FJanela = new TFrmEscolhaRede(FEstado, APath);
        // Counts every choice, so a test can check that one happened exactly once.
        QObject::connect(FJanela, &TFrmEscolhaRede::Escolhida, [this] { ++FEscolhas; });
        return FJanela;
    }

    void Tecla(int AKey)
    {
        QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
        // The key goes straight to the grid, so the test does not depend on which widget has
        // focus.
        QApplication::sendEvent(FJanela->Grade(), &press);
    }

    void DuploClique(int ARow)
    {
        QTableView* grid = FJanela->Grade();
        // Takes the centre of the description cell, the only visible column, in viewport
        // coordinates.
        const QPoint at = grid->visualRect(grid->model()->index(ARow, TFrmEscolhaRede::Descricao)).center();
        // Press, release and double click are sent in the order a real double click delivers them,
        // all to the viewport, where the view handles mouse input.
        QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &release);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &dbl);
    }

    TempDir FDir;
    TEstadoAplicacao FEstado;
    QPointer<TFrmEscolhaRede> FJanela;
    int FEscolhas = 0;
};

TEST_F(EscolhaRedeTest, OneNetworkIsChosenByItselfAboutASecondAfterShowing)
{
    Abrir(Arquivo(Rede("SRV1", "Matriz")));
    QElapsedTimer clock;
    clock.start();
    FJanela->show();
    ASSERT_TRUE(WaitFor([&] { return FEscolhas > 0; }, 5000));
    // At least about one second must pass; 900 ms leaves room for timer slack.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(FEscolhas, 1);
    EXPECT_FALSE(FJanela->isVisible());
    EXPECT_EQ(FEstado.Servidor, "SRV1");
    EXPECT_EQ(FEstado.Usuario_Banco, "u_Matriz");
    EXPECT_EQ(FEstado.Senha_Banco, "p_Matriz");
}

TEST_F(EscolhaRedeTest, TwoNetworksWaitForTheOperator_EnterAndDoubleClickChoose)
{
    Abrir(Arquivo(Rede("SRV1", "Matriz") + Rede("SRV2", "Filial")));
    FJanela->show();
    // Waiting 1500 ms goes past the one-second automatic choice, so still having no choice shows
    // that two entries wait for the operator.
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(FEscolhas, 0);
    EXPECT_TRUE(FJanela->isVisible());
    // The first row starts current, so Down then Return picks the second entry, SRV2.
    EXPECT_EQ(FJanela->Grade()->currentIndex().row(), 0);

    Tecla(Qt::Key_Down); // arrows keep moving the current row
    Tecla(Qt::Key_Return);
    EXPECT_EQ(FEscolhas, 1);
    EXPECT_EQ(FEstado.Servidor, "SRV2");
    EXPECT_FALSE(FJanela->isVisible());

    // Showing the window again after a choice allows a second one, this time by double click on
    // row 0.
    FJanela->show();
    DuploClique(0);
    EXPECT_EQ(FEscolhas, 2);
    EXPECT_EQ(FEstado.Servidor, "SRV1");
    EXPECT_EQ(FEstado.Senha_Banco, "p_Matriz");
}

TEST_F(EscolhaRedeTest, MissingFileListsNothingAndNothingCanBeChosen)
{
    Abrir(QString::fromStdString(FDir.file("nao-existe.txt").string()));
    EXPECT_EQ(FJanela->Redes()->rowCount(), 0);
    FJanela->show();
    WaitFor([] { return false; }, 1300);
    // Neither Enter nor a direct call to EscolherRede may choose anything when the list is empty.
    Tecla(Qt::Key_Enter);
    FJanela->EscolherRede();
    EXPECT_EQ(FEscolhas, 0);
    EXPECT_TRUE(FJanela->isVisible());
    EXPECT_TRUE(FEstado.Servidor.isEmpty());
}

TEST_F(EscolhaRedeTest, TheGridShowsOnlyTheDescription)
{
    Abrir(Arquivo(Rede("SRV1", "Matriz") + Rede("SRV2", "Filial")));
    QTableView* grid = FJanela->Grade();
    // The loop relies on the column constants putting Tipo first and Descricao after every other
    // column, so every column before Descricao must be hidden.
    for (int c = TFrmEscolhaRede::Tipo; c < TFrmEscolhaRede::Descricao; ++c)
        EXPECT_TRUE(grid->isColumnHidden(c));
    EXPECT_FALSE(grid->isColumnHidden(TFrmEscolhaRede::Descricao));
    EXPECT_EQ(grid->model()->headerData(TFrmEscolhaRede::Descricao, Qt::Horizontal).toString(), "Escolha sua Rede");
    EXPECT_EQ(grid->toolTip(), "CLIQUE 2X NA REDE DESEJADA OU PRESSIONE ENTER");
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(FJanela->size(), QSize(509, 436));
    EXPECT_TRUE(FJanela->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(FJanela->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* versao = FJanela->findChild<QLabel*>("LblVersaoModulo");
    ASSERT_TRUE(versao);
    EXPECT_EQ(versao->text(), QStringLiteral("VERSÃO 1.0.0.16"));
}

TEST_F(EscolhaRedeTest, CloseImageAsksAndEndsOnlyOnYes)
{
    Gravador gravador;
    Abrir(Arquivo(Rede("SRV1", "Matriz") + Rede("SRV2", "Filial")));
    FJanela->show();
    auto* fechar = FJanela->findChild<QLabel*>("Image3");
    ASSERT_TRUE(fechar);
    // Only a release event is sent; that alone is what the close image reacts to here.
    auto click = [&] {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(fechar, &release);
    };

    // The recorder answers no to the confirmation question, so nothing ends.
    gravador.Responder(false);
    click();
    ASSERT_EQ(gravador.Dialogos().size(), 1u);
    EXPECT_EQ(gravador.Dialogos()[0].Tipo, TTipoDialogo::Pergunta);
    EXPECT_EQ(gravador.Dialogos()[0].Titulo, QStringLiteral("Atenção!"));
    EXPECT_EQ(gravador.Dialogos()[0].Texto, QStringLiteral("Confirmar fechamento do Módulo?"));
    EXPECT_EQ(gravador.Encerramentos(), 0);

    gravador.Responder(true);
    click();
    EXPECT_EQ(gravador.Encerramentos(), 1);

    // Closed by other means, the main window ends the program too, and is freed.
    FJanela->close();
    // Closing by other means counts a second ending without asking.
    EXPECT_EQ(gravador.Encerramentos(), 2);
    // The event loop gets up to two seconds to destroy the window before the test checks the
    // pointer and the global FrmEscolhaRede.
    WaitFor([&] { return FJanela.isNull(); }, 2000);
    EXPECT_TRUE(FJanela.isNull());
    EXPECT_EQ(FrmEscolhaRede, nullptr);
}

} // namespace
