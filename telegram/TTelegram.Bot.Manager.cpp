/*
 * Keeps a list of open conversations, one per chat, and answers incoming Telegram messages
 * automatically through the bot. Each message, update or callback query goes through Process,
 * which finds the conversation by chat ID, closes it first if its inactivity limit has passed,
 * then refreshes it or opens a new one, and calls Reply. Every state change of a conversation
 * comes back to ConversaSituacaoAlterada: closing states raise the conversation's last message,
 * remove it and promote the first waiting one, and saEmFila turns it into saNova and raises its
 * message again. A watcher thread started by DoOnStart closes idle conversations on a timer. One
 * recursive mutex, FLock, guards the list, the current conversation and the settings, so the
 * nested calls above may lock it again on the same thread.
 */
#include "TTelegram.Bot.Manager.h"

#include "TTelegram.Errors.h"
#include "TTelegram.Utils.Markdown.h"

#include <algorithm>

namespace {

// The two states that end a conversation; ConversaSituacaoAlterada removes a conversation on
// entering either one.
bool IsClosingState(TtdSituacaoAtendimento AState)
{
    return AState == TtdSituacaoAtendimento::saInativa || AState == TtdSituacaoAtendimento::saFinalizada;
}

// Characters of a UTF-8 text (code points).
std::size_t CharacterCount(const std::string& AText)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "Zé" is 3 bytes but 2
    // characters.
    return static_cast<std::size_t>(
        std::count_if(AText.begin(), AText.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The reply to the first entity of these kinds; none for the others.
const char* EntityReply(TtdMessageEntityType AKind, const std::string& AName, std::string& AText)
{
    // The text is written into AText and its c_str() is returned only as a non-null "has a reply"
    // flag; the pointer is valid only while AText is unchanged. Kinds without a reply return
    // nullptr so the caller tries the next entity.
    switch (AKind) {
    case TtdMessageEntityType::text_mention:
        AText = "Olá " + AName + ", percebi que você me marcou na conversa!";
        break;
    case TtdMessageEntityType::hashtag:
        AText = "Olá " + AName + ", percebi que você me marcou com # na conversa!";
        break;
    case TtdMessageEntityType::url:
        AText = "Olá " + AName + ", percebi que você me mandou um link!";
        break;
    case TtdMessageEntityType::cashtag:
        AText = AName + ", Não me lembro de estar te devendo nada! kkkkkkkkk.";
        break;
    case TtdMessageEntityType::email:
        AText = "Olá " + AName + ", recebi seu email aqui!";
        break;
    case TtdMessageEntityType::phone_number:
        AText = "Olá " + AName + ", recebi seu número telefonico aqui!";
        break;
    case TtdMessageEntityType::spoiler:
        AText = AName + ", qual o motivo desse segredo?";
        break;
    case TtdMessageEntityType::text_link:
        AText = "Olá " + AName + ", percebi que você me mandou um texto com link!";
        break;
    default:
        return nullptr;
    }
    return AText.c_str();
}

const char* PhotoLabel(std::size_t AIndex)
{
    static constexpr const char* kLabels[] = {"Thumbs", "Photo_Low", "Photo_Mid", "Photo_High", "Photo_Full_High"};
    // Indexes above 4 are clamped, so sizes 4, 5 and 7 all get "Photo_Full_High".
    return kLabels[std::min<std::size_t>(AIndex, 4)];
}

// The part of a path after its last '\' or ':' (the whole path without them).
std::string FileNameOf(const std::string& APath)
{
    // For "docs\\file_3.pdf" the cut is at the backslash and "file_3.pdf" is returned; a path with
    // neither character comes back whole.
    const auto cut = APath.find_last_of("\\:");
    return cut == std::string::npos ? APath : APath.substr(cut + 1);
}

} // namespace

// ---- Life cycle ----------------------------------------------------------------------------------

TTelegramBotManager::TTelegramBotManager(TTelegramAbstractComponent* AOwner)
    : TTelegramEventReceiver(AOwner), FClock(TSystemClock::Instance())
{
    Init();
}

// A bot of another concrete type makes dynamic_cast yield nullptr, and that is what SetBot
// receives.
TTelegramBotManager::TTelegramBotManager(ITelegramBot& ABot) : TTelegramBotManager(nullptr)
{
    SetBot(dynamic_cast<TTelegramBot*>(&ABot));
}

TTelegramBotManager::~TTelegramBotManager()
{
    // Receiving and the watcher stop before the list is dropped, so no thread is still walking it.
    Stop();
    StopWatcher();
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FConversa = nullptr;
    FConversas.reset();
}

// Can be called again: the list is created only if missing, but the parse mode is reset to
// Markdown on each call, including each start.
void TTelegramBotManager::Init()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    LParseMode = TtdParseMode::Markdown;
    if (!FConversas)
        FConversas = std::make_unique<TTelegramChatList>();
}

// ---- Properties ----------------------------------------------------------------------------------

std::shared_ptr<ItdMessage> TTelegramBotManager::Message() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FMessage;
}

