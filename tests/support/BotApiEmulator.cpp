/*
 * Runs the Node.js Bot API emulator as a child process and talks to it over HTTP. The constructor
 * picks a free loopback port, spawns "node server.js PORT" with pipes on its stdin and stdout, and
 * returns only after the child prints a line starting with "ready". stop() closes the stdin pipe,
 * sends SIGTERM and, if needed, SIGKILL. Every client call goes through post(), which opens a new
 * httplib client for each request and parses the JSON reply.
 */
#include "BotApiEmulator.h"
#include "FreePort.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef VARNEL_EMULATOR_DIR
#error "VARNEL_EMULATOR_DIR must name tests/emulator"
#endif

// The process environment, passed unchanged to posix_spawnp so node runs with the same PATH and
// settings as the test.
extern char** environ;

namespace {

const std::filesystem::path kEmulatorDir = VARNEL_EMULATOR_DIR;

} // namespace

bool BotApiEmulator::Installed()
{
    return std::filesystem::exists(kEmulatorDir / "node_modules" / "telegram-test-api");
}

BotApiEmulator::BotApiEmulator()
{
    if (!Installed())
        throw std::runtime_error("the Bot API emulator is not installed (run scripts/test.sh)");
    // The port is only known to be free at this moment; the child is told to bind it through its
    // command line.
    port_ = FreeLoopbackPort();

    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("pipe() failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, toChild's read end becomes stdin and fromChild's write end becomes stdout. The
    // parent's ends are closed there so they do not keep the pipes open.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const std::string script = (kEmulatorDir / "server.js").string();
    const std::string port = std::to_string(port_);
    char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(port.c_str()), nullptr};
    const int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends at once, so a read on fromChild[0] returns 0 as soon as
    // the child exits instead of blocking.
    close(toChild[0]);
    close(fromChild[1]);
    // The write end stays open for the object's life. stop() closes it, which gives the child
    // end-of-file on its stdin.
    stdinFd_ = toChild[1];
    if (rc != 0) {
        close(fromChild[0]);
        throw std::runtime_error("cannot start node");
    }

    // Wait for "ready PORT" (at most 30 s).
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char c;
    // Reads one byte at a time until a newline, end of file or a read error; the collected line
    // excludes the newline.
    while (std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = read(fromChild[0], &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            break;
        line += c;
    }
    close(fromChild[0]);
    // This is a starts-with test: rfind at position 0 matches only a prefix, so "ready 40123"
    // passes and an empty line fails.
    if (line.rfind("ready", 0) != 0) {
        stop();
        throw std::runtime_error("the Bot API emulator did not start");
    }
}

BotApiEmulator::~BotApiEmulator()
{
    stop();
}

// May be called more than once: both handles are set back to -1 after use, and the destructor
// calls it again after a failed start.
void BotApiEmulator::stop()
{
    if (stdinFd_ >= 0) {
        close(stdinFd_);
        stdinFd_ = -1;
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Up to 50 polls of 100 ms give a 5 s grace after SIGTERM, before SIGKILL and a blocking
        // reap.
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
}

std::string BotApiEmulator::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

nlohmann::json BotApiEmulator::post(const std::string& path, const nlohmann::json& body)
{
    // Uses a new connection per call, with 5 s to connect and 10 s to read. A missing response
    // throws, and a body that is not JSON makes parse throw.
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const auto response = client.Post(path.c_str(), body.dump(), "application/json");
    if (!response)
        throw std::runtime_error("the Bot API emulator did not answer " + path);
    return nlohmann::json::parse(response->body);
}

void BotApiEmulator::SendUserMessage(const std::string& token, nlohmann::json message)
{
    // The emulator reads the token from the message object itself, so it is added to the caller's
    // copy.
    message["botToken"] = token;
    post("/sendMessage", message);
}

void BotApiEmulator::SendUserText(const std::string& token, std::int64_t userId,
                                  const std::string& firstName, const std::string& text)
{
    SendUserMessage(token, {
        {"from", {{"id", userId}, {"is_bot", false}, {"first_name", firstName}}},
        {"chat", {{"id", userId}, {"type", "private"}, {"first_name", firstName}}},
        {"date", static_cast<std::int64_t>(std::time(nullptr))},
        {"text", text},
    });
}

void BotApiEmulator::SendUserCallback(const std::string& token, std::int64_t userId,
                                      const std::string& firstName, const std::string& data,
                                      std::int64_t botMessageId)
{
    // The callback carries a copy of the bot message the button belongs to: id botMessageId, a
    // sender with id 1 marked as a bot, and the text "Menu".
    post("/sendCallback", {
        {"botToken", token},
        {"from", {{"id", userId}, {"is_bot", false}, {"first_name", firstName}}},
        {"message", {
            {"message_id", botMessageId},
            {"from", {{"id", 1}, {"is_bot", true}, {"first_name", "Bot"}}},
            {"chat", {{"id", userId}, {"type", "private"}, {"first_name", firstName}}},
            {"date", static_cast<std::int64_t>(std::time(nullptr))},
            {"text", "Menu"},
        }},
        {"data", data},
    });
}

nlohmann::json BotApiEmulator::ReadBotMessages(const std::string& token, std::int64_t chatId)
{
    // An answer without "result" gives an empty array instead of throwing.
    return post("/getUpdates", {{"token", token}, {"chatId", chatId}}).value("result", nlohmann::json::array());
}
