#include "TTelegram.Receiver.Base.h"

#include "HttpSeam.Redact.h"
#include "TTelegram.Errors.h"

#include <chrono>
#include <limits>

namespace {

// The offset that confirms an update: one past its identifier. The largest identifier stays as it
// is instead of overflowing into a negative offset (which the Bot API reads as counting back
// from the newest update).
std::int64_t OffsetAfter(std::int64_t AUpdateId)
{
    return AUpdateId < std::numeric_limits<std::int64_t>::max() ? AUpdateId + 1 : AUpdateId;
}

// The parser whose own poll is being dispatched on this thread. Only that dispatch confirms its
// updates; ParseResponse, even from a handler of the poll, confirms nothing.
thread_local const TTelegramBotUpdateParser* tConfirmingFor = nullptr;

class ConfirmScope {
public:
    explicit ConfirmScope(const TTelegramBotUpdateParser* AParser) : FSaved(tConfirmingFor)
    {
        tConfirmingFor = AParser;
    }
    ~ConfirmScope() { tConfirmingFor = FSaved; }
    ConfirmScope(const ConfirmScope&) = delete;
    ConfirmScope& operator=(const ConfirmScope&) = delete;

private:
    const TTelegramBotUpdateParser* FSaved;
};

// The no-progress limit of a long poll's transfer beyond the wait the Bot API is asked for.
constexpr std::int32_t kLongPollStallMargin = 30;

// The logger of a long poll: passes every entry to the bot's logger until Stop leaves the poll
// behind; after that, what its broken-off transfer reports concerns nobody (and must not reach
// the console's error box, which the watchdog reads as a reason to start again).
class TLogWhilePolling : public TLogAbstract {
public:
    using TLogAbstract::Enter;
    using TLogAbstract::Leave;
    using TLogAbstract::Log;

    TLogWhilePolling(std::shared_ptr<ILogger> AInner, std::shared_ptr<const std::atomic<bool>> AAbandoned)
        : FInner(std::move(AInner)), FAbandoned(std::move(AAbandoned))
    {
    }
    void Log(TLogLevel level, const std::string& msg, std::exception_ptr e) override
    {
        if (FInner && !FAbandoned->load())
            FInner->Log(level, msg, e);
    }
    void Enter(const void* instance, const std::string& methodName) override
    {
        if (FInner)
            FInner->Enter(instance, methodName);
    }
    void Leave(const void* instance, const std::string& methodName) override
    {
        if (FInner)
            FInner->Leave(instance, methodName);
    }

private:
    std::shared_ptr<ILogger> FInner;
    std::shared_ptr<const std::atomic<bool>> FAbandoned;
};

} // namespace

// ---- TTelegramBotUpdateParser ---------------------------------------------------------------------

void TTelegramBotUpdateParser::EventParser(const TtdUpdates& AUpdates)
{
    DoOnUpdates(AUpdates);
    for (const auto& update : AUpdates) {
        if (!update)
            continue;
        if (tConfirmingFor == this) {
            if (AlreadyDispatched(*update))
                continue;
            ConfirmUpdate(*update);
        }
        DoOnUpdate(update);
        TypeUpdate(update);
        if (tConfirmingFor == this)
            UpdateHandled(*update);
    }
}

