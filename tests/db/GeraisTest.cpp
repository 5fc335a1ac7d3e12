// TGerais: database checks and creation on the embedded engine, and the general utilities.
#include "DbTestSupport.h"
#include "uDbErrors.h"
#include "uGerais.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlTableModel>

namespace {

// Members initialise in declaration order, so the base's Conexao is already open when Gerais is
// built on it; the constructor then adds Produtos, whose Ordem is the integer primary key.
struct GeraisDb : SqliteDb {
    TGerais Gerais{Conexao};

    GeraisDb()
    {
        Exec(QStringLiteral("CREATE TABLE Produtos (Ordem integer primary key, Codigo integer, Nome text, Preco real, Foto text)"));
    }
};

} // namespace

TEST(Gerais, DatabaseExistsAndCreationOnTheEmbeddedEngine)
{
    GeraisDb db;
    // The fixture's own base is DV_Telegram, so it exists, while Outra only exists once it is
    // created below.
    EXPECT_TRUE(db.Gerais.Existe_Base_SQLServer(QStringLiteral("DV_Telegram")));
    EXPECT_FALSE(db.Gerais.Existe_Base_SQLServer(QStringLiteral("Outra")));
    EXPECT_FALSE(db.Gerais.Nome_Servidor().isEmpty());

    // Counting before the call lets the check below require that reporting an existing base adds
    // exactly one message.
    const int before = static_cast<int>(db.Messages->Shown().size());
    db.Gerais.Cria_Banco(false, QStringLiteral("C:\\Dastrova\\"), db.Server(), QStringLiteral("DV_Telegram"));
    ASSERT_EQ(static_cast<int>(db.Messages->Shown().size()), before + 1);
    EXPECT_EQ(db.Messages->Shown().back(), std::make_pair(TMessageKind::Information, QStringLiteral("Base DV_Telegram existente!")));

    // With true and an empty folder, Outra is made on the same server string, and the existence
    // check then finds it.
    db.Gerais.Cria_Banco(true, QString(), db.Server(), QStringLiteral("Outra"));
    EXPECT_TRUE(db.Gerais.Existe_Base_SQLServer(QStringLiteral("Outra")));
    EXPECT_EQ(db.Messages->Shown().back(), std::make_pair(TMessageKind::Confirmation, QStringLiteral("Base Outra criada com sucesso!")));
}

TEST(Gerais, FailedCreationEndsWithTheSilentAbort)
{
    TempDir dir;
    MessagesScope messages;
    // A file where the folder should be: the database cannot be made.
    const QString blocked = QString::fromStdString(dir.file("ocupado").string());
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // NoConnect builds the connection without opening it, so the blocked path only fails when
    // Cria_Banco tries to make the base.
    auto conexao = std::make_shared<TConexao>(TConexao::NoConnect{}, QStringLiteral("sqlite:") + blocked, QString(), QString(),
                                              messages.Options());
    TGerais gerais(conexao);
    // The failure text is shown once through the operator and then EDatabaseAbort is thrown; the
    // next check requires that single message.
    EXPECT_THROW(gerais.Cria_Banco(true, QString(), conexao->Servidor(), QStringLiteral("DV_Telegram")), EDatabaseAbort);
    EXPECT_EQ(messages->Texts(), QStringList{QStringLiteral("Erro ao criar ou base DV_Telegram existente!")});

    // OpenOrCreate on the same blocked path gives back a connection that reports not connected
    // instead of throwing.
    auto started = TConexao::OpenOrCreate(QStringLiteral("sqlite:") + blocked, QString(), QString(), messages.Options());
    EXPECT_FALSE(started->Connected());
}

TEST(Gerais, ExecuteQryShowsTheErrorThenThrows)
{
    GeraisDb db;
    EXPECT_TRUE(db.Gerais.ExecuteQry(QStringLiteral("INSERT INTO Produtos (Codigo) VALUES (1)")));
    // The abort handler comes first so that, if EDatabaseAbort derives from EDatabaseError, an
    // abort cannot pass for the plain error this case wants.
    try {
        db.Gerais.ExecuteQry(QStringLiteral("INSERT INTO NaoExiste VALUES (1)"));
        FAIL() << "no exception";
    } catch (const EDatabaseAbort&) {
        FAIL() << "a plain error was expected";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NaoExiste")));
        ASSERT_FALSE(db.Messages->Shown().empty());
        // The error is shown before the throw, prefixed with Erro: and followed by the same
        // message the exception carries.
        EXPECT_EQ(db.Messages->Shown().back(), std::make_pair(TMessageKind::Error, QStringLiteral("Erro: ") + e.Message()));
    }
}

