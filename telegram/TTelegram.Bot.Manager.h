#pragma once
// The conversation manager: an update receiver that keeps one conversation (TTelegramChat) per
// chat writing to the bot, serves at most Simultaneos of them at once (the others wait, in the
// order they first wrote), closes those idle for TempoInatividade minutes, and makes some replies
// by itself (greetings for links, hashtags, e-mail addresses; download links for photos and files
// when SendDownloadLinks is on).
//
// For whoever binds the events:
// - Every event runs on the thread that causes it, never on the window thread: the polling thread
//   for updates, and for OnMessage also the inactivity watcher's thread, which raises a
//   conversation's last message again when it closes (state saInativa or saFinalizada) or leaves
//   the queue (saNova).
// - One recursive lock guards the list and every conversation. It is held through OnUpdate,
//   OnMessage, OnCallbackQuery and OnSuccessfulPayment and through each closing, so those handlers
//   never overlap and may read and change Conversa and Conversas freely; the other events run
//   without it. Outside the handlers, hold LockConversas() to read Conversa or Conversas.
// - A handler that sets Conversa's Situacao to saFinalizada closes it within that call (OnMessage
//   is re-entered for the same message); Conversa then names the promoted conversation or none,
//   and the old pointer must not be used.
// - Never call Stop (or destroy the manager) while holding the lock: Stop waits for the polling
//   thread, which may be waiting for it. Nor make a handler wait for the window thread (post to it
//   instead), where Stop waits for the handlers. Called from a handler, Stop does not wait and the
//   manager stops after the current update.
// - Replies go through Bot (shared with the window thread). A failed reply is logged by the
//   facade, and an exception it raises is caught: the message still reaches OnMessage.
#include "TTelegram.Bot.Chat.h"
#include "TTelegram.Clock.h"
#include "TTelegram.Receiver.Base.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The base of the Bot API's file download addresses; the manager follows the bot's own base
// (TTelegramBot::GetFileUrlBase), which is this one unless UrlAPI was changed.
inline const std::string URL_File_Download = std::string("https://") + kBotApiHost + "/file/bot";

using TTelegramChatList = std::vector<std::shared_ptr<TTelegramChat>>;

class TTelegramBotManager : public TTelegramEventReceiver {
public:
    explicit TTelegramBotManager(TTelegramAbstractComponent* AOwner = nullptr);
    explicit TTelegramBotManager(ITelegramBot& ABot);
    // Stops (waiting for the polling thread and the watcher), then destroys the conversations.
    ~TTelegramBotManager() override;

    // The parse mode of the automatic replies (Markdown) and an empty list when there is none.
    void Init();

    // The last message processed.
    std::shared_ptr<ItdMessage> Message() const;
    void SetMessage(const std::shared_ptr<ItdMessage>& Value);
    // All open conversations in order of creation; none after a stop until the next start. Read
    // it under LockConversas() (or inside a handler).
    const TTelegramChatList* Conversas() const { return FConversas.get(); }
    // The conversation of the last message processed; not owned.
    TTelegramChat* Conversa() const { return FConversa; }
    void SetConversa(TTelegramChat* AValue) { FConversa = AValue; }
    std::unique_lock<std::recursive_mutex> LockConversas() const { return std::unique_lock(FLock); }

    // Administrator password: a first message equal to it opens a conversation that is served even
    // when every place is taken. Empty: no administrators.
    std::string SenhaADM() const;
    void SetSenhaADM(const std::string& AValue);
    // Conversations served at once; the others wait.
    std::int32_t Simultaneos() const;
    void SetSimultaneos(std::int32_t AValue);
    // Minutes of idleness after which a conversation closes.
    std::int32_t TempoInatividade() const;
    void SetTempoInatividade(std::int32_t AValue);
    // Download links for photos and files carry the bot token to whoever sent the file, so they
    // are off unless turned on.
    bool SendDownloadLinks() const { return FSendDownloadLinks.load(); }
    void SetSendDownloadLinks(bool AValue) { FSendDownloadLinks.store(AValue); }
    // Where "now" comes from (the system's clock unless replaced, e.g. by a test).
    std::shared_ptr<ITelegramClock> Clock() const;
    void SetClock(std::shared_ptr<ITelegramClock> AValue);

    TtdOnSuccessfulPayment OnSuccessfulPayment;

