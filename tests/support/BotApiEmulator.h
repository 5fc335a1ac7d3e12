#pragma once
// The independent Bot API emulator (tests/emulator/server.js) run as a child process on
// 127.0.0.1 with a free port, plus the emulator's client side: what a staff member's Telegram app
// would send and receive.
#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>

class BotApiEmulator {
public:
    // Starts the emulator and waits until it listens; throws when it cannot start.
    BotApiEmulator();
    ~BotApiEmulator();
    BotApiEmulator(const BotApiEmulator&) = delete;
    BotApiEmulator& operator=(const BotApiEmulator&) = delete;

    // Whether the emulator's packages are installed (scripts/test.sh installs them).
    static bool Installed();

    // The Bot API base address, e.g. "http://127.0.0.1:40123".
    std::string BaseUrl() const;
    int Port() const { return port_; }

    // A message from a user to the bot; `message` is a Bot API message object without message_id.
    void SendUserMessage(const std::string& token, nlohmann::json message);
    // A text message from user `userId` in their private chat.
    void SendUserText(const std::string& token, std::int64_t userId, const std::string& firstName,
                      const std::string& text);
    // A press on an inline button with `data` under one of the bot's messages in user `userId`'s
    // private chat (`botMessageId`: the message the button belongs to).
    void SendUserCallback(const std::string& token, std::int64_t userId, const std::string& firstName,
                          const std::string& data, std::int64_t botMessageId = 1);
    // What the bot sent to `chatId` and the client has not read yet (each entry's "message" holds
    // the fields the bot posted, as texts).
    nlohmann::json ReadBotMessages(const std::string& token, std::int64_t chatId);

private:
    void stop();
    nlohmann::json post(const std::string& path, const nlohmann::json& body);

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
};