void TTelegramBotUpdateParser::TypeUpdate(const std::shared_ptr<ItdUpdate>& AUpdate)
{
    switch (AUpdate->Type()) {
    case TtdUpdateType::MessageUpdate:
        DoOnMessage(AUpdate->Message());
        break;
    case TtdUpdateType::InlineQueryUpdate:
        DoOnInlineQuery(AUpdate->InlineQuery());
        break;
    case TtdUpdateType::ChosenInlineResultUpdate:
        DoOnChosenInlineResult(AUpdate->ChosenInlineResult());
        break;
    case TtdUpdateType::CallbackQueryUpdate:
        DoOnCallbackQuery(AUpdate->CallbackQuery());
        break;
    case TtdUpdateType::EditedMessage:
        DoOnEditedMessage(AUpdate->EditedMessage());
        break;
    case TtdUpdateType::ChannelPost:
        DoOnChannelPost(AUpdate->ChannelPost());
        break;
    case TtdUpdateType::EditedChannelPost:
        DoOnEditedChannelPost(AUpdate->EditedChannelPost());
        break;
    case TtdUpdateType::ShippingQueryUpdate:
        DoOnShippingQuery(AUpdate->ShippingQuery());
        break;
    case TtdUpdateType::PreCheckoutQueryUpdate:
        DoOnPreCheckoutQuery(AUpdate->PreCheckoutQuery());
        break;
    case TtdUpdateType::PollState:
        DoOnPollStatus(AUpdate->PollState());
        break;
    case TtdUpdateType::PollAnswer:
        DoOnPollAnswer(AUpdate->PollAnswer());
        break;
    case TtdUpdateType::MyChatMember:
        DoOnMyChatMember(AUpdate->MyChatMember());
        break;
    case TtdUpdateType::ChatMember:
        DoOnChatMember(AUpdate->ChatMember());
        break;
    case TtdUpdateType::ChatJoinRequest:
        DoOnChatJoinRequest(AUpdate->ChatJoinRequest());
        break;
    default:
        break;
    }
}

void TTelegramBotUpdateParser::ParseResponse(const std::string& json)
{
    TtdUpdates updates;
    {
        TTelegramBot reader;
        updates = reader.GetUpdates(json);
    }
    ConfirmScope none(nullptr);
    EventParser(updates);
}

// ---- TTelegramBotReceiverBase ---------------------------------------------------------------------

TTelegramBotReceiverBase::TTelegramBotReceiverBase(TTelegramAbstractComponent* AOwner)
    : TTelegramBotUpdateParser(AOwner)
{
}

TTelegramBotReceiverBase::TTelegramBotReceiverBase(ITelegramBot& ABot) : TTelegramBotReceiverBase(nullptr)
{
    SetBot(dynamic_cast<TTelegramBot*>(&ABot));
}

TTelegramBotReceiverBase::~TTelegramBotReceiverBase()
{
    Stop();
    // A thread whose stop was deferred, or that ended by an exception, has ended or is ending.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
    else if (FThread.joinable())
        FThread.detach();
    // Its transfer was broken off: it ends within about a second.
    if (FAbandonedPoll.joinable())
        FAbandonedPoll.join();
}

bool TTelegramBotReceiverBase::IsReceiverThread() const
{
    return FPollingThreadId.load() == std::this_thread::get_id();
}

void TTelegramBotReceiverBase::SetIsActive(bool AValue)
{
    if (IsReceiverThread()) {
        // A handler cannot wait for its own thread: stopping only clears the flag (the loop ends
        // after this cycle), and starting from there does nothing.
        if (!AValue && FIsActive.load()) {
            FIsActive.store(false);
            WakeUp();
        }
        return;
    }

    std::lock_guard<std::mutex> control(FControlLock);
    if (AValue) {
        if (FIsActive.load())
            return;
        if (!Bot())
            throw Exception("TTelegramBotReceiverBase.Start: no bot assigned");
        // A thread that ended by an exception, or after a stop asked from inside a handler.
        if (FThread.joinable())
            FThread.join();
        if (FAbandonedPoll.joinable())
            FAbandonedPoll.join();
        FIsActive.store(true);
        FThread = std::thread([this] { RunPolling(); });
        return;
    }
    // Also waits for a thread still finishing a stop asked from inside a handler.
    FIsActive.store(false);
    WakeUp();
    if (FThread.joinable())
        FThread.join();
    AfterStop();
}

void TTelegramBotReceiverBase::RunPolling() noexcept
{
    FPollingThreadId.store(std::this_thread::get_id());
    try {
        Go();
    } catch (const EAbort&) {
        // The silent abort: whoever raised it has shown the failure already.
    } catch (...) {
        ReportThreadFailure("TTelegramBotReceiverBase.Go", std::current_exception());
    }
    // Thread identifiers are reused once a thread has ended.
    FPollingThreadId.store(std::thread::id());
}

