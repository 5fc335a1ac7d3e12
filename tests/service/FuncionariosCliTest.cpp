// --staff list | authorise ID | revoke ID, as the service runs them, on the demo database and a
// fake Bot API.
#include "AppTestSupport.h"
#include "DemoFolder.h"
#include "uOpcoes.h"
#include "uServico.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <optional>

namespace {

using namespace harness;

// Exit code and output of one run, taken from the option parser when it ends the run itself,
// otherwise from the service.
struct Resultado {
    int Codigo = -1;
    QString Saida;
};

// Runs the command line as the program would (options read, then the service) and keeps its output.
Resultado Rodar(const DemoFolder& ADemo, const std::string& AApiUrl, QStringList AArgs)
{
    // The fixed options go first, so each case supplies only its --staff words; --service is
    // required for --staff to be accepted.
    AArgs = QStringList{"--service", "--connection-file", QString::fromStdString(ADemo.ConnectionFile()), "--api-url",
                        QString::fromStdString(AApiUrl)}
            + AArgs;
    const TResultadoOpcoes lidas = LerOpcoes(AArgs);
    // No options means usage, help or a refusal: its code and text are returned and the service
    // never starts.
    if (!lidas.Opcoes)
        return {lidas.Codigo, lidas.Texto};
    // The service writes to a FILE*, so its output goes to a temporary file that is rewound and
    // read back whole.
    std::FILE* arquivo = std::tmpfile();
    Resultado r;
    r.Codigo = Servico::Rodar(*lidas.Opcoes, arquivo);
    std::rewind(arquivo);
    QFile leitor;
    leitor.open(arquivo, QIODevice::ReadOnly);
    r.Saida = QString::fromUtf8(leitor.readAll());
    leitor.close();
    // A QFile opened on a FILE* leaves that handle open by default, so it is closed here, which
    // also removes the temporary file.
    std::fclose(arquivo);
    return r;
}

class FuncionariosCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // Three rows covering each flag state: 101 authorised, 102 waiting with 0 and 103 with
        // NULL; the cases below restore exactly these.
        FDemo.Sql(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado, Data_Hora) VALUES "
                                 "('101', 'Ana', 1, '2026-01-01 08:00:00'), ('102', 'Bruno', 0, '2026-01-03 08:00:00'), "
                                 "('103', 'Carla', NULL, '2026-01-02 08:00:00')"));
        // Every sendMessage succeeds unless a test replaces this answer, so an authorisation's
        // notice counts as sent.
        FApi.Always("sendMessage", FakeAnswer::Ok(R"({"message_id":7,"date":1710000000,)"
                                                  R"("chat":{"id":102,"type":"private"},"text":"ok"})"));
    }
    // Gives nullopt when the query yields an invalid or NULL value, which covers both an unknown
    // identifier and a NULL flag.
    std::optional<bool> Autorizado(const char* AId) const
    {
        const QVariant v =
            FDemo.Valor(QStringLiteral("SELECT Autorizado FROM DV_Telegram_IDS WHERE IdChat = ?"), {QString::fromLatin1(AId)});
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toBool();
    }

    // Installs the Dialogos hooks for the fixture's lifetime, so the code under test records
    // dialogs instead of showing them.
    Gravador FGravador;
    FakeBotApi FApi;
    DemoFolder FDemo;
};