void TTelegramBotManager::SetMessage(const std::shared_ptr<ItdMessage>& Value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FMessage = Value;
}

std::string TTelegramBotManager::SenhaADM() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FSenhaADM;
}

void TTelegramBotManager::SetSenhaADM(const std::string& AValue)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FSenhaADM = AValue;
}

std::int32_t TTelegramBotManager::Simultaneos() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FSimultaneos;
}

void TTelegramBotManager::SetSimultaneos(std::int32_t AValue)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FSimultaneos = AValue;
}

std::int32_t TTelegramBotManager::TempoInatividade() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FTempoInatividade;
}

void TTelegramBotManager::SetTempoInatividade(std::int32_t AValue)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FTempoInatividade = AValue;
}

std::shared_ptr<ITelegramClock> TTelegramBotManager::Clock() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FClock;
}

void TTelegramBotManager::SetClock(std::shared_ptr<ITelegramClock> AValue)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // A null clock falls back to the system clock, so Now() always has a clock to read.
    FClock = AValue ? std::move(AValue) : TSystemClock::Instance();
}

// ---- The conversation list -----------------------------------------------------------------------

std::shared_ptr<TTelegramChat> TTelegramBotManager::Find(const TTelegramChat* AConversa) const
{
    // Matches by identity and returns the owning pointer; callers use it to learn whether a
    // conversation is still listed after a state change that may have removed it. Takes no lock
    // itself, so callers hold FLock.
    if (!FConversas || !AConversa)
        return nullptr;
    for (const auto& c : *FConversas)
        if (c.get() == AConversa)
            return c;
    return nullptr;
}

std::shared_ptr<TTelegramChat> TTelegramBotManager::FindByID(const std::string& AID) const
{
    if (!FConversas)
        return nullptr;
    for (const auto& c : *FConversas)
        if (std::to_string(c->IdCliente()) == AID || std::to_string(c->IdChat()) == AID)
            return c;
    return nullptr;
}

std::shared_ptr<TTelegramChat> TTelegramBotManager::FirstWaiting() const
{
    if (!FConversas)
        return nullptr;
    // List order is insertion order, so waiting conversations are served first come, first served.
    for (const auto& c : *FConversas)
        if (c->Situacao() == TtdSituacaoAtendimento::saEmEspera)
            return c;
    return nullptr;
}

TTelegramChat* TTelegramBotManager::BuscarConversa(const std::string& AID) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // The list keeps ownership; the returned pointer becomes dangling once the conversation is
    // removed.
    return FindByID(AID).get();
}

TTelegramChat* TTelegramBotManager::BuscarConversaEmEspera() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FirstWaiting().get();
}

TTelegramChat* TTelegramBotManager::NovaConversa(const std::shared_ptr<ItdMessage>& AMessage)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return OpenConversation(AMessage).get();
}

std::shared_ptr<TTelegramChat> TTelegramBotManager::OpenConversation(const std::shared_ptr<ItdMessage>& AMessage)
{
    if (!FConversas)
        Init();
    // Decided before the new conversation exists; waiting conversations take places too.
    const bool placeFree = static_cast<std::int64_t>(FConversas->size()) < FSimultaneos;

    auto c = std::make_shared<TTelegramChat>(this, FClock);
    // Only with a password set is the type chosen; a message whose text equals it makes an
    // administrator, who is served even when no place is free.
    if (!FSenhaADM.empty())
        c->SetTipoUsuario(AMessage->Text() == FSenhaADM ? TtdTipoUsuario::tpAdm : TtdTipoUsuario::tpCliente);
    const auto chat = AMessage->Chat();
    const auto from = AMessage->From();
    c->SetID(std::to_string(AMessage->MessageId()));
    c->SetIdChat(chat ? chat->ID() : 0);
    c->SetIdCliente(from ? from->ID() : 0);
    c->SetTextoMSG(AMessage->Text());
    c->FMessage = AMessage;
    c->SetNome(GetUserName(AMessage));
    c->SetUltimaIteracao(Now());
    c->SetTempoInatividade(FTempoInatividade);
    c->OnSituacaoAlterada = [this](TTelegramChat* AConversa, const std::shared_ptr<ItdMessage>& AMsg) {
        ConversaSituacaoAlterada(AConversa, AMsg);
    };
    const bool served = placeFree || c->TipoUsuario() == TtdTipoUsuario::tpAdm;
    // The state is set before push_back, so a report from this SetSituacao finds the conversation
    // unlisted and ConversaSituacaoAlterada returns at once.
    c->SetSituacao(served ? TtdSituacaoAtendimento::saNova : TtdSituacaoAtendimento::saEmEspera);
    FConversas->push_back(c);
    return c;
}

