// The demo as a person meets it: the program's bot polling the local Bot API, the chat window
// writing as the demo's staff and showing the replies. The windowed program is started with
// --activate (as run.sh starts it), the service with --api-url (the terminal-only try).
#include "DemoBotApi.h"
#include "AppTestSupport.h"
#include "DemoPessoas.h"
#include "ServiceHarness.h"
#include "SuiteDemoTexts.h"
#include "uChatDemo.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextBrowser>
#include <QThread>
#include <QVariant>

#include <functional>

namespace {

using namespace harness::texts;

const demo::TPessoaDemo& Pessoa(demo::TSituacaoPessoa ASituacao)
{
    for (const demo::TPessoaDemo& p : demo::PessoasDemo())
        if (p.Situacao == ASituacao)
            return p;
    throw std::logic_error("no such person in the demo");
}

// What Telegram shows of a legacy-Markdown reply: the marks gone, escaped characters kept.
QString Mostrado(const std::string& AMarkdown)
{
    std::string texto;
    for (std::size_t i = 0; i < AMarkdown.size(); ++i) {
        if (AMarkdown[i] == '\\' && i + 1 < AMarkdown.size()) {
            texto += AMarkdown[++i];
            continue;
        }
        if (AMarkdown[i] != '*')
            texto += AMarkdown[i];
    }
    return QString::fromStdString(texto);
}

// Waits with this thread's events handled between checks, so that the chat window moves.
bool WaitFor(const std::function<bool()>& ACondicao)
{
    return testsupport::WaitFor(ACondicao, std::chrono::seconds(30),
                                [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
}

class ChatDemoEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { harness::App(); }

    void SetUp() override
    {
        // The demo's staff as run.sh leaves them: two authorised, one waiting, one never seen.
        for (const demo::TPessoaDemo& p : demo::PessoasDemo()) {
            if (p.Situacao == demo::TSituacaoPessoa::Autorizada)
                Pasta.RegisterAuthorised(p.Id, p.Nome);
            else if (p.Situacao == demo::TSituacaoPessoa::Aguardando)
                Pasta.Exec("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES (?, ?, 0)",
                           {QString::number(p.Id), QString::fromStdString(p.Nome)});
        }
    }

    // Writes as APessoa and waits for the bot's next reply to them; the reply's text.
    QString Conversar(TFrmChatDemo& AJanela, const demo::TPessoaDemo& APessoa, const QString& ATexto)
    {
        if (!AJanela.SelecionarPessoa(APessoa.Id))
            return QStringLiteral("<not one of the window's people>");
        const qsizetype antes = AJanela.TextosDoBot().size();
        AJanela.Enviar(ATexto);
        if (!WaitFor([&] { return AJanela.TextosDoBot().size() > antes; }))
            return QStringLiteral("<no reply>");
        return AJanela.TextosDoBot().back();
    }

    harness::DemoFolder Pasta;
    demo::TDemoBotApi Api{harness::kToken};
};

TEST_F(ChatDemoEndToEndTest, TheConsoleStartedActiveAnswersTheStaffInTheWindow)
{
    QProcess programa;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const std::string& variavel : kLocalePtBr) {
        const auto igual = variavel.find('=');
        ambiente.insert(QString::fromStdString(variavel.substr(0, igual)), QString::fromStdString(variavel.substr(igual + 1)));
    }
    programa.setProcessEnvironment(ambiente);
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.start(QStringLiteral(VARNEL_PROGRAM),
                   {QStringLiteral("--connection-file"), QString::fromStdString(Pasta.ConnectionFile()),
                    QStringLiteral("--api-url"), QString::fromStdString(Api.BaseUrl()), QStringLiteral("--activate")});
    ASSERT_TRUE(programa.waitForStarted());
    struct Fim {
        QProcess& P;
        ~Fim()
        {
            P.kill();
            P.waitForFinished();
        }
    } fim{programa};

    TFrmChatDemo janela(QUrl(QString::fromStdString(Api.BaseUrl())));
    janela.show();
    ASSERT_TRUE(WaitFor([&] { return janela.QuantidadePessoas() == 4; }));

    const demo::TPessoaDemo& ana = Pessoa(demo::TSituacaoPessoa::Autorizada);
    const Venda& completa = kVendas.front();
    ASSERT_EQ(completa.Sequencia, 1001);
    EXPECT_EQ(Conversar(janela, ana, QStringLiteral("1001")), Mostrado(completa.Resposta))
        << programa.readAll().toStdString();
    // Drawn as Telegram draws it: the labels bold, one per line.
    const auto* conversa = janela.findChild<QTextBrowser*>(QStringLiteral("txtConversa"));
    ASSERT_TRUE(conversa);
    EXPECT_TRUE(conversa->toPlainText().contains(QStringLiteral("CLIENTE: Mercadinho Boa Vista\n")));
    EXPECT_TRUE(conversa->toHtml().contains(QStringLiteral("font-weight:700;\">DATA DA VENDA</span>")))
        << conversa->toHtml().toStdString();
    // The Bot API got the program's Markdown as it is.
    ASSERT_FALSE(Api.TextosEnviados().empty());
    EXPECT_EQ(Api.TextosEnviados().back(), completa.Resposta);

    const demo::TPessoaDemo& carla = Pessoa(demo::TSituacaoPessoa::Aguardando);
    EXPECT_EQ(Conversar(janela, carla, QStringLiteral("1001")), QString::fromStdString(kAguarde));

    const demo::TPessoaDemo& diego = Pessoa(demo::TSituacaoPessoa::Nova);
    EXPECT_EQ(Conversar(janela, diego, QStringLiteral("Olá")), QString::fromStdString(kCadastrado));
    // The registration is stored just after the reply goes out.
    EXPECT_TRUE(Pasta.WaitForRegistration(diego.Id, std::chrono::seconds(30)));
    EXPECT_EQ(Pasta.IsAuthorised(diego.Id), false);
    EXPECT_EQ(Conversar(janela, diego, QStringLiteral("1001")), QString::fromStdString(kAguarde));

    // The request log holds Ana's request with its answer.
    ASSERT_TRUE(WaitFor([&] {
        for (const harness::LoggedRequest& r : Pasta.RequestLog())
            if (r.Sequencia == 1001 && r.IdChat == std::to_string(ana.Id) && r.Answered)
                return true;
        return false;
    }));
    for (const harness::LoggedRequest& r : Pasta.RequestLog()) {
        if (r.Sequencia == 1001) {
            EXPECT_EQ(r.Resultado, completa.Resultado);
        }
    }
}

TEST_F(ChatDemoEndToEndTest, TheServiceAnswersTheWindowToo)
{
    harness::ServiceHarness servico(Pasta, Api.BaseUrl(), {}, kLocalePtBr);
    servico.Start();
    ASSERT_TRUE(servico.WaitUntilActive()) << servico.Output();

    TFrmChatDemo janela(QUrl(QString::fromStdString(Api.BaseUrl())));
    ASSERT_TRUE(WaitFor([&] { return janela.QuantidadePessoas() == 4; }));

    EXPECT_EQ(Conversar(janela, Pessoa(demo::TSituacaoPessoa::Aguardando), QStringLiteral("1003")),
              QString::fromStdString(kAguarde));
    // A client named with "_": the escaped Markdown is accepted and shown with the underscores.
    const demo::TPessoaDemo& bruno = demo::PessoasDemo().at(1);
    ASSERT_EQ(bruno.Situacao, demo::TSituacaoPessoa::Autorizada);
    const Venda& pagaAMais = kVendas.at(2);
    ASSERT_EQ(pagaAMais.Sequencia, 1003);
    EXPECT_EQ(Conversar(janela, bruno, QStringLiteral("1003")), Mostrado(pagaAMais.Resposta)) << servico.Output();
    EXPECT_EQ(Conversar(janela, bruno, QStringLiteral("1005")), QString::fromStdString(kNaoEncontrada));
    EXPECT_EQ(servico.CountLines("Erros:"), 0u) << servico.Output();
    EXPECT_EQ(servico.Stop(), 0);
}

} // namespace
