#pragma once
// One conversation between the bot and one chat, as the conversation manager keeps it: who is
// talking, the last message, the state of the conversation and the time of its last interaction.
// Every change of state is told through OnSituacaoAlterada. The order-and-delivery slots are plain
// data for the application; nothing here gives them behaviour beyond Clear.
//
// A conversation has no lock of its own: the manager changes and reads it under its lock, and so
// must anyone else who reaches it (see TTelegramBotManager::LockConversas).
#include "TTelegram.Clock.h"
#include "TTelegram.Logger.h"
#include "TTelegram.Types.ReplyMarkups.h"
#include "TTelegram.Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTelegramChat;
class TTelegramBotManager;

// The conversation is the sender; AMessage is its last message.
using TNotifyTelegramBotConversa =
    std::function<void(TTelegramChat* Conversa, const std::shared_ptr<ItdMessage>& AMessage)>;

// Rows read one after the other, as a database query gives them: what CarregarBotoes needs of a
// dataset. The telegram layer links no database library; a query adapts to this.
class ItdRowSource {
public:
    virtual ~ItdRowSource() = default;
    // The number of rows, or -1 when the source cannot tell before reading them.
    virtual std::int64_t RecordCount() = 0;
    // Moves to the next row (the first on the first call); false past the last one.
    virtual bool Next() = 0;
    // The value of a field of the current row as text. May raise Exception (no such field...).
    virtual std::string FieldText(const std::string& AFieldName) = 0;
};

class TTelegramChat : public TTelegramAbstractComponent {
public:
    // IdIdiomaStr starts as "pt-br"; everything else empty, zero or false, Situacao saIndefinido,
    // UltimaIteracao the zero date-time. AClock gives "now" to ReiniciarTimer (the system's when none).
    explicit TTelegramChat(TTelegramAbstractComponent* AOwner = nullptr,
                           std::shared_ptr<ITelegramClock> AClock = nullptr);
    ~TTelegramChat() override = default;

    TtdTipoUsuario TipoUsuario() const { return FTipoUsuario; }
    void SetTipoUsuario(TtdTipoUsuario AValue) { FTipoUsuario = AValue; }

    TtdSituacaoAtendimento Situacao() const { return FSituacao; }
    // Stores the state and then, when it changed, raises OnSituacaoAlterada with this conversation
    // and its last message, on the calling thread. The handler may destroy this conversation:
    // nothing of it is touched after the call.
    void SetSituacao(TtdSituacaoAtendimento Value);