TTelegramChat* TTelegramBotManager::AtenderProximoEmEspera()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return Promote().get();
}

std::shared_ptr<TTelegramChat> TTelegramBotManager::Promote()
{
    auto c = FirstWaiting();
    if (!c)
        return nullptr;
    // One that waited past its own limit is closed as the watcher would have closed it, not
    // served and its old message answered again; its closing promotes the next one.
    if (FTempoInatividade != 0 && LimitPassed(*c, Now())) {
        c->SetSituacao(TtdSituacaoAtendimento::saInativa);
        return Find(FConversa);
    }
    // The handler turns saEmFila into saNova and raises its last message again through
    // DoOnMessage.
    c->SetSituacao(TtdSituacaoAtendimento::saEmFila);
    // Processing its last message again may have closed it already.
    if (!Find(c.get()))
        return nullptr;
    c->ReiniciarTimer();
    return c;
}

void TTelegramBotManager::ConversaSituacaoAlterada(TTelegramChat* AConversa, const std::shared_ptr<ItdMessage>& AMessage)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Held until the end: the conversation is destroyed when this returns, not while it is in use.
    const auto conversa = Find(AConversa);
    if (!conversa)
        return;
    const auto state = conversa->Situacao();

    if (IsClosingState(state)) {
        if (std::find(FClosing.begin(), FClosing.end(), AConversa) != FClosing.end())
            return; // already closing: saInativa then saFinalizada (or back) closes once
        FClosing.push_back(AConversa);
        // Removes the entry on every way out, exceptions included, so a conversation is never left
        // marked as closing.
        struct Done {
            std::vector<const TTelegramChat*>& list;
            const TTelegramChat* item;
            ~Done() { list.erase(std::remove(list.begin(), list.end(), item), list.end()); }
        } done{FClosing, AConversa};

        // The last message is raised while the conversation is still listed; removal follows.
        if (AMessage)
            DoOnMessage(AMessage);
        if (FConversas)
            FConversas->erase(std::remove(FConversas->begin(), FConversas->end(), conversa), FConversas->end());
        if (FConversa == AConversa)
            FConversa = nullptr;
        // Any closing replaces the current conversation with the promoted one, or with null when
        // none waits, even when another conversation was current.
        FConversa = Promote().get();
        return;
    }
    if (state == TtdSituacaoAtendimento::saEmFila) {
        conversa->SetSituacao(TtdSituacaoAtendimento::saNova);
        if (AMessage && Find(AConversa))
            DoOnMessage(AMessage);
    }
}

// ---- Time ----------------------------------------------------------------------------------------

TDateTime TTelegramBotManager::Now() const
{
    // Truncated to whole seconds so limits compare on seconds only.
    return TruncateToSecond(FClock->Now());
}

bool TTelegramBotManager::LimitPassed(const TTelegramChat& AConversa, TDateTime ANow, TDateTime* ALimit) const
{
    // Multiplied as 64 bits. Example: last interaction 10:00:00 with 5 minutes gives 10:05:00; at
    // 10:05:00 it has not passed, at 10:05:01 it has.
    const TDateTime limit = AddSeconds(AConversa.UltimaIteracao(), std::int64_t{FTempoInatividade} * 60);
    if (ALimit)
        *ALimit = limit;
    return WholeSecondsOf(limit) < WholeSecondsOf(ANow);
}

// ---- Messages ------------------------------------------------------------------------------------

void TTelegramBotManager::ProcessarResposta(const std::shared_ptr<ItdMessage>& AMessage)
{
    // Automatic replies go to the sender of the message.
    Process(AMessage, AMessage ? AMessage->From() : nullptr);
}

