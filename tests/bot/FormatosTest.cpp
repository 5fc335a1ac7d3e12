// The text conversions of the bot logic: what counts as a sequence number, amounts and dates under
// Brazilian settings, Markdown escaping, and the two texts of a found sale.
#include "uFormatos.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace {

// The Brazilian Portuguese settings make the expected texts use a comma before the decimals and a
// dot between thousands; every test below shares this one formatter and only reads from it.
const TFormatos brasil(QLocale(QLocale::Portuguese, QLocale::Brazil));

// One row of the integer table: the input text and what TryStrToInt must give, where nullopt means
// the text is rejected rather than read as zero.
struct IntCase {
    const char* Text;
    std::optional<qint32> Value;
};

} // namespace

TEST(Formatos, StrictIntegerConversion)
{
    // The table fixes the accepted forms. Leading spaces are skipped but trailing ones fail. One
    // sign may come first. "$", "x", "X", "0x" and "0X" start hexadecimal. Anything outside the
    // signed 32-bit range is refused. For example, "$80000000" is 2147483648, one past the
    // maximum, so it gives nullopt instead of wrapping to a negative value.
    const IntCase cases[] = {
        {"1001", 1001},
        {"   1001", 1001},
        {"+7", 7},
        {"-15", -15},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"$1F", 31},
        {"x10", 16},
        {"X10", 16},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"2147483647", std::numeric_limits<qint32>::max()},
        {"-2147483648", std::numeric_limits<qint32>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$80000000", std::nullopt},
        {"1001a", std::nullopt},
        {"1001 ", std::nullopt},
        {"10 01", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$G1", std::nullopt},
        {"/sequencia", std::nullopt},
        {"abc", std::nullopt},
        {"١٢", std::nullopt}, // digits of another script are not decimal digits here
    };
    // The text is converted from UTF-8 so that the other-script digits reach the parser as real
    // non-ASCII characters; quoting it in the failure message makes leading and trailing spaces
    // visible.
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.Text)), c.Value) << '"' << c.Text << '"';
}

