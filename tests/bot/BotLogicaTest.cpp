// The bot logic end to end: messages in, rows in the embedded database, replies at the fake Bot
// API server, reports on a recording console.
#include "BotTestSupport.h"

#include "uBotSql.h"

#include "TTelegram.Errors.h"
#include "TTelegram.Logger.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <thread>

namespace {

// The two senders' identifiers; their replies carry them as decimal text, "5003001" and "5003002".
const std::int64_t kAna = 5003001;
const std::int64_t kBruno = 5003002;

// The fixed replies, exactly as staff see them.
const std::string kCadastrado = "Você foi cadastrado no sistema espere a autorização";
// These texts are compared byte for byte with what reaches the fake Bot API, accents included.
const std::string kAguarde = "Aguarde a autorização";
const std::string kDigite = "Digite uma sequência";
const std::string kNaoEncontrada = "Sequência de venda não encontrada";

// The reply and the stored answer of the showcase sale with everything in it.
const std::string kRespostaCompleta = "*DATA DA VENDA*: 05/03/2024 14:30:00\r\n"
                                      "*CLIENTE*: Mercadinho Boa Vista\r\n"
                                      "*PREVISÃO DE ENTREGA*: 08/03/2024\r\n"
                                      "*VALOR DA VENDA*: R$ 1.234,50\r\n"
                                      "\r\n"
                                      "*RECEBIDO*\r\n"
                                      "Dinheiro: R$ 234,50\r\n"
                                      "Cartão Crédito: R$ 300,00\r\n"
                                      "Cartão Crédito: R$ 300,00\r\n"
                                      "\r\n"
                                      "\r\n"
                                      "*RECEBER NA ENTREGA:* R$ 400,00\r\n"
                                      "*RECEBIDO EM:* 08/03/2024 16:45:00";
// The plain-text answer stored in Resultado: no Markdown stars, a blank before each colon, the
// delivery amount in general format (400 rather than R$ 400,00), and none of the lines of what was
// received.
const char* const kResultadoCompleta = "DATA DA VENDA: 05/03/2024 14:30:00\r\n"
                                       "CLIENTE : Mercadinho Boa Vista\r\n"
                                       "PREVISÃO DE ENTREGA : 08/03/2024\r\n"
                                       "VALOR DA VENDA : R$ 1.234,50\r\n"
                                       "RECEBER NA ENTREGA : 400\r\n"
                                       "ENT. PAGA EM : 08/03/2024 16:45:00";

// Joins gtest's fixture with BotFixture, whose helpers (Say, Replies, LastReply, RequestRows,
// Register, Authorise, Exec) every test below uses.
class BotLogica : public ::testing::Test, public BotFixture {};

} // namespace

