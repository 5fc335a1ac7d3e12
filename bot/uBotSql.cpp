/*
 * Builds each statement the bot sends as a TSqlStatement: a text plus values bound by name. Every
 * builder picks the SQL Server text when the engine is SQL Server and the SQLite text otherwise.
 * The SQL Server texts reach DV_Telegram and M5_Real through database..table names, while the
 * SQLite texts name DV_Telegram tables bare and reach M5_Real through its attached schema. Nothing
 * here runs a query. Two writes are paired: GravarParametros is followed by AtualizarParametros,
 * and GravarOffset by InserirOffset when the first changed no row.
 */
#include "uBotSql.h"

namespace {

// True only for SQL Server; any other engine value gets the SQLite text in every builder below.
bool sqlServer(TDbEngine AEngine)
{
    return AEngine == TDbEngine::SqlServer;
}

// Moves the parameter list into the statement next to its text.
TSqlStatement statement(const QString& AText, QList<QPair<QString, QVariant>> AParams)
{
    return TSqlStatement{AText, std::move(AParams)};
}

// --- SQL Server: character for character the texts shops' servers know, with bound values

const QString kVendaSqlServer = QStringLiteral(
    "Select Pedido_Realizado_Em, Nome_Cliente,  Entrega_Prevista_Para,  Valor_Pedido,  "
    "Receber_Na_Entrega,  Dinheiro_Valor,  Cartao_Credito_Valor,  Cartao_Debito_Valor,  "
    "Conta_Bancaria_Valor,  Cheque_Valor,  Cheque_Pre_Valor,  Conta_Caderno_Valor,  "
    "Credito_Valor,  Receber_Na_Entrega_Quitado_Em   From  ( Select  M.Data_Efetivado_Financeiro "
    "Pedido_Realizado_Em, Case When C.Fantasia <> ''      Then C.Fantasia      Else C.Nome   end "
    "Nome_Cliente,    ME.Data_Prometido_Para Entrega_Prevista_Para,   M.Preco_Final_Somado "
    "Valor_Pedido,   Forma.Dinheiro_Valor,  Forma.Cartao_Credito_Valor,  "
    "Forma.Cartao_Debito_Valor,  Forma.Conta_Bancaria_Valor,  Forma.Cheque_Valor,  "
    "Forma.Cheque_Pre_Valor,  Forma.Conta_Caderno_Valor,  Forma.Credito_Valor,  "
    "Forma.Cartao_Convenio_Valor Receber_Na_Entrega,  (    Select Top 1   Data_Quitacao   From "
    "M5_Real..Financeiro_Contas    Where Ordem_Filial = M.Ordem_Filial     and Codigo_Sequencia "
    "= M.Sequencia    and Valor_Base = Forma.Cartao_Convenio_Valor    and Situacao in ('Q','R')  "
    "and Tipo_Conta = 'O'    ) Receber_Na_Entrega_Quitado_Em      From "
    "M5_Real..Financeiro_Formas_Recebimento_Pagamento_V2 Forma    Inner Join M5_Real..Movimento "
    "M On M.Ordem = Forma.Ordem_Movimento  Inner Join M5_Real..Movimento_Entrega ME On "
    "ME.Ordem_Movimento = M.Ordem  Inner Join M5_Real..Cli_For C On M.Ordem_Cli_For = C.Ordem  "
    "Where M.Ordem_Filial = "
    ":Ordem_Filial"
    "  "
    "   and M.Sequencia = "
    ":Sequencia"
    " AND M.Tipo_Operacao in ('VND','VPC','VEF','OTS')  "
    " )T ");

// The CASE takes the first branch that matches, so Tipo_Recebido_Pago 'D' reads 'Dinheiro'
// whatever the Tipo_Conta. Tipo_Conta 'R' with Tipo_Recebido_Pago 'B' reads 'Conta Bancária',
// while 'R' with any other kind keeps its own Descricao. The AC.Nome IS Null branch keeps accounts
// with no card administrator, whose left-joined name is NULL and would fail the <> test.
const QString kRecebimentosSqlServer = QStringLiteral(
    "SELECT  Case    When Tipo_Recebido_Pago = 'D'     Then 'Dinheiro'   When Tipo_Conta = 'C'   "
    "  Then 'Cartão Crédito'   When Tipo_Conta = 'D'     Then 'Cartão Débito'   When Tipo_Conta "
    "= 'H'     Then 'Cheque'   When Tipo_Conta = 'B'     Then 'Boleto'   When (Tipo_Conta = 'R') "
    "      and (Tipo_Recebido_Pago = 'B')    Then 'Conta Bancária'   Else Descricao  End "
    "Descricao,  Valor_Total_Calculado Recebido  FROM M5_Real..Financeiro_Contas FC "
    "\t\t"
    "Left JOIN M5_Real..Administradoras_Cartao AC       ON AC.Ordem = FC.Cartao_Ordem_Administradora "
    "\t\t"
    "WHERE 1=1      AND ( Situacao IN ('Q')            or Tipo_Conta = 'D'           or Tipo_Conta = "
    "'C'           or Tipo_Conta = 'H'           or Tipo_Conta = 'B' )      AND Conta_Prevista  = 0 "
    "     AND Ordem_Pai is not null "
    "\t"
    "   AND (AC.Nome <> 'Receber na Entrega' or AC.Nome IS Null ) "
    "\t"
    "   AND Codigo_Sequencia = "
    ":Sequencia"
    "   \t AND Ordem_Filial = "
    ":Ordem_Filial");

// --- SQLite: the same statements on the main database and the attached M5_Real. Text compares as
// under SQL Server's default collation (letter case and trailing blanks ignored) where it matters:
// a blank trade name and the delivery card administrator's name.

const QString kVendaSqlite = QStringLiteral(
    "SELECT Pedido_Realizado_Em, Nome_Cliente, Entrega_Prevista_Para, Valor_Pedido, Receber_Na_Entrega,\n"
    "       Dinheiro_Valor, Cartao_Credito_Valor, Cartao_Debito_Valor, Conta_Bancaria_Valor, Cheque_Valor,\n"
    "       Cheque_Pre_Valor, Conta_Caderno_Valor, Credito_Valor, Receber_Na_Entrega_Quitado_Em\n"
    "FROM (SELECT M.Data_Efetivado_Financeiro AS Pedido_Realizado_Em,\n"
    "             CASE WHEN RTRIM(C.Fantasia) <> '' THEN C.Fantasia ELSE C.Nome END AS Nome_Cliente,\n"
    "             ME.Data_Prometido_Para AS Entrega_Prevista_Para,\n"
    "             M.Preco_Final_Somado AS Valor_Pedido,\n"
    "             Forma.Dinheiro_Valor, Forma.Cartao_Credito_Valor, Forma.Cartao_Debito_Valor,\n"
    "             Forma.Conta_Bancaria_Valor, Forma.Cheque_Valor, Forma.Cheque_Pre_Valor,\n"
    "             Forma.Conta_Caderno_Valor, Forma.Credito_Valor,\n"
    "             Forma.Cartao_Convenio_Valor AS Receber_Na_Entrega,\n"
    "             (SELECT Data_Quitacao FROM M5_Real.Financeiro_Contas\n"
    "               WHERE Ordem_Filial = M.Ordem_Filial AND Codigo_Sequencia = M.Sequencia\n"
    "                 AND Valor_Base = Forma.Cartao_Convenio_Valor\n"
    "                 AND Situacao IN ('Q','R') AND Tipo_Conta = 'O'\n"
    "               LIMIT 1) AS Receber_Na_Entrega_Quitado_Em\n"
    "        FROM M5_Real.Movimento M\n"
    "        INNER JOIN M5_Real.Financeiro_Formas_Recebimento_Pagamento_V2 Forma ON Forma.Ordem_Movimento = M.Ordem\n"
    "        INNER JOIN M5_Real.Movimento_Entrega ME ON ME.Ordem_Movimento = M.Ordem\n"
    "        INNER JOIN M5_Real.Cli_For C ON C.Ordem = M.Ordem_Cli_For\n"
    "       WHERE M.Ordem_Filial = :Ordem_Filial AND M.Sequencia = :Sequencia\n"
    "         AND M.Tipo_Operacao IN ('VND','VPC','VEF','OTS')) T");

// The four Tipo_Conta tests become one IN list. RTRIM plus COLLATE NOCASE let a stored 'RECEBER NA
// ENTREGA  ' match the excluded name as on SQL Server.
const QString kRecebimentosSqlite = QStringLiteral(
    "SELECT CASE WHEN Tipo_Recebido_Pago = 'D' THEN 'Dinheiro'\n"
    "            WHEN Tipo_Conta = 'C' THEN 'Cartão Crédito'\n"
    "            WHEN Tipo_Conta = 'D' THEN 'Cartão Débito'\n"
    "            WHEN Tipo_Conta = 'H' THEN 'Cheque'\n"
    "            WHEN Tipo_Conta = 'B' THEN 'Boleto'\n"
    "            WHEN Tipo_Conta = 'R' AND Tipo_Recebido_Pago = 'B' THEN 'Conta Bancária'\n"
    "            ELSE Descricao END AS Descricao,\n"
    "       Valor_Total_Calculado AS Recebido\n"
    "  FROM M5_Real.Financeiro_Contas FC\n"
    "  LEFT JOIN M5_Real.Administradoras_Cartao AC ON AC.Ordem = FC.Cartao_Ordem_Administradora\n"
    " WHERE (Situacao IN ('Q') OR Tipo_Conta IN ('D','C','H','B'))\n"
    "   AND Conta_Prevista = 0 AND Ordem_Pai IS NOT NULL\n"
    "   AND (RTRIM(AC.Nome) COLLATE NOCASE <> 'Receber na Entrega' OR AC.Nome IS NULL)\n"
    "   AND Codigo_Sequencia = :Sequencia AND Ordem_Filial = :Ordem_Filial");

} // namespace

