// VarnelChatDemo: the demo's staff chat window, "Chat de demonstração".
//
//   VarnelChatDemo --api-url http://127.0.0.1:PORT
//   VarnelChatDemo --api-url URL --screenshot FILE --say ID:TEXT [--say ID:TEXT ...]
//
// The second form draws the README's picture: it writes each text as that person, waits for the
// bot's reply, then saves the window (showing the last person's chat) to FILE and ends.
#include "uChatDemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

int uso()
{
    std::fprintf(stderr, "usage: VarnelChatDemo --api-url http://127.0.0.1:PORT "
                         "[--screenshot FILE --say ID:TEXT ...]\n");
    return 2;
}

// Runs the event loop until ACondicao holds or AMs pass; whether it held.
template <class F>
bool esperar(F ACondicao, int AMs)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!ACondicao()) {
        if (relogio.elapsed() > AMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VarnelChatDemo"));
    QStringList args = app.arguments();
    args.removeFirst();

    QUrl base;
    QString arquivo;
    QList<QPair<qint64, QString>> falas;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--api-url") && i + 1 < args.size()) {
            base = QUrl(args.at(++i), QUrl::StrictMode);
        } else if (arg == QLatin1String("--screenshot") && i + 1 < args.size()) {
            arquivo = args.at(++i);
        } else if (arg == QLatin1String("--say") && i + 1 < args.size()) {
            const QString fala = args.at(++i);
            const qsizetype doisPontos = fala.indexOf(QLatin1Char(':'));
            bool ok = false;
            const qint64 id = fala.left(doisPontos).toLongLong(&ok);
            if (doisPontos < 0 || !ok)
                return uso();
            falas.append({id, fala.mid(doisPontos + 1)});
        } else {
            return uso();
        }
    }
    if (!base.isValid() || base.scheme() != QLatin1String("http") || base.host().isEmpty()
        || (!arquivo.isEmpty() && falas.isEmpty()))
        return uso();

    TFrmChatDemo janela(base);
    if (!arquivo.isEmpty())
        janela.resize(460, 960); // room for three replies in the picture
    // Beside the console, which opens in the middle of the screen.
    if (QScreen* tela = janela.screen()) {
        const QRect area = tela->availableGeometry();
        janela.move(area.right() - janela.width() - 40, area.top() + 40);
    }
    janela.show();
    if (arquivo.isEmpty())
        return QApplication::exec();

    if (!esperar([&] { return janela.QuantidadePessoas() > 0; }, 15000)) {
        std::fprintf(stderr, "VarnelChatDemo: no answer from %s\n", qPrintable(base.toString()));
        return 1;
    }
    for (const auto& [pessoa, texto] : falas) {
        if (!janela.SelecionarPessoa(pessoa)) {
            std::fprintf(stderr, "VarnelChatDemo: %lld is not one of the demo's people\n", static_cast<long long>(pessoa));
            return 1;
        }
        esperar([] { return false; }, 400); // the person's earlier messages come in
        const qsizetype antes = janela.TextosDoBot().size();
        janela.Enviar(texto);
        if (!esperar([&] { return janela.TextosDoBot().size() > antes; }, 15000)) {
            std::fprintf(stderr, "VarnelChatDemo: the bot did not answer \"%s\"\n", qPrintable(texto));
            return 1;
        }
    }
    esperar([] { return false; }, 300);
    if (!janela.grab().save(arquivo)) {
        std::fprintf(stderr, "VarnelChatDemo: cannot write %s\n", qPrintable(arquivo));
        return 1;
    }
    return 0;
}