void TTelegramBotReceiverBase::Go()
{
    DoOnStart();
    // A batch is confirmed to the Bot API only by the next poll's offset.
    bool unconfirmed = false;
    while (FIsActive.load()) {
        FLongPollAbandoned = false;
        const TtdUpdates batch = ReadUpdates();
        // A long poll broken off by Stop may never have reached the Bot API.
        unconfirmed = unconfirmed && FLongPollAbandoned;
        if (!batch.empty()) {
            unconfirmed = true;
            {
                ConfirmScope confirming(this);
                EventParser(batch);
            }
            if (batch.back())
                ConfirmUpdate(*batch.back());
        }
        if (FOnPollEnd) {
            try {
                FOnPollEnd();
            } catch (...) {
                // Its own business: polling goes on.
            }
        }
        // A long poll waits at the Bot API for the next update: after a batch no pause is
        // needed, and a backlog is read one batch after another.
        if (!batch.empty() && LongPollTimeout() > 0)
            continue;
        Pause(PollingInterval());
    }
    // Without this, the next run (another process, whose offset starts over) would be handed the
    // last batch again and answer it twice.
    if (unconfirmed)
        ConfirmOffset();
    DoOnStop();
}

void TTelegramBotReceiverBase::ConfirmOffset() noexcept
{
    TTelegramBot* donor = Bot();
    if (!donor)
        return;
    try {
        TTelegramBot working;
        donor->AssignTo(&working);
        // The bot is stopping: a failure here is not the operator's concern (and must not reach
        // the console's error box, which the watchdog reads as a reason to start again).
        working.SetLogger(std::make_shared<TLogEmpty>());
        // Confirms every update before the offset; the one update it may hand out stays unconfirmed.
        working.GetUpdates(MessageOffset(), 1, 0, AllowedUpdates());
    } catch (...) {
        // Left unconfirmed: the next run gets the batch again, as after a crash.
    }
}

TtdUpdates TTelegramBotReceiverBase::ReadUpdates()
{
    TTelegramBot* donor = Bot();
    if (!donor)
        return {};
    try {
        if (const std::int32_t timeout = LongPollTimeout(); timeout > 0)
            return LongPoll(*donor, timeout);
        TTelegramBot working;
        donor->AssignTo(&working);
        return working.GetUpdates(MessageOffset(), 100, 0, AllowedUpdates());
    } catch (const Exception&) {
        // What the logger raises here leaves the poll (and the polling thread).
        if (auto logger = donor->GetLogger())
            logger->Fatal("TTelegramBotReceiverBase.ReadUpdates", Redacted(std::current_exception()));
        return {};
    }
}

