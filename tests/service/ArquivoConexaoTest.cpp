// Reading the retail product's connection file.
#include "uArquivoConexao.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>

namespace {

// One row of the table: Nome becomes the test's name through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P, so each must be unique and usable as an identifier; Linha is the input
// and Esperado the extracted value, an empty QString meaning nothing was extracted.
struct Extracao {
    const char* Nome;
    QString Linha;
    QString Esperado;
};

class ArquivoConexaoGetValidTextFromToTest : public ::testing::TestWithParam<Extracao> {};

TEST_P(ArquivoConexaoGetValidTextFromToTest, ExtractsLikeTheProductsReader)
{
    const Extracao& c = GetParam();
    EXPECT_EQ(GetValidTextFromTo(c.Linha, QStringLiteral("<Tipo>"), QStringLiteral("</Tipo>")), c.Esperado);
}

// "<Tipo>" is six characters long, so "123456789</Tipo>" is read from its sixth character, '6',
// giving "6789", while "abc" ends before that point and gives nothing. The NUL case passes its
// length, 16, so the embedded NUL stays in the string.
INSTANTIATE_TEST_SUITE_P(
    ArquivoConexao, ArquivoConexaoGetValidTextFromToTest,
    ::testing::Values(Extracao{"Plain", QStringLiteral("<Tipo>SQL</Tipo>"), QStringLiteral("SQL")},
                      Extracao{"TextAroundTags", QStringLiteral("x <Tipo>SQL</Tipo> y"), QStringLiteral("SQL")},
                      Extracao{"BlanksTrimmed", QStringLiteral("<Tipo>   SQL 2  </Tipo>"), QStringLiteral("SQL 2")},
                      Extracao{"TabsDroppedInside", QStringLiteral("<Tipo>\tS\tQ L\t</Tipo>"), QStringLiteral("SQ L")},
                      Extracao{"NulDropped", QString::fromUtf16(u"<Tipo>A\u0000B</Tipo>", 16), QStringLiteral("AB")},
                      Extracao{"ControlCharsTrimmed", QStringLiteral("<Tipo>\x01 SQL\x02</Tipo>"), QStringLiteral("SQL")},
                      Extracao{"NoClosingTag", QStringLiteral("<Tipo>SQL"), QString()},
                      Extracao{"EmptyValue", QStringLiteral("<Tipo></Tipo>"), QString()},
                      // Without an opening tag the walk starts at the opening tag's length.
                      Extracao{"NineDigitsGiveLastFour", QStringLiteral("123456789</Tipo>"), QStringLiteral("6789")},
                      Extracao{"ThreeLettersGiveEmpty", QStringLiteral("abc</Tipo>"), QString()},
                      Extracao{"ClosingBeforeOpening", QStringLiteral("</Tipo><Tipo>SQL"), QString()},
                      Extracao{"FirstPairWins", QStringLiteral("<Tipo>A</Tipo><Tipo>B</Tipo>"), QStringLiteral("A")},
                      Extracao{"CaseMatters", QStringLiteral("<TIPO>SQL</TIPO>"), QString()}),
    [](const ::testing::TestParamInfo<Extracao>& AInfo) { return std::string(AInfo.param.Nome); });

// Two blocks with CRLF, LF and lone CR line ends; each closing tag emits one network, and a field
// missing from a block keeps the value read in the block before.
TEST(ArquivoConexaoTest, NetworksWithCarriedValues)
{
    const QString text = QStringLiteral(
        "<CONEXAO>\r\n"
        "<Tipo>SQL</Tipo>\r\n"
        "<Servidor>SRV1\\M5</Servidor>\r\n"
        "<Usuario>sa</Usuario><Senha>s3nha</Senha>\r\n" // two pairs on one line
        "<Descricao>Loja Centro</Descricao>\r\n"
        "</CONEXAO>\r\n"
        "<CONEXAO>\n"
        "<Servidor>SRV2</Servidor>\n"
        "<Usuario>\n"                                   // a pair split over two lines gives nothing
        "op</Usuario>\n"
        "<Descricao>Loja Norte</Descricao>\r"
        "</CONEXAO>");
    const std::vector<TRede> redes = LerRedesDoTexto(text);
    ASSERT_EQ(redes.size(), 2u);
    EXPECT_EQ(redes[0], (TRede{"SQL", "SRV1\\M5", "sa", "s3nha", "Loja Centro"}));
    // The second network lacks Tipo and Senha: both come from the first; "op</Usuario>" alone
    // (no opening tag, shorter than the tag) gives nothing, so Usuario is carried too.
    EXPECT_EQ(redes[1], (TRede{"SQL", "SRV2", "sa", "s3nha", "Loja Norte"}));
}

// The closing line is read for values before its row is emitted, and text that never closes a
// block yields no network.
TEST(ArquivoConexaoTest, ClosingLineAloneGivesEmptyRowAndValuesOnItCount)
{
    const auto vazia = LerRedesDoTexto(QStringLiteral("</CONEXAO>\n"));
    ASSERT_EQ(vazia.size(), 1u);
    EXPECT_EQ(vazia[0], TRede{});

    // Values on the closing line belong to the network it closes.
    const auto mesma = LerRedesDoTexto(QStringLiteral("<Descricao>X</Descricao></CONEXAO>"));
    ASSERT_EQ(mesma.size(), 1u);
    EXPECT_EQ(mesma[0].Descricao, "X");

    EXPECT_TRUE(LerRedesDoTexto(QStringLiteral("<Descricao>sem fechamento</Descricao>")).empty());
}

TEST(ArquivoConexaoTest, LongValuesAreKeptWhole)
{
    // Eighty characters, to show the value comes back whole rather than cut at a fixed width.
    const QString longo(80, QLatin1Char('d'));
    const auto redes = LerRedesDoTexto(QStringLiteral("<Descricao>%1</Descricao>\r\n</CONEXAO>").arg(longo));
    ASSERT_EQ(redes.size(), 1u);
    EXPECT_EQ(redes[0].Descricao, longo);
}

// CRLF, lone CR and LF each end one line; a final terminator adds no empty line, but one between
// two terminators is kept, so "\r\r\n" gives two empty lines and empty text gives none.
TEST(ArquivoConexaoTest, LineEnds)
{
    EXPECT_EQ(DividirLinhas(QStringLiteral("a\r\nb\rc\nd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(DividirLinhas(QStringLiteral("a\n\nb\r\n")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(DividirLinhas(QStringLiteral("\r\r\n")), (QStringList{"", ""}));
    EXPECT_TRUE(DividirLinhas(QString()).isEmpty());
}

// A byte order mark chooses UTF-8, UTF-16LE or UTF-16BE and is dropped; without one every byte is
// read as Windows-1252.
TEST(ArquivoConexaoTest, ByteOrderMarksAndWindows1252)
{
    const QString esperado = QStringLiteral("São João €");
    // UTF-8 with its mark
    EXPECT_EQ(DecodificarTexto(QByteArray("\xEF\xBB\xBF") + esperado.toUtf8()), esperado);
    // UTF-16 in both byte orders
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    // The UTF-16 bytes are built by hand, low byte first for little-endian and high byte first for
    // big-endian; each character here fits a single code unit.
    for (QChar c : esperado) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    EXPECT_EQ(DecodificarTexto(le), esperado);
    EXPECT_EQ(DecodificarTexto(be), esperado);
    // No mark: Windows-1252 ("ã" 0xE3, "€" 0x80), not UTF-8
    EXPECT_EQ(DecodificarTexto(QByteArray("S\xE3o Jo\xE3o \x80")), esperado);
    // UTF-8 without a mark is read as 1252 too, as the product does
    EXPECT_EQ(DecodificarTexto(QByteArray("\xC3\xA3")), QStringLiteral("Ã£"));
}

// A missing file gives an empty list rather than an error.
TEST(ArquivoConexaoTest, ReadsAFileAndAMissingOneGivesNone)
{
    TempDir dir;
    const auto path = dir.file("ArqID5.txt");
    {
        // Binary mode writes the bytes and CRLF pairs untranslated, and the enclosing block closes
        // the stream so the file is complete before LerRedes reads it.
        std::ofstream out(path, std::ios::binary);
        out << "\xFF\xFE";
        const std::u16string text = u"<Servidor>sqlite:demo</Servidor>\r\n<Descricao>Demonstração</Descricao>\r\n"
                                    u"</CONEXAO>\r\n";
        for (char16_t c : text)
            out.put(char(c & 0xFF)).put(char(c >> 8));
    }
    const auto redes = LerRedes(QString::fromStdString(path.string()));
    ASSERT_EQ(redes.size(), 1u);
    EXPECT_EQ(redes[0].Servidor, "sqlite:demo");
    EXPECT_EQ(redes[0].Descricao, QStringLiteral("Demonstração"));

    EXPECT_TRUE(LerRedes(QString::fromStdString(dir.file("nada.txt").string())).empty());
}

} // namespace
