#pragma once
// The update receiver: a background thread that polls getUpdates and dispatches each batch: the
// whole batch, then each update, then the update to the operation of its kind.
//
//   TTelegramBotUpdateParser     classifies and dispatches updates (one operation per kind)
//   TTelegramBotReceiverBase     adds the polling thread and its settings
//   TTelegramEventReceiver       raises one event per operation
//   TTelegramReceiverService     the plain receiver: those events and nothing else
//
// Threads. Start, Stop and the destructor belong to a controlling thread (the window thread in the
// application). Every event runs on the polling thread (ParseResponse: on its caller's), never on
// the window thread. Bind the events before Start; the settings may change at any time and apply
// from the next poll.
//
// Stop returns once the polling thread has dispatched the batch in hand, confirmed it to the Bot
// API and raised the stop event; a long poll still waiting at the Bot API is not waited for (the
// Bot API hands its updates out again). Long polls go through a client that the bot's HTTP client
// makes for them (IcuHttpClient::CreateLongPollClient), which Stop breaks off; a client that makes
// none carries them itself, and Stop leaves such a poll to end on its own. Called from a handler,
// Stop only clears the flag: the loop ends after the current cycle, and Start there does nothing.
//
// Failures. A failed poll is logged through the bot's logger and gives an empty batch. An exception
// that leaves a handler (or the logger) ends the polling thread without the stop event, logged
// first as Fatal "TTelegramBotReceiverBase.Go" unless it is the silent abort: IsActive still reads
// true, and Stop then Start resumes.
//
// Each update is dispatched once: the offset moves past it as its dispatch begins and never moves
// back, so after a failure mid-batch only the later updates come again.
#include "HttpSeam.HttpClient.h"
#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Logger.h"
#include "TTelegram.Types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using TtdUpdates = std::vector<std::shared_ptr<ItdUpdate>>;

// Events of the receivers; ASender is the receiver.
using TNotifyEvent = std::function<void(TTelegramAbstractComponent* ASender)>;
using TtdOnUpdates = std::function<void(TTelegramAbstractComponent* ASender, const TtdUpdates& AUpdates)>;
using TtdOnUpdate = std::function<void(TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdUpdate>& AUpdate)>;
using TtdOnMessage =
    std::function<void(TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdMessage>& AMessage)>;
using TtdOnInlineQuery =
    std::function<void(TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdInlineQuery>& AInlineQuery)>;
using TtdOnInlineResultChosen = std::function<void(
    TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdChosenInlineResult>& AChosenInlineResult)>;
using TtdOnCallbackQuery = std::function<void(TTelegramAbstractComponent* ASender,
                                              const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery)>;
using TtdOnShippingQuery = std::function<void(TTelegramAbstractComponent* ASender,
                                              const std::shared_ptr<ItdShippingQuery>& AShippingQuery)>;
using TtdOnPreCheckoutQuery = std::function<void(TTelegramAbstractComponent* ASender,
                                                 const std::shared_ptr<ItdPreCheckoutQuery>& APreCheckoutQuery)>;
using TtdOnPollStatus = std::function<void(TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdPoll>& APoll)>;
using TtdOnPollAnswer =
    std::function<void(TTelegramAbstractComponent* ASender, const std::shared_ptr<ItdPollAnswer>& APollAnswer)>;
using TtdOnMyChatMember = std::function<void(TTelegramAbstractComponent* ASender,
                                             const std::shared_ptr<ItdChatMemberUpdated>& AMyChatMember)>;
using TtdOnChatMember = std::function<void(TTelegramAbstractComponent* ASender,
                                           const std::shared_ptr<ItdChatMemberUpdated>& AChatMember)>;
using TtdOnChatJoinRequest = std::function<void(TTelegramAbstractComponent* ASender,
                                                const std::shared_ptr<ItdChatJoinRequest>& AChatJoinRequest)>;
using TtdOnSuccessfulPayment = std::function<void(TTelegramAbstractComponent* ASender,
                                                  const std::shared_ptr<ItdSuccessfulPayment>& ASuccessfulPayment)>;

class TTelegramBotUpdateParser : public TTelegramAbstractComponent {
public:
    using TTelegramAbstractComponent::TTelegramAbstractComponent;

    // The batch event once, then for each update in order its update event and its kind's event.
    virtual void EventParser(const TtdUpdates& AUpdates);
    // The kind's operation for one update (none for an unknown kind).
    virtual void TypeUpdate(const std::shared_ptr<ItdUpdate>& AUpdate);

