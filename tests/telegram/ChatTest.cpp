/*
 * Tests the chat conversation object: its defaults, how a state change fires its event, how the
 * inactivity limit is stored, when the timer restarts and what Clear keeps. They also check how
 * reply and inline keyboards are built from data rows or caption lists. FakeRows stands in for a
 * query through ItdRowSource: RecordCount is read first, then Next advances and FieldText reads
 * the current row. Captions flattens any markup into rows of strings, so a whole keyboard can be
 * compared with one EXPECT_EQ.
 */
#include "TTelegram.Bot.Chat.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Types.Impl.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// Reply buttons give their text and inline buttons give "text|callback" (a caption "x" with
// callback "x" reads "x|x"). Any other markup kind yields no rows at all.
std::vector<std::vector<std::string>> Captions(const IReplyMarkup& AMarkup)
{
    std::vector<std::vector<std::string>> rows;
    if (auto reply = dynamic_cast<const TtdReplyKeyboardMarkup*>(&AMarkup)) {
        for (const auto& row : reply->Keyboard()) {
            // Opens an output row even for an empty keyboard row, so the empty rows the builders
            // insert still show up in the comparison.
            rows.emplace_back();
            for (const auto& button : row)
                rows.back().push_back(button.Text());
        }
    } else if (auto inl = dynamic_cast<const TtdInlineKeyboardMarkup*>(&AMarkup)) {
        for (const auto& row : inl->Keyboard()) {
            rows.emplace_back();
            for (const auto& button : row)
                rows.back().push_back(button.Text() + "|" + button.CallbackData());
        }
    }
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// Rows of one field "Nome"; can fail on a given row, may hide its count as a forward-only query
// does, or report a count of its own.
class FakeRows : public ItdRowSource {
public:
    FakeRows(std::vector<std::string> AValues, bool AKnownCount = true, std::optional<std::size_t> AFailAt = {},
             std::optional<std::int64_t> AReportedCount = {})
        : FValues(std::move(AValues)), FKnownCount(AKnownCount), FFailAt(AFailAt), FReportedCount(AReportedCount)
    {
    }
    // A reported count wins over everything else. Otherwise it is the true size, or -1 when the
    // count is hidden, as with forward-only reading.
    std::int64_t RecordCount() override
    {
        if (FReportedCount)
            return *FReportedCount;
        return FKnownCount ? static_cast<std::int64_t>(FValues.size()) : -1;
    }
    // The cursor starts at -1, so the first Next lands on row 0. With two values the calls return
    // true, true, false.
    bool Next() override { return ++FRow < static_cast<std::int64_t>(FValues.size()); }
    std::string FieldText(const std::string& AFieldName) override
    {
        // Throws for any field other than "Nome" and on the configured row. With FFailAt = 1, row
        // 0 reads and row 1 throws.
        if (AFieldName != "Nome" || (FFailAt && static_cast<std::size_t>(FRow) == *FFailAt))
            throw Exception("campo " + AFieldName + " não encontrado");
        return FValues.at(static_cast<std::size_t>(FRow));
    }

private:
    std::vector<std::string> FValues;
    bool FKnownCount;
    std::optional<std::size_t> FFailAt;
    std::optional<std::int64_t> FReportedCount;
    // -1 means Next has not been called yet; FieldText must not run before the first Next.
    std::int64_t FRow = -1;
};

} // namespace

// A fresh conversation speaks "pt-br", has no state, serves a customer from the menu step, and
// holds no timestamp, order list or message.
TEST(Chat, NewConversationStartsUnclassifiedInPortuguese)
{
    TTelegramChat chat;
    EXPECT_EQ(chat.IdIdiomaStr(), "pt-br");
    EXPECT_EQ(chat.Situacao(), TtdSituacaoAtendimento::saIndefinido);
    EXPECT_EQ(chat.TipoUsuario(), TtdTipoUsuario::tpCliente);
    EXPECT_EQ(chat.EtapaAtendimento(), TtdEtapasAtendimento::pvListarMenu);
    EXPECT_TRUE(chat.UltimaIteracao().IsZero());
    EXPECT_EQ(chat.ItemsPedido(), nullptr);
    EXPECT_EQ(chat.Message_(), nullptr);
}

// The first saNova is a change and the second is not, so only two events arrive. The handler reads
// Situacao back to prove the value is stored before it runs.
TEST(Chat, StateChangeRaisesOneEventAfterTheStore)
{
    TTelegramChat chat;
    std::vector<TtdSituacaoAtendimento> seen;
    chat.OnSituacaoAlterada = [&](TTelegramChat* AConversa, const std::shared_ptr<ItdMessage>& AMessage) {
        EXPECT_EQ(AConversa, &chat);
        EXPECT_EQ(AMessage, chat.Message_());
        seen.push_back(AConversa->Situacao()); // already stored
    };
    chat.SetSituacao(TtdSituacaoAtendimento::saNova);
    chat.SetSituacao(TtdSituacaoAtendimento::saNova);
    chat.SetSituacao(TtdSituacaoAtendimento::saEmAtendimento);
    EXPECT_EQ(seen, (std::vector{TtdSituacaoAtendimento::saNova, TtdSituacaoAtendimento::saEmAtendimento}));
}

