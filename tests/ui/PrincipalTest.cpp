// The bot console and the parameters window, on the demo database and a fake Bot API.
#include "AppTestSupport.h"
#include "DemoFolder.h"
#include "FakeUpdates.h"
#include "uBaseDemo.h"
#include "uBotLogica.h"
#include "uConexao.h"
#include "uDialogos.h"
#include "uEstadoAplicacao.h"
#include "uParamentro.h"
#include "uPrincipal.h"

#include "TTelegram.Bot.Manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>
#include <thread>

namespace {

using namespace harness;

class PrincipalTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    // A console on a demo folder (token AToken; none at all without the bot database), shown, so
    // that it connects.
    void Abrir(const QString& AToken = QString::fromStdString(kToken), bool APrepararBot = true)
    {
        FDemo = std::make_unique<DemoFolder>(AToken.toStdString(), APrepararBot);
        FEstado.Servidor = FDemo->Servidor();
        FEstado.ArquivoConexao = QString::fromStdString(FDemo->ConnectionFile());
        FEstado.PastaDados = QString::fromStdString(FDemo->Path());
        FEstado.UrlAPI = FApi.UrlAPI();
        FConsole = std::make_unique<TFrmPrincipal>(FEstado);
        FConsole->show();
    }

    template <class T> T* W(const char* AName) const
    {
        T* w = FConsole->findChild<T*>(QString::fromLatin1(AName));
        EXPECT_TRUE(w) << AName;
        return w;
    }
    QString Status() const { return W<QLabel>("lblStatus")->text(); }
    QString Erros() const { return W<QLineEdit>("edtErros")->text(); }
    std::size_t Polls() const { return FApi.RequestsFor("getUpdates").size(); }
    bool PollsGrow(int AMs = 3000)
    {
        const auto before = Polls();
        return WaitFor([&] { return Polls() > before + 1; }, AMs);
    }

    void Digitar(QWidget* AWidget, const QString& AText)
    {
        AWidget->setFocus();
        for (QChar c : AText) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(AWidget, &press);
        }
    }

    Gravador FGravador;
    FakeBotApi FApi;
    FakeUpdates FUpdates{FApi};
    TEstadoAplicacao FEstado;
    std::unique_ptr<DemoFolder> FDemo;
    std::unique_ptr<TFrmPrincipal> FConsole;
};

// The database layer's messages keep their kind in the box, shown on the window thread or posted
// to it from another.
TEST_F(PrincipalTest, DatabaseMessagesKeepTheirKind)
{
    Abrir();
    FGravador.Limpar();
    IOperator& operador = *FConsole->Controle().Conexao()->Options().Operador;
    operador.ShowError(QStringLiteral("falhou"));
    std::thread([&operador] {
        operador.ShowInformation(QStringLiteral("existe"));
        operador.ShowConfirmation(QStringLiteral("criada"));
        operador.ShowMessage(QStringLiteral("simples"));
    }).join();
    ASSERT_TRUE(WaitFor([&] { return FGravador.Dialogos().size() == 4; }, 2000));
    const auto d = FGravador.Dialogos();
    EXPECT_EQ(std::make_pair(d[0].Texto, d[0].Tipo), std::make_pair(QStringLiteral("falhou"), TTipoDialogo::Erro));
    EXPECT_EQ(std::make_pair(d[1].Texto, d[1].Tipo), std::make_pair(QStringLiteral("existe"), TTipoDialogo::Informacao));
    EXPECT_EQ(std::make_pair(d[2].Texto, d[2].Tipo), std::make_pair(QStringLiteral("criada"), TTipoDialogo::Confirmacao));
    EXPECT_EQ(std::make_pair(d[3].Texto, d[3].Tipo), std::make_pair(QStringLiteral("simples"), TTipoDialogo::Mensagem));
}

