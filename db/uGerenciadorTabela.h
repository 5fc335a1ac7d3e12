#pragma once
// TGerenciadorTabela owns the definition of the bot's own tables and brings them up to date at
// every start (CriarTabelas), through TSchemaBuilder.
//
// The tables, each with "Ordem" (integer identity) first; every other column accepts nulls:
//   DV_Atualizacoes_Tabelas        Tabela, Data_Hora                      (update records)
//   DV_Atualizacoes                Arquivo, Data_Hora, Caminho, Versao, Nome
//   DV_Telegram_IDS                IdChat, Data_Hora, Nome, Autorizado, Data_Hora_Autorizado
//   DV_Telegram_Paramentros_Gerais Token, Ordem_Filial                    (one row)
//   DV_Telegram_Solicitacao        Sequencia, IdChat, Data_Hora, Data_Hora_Respondido, Resultado
#include "uConexao.h"
#include "uSchemaBuilder.h"

#include <QString>

#include <memory>
#include <vector>

class TGerenciadorTabela {
public:
    struct TCampo {
        QString Nome;
        QString Tipo; // SQL Server type text, defaults included
    };
    struct TTabela {
        QString Nome;
        std::vector<TCampo> Campos;
    };

    // Makes the schema builder on the connection and sets the global `Gerais` to a new TGerais
    // on it.
    explicit TGerenciadorTabela(std::shared_ptr<TConexao> Conexao);

    // Brings the five tables of Base up to date: the update record table first (unconditionally),
    // then each of the others whose status is new or out of date is created if missing, gets its
    // missing columns and its record refreshed. A failing statement ends it with EDatabaseError;
    // the tables already handled keep what was done.
    void CriarTabelas(const QString& Base);
    // The report designer's repository tables (rb_field, rb_folder, rb_item, rb_join, rb_table),
    // each created only where missing. Not used by the bot.
    void CriarTabelaReportBuild(const QString& Base);

    // The update record table and the four tables it keeps records for, in set-up order.
    static const TTabela& TabelaAtualizacoes();
    static const std::vector<TTabela>& Tabelas();

private:
    void CriarComCampos(const QString& Base, const TTabela& ATabela);

    std::shared_ptr<TConexao> FConexao;
    std::unique_ptr<TSchemaBuilder> FSchemaBuilder;
};