TEST_F(BotLogica, RegistrationThenAuthorisationThenLookup)
{
    // A first message from an unknown sender registers them whatever its text, writes the
    // identifier and a newline to the console memo, and replies kCadastrado.
    Say(kAna, "1001");
    EXPECT_EQ(Console->Memo(), QStringLiteral("5003001\n"));
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(LastReply().Text, kCadastrado);
    EXPECT_EQ(LastReply().ChatId, "5003001");
    EXPECT_EQ(LastReply().ParseMode, "Markdown");
    EXPECT_EQ(RegisteredIds(), QStringList{QStringLiteral("5003001")});
    QSqlQuery row = Conexao->Run(QStringLiteral("SELECT Nome, Autorizado, Data_Hora FROM DV_Telegram_IDS"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("Ana"));
    // Registration leaves Autorizado NULL while Data_Hora is filled in.
    EXPECT_TRUE(row.value(1).isNull());
    EXPECT_FALSE(row.value(2).isNull());
    // Releases the open result before the next statements run on the same connection.
    row.finish();
    EXPECT_TRUE(RequestRows().empty()) << "a first number only registers";

    Say(kAna, "1001");
    EXPECT_EQ(LastReply().Text, kAguarde);
    // Autorizado = 0 is treated like NULL: the sender is still told to wait and no request row is
    // opened.
    Exec(QStringLiteral("UPDATE DV_Telegram_IDS SET Autorizado = 0"));
    Say(kAna, "1001");
    EXPECT_EQ(LastReply().Text, kAguarde);
    EXPECT_TRUE(RequestRows().empty());

    Authorise(kAna);
    // Once authorised, a text that is not a number gets the kDigite prompt.
    Say(kAna, "oi");
    EXPECT_EQ(LastReply().Text, kDigite);
    Say(kAna, "1001");
    EXPECT_EQ(LastReply().Text, kRespostaCompleta);
    EXPECT_EQ(LastReply().ChatId, "5003001");
    EXPECT_EQ(LastReply().ParseMode, "Markdown");
    EXPECT_EQ(RegisteredIds().size(), 1);
    EXPECT_EQ(Console->Errors(), QString());
    EXPECT_TRUE(Console->Messages().isEmpty());
}

TEST_F(BotLogica, TextsThatAreAndAreNotSequenceNumbers)
{
    Register(kAna, true);
    // Leading blanks and a plus sign are accepted, "$3F1" and "0x3f1" are read as hexadecimal
    // (3×256 + 15×16 + 1 = 1009), and zero and negatives are kept, while trailing blanks or
    // letters, an inner blank, 2147483648 (one past the largest 32-bit int) and plain words get
    // the prompt and open no row.
    const struct {
        const char* Text;
        std::optional<int> Sequencia; // none: answered with the prompt
    } cases[] = {
        {"1009", 1009},      {"   1009", 1009}, {"+1009", 1009},   {"$3F1", 1009},     {"0x3f1", 1009},
        {"0", 0},            {"-5", -5},        {"1009a", {}},     {"1009 ", {}},      {"10 09", {}},
        {"2147483648", {}},  {"/sequencia", {}}, {"sequência", {}},
    };
    for (const auto& c : cases) {
        // Counting rows before each case lets every case be judged only by the rows it added
        // itself.
        const auto before = RequestRows().size();
        Say(kAna, c.Text);
        const auto rows = RequestRows();
        if (c.Sequencia) {
            ASSERT_EQ(rows.size(), before + 1) << c.Text;
            EXPECT_EQ(rows.back().Sequencia, *c.Sequencia) << c.Text;
            EXPECT_EQ(rows.back().IdChat, QStringLiteral("5003001"));
            EXPECT_TRUE(rows.back().Respondido) << c.Text;
            EXPECT_NE(LastReply().Text, kDigite) << c.Text;
        } else {
            EXPECT_EQ(rows.size(), before) << c.Text;
            EXPECT_EQ(LastReply().Text, kDigite) << c.Text;
        }
    }
}

TEST_F(BotLogica, GroupChatsAreIgnoredSupergroupsAnsweredInPrivate)
{
    Register(kAna, true);
    // A message in a "group" chat is dropped outright: no reply, no row, nothing in the memo.
    Say(kAna, "1001", "group");
    EXPECT_TRUE(Replies().empty());
    EXPECT_TRUE(RequestRows().empty());
    EXPECT_EQ(Console->Memo(), QString());

    // A "supergroup" message is answered, but in the sender's own chat, and MyChatId then holds
    // the sender.
    Say(kAna, "1001", "supergroup");
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(LastReply().ChatId, "5003001") << "the reply goes to the sender, not to the group";
    EXPECT_EQ(LastReply().Text, kRespostaCompleta);
    EXPECT_EQ(Logica->MyChatId().ID, kAna);

    // A new sender in a group registers nothing either.
    Say(kBruno, "1001", "group");
    EXPECT_EQ(RegisteredIds().size(), 1);
}

TEST_F(BotLogica, MessagesWithoutTextSenderOrFromABotAreIgnored)
{
    // A message without text, one without a sender, and the bot's own message must all pass
    // through without a reply, a registration or a memo line.
    Logica->BotManagerMessage(nullptr, MakePhotoMessage(NextMessageId++, kAna));
    Logica->BotManagerMessage(nullptr, MakeMessageWithoutSender(NextMessageId++, -100777, "1001"));
    // The bot's own message, which a callback query carries and the manager raises again when the
    // conversation closes.
    Logica->BotManagerMessage(nullptr, MakeMessage(NextMessageId++, kAna, "private", 999, "Menu", true));
    EXPECT_TRUE(Replies().empty());
    EXPECT_TRUE(RegisteredIds().isEmpty());
    EXPECT_EQ(Console->Memo(), QString());
}

TEST_F(BotLogica, CallbackOneAsksForASequenceWhoeverPressedIt)
{
    // "#1" gets a prompt whose wording differs from kDigite (no accent, a colon), sent to whoever
    // pressed it, registered or not.
    Logica->BotManagerCallbackQuery(nullptr, MakeCallbackQuery(kBruno, "#1"));
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(LastReply().Text, "Digite uma sequencia:");
    EXPECT_EQ(LastReply().ChatId, "5003002");
    EXPECT_EQ(LastReply().ParseMode, "Markdown");

    // "#2" sends nothing, yet MyChatId still moves to the presser; neither callback registers
    // anyone or opens a request.
    Logica->BotManagerCallbackQuery(nullptr, MakeCallbackQuery(kAna, "#2"));
    EXPECT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Logica->MyChatId().ID, kAna);
    EXPECT_TRUE(RegisteredIds().isEmpty());
    EXPECT_TRUE(RequestRows().empty());
    EXPECT_EQ(Console->Memo(), QString());
}

