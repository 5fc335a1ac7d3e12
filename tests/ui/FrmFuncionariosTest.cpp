// The staff window and the console's waiting line, offscreen, on the demo database.
#include "AppTestSupport.h"
#include "DemoFolder.h"
#include "FakeUpdates.h"
#include "uConexao.h"
#include "uDialogos.h"
#include "uEstadoAplicacao.h"
#include "uFrmFuncionarios.h"
#include "uPrincipal.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

using namespace harness;

// Tests the staff window against the demo database. Rows are inserted into DV_Telegram_IDS, the
// window is opened on an open connection, and the notify callback given to it only records the
// identifiers it receives.
class FrmFuncionariosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // The demo server is opened with an empty user and password; the test stops here if the
        // connection did not open.
        FConexao = TConexao::OpenOrCreate(FDemo.Servidor(), QString(), QString());
        ASSERT_TRUE(FConexao->Connected());
    }

    void Cadastrar(const char* AId, const char* ANome, bool AAutorizado, const char* AQuando)
    {
        // Autorizado is stored as 1 or 0, and the registration time as text.
        FDemo.Sql(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado, Data_Hora) VALUES (?, ?, ?, ?)"),
                  {QString::fromLatin1(AId), QString::fromUtf8(ANome), AAutorizado ? 1 : 0, QString::fromLatin1(AQuando)});
    }
    bool Autorizado(const char* AId) const
    {
        // Reads the flag back from the database rather than the grid, so tests check what was
        // stored.
        return FDemo.Valor(QStringLiteral("SELECT Autorizado FROM DV_Telegram_IDS WHERE IdChat = ?"),
                           {QString::fromLatin1(AId)})
            .toBool();
    }

    void Abrir()
    {
        // Each identifier the window passes to its notify callback is appended to FAvisados in
        // call order.
        FJanela = new TFrmFuncionarios(FConexao, [this](const QString& AId) { FAvisados << AId; });
        FJanela->show();
    }
    QTableWidget* Grade() const { return FJanela->findChild<QTableWidget*>(QStringLiteral("grdFuncionarios")); }
    // Each row as "name|identifier|situation|authorised-at-is-empty".
    QStringList Linhas() const
    {
        QStringList linhas;
        for (int r = 0; r < Grade()->rowCount(); ++r)
            linhas << QStringLiteral("%1|%2|%3|%4")
                          .arg(Grade()->item(r, 0)->text(), Grade()->item(r, 1)->text(), Grade()->item(r, 2)->text(),
                               Grade()->item(r, 3)->text().isEmpty() ? QStringLiteral("-") : QStringLiteral("data"));
        return linhas;
    }
    void Selecionar(std::initializer_list<int> ALinhas)
    {
        // The selection is cleared first and then whole rows are added by index, so the given list
        // replaces any earlier selection.
        Grade()->clearSelection();
        for (int r : ALinhas)
            Grade()->selectionModel()->select(Grade()->model()->index(r, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void Clicar(const char* ABotao) { FJanela->findChild<QPushButton*>(QString::fromLatin1(ABotao))->click(); }

    void TearDown() override { delete FJanela.data(); }

    Gravador FGravador;
    DemoFolder FDemo;
    // Declared after FDemo, so the connection is released before the demo folder is destroyed.
    std::shared_ptr<TConexao> FConexao;
    QPointer<TFrmFuncionarios> FJanela;
    QStringList FAvisados;
};

TEST_F(FrmFuncionariosTest, ListsTheWaitingFirst)
{
    Cadastrar("101", "Ana", true, "2026-01-01 08:00:00");
    Cadastrar("102", "Bruno", false, "2026-01-03 08:00:00");
    Cadastrar("103", "Carla", false, "2026-01-02 08:00:00");
    FDemo.Sql(QStringLiteral("UPDATE DV_Telegram_IDS SET Data_Hora_Autorizado = '2026-01-01 09:30:00' WHERE IdChat = '101'"));
    Abrir();
    EXPECT_EQ(FJanela->windowTitle(), "Funcionários");
    // Waiting people come first, oldest registration first: Carla, registered a day before Bruno,
    // leads, and the authorised Ana comes last.
    EXPECT_EQ(Linhas(), (QStringList{"Carla|103|Aguardando|-", "Bruno|102|Aguardando|-", "Ana|101|Autorizado|data"}));
    // The authorisation time is shown day first, with hours and minutes and no seconds.
    EXPECT_EQ(Grade()->item(2, 3)->text(), "01/01/2026 09:30");
}

TEST_F(FrmFuncionariosTest, AuthoriseAsksFirstAndNotifiesEachPerson)
{
    Cadastrar("101", "Ana", true, "2026-01-01 08:00:00");
    Cadastrar("102", "Bruno", false, "2026-01-03 08:00:00");
    Cadastrar("103", "Carla", false, "2026-01-02 08:00:00");
    Abrir();
    // Rows 0 and 1 are Carla and Bruno, because waiting people are listed first.
    Selecionar({0, 1});

    FGravador.Responder(false);
    Clicar("btnAutorizar");
    ASSERT_EQ(FGravador.Dialogos().size(), 1u);
    EXPECT_EQ(FGravador.Dialogos()[0].Tipo, TTipoDialogo::Pergunta);
    // The question names each selected person as name (identifier).
    EXPECT_TRUE(FGravador.Textos()[0].contains("Carla (103)")) << FGravador.Textos()[0].toStdString();
    EXPECT_TRUE(FGravador.Textos()[0].contains("Bruno (102)"));
    EXPECT_FALSE(Autorizado("102"));
    EXPECT_FALSE(Autorizado("103"));
    EXPECT_TRUE(FAvisados.isEmpty());

    FGravador.Responder(true);
    Clicar("btnAutorizar");
    EXPECT_TRUE(Autorizado("102"));
    EXPECT_TRUE(Autorizado("103"));
    // Notices go out in row order, Carla then Bruno, and only after a yes.
    EXPECT_EQ(FAvisados, (QStringList{"103", "102"}));
    EXPECT_EQ(Linhas().filter("Aguardando").size(), 0);
    // The selection follows the people, not the rows they moved from.
    EXPECT_EQ(FJanela->Selecionados(), (QStringList{"103", "102"}));
}

TEST_F(FrmFuncionariosTest, RevokeTakesTheAuthorisationBackWithoutNotice)
{
    Cadastrar("101", "Ana", true, "2026-01-01 08:00:00");
    Abrir();
    Selecionar({0});
    // With the recorder's default answer the revocation goes through, and the only dialog is the
    // question.
    Clicar("btnRevogar");
    ASSERT_EQ(FGravador.Dialogos().size(), 1u);
    EXPECT_TRUE(FGravador.Textos()[0].startsWith("Revogar"));
    EXPECT_FALSE(Autorizado("101"));
    // The row goes back to waiting with no authorisation time, and no notice is sent.
    EXPECT_EQ(Linhas(), QStringList{"Ana|101|Aguardando|-"});
    EXPECT_TRUE(FAvisados.isEmpty());
}

TEST_F(FrmFuncionariosTest, NothingSelectedAsksForASelection)
{
    Cadastrar("102", "Bruno", false, "2026-01-03 08:00:00");
    Abrir();
    Grade()->clearSelection();
    Clicar("btnAutorizar");
    ASSERT_EQ(FGravador.Dialogos().size(), 1u);
    // The single dialog is a plain message, not a question, and the flag stays unchanged.
    EXPECT_NE(FGravador.Dialogos()[0].Tipo, TTipoDialogo::Pergunta);
    EXPECT_FALSE(Autorizado("102"));
}

TEST_F(FrmFuncionariosTest, ANewRegistrationAppearsWhileOpenAndTheSelectionStays)
{
    Cadastrar("101", "Ana", true, "2026-01-01 08:00:00");
    Abrir();
    Selecionar({0});
    Cadastrar("104", "Davi", false, "2026-01-04 08:00:00"); // as the bot registers someone new
    // The window refreshes on its own timer; two intervals plus a second leave room for a tick
    // that began just before the insert.
    ASSERT_TRUE(WaitFor([&] { return Grade()->rowCount() == 2; }, 2 * TFrmFuncionarios::kIntervaloAtualizacaoMs + 1000));
    EXPECT_EQ(Linhas(), (QStringList{"Davi|104|Aguardando|-", "Ana|101|Autorizado|-"}));
    // The refresh keeps Ana selected by identifier even though her row moved down.
    EXPECT_EQ(FJanela->Selecionados(), QStringList{"101"});
}

// ------------------------------------------------------------------------------- the console

class FrmFuncionariosNoPrincipalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // The console state points at the demo database and the fake bot API, so no outside server
        // is involved.
        FEstado.Servidor = FDemo.Servidor();
        FEstado.ArquivoConexao = QString::fromStdString(FDemo.ConnectionFile());
        FEstado.PastaDados = QString::fromStdString(FDemo.Path());
        FEstado.UrlAPI = FApi.UrlAPI();
        FConsole = std::make_unique<TFrmPrincipal>(FEstado);
        FConsole->show();
    }
    void TearDown() override { FConsole.reset(); }

    QLabel* Aguardando() const { return FConsole->findChild<QLabel*>(QStringLiteral("lblAguardando")); }
    void Clicar(QWidget* AWidget)
    {
        // Only a release is sent, which is what the console's labels react to here.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), AWidget->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(AWidget, &release);
    }
    // Opens the staff window, selects everyone waiting and authorises them.
    void AutorizarTodos()
    {
        Clicar(FConsole->findChild<QLabel*>(QStringLiteral("imgFuncionarios")));
        TFrmFuncionarios* janela = FConsole->Frmfuncionarios();
        ASSERT_TRUE(janela);
        auto* grade = janela->findChild<QTableWidget*>(QStringLiteral("grdFuncionarios"));
        // Every row is selected, including people already authorised; the recorder answers the
        // confirmation question.
        grade->selectAll();
        janela->findChild<QPushButton*>(QStringLiteral("btnAutorizar"))->click();
    }

    Gravador FGravador;
    FakeBotApi FApi;
    // Built from FApi, which is declared earlier and so is already constructed.
    FakeUpdates FUpdates{FApi};
    DemoFolder FDemo;
    TEstadoAplicacao FEstado;
    std::unique_ptr<TFrmPrincipal> FConsole;
};

