#include "uBotControle.h"

#include "uBancoBot.h"
#include "uBotLogica.h"
#include "uBotSql.h"
#include "uConexao.h"
#include "uDbErrors.h"
#include "uEscritasPendentes.h"
#include "uEstadoAplicacao.h"
#include "uFuncionarios.h"
#include "uGerais.h"

#include "HttpSeam.Redact.h"
#include "HttpSeam.SystemNet.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Bot.Manager.h"
#include "TTelegram.Errors.h"
#include "TTelegram.Types.Impl.h"

#include <QSqlQuery>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

using BancoBot::kBase;

QString textOf(const std::exception& AError)
{
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&AError))
        return db->Message();
    return QString::fromStdString(AError.what());
}

} // namespace

TBotControle::TBotControle(TEstadoAplicacao& AEstado, IOperator& AOperador) : FEstado(AEstado), FView(AOperador)
{
    FTelegramExpection = std::make_shared<TTelegramExceptionManagerUI>();
    FTelegramExpection->SetName("TelegramExpection");
    FTelegramExpection->OnLog = [this](TTelegramAbstractComponent* ASender, TLogLevel Level, const std::string& Msg,
                                       std::exception_ptr E) { TelegramExpectionLog(ASender, Level, Msg, E); };
    FHttpClient = std::make_shared<TcuHttpClientSysNet>();

    FTelegramConnection = std::make_unique<TTelegramBot>();
    FTelegramConnection->SetName("TelegramConnection");
    FTelegramConnection->SetLogger(FTelegramExpection);
    FTelegramConnection->SetHttpCore(FHttpClient);
    if (!FEstado.UrlAPI.empty())
        FTelegramConnection->SetUrlAPI(FEstado.UrlAPI);

    FLogica = std::make_unique<TBotLogica>(nullptr, FTelegramConnection.get(), static_cast<IOperator&>(*this));

    FBotManager = std::make_unique<TTelegramBotManager>();
    FBotManager->SetName("BotManager");
    FBotManager->SetBot(FTelegramConnection.get());
    FBotManager->SetSimultaneos(kSimultaneos);
    FBotManager->SetTempoInatividade(kTempoInatividade);
    FBotManager->OnMessage = [this](TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdMessage>& AMessage) {
        FLogica->BotManagerMessage(ASender, AMessage);
    };
    FBotManager->SetOffsetStore([this](std::int64_t ANextOffset) { GuardarOffset(ANextOffset); });
    // Messages and request-log writes the database refused for a while are tried again on the
    // polling thread, which waits on the database anyway, never on the window's.
    FBotManager->SetOnPollEnd([this] { FLogica->TentarPendentes(); });
    FBotManager->OnCallbackQuery = [this](TTelegramAbstractComponent* ASender,
                                          const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery) {
        FLogica->BotManagerCallbackQuery(ASender, ACallbackQuery);
    };
}

TBotControle::~TBotControle()
{
    try {
        if (FBotManager && FBotManager->IsActive())
            FBotManager->Stop();
    } catch (...) {
        // Ending anyway: nothing is left to tell.
    }
    FParando.store(true); // what the broken-off notices report is not the box's any more
    EsperarAvisos();
    FBotManager.reset();
    FLogica.reset();
}

void TBotControle::ShowMessage(const QString& AText, TMessageKind AKind)
{
    FView.ShowMessage(Redigir(AText), AKind);
}

void TBotControle::SetErrors(const QString& AText)
{
    SetErros(AText);
}

void TBotControle::ShowSender(const QString& AId)
{
    FView.ShowSender(AId);
}

bool TBotControle::ConectarBanco()
{
    try {
        FConexao = BancoBot::Conectar({.Servidor = FEstado.Servidor,
                                       .Usuario = FEstado.Usuario_Banco,
                                       .Senha = FEstado.Senha_Banco,
                                       .ArquivoConexao = FEstado.ArquivoConexao,
                                       .PastaDados = FEstado.PastaDados,
                                       .Operador = this});
        if (!FConexao->Connected())
            return false;
        FLogica->SetConexao(FConexao);
        FLogica->SetArquivoPendentes(TEscritasPendentes::Arquivo(*FConexao, kBase));
        Gerais = std::make_shared<TGerais>(FConexao);
        if (!Gerais->Existe_Base_SQLServer(kBase))
            Gerais->Cria_Banco(true, FConexao->Options().DataFolder, FEstado.Servidor, kBase);
        BancoBot::PrepararTabelas(FConexao);
        // Request-log writes a run before this one could not make.
        FLogica->GravarPendentes();
    } catch (const EDatabaseAbort&) {
        // Already told.
    } catch (const std::exception& e) {
        FView.ShowMessage(QStringLiteral("Erro ao conectar: ") + textOf(e));
    }
    return FConexao && FConexao->Connected();
}