TEST_F(BotLogica, SalesThatAreNotFound)
{
    Register(kAna, true);
    // Each number, the absent 987654 included, is answered kNaoEncontrada, and its request row is
    // closed with that same text.
    for (int sequencia : {BaseDemo::kVendaOrcamento, BaseDemo::kVendaSemEntrega, BaseDemo::kVendaSemFormaPagamento,
                          BaseDemo::kVendaSoNoCentro, 987654}) {
        Say(kAna, std::to_string(sequencia));
        EXPECT_EQ(LastReply().Text, kNaoEncontrada) << sequencia;
        const auto rows = RequestRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().Sequencia, sequencia);
        EXPECT_EQ(rows.back().Resultado, QString::fromStdString(kNaoEncontrada));
        EXPECT_TRUE(rows.back().Respondido);
    }

    // The branch decides: the same number answers for the Centro branch.
    Exec(QStringLiteral("UPDATE DV_Telegram_Paramentros_Gerais SET Ordem_Filial = 2"));
    // Switching the branch key to 2 makes that same number answer, so the lookup is filtered by
    // the stored branch.
    Say(kAna, std::to_string(BaseDemo::kVendaSoNoCentro));
    EXPECT_NE(LastReply().Text, kNaoEncontrada);
    // A branch key that names no branch (stored when none was chosen) finds nothing.
    Exec(QStringLiteral("UPDATE DV_Telegram_Paramentros_Gerais SET Ordem_Filial = -1"));
    // The branch key -1 matches no branch, so even the complete sale is reported as not found, and
    // no error is shown.
    Say(kAna, "1001");
    EXPECT_EQ(LastReply().Text, kNaoEncontrada);
    EXPECT_EQ(Console->Errors(), QString());
}

TEST_F(BotLogica, FullSaleReplyAndStoredAnswer)
{
    Register(kAna, true);
    Say(kAna, "1001");
    EXPECT_EQ(LastReply().Text, kRespostaCompleta);
    const auto rows = RequestRows();
    ASSERT_EQ(rows.size(), 1u);
    // One row per looked-up number, closed with the plain-text form of the answer.
    EXPECT_EQ(rows[0].Sequencia, 1001);
    EXPECT_EQ(rows[0].IdChat, QStringLiteral("5003001"));
    EXPECT_EQ(rows[0].Resultado, QString::fromUtf8(kResultadoCompleta));
    EXPECT_TRUE(rows[0].Respondido);
}