namespace BotSql {

// An empty result means the sender has no registration row yet.
TSqlStatement IdExistente(TDbEngine AEngine, const QString& AId)
{
    return statement(sqlServer(AEngine) ? QStringLiteral("Select IdChat From DV_Telegram..DV_Telegram_IDS where IdChat = :Id ;")
                                        : QStringLiteral("SELECT IdChat FROM DV_Telegram_IDS WHERE IdChat = :Id"),
                     {{QStringLiteral(":Id"), AId}});
}

// A missing row gives no result; a NULL Autorizado counts as waiting in the staff statements
// below.
TSqlStatement Autorizacao(TDbEngine AEngine, const QString& AId)
{
    return statement(sqlServer(AEngine)
                         ? QStringLiteral("Select Autorizado From DV_Telegram..DV_Telegram_IDS where IdChat = :Id ;")
                         : QStringLiteral("SELECT Autorizado FROM DV_Telegram_IDS WHERE IdChat = :Id"),
                     {{QStringLiteral(":Id"), AId}});
}

// Autorizado and the times are not set here, so they take whatever the table supplies.
TSqlStatement InserirId(TDbEngine AEngine, const QString& AId, const QString& ANome)
{
    return statement(sqlServer(AEngine)
                         ? QStringLiteral("INSERT INTO DV_Telegram..DV_Telegram_IDS(IdChat,Nome) VALUES (:Id,:Nome);")
                         : QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome) VALUES (:Id, :Nome)"),
                     {{QStringLiteral(":Id"), AId}, {QStringLiteral(":Nome"), ANome}});
}

