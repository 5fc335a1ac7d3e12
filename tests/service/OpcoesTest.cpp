// The command line and the paths.
#include "uOpcoes.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// With no arguments the parser succeeds with service and activation off and no API URL; the
// connection file and data folder are fixed paths, on a drive root under Windows and under the
// home folder elsewhere.
TEST(OpcoesTest, DefaultsAreTheFixedPaths)
{
    const auto r = LerOpcoes({});
    ASSERT_TRUE(r.Opcoes);
    EXPECT_FALSE(r.Opcoes->Servico);
    EXPECT_FALSE(r.Opcoes->Ativar);
    EXPECT_TRUE(r.Opcoes->ApiUrl.isEmpty());
#ifdef Q_OS_WIN
    EXPECT_EQ(r.Opcoes->ArquivoConexao, QStringLiteral("C:\\Morven5\\ArqID5.txt"));
    EXPECT_EQ(PastaDadosPadrao(), QStringLiteral("C:\\Dastrova\\"));
#else
    EXPECT_EQ(r.Opcoes->ArquivoConexao, QDir::homePath() + "/Morven5/ArqID5.txt");
    EXPECT_EQ(PastaDadosPadrao(), QDir::homePath() + "/Dastrova/");
#endif
}

TEST(OpcoesTest, EveryOptionAsDesignSpellsIt)
{
    const auto r = LerOpcoes({"--connection-file", "/tmp/x/ArqID5.txt", "--api-url", "http://127.0.0.1:9200",
                              "--service", "--network", "Loja Centro"});
    ASSERT_TRUE(r.Opcoes) << r.Texto.toStdString();
    EXPECT_EQ(r.Opcoes->ArquivoConexao, "/tmp/x/ArqID5.txt");
    EXPECT_EQ(r.Opcoes->ApiUrl, "http://127.0.0.1:9200");
    EXPECT_TRUE(r.Opcoes->Servico);
    EXPECT_EQ(r.Opcoes->Rede, "Loja Centro");

    // Options also accept the --name=value form.
    const auto eq = LerOpcoes({"--connection-file=/a.txt", "--service", "--network=Demo"});
    ASSERT_TRUE(eq.Opcoes);
    EXPECT_EQ(eq.Opcoes->ArquivoConexao, "/a.txt");
    EXPECT_EQ(eq.Opcoes->Rede, "Demo");

    // --activate needs no --service and does not turn the service on.
    const auto ativa = LerOpcoes({"--api-url", "http://127.0.0.1:9200", "--activate"});
    ASSERT_TRUE(ativa.Opcoes);
    EXPECT_TRUE(ativa.Opcoes->Ativar);
    EXPECT_FALSE(ativa.Opcoes->Servico);
}

TEST(OpcoesTest, MistakesAreRefusedWithTheUsage)
{
    // Each line must be refused with code 2 and the usage text; an unknown prefix such as
    // --servic, a value on a plain flag, an option missing its value and a stray word all count as
    // mistakes.
    const std::vector<QStringList> bad = {
        {"--network", "Demo"},                 // only with --service
        {"--api-url", "ftp://127.0.0.1"},      // http or https only
        {"--api-url", "127.0.0.1:9200"},
        {"--api-url"},
        {"--connection-file"},
        {"--servic"},
        {"--activate=yes"},
        {"extra"},
    };
    for (const QStringList& args : bad) {
        const auto r = LerOpcoes(args);
        EXPECT_FALSE(r.Opcoes) << args.join(' ').toStdString();
        EXPECT_EQ(r.Codigo, 2);
        EXPECT_TRUE(r.Texto.contains("--connection-file PATH")) << r.Texto.toStdString();
    }
    // --help also returns no options, but with code 0.
    const auto help = LerOpcoes({"--help"});
    EXPECT_FALSE(help.Opcoes);
    EXPECT_EQ(help.Codigo, 0);
}

