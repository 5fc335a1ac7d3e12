#pragma once
// Pending updates on a FakeBotApi, kept as the Bot API keeps them (the demo's Bot API's rule, see
// demo/botapi/FilaUpdates.h): getUpdates answers those not yet confirmed, oldest first and at most
// its limit, so an update comes again until a later offset confirms it. Installs itself as the
// server's handler (replacing one set before).
#include "FakeBotApi.h"
#include "FilaUpdates.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FakeUpdates {
public:
    explicit FakeUpdates(FakeBotApi& AApi);
    FakeUpdates(const FakeUpdates&) = delete;
    FakeUpdates& operator=(const FakeUpdates&) = delete;

    // A private text message from a user, with the next update_id and message_id; returns the
    // update_id. AEntitiesJson, when given, is the message's "entities" array as JSON text.
    std::int64_t AddText(std::int64_t AUserId, const std::string& AFirstName, const std::string& AText,
                         const std::string& AEntitiesJson = {});
    // The same with the first name written into the JSON text as it is (bytes that are not UTF-8,
    // "\\ud83d" escapes), as a broken client or server may send it.
    std::int64_t AddTextWithRawName(std::int64_t AUserId, const std::string& ARawFirstName, const std::string& AText);
    // The next getUpdates fails with this Bot API error (and confirms nothing).
    void FailOnce(int AErrorCode, const std::string& ADescription);
    // Updates given out but not yet confirmed by a later offset, plus those never given out.
    std::size_t Unconfirmed() const;
    // The offset of every getUpdates so far, in order (0 when it had none).
    std::vector<std::int64_t> Offsets() const;
    // How many times the update was given out by getUpdates.
    int Deliveries(std::int64_t AUpdateId) const;
    // The answer to a getUpdates request; none for other methods.
    std::optional<FakeAnswer> Answer(const FakeRequest& ARequest);

private:
    mutable std::mutex FLock;
    std::int64_t FNextUpdate = 1;
    std::int64_t FNextMessage = 1;
    demo::TFilaUpdates<std::string> FPending; // JSON text of each update
    std::map<std::int64_t, int> FDeliveries;
    std::vector<std::int64_t> FOffsets;
    std::optional<FakeAnswer> FFailure;
};