TtdUpdates TTelegramBotReceiverBase::LongPoll(TTelegramBot& ADonor, std::int32_t ATimeout)
{
    struct TPoll {
        TTelegramBot Working;
        std::shared_ptr<std::atomic<bool>> Abandoned = std::make_shared<std::atomic<bool>>(false);
        // Written by the poll's thread under FPauseLock.
        bool Done = false;
        TtdUpdates Updates;
        std::exception_ptr Failure;
    };
    auto poll = std::make_shared<TPoll>();
    ADonor.AssignTo(&poll->Working);
    poll->Working.SetLogger(std::make_shared<TLogWhilePolling>(ADonor.GetLogger(), poll->Abandoned));
    const std::shared_ptr<IcuHttpClient> client = LongPollClient(poll->Working.GetHttpCore(), ATimeout);
    if (client)
        poll->Working.SetHttpCore(client);

    std::thread request([this, poll, offset = MessageOffset(), allowed = AllowedUpdates(), ATimeout] {
        TtdUpdates updates;
        std::exception_ptr failure;
        try {
            updates = poll->Working.GetUpdates(offset, 100, ATimeout, allowed);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(FPauseLock);
        poll->Updates = std::move(updates);
        poll->Failure = failure;
        poll->Done = true;
        FWake.notify_all();
    });

    std::unique_lock<std::mutex> lock(FPauseLock);
    FWake.wait(lock, [&] { return poll->Done || !FIsActive.load(); });
    if (!poll->Done) {
        // Stopping: leave the poll behind and break its transfer off.
        poll->Abandoned->store(true);
        FLongPollAbandoned = true;
        lock.unlock();
        if (client)
            client->CancelTransfers();
        if (FAbandonedPoll.joinable())
            FAbandonedPoll.join();
        FAbandonedPoll = std::move(request);
        return {};
    }
    lock.unlock();
    request.join();
    if (poll->Failure)
        std::rethrow_exception(poll->Failure);
    return std::move(poll->Updates);
}

std::shared_ptr<IcuHttpClient> TTelegramBotReceiverBase::LongPollClient(const std::shared_ptr<IcuHttpClient>& ABotClient,
                                                                        std::int32_t ATimeout)
{
    if (!ABotClient)
        return nullptr;
    const std::chrono::seconds stall(std::int64_t{ATimeout} + kLongPollStallMargin);
    if (FLongPollClientOf.lock() != ABotClient || FLongPollStall != stall) {
        // Made once and kept, so that one long poll after another reuses its connection.
        FLongPollClient = ABotClient->CreateLongPollClient(stall);
        FLongPollClientOf = ABotClient;
        FLongPollStall = stall;
    }
    if (FLongPollClient)
        FLongPollClient->SetProxy(ABotClient->GetProxy());
    return FLongPollClient;
}

void TTelegramBotReceiverBase::ConfirmUpdate(const ItdUpdate& AUpdate)
{
    // Only forwards: an update without an identifier, or one the Bot API hands out again, must not
    // take the offset back and have the updates after it polled and answered a second time.
    if (AUpdate.ID() <= 0)
        return;
    const std::int64_t next = OffsetAfter(AUpdate.ID());
    std::int64_t current = FMessageOffset.load();
    while (next > current && !FMessageOffset.compare_exchange_weak(current, next)) {
    }
}

void TTelegramBotReceiverBase::UpdateHandled(const ItdUpdate&)
{
    if (!FOffsetStore)
        return;
    try {
        FOffsetStore(MessageOffset());
    } catch (...) {
        // Only a restart after a crash would miss it: it answers again what this poll handled.
    }
}

bool TTelegramBotReceiverBase::AlreadyDispatched(const ItdUpdate& AUpdate) const
{
    // Below the offset: confirmed before, so dispatched before (by this run or, with a stored
    // offset, by the last one).
    const std::int64_t offset = FMessageOffset.load();
    return offset > 0 && AUpdate.ID() > 0 && AUpdate.ID() < offset;
}

void TTelegramBotReceiverBase::Pause(std::int32_t AMilliseconds, const std::atomic<bool>* AQuit)
{
    std::unique_lock<std::mutex> lock(FPauseLock);
    FWake.wait_for(lock, std::chrono::milliseconds(AMilliseconds > 0 ? AMilliseconds : 0),
                   [&] { return !FIsActive.load() || (AQuit && AQuit->load()); });
}

void TTelegramBotReceiverBase::WakeUp()
{
    // Taking the lock orders the flag change before a waiter's next look at it.
    std::lock_guard<std::mutex> lock(FPauseLock);
    FWake.notify_all();
}

std::exception_ptr TTelegramBotReceiverBase::Redacted(std::exception_ptr AException) const
{
    TTelegramBot* donor = Bot();
    const std::string token = donor ? donor->GetToken() : std::string();
    try {
        std::rethrow_exception(AException);
    } catch (const EAbort&) {
        return AException;
    } catch (const Exception& e) {
        const std::string text = RedactBotTokens(RedactToken(e.what(), token));
        if (text != e.what())
            return std::make_exception_ptr(Exception(text));
    } catch (const std::exception& e) {
        const std::string text = RedactBotTokens(RedactToken(e.what(), token));
        if (text != e.what())
            return std::make_exception_ptr(Exception(text));
    } catch (...) {
    }
    return AException;
}

void TTelegramBotReceiverBase::ReportThreadFailure(const std::string& AWhere, std::exception_ptr AException) noexcept
{
    try {
        if (TTelegramBot* donor = Bot())
            if (auto logger = donor->GetLogger())
                logger->Fatal(AWhere, Redacted(AException));
    } catch (...) {
        // The logger's own abort (or failure) ends here: the thread is ending anyway.
    }
}

// ---- TTelegramEventReceiver -----------------------------------------------------------------------

TTelegramEventReceiver::~TTelegramEventReceiver()
{
    // Before the events and operations of this class go away.
    Stop();
}

namespace {
template <class Event, class... Args>
void Raise(const Event& AEvent, TTelegramAbstractComponent* ASender, const Args&... AArgs)
{
    if (AEvent)
        AEvent(ASender, AArgs...);
}
} // namespace

void TTelegramEventReceiver::DoOnStart() { Raise(OnStart, this); }
void TTelegramEventReceiver::DoOnStop() { Raise(OnStop, this); }
void TTelegramEventReceiver::DoOnUpdates(const TtdUpdates& AUpdates) { Raise(OnUpdates, this, AUpdates); }
void TTelegramEventReceiver::DoOnUpdate(const std::shared_ptr<ItdUpdate>& AUpdate) { Raise(OnUpdate, this, AUpdate); }
void TTelegramEventReceiver::DoOnMessage(const std::shared_ptr<ItdMessage>& AMessage)
{
    Raise(OnMessage, this, AMessage);
}
void TTelegramEventReceiver::DoOnInlineQuery(const std::shared_ptr<ItdInlineQuery>& AInlineQuery)
{
    Raise(OnInlineQuery, this, AInlineQuery);
}
void TTelegramEventReceiver::DoOnChosenInlineResult(const std::shared_ptr<ItdChosenInlineResult>& AChosenInlineResult)
{
    Raise(OnChosenInlineResult, this, AChosenInlineResult);
}
void TTelegramEventReceiver::DoOnCallbackQuery(const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery)
{
    Raise(OnCallbackQuery, this, ACallbackQuery);
}
void TTelegramEventReceiver::DoOnEditedMessage(const std::shared_ptr<ItdMessage>& AEditedMessage)
{
    Raise(OnEditedMessage, this, AEditedMessage);
}
void TTelegramEventReceiver::DoOnChannelPost(const std::shared_ptr<ItdMessage>& AChannelPost)
{
    Raise(OnChannelPost, this, AChannelPost);
}
void TTelegramEventReceiver::DoOnEditedChannelPost(const std::shared_ptr<ItdMessage>& AEditedChannelPost)
{
    Raise(OnEditedChannelPost, this, AEditedChannelPost);
}
void TTelegramEventReceiver::DoOnShippingQuery(const std::shared_ptr<ItdShippingQuery>& AShippingQuery)
{
    Raise(OnShippingQuery, this, AShippingQuery);
}
void TTelegramEventReceiver::DoOnPreCheckoutQuery(const std::shared_ptr<ItdPreCheckoutQuery>& APreCheckoutQuery)
{
    Raise(OnPreCheckoutQuery, this, APreCheckoutQuery);
}
void TTelegramEventReceiver::DoOnPollStatus(const std::shared_ptr<ItdPoll>& APoll) { Raise(OnPollStatus, this, APoll); }
void TTelegramEventReceiver::DoOnPollAnswer(const std::shared_ptr<ItdPollAnswer>& APollAnswer)
{
    Raise(OnPollAnswer, this, APollAnswer);
}
void TTelegramEventReceiver::DoOnChatJoinRequest(const std::shared_ptr<ItdChatJoinRequest>& AChatJoinRequest)
{
    Raise(OnChatJoinRequest, this, AChatJoinRequest);
}
void TTelegramEventReceiver::DoOnMyChatMember(const std::shared_ptr<ItdChatMemberUpdated>& AMyChatMember)
{
    Raise(OnMyChatMember, this, AMyChatMember);
}
void TTelegramEventReceiver::DoOnChatMember(const std::shared_ptr<ItdChatMemberUpdated>& AChatMember)
{
    Raise(OnChatMember, this, AChatMember);
}

// ---- TTelegramReceiverService ---------------------------------------------------------------------

TTelegramReceiverService::~TTelegramReceiverService() = default;