void TTelegramBotManager::Process(const std::shared_ptr<ItdMessage>& AMessage, const std::shared_ptr<ItdUser>& ATo)
{
    if (!AMessage)
        return;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FMessage = AMessage;
    const auto chat = AMessage->Chat();
    // Looked up by chat ID; a message without a chat looks up "0".
    auto c = FindByID(std::to_string(chat ? chat->ID() : 0));

    // A message that comes after its conversation's limit closes that conversation first (its
    // closing raises its own last message), and then opens a new one.
    if (c && FTempoInatividade != 0 && !IsClosingState(c->Situacao())) {
        FTimeNow = Now();
        if (LimitPassed(*c, FTimeNow, &FLimit)) {
            // Closing removes it through the handler; if it is gone the pointer is dropped so a
            // new conversation is opened below.
            c->SetSituacao(TtdSituacaoAtendimento::saInativa);
            if (!Find(c.get()))
                c.reset();
        }
    }

    if (c) {
        const auto from = AMessage->From();
        c->SetID(std::to_string(AMessage->MessageId()));
        c->SetIdChat(chat ? chat->ID() : 0);
        c->SetIdCliente(from ? from->ID() : 0);
        c->SetTextoMSG(AMessage->Text());
        c->SetIdIdiomaStr(from ? from->LanguageCode() : std::string());
        c->FMessage = AMessage;
        c->SetNome(GetUserName(AMessage));
        // Cleared so the received file reflects only this message's download, if any.
        c->SetArquivoRecebido({});
        if (FTempoInatividade != 0)
            c->SetUltimaIteracao(Now());
        c->ReiniciarTimer();
    } else {
        c = OpenConversation(AMessage);
    }
    // Set before Reply so location and download replies land on this conversation.
    FConversa = c.get();
    Reply(AMessage, ATo);
}

std::string TTelegramBotManager::GetUserName(const std::shared_ptr<ItdMessage>& AMessage)
{
    const auto from = AMessage ? AMessage->From() : nullptr;
    return NameOf(from.get());
}

std::string TTelegramBotManager::NameOf(const ItdUser* AUser)
{
    if (!AUser)
        return "User 0";
    const std::string first = AUser->FirstName();
    // A first name must have at least 2 characters: "Ana" with an empty last name gives "Ana "
    // with a trailing space, "A" falls through to the username, and with neither the result is
    // "User 42"; a null user gives "User 0".
    if (CharacterCount(first) > 1)
        return first + " " + AUser->LastName();
    const std::string username = AUser->Username();
    if (CharacterCount(username) > 1)
        return username;
    return "User " + std::to_string(AUser->ID());
}

void TTelegramBotManager::SendReply(std::int64_t AUserId, const std::string& AText)
{
    // Does nothing without a bot; the text is sent in the current parse mode.
    if (TTelegramBot* bot = Bot())
        bot->SendMessage(TtdUserLink(AUserId), AText, LParseMode);
}

std::string TTelegramBotManager::DownloadAddress(const std::string& AFileId, std::string& APath)
{
    TTelegramBot* bot = Bot();
    // Assumes a bot; it is only reached from MakeReplies after Reply checked Bot(). A failed file
    // lookup leaves APath empty and the address ends in "/".
    const auto file = bot->GetFile(AFileId);
    APath = file ? file->FilePath() : std::string();
    return bot->GetFileUrlBase() + bot->GetToken() + "/" + APath;
}

void TTelegramBotManager::TypeParser(const std::shared_ptr<ItdMessage>& AMessage)
{
    Reply(AMessage, AMessage ? AMessage->From() : nullptr);
}

void TTelegramBotManager::Reply(const std::shared_ptr<ItdMessage>& AMessage, const std::shared_ptr<ItdUser>& ATo)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Without a recipient or a bot nothing is sent.
    if (!AMessage || !ATo || !Bot())
        return; // nobody to answer, or nothing to answer through
    // An automatic reply is a courtesy: when it fails (refused by the Bot API, the network, the
    // logger's hook aborting after showing the failure), the message is still handed on.
    try {
        MakeReplies(AMessage, *ATo);
    } catch (const EAbort&) {
        // Already shown by the logger's hook, which raised it.
    } catch (...) {
        try {
            if (TTelegramBot* bot = Bot())
                if (const auto logger = bot->GetLogger())
                    logger->Error("TTelegramBotManager.TypeParser", Redacted(std::current_exception()));
        } catch (...) {
            // The hook's own abort: the failure is shown, and the message goes on all the same.
        }
    }
}

