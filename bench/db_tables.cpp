// CriarTabelas runs at every start, on the window thread, before the console can be used: it must
// stay well under 100 ms on an up-to-date database.
#include "uConexao.h"
#include "uGerenciadorTabela.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {


// An embedded DV_Telegram whose tables are already up to date, with some rows in them.
struct UpToDate {
    QTemporaryDir Folder;
    QString Server = QStringLiteral("sqlite:") + Folder.path();
    std::shared_ptr<TConexao> Conexao;

    UpToDate()
    {
        Conexao = TConexao::OpenOrCreate(Server, QString(), QString());
        TGerenciadorTabela(Conexao).CriarTabelas(QStringLiteral("DV_Telegram"));
        for (int i = 0; i < 2000; ++i)
            Conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_Solicitacao (Sequencia, IdChat, Resultado) "
                                         "VALUES (:Sequencia, '123456789', 'Sequência de venda não encontrada')"),
                          {{QStringLiteral(":Sequencia"), i}}});
    }
};

void BM_CriarTabelas_UpToDate(benchmark::State& state)
{
    UpToDate db;
    TGerenciadorTabela gerenciador(db.Conexao);
    for (auto _ : state)
        gerenciador.CriarTabelas(QStringLiteral("DV_Telegram"));
}
BENCHMARK(BM_CriarTabelas_UpToDate)->Unit(benchmark::kMillisecond);

// The whole start-up step: connect (database already there) and bring the tables up to date.
void BM_ConectarECriarTabelas(benchmark::State& state)
{
    UpToDate db;
    for (auto _ : state) {
        auto conexao = TConexao::OpenOrCreate(db.Server, QString(), QString());
        TGerenciadorTabela(conexao).CriarTabelas(QStringLiteral("DV_Telegram"));
    }
}
BENCHMARK(BM_ConectarECriarTabelas)->Unit(benchmark::kMillisecond);

} // namespace