TEST_F(FuncionariosCliTest, Cases)
{
    // Trecho only has to appear somewhere in the output; when notices are expected, the first must
    // go to Id and carry the stored token.
    struct Caso {
        const char* Nome;
        QStringList Args;
        int Codigo;
        const char* Trecho;          // a piece of the output
        std::size_t Avisos;          // notices sent
        const char* Id;              // whose authorisation is checked afterwards (none: nullptr)
        std::optional<bool> Depois;  // Autorizado of that row afterwards
    };
    // Exit code 0 means success, 1 an unknown identifier and 2 a malformed command. Authorising
    // 103 sends a notice just as 102 does, because a NULL flag counts as not authorised, while
    // 101, already authorised, gets none; revoking sends nothing.
    const Caso casos[] = {
        {"list", {"--staff", "list"}, 0, "Aguardando\t103\tCarla", 0, nullptr, {}},
        {"authorise waiting", {"--staff", "authorise", "102"}, 0, "102 (Bruno) autorizado.", 1, "102", true},
        {"authorise null", {"--staff", "authorise", "103"}, 0, "Aviso enviado: Você foi autorizado. Digite uma sequência",
         1, "103", true},
        {"authorise again", {"--staff", "authorise", "101"}, 0, "101 (Ana) já estava autorizado", 0, "101", true},
        {"authorise unknown", {"--staff", "authorise", "999"}, 1, "Identificador 999 não cadastrado", 0, "999", {}},
        {"revoke", {"--staff", "revoke", "101"}, 0, "Autorização de 101 (Ana) revogada.", 0, "101", false},
        {"revoke waiting", {"--staff", "revoke", "102"}, 0, "102 (Bruno) não estava autorizado", 0, "102", false},
        {"revoke unknown", {"--staff", "revoke", "999"}, 1, "Identificador 999 não cadastrado", 0, nullptr, {}},
        {"not a number", {"--staff", "authorise", "1 OR 1=1"}, 2, "Identificador inválido", 0, nullptr, {}},
        {"no identifier", {"--staff", "revoke"}, 2, "pede o identificador", 0, nullptr, {}},
        {"unknown action", {"--staff", "delete", "101"}, 2, "--staff pede list", 0, nullptr, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        // Restores the three flags before every case, because authorise and revoke cases change
        // them and each case expects the starting state.
        FDemo.Sql(QStringLiteral("UPDATE DV_Telegram_IDS SET Autorizado = CASE IdChat WHEN '101' THEN 1 WHEN '102' "
                                 "THEN 0 ELSE NULL END"));
        // Only this case's requests remain for Enviadas to inspect.
        FApi.ClearRequests();
        const Resultado r = Rodar(FDemo, FApi.BaseUrl(), c.Args);
        EXPECT_EQ(r.Codigo, c.Codigo) << r.Saida.toStdString();
        EXPECT_TRUE(r.Saida.contains(QString::fromUtf8(c.Trecho))) << r.Saida.toStdString();
        const auto avisos = Enviadas(FApi);
        ASSERT_EQ(avisos.size(), c.Avisos);
        if (c.Avisos) {
            EXPECT_EQ(avisos[0].Field("chat_id"), c.Id);
            EXPECT_EQ(avisos[0].Token, kToken);
        }
        if (c.Id) {
            EXPECT_EQ(Autorizado(c.Id), c.Depois);
        }
        EXPECT_FALSE(r.Saida.contains(QString::fromStdString(kToken)));
    }
}

// One line precedes the three rows; rows waiting for authorisation, whether 0 or NULL, come before
// the authorised one.
TEST_F(FuncionariosCliTest, ListPutsTheWaitingFirst)
{
    const Resultado r = Rodar(FDemo, FApi.BaseUrl(), {"--staff", "list"});
    ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    const QStringList linhas = r.Saida.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 4) << r.Saida.toStdString();
    EXPECT_TRUE(linhas[1].startsWith("Aguardando\t103\tCarla"));
    EXPECT_TRUE(linhas[2].startsWith("Aguardando\t102\tBruno"));
    EXPECT_TRUE(linhas[3].startsWith("Autorizado\t101\tAna"));
}

// A failed notice, whether the API answers 403 or nothing listens at all, is reported in the
// output, yet the run still exits 0 and the flag stays set.
TEST_F(FuncionariosCliTest, AFailedNoticeIsReportedAndTheAuthorisationStays)
{
    FApi.Always("sendMessage", FakeAnswer::Error(403, "Forbidden: bot was blocked by the user"));
    Resultado r = Rodar(FDemo, FApi.BaseUrl(), {"--staff", "authorise", "102"});
    EXPECT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("Aviso não enviado")) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("blocked by the user")) << r.Saida.toStdString();
    EXPECT_EQ(Autorizado("102"), true);

    // No Bot API at all on that address: the same, and the token stays out of the output.
    FApi.StopListening();
    r = Rodar(FDemo, FApi.BaseUrl(), {"--staff", "authorise", "103"});
    EXPECT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("Aviso não enviado")) << r.Saida.toStdString();
    EXPECT_FALSE(r.Saida.contains(QString::fromStdString(kToken))) << r.Saida.toStdString();
    EXPECT_FALSE(r.Saida.contains("AAF-demo_token")) << r.Saida.toStdString();
    EXPECT_EQ(Autorizado("103"), true);
}

// With the stored token cleared no request is made, but the flag is still written and the output
// says no notice went out.
TEST_F(FuncionariosCliTest, WithoutAStoredTokenTheAuthorisationIsMadeAndSaysNothingWasSent)
{
    FDemo.Sql(QStringLiteral("UPDATE DV_Telegram_Paramentros_Gerais SET Token = NULL"));
    const Resultado r = Rodar(FDemo, FApi.BaseUrl(), {"--staff", "authorise", "102"});
    EXPECT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("Aviso não enviado: nenhum token")) << r.Saida.toStdString();
    EXPECT_TRUE(Enviadas(FApi).empty());
    EXPECT_EQ(Autorizado("102"), true);
}

// --staff alone is refused with code 2; with --service, revoke takes "-1001" as its identifier
// rather than as an option, and --network may still follow.
TEST(FuncionariosCliOpcoesTest, OnlyWithTheService)
{
    const TResultadoOpcoes r = LerOpcoes({"--staff", "list"});
    EXPECT_FALSE(r.Opcoes);
    EXPECT_EQ(r.Codigo, 2);
    EXPECT_TRUE(r.Texto.contains("--staff só vale com --service"));
    const TResultadoOpcoes ok = LerOpcoes({"--service", "--staff", "revoke", "-1001", "--network", "Loja"});
    ASSERT_TRUE(ok.Opcoes);
    EXPECT_EQ(ok.Opcoes->Staff, TOpcoes::TStaff::Revogar);
    EXPECT_EQ(ok.Opcoes->StaffId, "-1001");
    EXPECT_EQ(ok.Opcoes->Rede, "Loja");
}

} // namespace