TEST_F(FrmFuncionariosNoPrincipalTest, TheWaitingLineCountsAndOpensTheWindow)
{
    // The label stays hidden while no one is waiting.
    EXPECT_TRUE(Aguardando()->isHidden());
    // The inserts leave Autorizado out, and both rows are counted as waiting.
    FDemo.Sql(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome) VALUES ('201', 'Eva'), ('202', 'Fabio')"));
    ASSERT_TRUE(WaitFor([&] { return Aguardando()->isVisible(); }, 2 * TFrmFuncionarios::kIntervaloAtualizacaoMs + 1000));
    EXPECT_EQ(Aguardando()->text(), "2 aguardando autorização");

    Clicar(Aguardando());
    ASSERT_TRUE(FConsole->Frmfuncionarios());
    EXPECT_TRUE(FConsole->Frmfuncionarios()->isVisible());
    // A second click brings the same window forward.
    TFrmFuncionarios* primeira = FConsole->Frmfuncionarios();
    Clicar(Aguardando());
    EXPECT_EQ(FConsole->Frmfuncionarios(), primeira);

    AutorizarTodos();
    EXPECT_TRUE(Aguardando()->isHidden()); // at once, not at the next tick
}

TEST_F(FrmFuncionariosNoPrincipalTest, TheNoticeGoesThroughTheActiveBotOnly)
{
    FDemo.Sql(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome) VALUES ('201', 'Eva')"));
    AutorizarTodos(); // bot inactive: authorised, nothing sent, nothing reported
    EXPECT_TRUE(FDemo.Valor(QStringLiteral("SELECT Autorizado FROM DV_Telegram_IDS WHERE IdChat = '201'")).toBool());
    EXPECT_TRUE(Enviadas(FApi).empty());
    EXPECT_EQ(FGravador.Dialogos().size(), 1u) << FGravador.Textos().join('\n').toStdString(); // the question only
    FConsole->Frmfuncionarios()->close();
    // Waits for the console to drop its reference to the closed window, so the next AutorizarTodos
    // opens a new one.
    WaitFor([&] { return !FConsole->Frmfuncionarios(); }, 1000);

    FDemo.Sql(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome) VALUES ('202', 'Fabio')"));
    // The bot is activated here, before authorising Fabio, so that his notice is sent.
    FConsole->findChild<QPushButton*>(QStringLiteral("btnAtivar"))->click();
    ASSERT_TRUE(FConsole->Controle().IsActive());
    AutorizarTodos();
    ASSERT_TRUE(WaitFor([&] { return !Enviadas(FApi, "autorizado").empty(); }));
    const auto avisos = Enviadas(FApi, "autorizado");
    // Eva is selected again but is already authorised, so only Fabio gets a notice.
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Field("chat_id"), "202");
    EXPECT_EQ(avisos[0].Field("text"), "Você foi autorizado. Digite uma sequência");
    // The notice is sent with the test token kToken.
    EXPECT_EQ(avisos[0].Token, kToken);
}

} // namespace