TEST_F(PrincipalTest, ConnectsOnShowAndStartsInactive)
{
    Abrir();
    ASSERT_TRUE(FConsole->Controle().Conexao());
    EXPECT_TRUE(FConsole->Controle().Conexao()->Connected());
    EXPECT_EQ(FConsole->windowTitle(), "Varnel Telegram 1.0.0.16");
    EXPECT_EQ(FConsole->size(), QSize(471, 320));
    EXPECT_EQ(Status(), "Status");
    EXPECT_TRUE(W<QPushButton>("btnAtivar")->isEnabled());
    EXPECT_FALSE(W<QPushButton>("btnParar")->isEnabled());
    EXPECT_FALSE(FEstado.Nome_Micro.isEmpty());
    EXPECT_EQ(FConsole->BuscandoToken().toStdString(), kToken);
    EXPECT_TRUE(FGravador.Dialogos().empty()) << FGravador.Textos().join('\n').toStdString();
}

TEST_F(PrincipalTest, ActivateWithoutTokenOnlyAsksForIt)
{
    Abrir(QString());
    W<QPushButton>("btnAtivar")->click();
    EXPECT_EQ(FGravador.Textos(), QStringList{QStringLiteral("Insira o token nos paramêntros")});
    EXPECT_EQ(Status(), "Status");
    EXPECT_TRUE(W<QPushButton>("btnAtivar")->isEnabled());
    EXPECT_FALSE(FConsole->Controle().IsActive());
    EXPECT_EQ(FApi.RequestCount(), 0u);
}

TEST_F(PrincipalTest, ActivateAndStop)
{
    Abrir();
    W<QPushButton>("btnAtivar")->click();
    EXPECT_EQ(Status(), QStringLiteral("Serviço ativado"));
    EXPECT_EQ(W<QLabel>("lblStatus")->property("corFundo").toString(), QColor(Qt::green).name());
    EXPECT_FALSE(W<QPushButton>("btnAtivar")->isEnabled());
    EXPECT_TRUE(W<QPushButton>("btnParar")->isEnabled());
    ASSERT_TRUE(PollsGrow());
    EXPECT_EQ(FApi.RequestsFor("getUpdates").front().Token, kToken);

    W<QPushButton>("btnParar")->click();
    EXPECT_FALSE(FConsole->Controle().IsActive());
    EXPECT_EQ(Status(), QStringLiteral("Serviço Desativado"));
    EXPECT_EQ(W<QLabel>("lblStatus")->property("corFundo").toString(), QColor(Qt::red).name());
    EXPECT_TRUE(W<QPushButton>("btnAtivar")->isEnabled());
    EXPECT_FALSE(W<QPushButton>("btnParar")->isEnabled());
    const auto polls = Polls();
    WaitFor([] { return false; }, 1300);
    EXPECT_EQ(Polls(), polls);
}

TEST_F(PrincipalTest, SendersReachTheMemoFromThePollingThread)
{
    Abrir();
    FUpdates.AddText(7001, "Ana", "1001");
    W<QPushButton>("btnAtivar")->click();
    ASSERT_TRUE(WaitFor([&] { return !Enviadas(FApi, "cadastrado").empty(); }));
    EXPECT_TRUE(WaitFor([&] { return W<QPlainTextEdit>("mmLog")->toPlainText() == "7001"; }));
    ASSERT_TRUE(FDemo->WaitForRegistration(7001));
    EXPECT_EQ(FDemo->Valor("SELECT Nome FROM DV_Telegram_IDS WHERE IdChat = ?", {"7001"}).toString(), "Ana");
    EXPECT_TRUE(Erros().isEmpty());
}

TEST_F(PrincipalTest, ABotApiErrorEndsPollingAndTheWatchdogRestartsIt)
{
    Abrir();
    FUpdates.FailOnce(401, "Unauthorized");
    W<QPushButton>("btnAtivar")->click();
    ASSERT_TRUE(WaitFor([&] { return Erros().startsWith("Erro:"); })) << Erros().toStdString();
    EXPECT_TRUE(Erros().contains("Unauthorized")) << Erros().toStdString();
    EXPECT_FALSE(Erros().contains(QString::fromStdString(kToken)));
    // Polling has ended while the manager still counts as active.
    const auto polls = Polls();
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(Polls(), polls);
    EXPECT_TRUE(FConsole->Controle().IsActive());

    FConsole->tmVerificaTimer();
    EXPECT_TRUE(Erros().isEmpty());
    EXPECT_EQ(Status(), QStringLiteral("Serviço ativado"));
    EXPECT_TRUE(PollsGrow());
    // A late update of the box from the old polling thread does not bring the text back.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(Erros().isEmpty());
}