// The handler deletes the conversation it was called on. The test only holds if SetSituacao
// touches nothing of the object once the handler returns.
TEST(Chat, HandlerMayDestroyTheConversation)
{
    auto chat = std::make_unique<TTelegramChat>();
    int calls = 0;
    chat->OnSituacaoAlterada = [&](TTelegramChat*, const std::shared_ptr<ItdMessage>&) {
        ++calls;
        chat.reset(); // as the manager does when a conversation closes
    };
    chat->SetSituacao(TtdSituacaoAtendimento::saFinalizada);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chat, nullptr);
}

// Minutes times 60000: 2 gives 120000. 35792 × 60000 = 2147520000 is above 2147483647, so the
// product must be computed in 64 bits. INT32_MAX minutes checks the widest input.
TEST(Chat, InactivityLimitIsStoredInMilliseconds)
{
    TTelegramChat chat;
    chat.SetTempoInatividade(2);
    EXPECT_EQ(chat.TempoInatividade(), 120000);
    // Past 35 791 minutes the milliseconds no longer fit 32 bits.
    chat.SetTempoInatividade(35792);
    EXPECT_EQ(chat.TempoInatividade(), std::int64_t{2147520000});
    chat.SetTempoInatividade(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(chat.TempoInatividade(), std::int64_t{std::numeric_limits<std::int32_t>::max()} * 60000);
}

TEST(Chat, TimerRestartsOnlyWhileServedAndDropsTheFraction)
{
    // A manual clock fixed at 14:03:27.850 makes the expected timestamp exact.
    auto clock = std::make_shared<TManualClock>(TDateTime::FromParts(2024, 3, 5, 14, 3, 27, 850));
    TTelegramChat chat(nullptr, clock);

    // A waiting conversation is not being served, so ReiniciarTimer leaves the timestamp at zero.
    chat.SetSituacao(TtdSituacaoAtendimento::saEmEspera);
    chat.ReiniciarTimer();
    EXPECT_TRUE(chat.UltimaIteracao().IsZero());

    for (auto state : {TtdSituacaoAtendimento::saNova, TtdSituacaoAtendimento::saEmAtendimento}) {
        // Zeroing the timestamp first means each check sees this iteration's restart and not the
        // previous one.
        chat.SetUltimaIteracao(TDateTime());
        chat.SetSituacao(state);
        chat.ReiniciarTimer();
        EXPECT_EQ(chat.UltimaIteracao().ToIsoText(), "2024-03-05 14:03:27");
        // The clock's 850 ms is dropped: the stored time is whole seconds.
        EXPECT_EQ(chat.UltimaIteracao().Decode().millisecond, 0);
    }
}

// Every field is set to a non-default value first, so the test can tell what Clear keeps from what
// it resets.
TEST(Chat, ClearResetsTheDialogueAndKeepsIdentityAndState)
{
    TTelegramChat chat;
    auto items = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"1x pão"});
    chat.SetItemsPedido(items);
    chat.SetSituacao(TtdSituacaoAtendimento::saEmAtendimento);
    chat.SetIdChat(-100);
    chat.SetIdCliente(7);
    chat.SetTextoMSG("123");
    chat.SetNome("Ana ");
    chat.SetID("55");
    chat.SetTipo("x");
    chat.SetTipoUsuario(TtdTipoUsuario::tpAdm);
    chat.SetEtapaAtendimento(TtdEtapasAtendimento::pvFormaPG);
    chat.SetLatitude(1.5f);
    chat.SetArquivoRecebido("https://files/x");
    chat.SetTotalPedido(10.5);
    int events = 0;
    chat.OnSituacaoAlterada = [&](TTelegramChat*, const std::shared_ptr<ItdMessage>&) { ++events; };

    // Clear keeps the state, chat and customer ids, message text, received file, total and the
    // order list object. It blanks name, ID, type and latitude, and sets the user type and step
    // back to their defaults.
    chat.Clear();

    EXPECT_EQ(chat.Situacao(), TtdSituacaoAtendimento::saEmAtendimento);
    EXPECT_EQ(chat.IdChat(), -100);
    EXPECT_EQ(chat.IdCliente(), 7);
    EXPECT_EQ(chat.TextoMSG(), "123");
    EXPECT_EQ(chat.Nome(), "");
    EXPECT_EQ(chat.ID(), "");
    EXPECT_EQ(chat.Tipo(), "");
    EXPECT_EQ(chat.TipoUsuario(), TtdTipoUsuario::tpCliente);
    EXPECT_EQ(chat.EtapaAtendimento(), TtdEtapasAtendimento::pvListarMenu);
    EXPECT_EQ(chat.Latitude(), 0.0f);
    EXPECT_EQ(chat.ArquivoRecebido(), "https://files/x");
    EXPECT_EQ(chat.TotalPedido(), 10.5);
    // The same shared list instance stays in place, so other holders of items see it emptied.
    EXPECT_EQ(chat.ItemsPedido(), items); // the list stays, emptied
    EXPECT_TRUE(items->empty());
    // Keeping the state means Clear raises no state event.
    EXPECT_EQ(events, 0);
}