// The CASE maps NULL or 0 to 0 and any other value to 1, so waiting rows sort first. Within each
// group Data_Hora orders the rows, and Ordem breaks ties between rows with the same time.
TSqlStatement Funcionarios(TDbEngine AEngine)
{
    return {sqlServer(AEngine)
                ? QStringLiteral("Select IdChat, Nome, Autorizado, Data_Hora, Data_Hora_Autorizado From "
                                 "DV_Telegram..DV_Telegram_IDS Order By Case When IsNull(Autorizado,0) = 0 Then 0 "
                                 "Else 1 End, Data_Hora, Ordem ;")
                : QStringLiteral("SELECT IdChat, Nome, Autorizado, Data_Hora, Data_Hora_Autorizado FROM DV_Telegram_IDS "
                                 "ORDER BY CASE WHEN IFNULL(Autorizado, 0) = 0 THEN 0 ELSE 1 END, Data_Hora, Ordem"),
            {}};
}

// A NULL Autorizado counts as 0, so a row never authorised and a revoked row both add to
// Aguardando.
TSqlStatement AguardandoAutorizacao(TDbEngine AEngine)
{
    return {sqlServer(AEngine) ? QStringLiteral("Select Count(*) Aguardando From DV_Telegram..DV_Telegram_IDS "
                                                "where IsNull(Autorizado,0) = 0 ;")
                               : QStringLiteral("SELECT COUNT(*) AS Aguardando FROM DV_Telegram_IDS "
                                                "WHERE IFNULL(Autorizado, 0) = 0"),
            {}};
}