TEST_F(PrincipalTest, TextTypedIntoTheErrorBoxRestartsTheBot)
{
    Abrir();
    W<QPushButton>("btnAtivar")->click();
    ASSERT_TRUE(PollsGrow());
    FConsole->tmVerificaTimer(); // an empty box: nothing happens
    EXPECT_EQ(Status(), QStringLiteral("Serviço ativado"));

    Digitar(W<QLineEdit>("edtErros"), "x");
    EXPECT_EQ(FConsole->Controle().Erros(), "x");
    FConsole->tmVerificaTimer();
    EXPECT_TRUE(Erros().isEmpty());
    EXPECT_TRUE(FConsole->Controle().IsActive());
    EXPECT_EQ(Status(), QStringLiteral("Serviço ativado"));
    EXPECT_TRUE(PollsGrow());

    // With the token gone, the restart stops the bot, asks for the token, and still empties the box.
    FDemo->Sql("UPDATE DV_Telegram_Paramentros_Gerais SET Token = ''");
    Digitar(W<QLineEdit>("edtErros"), "y");
    FConsole->tmVerificaTimer();
    EXPECT_EQ(Status(), QStringLiteral("Serviço Desativado"));
    EXPECT_FALSE(FConsole->Controle().IsActive());
    EXPECT_EQ(FGravador.Textos(), QStringList{QStringLiteral("Insira o token nos paramêntros")});
    EXPECT_TRUE(Erros().isEmpty());
}

TEST_F(PrincipalTest, MenuBox)
{
    Abrir();
    auto* menu = W<QCheckBox>("ckMenu");
    // Inactive: one warning, and the box ends unticked without running the other path.
    menu->click();
    EXPECT_EQ(FGravador.Textos(), QStringList{"Ative o bot "});
    EXPECT_FALSE(menu->isChecked());
    EXPECT_TRUE(FApi.RequestsFor("deleteMyCommands").empty());

    FGravador.Limpar();
    W<QPushButton>("btnAtivar")->click();
    menu->click();
    ASSERT_EQ(FApi.RequestsFor("setMyCommands").size(), 1u);
    const std::string commands = FApi.RequestsFor("setMyCommands").front().Field("commands");
    EXPECT_NE(commands.find("sequencia"), std::string::npos) << commands;
    EXPECT_NE(commands.find("Buscar sequ"), std::string::npos) << commands;
    menu->click();
    EXPECT_EQ(FApi.RequestsFor("deleteMyCommands").size(), 1u);
    EXPECT_TRUE(FGravador.Dialogos().empty()) << FGravador.Textos().join('\n').toStdString();

    // A refused menu call puts the failure into the error box and tells the operator.
    FApi.AnswerFor("setMyCommands", FakeAnswer::Error(400, "Bad Request: bad commands"));
    menu->click();
    EXPECT_TRUE(Erros().contains("bad commands")) << Erros().toStdString();
    ASSERT_EQ(FGravador.Textos().size(), 1);
    EXPECT_TRUE(FGravador.Textos()[0].startsWith("ERRO ENCONTRADO Erro:")) << FGravador.Textos()[0].toStdString();
    EXPECT_TRUE(FGravador.Textos()[0].contains("bad commands"));
}

TEST_F(PrincipalTest, StoppingWhileHandlersPostToTheWindowNeverHangs)
{
    Abrir();
    // Unknown senders: each message is registered and answered, and shows in the memo.
    for (int i = 1; i <= 60; ++i)
        FUpdates.AddText(8000 + i, "N", "oi");
    for (int round = 0; round < 6; ++round) {
        W<QPushButton>("btnAtivar")->click();
        WaitFor([] { return false; }, 150 + 100 * (round % 3));
        W<QPushButton>("btnParar")->click(); // the test would hang here on a deadlock
        EXPECT_FALSE(FConsole->Controle().IsActive());
    }
    W<QPushButton>("btnAtivar")->click();
    EXPECT_TRUE(WaitFor([&] { return Enviadas(FApi, "cadastrado").size() >= 60; }, 20000))
        << Enviadas(FApi, "cadastrado").size();
    EXPECT_TRUE(WaitFor([&] { return W<QPlainTextEdit>("mmLog")->toPlainText() == "8060"; }));
    EXPECT_TRUE(Erros().isEmpty()) << Erros().toStdString();
}