    // Dispatches updates given as text (a JSON array like the "result" of getUpdates) on the
    // calling thread, without polling and without moving any offset.
    void ParseResponse(const std::string& json);

protected:
    // Not called by the receiver; a descendant may call it itself.
    virtual void DoOnStarted() {}
    virtual void DoOnUpdates(const TtdUpdates& AUpdates) = 0;
    virtual void DoOnUpdate(const std::shared_ptr<ItdUpdate>& AUpdate) = 0;
    virtual void DoOnMessage(const std::shared_ptr<ItdMessage>& AMessage) = 0;
    virtual void DoOnInlineQuery(const std::shared_ptr<ItdInlineQuery>& AInlineQuery) = 0;
    virtual void DoOnChosenInlineResult(const std::shared_ptr<ItdChosenInlineResult>& AChosenInlineResult) = 0;
    virtual void DoOnCallbackQuery(const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery) = 0;
    virtual void DoOnEditedMessage(const std::shared_ptr<ItdMessage>& AEditedMessage) = 0;
    virtual void DoOnChannelPost(const std::shared_ptr<ItdMessage>& AChannelPost) = 0;
    virtual void DoOnEditedChannelPost(const std::shared_ptr<ItdMessage>& AEditedChannelPost) = 0;
    virtual void DoOnShippingQuery(const std::shared_ptr<ItdShippingQuery>& AShippingQuery) = 0;
    virtual void DoOnPreCheckoutQuery(const std::shared_ptr<ItdPreCheckoutQuery>& APreCheckoutQuery) = 0;
    virtual void DoOnPollStatus(const std::shared_ptr<ItdPoll>& APoll) = 0;
    virtual void DoOnPollAnswer(const std::shared_ptr<ItdPollAnswer>& APollAnswer) = 0;
    virtual void DoOnChatJoinRequest(const std::shared_ptr<ItdChatJoinRequest>& AChatJoinRequest) = 0;
    virtual void DoOnMyChatMember(const std::shared_ptr<ItdChatMemberUpdated>& AMyChatMember) = 0;
    virtual void DoOnChatMember(const std::shared_ptr<ItdChatMemberUpdated>& AChatMember) = 0;
    virtual void DoOnSuccessfulPayment(const std::shared_ptr<ItdSuccessfulPayment>& ASuccessfulPayment) = 0;

    // Called by EventParser as the dispatch of an update begins, when the batch is the receiver's
    // own poll (not for ParseResponse).
    virtual void ConfirmUpdate(const ItdUpdate& AUpdate) {}
    // Whether an update of the receiver's own poll was dispatched before and is skipped.
    virtual bool AlreadyDispatched(const ItdUpdate& AUpdate) const { return false; }
    // Called by EventParser once an update of the receiver's own poll has been dispatched.
    virtual void UpdateHandled(const ItdUpdate& AUpdate) {}
};

class TTelegramBotReceiverBase : public TTelegramBotUpdateParser {
public:
    explicit TTelegramBotReceiverBase(TTelegramAbstractComponent* AOwner = nullptr);
    // No owner; Bot is the facade behind the interface.
    explicit TTelegramBotReceiverBase(ITelegramBot& ABot);
    // Stops (waiting for the polling thread). A descendant stops in its own destructor already,
    // since the polling thread calls its operations.
    ~TTelegramBotReceiverBase() override;

    // The bot whose settings every poll copies; not owned: it must outlive the receiver.
    TTelegramBot* Bot() const { return FBotDonor.load(); }
    void SetBot(TTelegramBot* AValue) { FBotDonor.store(AValue); }
    // One more than the identifier of the last update dispatched; kept across Stop and Start.
    std::int64_t MessageOffset() const { return FMessageOffset.load(); }
    void SetMessageOffset(std::int64_t AValue) { FMessageOffset.store(AValue); }
    TAllowedUpdates AllowedUpdates() const { return TAllowedUpdates(FAllowedUpdates.load()); }
    void SetAllowedUpdates(TAllowedUpdates AValue) { FAllowedUpdates.store(AValue.Bits()); }
    // Called on the polling thread after each update of a poll is handled, with the offset that
    // confirms it, so that the application can keep it where a killed run's successor finds it
    // (and set it with SetMessageOffset before Start). Set before Start; what it raises is ignored.
    void SetOffsetStore(std::function<void(std::int64_t ANextOffset)> AStore) { FOffsetStore = std::move(AStore); }
    // Called on the polling thread at the end of every poll's cycle, its batch dispatched (or
    // none), before the pause: for work the application keeps for later, such as messages its
    // database could not take. Set before Start; what it raises is ignored.
    void SetOnPollEnd(std::function<void()> AHandler) { FOnPollEnd = std::move(AHandler); }
    // The pause after a poll, in milliseconds: after every one when polling short, after an empty
    // one (nothing came, or the poll failed) when polling long.
    std::int32_t PollingInterval() const { return FPollingInterval.load(); }
    void SetPollingInterval(std::int32_t AValue) { FPollingInterval.store(AValue); }