// The guard skips rows already authorised, so authorising twice keeps the first
// Data_Hora_Autorizado.
TSqlStatement AutorizarId(TDbEngine AEngine, const QString& AId)
{
    return {sqlServer(AEngine)
                ? QStringLiteral("UPDATE DV_Telegram..DV_Telegram_IDS SET Autorizado = 1, Data_Hora_Autorizado = "
                                 "getdate() where IdChat = :Id and IsNull(Autorizado,0) = 0 ;")
                : QStringLiteral("UPDATE DV_Telegram_IDS SET Autorizado = 1, Data_Hora_Autorizado = "
                                 "datetime('now','localtime') WHERE IdChat = :Id AND IFNULL(Autorizado, 0) = 0"),
            {{QStringLiteral(":Id"), AId}}};
}

// Has no guard and leaves Data_Hora_Autorizado as it was; the row waits again, and a later
// AutorizarId stamps a new time.
TSqlStatement RevogarId(TDbEngine AEngine, const QString& AId)
{
    return {sqlServer(AEngine)
                ? QStringLiteral("UPDATE DV_Telegram..DV_Telegram_IDS SET Autorizado = 0 where IdChat = :Id ;")
                : QStringLiteral("UPDATE DV_Telegram_IDS SET Autorizado = 0 WHERE IdChat = :Id"),
            {{QStringLiteral(":Id"), AId}}};
}

// Logs the request without an answer; the answer columns stay NULL until a ResponderSolicitacoes
// call fills them.
TSqlStatement AbrirSolicitacao(TDbEngine AEngine, const QString& AId, qint32 ASequencia)
{
    return statement(
        sqlServer(AEngine)
            ? QStringLiteral(" INSERT INTO DV_Telegram..DV_Telegram_Solicitacao (IdChat,sequencia) VALUES (:Id,:sequencia);")
            : QStringLiteral("INSERT INTO DV_Telegram_Solicitacao (IdChat, Sequencia) VALUES (:Id, :sequencia)"),
        {{QStringLiteral(":Id"), AId}, {QStringLiteral(":sequencia"), ASequencia}});
}

// Each matched row gets the engine's local current time. It then no longer matches
// Data_Hora_Respondido IS NULL, so a row is answered once.
TSqlStatement ResponderSolicitacoes(TDbEngine AEngine, const QString& AId, const QString& AResultado)
{
    return statement(sqlServer(AEngine)
                         ? QStringLiteral(" UPDATE DV_Telegram..DV_Telegram_Solicitacao SET Data_Hora_Respondido = getdate(), "
                                          "Resultado = :Resultado where idchat = :id  and data_hora_Respondido is null")
                         : QStringLiteral("UPDATE DV_Telegram_Solicitacao SET Data_Hora_Respondido = "
                                          "datetime('now', 'localtime'), Resultado = :Resultado "
                                          "WHERE IdChat = :id AND Data_Hora_Respondido IS NULL"),
                     {{QStringLiteral(":Resultado"), AResultado}, {QStringLiteral(":id"), AId}});
}

// With requests for sales 41 and 42 open, answering 42 stamps only that row and 41 stays open.
TSqlStatement ResponderSolicitacoes(TDbEngine AEngine, const QString& AId, qint32 ASequencia,
                                    const QString& AResultado)
{
    return statement(sqlServer(AEngine)
                         ? QStringLiteral(" UPDATE DV_Telegram..DV_Telegram_Solicitacao SET Data_Hora_Respondido = getdate(), "
                                          "Resultado = :Resultado where idchat = :id  and data_hora_Respondido is null"
                                          " and sequencia = :sequencia")
                         : QStringLiteral("UPDATE DV_Telegram_Solicitacao SET Data_Hora_Respondido = "
                                          "datetime('now', 'localtime'), Resultado = :Resultado "
                                          "WHERE IdChat = :id AND Data_Hora_Respondido IS NULL AND Sequencia = :sequencia"),
                     {{QStringLiteral(":Resultado"), AResultado},
                      {QStringLiteral(":id"), AId},
                      {QStringLiteral(":sequencia"), ASequencia}});
}

namespace {

// SQL Server takes the date-time itself; the embedded engine stores its text.
QVariant quando(TDbEngine AEngine, const QDateTime& AQuando)
{
    // The SQL Server value is converted to this machine's local time first; SQLite receives the
    // text from DateTimeToSqliteText.
    return sqlServer(AEngine) ? QVariant(AQuando.toLocalTime()) : QVariant(DateTimeToSqliteText(AQuando));
}

} // namespace