// Seconds must be a whole number from 0 to 600; a missing value, a negative number, a unit or
// anything above 600 is refused with code 2, and leaving the option out gives 0.
TEST(OpcoesTest, LongPollTakesSecondsUpToTheMaximum)
{
    struct Case {
        QStringList Args;
        int Seconds; // -1: refused
    };
    const std::vector<Case> cases = {
        {{}, 0},
        {{"--long-poll", "25"}, 25},
        {{"--long-poll=0"}, 0},
        {{"--long-poll", "600"}, 600},
        {{"--long-poll", "601"}, -1},
        {{"--long-poll", "-5"}, -1},
        {{"--long-poll", "25s"}, -1},
        {{"--long-poll"}, -1},
    };
    for (const Case& c : cases) {
        const auto r = LerOpcoes(c.Args);
        // A case is expected to parse exactly when its Seconds is not -1, and only a parsed one is
        // checked for its value.
        EXPECT_EQ(r.Opcoes.has_value(), c.Seconds >= 0) << c.Args.join(' ').toStdString();
        if (r.Opcoes)
            EXPECT_EQ(r.Opcoes->LongPoll, c.Seconds) << c.Args.join(' ').toStdString();
        else
            EXPECT_EQ(r.Codigo, 2);
    }
}

// The service executable always runs the service: --network needs no --service there, and
// --service is accepted without changing anything.
TEST(OpcoesTest, TheServiceExecutableRunsTheServiceWithTheSameOptions)
{
    for (const QStringList& args : {QStringList{"--network", "Loja B", "--long-poll", "25"},
                                    QStringList{"--service", "--network", "Loja B", "--long-poll", "25"}}) {
        const auto r = LerOpcoes(args, TPrograma::Servico);
        ASSERT_TRUE(r.Opcoes) << r.Texto.toStdString();
        EXPECT_TRUE(r.Opcoes->Servico);
        EXPECT_EQ(r.Opcoes->Rede, "Loja B");
        EXPECT_EQ(r.Opcoes->LongPoll, 25);
    }
    const auto help = LerOpcoes({"--help"}, TPrograma::Servico);
    EXPECT_TRUE(help.Texto.startsWith("Uso: VarnelTelegramService")) << help.Texto.toStdString();
    EXPECT_FALSE(help.Texto.contains("--service")) << help.Texto.toStdString();
}

// The base gets "/bot" appended, after one trailing slash is dropped, and any path is kept; an
// empty base falls back to an https address.
TEST(OpcoesTest, ApiUrlBecomesTheFacadesBase)
{
    EXPECT_EQ(UrlApiDoBot("http://127.0.0.1:9200"), "http://127.0.0.1:9200/bot");
    EXPECT_EQ(UrlApiDoBot("http://127.0.0.1:9200/"), "http://127.0.0.1:9200/bot");
    EXPECT_EQ(UrlApiDoBot("https://bots.example.org/api"), "https://bots.example.org/api/bot");
    EXPECT_EQ(UrlApiDoBot({}).rfind("https://", 0), 0u);
}

// --locale wins, with any codeset ignored and C or POSIX meaning the C locale; without it the
// system locale is kept unless it is C, which is replaced by Brazilian Portuguese.
TEST(OpcoesTest, LocaleChosenFromTheOptionOrTheSystem)
{
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    const QLocale eua(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* name;
        QString option;
        QLocale system;
        QLocale expected;
    } cases[] = {
        {"no regional settings (C, POSIX, LANG unset)", {}, QLocale::c(), brasil},
        {"the system's own", {}, eua, eua},
        {"--locale over C", "en_US", QLocale::c(), eua},
        {"--locale over the system's", "pt_BR", eua, brasil},
        {"--locale with a codeset", "en_US.UTF-8", QLocale::c(), eua},
        {"--locale C asks for C", "C", eua, QLocale::c()},
        {"--locale POSIX asks for C", "POSIX", brasil, QLocale::c()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocaleDoPrograma(c.option, c.system), c.expected);
    }
}

// --locale needs a known name; a missing, empty or unknown name is refused with code 2 and a
// message about --locale, and without the option Locale stays empty.
TEST(OpcoesTest, LocaleOptionNeedsAKnownName)
{
    const auto ok = LerOpcoes({"--locale", "pt_BR", "--service"});
    ASSERT_TRUE(ok.Opcoes) << ok.Texto.toStdString();
    EXPECT_EQ(ok.Opcoes->Locale, "pt_BR");
    EXPECT_EQ(LerOpcoes({"--locale=en_US"}).Opcoes->Locale, "en_US");
    EXPECT_TRUE(LerOpcoes({}).Opcoes->Locale.isEmpty());
    for (const QStringList& args : std::vector<QStringList>{{"--locale"}, {"--locale", "klingon"}, {"--locale="}}) {
        const auto r = LerOpcoes(args);
        EXPECT_FALSE(r.Opcoes) << args.join(' ').toStdString();
        EXPECT_EQ(r.Codigo, 2);
        EXPECT_TRUE(r.Texto.contains("--locale pede")) << r.Texto.toStdString();
    }
}

} // namespace
