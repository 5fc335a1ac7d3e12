/*
 * Answers getUpdates on a FakeBotApi from a queue of pending update JSON texts: the constructor
 * installs Answer as the server's handler, AddText and AddTextWithRawName build updates and append
 * them to FPending, and each getUpdates records its offset, gives back a one-shot failure when
 * FailOnce armed one, and otherwise confirms by offset and returns a batch while counting how
 * often each update id went out. Every piece of shared state is read and written under FLock,
 * since tests add updates and query counts while requests are being answered.
 */
#include "FakeUpdates.h"

#include <nlohmann/json.hpp>

FakeUpdates::FakeUpdates(FakeBotApi& AApi)
{
    // Replaces any handler set before; the lambda keeps a pointer to this object.
    AApi.SetHandler([this](const FakeRequest& ARequest) { return Answer(ARequest); });
}

std::int64_t FakeUpdates::AddText(std::int64_t AUserId, const std::string& AFirstName, const std::string& AText,
                                  const std::string& AEntitiesJson)
{
    std::lock_guard lock(FLock);
    // Update and message ids both start at 1 and grow by one per added message, so the first
    // AddText returns update_id 1.
    const std::int64_t updateId = FNextUpdate++;
    const nlohmann::json person{{"id", AUserId}, {"is_bot", false}, {"first_name", AFirstName}};
    const nlohmann::json chat{{"id", AUserId}, {"type", "private"}, {"first_name", AFirstName}};
    nlohmann::json update{{"update_id", updateId},
                          {"message",
                           {{"message_id", FNextMessage++},
                            {"from", person},
                            {"chat", chat},
                            {"date", 1700000000},
                            {"text", AText}}}};
    // An empty AEntitiesJson leaves out the "entities" key; text that is not valid JSON makes
    // nlohmann::json::parse throw.
    if (!AEntitiesJson.empty())
        update["message"]["entities"] = nlohmann::json::parse(AEntitiesJson);
    // Kept as dumped text rather than as a json value, so AddTextWithRawName can still edit its
    // bytes.
    FPending.Acrescentar(updateId, update.dump());
    return updateId;
}

std::int64_t FakeUpdates::AddTextWithRawName(std::int64_t AUserId, const std::string& ARawFirstName,
                                             const std::string& AText)
{
    // AddText escapes the name through dump(); writing the raw name over this plain placeholder
    // afterwards puts its bytes into the JSON unescaped.
    const std::string placeholder = "@@first-name@@";
    const std::int64_t updateId = AddText(AUserId, placeholder, AText);
    std::lock_guard lock(FLock);
    std::string& json = FPending.Ultimo();
    // The name appears under both "from" and "chat", so the placeholder is replaced twice.
    for (std::size_t at = json.find(placeholder); at != std::string::npos; at = json.find(placeholder, at))
        json.replace(at, placeholder.size(), ARawFirstName);
    return updateId;
}

void FakeUpdates::FailOnce(int AErrorCode, const std::string& ADescription)
{
    std::lock_guard lock(FLock);
    // Only one failure is kept: a second FailOnce before the next getUpdates replaces the first.
    FFailure = FakeAnswer::Error(AErrorCode, ADescription);
}

std::size_t FakeUpdates::Unconfirmed() const
{
    std::lock_guard lock(FLock);
    return FPending.Tamanho();
}

std::vector<std::int64_t> FakeUpdates::Offsets() const
{
    std::lock_guard lock(FLock);
    return FOffsets;
}

int FakeUpdates::Deliveries(std::int64_t AUpdateId) const
{
    std::lock_guard lock(FLock);
    const auto it = FDeliveries.find(AUpdateId);
    // Zero for an id that was never given out.
    return it == FDeliveries.end() ? 0 : it->second;
}

std::optional<FakeAnswer> FakeUpdates::Answer(const FakeRequest& ARequest)
{
    // Other methods fall through to the server's queues and standing answers.
    if (ARequest.BotMethod != "getUpdates")
        return std::nullopt;
    // Numbers are read only from the request's text parts (Field), not from its URL query; an
    // absent or empty field gives ADefault, and text that is not a number makes std::stoll throw.
    const auto number = [&](const std::string& AName, std::int64_t ADefault) {
        const std::string text = ARequest.Field(AName);
        return text.empty() ? ADefault : std::stoll(text);
    };

    const std::int64_t offset = number("offset", 0);
    std::lock_guard lock(FLock);
    // Recorded before the failure check, so a failing call still shows up in Offsets.
    FOffsets.push_back(offset);
    // Returned before Confirmar, so the failing call confirms nothing and the same updates come in
    // the next batch.
    if (FFailure) {
        const FakeAnswer failure = *FFailure;
        FFailure.reset();
        return failure;
    }
    // Confirmar runs before Lote so updates confirmed by this offset are not part of this answer's
    // batch.
    FPending.Confirmar(offset);
    std::string result = "[";
    // Without a "limit" field, a batch holds at most 100 updates.
    for (const auto& [id, json] : FPending.Lote(number("limit", 100))) {
        // Commas go only between items, so an empty batch answers "[]".
        if (result.size() > 1)
            result += ",";
        result += json;
        // Counted on each delivery: an update sent again before a later offset confirms it reaches
        // 2.
        ++FDeliveries[id];
    }
    return FakeAnswer::Ok(result + "]");
}