QString TBotControle::BuscandoToken()
{
    try {
        return LerToken();
    } catch (const std::exception& e) {
        FView.ShowMessage(textOf(e));
    }
    return {};
}

QString TBotControle::LerToken()
{
    if (!FConexao)
        throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    return BancoBot::Token(*FConexao);
}

void TBotControle::Ativar()
{
    QString token;
    try {
        token = LerToken();
    } catch (const EDatabaseError& e) {
        if (!e.Passageira()) {
            FView.ShowMessage(textOf(e));
            FView.ShowMessage(QStringLiteral("Insira o token nos paramêntros"));
            return;
        }
        // The database is out of reach for now (a server restarting): that is no missing token. In
        // the error box, the watchdog's next tick tries again, and the bot comes back by itself.
        SetErros(QStringLiteral("Erro:") + textOf(e));
        FView.ShowStatus(TStatusBot::FalhaAtivar);
        return;
    }
    if (token.isEmpty()) {
        FView.ShowMessage(QStringLiteral("Insira o token nos paramêntros"));
        return;
    }
    try {
        FBotManager->Bot()->SetToken(token.toStdString());
        FBotManager->SetLongPollTimeout(FEstado.LongPoll);
        // A run that was killed left its offset in the database: start after what it handled.
        if (FBotManager->MessageOffset() == 0)
            if (const std::int64_t guardado = OffsetGuardado(); guardado > 0)
                FBotManager->SetMessageOffset(guardado);
        FBotManager->Start();
        FView.ShowStatus(TStatusBot::Ativado);
    } catch (const EAbort&) {
        // The log hook has filled the error box already.
        FView.ShowStatus(TStatusBot::FalhaAtivar);
    } catch (const std::exception& e) {
        SetErros(QStringLiteral("Erro:") + textOf(e));
        FView.ShowStatus(TStatusBot::FalhaAtivar);
    }
}

void TBotControle::Parar()
{
    // Stop waits for the polling thread; when the Bot API keeps a request hanging that would be
    // up to the client's 30 s limit, with the window frozen. Flood-control waits end at once;
    // after a second's grace, requests still in progress are broken off (every second, until the
    // stop is over); what that makes them report is not the box's, or the watchdog would start
    // the bot again.
    class TInterruptor {
    public:
        explicit TInterruptor(TBotControle& AControle) : FControle(AControle)
        {
            FControle.FParando.store(true);
            // A flood-control wait has nothing in flight to lose: it ends at once.
            FControle.FHttpClient->BreakPauses(true);
            FThread = std::thread([this] {
                std::unique_lock lock(FLock);
                while (!FFeito.wait_for(lock, std::chrono::seconds(1), [this] { return FParado; }))
                    FControle.FHttpClient->CancelTransfers();
            });
        }
        ~TInterruptor()
        {
            {
                std::lock_guard lock(FLock);
                FParado = true;
            }
            FFeito.notify_all();
            FThread.join();
            FControle.FHttpClient->BreakPauses(false);
            FControle.FParando.store(false);
        }
        TInterruptor(const TInterruptor&) = delete;
        TInterruptor& operator=(const TInterruptor&) = delete;

    private:
        TBotControle& FControle;
        std::mutex FLock;
        std::condition_variable FFeito;
        bool FParado = false;
        std::thread FThread;
    };

    {
        TInterruptor interruptor(*this);
        try {
            FBotManager->Stop();
            FView.ShowStatus(TStatusBot::Desativado);
        } catch (const EAbort&) {
            FView.ShowStatus(TStatusBot::FalhaParar);
        } catch (const std::exception& e) {
            SetErros(QStringLiteral("Erro:") + textOf(e));
            FView.ShowStatus(TStatusBot::FalhaParar);
        }
    }
    // Request-log writes the database refused while the bot ran are made now that it is quiet.
    if (!FLogica->GravarPendentes())
        FView.ShowMessage(QStringLiteral("%1 registro(s) de solicitação ainda não gravado(s): o banco de dados "
                                             "DV_Telegram não aceita gravações")
                                  .arg(FLogica->Pendentes()));
}

void TBotControle::Verificar()
{
    if (Erros().isEmpty())
        return;
    // Emptied before the restart: when the restarted bot fails at once (the Bot API still out of
    // reach), that failure must stay in the box for the next tick, or the bot stays down for good.
    SetErros(QString());
    Parar();
    Ativar();
}

void TBotControle::MenuClicado(bool AMarcado)
{
    if (AMarcado)
        ativarMenu();
    else
        DeletarMenu();
}

void TBotControle::ativarMenu()
{
    if (!IsActive()) {
        FView.ShowMessage(QStringLiteral("Ative o bot "));
        FView.UncheckMenu();
        return;
    }
    try {
        auto comando = std::make_shared<TtdBotCommand>("/sequencia", "Buscar sequência");
        FTelegramConnection->SetMyCommands({comando}, TtdBotCommandScope::BotCommandScopeDefault, "");
    } catch (const EAbort&) {
        // The log hook has put the failure into the error box: tell the operator what it was.
        FView.ShowMessage(QStringLiteral("ERRO ENCONTRADO ") + Erros());
    } catch (const std::exception& e) {
        FView.ShowMessage(QStringLiteral("ERRO ENCONTRADO ") + Redigir(textOf(e)));
    }
}

