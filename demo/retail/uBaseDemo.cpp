/*
 * Builds the demo retail SQLite database and prepares the bot's parameter table. Gerar writes into
 * a ".novo" file beside the target under its own named connection and creates the tables. Inside
 * one transaction it inserts branches, card administrators, fixed and generated clients,
 * hand-built showcase sales and generated sales through TGerador's prepared inserts, then adds
 * indexes and renames the file over the target. One TSorteio seeded from the options drives the
 * generated clients and then the generated sales, so the same seed and count give the same
 * content. Each sale writes a Movimento row, an optional delivery row, payment-form rows, and a
 * parent account in Financeiro_Contas whose children point back to it.
 */
#include "uBaseDemo.h"

#include "uConexao.h"
#include "uDbErrors.h"
#include "uGerenciadorTabela.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <array>
#include <atomic>
#include <optional>
#include <tuple>
#include <vector>

namespace BaseDemo {

namespace {

// ------------------------------------------------------------------------------------- schema

const char* const kTabelas[] = {
    "CREATE TABLE Filiais (Ordem INTEGER PRIMARY KEY, Codigo INTEGER, Nome TEXT, inativo INTEGER)",
    "CREATE TABLE Cli_For (Ordem INTEGER PRIMARY KEY, Fantasia TEXT, Nome TEXT)",
    "CREATE TABLE Administradoras_Cartao (Ordem INTEGER PRIMARY KEY, Nome TEXT)",
    "CREATE TABLE Movimento (Ordem INTEGER PRIMARY KEY, Ordem_Filial INTEGER, Sequencia INTEGER, "
    "Tipo_Operacao TEXT, Data_Efetivado_Financeiro TEXT, Preco_Final_Somado REAL, Ordem_Cli_For INTEGER)",
    "CREATE TABLE Movimento_Entrega (Ordem_Movimento INTEGER, Data_Prometido_Para TEXT)",
    "CREATE TABLE Financeiro_Formas_Recebimento_Pagamento_V2 (Ordem_Movimento INTEGER, Dinheiro_Valor REAL, "
    "Cartao_Credito_Valor REAL, Cartao_Debito_Valor REAL, Conta_Bancaria_Valor REAL, Cheque_Valor REAL, "
    "Cheque_Pre_Valor REAL, Conta_Caderno_Valor REAL, Credito_Valor REAL, Cartao_Convenio_Valor REAL)",
    "CREATE TABLE Financeiro_Contas (Ordem_Filial INTEGER, Codigo_Sequencia INTEGER, Valor_Base REAL, "
    "Valor_Total_Calculado REAL, Situacao TEXT, Tipo_Conta TEXT, Tipo_Recebido_Pago TEXT, Descricao TEXT, "
    "Cartao_Ordem_Administradora INTEGER, Conta_Prevista INTEGER, Ordem_Pai INTEGER, Data_Quitacao TEXT)",
};

// Created only after the bulk insert is committed, so rows are written without maintaining
// indexes.
const char* const kIndices[] = {
    "CREATE INDEX Movimento_Filial_Sequencia ON Movimento (Ordem_Filial, Sequencia)",
    "CREATE INDEX Movimento_Entrega_Movimento ON Movimento_Entrega (Ordem_Movimento)",
    "CREATE INDEX Formas_Recebimento_Movimento ON Financeiro_Formas_Recebimento_Pagamento_V2 (Ordem_Movimento)",
    "CREATE INDEX Financeiro_Contas_Filial_Sequencia ON Financeiro_Contas (Ordem_Filial, Codigo_Sequencia)",
};

// Card administrators (Administradoras_Cartao.Ordem).
constexpr int kVisa = 1;
constexpr int kMastercard = 2;
// Used as the administrator of delivery-payment accounts (Tipo_Conta "O") alongside the card
// brands.
constexpr int kReceberNaEntrega = 3;
constexpr int kElo = 4;

// ------------------------------------------------------------------------------ small helpers

// A fixed, portable pseudo-random sequence (the standard distributions differ between libraries).
class TSorteio {
public:
    // Every instance built with the same seed replays the same sequence, independent of the
    // platform's standard library.
    explicit TSorteio(quint64 ASemente) : FEstado(ASemente) {}
    quint64 Proximo()
    {
        // The state advances by a fixed constant and the output is a shift-and-multiply mix of it,
        // so each value depends only on the seed and how many calls came before.
        quint64 z = (FEstado += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. ALimite - 1
    int Ate(int ALimite) { return int(Proximo() % quint64(ALimite)); }

private:
    quint64 FEstado;
};

// Dates are stored as text in this fixed format, e.g. "2024-03-05 14:30:00".
QString texto(const QDateTime& AValue)
{
    return AValue.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Parses the same format; a malformed string gives an invalid QDateTime.
QDateTime quando(const char* AText)
{
    return QDateTime::fromString(QLatin1String(AText), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Amounts are kept as integer cents and converted only when written, e.g. 123450 becomes 1234.5.
double reais(qint64 ACentavos)
{
    return double(ACentavos) / 100.0;
}

// A null QVariant of string type, which binds as SQL NULL; an empty QString, used elsewhere,
// stores an empty text instead.
QVariant nulo()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// One prepared insert, run once per row.
class TInsercao {
public:
    // Prepared once; a prepare failure throws at construction, before any row is written.
    TInsercao(QSqlDatabase& ADb, const QString& ASql) : FQuery(ADb)
    {
        if (!FQuery.prepare(ASql))
            throw EDatabaseError(FQuery.lastError().text());
    }
    // Binds by position, so AValues must follow the placeholders' order; the returned row id is
    // what links delivery, form and child-account rows to their parent.
    qint64 Run(const QVariantList& AValues)
    {
        for (int i = 0; i < AValues.size(); ++i)
            FQuery.bindValue(i, AValues[i]);
        if (!FQuery.exec())
            throw EDatabaseError(FQuery.lastError().text());
        return FQuery.lastInsertId().toLongLong();
    }

private:
    QSqlQuery FQuery;
};

// Per-kind amounts for one Financeiro_Formas_Recebimento_Pagamento_V2 row, written in the same
// order as that table's value columns.
struct TFormas {
    qint64 Dinheiro = 0, CartaoCredito = 0, CartaoDebito = 0, ContaBancaria = 0, Cheque = 0, ChequePre = 0,
           ContaCaderno = 0, Credito = 0, CartaoConvenio = 0; // centavos
};

// An account of a sale (Financeiro_Contas).
struct TConta {
    // The three codes are written as given; the optional arguments default to no administrator,
    // not a forecast and not settled.
    TConta(qint64 ACentavos, const char* ASituacao, const char* ATipoConta, const char* ATipoRecebidoPago,
           QString ADescricao, std::optional<int> AAdministradora = std::nullopt, bool APrevista = false,
           std::optional<QDateTime> AQuitacao = std::nullopt)
        : Centavos(ACentavos), Situacao(ASituacao), TipoConta(ATipoConta), TipoRecebidoPago(ATipoRecebidoPago),
          Descricao(std::move(ADescricao)), Administradora(AAdministradora), Prevista(APrevista),
          Quitacao(std::move(AQuitacao))
    {
    }

    qint64 Centavos;
    // Point at string literals; TConta does not own them.
    const char* Situacao;
    const char* TipoConta;
    const char* TipoRecebidoPago;
    QString Descricao;
    // Bound as a typed NULL when empty.
    std::optional<int> Administradora;
    bool Prevista;
    std::optional<QDateTime> Quitacao;
};

class TGerador {
public:
    // One prepared insert per table against ADb, which must already be open and have the tables;
    // Gerar runs them all inside its transaction.
    explicit TGerador(QSqlDatabase& ADb)
        : FFilial(ADb, QStringLiteral("INSERT INTO Filiais (Ordem, Codigo, Nome, inativo) VALUES (?, ?, ?, ?)")),
          FCliente(ADb, QStringLiteral("INSERT INTO Cli_For (Ordem, Fantasia, Nome) VALUES (?, ?, ?)")),
          FAdministradora(ADb, QStringLiteral("INSERT INTO Administradoras_Cartao (Ordem, Nome) VALUES (?, ?)")),
          FMovimento(ADb, QStringLiteral("INSERT INTO Movimento (Ordem_Filial, Sequencia, Tipo_Operacao, "
                                         "Data_Efetivado_Financeiro, Preco_Final_Somado, Ordem_Cli_For) "
                                         "VALUES (?, ?, ?, ?, ?, ?)")),
          FEntrega(ADb, QStringLiteral("INSERT INTO Movimento_Entrega (Ordem_Movimento, Data_Prometido_Para) VALUES (?, ?)")),
          FForma(ADb, QStringLiteral("INSERT INTO Financeiro_Formas_Recebimento_Pagamento_V2 (Ordem_Movimento, "
                                     "Dinheiro_Valor, Cartao_Credito_Valor, Cartao_Debito_Valor, Conta_Bancaria_Valor, "
                                     "Cheque_Valor, Cheque_Pre_Valor, Conta_Caderno_Valor, Credito_Valor, "
                                     "Cartao_Convenio_Valor) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          FConta(ADb, QStringLiteral("INSERT INTO Financeiro_Contas (Ordem_Filial, Codigo_Sequencia, Valor_Base, "
                                     "Valor_Total_Calculado, Situacao, Tipo_Conta, Tipo_Recebido_Pago, Descricao, "
                                     "Cartao_Ordem_Administradora, Conta_Prevista, Ordem_Pai, Data_Quitacao) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
    {
    }

    void Filial(int AOrdem, int ACodigo, const QString& ANome, bool AInativa)
    {
        FFilial.Run({AOrdem, ACodigo, ANome, AInativa ? 1 : 0});
    }
    void Cliente(int AOrdem, const QVariant& AFantasia, const QString& ANome)
    {
        FCliente.Run({AOrdem, AFantasia, ANome});
    }
    void Administradora(int AOrdem, const QString& ANome) { FAdministradora.Run({AOrdem, ANome}); }

    // A sale with its delivery record and payment-form rows; returns its Ordem.
    qint64 Venda(int AFilial, int ASequencia, const char* ATipo, const QDateTime& AData, qint64 ACentavos, int ACliente,
                 const std::optional<QDateTime>& AEntrega, const std::vector<TFormas>& AFormas)
    {
        // Ordem is left out, so SQLite assigns it as the INTEGER PRIMARY KEY and lastInsertId
        // returns it.
        const qint64 ordem =
            FMovimento.Run({AFilial, ASequencia, QLatin1String(ATipo), texto(AData), reais(ACentavos), ACliente});
        // No delivery row when AEntrega is empty, as in the showcase sale without delivery and
        // about 4% of generated sales.
        if (AEntrega)
            FEntrega.Run({ordem, texto(*AEntrega)});
        // An empty AFormas writes no form rows; two entries write two rows for the same sale.
        for (const auto& f : AFormas)
            FForma.Run({ordem, reais(f.Dinheiro), reais(f.CartaoCredito), reais(f.CartaoDebito), reais(f.ContaBancaria),
                        reais(f.Cheque), reais(f.ChequePre), reais(f.ContaCaderno), reais(f.Credito),
                        reais(f.CartaoConvenio)});
        return ordem;
    }

    // The sale's parent account and its children.
    void Contas(int AFilial, int ASequencia, qint64 ATotal, const QDateTime& AData, const std::vector<TConta>& AFilhas)
    {
        // The parent account carries the sale's total with codes "A", "R", "R" and the text "Venda
        // N"; its rowid becomes each child's Ordem_Pai.
        const qint64 pai = Conta(AFilial, ASequencia, {ATotal, "A", "R", "R", QStringLiteral("Venda %1").arg(ASequencia)},
                                 std::nullopt, AData);
        for (const auto& filha : AFilhas)
            Conta(AFilial, ASequencia, filha, pai, AData);
    }

private:
    qint64 Conta(int AFilial, int ASequencia, const TConta& AConta, std::optional<qint64> APai, const QDateTime& AData)
    {
        // Base and calculated values get the same amount; absent optionals bind as typed nulls.
        return FConta.Run({AFilial, ASequencia, reais(AConta.Centavos), reais(AConta.Centavos),
                           QLatin1String(AConta.Situacao), QLatin1String(AConta.TipoConta),
                           QLatin1String(AConta.TipoRecebidoPago), AConta.Descricao,
                           AConta.Administradora ? QVariant(*AConta.Administradora) : QVariant(QMetaType(QMetaType::Int)),
                           AConta.Prevista ? 1 : 0, APai ? QVariant(*APai) : QVariant(QMetaType(QMetaType::LongLong)),
                           AConta.Quitacao ? QVariant(texto(*AConta.Quitacao)) : nulo()});
    }

    // Initialised in this declaration order, matching the constructor's list.
    TInsercao FFilial, FCliente, FAdministradora, FMovimento, FEntrega, FForma, FConta;
};

// ------------------------------------------------------------------------------ fixed content

struct TClienteFixo {
    // Distinguishes a trade name, an empty one ("" written as empty text) and none (nullopt
    // written as NULL).
    std::optional<const char*> Fantasia;
    const char* Nome;
};

// Take Ordem 1 to 7 in this order, which the showcase sales reference by number; some trade names
// contain underscores, asterisks, brackets or backticks.
const TClienteFixo kClientesFixos[] = {
    {"Mercadinho Boa Vista", "João Pereira da Silva"},
    {"", "Maria Oliveira Santos"},
    {std::nullopt, "Carlos Eduardo Lima"},
    {"Casa_do_Pão", "Padaria Casa do Pão Ltda"},
    {"Loja *Estrela*", "Estrela Comércio de Utilidades ME"},
    {"[Atacado] Bom Preço", "Bom Preço Atacadista Ltda"},
    {"Café `Central`", "Café Central Eireli"},
};
// Generated clients are numbered after these, starting at kClientesFixosCount + 1.
constexpr int kClientesFixosCount = int(std::size(kClientesFixos));

const char* const kPrenomes[] = {"Ana", "Bruno", "Camila", "Diego", "Eduarda", "Felipe", "Gabriela", "Henrique",
                                 "Isabela", "João", "Larissa", "Marcos", "Natália", "Otávio", "Paula", "Rafael",
                                 "Sabrina", "Thiago", "Vanessa", "Wagner"};
const char* const kSobrenomes[] = {"Almeida", "Barbosa", "Cardoso", "Costa", "Ferreira", "Gomes", "Lima",
                                   "Martins", "Nascimento", "Oliveira", "Pereira", "Ribeiro", "Rocha", "Santos",
                                   "Silva", "Souza"};
const char* const kRamos[] = {"Mercearia", "Padaria", "Açougue", "Lanchonete", "Restaurante", "Farmácia",
                              "Papelaria", "Materiais de Construção", "Pet Shop", "Hortifruti"};

// With the seven fixed clients, generated clients take Ordem 8 to 1507.
constexpr int kClientesGerados = 1500;

// Which store branch a generated sale belongs to: half Matriz, a third Centro, the rest in the
// branch that later closed.
int filialDaVenda(int AIndice)
{
    // A fixed 20-step cycle: remainders 0 to 9 go to Matriz, 10 to 16 to Centro and 17 to 19 to
    // the inactive branch; index 45 gives r = 5 and goes to Matriz.
    const int r = AIndice % 20;
    return r < 10 ? kFilialMatriz : r < 17 ? kFilialCentro : kFilialInativa;
}

void vendasFixas(TGerador& g)
{
    // Wraps a date for the optional settlement arguments of TConta.
    const auto at = [](const char* AText) { return std::optional<QDateTime>(quando(AText)); };

    // Cash, two credit card instalments and a delivery payment that was settled; a forecast
    // account that does not count.
    {
        const QDateTime data = quando("2024-03-05 14:30:00");
        TFormas f;
        f.Dinheiro = 23450;
        f.CartaoCredito = 60000;
        f.CartaoConvenio = 40000;
        // The children other than the forecast add up to the total: 234.50 + 300 + 300 + 400 =
        // 1234.50; the 999.00 child is marked Prevista.
        g.Venda(kFilialMatriz, kVendaCompleta, "VND", data, 123450, 1, quando("2024-03-08 00:00:00"), {f});
        g.Contas(kFilialMatriz, kVendaCompleta, 123450, data,
                 {{23450, "Q", "R", "D", QStringLiteral("Recebimento à vista"), std::nullopt, false, data},
                  {30000, "A", "C", "C", QStringLiteral("Visa 1/2"), kVisa},
                  {30000, "A", "C", "C", QStringLiteral("Visa 2/2"), kVisa},
                  {40000, "Q", "O", "O", QStringLiteral("Receber na entrega"), kReceberNaEntrega, false,
                   at("2024-03-08 16:45:00")},
                  {99900, "Q", "R", "D", QStringLiteral("Previsão"), std::nullopt, true, data}});
    }
    // Every labelled kind; the delivery payment still open.
    {
        const QDateTime data = quando("2024-03-06 10:15:30");
        TFormas f;
        f.CartaoDebito = 30000;
        f.Cheque = 50000;
        f.ContaCaderno = 45000;
        f.ContaBancaria = 70000;
        f.Credito = 5000;
        f.CartaoConvenio = 50000;
        // The six forms add up to 2500.00, the sale's total, and so do the six children.
        g.Venda(kFilialMatriz, kVendaEmAberto, "VPC", data, 250000, 2, quando("2024-03-12 09:00:00"), {f});
        g.Contas(kFilialMatriz, kVendaEmAberto, 250000, data,
                 {{30000, "A", "D", "C", QStringLiteral("Mastercard débito"), kMastercard},
                  {50000, "A", "H", "H", QStringLiteral("Cheque 000123")},
                  {45000, "A", "B", "B", QStringLiteral("Boleto 1/1")},
                  {70000, "Q", "R", "B", QStringLiteral("Transferência"), std::nullopt, false, data},
                  {5000, "Q", "R", "P", QStringLiteral("PIX"), std::nullopt, false, data},
                  {50000, "A", "O", "O", QStringLiteral("Receber na entrega"), kReceberNaEntrega}});
    }
    // Received more than the sale's value.
    {
        const QDateTime data = quando("2024-03-07 08:05:00");
        TFormas f;
        f.Dinheiro = 10000;
        // A 100.00 sale with a single settled 150.00 cash child.
        g.Venda(kFilialMatriz, kVendaPagaAMais, "VEF", data, 10000, 4, quando("2024-03-07 18:00:00"), {f});
        g.Contas(kFilialMatriz, kVendaPagaAMais, 10000, data,
                 {{15000, "Q", "R", "D", QStringLiteral("Recebimento à vista"), std::nullopt, false, data}});
    }
    // Nothing received: only the open delivery payment.
    {
        const QDateTime data = quando("2024-03-08 11:00:00");
        TFormas f;
        f.CartaoConvenio = 8990;
        g.Venda(kFilialMatriz, kVendaSemRecebimentos, "OTS", data, 8990, 5, quando("2024-03-09 00:00:00"), {f});
        g.Contas(kFilialMatriz, kVendaSemRecebimentos, 8990, data,
                 {{8990, "A", "O", "O", QStringLiteral("Receber na entrega"), kReceberNaEntrega}});
    }
    // Not found: a quotation, a sale without delivery record, one without payment form.
    {
        const QDateTime data = quando("2024-03-08 15:20:00");
        TFormas f;
        f.Dinheiro = 4500;
        g.Venda(kFilialMatriz, kVendaOrcamento, "ORC", data, 4500, 1, quando("2024-03-10 00:00:00"), {f});
        // Same date, value and client for all three; only the "ORC" type, the missing delivery row
        // or the empty form list sets them apart.
        g.Venda(kFilialMatriz, kVendaSemEntrega, "VND", data, 4500, 1, std::nullopt, {f});
        g.Venda(kFilialMatriz, kVendaSemFormaPagamento, "VND", data, 4500, 1, quando("2024-03-10 00:00:00"), {});
        for (int sequencia : {kVendaOrcamento, kVendaSemEntrega, kVendaSemFormaPagamento})
            g.Contas(kFilialMatriz, sequencia, 4500, data,
                     {{4500, "Q", "R", "D", QStringLiteral("Recebimento à vista"), std::nullopt, false, data}});
    }
    // Two payment-form rows: the first one's delivery amount (150) is the one settled.
    {
        const QDateTime data = quando("2024-03-09 09:40:00");
        TFormas primeira;
        primeira.Dinheiro = 5000;
        primeira.CartaoConvenio = 15000;
        TFormas segunda;
        segunda.CartaoConvenio = 20000;
        // Each form row alone adds up to the 200.00 total: 50 + 150 in the first, 200 in the
        // second.
        g.Venda(kFilialMatriz, kVendaDuasFormas, "VND", data, 20000, 3, quando("2024-03-10 14:00:00"),
                {primeira, segunda});
        g.Contas(kFilialMatriz, kVendaDuasFormas, 20000, data,
                 {{5000, "Q", "R", "D", QStringLiteral("Recebimento à vista"), std::nullopt, false, data},
                  {15000, "R", "O", "O", QStringLiteral("Receber na entrega"), kReceberNaEntrega, false,
                   at("2024-03-10 12:00:00")}});
    }
    // Fully received in cash.
    {
        const QDateTime data = quando("2024-03-11 17:55:10");
        TFormas f;
        f.Dinheiro = 7550;
        g.Venda(kFilialMatriz, kVendaQuitada, "VND", data, 7550, 6, quando("2024-03-11 00:00:00"), {f});
        g.Contas(kFilialMatriz, kVendaQuitada, 7550, data,
                 {{7550, "Q", "R", "D", QStringLiteral("Recebimento à vista"), std::nullopt, false, data}});
    }
    // A small value, paid by credit card.
    {
        const QDateTime data = quando("2024-03-12 08:00:00");
        TFormas f;
        f.CartaoCredito = 500;
        g.Venda(kFilialMatriz, kVendaCincoReais, "VND", data, 500, 7, quando("2024-03-12 10:30:00"), {f});
        g.Contas(kFilialMatriz, kVendaCincoReais, 500, data,
                 {{500, "A", "C", "C", QStringLiteral("Elo 1/1"), kElo}});
    }
    // The same number in other branches, and a number only the Centro branch has.
    for (auto [filial, sequencia, centavos] : {std::tuple{kFilialCentro, kVendaCompleta, 99999},
                                               std::tuple{kFilialInativa, kVendaCompleta, 31000},
                                               std::tuple{kFilialCentro, kVendaSoNoCentro, 15000}}) {
        const QDateTime data = quando("2024-03-05 09:00:00");
        TFormas f;
        f.Dinheiro = centavos;
        g.Venda(filial, sequencia, "VND", data, centavos, 2, quando("2024-03-06 00:00:00"), {f});
        g.Contas(filial, sequencia, centavos, data,
                 {{centavos, "Q", "R", "D", QStringLiteral("Recebimento à vista"), std::nullopt, false, data}});
    }
}

void clientesGerados(TGerador& g, TSorteio& s)
{
    // Each client draws a first name, two surnames, a type and, for trade names, a branch and a
    // surname from the shared sequence in this order; changing that order changes every later
    // client and sale for a given seed.
    for (int i = 0; i < kClientesGerados; ++i) {
        const QString nome = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromUtf8(kPrenomes[s.Ate(int(std::size(kPrenomes)))]),
                                      QString::fromUtf8(kSobrenomes[s.Ate(int(std::size(kSobrenomes)))]),
                                      QString::fromUtf8(kSobrenomes[s.Ate(int(std::size(kSobrenomes)))]));
        QVariant fantasia;
        // tipo 0 to 2 (30%) gives an empty trade name, 3 (10%) gives NULL, and 4 to 9 give a
        // business kind plus a surname; 9 joins them with an underscore, e.g. "Padaria_Lima".
        const int tipo = s.Ate(10);
        if (tipo < 3) {
            fantasia = QString(); // a person: no trade name
        } else if (tipo < 4) {
            fantasia = nulo();
        } else {
            const QString ramo = QString::fromUtf8(kRamos[s.Ate(int(std::size(kRamos)))]);
            const QString sobrenome = QString::fromUtf8(kSobrenomes[s.Ate(int(std::size(kSobrenomes)))]);
            // Now and then a trade name written the way some shops write theirs.
            fantasia = tipo == 9 ? ramo + QLatin1Char('_') + sobrenome : ramo + QLatin1Char(' ') + sobrenome;
        }
        g.Cliente(kClientesFixosCount + 1 + i, fantasia, nome);
    }
}

void vendasGeradas(TGerador& g, TSorteio& s, int AVendas)
{
    static const char* const kOutrosTipos[] = {"ORC", "DEV", "TRF"};
    // The next number for each branch, indexed directly by the Ordem that filialDaVenda returns,
    // so those values must lie within 0 to 3.
    std::array<int, 4> proxima{0, kPrimeiraVendaGerada, kPrimeiraVendaGerada, kPrimeiraVendaGerada};
    const QDateTime inicio = quando("2023-01-02 08:00:00");
    for (int i = 0; i < AVendas; ++i) {
        const int filial = filialDaVenda(i);
        // Each branch numbers its generated sales upward from kPrimeiraVendaGerada, which
        // UltimaVendaGerada recomputes without generating.
        const int sequencia = proxima[filial]++;
        const int t = s.Ate(100);
        // t below 60 gives VND, 60 to 74 VPC, 75 to 84 VEF, 85 to 94 OTS and 95 to 99 one of ORC,
        // DEV or TRF; only that last case draws again.
        const char* tipo = t < 60 ? "VND" : t < 75 ? "VPC" : t < 85 ? "VEF" : t < 95 ? "OTS" : kOutrosTipos[s.Ate(3)];
        // Sales are spaced 317 seconds apart plus up to 299 seconds of jitter; i = 10 falls at
        // 08:52:50 plus jitter on the first day.
        const QDateTime data = inicio.addSecs(qint64(i) * 317 + s.Ate(300));
        // Totals from 1000 to 500999 cents, i.e. 10.00 to 5009.99.
        const qint64 total = 1000 + s.Ate(500000);
        // Any fixed or generated client, 1 to 1507.
        const int cliente = 1 + s.Ate(kClientesFixosCount + kClientesGerados);
        // About 96% get a delivery date 1 to 10 days later, at midnight or at a whole hour from
        // 08:00 to 17:00.
        const std::optional<QDateTime> entrega =
            s.Ate(100) < 96 ? std::optional<QDateTime>(data.addDays(1 + s.Ate(10)).date().startOfDay().addSecs(
                                  3600 * (s.Ate(2) ? 0 : 8 + s.Ate(10))))
                            : std::nullopt;

        // Split the value over one to three kinds of payment, in cents.
        TFormas f;
        std::vector<TConta> contas;
        qint64 restante = total;
        const int partes = 1 + s.Ate(3);
        for (int p = 0; p < partes && restante > 0; ++p) {
            // Every part but the last takes 100 cents up to one less than what remains; the last
            // takes all that is left, so the parts sum to the total. With 5000 in two parts the
            // first takes 100 to 4999 and the second the rest.
            const qint64 valor = p == partes - 1 || restante <= 100 ? restante : 100 + s.Ate(int(restante - 100));
            restante -= valor;
            // Drawn for every part even when the chosen kind ignores it, so the number of draws
            // per part does not depend on the kind.
            const QDateTime quitacao = data.addSecs(60 * s.Ate(600));
            // Cases 0 to 5 are cash, credit card, debit card, cheque, bank slip and transfer; 6
            // falls to the delivery payment.
            switch (s.Ate(7)) {
            case 0:
                f.Dinheiro += valor;
                contas.push_back({valor, "Q", "R", "D", QStringLiteral("Recebimento à vista"), std::nullopt, false, data});
                break;
            case 1: {
                f.CartaoCredito += valor;
                const int parcelas = 1 + s.Ate(3);
                const int administradora = s.Ate(2) ? kVisa : kElo;
                qint64 resto = valor;
                for (int k = 1; k <= parcelas; ++k) {
                    // Instalments split evenly and the last takes the remainder, e.g. 1000 in 3
                    // gives 333, 333 and 334.
                    const qint64 parcela = k == parcelas ? resto : valor / parcelas;
                    resto -= parcela;
                    contas.push_back({parcela, "A", "C", "C", QStringLiteral("Cartão %1/%2").arg(k).arg(parcelas),
                                      administradora});
                }
                break;
            }
            case 2:
                f.CartaoDebito += valor;
                contas.push_back({valor, "A", "D", "C", QStringLiteral("Mastercard débito"), kMastercard});
                break;
            case 3:
                f.Cheque += valor;
                contas.push_back({valor, "A", "H", "H", QStringLiteral("Cheque %1").arg(100000 + i)});
                break;
            case 4:
                f.ContaCaderno += valor;
                contas.push_back({valor, s.Ate(2) ? "Q" : "A", "B", "B", QStringLiteral("Boleto 1/1"), std::nullopt,
                                  false, quitacao});
                break;
            case 5:
                f.ContaBancaria += valor;
                contas.push_back({valor, "Q", "R", "B", QStringLiteral("Transferência"), std::nullopt, false, quitacao});
                break;
            default: {
                f.CartaoConvenio += valor;
                // A delivery payment can be settled only when the sale has a delivery date;
                // without one, short-circuiting skips the draw.
                const bool quitada = entrega && s.Ate(2);
                contas.push_back({valor, quitada ? "Q" : "A", "O", "O", QStringLiteral("Receber na entrega"),
                                  kReceberNaEntrega, false,
                                  quitada ? std::optional<QDateTime>(entrega->addSecs(3600 * (1 + s.Ate(8))))
                                          : std::nullopt});
                break;
            }
            }
        }
        // Now and then a client pays more than the sale's value (change left as credit).
        if (s.Ate(50) == 0)
            contas.push_back({100 + qint64(s.Ate(5000)), "Q", "R", "D", QStringLiteral("Recebimento à vista"),
                              std::nullopt, false, data});
        // About 2% of sales get no form row, though their accounts are still written.
        const bool comForma = s.Ate(100) < 98;
        g.Venda(filial, sequencia, tipo, data, total, cliente, entrega, comForma ? std::vector<TFormas>{f}
                                                                                 : std::vector<TFormas>{});
        g.Contas(filial, sequencia, total, data, contas);
    }
}

// The statement is appended to the error text so a failing one can be identified.
void executar(QSqlDatabase& ADb, const QString& ASql)
{
    QSqlQuery query(ADb);
    if (!query.exec(ASql))
        throw EDatabaseError(query.lastError().text() + QStringLiteral(" (") + ASql + QLatin1Char(')'));
}

// Gives each Gerar call its own connection name, so repeated or concurrent calls never share a
// QSqlDatabase entry.
std::atomic<int> nextConnection{0};

} // namespace

// Replays filialDaVenda over the configured count: 40 sales give Matriz 20, so the result is
// kPrimeiraVendaGerada + 19.
int UltimaVendaGerada(int AFilial, const TOpcoes& AOpcoes)
{
    int count = 0;
    for (int i = 0; i < AOpcoes.Vendas; ++i)
        count += filialDaVenda(i) == AFilial ? 1 : 0;
    return kPrimeiraVendaGerada - 1 + count;
}

void Gerar(const QString& AArquivo, const TOpcoes& AOpcoes)
{
    const QFileInfo destino(AArquivo);
    if (!QDir().mkpath(destino.absolutePath()))
        throw EDatabaseError(QStringLiteral("Não foi possível criar a pasta ") + destino.absolutePath());
    // Written beside the target and renamed over it only after success, so a failed run leaves the
    // previous file in place.
    const QString temporario = destino.absoluteFilePath() + QStringLiteral(".novo");
    // Removes what an earlier failed run may have left.
    QFile::remove(temporario);

    const QString name = QStringLiteral("varnel-demo-%1").arg(nextConnection++);
    {
        // Scoped so every QSqlDatabase copy is gone before removeDatabase, which Qt needs in order
        // to drop the connection cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temporario);
        try {
            if (!db.open())
                throw EDatabaseError(db.lastError().text());
            // A file written once and then only read: no journal while it is made.
            executar(db, QStringLiteral("PRAGMA journal_mode=OFF"));
            executar(db, QStringLiteral("PRAGMA synchronous=OFF"));
            for (const char* sql : kTabelas)
                executar(db, QString::fromUtf8(sql));
            // All inserts share one transaction.
            if (!db.transaction())
                throw EDatabaseError(db.lastError().text());
            {
                TGerador g(db);
                g.Filial(kFilialMatriz, 1, QStringLiteral("Matriz"), false);
                g.Filial(kFilialCentro, 2, QStringLiteral("Centro"), false);
                g.Filial(kFilialInativa, 3, QStringLiteral("Shopping Norte"), true);
                g.Filial(kFilialEscritorio, 0, QStringLiteral("Escritório"), false);
                g.Administradora(kVisa, QStringLiteral("Visa"));
                g.Administradora(kMastercard, QStringLiteral("Mastercard"));
                g.Administradora(kReceberNaEntrega, QStringLiteral("Receber na Entrega"));
                g.Administradora(kElo, QStringLiteral("Elo"));
                // Fixed clients take Ordem 1 to 7 in table order.
                for (int i = 0; i < kClientesFixosCount; ++i) {
                    const auto& c = kClientesFixos[i];
                    g.Cliente(i + 1, c.Fantasia ? QVariant(QString::fromUtf8(*c.Fantasia)) : nulo(),
                              QString::fromUtf8(c.Nome));
                }
                TSorteio sorteio(AOpcoes.Semente);
                clientesGerados(g, sorteio);
                // Showcase sales use no random draws, so they do not shift the sequence between
                // generated clients and generated sales.
                vendasFixas(g);
                vendasGeradas(g, sorteio, AOpcoes.Vendas);
            }
            if (!db.commit())
                throw EDatabaseError(db.lastError().text());
            for (const char* sql : kIndices)
                executar(db, QString::fromUtf8(sql));
            executar(db, QStringLiteral("ANALYZE"));
            // Turns journaling back on for whoever uses the finished file.
            executar(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
            db.close();
        } catch (...) {
            db.close();
            // Drops this handle so removeDatabase finds no copy still in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            QFile::remove(temporario);
            throw;
        }
    }
    QSqlDatabase::removeDatabase(name);

    // Removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(destino.absoluteFilePath());
    if (!QFile::rename(temporario, destino.absoluteFilePath()))
        throw EDatabaseError(QStringLiteral("Não foi possível gravar ") + destino.absoluteFilePath());
}

// Opens or creates the bot database in APasta, has its tables created, then makes the parameters
// table point at Matriz.
void PrepararBaseBot(const QString& APasta, const QString& ATokenBot)
{
    auto conexao = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + QDir(APasta).absolutePath(), QString(), QString());
    if (!conexao->Connected())
        throw EDatabaseError(QStringLiteral("Não foi possível abrir o banco do bot em ") + APasta);
    // Table creation for the "DV_Telegram" set is left to TGerenciadorTabela.
    TGerenciadorTabela(conexao).CriarTabelas(QStringLiteral("DV_Telegram"));
    QSqlQuery existe = conexao->Run(QStringLiteral("SELECT COUNT(*) FROM DV_Telegram_Paramentros_Gerais"));
    const bool temLinha = existe.next() && existe.value(0).toInt() > 0;
    // Finishes the count query before other statements run on the same connection.
    existe.finish();
    // With no row yet, inserts one holding the token as given, even when it is empty.
    if (!temLinha) {
        conexao->Run({QStringLiteral("INSERT INTO DV_Telegram_Paramentros_Gerais (Token, Ordem_Filial) "
                                     "VALUES (:Token, :Filial)"),
                      {{QStringLiteral(":Token"), ATokenBot}, {QStringLiteral(":Filial"), kFilialMatriz}}});
    } else if (ATokenBot.isEmpty()) {
        // An empty token keeps whatever token is stored and only moves the branch; both updates
        // have no WHERE, so they change every row.
        conexao->Run({QStringLiteral("UPDATE DV_Telegram_Paramentros_Gerais SET Ordem_Filial = :Filial"),
                      {{QStringLiteral(":Filial"), kFilialMatriz}}});
    } else {
        conexao->Run({QStringLiteral("UPDATE DV_Telegram_Paramentros_Gerais SET Token = :Token, Ordem_Filial = :Filial"),
                      {{QStringLiteral(":Token"), ATokenBot}, {QStringLiteral(":Filial"), kFilialMatriz}}});
    }
}

} // namespace BaseDemo