TEST(Gerais, AggregateAndRowLookups)
{
    GeraisDb db;
    // On the empty table the result is the step alone; with codes 4 and 9 below and step 10 it is
    // 9 + 10 = 19.
    EXPECT_EQ(db.Gerais.Proximo_Codigo(QStringLiteral("Produtos"), QStringLiteral("1")), QStringLiteral("1"));
    // The text -1 means no value: max over no rows and a row lookup with no match both give it.
    EXPECT_EQ(db.Gerais.Retorna_Valor(QStringLiteral("Produtos"), QStringLiteral("Preco"), QString(), QStringLiteral("max")),
              QStringLiteral("-1"));
    EXPECT_EQ(db.Gerais.Retorna_O_C_N(QStringLiteral("Produtos"), QStringLiteral("Codigo = 1"), QStringLiteral("Nome")),
              QStringLiteral("-1"));

    db.Exec(QStringLiteral("INSERT INTO Produtos (Codigo, Nome, Preco) VALUES (4, 'Mesa', 10.5), (9, 'Cadeira', 2)"));
    // 10.5 + 2 gives the text 12.5, and only Codigo 9 passes Codigo > 5, so Count gives 1; the
    // function name is accepted as sum, max, Count or SUM.
    EXPECT_EQ(db.Gerais.Retorna_Valor(QStringLiteral("Produtos"), QStringLiteral("Preco"), QString(), QStringLiteral("sum")),
              QStringLiteral("12.5"));
    EXPECT_EQ(db.Gerais.Retorna_Valor(QStringLiteral("Produtos"), QStringLiteral("*"), QStringLiteral("Codigo > 5"),
                                      QStringLiteral("Count")),
              QStringLiteral("1"));
    EXPECT_EQ(db.Gerais.Proximo_Codigo(QStringLiteral("Produtos"), QStringLiteral("10")), QStringLiteral("19"));
    EXPECT_EQ(db.Gerais.Retorna_O_C_N(QStringLiteral("Produtos"), QStringLiteral("Codigo = 9"), QStringLiteral("Nome")),
              QStringLiteral("Cadeira"));
    // Busca_Base64 returns the field of the matching row as text, and -1 when no row matches.
    EXPECT_EQ(db.Gerais.Busca_Base64(QStringLiteral("Produtos"), QStringLiteral("Nome"), QStringLiteral("Codigo = 4")),
              QStringLiteral("Mesa"));
    EXPECT_EQ(db.Gerais.Busca_Base64(QStringLiteral("Produtos"), QStringLiteral("Nome"), QStringLiteral("Codigo = 5")),
              QStringLiteral("-1"));

    // A missing table is not turned into -1: each of the four lookups lets EDatabaseError through.
    EXPECT_THROW(db.Gerais.Retorna_Valor(QStringLiteral("NaoExiste"), QStringLiteral("x"), QString(), QStringLiteral("SUM")),
                 EDatabaseError);
    EXPECT_THROW(db.Gerais.Retorna_O_C_N(QStringLiteral("NaoExiste"), QString(), QStringLiteral("x")), EDatabaseError);
    EXPECT_THROW(db.Gerais.Proximo_Codigo(QStringLiteral("NaoExiste"), QStringLiteral("1")), EDatabaseError);
    EXPECT_THROW(db.Gerais.Busca_Base64(QStringLiteral("NaoExiste"), QStringLiteral("x"), QStringLiteral("1=1")),
                 EDatabaseError);
}

TEST(Gerais, RetornaValorRefusesMissingArgumentsAndUnknownFunctions)
{
    GeraisDb db;
    struct Row {
        const char* tabela;
        const char* campo;
        const char* funcao;
        const char* message;
    } rows[] = {
        {"", "Preco", "SUM", "Parâmetro(s) não informado!"},
        {"Produtos", "", "SUM", "Parâmetro(s) não informado!"},
        {"Produtos", "Preco", "", "Parâmetro(s) não informado!"},
        {"Produtos", "Preco", "TOTAL", "Função Inválida!"},
        {"Produtos", "Preco", "SUM(1)+MAX", "Função Inválida!"},
    };
    // Any empty argument is refused with the first text; a function that only begins with an
    // accepted name, like SUM(1)+MAX, is refused too, so the name must match whole.
    for (const Row& row : rows) {
        EXPECT_THROW(db.Gerais.Retorna_Valor(QString::fromUtf8(row.tabela), QString::fromUtf8(row.campo), QString(),
                                             QString::fromUtf8(row.funcao)),
                     EDatabaseAbort)
            << row.funcao;
        // Each refusal is shown before the throw, and back() is the latest message, so the rows
        // are checked one at a time.
        EXPECT_EQ(db.Messages->Texts().back(), QString::fromUtf8(row.message)) << row.funcao;
    }
}

TEST(Gerais, PictureKindFromBase64Header)
{
    struct Row {
        QByteArray bytes;
        const char* kind;
    } rows[] = {
        {QByteArray::fromHex("89504e470d0a1a0a0000000d"), "PNG"},
        {QByteArray::fromHex("ffd8ffe000104a4649460001"), "JFIF"},
        {QByteArray("BM\x36\x00\x0c\x00\x00\x00\x00\x00\x36\x00", 12), "BMP"},
        {QByteArray("GIF89a\x01\x00\x01\x00\x80\x00", 12), "-1"},
        {QByteArray::fromHex("89504e47"), "-1"}, // fewer than 10 bytes
    };
    // Each row is encoded to Base64 first, so only the header bytes are given; a header not among
    // the three kinds, or shorter than 10 bytes, gives -1.
    for (const Row& row : rows)
        EXPECT_EQ(TGerais::Retorna_Extensao_Base64(QString::fromLatin1(row.bytes.toBase64())).toStdString(), row.kind)
            << row.bytes.toHex().toStdString();
    // Text that is not Base64 also gives -1 rather than throwing.
    EXPECT_EQ(TGerais::Retorna_Extensao_Base64(QStringLiteral("@@not base64@@")), QStringLiteral("-1"));
}