    // Opens a conversation for the chat of the message: served when a place is free (or for an
    // administrator), waiting otherwise; appended to the list.
    TTelegramChat* NovaConversa(const std::shared_ptr<ItdMessage>& AMessage);
    // The open conversation whose sender or chat has the decimal identifier AID; none if none.
    TTelegramChat* BuscarConversa(const std::string& AID) const;
    // The first waiting conversation, or none.
    TTelegramChat* BuscarConversaEmEspera() const;
    // Takes the first waiting conversation out of the queue (its last message is raised again);
    // none when nobody waits. One whose idle limit has passed while it waited is closed instead
    // (as the watcher closes it) and the next one is taken.
    TTelegramChat* AtenderProximoEmEspera();
    // The handler of every conversation's state change: closing (saInativa, saFinalizada) raises
    // the last message again, destroys the conversation and promotes the next waiting one;
    // saEmFila serves the conversation and raises its last message again.
    void ConversaSituacaoAlterada(TTelegramChat* AConversa, const std::shared_ptr<ItdMessage>& AMessage);
    // Starts the inactivity watcher of that manager.
    static void ReadChats(TTelegramBotManager* ABotManager);
    // Records an incoming message in its conversation and makes the automatic replies.
    void ProcessarResposta(const std::shared_ptr<ItdMessage>& AMessage);
    // "First Last", else the user name, else "User <id>".
    static std::string GetUserName(const std::shared_ptr<ItdMessage>& AMessage);
    // The automatic replies, sent to the sender's private chat (for a callback query's message, to
    // whoever pressed the button), with the name escaped for Markdown. A reply that fails is
    // logged and the message goes on to OnMessage all the same.
    void TypeParser(const std::shared_ptr<ItdMessage>& AMessage);

    // The inactivity watcher's period in milliseconds (default 1000, at least 1), its own whatever
    // the polling does.
    std::int32_t WatcherInterval() const { return FWatcherInterval.load(); }
    void SetWatcherInterval(std::int32_t AValue) { FWatcherInterval.store(AValue > 0 ? AValue : 1); }

    // One sweep of the watcher: closes every conversation whose idle limit has passed. Called by
    // the watcher once per WatcherInterval; callable directly (tests).
    void SweepConversations();

protected:
    // The operations the manager handles itself; the others raise their events unchanged
    // (TTelegramEventReceiver).
    void DoOnStart() override;
    void DoOnStop() override;
    void DoOnUpdate(const std::shared_ptr<ItdUpdate>& AUpdate) override;
    void DoOnMessage(const std::shared_ptr<ItdMessage>& AMessage) override;
    void DoOnCallbackQuery(const std::shared_ptr<ItdCallbackQuery>& ACallbackQuery) override;
    void DoOnSuccessfulPayment(const std::shared_ptr<ItdSuccessfulPayment>& ASuccessfulPayment) override;

    bool IsReceiverThread() const override;
    void AfterStop() override;

private:
    std::shared_ptr<TTelegramChat> Find(const TTelegramChat* AConversa) const;
    std::shared_ptr<TTelegramChat> FindByID(const std::string& AID) const;
    std::shared_ptr<TTelegramChat> FirstWaiting() const;
    std::shared_ptr<TTelegramChat> OpenConversation(const std::shared_ptr<ItdMessage>& AMessage);
    std::shared_ptr<TTelegramChat> Promote();
    // now, in whole seconds, and whether the conversation's idle limit lies before it.
    TDateTime Now() const;
    bool LimitPassed(const TTelegramChat& AConversa, TDateTime ANow, TDateTime* ALimit = nullptr) const;
    // ProcessarResposta with the automatic replies sent to ATo.
    void Process(const std::shared_ptr<ItdMessage>& AMessage, const std::shared_ptr<ItdUser>& ATo);
    // TypeParser's replies sent to ATo; a failed reply is logged and ends the replies to that
    // message, never its handling.
    void Reply(const std::shared_ptr<ItdMessage>& AMessage, const std::shared_ptr<ItdUser>& ATo);
    void MakeReplies(const std::shared_ptr<ItdMessage>& AMessage, const ItdUser& ATo);
    static std::string NameOf(const ItdUser* AUser);
    void SendReply(std::int64_t AUserId, const std::string& AText);
    // getFile for the identifier: the download address (it carries the token) and, in APath, the
    // file's path on the Bot API's servers (empty when getFile failed).
    std::string DownloadAddress(const std::string& AFileId, std::string& APath);

    void StartWatcher();
    void StopWatcher();
    void RunWatcher() noexcept;

    std::string FSenhaADM;
    std::int32_t FSimultaneos = 0;
    std::int32_t FTempoInatividade = 0;
    std::unique_ptr<TTelegramChatList> FConversas;
    TTelegramChat* FConversa = nullptr;
    TtdParseMode LParseMode = TtdParseMode::Default;
    TDateTime FTimeNow;
    TDateTime FLimit;
    std::shared_ptr<ItdMessage> FMessage;

    std::atomic<bool> FSendDownloadLinks{false};
    std::shared_ptr<ITelegramClock> FClock;
    // Conversations being closed: a second closing state set during the closing (by a handler)
    // is stored but closes nothing twice.
    std::vector<const TTelegramChat*> FClosing;
    mutable std::recursive_mutex FLock;

    std::mutex FWatcherLock;
    std::thread FWatcher;
    std::atomic<bool> FWatcherQuit{false};
    std::atomic<std::int32_t> FWatcherInterval{1000};
    std::atomic<std::thread::id> FWatcherThreadId{};
};