TEST_F(BotLogica, ReplyCases)
{
    Register(kAna, true);
    const struct {
        int Sequencia;
        const char* Reply;
        const char* AReceber; // the stored answer's amount, general format
    } cases[] = {
        // every labelled kind of payment; the delivery payment is still open
        {BaseDemo::kVendaEmAberto,
         "*DATA DA VENDA*: 06/03/2024 10:15:30\r\n*CLIENTE*: Maria Oliveira Santos\r\n"
         "*PREVISÃO DE ENTREGA*: 12/03/2024 09:00:00\r\n*VALOR DA VENDA*: R$ 2.500,00\r\n\r\n*RECEBIDO*\r\n"
         "Cartão Débito: R$ 300,00\r\nCheque: R$ 500,00\r\nBoleto: R$ 450,00\r\nConta Bancária: R$ 700,00\r\n"
         "PIX: R$ 50,00\r\n\r\n\r\n*RECEBER NA ENTREGA:* R$ 500,00\r\n*RECEBIDO EM:* ",
         "500"},
        // received more than the value; a client name with Markdown characters, escaped
        {BaseDemo::kVendaPagaAMais,
         "*DATA DA VENDA*: 07/03/2024 08:05:00\r\n*CLIENTE*: Casa\\_do\\_Pão\r\n"
         "*PREVISÃO DE ENTREGA*: 07/03/2024 18:00:00\r\n*VALOR DA VENDA*: R$ 100,00\r\n\r\n*RECEBIDO*\r\n"
         "Dinheiro: R$ 150,00\r\n\r\n\r\n*RECEBER NA ENTREGA:* -R$ 50,00\r\n*RECEBIDO EM:* ",
         "-50"},
        // nothing received: three line breaks after the heading
        {BaseDemo::kVendaSemRecebimentos,
         "*DATA DA VENDA*: 08/03/2024 11:00:00\r\n*CLIENTE*: Loja \\*Estrela\\*\r\n"
         "*PREVISÃO DE ENTREGA*: 09/03/2024\r\n*VALOR DA VENDA*: R$ 89,90\r\n\r\n*RECEBIDO*\r\n"
         "\r\n\r\n*RECEBER NA ENTREGA:* R$ 89,90\r\n*RECEBIDO EM:* ",
         "89,9"},
        // two payment-form rows: the first one's delivery amount finds its settlement
        {BaseDemo::kVendaDuasFormas,
         "*DATA DA VENDA*: 09/03/2024 09:40:00\r\n*CLIENTE*: Carlos Eduardo Lima\r\n"
         "*PREVISÃO DE ENTREGA*: 10/03/2024 14:00:00\r\n*VALOR DA VENDA*: R$ 200,00\r\n\r\n*RECEBIDO*\r\n"
         "Dinheiro: R$ 50,00\r\n\r\n\r\n*RECEBER NA ENTREGA:* R$ 150,00\r\n*RECEBIDO EM:* 10/03/2024 12:00:00",
         "150"},
        {BaseDemo::kVendaCincoReais,
         "*DATA DA VENDA*: 12/03/2024 08:00:00\r\n*CLIENTE*: Café \\`Central\\`\r\n"
         "*PREVISÃO DE ENTREGA*: 12/03/2024 10:30:00\r\n*VALOR DA VENDA*: R$ 05,00\r\n\r\n*RECEBIDO*\r\n"
         "Cartão Crédito: R$ 05,00\r\n\r\n\r\n*RECEBER NA ENTREGA:* R$ 0,00\r\n*RECEBIDO EM:* ",
         "0"},
    };
    // Each reply must match exactly, and the stored answer must hold the delivery amount in
    // general format: 89,90 is kept as "89,9", 0,00 as "0", and an overpayment as "-50", while the
    // reply shows "R$ 89,90", "R$ 0,00" and "-R$ 50,00".
    for (const auto& c : cases) {
        Say(kAna, std::to_string(c.Sequencia));
        EXPECT_EQ(LastReply().Text, c.Reply) << c.Sequencia;
        const QString resultado = RequestRows().back().Resultado;
        EXPECT_TRUE(resultado.contains(QStringLiteral("RECEBER NA ENTREGA : ") + QString::fromUtf8(c.AReceber)
                                       + QStringLiteral("\r\n")))
            << c.Sequencia << ": " << resultado.toStdString();
    }
    // The stored answer is plain text: nothing escaped there.
    Say(kAna, std::to_string(BaseDemo::kVendaPagaAMais));
    // Only the reply escapes Markdown characters with a backslash; the stored text keeps the
    // client name's underscores as they are.
    EXPECT_TRUE(RequestRows().back().Resultado.contains(QStringLiteral("CLIENTE : Casa_do_Pão\r\n")));
    EXPECT_EQ(Console->Errors(), QString());
}

TEST_F(BotLogica, ARepeatedMessageIsAnsweredOnce)
{
    // The manager raises a conversation's last message again when it closes it or takes it out of
    // the queue.
    const auto first = MakeMessage(40, kAna, "private", kAna, "1001");
    Logica->BotManagerMessage(nullptr, first);
    // The identical message raised a second time is not answered again, and no second registration
    // is made.
    Logica->BotManagerMessage(nullptr, first);
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(LastReply().Text, kCadastrado);
    EXPECT_EQ(RegisteredIds().size(), 1);

    Authorise(kAna);
    const auto number = MakeMessage(41, kAna, "private", kAna, "1001");
    Logica->BotManagerMessage(nullptr, number);
    Logica->BotManagerMessage(nullptr, number);
    // The older message raised after a newer one is not answered either: two replies, and one
    // request row from message 41.
    Logica->BotManagerMessage(nullptr, first);
    ASSERT_EQ(Replies().size(), 2u);
    EXPECT_EQ(RequestRows().size(), 1u);

    // Another chat with the same message number is a different message.
    Register(kBruno, true);
    // The same message number from another chat counts as a new message and is answered.
    Logica->BotManagerMessage(nullptr, MakeMessage(41, kBruno, "private", kBruno, "1001"));
    EXPECT_EQ(Replies().size(), 3u);
    EXPECT_EQ(LastReply().ChatId, "5003002");
}

