// VarnelScreenshots: draws the program's three windows on the demo, in the program's style, and
// saves them as PNG pictures for the README. Run under a display (scripts/screenshots.sh uses Xvfb).
//
//   VarnelScreenshots DEMO_CONNECTION_FILE OUTPUT_FOLDER
#include "UEscolhaRede.h"
#include "uArquivoConexao.h"
#include "uDM.h"
#include "uDialogos.h"
#include "uOpcoes.h"
#include "uParamentro.h"
#include "uPrincipal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Flushes pending events first so the widget is laid out and painted before grab() captures it,
// then reports the outcome on stdout and returns whether the PNG was written.
bool save(QWidget* AWidget, const QString& APath)
{
    QApplication::processEvents();
    const bool ok = AWidget->grab().save(APath);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(APath));
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Varnel Telegram"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so this requires exactly two user arguments; a
    // usage error returns 2, while the other failures return 1.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: VarnelScreenshots DEMO_CONNECTION_FILE OUTPUT_FOLDER\n");
        return 2;
    }
    const QString arquivo = QFileInfo(args[1]).absoluteFilePath();
    const QDir saida(args[2]);
    QDir().mkpath(saida.absolutePath());

    QFile estilo(QStringLiteral(":/estilos/Glossy.qss"));
    if (estilo.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(estilo.readAll()));
    // Each dialog the program would raise is printed to stderr and answered with false instead of
    // being shown.
    Dialogos::SetInterceptador([](const TDialogo& ADialogo) {
        std::fprintf(stderr, "%s\n", qPrintable(ADialogo.Texto));
        return false;
    });
    Dialogos::SetEncerrador([] {});

    const std::vector<TRede> redes = LerRedes(arquivo);
    if (redes.empty()) {
        std::fprintf(stderr, "no network in %s\n", qPrintable(arquivo));
        return 1;
    }

    // The chooser with a second network beside the demo's, so that it waits for the operator.
    QTemporaryDir temp;
    // Builds a connection file with two entries, both on the first network's server, the second
    // described as "Loja Centro", written in the same tag layout with CRLF line ends.
    const QString duas = temp.filePath(QStringLiteral("ArqID5.txt"));
    {
        QFile file(duas);
        file.open(QIODevice::WriteOnly);
        QString text;
        for (const QString& d : {redes.front().Descricao, QStringLiteral("Loja Centro")})
            text += QStringLiteral("<Servidor>%1</Servidor>\r\n<Descricao>%2</Descricao>\r\n</CONEXAO>\r\n")
                        .arg(redes.front().Servidor, d);
        file.write(text.toUtf8());
    }

    DMRBuilder = std::make_unique<TDMRBuilder>();
    DMRBuilder->ArquivoConexao = arquivo;
    DMRBuilder->PastaDados = PastaDadosPadrao();
    DMRBuilder->UrlAPI = UrlApiDoBot(QString());

    bool ok = true;
    auto* escolha = new TFrmEscolhaRede(*DMRBuilder, duas);
    escolha->show();
    // save is the left operand so every picture is still attempted after an earlier one failed; ok
    // stays false once any save fails.
    ok = save(escolha, saida.filePath(QStringLiteral("escolha-rede.png"))) && ok;
    escolha->hide();

    // The console is given the first network's server and credentials.
    DMRBuilder->Servidor = redes.front().Servidor;
    DMRBuilder->Usuario_Banco = redes.front().Usuario;
    DMRBuilder->Senha_Banco = redes.front().Senha;
    {
        TFrmPrincipal console(*DMRBuilder);
        console.show();
        // The log pane gets a fixed text so the picture does not depend on the log's contents.
        console.findChild<QPlainTextEdit*>(QStringLiteral("mmLog"))->setPlainText(QStringLiteral("424242"));
        ok = save(&console, saida.filePath(QStringLiteral("console.png"))) && ok;

        console.imgParamentrosClick();
        TFrmparamentros* parametros = console.Frmparamentros();
        // Whatever token is stored stays hidden in the picture (the edit shows dots).
        ok = parametros && save(parametros, saida.filePath(QStringLiteral("parametros.png"))) && ok;
        if (parametros)
            parametros->close();
        console.hide();
    }
    // The chooser was created with new and no parent, so it is deleted here; the exit code is 0
    // only when all three pictures were written.
    delete escolha;
    return ok ? 0 : 1;
}
