// VarnelDemoData: writes the demo retail database for the embedded engine.
//
//   VarnelDemoData FOLDER [--sales N] [--seed S] [--bot-database] [--demo-staff] [--keep-sales]
//
// FOLDER/M5_Real.sqlite is written anew (deterministic for the same N and S), unless --keep-sales
// finds one there. --bot-database also prepares FOLDER/DV_Telegram.sqlite: the bot's tables, and
// the parameters row pointing at the demo's Matriz branch; the token is taken from the environment
// variable VARNEL_BOT_TOKEN when it is set (so it never shows in a process list), otherwise a
// stored token is kept. --demo-staff (with --bot-database) sets the rows of the chat demo's people
// as the demo starts from: two authorised, one registered and waiting, one never seen.
#include "DemoPessoas.h"
#include "uBaseDemo.h"
#include "uConexao.h"
#include "uDbErrors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVariant>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: VarnelDemoData FOLDER [--sales N] [--seed S] [--bot-database] [--demo-staff] [--keep-sales]\n");
    return 2;
}

// The chat demo's people in DV_Telegram_IDS as the demo starts from; other rows are left alone.
void prepararPessoasDemo(const QString& APasta)
{
    auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + QDir(APasta).absolutePath(), QString(), QString());
    if (!conexao->Connected())
        throw EDatabaseError(QStringLiteral("Não foi possível abrir o banco do bot em ") + APasta);
    for (const demo::TPessoaDemo& pessoa : demo::PessoasDemo()) {
        const QString id = QString::number(pessoa.Id);
        conexao->Run({QStringLiteral("DELETE FROM DV_Telegram_IDS WHERE IdChat = :Id"), {{QStringLiteral(":Id"), id}}});
        if (pessoa.Situacao == demo::TSituacaoPessoa::Nova)
            continue;
        const bool autorizada = pessoa.Situacao == demo::TSituacaoPessoa::Autorizada;
        conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado, Data_Hora_Autorizado) "
                                     "VALUES (:Id, :Nome, :Autorizado, :Quando)"),
                      {{QStringLiteral(":Id"), id},
                       {QStringLiteral(":Nome"), QString::fromStdString(pessoa.Nome)},
                       {QStringLiteral(":Autorizado"), autorizada ? 1 : 0},
                       {QStringLiteral(":Quando"), autorizada ? QVariant(QDateTime::currentDateTime()) : QVariant()}}});
    }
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
    bool pessoasDemo = false;
    bool manterVendas = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        bool ok = true;
        if (arg == QLatin1String("--sales") && i + 1 < args.size())
            opcoes.Vendas = args[++i].toInt(&ok);
        else if (arg == QLatin1String("--seed") && i + 1 < args.size())
            opcoes.Semente = args[++i].toULongLong(&ok);
        else if (arg == QLatin1String("--bot-database"))
            botDatabase = true;
        else if (arg == QLatin1String("--demo-staff"))
            pessoasDemo = true;
        else if (arg == QLatin1String("--keep-sales"))
            manterVendas = true;
        else if (!arg.startsWith(QLatin1String("--")) && folder.isEmpty())
            folder = arg;
        else
            return usage();
        if (!ok || opcoes.Vendas < 0)
            return usage();
    }
    if (folder.isEmpty() || (pessoasDemo && !botDatabase))
        return usage();

    const QString file = QDir(folder).absoluteFilePath(QStringLiteral("M5_Real.sqlite"));
    try {
        if (!manterVendas || !QFile::exists(file)) {
            BaseDemo::Gerar(file, opcoes);
            std::printf("%s: %d generated sales; showcase sales %d to %d of branch %d\n", qPrintable(file),
                        opcoes.Vendas, BaseDemo::kVendaCompleta, BaseDemo::kVendaSoNoCentro, BaseDemo::kFilialMatriz);
        }
        if (botDatabase) {
            BaseDemo::PrepararBaseBot(folder, qEnvironmentVariable("VARNEL_BOT_TOKEN"));
            std::printf("%s: parameters point at branch %d\n",
                        qPrintable(QDir(folder).absoluteFilePath(QStringLiteral("DV_Telegram.sqlite"))),
                        BaseDemo::kFilialMatriz);
            if (pessoasDemo) {
                prepararPessoasDemo(folder);
                std::printf("%s: the chat demo's people are set\n",
                            qPrintable(QDir(folder).absoluteFilePath(QStringLiteral("DV_Telegram.sqlite"))));
            }
        }
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "VarnelDemoData: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