TEST_F(BotLogica, SendersAreKeyedByTheirFull64BitIdentifier)
{
    // 4294967297 and 1 share their low 32 bits; the old rule gave them one row.
    const std::int64_t big = 4294967297;
    const std::int64_t small = 1;
    // Both orders are run, so neither the first row written nor the first one read can hide the
    // other sender.
    for (const bool bigFirst : {true, false}) {
        Exec(QStringLiteral("DELETE FROM DV_Telegram_IDS"));
        const std::int64_t firstId = bigFirst ? big : small;
        const std::int64_t secondId = bigFirst ? small : big;
        Say(firstId, "1001");
        Say(secondId, "1001");
        EXPECT_EQ(LastReply().Text, kCadastrado) << "the second sender is new too";
        EXPECT_EQ(RegisteredIds(), (QStringList{QString::number(firstId), QString::number(secondId)}));

        // Authorising 1 must not authorise 4294967297: that sender is still told to wait, in its
        // own chat.
        Authorise(small);
        Say(big, "1001");
        EXPECT_EQ(LastReply().Text, kAguarde);
        EXPECT_EQ(LastReply().ChatId, "4294967297");
        Say(small, "1001");
        EXPECT_EQ(LastReply().Text, kRespostaCompleta);
    }
    Authorise(big);
    Say(big, "1001");
    EXPECT_EQ(LastReply().Text, kRespostaCompleta);
    EXPECT_EQ(LastReply().ChatId, "4294967297");
    EXPECT_EQ(RequestRows().back().IdChat, QStringLiteral("4294967297"));
}

TEST_F(BotLogica, RowsOfTheOld32BitRule)
{
    // Written by the old rule: "-1" for 4294967295 (ambiguous: every identifier with those low
    // 32 bits wrote it), "123456" for 123456 (the same in both forms).
    Exec(QStringLiteral("INSERT INTO DV_Telegram_IDS (IdChat, Nome, Autorizado) VALUES ('-1', 'Old', 1), ('123456', 'Ana', 1)"));
    // The "-1" row does not stand for 4294967295, so that sender is registered afresh; the
    // "123456" row does match 123456, which is answered at once.
    Say(4294967295, "1001");
    EXPECT_EQ(LastReply().Text, kCadastrado);
    Say(123456, "1001");
    EXPECT_EQ(LastReply().Text, kRespostaCompleta);
}

TEST_F(BotLogica, DatabaseFailureShowsAMessageBoxAndSendsNothing)
{
    // With the senders' table gone, the first query fails: one message box naming the table, no
    // reply, and the error box stays empty.
    Exec(QStringLiteral("DROP TABLE DV_Telegram_IDS"));
    Say(kAna, "1001");
    EXPECT_TRUE(Replies().empty());
    ASSERT_EQ(Console->Messages().size(), 1);
    EXPECT_TRUE(Console->Messages()[0].contains(QStringLiteral("DV_Telegram_IDS"))) << Console->Messages()[0].toStdString();
    EXPECT_EQ(Console->Errors(), QString());
}

TEST_F(BotLogica, FailedRequestLogIsShownAndTheLookupStillAnswers)
{
    Register(kAna, true);
    // With the request table gone, opening and closing the request each show a message box, yet
    // the sale is still answered.
    Exec(QStringLiteral("DROP TABLE DV_Telegram_Solicitacao"));
    Say(kAna, "1001");
    EXPECT_EQ(LastReply().Text, kRespostaCompleta);
    EXPECT_EQ(Console->Messages().size(), 2) << "one for opening the request, one for storing the answer";
}

