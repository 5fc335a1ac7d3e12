// VarnelTelegramService: the bot without windows, for a server with no desktop libraries. It takes
// the program's options except the windows' and runs as `VarnelTelegram --service` does.
#include "uOpcoes.h"
#include "uServico.h"
#include "uVersao.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char* argv[])
{
    Servico::PrepararConsole();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const TResultadoOpcoes lidas = LerOpcoes(args, TPrograma::Servico);
    if (!lidas.Opcoes) {
        std::fputs(lidas.Texto.toUtf8().constData(), lidas.Codigo == 0 ? stdout : stderr);
        return lidas.Codigo;
    }
    // Every later QLocale() (the bot's dates and amounts among them) is this one.
    QLocale::setDefault(LocaleDoPrograma(lidas.Opcoes->Locale));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VarnelTelegramService"));
    QCoreApplication::setApplicationVersion(QLatin1String(kVersao));
    return Servico::Rodar(*lidas.Opcoes);
}