    // The long-poll wait in seconds, sent as getUpdates' "timeout": the Bot API holds the poll
    // until an update comes, and a poll that brought updates is followed by the next at once.
    // 0 (the default) polls without waiting; negative values read as 0.
    std::int32_t LongPollTimeout() const { return FLongPollTimeout.load(); }
    void SetLongPollTimeout(std::int32_t AValue) { FLongPollTimeout.store(AValue > 0 ? AValue : 0); }

    bool IsActive() const { return FIsActive.load(); }
    // true: starts the polling thread (refused with Exception when no Bot is assigned) and returns
    // at once. false: stops it (see the top of this file).
    void SetIsActive(bool AValue);
    void Start() { SetIsActive(true); }
    void Stop() { SetIsActive(false); }

protected:
    // One poll through a working copy of Bot; an empty batch on failure (logged Fatal
    // "TTelegramBotReceiverBase.ReadUpdates" when it escapes the facade).
    virtual TtdUpdates ReadUpdates();
    // The body of the polling thread.
    virtual void Go();
    virtual void DoOnStart() = 0;
    virtual void DoOnStop() = 0;

    void ConfirmUpdate(const ItdUpdate& AUpdate) override;
    bool AlreadyDispatched(const ItdUpdate& AUpdate) const override;
    void UpdateHandled(const ItdUpdate& AUpdate) override;

    // Is the calling thread one of the receiver's own (the polling thread; a descendant adds its
    // own threads)? Stop cannot wait for such a thread.
    virtual bool IsReceiverThread() const;
    // Runs at the end of every Stop of a controlling thread, once the polling thread has ended.
    virtual void AfterStop() {}
    // Waits up to AMilliseconds; ends early when the receiver stops or *AQuit turns true (after
    // WakeUp).
    void Pause(std::int32_t AMilliseconds, const std::atomic<bool>* AQuit = nullptr);
    void WakeUp();
    // Logs a failure that is about to end one of the receiver's threads, with the token redacted;
    // nothing the logger raises gets out.
    void ReportThreadFailure(const std::string& AWhere, std::exception_ptr AException) noexcept;
    // The exception as the logger should see it: a general error whose text carried the token is
    // replaced by one with the token redacted.
    std::exception_ptr Redacted(std::exception_ptr AException) const;

private:
    void RunPolling() noexcept;
    // One short poll at the current offset, so that the Bot API forgets the updates dispatched;
    // failures are ignored.
    void ConfirmOffset() noexcept;
    // One long poll, made on a thread of its own so that Stop need not wait for the Bot API's
    // answer: the polling thread waits for the answer or the stop, whichever comes first.
    TtdUpdates LongPoll(TTelegramBot& ADonor, std::int32_t ATimeout);
    // The HTTP client of long polls: one of the receiver's own, made by the bot's client
    // (CreateLongPollClient), whose no-progress limit allows for the wait and which can be broken
    // off without touching the bot's replies. None when the bot's client makes none: the poll
    // then goes through the bot's client, and Stop leaves it to end on its own.
    std::shared_ptr<IcuHttpClient> LongPollClient(const std::shared_ptr<IcuHttpClient>& ABotClient,
                                                  std::int32_t ATimeout);

    std::atomic<TTelegramBot*> FBotDonor{nullptr};
    std::atomic<std::uint16_t> FAllowedUpdates{TAllowedUpdates::kFullSet};
    std::atomic<std::int64_t> FMessageOffset{0};
    std::atomic<std::int32_t> FPollingInterval{1000};
    std::function<void(std::int64_t)> FOffsetStore;
    std::function<void()> FOnPollEnd;
    std::atomic<std::int32_t> FLongPollTimeout{0};
    std::thread FThread;
    // A long poll broken off by Stop, ending on its own; joined by the next Start or the destructor.
    std::thread FAbandonedPoll;
    // Used by the polling thread alone (and the destructor): the long polls' client, and the
    // bot's client and no-progress limit it was made for (made again when either changes).
    std::shared_ptr<IcuHttpClient> FLongPollClient;
    std::weak_ptr<IcuHttpClient> FLongPollClientOf;
    std::chrono::seconds FLongPollStall{0};
    bool FLongPollAbandoned = false;
    std::atomic<bool> FIsActive{false};