TEST_F(BotLogica, SendFailureGoesToTheErrorBoxAndTheAnswerIsStillStored)
{
    // As the console's log hook does: "Erro:" + the message into the error box, then the silent
    // abort.
    auto hook = std::make_shared<TTelegramExceptionManagerUI>();
    // The hook fills the error box and then throws EAbort; Say still returns and the row is
    // stored, so the bot logic has to absorb the abort.
    hook->OnLog = [this](TTelegramAbstractComponent*, TLogLevel, const std::string& AMsg, std::exception_ptr) {
        Console->SetErrors(QStringLiteral("Erro:") + QString::fromStdString(AMsg));
        throw EAbort();
    };
    Bot.SetLogger(hook);
    Register(kAna, true);
    // sendMessage is answered with 400; the request row must still be closed with the full
    // plain-text answer.
    Api.AnswerFor("sendMessage", FakeAnswer::Error(400, "Bad Request: can't parse entities"));
    Say(kAna, "1001");
    EXPECT_TRUE(Console->Errors().startsWith(QStringLiteral("Erro:"))) << Console->Errors().toStdString();
    EXPECT_TRUE(Console->Errors().contains(QStringLiteral("can't parse entities"))) << Console->Errors().toStdString();
    ASSERT_EQ(RequestRows().size(), 1u);
    EXPECT_EQ(RequestRows()[0].Resultado, QString::fromUtf8(kResultadoCompleta));

    // On the registration path the sender is registered all the same.
    Console->SetErrors(QString());
    Api.AnswerFor("sendMessage", FakeAnswer::Error(403, "Forbidden: bot was blocked by the user"));
    // Bruno is new, so this is the registration path: the reply fails with 403, but he is
    // registered all the same, making two senders.
    Say(kBruno, "1001");
    EXPECT_TRUE(Console->Errors().contains(QStringLiteral("blocked"))) << Console->Errors().toStdString();
    EXPECT_EQ(RegisteredIds().size(), 2);

    // A failure raised as such (a logger that raises what it is given) lands in the error box with
    // its own text, without the token; the not-found answer is stored all the same.
    Console->SetErrors(QString());
    Bot.SetLogger(std::make_shared<TTelegramExceptionManagerUI>());
    // Nothing listens on port 1 of the loopback address, so the send fails before any answer
    // arrives; the error text must not carry the token.
    Bot.SetUrlAPI("http://127.0.0.1:1/bot");
    Say(kAna, "987654");
    EXPECT_FALSE(Console->Errors().isEmpty());
    EXPECT_FALSE(Console->Errors().contains(QStringLiteral("TEST-bot-token"))) << Console->Errors().toStdString();
    EXPECT_EQ(RequestRows().back().Resultado, QString::fromStdString(kNaoEncontrada));

    // With no bot set, the error box reads "Bot não configurado" and nothing can be sent.
    Logica->SetBot(nullptr);
    Say(kAna, "987654");
    EXPECT_EQ(Console->Errors(), QStringLiteral("Bot não configurado"));
}

TEST_F(BotLogica, MissingBranchIsReportedAndTheRequestStaysOpen)
{
    Register(kAna, true);
    // A NULL branch and a missing parameter row give the same error text, no reply, and a request
    // left open.
    for (const char* sql : {"UPDATE DV_Telegram_Paramentros_Gerais SET Ordem_Filial = NULL",
                            "DELETE FROM DV_Telegram_Paramentros_Gerais"}) {
        Exec(QString::fromUtf8(sql));
        Console->SetErrors(QString());
        const auto before = Replies().size();
        Say(kAna, "1001");
        EXPECT_EQ(Console->Errors(),
                  QStringLiteral("Erro ao buscar a sequência 1001: nenhuma filial configurada nos parâmetros"))
            << sql;
        EXPECT_EQ(Replies().size(), before) << "no reply";
        // The request opened for this message is the last row, and it stays unanswered.
        EXPECT_FALSE(RequestRows().back().Respondido);
    }
    // Once the branch is back, the next answer closes every open request of the sender.
    Exec(QStringLiteral("INSERT INTO DV_Telegram_Paramentros_Gerais (Token, Ordem_Filial) VALUES ('t', 1)"));
    // The three rows all belong to 1001, so the one answer closes them all with the same plain
    // text.
    Say(kAna, "1001");
    const auto rows = RequestRows();
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_TRUE(row.Respondido);
        EXPECT_EQ(row.Resultado, QString::fromUtf8(kResultadoCompleta));
    }
}

TEST_F(BotLogica, ARequestLeftOpenGetsOnlyItsOwnSalesAnswer)
{
    Register(kAna, true);
    Exec(QStringLiteral("UPDATE DV_Telegram_Paramentros_Gerais SET Ordem_Filial = NULL"));
    // With no branch set, this request stays open; the next number then asks for a different sale.
    Say(kAna, std::to_string(BaseDemo::kVendaEmAberto)); // the lookup fails: the request stays open
    Exec(QStringLiteral("UPDATE DV_Telegram_Paramentros_Gerais SET Ordem_Filial = %1").arg(BaseDemo::kFilialMatriz));
    Say(kAna, std::to_string(BaseDemo::kVendaCompleta));
    auto rows = RequestRows();
    ASSERT_EQ(rows.size(), 2u);
    // Answering another sale must not close this request: closing is filtered by sequence as well
    // as by chat.
    EXPECT_FALSE(rows[0].Respondido) << rows[0].Resultado.toStdString();
    EXPECT_EQ(rows[1].Resultado, QString::fromUtf8(kResultadoCompleta));

    // Asked again, that sale's answer closes both of its requests.
    Say(kAna, std::to_string(BaseDemo::kVendaEmAberto));
    rows = RequestRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].Respondido);
    EXPECT_TRUE(rows[0].Resultado.contains(QStringLiteral("CLIENTE : Maria Oliveira Santos")));
    // Asking for the first sale again closes its old open request with the same text as the new
    // one.
    EXPECT_EQ(rows[0].Resultado, rows[2].Resultado);
    // The overload that takes a sequence adds "and sequencia = :sequencia"; the one without it,
    // checked further down, closes every open request of the chat.
    EXPECT_EQ(BotSql::ResponderSolicitacoes(TDbEngine::SqlServer, QStringLiteral("42"), 7, QStringLiteral("x")).Text,
              QStringLiteral(" UPDATE DV_Telegram..DV_Telegram_Solicitacao SET Data_Hora_Respondido = getdate(), "
                             "Resultado = :Resultado where idchat = :id  and data_hora_Respondido is null"
                             " and sequencia = :sequencia"));
}