    TtdEtapasAtendimento EtapaAtendimento() const { return FEtapaAtendimento; }
    void SetEtapaAtendimento(TtdEtapasAtendimento AValue) { FEtapaAtendimento = AValue; }
    std::int32_t Etapa() const { return FEtapa; }
    void SetEtapa(std::int32_t AValue) { FEtapa = AValue; }
    const std::string& Tipo() const { return FTipo; }
    void SetTipo(const std::string& AValue) { FTipo = AValue; }
    // Decimal text of the identifier of the last message.
    const std::string& ID() const { return FID; }
    void SetID(const std::string& AValue) { FID = AValue; }
    const std::string& IdIdiomaStr() const { return FIdIdiomaStr; }
    void SetIdIdiomaStr(const std::string& AValue) { FIdIdiomaStr = AValue; }
    std::int32_t IdPedido() const { return FIdPedido; }
    void SetIdPedido(std::int32_t AValue) { FIdPedido = AValue; }
    // The sender of the last message.
    std::int64_t IdCliente() const { return FIdCliente; }
    void SetIdCliente(std::int64_t AValue) { FIdCliente = AValue; }
    std::int64_t IdChat() const { return FIdChat; }
    void SetIdChat(std::int64_t AValue) { FIdChat = AValue; }
    std::int32_t IDInc() const { return FIDInc; }
    void SetIDInc(std::int32_t AValue) { FIDInc = AValue; }
    const std::string& TextoMSG() const { return FTextoMSG; }
    void SetTextoMSG(const std::string& AValue) { FTextoMSG = AValue; }
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& AValue) { FNome = AValue; }
    // The application's list of order items; the conversation only empties it in Clear.
    const std::shared_ptr<std::vector<std::string>>& ItemsPedido() const { return FItemsPedido; }
    void SetItemsPedido(std::shared_ptr<std::vector<std::string>> AValue) { FItemsPedido = std::move(AValue); }
    // A currency amount in ten-thousandths of the unit (four decimals).
    std::int64_t MaiorValor() const { return FMaiorValor; }
    void SetMaiorValor(std::int64_t AValue) { FMaiorValor = AValue; }
    const std::string& EnderecoEntrega() const { return FEnderecoEntrega; }
    void SetEnderecoEntrega(const std::string& AValue) { FEnderecoEntrega = AValue; }
    const std::string& Numero() const { return FNumero; }
    void SetNumero(const std::string& AValue) { FNumero = AValue; }
    const std::string& Cep() const { return FCep; }
    void SetCep(const std::string& AValue) { FCep = AValue; }
    const std::string& Logradouro() const { return FLogradouro; }
    void SetLogradouro(const std::string& AValue) { FLogradouro = AValue; }
    const std::string& Bairro() const { return FBairro; }
    void SetBairro(const std::string& AValue) { FBairro = AValue; }
    const std::string& Localidade() const { return FLocalidade; }
    void SetLocalidade(const std::string& AValue) { FLocalidade = AValue; }
    const std::string& UF() const { return FUF; }
    void SetUF(const std::string& AValue) { FUF = AValue; }
    const std::string& PontoReferencia() const { return FPontoReferencia; }
    void SetPontoReferencia(const std::string& AValue) { FPontoReferencia = AValue; }
    const std::string& DistanciaKM() const { return FDistanciaKM; }
    void SetDistanciaKM(const std::string& AValue) { FDistanciaKM = AValue; }
    const std::string& DuracaoMIN() const { return FDuracaoMIN; }
    void SetDuracaoMIN(const std::string& AValue) { FDuracaoMIN = AValue; }
    double TaxaEntrega() const { return FTaxaEntrega; }
    void SetTaxaEntrega(double AValue) { FTaxaEntrega = AValue; }
    // The last location the user shared.
    float Latitude() const { return FLatitude; }
    void SetLatitude(float AValue) { FLatitude = AValue; }
    float Longitude() const { return FLongetude; }
    void SetLongitude(float AValue) { FLongetude = AValue; }
    const std::string& FormaPGT() const { return FFormaPGT; }
    void SetFormaPGT(const std::string& AValue) { FFormaPGT = AValue; }
    double TotalPedido() const { return FTotalPedido; }
    void SetTotalPedido(double AValue) { FTotalPedido = AValue; }
    const std::string& Descricao() const { return FDescricao; }
    void SetDescricao(const std::string& AValue) { FDescricao = AValue; }
    // Download address of the last file the user sent. It carries the bot token: never show it.
    const std::string& ArquivoRecebido() const { return FArquivoRecebido; }
    void SetArquivoRecebido(const std::string& AValue) { FArquivoRecebido = AValue; }
    // Local date-time of the last interaction, in whole seconds. A full date-time, so that an idle
    // time across midnight is measured like any other.
    TDateTime UltimaIteracao() const { return FUltimaIteracao; }
    void SetUltimaIteracao(TDateTime AValue) { FUltimaIteracao = AValue; }
    // Written in minutes, read in milliseconds (2 reads back 120000); 64 bits, as a limit above
    // 35 791 minutes does not fit 32 bits in milliseconds.
    std::int64_t TempoInatividade() const { return FTempoInatividade; }
    void SetTempoInatividade(std::int32_t Value);
    // The last message of the conversation (written by the manager).
    const std::shared_ptr<ItdMessage>& Message_() const { return FMessage; }

    TNotifyTelegramBotConversa OnSituacaoAlterada;
    // Free for the application to use: neither the conversation nor the manager raises it.
    TNotifyTelegramBotConversa OnConversationReceived;

    const std::shared_ptr<ITelegramClock>& Clock() const { return FClock; }

    // In the states saNova and saEmAtendimento: UltimaIteracao := now, in whole seconds. Otherwise
    // nothing.
    void ReiniciarTimer();
    // Resets the dialogue data (location, amounts, address, payment, name, ID, Tipo, steps, user
    // kind); keeps the state, the identifiers, the message, the clock and the events. No event.
    void Clear();

    // A reply keyboard from one field of the rows: the first row holds a button per row ("0"
    // first when AInitZero), followed by as many empty rows as it has places and a last row
    // "Inicio". A failure while reading stops the reading; the places not read are left out.
    // The keyboard is sized by the rows actually read: a reported count only bounds the reading.
    // No markup without rows or field name.
    std::shared_ptr<IReplyMarkup> CarregarBotoes(ItdRowSource* AQuery, const std::string& AFieldName,
                                                 bool AInitZero);
    // A keyboard from two rows of captions (further rows are ignored): reply buttons, or inline
    // buttons whose first-row buttons send their caption as callback data. With the second row
    // empty the keyboard is the first row alone; otherwise the first row, as many empty rows as
    // there are captions in both less two, and the second row. Fewer than two rows raise Exception.
    std::shared_ptr<IReplyMarkup> CarregarBTStr(const std::vector<std::vector<std::string>>& AStrArrayBtName,
                                                bool AInlineMode);

private:
    friend class TTelegramBotManager;

    TtdTipoUsuario FTipoUsuario = TtdTipoUsuario::tpCliente;
    TtdSituacaoAtendimento FSituacao = TtdSituacaoAtendimento::saIndefinido;
    TtdEtapasAtendimento FEtapaAtendimento = TtdEtapasAtendimento::pvListarMenu;
    std::int32_t FEtapa = 0;
    std::string FTipo;
    std::string FID;
    std::string FIdIdiomaStr;
    std::int32_t FIdPedido = 0;
    std::int64_t FIdCliente = 0;
    std::int64_t FIdChat = 0;
    std::int32_t FIDInc = 0;
    std::string FTextoMSG;
    std::string FNome;
    std::shared_ptr<std::vector<std::string>> FItemsPedido;
    std::int64_t FMaiorValor = 0;
    std::string FEnderecoEntrega;
    std::string FNumero;
    std::string FCep;
    std::string FLogradouro;
    std::string FBairro;
    std::string FLocalidade;
    std::string FUF;
    std::string FPontoReferencia;
    std::string FDistanciaKM;
    std::string FDuracaoMIN;
    double FTaxaEntrega = 0;
    float FLatitude = 0;
    float FLongetude = 0;
    std::string FFormaPGT;
    double FTotalPedido = 0;
    std::string FDescricao;
    std::string FArquivoRecebido;
    TDateTime FUltimaIteracao;
    std::int64_t FTempoInatividade = 0;
    std::shared_ptr<ItdMessage> FMessage;
    std::shared_ptr<ITelegramClock> FClock;
};