void TTelegramBotManager::MakeReplies(const std::shared_ptr<ItdMessage>& AMessage, const ItdUser& ATo)
{
    const std::int64_t userId = ATo.ID();

    switch (AMessage->Type()) {
    case TtdMessageType::TextMessage: {
        // Escaped because replies are sent in Markdown, where characters in a name could break
        // formatting.
        const std::string name = EscapeMarkdown(NameOf(&ATo));
        std::string text;
        for (const auto& entity : AMessage->Entities()) {
            // At most one reply per message: the first entity of a kind with a reply.
            if (entity && EntityReply(entity->TypeMessage(), name, text)) {
                SendReply(userId, text);
                break;
            }
        }
        break;
    }
    case TtdMessageType::LocationMessage: {
        const auto location = AMessage->Location();
        if (!location || !FConversa)
            break;
        const float latitude = location->Latitude();
        const float longitude = location->Longitude();
        // A value that is not a number counts as not 0.
        if (latitude != 0.0f && longitude != 0.0f) {
            FConversa->SetLatitude(latitude);
            FConversa->SetLongitude(longitude);
        }
        break;
    }
    case TtdMessageType::PhotoMessage: {
        if (!FSendDownloadLinks.load())
            break;
        const auto sizes = AMessage->Photo();
        // One link per size; each overwrites the received file, so the last valid size remains.
        // Index 2 reads "Photo_Mid2".
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (!sizes[i])
                continue;
            std::string path;
            const std::string address = DownloadAddress(sizes[i]->FileId(), path);
            SendReply(userId, "[Download " + std::string(PhotoLabel(i)) + std::to_string(i) + "](" + address + ")");
            if (FConversa)
                FConversa->SetArquivoRecebido(address);
        }
        break;
    }
    case TtdMessageType::DocumentMessage:
    case TtdMessageType::VideoMessage:
    case TtdMessageType::AudioMessage:
    case TtdMessageType::VideoNoteMessage:
    case TtdMessageType::StickerMessage:
    case TtdMessageType::AnimatoinMessage: {
        if (!FSendDownloadLinks.load())
            break;
        std::string fileId;
        switch (AMessage->Type()) {
        case TtdMessageType::DocumentMessage:
            if (auto f = AMessage->Document())
                fileId = f->FileId();
            break;
        case TtdMessageType::VideoMessage:
            if (auto f = AMessage->Video())
                fileId = f->FileId();
            break;
        case TtdMessageType::AudioMessage:
            if (auto f = AMessage->Audio())
                fileId = f->FileId();
            break;
        case TtdMessageType::VideoNoteMessage:
            if (auto f = AMessage->VideoNote())
                fileId = f->FileId();
            break;
        case TtdMessageType::StickerMessage:
            if (auto f = AMessage->Sticker())
                fileId = f->FileId();
            break;
        default:
            if (auto f = AMessage->Animation())
                fileId = f->FileId();
            break;
        }
        // An empty fileId, when the accessor gives null, still produces a link.
        std::string path;
        const std::string address = DownloadAddress(fileId, path);
        SendReply(userId, "[Download " + FileNameOf(path) + "](" + address + ")");
        if (FConversa)
            FConversa->SetArquivoRecebido(address);
        break;
    }
    default:
        break;
    }
}

// ---- The inactivity watcher ----------------------------------------------------------------------

void TTelegramBotManager::SweepConversations()
{
    std::vector<std::weak_ptr<TTelegramChat>> snapshot;
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        if (!FConversas)
            return;
        // Weak pointers: closings erase from the list during the walk, and a destroyed
        // conversation simply fails to lock.
        snapshot.assign(FConversas->begin(), FConversas->end());
    }
    // Only the watcher breaks out early when stopping; other callers sweep every conversation.
    const bool onWatcher = FWatcherThreadId.load() == std::this_thread::get_id();
    // One step per conversation, each under the lock; the list itself is never walked while a
    // closing changes it.
    for (const auto& weak : snapshot) {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        const auto c = weak.lock();
        // Skips conversations already removed or closing, so each closes once.
        if (!c || !Find(c.get()) || IsClosingState(c->Situacao()))
            continue;
        if (!LimitPassed(*c, Now()))
            continue;
        c->SetSituacao(TtdSituacaoAtendimento::saInativa);
        if (onWatcher && (!IsActive() || FWatcherQuit.load()))
            break;
    }
}