TEST(Formatos, AmountMasks)
{
    // This mask forces at least two integer digits, so 5 becomes "05,00"; the receber mask below
    // forces only one, so 5 becomes "5,00". Both group thousands.
    const QString valor = QStringLiteral("R$ #,#00.00");
    const QString receber = QStringLiteral("R$ ###,###,##0.00");
    // Worked edges: 999.995 rounds up to "1.000,00" and gains a group separator; -0.001 rounds to
    // zero and loses its sign; -50 keeps its minus in front of the currency text.
    const struct {
        QString Mask;
        double Value;
        const char* Text;
    } cases[] = {
        {valor, 1234.5, "R$ 1.234,50"},
        {valor, 5, "R$ 05,00"},
        {receber, 5, "R$ 5,00"},
        {valor, 0, "R$ 00,00"},
        {receber, 0, "R$ 0,00"},
        {valor, 1234567.891, "R$ 1.234.567,89"},
        {receber, 123456789.5, "R$ 123.456.789,50"},
        {valor, 0.005, "R$ 00,01"},
        {valor, 1.005, "R$ 01,01"}, // rounded on its 15 significant digits, not on the binary value
        {valor, 999.995, "R$ 1.000,00"},
        {receber, -50, "-R$ 50,00"},
        {receber, -0.001, "R$ 0,00"},
        {valor, 0.1 + 0.2, "R$ 00,30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brasil.FormatFloat(c.Mask, c.Value), QString::fromUtf8(c.Text)) << c.Value;

    // Under US English settings the same mask gives "R$ 1,234.50". The mask's ',' and '.'
    // therefore stand for the locale's separators rather than literal characters, while the "R$"
    // prefix is copied as written.
    EXPECT_EQ(TFormatos(QLocale(QLocale::English, QLocale::UnitedStates)).FormatFloat(valor, 1234.5),
              QStringLiteral("R$ 1,234.50"));
}

TEST(Formatos, GeneralNumberFormat)
{
    // FloatToStr writes no thousands grouping and uses the locale's decimal comma. It switches to
    // exponent form only for very small or very large values: 0.0001 stays "0,0001" but 0.00001
    // becomes "1E-5", while a fifteen-digit integer is written whole.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {150.5, "150,5"},   {400, "400"},         {-50, "-50"},          {0, "0"},
        {0.1 + 0.2, "0,3"}, {1234567.89, "1234567,89"}, {0.0001, "0,0001"}, {0.00001, "1E-5"},
        {1e20, "1E20"},     {123456789012345.0, "123456789012345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brasil.FloatToStr(c.Value), QString::fromUtf8(c.Text)) << c.Value;
}

TEST(Formatos, DatesInTheLocaleFormatWithMidnightAsTheDateAlone)
{
    const QDateTime tarde(QDate(2024, 3, 5), QTime(14, 30, 0));
    EXPECT_EQ(brasil.DateTimeToStr(tarde), QStringLiteral("05/03/2024 14:30:00"));
    // A time of exactly midnight is shown as the date alone, which is how the expected-delivery
    // date appears in the sale reply.
    EXPECT_EQ(brasil.DateTimeToStr(QDateTime(QDate(2024, 3, 8), QTime(0, 0))), QStringLiteral("08/03/2024"));
    // An invalid date-time gives an empty string rather than a placeholder date.
    EXPECT_EQ(brasil.DateTimeToStr(QDateTime()), QString());

    // As the database hands them out: null, the embedded engine's text, a real date-time.
    EXPECT_EQ(brasil.DateTimeToStr(QVariant(QMetaType(QMetaType::QString))), QString());
    // Text in the embedded engine's "yyyy-MM-dd HH:mm:ss" shape is parsed and shown exactly like a
    // real QDateTime, so both database engines produce the same reply.
    EXPECT_EQ(brasil.DateTimeToStr(QVariant(QStringLiteral("2024-03-08 16:45:00"))),
              QStringLiteral("08/03/2024 16:45:00"));
    EXPECT_EQ(brasil.DateTimeToStr(QVariant(tarde)), QStringLiteral("05/03/2024 14:30:00"));
}

TEST(Formatos, MarkdownEscaping)
{
    // Underscore, asterisk, opening bracket and backtick each get a backslash; as the next case
    // shows, the closing bracket is left unescaped.
    EXPECT_EQ(EscaparMarkdown(QStringLiteral("Casa_do_Pão")), QStringLiteral("Casa\\_do\\_Pão"));
    EXPECT_EQ(EscaparMarkdown(QStringLiteral("Loja *Estrela* [Atacado] `Central`")),
              QStringLiteral("Loja \\*Estrela\\* \\[Atacado] \\`Central\\`"));
    // Currency text contains none of the escaped characters, so amounts pass through unchanged.
    EXPECT_EQ(EscaparMarkdown(QStringLiteral("R$ 1.234,50")), QStringLiteral("R$ 1.234,50"));
}

TEST(Formatos, FoundSaleReplyAndStoredAnswer)
{
    const QDateTime realizada(QDate(2024, 3, 5), QTime(14, 30));
    const QDateTime prevista(QDate(2024, 3, 8), QTime(0, 0));
    const QDateTime quitada(QDate(2024, 3, 8), QTime(16, 45));
    // Each case checks both outputs of RespostaVenda: the Markdown reply, with escaped names and
    // masked amounts, and the plain Resultado kept as the stored answer. When payment rows are
    // given, the amount to collect is Valor minus their sum. In the third case 5 - 12.345 =
    // -7.345: the reply rounds it through the mask to "-R$ 7,35", while Resultado writes it
    // unrounded as "-7,345". With nullopt, Markdown is empty and Resultado keeps the stored
    // ReceberNaEntrega of 150.
    const struct {
        const char* Name;
        TVendaLida Venda;
        std::optional<std::vector<TRecebimento>> Recebimentos;
        const char* Markdown;
        const char* Resultado;
    } cases[] = {
        {"several payment rows, the delivery payment settled",
         {.RealizadaEm = realizada, .Cliente = QStringLiteral("Mercadinho Boa Vista"), .EntregaPrevista = prevista,
          .Valor = 1234.5, .ReceberNaEntrega = 400, .QuitadoEm = quitada},
         std::vector<TRecebimento>{{.Descricao = QStringLiteral("Dinheiro"), .Valor = 234.5},
                                   {.Descricao = QStringLiteral("Cartão Crédito"), .Valor = 300},
                                   {.Descricao = QStringLiteral("Cartão Crédito"), .Valor = 300}},
         "*DATA DA VENDA*: 05/03/2024 14:30:00\r\n*CLIENTE*: Mercadinho Boa Vista\r\n"
         "*PREVISÃO DE ENTREGA*: 08/03/2024\r\n*VALOR DA VENDA*: R$ 1.234,50\r\n\r\n*RECEBIDO*\r\n"
         "Dinheiro: R$ 234,50\r\nCartão Crédito: R$ 300,00\r\nCartão Crédito: R$ 300,00\r\n\r\n\r\n"
         "*RECEBER NA ENTREGA:* R$ 400,00\r\n*RECEBIDO EM:* 08/03/2024 16:45:00",
         "DATA DA VENDA: 05/03/2024 14:30:00\r\nCLIENTE : Mercadinho Boa Vista\r\n"
         "PREVISÃO DE ENTREGA : 08/03/2024\r\nVALOR DA VENDA : R$ 1.234,50\r\nRECEBER NA ENTREGA : 400\r\n"
         "ENT. PAGA EM : 08/03/2024 16:45:00"},
        {"nothing received, empty dates, Markdown in the name and a payment label",
         {.RealizadaEm = QVariant(), .Cliente = QStringLiteral("Loja *Estrela*_[1]"), .EntregaPrevista = QVariant(),
          .Valor = 89.9, .ReceberNaEntrega = 0, .QuitadoEm = QVariant()},
         std::vector<TRecebimento>{},
         "*DATA DA VENDA*: \r\n*CLIENTE*: Loja \\*Estrela\\*\\_\\[1]\r\n*PREVISÃO DE ENTREGA*: \r\n"
         "*VALOR DA VENDA*: R$ 89,90\r\n\r\n*RECEBIDO*\r\n\r\n\r\n*RECEBER NA ENTREGA:* R$ 89,90\r\n*RECEBIDO EM:* ",
         "DATA DA VENDA: \r\nCLIENTE : Loja *Estrela*_[1]\r\nPREVISÃO DE ENTREGA : \r\nVALOR DA VENDA : R$ 89,90\r\n"
         "RECEBER NA ENTREGA : 89,9\r\nENT. PAGA EM : "},
        {"overpaid: a negative amount to collect; small amounts keep two integer digits",
         {.RealizadaEm = realizada, .Cliente = QStringLiteral("Casa_do_Pão"), .EntregaPrevista = prevista,
          .Valor = 5, .ReceberNaEntrega = 0, .QuitadoEm = QVariant()},
         std::vector<TRecebimento>{{.Descricao = QStringLiteral("Cartão_Presente"), .Valor = 12.345}},
         "*DATA DA VENDA*: 05/03/2024 14:30:00\r\n*CLIENTE*: Casa\\_do\\_Pão\r\n*PREVISÃO DE ENTREGA*: 08/03/2024\r\n"
         "*VALOR DA VENDA*: R$ 05,00\r\n\r\n*RECEBIDO*\r\nCartão\\_Presente: R$ 12,35\r\n\r\n\r\n"
         "*RECEBER NA ENTREGA:* -R$ 7,35\r\n*RECEBIDO EM:* ",
         "DATA DA VENDA: 05/03/2024 14:30:00\r\nCLIENTE : Casa_do_Pão\r\nPREVISÃO DE ENTREGA : 08/03/2024\r\n"
         "VALOR DA VENDA : R$ 05,00\r\nRECEBER NA ENTREGA : -7,345\r\nENT. PAGA EM : "},
        {"payments not read: no reply, the stored answer keeps the delivery amount",
         {.RealizadaEm = realizada, .Cliente = QStringLiteral("Bom Preço"), .EntregaPrevista = prevista,
          .Valor = 200, .ReceberNaEntrega = 150, .QuitadoEm = quitada},
         std::nullopt,
         "",
         "DATA DA VENDA: 05/03/2024 14:30:00\r\nCLIENTE : Bom Preço\r\nPREVISÃO DE ENTREGA : 08/03/2024\r\n"
         "VALOR DA VENDA : R$ 200,00\r\nRECEBER NA ENTREGA : 150\r\nENT. PAGA EM : 08/03/2024 16:45:00"},
    };
    for (const auto& c : cases) {
        // The same formatter serves every case, so any differences between the cases come only
        // from the sale and its payment rows.
        const TRespostaVenda resposta = RespostaVenda(brasil, c.Venda, c.Recebimentos);
        EXPECT_EQ(resposta.Markdown.toStdString(), c.Markdown) << c.Name;
        EXPECT_EQ(resposta.Resultado.toStdString(), c.Resultado) << c.Name;
    }
}