TEST_F(PrincipalTest, ClosingStopsTheBotAndEndsTheProgram)
{
    Abrir();
    W<QPushButton>("btnAtivar")->click();
    ASSERT_TRUE(FConsole->Controle().IsActive());
    FConsole->close();
    EXPECT_FALSE(FConsole->Controle().IsActive());
    EXPECT_EQ(FGravador.Encerramentos(), 1);
}

TEST_F(PrincipalTest, AConnectionThatStaysClosedOpensTheConnectionFileAndEnds)
{
    FDemo = std::make_unique<DemoFolder>("");
    FEstado.Servidor = QStringLiteral("sqlite:/proc/varnel-nao-existe");
    FEstado.ArquivoConexao = QString::fromStdString(FDemo->ConnectionFile());
    FConsole = std::make_unique<TFrmPrincipal>(FEstado);
    FConsole->show();
    EXPECT_EQ(FGravador.Abertos(), QStringList{FEstado.ArquivoConexao});
    EXPECT_EQ(FGravador.Encerramentos(), 1);
    EXPECT_FALSE(FGravador.Dialogos().empty()); // the connection failure was shown
}

TEST_F(PrincipalTest, WithoutAChosenServerNothingConnects)
{
    FEstado = {};
    FConsole = std::make_unique<TFrmPrincipal>(FEstado);
    FConsole->show();
    EXPECT_FALSE(FConsole->Controle().Conexao());
    EXPECT_EQ(FGravador.Encerramentos(), 0);
}

// ------------------------------------------------------------------------- parameters window

class PrincipalParamentroTest : public PrincipalTest {
protected:
    TFrmparamentros* AbrirParametros()
    {
        FConsole->imgParamentrosClick();
        return FConsole->Frmparamentros();
    }
    template <class T> static T* P(TFrmparamentros* AWindow, const char* AName)
    {
        T* w = AWindow->findChild<T*>(QString::fromLatin1(AName));
        EXPECT_TRUE(w) << AName;
        return w;
    }
    void Fechada()
    {
        EXPECT_TRUE(WaitFor([&] { return FConsole->Frmparamentros() == nullptr; }, 2000));
    }
};

TEST_F(PrincipalParamentroTest, FirstUseStoresTheTokenWithNoBranch)
{
    Abrir(QString(), false); // the console creates the database and its tables; no parameters row yet
    EXPECT_EQ(FGravador.Textos(), QStringList{"Base DV_Telegram criada com sucesso!"});
    EXPECT_EQ(FGravador.Dialogos()[0].Tipo, TTipoDialogo::Confirmacao);
    FGravador.Limpar();
    TFrmparamentros* p = AbrirParametros();
    ASSERT_TRUE(p);
    EXPECT_EQ(AbrirParametros(), p); // one window at a time
    auto* token = P<QLineEdit>(p, "edtToken");
    auto* filial = P<QComboBox>(p, "cbFilial");
    EXPECT_TRUE(token->text().isEmpty());
    EXPECT_EQ(filial->currentIndex(), -1);
    // Active branches with a code above zero, ordered by code, as "Nome-Codigo".
    QStringList items;
    for (int i = 0; i < filial->count(); ++i)
        items.append(filial->itemText(i));
    EXPECT_EQ(items, (QStringList{"Matriz-1", "Centro-2"}));
    EXPECT_EQ(p->OrdemFilial(), -1);

    token->setText(QString::fromStdString(kToken));
    P<QPushButton>(p, "Button1")->click();
    Fechada();
    EXPECT_EQ(FDemo->Valor("SELECT COUNT(*) FROM DV_Telegram_Paramentros_Gerais").toInt(), 1);
    EXPECT_EQ(FDemo->Valor("SELECT Token FROM DV_Telegram_Paramentros_Gerais").toString().toStdString(), kToken);
    EXPECT_EQ(FDemo->Valor("SELECT Ordem_Filial FROM DV_Telegram_Paramentros_Gerais").toInt(), -1);
    EXPECT_TRUE(FGravador.Dialogos().empty()) << FGravador.Textos().join('\n').toStdString();
}