// Binds the time the request happened as :Data_Hora; both engines share the text except for the
// DV_Telegram.. prefix.
TSqlStatement AbrirSolicitacaoEm(TDbEngine AEngine, const QString& AId, qint32 ASequencia, const QDateTime& AQuando)
{
    return statement(sqlServer(AEngine)
                         ? QStringLiteral("INSERT INTO DV_Telegram..DV_Telegram_Solicitacao (IdChat, Sequencia, Data_Hora) "
                                          "VALUES (:Id, :sequencia, :Data_Hora)")
                         : QStringLiteral("INSERT INTO DV_Telegram_Solicitacao (IdChat, Sequencia, Data_Hora) "
                                          "VALUES (:Id, :sequencia, :Data_Hora)"),
                     {{QStringLiteral(":Id"), AId},
                      {QStringLiteral(":sequencia"), ASequencia},
                      {QStringLiteral(":Data_Hora"), quando(AEngine, AQuando)}});
}

TSqlStatement ResponderSolicitacoesEm(TDbEngine AEngine, const QString& AId, std::optional<qint32> ASequencia,
                                      const QString& AResultado, const QDateTime& AQuando)
{
    // One text serves both engines, with the table name put into %1.
    QString text = QStringLiteral("UPDATE %1 SET Data_Hora_Respondido = :Data_Hora, Resultado = :Resultado "
                                  "WHERE IdChat = :id AND Data_Hora_Respondido IS NULL")
                       .arg(sqlServer(AEngine) ? QStringLiteral("DV_Telegram..DV_Telegram_Solicitacao")
                                               : QStringLiteral("DV_Telegram_Solicitacao"));
    QList<QPair<QString, QVariant>> params{{QStringLiteral(":Data_Hora"), quando(AEngine, AQuando)},
                                           {QStringLiteral(":Resultado"), AResultado},
                                           {QStringLiteral(":id"), AId}};
    // ASequencia 42 appends AND Sequencia = :sequencia bound to 42. std::nullopt leaves every open
    // request of the sender matched, as in the two-argument ResponderSolicitacoes.
    if (ASequencia) {
        text += QStringLiteral(" AND Sequencia = :sequencia");
        params.append({QStringLiteral(":sequencia"), *ASequencia});
    }
    return statement(text, std::move(params));
}

// There is no WHERE clause, so every row of the parameters table is returned.
TSqlStatement Token(TDbEngine AEngine)
{
    return statement(sqlServer(AEngine) ? QStringLiteral("Select Token From DV_Telegram..DV_Telegram_Paramentros_Gerais  ;")
                                        : QStringLiteral("SELECT Token FROM DV_Telegram_Paramentros_Gerais"),
                     {});
}

TSqlStatement Parametros(TDbEngine AEngine)
{
    return statement(sqlServer(AEngine)
                         ? QStringLiteral("Select Token,Ordem_Filial From DV_Telegram..DV_Telegram_Paramentros_Gerais  ;")
                         : QStringLiteral("SELECT Token, Ordem_Filial FROM DV_Telegram_Paramentros_Gerais"),
                     {});
}

TSqlStatement GravarParametros(TDbEngine AEngine, const QString& AToken, qint32 AFilial)
{
    // SQL Server inserts or updates in one batch with IF NOT EXISTS ... ELSE. The SQLite INSERT
    // ... SELECT ... WHERE NOT EXISTS only inserts, so when a row exists it changes nothing and
    // AtualizarParametros does the update.
    return statement(
        sqlServer(AEngine)
            ? QStringLiteral(
                  " IF NOT EXISTS (Select Ordem FROM   DV_Telegram..DV_Telegram_Paramentros_Gerais) Insert Into  "
                  "DV_Telegram..DV_Telegram_Paramentros_Gerais (Token,Ordem_Filial)  values (:Token,:ordemFilial)  ELSE  "
                  "UPDATE DV_Telegram..DV_Telegram_Paramentros_Gerais SET Token = :Token, Ordem_Filial = :ordemFilial")
            : QStringLiteral("INSERT INTO DV_Telegram_Paramentros_Gerais (Token, Ordem_Filial) SELECT :Token, :ordemFilial "
                             "WHERE NOT EXISTS (SELECT Ordem FROM DV_Telegram_Paramentros_Gerais)"),
        {{QStringLiteral(":Token"), AToken}, {QStringLiteral(":ordemFilial"), QVariant(AFilial)}});
}

