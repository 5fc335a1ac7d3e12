// VarnelTelegram: the desktop program (network choice, then the bot console) or, with --service,
// the same bot without windows.
#include "UEscolhaRede.h"
#include "uDM.h"
#include "uDialogos.h"
#include "uOpcoes.h"
#include "uPrincipal.h"
#include "uServico.h"
#include "uVersao.h"

#include "uConexao.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

bool temTela()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
           || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

// The "Glossy" style, carried in the program's resources; start-up goes on without it.
void aplicarEstilo(QApplication& AApp)
{
    QFile estilo(QStringLiteral(":/estilos/Glossy.qss"));
    if (estilo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        AApp.setStyleSheet(QString::fromUtf8(estilo.readAll()));
        return;
    }
    Dialogos::Mostrar(nullptr, QStringLiteral("Não foi possível aplicar o estilo visual \"Glossy\"."),
                      TTipoDialogo::Erro);
}

} // namespace

int main(int argc, char* argv[])
{
    Servico::PrepararConsole();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const TResultadoOpcoes lidas = LerOpcoes(args);
    if (!lidas.Opcoes) {
        std::fputs(lidas.Texto.toUtf8().constData(), lidas.Codigo == 0 ? stdout : stderr);
        return lidas.Codigo;
    }
    const TOpcoes& opcoes = *lidas.Opcoes;
    // Every later QLocale() (the bot's dates and amounts among them) is this one.
    QLocale::setDefault(LocaleDoPrograma(opcoes.Locale));

    if (opcoes.Servico) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("VarnelTelegram"));
        QCoreApplication::setApplicationVersion(QLatin1String(kVersao));
        return Servico::Rodar(opcoes);
    }

    if (!temTela()) {
        std::fprintf(stderr,
                     "Sem tela para as janelas. Para rodar o bot sem janelas:\n"
                     "  VarnelTelegram --service [--connection-file PATH] [--network DESCRICAO]\n"
                     "  VarnelTelegramService [--connection-file PATH] [--network DESCRICAO]\n");
        return Servico::Falha;
    }

    // Start-up, in order: the application and its style, the data module, the network choice
    // window (the main window, which reads the connection file), the console (hidden), the loop.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VarnelTelegram"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varnel Telegram"));
    QApplication::setApplicationVersion(QLatin1String(kVersao));
    // The program ends when its main window or the console is closed, not when a message box is.
    QApplication::setQuitOnLastWindowClosed(false);
    aplicarEstilo(app);

    DMRBuilder = std::make_unique<TDMRBuilder>();
    DMRBuilder->ArquivoConexao = opcoes.ArquivoConexao;
    DMRBuilder->PastaDados = PastaDadosPadrao();
    DMRBuilder->UrlAPI = UrlApiDoBot(opcoes.ApiUrl);
    DMRBuilder->LongPoll = opcoes.LongPoll;

    new TFrmEscolhaRede(*DMRBuilder, opcoes.ArquivoConexao); // freed when it closes
    auto principal = std::make_unique<TFrmPrincipal>(*DMRBuilder);
    QObject::connect(FrmEscolhaRede, &TFrmEscolhaRede::Escolhida, principal.get(), &QWidget::show);
    if (opcoes.Ativar) {
        // After show, which connects: Ativar as if pressed, only on a connected console.
        QObject::connect(FrmEscolhaRede, &TFrmEscolhaRede::Escolhida, principal.get(), [p = principal.get()] {
            if (const auto conexao = p->Controle().Conexao(); conexao && conexao->Connected())
                p->btnAtivarClick();
        });
    }
    FrmEscolhaRede->show();

    const int codigo = QApplication::exec();

    principal.reset(); // stops the bot
    delete FrmEscolhaRede;
    DMRBuilder.reset();
    return codigo;
}
