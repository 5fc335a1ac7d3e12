// VarnelDemoData: writes the demo retail database for the embedded engine.
//
//   VarnelDemoData FOLDER [--sales N] [--seed S] [--bot-database]
//
// FOLDER/M5_Real.sqlite is written anew (deterministic for the same N and S). --bot-database also
// prepares FOLDER/DV_Telegram.sqlite: the bot's tables, and the parameters row pointing at the
// demo's Matriz branch; the token is taken from the environment variable VARNEL_BOT_TOKEN when it
// is set (so it never shows in a process list), otherwise a stored token is kept.
#include "uBaseDemo.h"
#include "uDbErrors.h"
#include "uOperatorMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: VarnelDemoData FOLDER [--sales N] [--seed S] [--bot-database]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    QString folder;
    BaseDemo::TOpcoes opcoes;
    bool botDatabase = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        bool ok = true;
        if (arg == QLatin1String("--sales") && i + 1 < args.size())
            opcoes.Vendas = args[++i].toInt(&ok);
        else if (arg == QLatin1String("--seed") && i + 1 < args.size())
            opcoes.Semente = args[++i].toULongLong(&ok);
        else if (arg == QLatin1String("--bot-database"))
            botDatabase = true;
        else if (!arg.startsWith(QLatin1String("--")) && folder.isEmpty())
            folder = arg;
        else
            return usage();
        if (!ok || opcoes.Vendas < 0)
            return usage();
    }
    if (folder.isEmpty())
        return usage();

    const QString file = QDir(folder).absoluteFilePath(QStringLiteral("M5_Real.sqlite"));
    try {
        BaseDemo::Gerar(file, opcoes);
        std::printf("%s: %d generated sales; showcase sales %d to %d of branch %d\n", qPrintable(file),
                    opcoes.Vendas, BaseDemo::kVendaCompleta, BaseDemo::kVendaSoNoCentro, BaseDemo::kFilialMatriz);
        if (botDatabase) {
            SetOperatorMessages(std::make_shared<TStderrOperatorMessages>());
            BaseDemo::PrepararBaseBot(folder, qEnvironmentVariable("VARNEL_BOT_TOKEN"));
            std::printf("%s: parameters point at branch %d\n",
                        qPrintable(QDir(folder).absoluteFilePath(QStringLiteral("DV_Telegram.sqlite"))),
                        BaseDemo::kFilialMatriz);
        }
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "VarnelDemoData: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
