#pragma once
// The demo retail database: a file M5_Real.sqlite with the retail tables the bot reads, filled
// with realistic branches, clients, sales, delivery records, payment forms and accounts, so that
// the bot's main job runs on a machine without SQL Server. The content is deterministic: the same
// options always give the same rows.
//
// Besides the generated sales, every demo carries the showcase sales below (branch "Matriz"),
// each showing one case of the lookup; the README and the tests name them.
//
// Indexes (the lookup must reach the rows by key, never by scanning):
//   Filiais, Movimento, Cli_For, Administradoras_Cartao   INTEGER PRIMARY KEY Ordem
//   Movimento (Ordem_Filial, Sequencia)                     the sale by branch and number
//   Movimento_Entrega (Ordem_Movimento)                     the sale's delivery record
//   Financeiro_Formas_Recebimento_Pagamento_V2 (Ordem_Movimento)   its payment forms
//   Financeiro_Contas (Ordem_Filial, Codigo_Sequencia)      its accounts (payments, settlement)
#include <QString>

namespace BaseDemo {

// Branch keys (Filiais.Ordem).
inline constexpr int kFilialMatriz = 1;   // code 1, active: the branch the demo searches
inline constexpr int kFilialCentro = 2;   // code 2, active
inline constexpr int kFilialInativa = 3;  // code 3, inactive
inline constexpr int kFilialEscritorio = 4; // code 0: not a store, never listed

// Showcase sales of the Matriz branch (sequence numbers).
inline constexpr int kVendaCompleta = 1001;        // cash, two card instalments, delivery payment settled
inline constexpr int kVendaEmAberto = 1002;        // debit, cheque, boleto, bank account, PIX; delivery open
inline constexpr int kVendaPagaAMais = 1003;       // received more than its value (client with "_")
inline constexpr int kVendaSemRecebimentos = 1004; // nothing received yet (client with "*")
inline constexpr int kVendaOrcamento = 1005;       // operation type ORC: not a sale
inline constexpr int kVendaSemEntrega = 1006;      // no delivery record
inline constexpr int kVendaSemFormaPagamento = 1007; // no payment-form row
inline constexpr int kVendaDuasFormas = 1008;      // two payment-form rows, the first one counts
inline constexpr int kVendaQuitada = 1009;         // fully received (client with "[")
inline constexpr int kVendaCincoReais = 1010;      // a value of 5 (client with "`")
inline constexpr int kVendaSoNoCentro = 1011;      // exists only in the Centro branch
// Generated sales are numbered from here on in each branch.
inline constexpr int kPrimeiraVendaGerada = 2001;

struct TOpcoes {
    // Generated sales, spread over the three store branches, besides the showcase ones.
    int Vendas = 2000;
    // Seed of the generator.
    quint64 Semente = 20240305;
};

// Writes the demo database to AArquivo, replacing an existing file only once the new one is
// complete. Throws EDatabaseError with the driver's text.
void Gerar(const QString& AArquivo, const TOpcoes& AOpcoes = {});

// The last generated sequence number of a branch for these options (kPrimeiraVendaGerada - 1 when
// the branch got none).
int UltimaVendaGerada(int AFilial, const TOpcoes& AOpcoes = {});

// Prepares the bot's own database of an embedded-engine folder for the demo: creates
// DV_Telegram.sqlite with its tables when missing and points the parameters row at the Matriz
// branch; ATokenBot, when not empty, becomes the stored token (an existing token is otherwise
// kept). Throws EDatabaseError.
void PrepararBaseBot(const QString& APasta, const QString& ATokenBot = {});

} // namespace BaseDemo