TEST_F(PrincipalParamentroTest, StoredBranchIsSelectedAndChangesAreStored)
{
    Abrir(); // token stored, branch Matriz
    TFrmparamentros* p = AbrirParametros();
    auto* filial = P<QComboBox>(p, "cbFilial");
    EXPECT_EQ(filial->currentText(), "Matriz-1");
    EXPECT_EQ(p->OrdemFilial(), BaseDemo::kFilialMatriz);
    EXPECT_EQ(P<QLineEdit>(p, "edtToken")->text().toStdString(), kToken);

    filial->setCurrentIndex(1);
    emit filial->activated(1);
    EXPECT_EQ(p->OrdemFilial(), BaseDemo::kFilialCentro);
    P<QPushButton>(p, "Button1")->click();
    Fechada();
    EXPECT_EQ(FDemo->Valor("SELECT COUNT(*) FROM DV_Telegram_Paramentros_Gerais").toInt(), 1);
    EXPECT_EQ(FDemo->Valor("SELECT Ordem_Filial FROM DV_Telegram_Paramentros_Gerais").toInt(),
              BaseDemo::kFilialCentro);

    // An inactive stored branch: nothing selected, and OK keeps its key.
    FDemo->Sql("UPDATE DV_Telegram_Paramentros_Gerais SET Ordem_Filial = ?", {BaseDemo::kFilialInativa});
    p = AbrirParametros();
    EXPECT_EQ(P<QComboBox>(p, "cbFilial")->currentIndex(), -1);
    EXPECT_EQ(p->OrdemFilial(), BaseDemo::kFilialInativa);
    P<QPushButton>(p, "Button1")->click();
    Fechada();
    EXPECT_EQ(FDemo->Valor("SELECT Ordem_Filial FROM DV_Telegram_Paramentros_Gerais").toInt(),
              BaseDemo::kFilialInativa);
}

TEST_F(PrincipalParamentroTest, EmptyTokenIsRefusedAndTheWindowStays)
{
    Abrir();
    TFrmparamentros* p = AbrirParametros();
    P<QLineEdit>(p, "edtToken")->clear();
    P<QPushButton>(p, "Button1")->click();
    EXPECT_EQ(FGravador.Textos(), QStringList{"Digite o Token Do Bot Corretamente"});
    EXPECT_EQ(FConsole->Frmparamentros(), p);
    EXPECT_EQ(FDemo->Valor("SELECT Token FROM DV_Telegram_Paramentros_Gerais").toString().toStdString(), kToken);
}

TEST_F(PrincipalParamentroTest, TheTokenIsHiddenUntilAskedFor)
{
    Abrir();
    TFrmparamentros* p = AbrirParametros();
    auto* token = P<QLineEdit>(p, "edtToken");
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    auto* mostrar = P<QAction>(p, "btnMostrarToken");
    mostrar->trigger();
    EXPECT_EQ(token->echoMode(), QLineEdit::Normal);
    mostrar->trigger();
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
}

TEST_F(PrincipalParamentroTest, WithoutAConnectionBothLoadsSayWhy)
{
    FEstado = {};
    FConsole = std::make_unique<TFrmPrincipal>(FEstado);
    TFrmparamentros* p = AbrirParametros();
    ASSERT_TRUE(p);
    EXPECT_EQ(FGravador.Dialogos().size(), 2u);
    EXPECT_TRUE(P<QLineEdit>(p, "edtToken")->text().isEmpty());
    EXPECT_EQ(P<QComboBox>(p, "cbFilial")->count(), 0);
}

} // namespace