TSqlStatement AtualizarParametros(TDbEngine AEngine, const QString& AToken, qint32 AFilial)
{
    // A default TSqlStatement: SQL Server's GravarParametros already ran the update.
    if (sqlServer(AEngine))
        return {};
    // Updates every row of the parameters table with the same two values.
    return statement(QStringLiteral("UPDATE DV_Telegram_Paramentros_Gerais SET Token = :Token, Ordem_Filial = :ordemFilial"),
                     {{QStringLiteral(":Token"), AToken}, {QStringLiteral(":ordemFilial"), QVariant(AFilial)}});
}

TSqlStatement Filiais(TDbEngine AEngine)
{
    // SQLite casts Codigo to INTEGER for the filter and the order, so codes 9 and 10 sort as
    // numbers even if stored as text. The raw Codigo breaks ties between codes that cast alike.
    return statement(sqlServer(AEngine)
                         ? QStringLiteral(" Select Ordem,Codigo,Nome From M5_Real..Filiais where  codigo > 0 and inativo = 0 "
                                          "order by Codigo")
                         : QStringLiteral("SELECT Ordem, Codigo, Nome FROM M5_Real.Filiais WHERE CAST(Codigo AS INTEGER) > 0 "
                                          "AND inativo = 0 ORDER BY CAST(Codigo AS INTEGER), Codigo"),
                     {});
}

TSqlStatement FilialParametros(TDbEngine AEngine)
{
    return statement(sqlServer(AEngine) ? QStringLiteral("Select Ordem_Filial From DV_Telegram..DV_Telegram_Paramentros_Gerais  ;")
                                        : QStringLiteral("SELECT Ordem_Filial FROM DV_Telegram_Paramentros_Gerais"),
                     {});
}

TSqlStatement Venda(TDbEngine AEngine, qint32 AFilial, qint32 ASequencia)
{
    // All joins are inner, so there is one row per payment-form row, and only when the sale has a
    // delivery record and a client. Receber_Na_Entrega is Cartao_Convenio_Valor. Its settlement
    // date comes from one type 'O' account in state Q or R with that same Valor_Base, or is NULL
    // when there is none. Nome_Cliente falls back to Nome when Fantasia is blank or NULL.
    return statement(sqlServer(AEngine) ? kVendaSqlServer : kVendaSqlite,
                     {{QStringLiteral(":Ordem_Filial"), AFilial}, {QStringLiteral(":Sequencia"), ASequencia}});
}

TSqlStatement Recebimentos(TDbEngine AEngine, qint32 AFilial, qint32 ASequencia)
{
    // Only accounts of this branch and sale with Conta_Prevista 0 and a non-NULL Ordem_Pai are
    // returned.
    return statement(sqlServer(AEngine) ? kRecebimentosSqlServer : kRecebimentosSqlite,
                     {{QStringLiteral(":Sequencia"), ASequencia}, {QStringLiteral(":Ordem_Filial"), AFilial}});
}

TSqlStatement ProximoOffset(TDbEngine AEngine)
{
    return statement(sqlServer(AEngine) ? QStringLiteral("Select Proximo_Offset From DV_Telegram..DV_Telegram_Estado ;")
                                        : QStringLiteral("SELECT Proximo_Offset FROM DV_Telegram_Estado"),
                     {});
}

// No WHERE clause: every state row is updated, and an empty table changes nothing, which is when
// InserirOffset is needed.
TSqlStatement GravarOffset(TDbEngine AEngine, qint64 AOffset)
{
    return statement(sqlServer(AEngine)
                         ? QStringLiteral("Update DV_Telegram..DV_Telegram_Estado Set Proximo_Offset = :Offset ;")
                         : QStringLiteral("UPDATE DV_Telegram_Estado SET Proximo_Offset = :Offset"),
                     {{QStringLiteral(":Offset"), AOffset}});
}

TSqlStatement InserirOffset(TDbEngine AEngine, qint64 AOffset)
{
    // Has no guard against an existing row, so it belongs only after a GravarOffset that changed
    // none.
    return statement(
        sqlServer(AEngine)
            ? QStringLiteral("Insert Into DV_Telegram..DV_Telegram_Estado (Proximo_Offset) Values (:Offset) ;")
            : QStringLiteral("INSERT INTO DV_Telegram_Estado (Proximo_Offset) VALUES (:Offset)"),
        {{QStringLiteral(":Offset"), AOffset}});
}

} // namespace BotSql
