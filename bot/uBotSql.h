#pragma once
// The statements of the bot logic, one text per engine. The SQL Server texts are the ones shops'
// servers have always been sent (both databases reached by three-part names), with every value
// bound by name; the SQLite texts say the same on the embedded engine, where DV_Telegram is the
// main database and the retail database is attached as M5_Real.
#include "uDialect.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace BotSql {

// --- registration and authorisation (DV_Telegram_IDS); AId is the sender's decimal identifier
TSqlStatement IdExistente(TDbEngine AEngine, const QString& AId);
TSqlStatement Autorizacao(TDbEngine AEngine, const QString& AId);
TSqlStatement InserirId(TDbEngine AEngine, const QString& AId, const QString& ANome);

// --- the staff (DV_Telegram_IDS), as the staff window and the command line manage them
// Every registration row, the waiting ones first (oldest registration first), then the
// authorised. Fields: IdChat, Nome, Autorizado, Data_Hora, Data_Hora_Autorizado.
TSqlStatement Funcionarios(TDbEngine AEngine);
// Field "Aguardando": how many registration rows are not authorised.
TSqlStatement AguardandoAutorizacao(TDbEngine AEngine);
// Authorises the sender's rows that are not yet, with the server's current time.
TSqlStatement AutorizarId(TDbEngine AEngine, const QString& AId);
// Takes the authorisation back from every row of the sender.
TSqlStatement RevogarId(TDbEngine AEngine, const QString& AId);

// --- request log (DV_Telegram_Solicitacao)
TSqlStatement AbrirSolicitacao(TDbEngine AEngine, const QString& AId, qint32 ASequencia);
// Stores the answer in every open request of that sender, with the server's current time.
TSqlStatement ResponderSolicitacoes(TDbEngine AEngine, const QString& AId, const QString& AResultado);
// The same, only in the open requests of that sender for this sale: a request left open (its
// lookup failed, or the program ended before answering it) never gets another sale's answer.
TSqlStatement ResponderSolicitacoes(TDbEngine AEngine, const QString& AId, qint32 ASequencia,
                                    const QString& AResultado);
// The same two writes at a time given instead of the server's clock: a write that the database
// refused for a while (locked, out of reach) is made later with the time it happened.
TSqlStatement AbrirSolicitacaoEm(TDbEngine AEngine, const QString& AId, qint32 ASequencia,
                                 const QDateTime& AQuando);
TSqlStatement ResponderSolicitacoesEm(TDbEngine AEngine, const QString& AId, std::optional<qint32> ASequencia,
                                      const QString& AResultado, const QDateTime& AQuando);

// --- the parameters row (DV_Telegram_Paramentros_Gerais)
// Field 0: the bot's token.
TSqlStatement Token(TDbEngine AEngine);
// Fields "Token" and "Ordem_Filial", as the parameters window shows them.
TSqlStatement Parametros(TDbEngine AEngine);
// Stores the token and the branch (AFilial -1: none chosen): inserts the row when there is none,
// and on SQL Server updates it otherwise.
TSqlStatement GravarParametros(TDbEngine AEngine, const QString& AToken, qint32 AFilial);
// The update of the row, when GravarParametros changed none; empty on SQL Server, whose
// GravarParametros has done it.
TSqlStatement AtualizarParametros(TDbEngine AEngine, const QString& AToken, qint32 AFilial);
// The active branches of the retail database (fields Ordem, Codigo, Nome), by code.
TSqlStatement Filiais(TDbEngine AEngine);

// --- sale lookup
// Field "Ordem_Filial" of the parameters row: the branch whose sales are searched.
TSqlStatement FilialParametros(TDbEngine AEngine);
// Every payment-form row of the sale of this branch and sequence number whose operation type is
// VND, VPC, VEF or OTS, joined with the sale, its delivery record and its client. Fields:
// Pedido_Realizado_Em, Nome_Cliente, Entrega_Prevista_Para, Valor_Pedido, Receber_Na_Entrega,
// the eight other payment amounts, Receber_Na_Entrega_Quitado_Em.
TSqlStatement Venda(TDbEngine AEngine, qint32 AFilial, qint32 ASequencia);
// The realised accounts of the sale that count as received, each with its label ("Descricao")
// and amount ("Recebido"); delivery payments (card administrator "Receber na Entrega") left out.
TSqlStatement Recebimentos(TDbEngine AEngine, qint32 AFilial, qint32 ASequencia);

// --- the program's state (DV_Telegram_Estado, one row)
// Field 0: the next update offset stored.
TSqlStatement ProximoOffset(TDbEngine AEngine);
TSqlStatement GravarOffset(TDbEngine AEngine, qint64 AOffset);
// The row, when GravarOffset changed none.
TSqlStatement InserirOffset(TDbEngine AEngine, qint64 AOffset);

} // namespace BotSql
