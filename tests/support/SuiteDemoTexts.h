/*
 * Holds the exact texts that service tests compare with what the bot sends and what it stores. The
 * five short replies are matched as whole strings, so any change of accent or punctuation in the
 * program's wording must be repeated here. Each Venda ties a showcase sale's sequence number from
 * BaseDemo to two texts: the Markdown message sent to the chat and the plain answer kept in the
 * request log. The amounts and dates assume the program ran with kLocalePtBr in its environment.
 */
#pragma once
// What staff read back from the demo database: the bot's fixed replies and, for the showcase sales
// of the Matriz branch, the Markdown reply and the plain answer kept in the request log (amounts
// and dates as a Brazilian Portuguese locale writes them).
#include "uBaseDemo.h"

#include <string>
#include <vector>

namespace harness::texts {

// The environment the service runs in for these texts.
inline const std::vector<std::string> kLocalePtBr = {"LC_ALL=pt_BR.UTF-8", "LANG=pt_BR.UTF-8"};

inline const std::string kCadastrado = "Você foi cadastrado no sistema espere a autorização";
inline const std::string kAguarde = "Aguarde a autorização";
inline const std::string kDigite = "Digite uma sequência";
// Differs from kDigite by the unaccented word and the trailing colon, so the two cannot stand in
// for each other in an exact comparison.
inline const std::string kDigiteCallback = "Digite uma sequencia:";
inline const std::string kNaoEncontrada = "Sequência de venda não encontrada";

// A showcase sale of the demo: the Markdown reply and the plain answer stored in the request log.
struct Venda {
    int Sequencia;
    // Sent as Markdown: labels are bold in asterisks, and the characters _, * and ` in client
    // names are escaped with a backslash, as in Casa\_do\_Pão.
    std::string Resposta;
    // Same fields with plain labels and unescaped names; the amount still to receive is a bare
    // number without R$ or trailing zeros, e.g. R$ 89,90 becomes 89,9 and R$ 400,00 becomes 400.
    std::string Resultado;
};

// In every entry the amount to receive on delivery is the sale value minus the listed receipts:
// 1.234,50 − (234,50 + 300,00 + 300,00) = 400,00, and 100,00 − 150,00 gives −50,00 for the
// overpaid sale. The received-on date is empty when no delivery payment is recorded, and a sale
// with no receipts leaves the RECEBIDO block with only its blank lines.
inline const std::vector<Venda> kVendas = {
    {BaseDemo::kVendaCompleta,
     "*DATA DA VENDA*: 05/03/2024 14:30:00\r\n*CLIENTE*: Mercadinho Boa Vista\r\n"
     "*PREVISÃO DE ENTREGA*: 08/03/2024\r\n*VALOR DA VENDA*: R$ 1.234,50\r\n\r\n*RECEBIDO*\r\n"
     "Dinheiro: R$ 234,50\r\nCartão Crédito: R$ 300,00\r\nCartão Crédito: R$ 300,00\r\n\r\n\r\n"
     "*RECEBER NA ENTREGA:* R$ 400,00\r\n*RECEBIDO EM:* 08/03/2024 16:45:00",
     "DATA DA VENDA: 05/03/2024 14:30:00\r\nCLIENTE : Mercadinho Boa Vista\r\nPREVISÃO DE ENTREGA : 08/03/2024\r\n"
     "VALOR DA VENDA : R$ 1.234,50\r\nRECEBER NA ENTREGA : 400\r\nENT. PAGA EM : 08/03/2024 16:45:00"},
    {BaseDemo::kVendaEmAberto,
     "*DATA DA VENDA*: 06/03/2024 10:15:30\r\n*CLIENTE*: Maria Oliveira Santos\r\n"
     "*PREVISÃO DE ENTREGA*: 12/03/2024 09:00:00\r\n*VALOR DA VENDA*: R$ 2.500,00\r\n\r\n*RECEBIDO*\r\n"
     "Cartão Débito: R$ 300,00\r\nCheque: R$ 500,00\r\nBoleto: R$ 450,00\r\nConta Bancária: R$ 700,00\r\n"
     "PIX: R$ 50,00\r\n\r\n\r\n*RECEBER NA ENTREGA:* R$ 500,00\r\n*RECEBIDO EM:* ",
     "DATA DA VENDA: 06/03/2024 10:15:30\r\nCLIENTE : Maria Oliveira Santos\r\n"
     "PREVISÃO DE ENTREGA : 12/03/2024 09:00:00\r\nVALOR DA VENDA : R$ 2.500,00\r\nRECEBER NA ENTREGA : 500\r\n"
     "ENT. PAGA EM : "},
    {BaseDemo::kVendaPagaAMais,
     "*DATA DA VENDA*: 07/03/2024 08:05:00\r\n*CLIENTE*: Casa\\_do\\_Pão\r\n"
     "*PREVISÃO DE ENTREGA*: 07/03/2024 18:00:00\r\n*VALOR DA VENDA*: R$ 100,00\r\n\r\n*RECEBIDO*\r\n"
     "Dinheiro: R$ 150,00\r\n\r\n\r\n*RECEBER NA ENTREGA:* -R$ 50,00\r\n*RECEBIDO EM:* ",
     "DATA DA VENDA: 07/03/2024 08:05:00\r\nCLIENTE : Casa_do_Pão\r\nPREVISÃO DE ENTREGA : 07/03/2024 18:00:00\r\n"
     "VALOR DA VENDA : R$ 100,00\r\nRECEBER NA ENTREGA : -50\r\nENT. PAGA EM : "},
    {BaseDemo::kVendaSemRecebimentos,
     "*DATA DA VENDA*: 08/03/2024 11:00:00\r\n*CLIENTE*: Loja \\*Estrela\\*\r\n"
     "*PREVISÃO DE ENTREGA*: 09/03/2024\r\n*VALOR DA VENDA*: R$ 89,90\r\n\r\n*RECEBIDO*\r\n"
     "\r\n\r\n*RECEBER NA ENTREGA:* R$ 89,90\r\n*RECEBIDO EM:* ",
     "DATA DA VENDA: 08/03/2024 11:00:00\r\nCLIENTE : Loja *Estrela*\r\nPREVISÃO DE ENTREGA : 09/03/2024\r\n"
     "VALOR DA VENDA : R$ 89,90\r\nRECEBER NA ENTREGA : 89,9\r\nENT. PAGA EM : "},
    {BaseDemo::kVendaDuasFormas,
     "*DATA DA VENDA*: 09/03/2024 09:40:00\r\n*CLIENTE*: Carlos Eduardo Lima\r\n"
     "*PREVISÃO DE ENTREGA*: 10/03/2024 14:00:00\r\n*VALOR DA VENDA*: R$ 200,00\r\n\r\n*RECEBIDO*\r\n"
     "Dinheiro: R$ 50,00\r\n\r\n\r\n*RECEBER NA ENTREGA:* R$ 150,00\r\n*RECEBIDO EM:* 10/03/2024 12:00:00",
     "DATA DA VENDA: 09/03/2024 09:40:00\r\nCLIENTE : Carlos Eduardo Lima\r\n"
     "PREVISÃO DE ENTREGA : 10/03/2024 14:00:00\r\nVALOR DA VENDA : R$ 200,00\r\nRECEBER NA ENTREGA : 150\r\n"
     "ENT. PAGA EM : 10/03/2024 12:00:00"},
    {BaseDemo::kVendaCincoReais,
     "*DATA DA VENDA*: 12/03/2024 08:00:00\r\n*CLIENTE*: Café \\`Central\\`\r\n"
     "*PREVISÃO DE ENTREGA*: 12/03/2024 10:30:00\r\n*VALOR DA VENDA*: R$ 05,00\r\n\r\n*RECEBIDO*\r\n"
     "Cartão Crédito: R$ 05,00\r\n\r\n\r\n*RECEBER NA ENTREGA:* R$ 0,00\r\n*RECEBIDO EM:* ",
     "DATA DA VENDA: 12/03/2024 08:00:00\r\nCLIENTE : Café `Central`\r\nPREVISÃO DE ENTREGA : 12/03/2024 10:30:00\r\n"
     "VALOR DA VENDA : R$ 05,00\r\nRECEBER NA ENTREGA : 0\r\nENT. PAGA EM : "},
};


} // namespace harness::texts
