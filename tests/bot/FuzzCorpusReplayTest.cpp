// Replays the fuzz corpus (fuzz/corpus/) through the same dispatch as the fuzz target: every reply
// in it, odd ones included, goes through the facade, the conversation manager and the bot logic
// without an escaping exception, without an unexpected failure, with every request it opened
// answered and without the token in anything shown. A few seeds are checked for what the bot
// answered, so the dispatch is known to reach the bot logic at all.
#include "TempDir.h"
#include "UpdateDispatch.h"
#include "uBotLogica.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FuzzCorpusReplay : public ::testing::Test {
protected:
    TFuzzResult Replay(const std::string& ASeed)
    {
        const fs::path file = fs::path(VARNEL_FUZZ_CORPUS) / (ASeed + ".json");
        EXPECT_TRUE(fs::exists(file)) << file;
        return Dispatch.Run(ReadFile(file));
    }

    static std::vector<TFuzzSend> SendsTo(const TFuzzResult& AResult, std::int64_t AChat)
    {
        std::vector<TFuzzSend> sends;
        for (const auto& send : AResult.Sends)
            if (send.Method == "sendMessage" && send.ChatId == std::to_string(AChat))
                sends.push_back(send);
        return sends;
    }

    TempDir Folder;
    TUpdateDispatch Dispatch{QString::fromStdString(Folder.path().string())};
};

TEST_F(FuzzCorpusReplay, EveryInputIsDispatchedSafely)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(VARNEL_FUZZ_CORPUS))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u);

    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        TFuzzResult result;
        ASSERT_NO_THROW(result = Dispatch.Run(ReadFile(file)));
        for (const QString& text : result.Errors + result.Messages + result.Logged) {
            EXPECT_FALSE(text.contains(QLatin1String(kFuzzToken))) << text.toStdString();
            EXPECT_FALSE(text.startsWith(QLatin1String("Erro Inesperado"))) << text.toStdString();
        }
        EXPECT_EQ(result.RequestsUnanswered, 0);
    }
}

TEST_F(FuzzCorpusReplay, SeedsReachTheBotLogic)
{
    const TFuzzResult found = Replay("found_sale");
    ASSERT_EQ(SendsTo(found, kFuzzAutorizado).size(), 1u);
    EXPECT_EQ(SendsTo(found, kFuzzAutorizado)[0].Text.rfind("*DATA DA VENDA*: ", 0), 0u);
    EXPECT_EQ(found.RequestsOpened, 1);
    EXPECT_TRUE(found.Errors.isEmpty()) << found.Errors.join('\n').toStdString();

    const TFuzzResult unknown = Replay("unknown_sender");
    ASSERT_EQ(SendsTo(unknown, 555666777).size(), 1u);
    EXPECT_EQ(SendsTo(unknown, 555666777)[0].Text, "Você foi cadastrado no sistema espere a autorização");

    const TFuzzResult callback = Replay("callback");
    ASSERT_EQ(SendsTo(callback, kFuzzAutorizado).size(), 1u);
    EXPECT_EQ(SendsTo(callback, kFuzzAutorizado)[0].Text, "Digite uma sequencia:");

    // The Bot API's own error ends the poll through the log hook, as on the console.
    const TFuzzResult conflict = Replay("error_envelope");
    EXPECT_TRUE(conflict.PollAborted);
    EXPECT_FALSE(conflict.Logged.isEmpty());
    EXPECT_TRUE(conflict.Sends.empty());
}

// Ten chats write at once: five are served, five wait; closing them all for inactivity raises each
// last message again, and still every message is answered once.
TEST_F(FuzzCorpusReplay, QueuedAndClosedConversationsAnswerEachMessageOnce)
{
    const TFuzzResult result = Replay("many_chats_queue");
    std::map<std::string, int> replies;
    for (const auto& send : result.Sends)
        if (send.Method == "sendMessage")
            ++replies[send.ChatId];
    EXPECT_EQ(replies.size(), 9u); // eight new senders and the authorised one
    for (const auto& [chat, count] : replies)
        EXPECT_EQ(count, chat == std::to_string(kFuzzAutorizado) ? 2 : 1) << chat;
    EXPECT_EQ(result.RequestsOpened, 2);
}

} // namespace