TEST_F(BotLogica, OneHandlerCallAtATimeKeepsEachReplyWithItsSender)
{
    Register(kAna, true);
    Register(kBruno, true);
    constexpr int kRounds = 15;
    // Each thread sends kRounds messages with message numbers of its own (from 1000 and from
    // 5000), so none is dropped as a repeat.
    auto run = [this](std::int64_t AFrom, const char* AText, std::int64_t AFirstId) {
        for (int i = 0; i < kRounds; ++i)
            Logica->BotManagerMessage(nullptr, MakeMessage(AFirstId + i, AFrom, "private", AFrom, AText));
    };
    std::thread a(run, kAna, "1001", 1000);
    std::thread b(run, kBruno, "1009", 5000);
    a.join();
    b.join();
    const auto replies = Replies();
    // 30 replies in all, and each must name its own sender's client, so replies never cross
    // between the two threads' calls.
    ASSERT_EQ(replies.size(), 2u * kRounds);
    for (const auto& reply : replies) {
        if (reply.ChatId == "5003001")
            EXPECT_NE(reply.Text.find("Mercadinho Boa Vista"), std::string::npos);
        else
            EXPECT_NE(reply.Text.find("Bom Preço"), std::string::npos) << reply.ChatId;
    }
    EXPECT_EQ(Console->Errors(), QString());
}

