/*
 * Holds one conversation's state and builds reply keyboards for it. Situation changes reach
 * OnSituacaoAlterada only when the value actually changes. The inactivity stamp is read from an
 * injected clock, so a test clock can drive it. CarregarBotoes makes a keyboard from rows of a
 * data source; CarregarBTStr makes one from two given rows of captions.
 */
#include "TTelegram.Bot.Chat.h"

#include "TTelegram.Errors.h"

TTelegramChat::TTelegramChat(TTelegramAbstractComponent* AOwner, std::shared_ptr<ITelegramClock> AClock)
    : TTelegramAbstractComponent(AOwner), FIdIdiomaStr("pt-br"),
      FClock(AClock ? std::move(AClock) : TSystemClock::Instance())
{
}

void TTelegramChat::SetSituacao(TtdSituacaoAtendimento Value)
{
    // Setting the same situation again is a no-op, so the handler fires only on a real change.
    if (Value == FSituacao)
        return;
    FSituacao = Value;
    if (!OnSituacaoAlterada)
        return;
    // Copies: the handler may destroy this conversation, and with it the handler object itself.
    const auto handler = OnSituacaoAlterada;
    const auto message = FMessage;
    handler(this, message);
}

void TTelegramChat::SetTempoInatividade(std::int32_t Value)
{
    // Minutes become milliseconds in 64 bits, so large minute counts cannot overflow 32 bits; 2
    // gives 120000.
    FTempoInatividade = std::int64_t{Value} * 60000;
}

void TTelegramChat::ReiniciarTimer()
{
    // Other situations keep their last stamp; the stamp is cut to whole seconds.
    if (FSituacao == TtdSituacaoAtendimento::saNova || FSituacao == TtdSituacaoAtendimento::saEmAtendimento)
        FUltimaIteracao = TruncateToSecond(FClock->Now());
}

void TTelegramChat::Clear()
{
    FLatitude = 0;
    FLongetude = 0;
    FMaiorValor = 0;
    // The item list is emptied but kept, so holders of the same list see it empty.
    if (FItemsPedido)
        FItemsPedido->clear();
    FFormaPGT.clear();
    FPontoReferencia.clear();
    FEnderecoEntrega.clear();
    FCep.clear();
    FNumero.clear();
    FLogradouro.clear();
    FBairro.clear();
    FUF.clear();
    FLocalidade.clear();
    FDescricao.clear();
    FNome.clear();
    FID.clear();
    FTipo.clear();
    FIDInc = 0;
    FEtapa = 0;
    FTipoUsuario = TtdTipoUsuario::tpCliente;
    FEtapaAtendimento = TtdEtapasAtendimento::pvListarMenu;
}

std::shared_ptr<IReplyMarkup> TTelegramChat::CarregarBotoes(ItdRowSource* AQuery, const std::string& AFieldName,
                                                          bool AInitZero)
{
    if (!AQuery || AFieldName.empty())
        return nullptr;

    TtdKeyboardRow first;
    if (AInitZero)
        first.emplace_back("0");
    try {
        // A count the source reports bounds the reading but sizes nothing: a wrong one (a driver
        // answering with garbage) must not ask for memory it does not describe.
        const std::int64_t count = AQuery->RecordCount();
        // A negative count means no bound, and reading runs until Next fails; a count of 0 reads
        // nothing.
        for (std::int64_t read = 0; count < 0 || read < count; ++read) {
            if (!AQuery->Next())
                break;
            first.emplace_back(AQuery->FieldText(AFieldName));
        }
    } catch (const Exception&) {
        // A failed read ends the reading; the keyboard is still made from the rows read.
    }
    const std::size_t places = first.size();

    std::vector<TtdKeyboardRow> rows;
    if (places > 0) {
        rows.push_back(std::move(first));
        // The first row holds every caption and is followed by places-1 empty rows. Three captions
        // give [a,b,c], [], [], [Inicio].
        rows.resize(places);
    }
    rows.push_back(TtdKeyboardRow{TtdKeyboardButton("Inicio")});
    return std::make_shared<TtdReplyKeyboardMarkup>(std::move(rows), true, false);
}

std::shared_ptr<IReplyMarkup> TTelegramChat::CarregarBTStr(
    const std::vector<std::vector<std::string>>& AStrArrayBtName, bool AInlineMode)
{
    // Fewer than two caption rows raise an exception naming the number given.
    if (AStrArrayBtName.size() < 2)
        throw Exception("CarregarBTStr: two rows of captions are needed, " + std::to_string(AStrArrayBtName.size()) +
                        " given");
    const auto& top = AStrArrayBtName[0];
    const auto& bottom = AStrArrayBtName[1];
    // One row alone, or top + empty rows + bottom: (captions of both) rows in all.
    const std::size_t rowCount = bottom.empty() ? 1 : top.size() + bottom.size();

    if (AInlineMode) {
        std::vector<TtdInlineKeyboardRow> rows(rowCount);
        for (const auto& caption : top)
            rows.front().emplace_back(caption, caption);
        for (const auto& caption : bottom)
            rows.back().emplace_back(caption);
        return std::make_shared<TtdInlineKeyboardMarkup>(rows);
    }
    std::vector<TtdKeyboardRow> rows(rowCount);
    for (const auto& caption : top)
        rows.front().emplace_back(caption);
    for (const auto& caption : bottom)
        rows.back().emplace_back(caption);
    return std::make_shared<TtdReplyKeyboardMarkup>(std::move(rows), true, false);
}
