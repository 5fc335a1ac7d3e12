#pragma once
// One getUpdates reply, as the Bot API's body text, taken through the whole bot the way a poll
// takes it: the facade reads the reply (envelope, "result" array, update records), the
// conversation manager dispatches the batch (conversations, queue, automatic replies, download
// links), the bot logic answers on the demo database (registration, authorisation, request log,
// sale lookup), and then every conversation is closed for inactivity, which raises each chat's
// last message again. Nothing touches the network: the facade talks to an HTTP client that
// answers getUpdates with the given body and every other method with a plausible result.
//
// Shared by the fuzz target (fuzz/FuzzUpdates.cpp) and the test that replays its corpus
// (tests/bot/FuzzCorpusReplayTest.cpp). Each Run starts from the same state: new facade, manager
// and bot logic, and the database changes of the run are rolled back at its end.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TConexao;

// The bot token the runs use; it must not appear in anything shown to the operator.
inline constexpr const char* kFuzzToken = "123456:FUZZ-secret-token";

// Senders the demo database knows: authorised ones reach the sale lookup.
inline constexpr std::int64_t kFuzzAutorizado = 1001;
inline constexpr std::int64_t kFuzzAutorizadoGrande = 7001002003; // above 32 bits
inline constexpr std::int64_t kFuzzNaoAutorizado = 2002;

struct TFuzzSend {
    std::string Method;
    std::string ChatId;
    std::string Text;
};

struct TFuzzResult {
    std::size_t Updates = 0;           // update records the facade read
    std::vector<TFuzzSend> Sends;      // every request but getUpdates, in order
    QStringList Errors;                // the error box, each time it was set to a text
    QStringList Messages;              // message boxes (database failures)
    QStringList Logged;                // what the facade's logger received
    int RequestsOpened = 0;            // request log rows the run opened
    int RequestsUnanswered = 0;        // ... of which still without an answer at the end
    bool PollAborted = false;          // the logger's silent abort ended the poll (as on the console)
};

class TUpdateDispatch {
public:
    // Writes the demo databases (a few generated sales besides the showcase ones) into AFolder,
    // which must exist, and registers the senders above.
    explicit TUpdateDispatch(const QString& AFolder);
    ~TUpdateDispatch();
    TUpdateDispatch(const TUpdateDispatch&) = delete;
    TUpdateDispatch& operator=(const TUpdateDispatch&) = delete;

    // Dispatches one reply body. Failures the bot reports are in the result; an exception comes
    // out only when something let one escape that would end the polling thread.
    TFuzzResult Run(std::string_view ABody);

private:
    std::shared_ptr<TConexao> FConexao;
};
