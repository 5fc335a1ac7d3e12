/*
 * Keeps the bot's tables in line with a fixed, statically built list of table and field
 * definitions. CriarTabelas first ensures the update-record table. It then asks the schema builder
 * for each table's status code against the current time, and creates fields and records an update
 * only for kOutOfDate or kNew. CriarTabelaReportBuild applies the same status mechanism under a
 * marker name. Constructing the manager also replaces the global Gerais.
 */
#include "uGerenciadorTabela.h"

#include "uGerais.h"

#include <QDateTime>

// FSchemaBuilder is built from *FConexao, so FConexao must be declared before it in the class;
// otherwise this initializer would dereference a pointer that is not yet set.
TGerenciadorTabela::TGerenciadorTabela(std::shared_ptr<TConexao> Conexao)
    : FConexao(std::move(Conexao)), FSchemaBuilder(std::make_unique<TSchemaBuilder>(*FConexao))
{
    // Each constructed TGerenciadorTabela replaces Gerais, so the most recently built one decides
    // which connection the global utilities use.
    Gerais = std::make_shared<TGerais>(FConexao);
}

const TGerenciadorTabela::TTabela& TGerenciadorTabela::TabelaAtualizacoes()
{
    static const TTabela tabela{QStringLiteral("DV_Atualizacoes_Tabelas"),
                                {{QStringLiteral("Tabela"), QStringLiteral("Varchar(50)")},
                                 {QStringLiteral("Data_Hora"), QStringLiteral("DateTime")}}};
    return tabela;
}

const std::vector<TGerenciadorTabela::TTabela>& TGerenciadorTabela::Tabelas()
{
    static const std::vector<TTabela> tabelas{
        {QStringLiteral("DV_Atualizacoes"),
         {{QStringLiteral("Arquivo"), QStringLiteral("varbinary(max)")},
          {QStringLiteral("Data_Hora"), QStringLiteral("datetime")},
          {QStringLiteral("Caminho"), QStringLiteral("varchar(100)")},
          {QStringLiteral("Versao"), QStringLiteral("varchar(15)")},
          {QStringLiteral("Nome"), QStringLiteral("varchar(30)")}}},
        {QStringLiteral("DV_Telegram_IDS"),
         {{QStringLiteral("IdChat"), QStringLiteral("varchar(50)")},
          {QStringLiteral("Data_Hora"), QStringLiteral("datetime default getdate()")},
          {QStringLiteral("Nome"), QStringLiteral("varchar(50)")},
          {QStringLiteral("Autorizado"), QStringLiteral("bit")},
          {QStringLiteral("Data_Hora_Autorizado"), QStringLiteral("datetime ")}}},
        {QStringLiteral("DV_Telegram_Paramentros_Gerais"),
         {{QStringLiteral("Token"), QStringLiteral("varchar(60)")},
          {QStringLiteral("Ordem_Filial"), QStringLiteral("int")}}},
        {QStringLiteral("DV_Telegram_Solicitacao"),
         {{QStringLiteral("Sequencia"), QStringLiteral("int")},
          {QStringLiteral("IdChat"), QStringLiteral(" varchar(max)")},
          {QStringLiteral("Data_Hora"), QStringLiteral("datetime default getdate()")},
          {QStringLiteral("Data_Hora_Respondido"), QStringLiteral("datetime ")},
          {QStringLiteral("Resultado"), QStringLiteral("varchar(500)")}}},
        // The program's own state: one row with the next update offset, so that a run killed
        // mid-batch is not followed by one that answers the whole batch again.
        {QStringLiteral("DV_Telegram_Estado"), {{QStringLiteral("Proximo_Offset"), QStringLiteral("bigint")}}},
    };
    return tabelas;
}

void TGerenciadorTabela::CriarComCampos(const QString& Base, const TTabela& ATabela)
{
    // This is called for tables that may already exist, so it passes every field every time and
    // leaves the handling of existing tables and fields to TSchemaBuilder.
    FSchemaBuilder->CreateTable(Base, ATabela.Nome);
    for (const TCampo& campo : ATabela.Campos)
        FSchemaBuilder->CreateField(Base, ATabela.Nome, campo.Nome, campo.Tipo);
}

void TGerenciadorTabela::CriarTabelas(const QString& Base)
{
    // This table is ensured on every call, before any status check or update is requested from the
    // builder.
    CriarComCampos(Base, TabelaAtualizacoes());
    for (const TTabela& tabela : Tabelas()) {
        const int code = FSchemaBuilder->TableSatusCode(Base, tabela.Nome, QDateTime::currentDateTime());
        if (code == TSchemaBuilder::kOutOfDate || code == TSchemaBuilder::kNew) {
            CriarComCampos(Base, tabela);
            // The update is recorded only after the fields are created, so if CriarComCampos
            // throws, the table is not marked as updated.
            FSchemaBuilder->UpdateTable(code, Base, tabela.Nome);
        }
    }
    // Storing an answer looks up the sender's open requests; without an index that reads the whole
    // request log, which only grows. SQL Server keeps IdChat as varchar(max), which cannot be an
    // index key, so only the embedded engine gets one.
    if (FConexao->Engine() == TDbEngine::Sqlite) {
        // Selecting Base first makes the unqualified table name in the index statement resolve
        // there.
        FConexao->UsarBase(Base);
        FConexao->Run(QStringLiteral("CREATE INDEX IF NOT EXISTS DV_Telegram_Solicitacao_Abertas "
                                     "ON DV_Telegram_Solicitacao (IdChat, Sequencia) "
                                     "WHERE Data_Hora_Respondido IS NULL"));
    }
}

void TGerenciadorTabela::CriarTabelaReportBuild(const QString& Base)
{
    CriarComCampos(Base, TabelaAtualizacoes());
    const QString marker = QStringLiteral("rb_field");
    const int code = FSchemaBuilder->TableSatusCode(Base, marker, QDateTime::currentDateTime());
    // rb_field is a marker name, not a table; its status code tells whether the report statements
    // still need to run for Base.
    if (code == TSchemaBuilder::kUpToDate)
        return;
    FSchemaBuilder->UpdateTable(code, Base, marker);
    FConexao->UsarBase(Base);
    for (const TSqlStatement& statement : FConexao->Dialect().TabelasReportBuild())
        FConexao->Run(statement);
}
