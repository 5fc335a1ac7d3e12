#pragma once
// TGerais: the database utility object of the program, kept in the global `Gerais`.
//
// It checks for the bot's database and creates or attaches it, runs statements, and carries a set
// of general query, picture-kind and identity-number utilities. Messages for the operator go to the
// connection's operator (TConexaoOptions::Operador); failures are EDatabaseError with the driver's text, and
// operations that already told the operator end with the silent EDatabaseAbort.
//
// The query utilities (Retorna_Valor, Retorna_O_C_N, Proximo_Codigo, Busca_Base64, ExecuteQry)
// take raw SQL fragments from their caller by design and join them into the statement unchanged:
// never pass them text that came from outside the program.
#include "uDialect.h"

#include <QString>

#include <memory>

class IOperator;
class QSqlTableModel;
class TConexao;

// What Criar_Ou_Anexar_Base did.
enum class TResultadoBase { Existente, Anexada, Criada, Falhou };

class TGerais {
public:
    explicit TGerais(std::shared_ptr<TConexao> Conexao);

    const std::shared_ptr<TConexao>& Conexao() const { return FConexao; }

    // Whether the database Base exists: asked of SQL Server (field "RESULTAO"), or whether the
    // embedded engine's file Base.sqlite is in its folder. Query failures pass to the caller.
    bool Existe_Base_SQLServer(const QString& Base);
    // The server's machine name (this machine's name on the embedded engine).
    QString Nome_Servidor();
    // Runs a statement without result rows. A failure shows "Erro: " + the driver's text as an
    // error and then throws EDatabaseError with that text.
    bool ExecuteQry(const QString& strQry);
    bool ExecuteQry(const TSqlStatement& AStatement);

    // Attaches or creates the database A.
    // SQL Server on this machine: the data folder is P + the instance part of C (at most 30
    // characters) + a separator, created here; existing A.mdf/A_Log.ldf files there are attached
    // when Automatica and A does not exist ("Base <folder>A anexada!", then EDatabaseAbort, also
    // after a failed attach); otherwise a missing A is created with its files there. SQL Server on
    // another machine: a missing A is created in the server's default file locations (a local
    // folder path would mean nothing to it). The embedded engine creates the file A.sqlite in its
    // folder. Created: "Base A criada com sucesso!"; failed: "Erro ao criar ou base A existente!"
    // and EDatabaseAbort; existing and not Automatica: "Base A existente!".
    void Cria_Banco(bool Automatica, const QString& P, const QString& C, const QString& A);
    // Cria_Banco's work and messages, reporting the outcome instead of aborting (used at start-up
    // so that the connection can go on after an attach).
    TResultadoBase Criar_Ou_Anexar_Base(bool Automatica, const QString& P, const QString& C, const QString& A);

    // --- query utilities (raw SQL fragments, see above) ---
    // Funcao(Campo) over Tabela [and Condicao]; Funcao one of SUM, COUNT, MAX, MIN, AVG in any
    // case. "-1" when the value is empty. Missing arguments: "Parâmetro(s) não informado!", an
    // unknown function: "Função Inválida!", both then EDatabaseAbort.
    QString Retorna_Valor(const QString& Tabela, const QString& Campo, const QString& Condicao,
                          const QString& Funcao);
    // The expression Retornar of the first row of Tabela [Where Condicao], or "-1".
    QString Retorna_O_C_N(const QString& Tabela, const QString& Condicao, const QString& Retornar);
    // Max(Codigo) + Somar over Tabela (0 + Somar when empty), or "1" when there is no row.
    QString Proximo_Codigo(const QString& Tabela, const QString& Somar);
    // The column Campo of the first row of Tabela Where Condicao, or "-1".
    QString Busca_Base64(const QString& Tabela, const QString& Campo, const QString& Condicao);
    // Swaps the integer values of Campo between the rows Linha1 and Linha2 (from 1) of a model,
    // saves both and reloads it. Rows out of range end with EDatabaseAbort; a zero in either
    // row changes nothing.
    static void TrocarOrdenacao(QSqlTableModel& Dataset, int Linha1, int Linha2, const QString& Campo);
    // "JFIF", "PNG" or "BMP" from the first bytes of a Base64 picture, "-1" when unknown or invalid.
    static QString Retorna_Extensao_Base64(const QString& Foto);
    // A Brazilian CPF number of exactly 11 digits whose two check digits hold.
    static bool isCPF(const QString& CPF);
    // Whether the text converts to a 64-bit signed integer (blanks before, one sign, decimal or
    // hexadecimal after $, x, X, 0x, 0X, nothing after).
    static bool IsNumeric(const QString& AText);
    // A reversible scrambling of a password text, not encryption: never rely on it to keep a
    // secret. Decript_Senha(Encript_Senha(S)) == S.
    static QString Encript_Senha(const QString& S);
    static QString Decript_Senha(const QString& S);
    // Part of the utility object's interface with nothing to do here: returns "".
    static QString Inserir_Consulta(const QString& Data_Agendado, const QString& Ordem_Paciente,
                                    const QString& Ordem_Profissional, const QString& Retorno,
                                    const QString& Prioridade, const QString& Cortesia,
                                    const QString& PreConsulta_Obrigatoria, const QString& Ordem_PreConsulta,
                                    const QString& Observacao, const QString& Responsavel,
                                    const QString& Parentesco);

private:
    IOperator& Operador() const;

    std::shared_ptr<TConexao> FConexao;
};

// The program's utility object: set when the console connects and again by TGerenciadorTabela.
extern std::shared_ptr<TGerais> Gerais;