    std::atomic<std::thread::id> FPollingThreadId{};
    // Serialises Start and Stop of controlling threads (held while Stop waits).
    std::mutex FControlLock;
    std::mutex FPauseLock;
    std::condition_variable FWake;
};

// The events every concrete receiver publishes; each is optional.
struct TTelegramReceiverEvents {
    TNotifyEvent OnStart;
    TNotifyEvent OnStop;
    TtdOnUpdates OnUpdates;
    TtdOnUpdate OnUpdate;
    TtdOnMessage OnMessage;
    TtdOnInlineQuery OnInlineQuery;
    TtdOnInlineResultChosen OnChosenInlineResult;
    TtdOnMessage OnEditedMessage;
    TtdOnMessage OnChannelPost;
    TtdOnMessage OnEditedChannelPost;
    TtdOnShippingQuery OnShippingQuery;
    TtdOnPreCheckoutQuery OnPreCheckoutQuery;
    TtdOnCallbackQuery OnCallbackQuery;
    TtdOnPollStatus OnPollStatus;
    TtdOnPollAnswer OnPollAnswer;
    TtdOnMyChatMember OnMyChatMember;
    TtdOnChatMember OnChatMember;
    TtdOnChatJoinRequest OnChatJoinRequest;
};

// A receiver whose operations raise the events above (each when bound) with the receiver as
// sender: the one place both concrete receivers forward their updates. A descendant overrides
// only the operations it handles itself.
class TTelegramEventReceiver : public TTelegramBotReceiverBase, public TTelegramReceiverEvents {
public:
    using TTelegramBotReceiverBase::TTelegramBotReceiverBase;
    // Stops before the events and the operations raising them go away.
    ~TTelegramEventReceiver() override;

protected:
    void DoOnStart() override;
    void DoOnStop() override;
    void DoOnUpdates(const TtdUpdates& AUpdates) override;
    void DoOnUpdate(const std::shared_ptr<ItdUpdate>& AUpdate) override;
    void DoOnMessage(const std::shared_ptr<ItdMessage>& AMessage) override;
    void DoOnInlineQuery(const std::shared_ptr<ItdInlineQuery>& AInlineQuery) override;
    void DoOnChosenInlineResult(const std::shared_ptr<ItdChosenInlineResult>& AChosenInlineResult) override;
    void DoOnCallbackQuery(const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery) override;
    void DoOnEditedMessage(const std::shared_ptr<ItdMessage>& AEditedMessage) override;
    void DoOnChannelPost(const std::shared_ptr<ItdMessage>& AChannelPost) override;
    void DoOnEditedChannelPost(const std::shared_ptr<ItdMessage>& AEditedChannelPost) override;
    void DoOnShippingQuery(const std::shared_ptr<ItdShippingQuery>& AShippingQuery) override;
    void DoOnPreCheckoutQuery(const std::shared_ptr<ItdPreCheckoutQuery>& APreCheckoutQuery) override;
    void DoOnPollStatus(const std::shared_ptr<ItdPoll>& APoll) override;
    void DoOnPollAnswer(const std::shared_ptr<ItdPollAnswer>& APollAnswer) override;
    void DoOnChatJoinRequest(const std::shared_ptr<ItdChatJoinRequest>& AChatJoinRequest) override;
    void DoOnMyChatMember(const std::shared_ptr<ItdChatMemberUpdated>& AMyChatMember) override;
    void DoOnChatMember(const std::shared_ptr<ItdChatMemberUpdated>& AChatMember) override;
    // No event of its own here; never raised by the dispatch.
    void DoOnSuccessfulPayment(const std::shared_ptr<ItdSuccessfulPayment>&) override {}
};

// The plain receiver: each operation raises its event, and nothing else.
class TTelegramReceiverService : public TTelegramEventReceiver {
public:
    using TTelegramEventReceiver::TTelegramEventReceiver;
    ~TTelegramReceiverService() override;
};