TEST(Gerais, TrocarOrdenacaoSwapsTwoRows)
{
    GeraisDb db;
    // Ordem sets the order; rows 1 and 2 hold codes 10 and 20, and row 3 holds 0.
    db.Exec(QStringLiteral("INSERT INTO Produtos (Ordem, Codigo, Nome) VALUES (1, 10, 'a'), (2, 20, 'b'), (3, 0, 'c')"));
    QSqlTableModel model(nullptr, db.Conexao->Database());
    model.setTable(QStringLiteral("Produtos"));
    model.setSort(0, Qt::AscendingOrder);
    ASSERT_TRUE(model.select());

    // Positions count from 1: swapping rows 1 and 2 exchanges their Codigo, 10 and 20, and the
    // model is selected again so it shows the new values.
    TGerais::TrocarOrdenacao(model, 1, 2, QStringLiteral("Codigo"));
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Codigo FROM Produtos ORDER BY Ordem")), (QStringList{"20", "10", "0"}));
    EXPECT_EQ(model.data(model.index(0, model.fieldIndex(QStringLiteral("Codigo")))).toInt(), 20) << "the model is reloaded";

    // Row 3's Codigo is 0, so the swap with row 1 leaves both rows as they were.
    TGerais::TrocarOrdenacao(model, 1, 3, QStringLiteral("Codigo"));
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Codigo FROM Produtos ORDER BY Ordem")), (QStringList{"20", "10", "0"}))
        << "a zero in either row changes nothing";

    // 0 and -1 are before the first row and 4 is past the three rows; each is refused with
    // EDatabaseAbort.
    for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 4}, std::pair{-1, 2}})
        EXPECT_THROW(TGerais::TrocarOrdenacao(model, a, b, QStringLiteral("Codigo")), EDatabaseAbort) << a << "," << b;
}

TEST(Gerais, IsCpf)
{
    struct Row {
        const char* cpf;
        bool valid;
    } rows[] = {
        {"52998224725", true},  {"11144477735", true},  {"52998224726", false}, {"52998224715", false},
        {"11111111111", false}, {"00000000000", false}, {"529.982.247-25", false}, {"5299822472", false},
        {"529982247255", false}, {"5299822472a", false}, {"", false},
    };
    // Only 11 bare digits can pass; punctuation, 10 or 12 digits, a letter, a single repeated
    // digit, or a change to either of the last two digits all fail.
    for (const Row& row : rows)
        EXPECT_EQ(TGerais::isCPF(QString::fromLatin1(row.cpf)), row.valid) << row.cpf;
}

TEST(Gerais, IsNumeric)
{
    struct Row {
        const char* text;
        bool numeric;
    } rows[] = {
        {"0", true},
        {"  -42", true},
        {"+7", true},
        {"$1F", true},
        {"0xff", true},
        {"X10", true},
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"9223372036854775808", false},
        {"12a", false},
        {"12 ", false},
        {"", false},
        {"-", false},
        {"0x", false},
        {"1.5", false},
        {"--1", false},
    };
    // Leading spaces and one sign are allowed, hex may start with $, 0x or X, and the whole signed
    // 64-bit range passes; 2^63 overflows, and trailing spaces, decimals, a bare sign or prefix,
    // or two signs all fail.
    for (const Row& row : rows)
        EXPECT_EQ(TGerais::IsNumeric(QString::fromLatin1(row.text)), row.numeric) << row.text;
}

TEST(Gerais, ScramblingRoundTrips)
{
    // The inputs cover the empty string, accented Latin characters, a character stored as a
    // surrogate pair, and the single code unit 0xFFFE.
    for (const QString& senha : {QString(), QStringLiteral("sa"), QStringLiteral("Senha#Forte!123"),
                                 QStringLiteral("ação~ÿ"), QString::fromUtf8("chave \xF0\x9F\x94\x91"),
                                 QString(QChar(char16_t(0xFFFE)))}) {
        const QString scrambled = TGerais::Encript_Senha(senha);
        // Scrambling adds exactly one leading character; the rest must differ from any non-empty
        // input, and decrypting gives the input back.
        EXPECT_EQ(scrambled.size(), senha.size() + 1);
        if (!senha.isEmpty()) {
            EXPECT_NE(scrambled.mid(1), senha);
        }
        EXPECT_EQ(TGerais::Decript_Senha(scrambled), senha);
    }
    // With every argument empty, Inserir_Consulta gives an empty string.
    EXPECT_EQ(TGerais::Inserir_Consulta({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}), QString());
}