// For n captions the expected keyboard is one row with all n, then n−1 empty rows, then an
// "Inicio" row. With initZero, "0" is added first: three values give n = 4, so three empty rows.
// With no captions there is only "Inicio".
TEST(Chat, ButtonsFromRows)
{
    struct Case {
        const char* name;
        std::vector<std::string> values;
        bool knownCount;
        std::optional<std::size_t> failAt;
        bool initZero;
        Rows expected;
        std::optional<std::int64_t> reportedCount = {};
    } cases[] = {
        {"three rows", {"A", "B", "C"}, true, {}, false, {{"A", "B", "C"}, {}, {}, {"Inicio"}}},
        {"three rows with zero", {"A", "B", "C"}, true, {}, true, {{"0", "A", "B", "C"}, {}, {}, {}, {"Inicio"}}},
        {"empty", {}, true, {}, false, {{"Inicio"}}},
        {"empty with zero", {}, true, {}, true, {{"0"}, {"Inicio"}}},
        {"forward-only rows", {"A", "B"}, false, {}, false, {{"A", "B"}, {}, {"Inicio"}}},
        {"failure on the second row ends the keyboard there", {"A", "B", "C"}, true, 1, false, {{"A"}, {"Inicio"}}},
        // A count reported by the driver sizes nothing: only the rows read make places.
        {"count reported far above the rows", {"A", "B"}, true, {}, false, {{"A", "B"}, {}, {"Inicio"}},
         std::int64_t{1} << 40},
        {"count reported below the rows bounds the reading", {"A", "B", "C"}, true, {}, false, {{"A"}, {"Inicio"}},
         1},
    };
    // SCOPED_TRACE labels each failure with its case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTelegramChat chat;
        FakeRows rows(c.values, c.knownCount, c.failAt, c.reportedCount);
        auto markup = chat.CarregarBotoes(&rows, "Nome", c.initZero);
        ASSERT_NE(markup, nullptr);
        EXPECT_EQ(Captions(*markup), c.expected);
        // Rows always give a resizable reply keyboard that stays shown, never inline.
        auto reply = std::dynamic_pointer_cast<TtdReplyKeyboardMarkup>(markup);
        ASSERT_NE(reply, nullptr);
        EXPECT_TRUE(reply->ResizeKeyboard());
        EXPECT_FALSE(reply->OneTimeKeyboard());
    }
}

// A null row source or an empty field name yields no markup, not an empty one.
TEST(Chat, ButtonsNeedRowsAndAFieldName)
{
    TTelegramChat chat;
    FakeRows rows({"A"});
    EXPECT_EQ(chat.CarregarBotoes(nullptr, "Nome", false), nullptr);
    EXPECT_EQ(chat.CarregarBotoes(&rows, "", false), nullptr);
}

// The first list is the first row and the second list, if not empty, follows an empty row. Any
// third list is not used.
TEST(Chat, ButtonsFromCaptions)
{
    TTelegramChat chat;
    EXPECT_EQ(Captions(*chat.CarregarBTStr({{"x", "y"}, {}}, false)), (Rows{{"x", "y"}}));
    EXPECT_EQ(Captions(*chat.CarregarBTStr({{"x", "y"}, {"z"}, {"ignored"}}, false)), (Rows{{"x", "y"}, {}, {"z"}}));
    // Inline: the first row sends its caption back as callback data, the second sends nothing.
    auto inl = chat.CarregarBTStr({{"x", "y"}, {"z"}}, true);
    ASSERT_NE(std::dynamic_pointer_cast<TtdInlineKeyboardMarkup>(inl), nullptr);
    EXPECT_EQ(Captions(*inl), (Rows{{"x|x", "y|y"}, {}, {"z|"}}));
    // A single caption list is not enough and raises Exception.
    EXPECT_THROW(chat.CarregarBTStr({{"x"}}, false), Exception);
}