void TBotControle::DeletarMenu()
{
    if (!IsActive()) {
        FView.ShowMessage(QStringLiteral("Ative o bot "));
        FView.UncheckMenu();
        return;
    }
    try {
        FTelegramConnection->DeleteMyCommands(TtdBotCommandScope::BotCommandScopeDefault, "");
    } catch (const EAbort&) {
        FView.ShowMessage(QStringLiteral("ERRO ENCONTRADO ") + Erros());
    } catch (const std::exception& e) {
        FView.ShowMessage(QStringLiteral("ERRO ENCONTRADO ") + Redigir(textOf(e)));
    }
}

bool TBotControle::IsActive() const
{
    return FBotManager->IsActive();
}

void TBotControle::AvisarAutorizado(const QString& AId)
{
    if (!IsActive())
        return;
    std::lock_guard guard(FAvisosLock);
    std::erase_if(FAvisos, [](const std::future<void>& AAviso) {
        return AAviso.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    FAvisos.push_back(std::async(std::launch::async, [this, AId] {
        try {
            TFuncionarios::Avisar(*FTelegramConnection, AId);
        } catch (const EAbort&) {
            // The log hook has put the Bot API's failure into the error box.
        } catch (const std::exception& e) {
            SetErros(QStringLiteral("Erro:") + textOf(e));
        }
    }));
}

void TBotControle::EsperarAvisos()
{
    std::lock_guard guard(FAvisosLock);
    for (auto& aviso : FAvisos)
        while (aviso.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
            FHttpClient->CancelTransfers();
    FAvisos.clear();
}

QString TBotControle::Erros() const
{
    std::lock_guard guard(FErrosLock);
    return FErros;
}

void TBotControle::SetErros(const QString& AText)
{
    const QString text = Redigir(AText);
    {
        std::lock_guard guard(FErrosLock);
        FErros = text;
    }
    FView.SetErrors(text);
}

void TBotControle::ErrosDigitados(const QString& AText)
{
    std::lock_guard guard(FErrosLock);
    FErros = AText;
}

void TBotControle::TelegramExpectionLog(TTelegramAbstractComponent*, TLogLevel, const std::string& Msg,
                                        std::exception_ptr E)
{
    // A request broken off by Parar (or failing while the bot stops) tells nothing to act on.
    if (FParando.load())
        throw EAbort();
    // An entry carrying the silent abort is the echo of a failure this hook has already written
    // (the receiver logs the abort that ended its poll): keep the first, telling text.
    if (E) {
        try {
            std::rethrow_exception(E);
        } catch (const EAbort&) {
            throw EAbort();
        } catch (...) {
        }
    }
    // Some entries name only where they failed ("TTelegramBotReceiverBase.ReadUpdates"); the
    // failure they carry says why, so the operator gets both.
    QString text = QStringLiteral("Erro:") + QString::fromStdString(Msg);
    const std::string why = ExceptionMessage(E);
    if (!why.empty() && Msg.find(why) == std::string::npos)
        text += QStringLiteral(" - ") + QString::fromStdString(why);
    SetErros(text);
    throw EAbort();
}

std::int64_t TBotControle::OffsetGuardado()
{
    try {
        QSqlQuery query = FConexao->Run(BotSql::ProximoOffset(FConexao->Engine()));
        if (query.next())
            return query.value(0).toLongLong();
    } catch (const EDatabaseError&) {
        // Without it the Bot API's own confirmation of the updates is all there is.
    }
    return 0;
}

void TBotControle::GuardarOffset(std::int64_t AOffset)
{
    // With request-log writes kept, the bot database is refusing writes: this one would only hold
    // the polling thread for the lock's time-out.
    if (!FConexao || FLogica->Pendentes() > 0)
        return;
    try {
        if (FConexao->RunPrepared(BotSql::GravarOffset(FConexao->Engine(), AOffset)).numRowsAffected() == 0)
            FConexao->RunPrepared(BotSql::InserirOffset(FConexao->Engine(), AOffset));
    } catch (const EDatabaseError&) {
        // The next update stores a later one; the Bot API confirms the offset anyway.
    }
}

std::shared_ptr<TConexao> TBotControle::Conexao() const
{
    return FConexao;
}

QString TBotControle::Redigir(const QString& AText) const
{
    // The token travels in every request URL: keep it out of whatever the operator reads.
    std::string text = RedactBotTokens(AText.toStdString());
    const std::string token = FTelegramConnection ? FTelegramConnection->GetToken() : std::string();
    if (!token.empty())
        text = RedactToken(text, token);
    return QString::fromStdString(text);
}