void TTelegramBotManager::ReadChats(TTelegramBotManager* ABotManager)
{
    if (ABotManager)
        ABotManager->StartWatcher();
}

void TTelegramBotManager::StartWatcher()
{
    // Joins any previous watcher before starting, so only one runs at a time.
    StopWatcher(); // one watcher at a time
    std::lock_guard<std::mutex> lock(FWatcherLock);
    FWatcherQuit.store(false);
    FWatcher = std::thread([this] { RunWatcher(); });
}

void TTelegramBotManager::StopWatcher()
{
    std::thread watcher;
    {
        std::lock_guard<std::mutex> lock(FWatcherLock);
        // A watcher cannot join itself, so a stop from its own thread returns without waiting.
        if (!FWatcher.joinable() || FWatcher.get_id() == std::this_thread::get_id())
            return;
        // Moved out under the lock, then joined without it, so StartWatcher is not blocked on the
        // join.
        watcher = std::move(FWatcher);
    }
    FWatcherQuit.store(true);
    // Cuts the pause short, since Pause watches FWatcherQuit.
    WakeUp();
    watcher.join();
}

void TTelegramBotManager::RunWatcher() noexcept
{
    // Recorded so IsReceiverThread and SweepConversations recognize this thread; cleared on exit.
    FWatcherThreadId.store(std::this_thread::get_id());
    try {
        while (IsActive() && !FWatcherQuit.load()) {
            SweepConversations();
            // Checked again after the sweep so a stop does not wait out a full pause.
            if (!IsActive() || FWatcherQuit.load())
                break;
            Pause(WatcherInterval(), &FWatcherQuit);
        }
    } catch (const EAbort&) {
        // Shown by whoever raised it; no conversation closes for inactivity until the next start.
    } catch (...) {
        ReportThreadFailure("TTelegramBotManager.ReadChats", std::current_exception());
    }
    FWatcherThreadId.store(std::thread::id());
}

bool TTelegramBotManager::IsReceiverThread() const
{
    // The watcher thread counts as a receiver thread too.
    return TTelegramBotReceiverBase::IsReceiverThread() || FWatcherThreadId.load() == std::this_thread::get_id();
}

void TTelegramBotManager::AfterStop()
{
    // A polling thread that ended by an exception left its watcher sweeping.
    StopWatcher();
}

// ---- Per-kind operations -------------------------------------------------------------------------

void TTelegramBotManager::DoOnStart()
{
    // The list exists before messages arrive, and the watcher starts after the base start.
    Init();
    TTelegramEventReceiver::DoOnStart();
    ReadChats(this);
}

void TTelegramBotManager::DoOnStop()
{
    TTelegramEventReceiver::DoOnStop();
    // The watcher never outlives the list it walks.
    StopWatcher();
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Conversations are discarded without passing through closing states, so their last messages
    // are not raised.
    FConversas.reset();
    FConversa = nullptr;
}

void TTelegramBotManager::DoOnMessage(const std::shared_ptr<ItdMessage>& AMessage)
{
    // Without a handler the message is not processed either: no conversation update and no
    // automatic reply.
    if (!OnMessage)
        return;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Processing comes first, so the handler sees the conversation and FConversa already updated.
    ProcessarResposta(AMessage);
    OnMessage(this, AMessage);
    if (AMessage && OnSuccessfulPayment)
        if (const auto payment = AMessage->SuccessfulPayment())
            OnSuccessfulPayment(this, payment);
}

void TTelegramBotManager::DoOnCallbackQuery(const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery)
{
    if (!OnCallbackQuery)
        return;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Its automatic replies go to whoever pressed the button, not to the bot that wrote the message.
    if (ACallbackQuery)
        if (const auto message = ACallbackQuery->Message())
            Process(message, ACallbackQuery->From());
    OnCallbackQuery(this, ACallbackQuery);
}

void TTelegramBotManager::DoOnUpdate(const std::shared_ptr<ItdUpdate>& AUpdate)
{
    if (!OnUpdate)
        return;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Without an OnUpdate handler the update's message is neither processed nor replied to.
    if (AUpdate)
        if (const auto message = AUpdate->Message())
            ProcessarResposta(message);
    OnUpdate(this, AUpdate);
}

void TTelegramBotManager::DoOnSuccessfulPayment(const std::shared_ptr<ItdSuccessfulPayment>& ASuccessfulPayment)
{
    // Only forwards the payment.
    if (OnSuccessfulPayment)
        OnSuccessfulPayment(this, ASuccessfulPayment);
}
