#pragma once
// TDemoBotApi: a small Bot API server for the demo, on 127.0.0.1 only. The program talks to it
// through --api-url exactly as it talks to Telegram; the demo chat window talks to its user side.
//
// Bot side, "/bot<token>/<method>" (parameters from the query, a form, multipart or JSON):
//   getUpdates         offset confirms every update below it (a negative one keeps the last
//                      -offset), limit 1..100, timeout waits up to that many seconds for an update;
//                      a newer poll ends a waiting one with 409, as the service does
//   sendMessage        to a person who has written; legacy Markdown read as the service reads it,
//                      an entity without an end refused with 400 "Bad Request: can't parse entities"
//   answerCallbackQuery, setMyCommands, deleteMyCommands, getMyCommands, getMe, getFile
// A wrong token gets 401 "Unauthorized", an unknown method 404 "Not Found".
//
// User side, "/demo/..." (JSON answers {"ok":true,"result":...}), for the demo's staff only:
//   GET  /demo/people                                   the demo's staff
//   POST /demo/send      {"user_id":N,"text":"..."}     writes to the bot as that person
//   POST /demo/press     {"user_id":N,"message_id":M,"data":"..."}   presses an inline button
//   GET  /demo/messages?user_id=N&after=M[&timeout=S]   the person's chat after message M: what
//                                                       they wrote, the bot's replies (text,
//                                                       entities, reply_markup) and the answers to
//                                                       their button presses
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace demo {

class TDemoBotApi {
public:
    // Listens on 127.0.0.1:APort (0: a free port); throws std::runtime_error when it cannot.
    // AToken: the only token accepted.
    explicit TDemoBotApi(std::string AToken, int APort = 0);
    // Stops: waiting polls end, the port is closed.
    ~TDemoBotApi();
    TDemoBotApi(const TDemoBotApi&) = delete;
    TDemoBotApi& operator=(const TDemoBotApi&) = delete;

    int Port() const;
    // "http://127.0.0.1:PORT", the program's --api-url.
    std::string BaseUrl() const;
    // Blocks until Stop() is called from elsewhere.
    void Wait();
    void Stop();

    // The raw text of every sendMessage accepted, oldest first (for checks).
    std::vector<std::string> TextosEnviados() const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

} // namespace demo