// A shop's SQL Server compares text without letter case or trailing blanks; the embedded engine
// answers the same: a blank trade name falls back to the client's name, and the delivery card
// administrator is left out of what was received however its name is typed.
TEST_F(BotLogica, TextComparisonsIgnoreCaseAndTrailingBlanks)
{
    Register(kAna, true);
    {
        // The bot reads the retail database; a shop's own programs write it.
        QSqlDatabase loja = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loja"));
        loja.setDatabaseName(QString::fromStdString(Folder.file("M5_Real.sqlite").string()));
        ASSERT_TRUE(loja.open());
        QSqlQuery update(loja);
        // A trade name of blanks alone must count as empty, so the reply falls back to the
        // client's name.
        ASSERT_TRUE(update.exec(QStringLiteral("UPDATE Cli_For SET Fantasia = '   ' WHERE Fantasia = 'Mercadinho Boa Vista'")));
        EXPECT_EQ(update.numRowsAffected(), 1);
        // The delivery card administrator, now in other letter case and with trailing blanks, must
        // still be left out of the received list: the reply is unchanged apart from the client
        // line.
        ASSERT_TRUE(update.exec(QStringLiteral("UPDATE Administradoras_Cartao SET Nome = 'RECEBER NA entrega  ' "
                                               "WHERE Nome = 'Receber na Entrega'")));
        EXPECT_EQ(update.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("loja"));
    Say(kAna, "1001");
    EXPECT_EQ(LastReply().Text, "*DATA DA VENDA*: 05/03/2024 14:30:00\r\n"
                                "*CLIENTE*: João Pereira da Silva\r\n"
                                "*PREVISÃO DE ENTREGA*: 08/03/2024\r\n"
                                "*VALOR DA VENDA*: R$ 1.234,50\r\n"
                                "\r\n"
                                "*RECEBIDO*\r\n"
                                "Dinheiro: R$ 234,50\r\n"
                                "Cartão Crédito: R$ 300,00\r\n"
                                "Cartão Crédito: R$ 300,00\r\n"
                                "\r\n"
                                "\r\n"
                                "*RECEBER NA ENTREGA:* R$ 400,00\r\n"
                                "*RECEBIDO EM:* 08/03/2024 16:45:00");
}

TEST_F(BotLogica, LookupStatementsReachTheRetailRowsByKey)
{
    // On the demo database every retail table of the two statements is searched through an index
    // or its primary key, never scanned.
    for (const auto& statement : {BotSql::Venda(TDbEngine::Sqlite, 1, 1001), BotSql::Recebimentos(TDbEngine::Sqlite, 1, 1001)}) {
        // Runs a copy of each statement under SQLite's EXPLAIN QUERY PLAN; any step whose detail
        // starts with "SCAN" is a full table scan, while "SEARCH" steps use an index or key.
        TSqlStatement explain = statement;
        explain.Text.prepend(QStringLiteral("EXPLAIN QUERY PLAN "));
        QSqlQuery plan = Conexao->Run(explain);
        QStringList steps;
        while (plan.next())
            steps << plan.value(QStringLiteral("detail")).toString();
        ASSERT_FALSE(steps.isEmpty());
        for (const auto& step : steps)
            EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN"))) << steps.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(BotSqlServer, HistoricTextsWithBoundValues)
{
    using BotSql::Venda;
    // The SQL Server texts are compared in full, doubled blanks included, with the identifier as a
    // bound :Id rather than written into the text.
    EXPECT_EQ(BotSql::IdExistente(TDbEngine::SqlServer, QStringLiteral("42")).Text,
              QStringLiteral("Select IdChat From DV_Telegram..DV_Telegram_IDS where IdChat = :Id ;"));
    EXPECT_EQ(BotSql::Autorizacao(TDbEngine::SqlServer, QStringLiteral("42")).Text,
              QStringLiteral("Select Autorizado From DV_Telegram..DV_Telegram_IDS where IdChat = :Id ;"));
    EXPECT_EQ(BotSql::InserirId(TDbEngine::SqlServer, QStringLiteral("42"), QStringLiteral("Ana")).Text,
              QStringLiteral("INSERT INTO DV_Telegram..DV_Telegram_IDS(IdChat,Nome) VALUES (:Id,:Nome);"));
    EXPECT_EQ(BotSql::AbrirSolicitacao(TDbEngine::SqlServer, QStringLiteral("42"), 7).Text,
              QStringLiteral(" INSERT INTO DV_Telegram..DV_Telegram_Solicitacao (IdChat,sequencia) VALUES (:Id,:sequencia);"));
    EXPECT_EQ(BotSql::ResponderSolicitacoes(TDbEngine::SqlServer, QStringLiteral("42"), QStringLiteral("x")).Text,
              QStringLiteral(" UPDATE DV_Telegram..DV_Telegram_Solicitacao SET Data_Hora_Respondido = getdate(), "
                             "Resultado = :Resultado where idchat = :id  and data_hora_Respondido is null"));
    EXPECT_EQ(BotSql::FilialParametros(TDbEngine::SqlServer).Text,
              QStringLiteral("Select Ordem_Filial From DV_Telegram..DV_Telegram_Paramentros_Gerais  ;"));

    // The sale and payment statements keep their text; the branch and number are bound.
    const TSqlStatement venda = Venda(TDbEngine::SqlServer, 3, 1001);
    EXPECT_TRUE(venda.Text.startsWith(QStringLiteral("Select Pedido_Realizado_Em, Nome_Cliente,  Entrega_Prevista_Para,")));
    EXPECT_TRUE(venda.Text.endsWith(QStringLiteral("Where M.Ordem_Filial = :Ordem_Filial     and M.Sequencia = :Sequencia "
                                                   "AND M.Tipo_Operacao in ('VND','VPC','VEF','OTS')   )T ")));
    const TSqlStatement recebimentos = BotSql::Recebimentos(TDbEngine::SqlServer, 3, 1001);
    EXPECT_TRUE(recebimentos.Text.startsWith(QStringLiteral("SELECT  Case    When Tipo_Recebido_Pago = 'D'")));
    EXPECT_TRUE(recebimentos.Text.endsWith(QStringLiteral(
        "\t   AND (AC.Nome <> 'Receber na Entrega' or AC.Nome IS Null ) \t   AND Codigo_Sequencia = :Sequencia   \t "
        "AND Ordem_Filial = :Ordem_Filial")));
    // Neither statement carries 1001 in its text; each binds exactly two values, :Sequencia to
    // 1001 and the other to the branch, 3.
    for (const auto& statement : {venda, recebimentos}) {
        EXPECT_FALSE(statement.Text.contains(QStringLiteral("1001")));
        ASSERT_EQ(statement.Params.size(), 2);
        for (const auto& [name, value] : statement.Params)
            EXPECT_EQ(value.toInt(), name == QStringLiteral(":Sequencia") ? 1001 : 3);
    }
}
