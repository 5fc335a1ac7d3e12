/*
 * Checks the redaction helpers: RedactToken replaces every occurrence of a given token with
 * <redacted>, TokenOfUrl takes the token that follows "/bot" in a URL, RedactUrlToken redacts a
 * text using the token found in a URL, and RedactBotTokens replaces whatever looks like a bot
 * token after "bot".
 */
#include "HttpSeam.Redact.h"

#include <gtest/gtest.h>

TEST(Redact, TokenIsReplacedWhereverItAppears)
{
    EXPECT_EQ(RedactToken("https://h/botABC/sendMessage ABC", "ABC"), "https://h/bot<redacted>/sendMessage <redacted>");
    EXPECT_EQ(RedactToken("no token here", ""), "no token here");
    EXPECT_EQ(TokenOfUrl("https://h/bot12:xy/getMe"), "12:xy");
    EXPECT_EQ(TokenOfUrl("http://h/file/bot12:xy/photos/a.jpg"), "12:xy");
    EXPECT_EQ(TokenOfUrl("http://h/other"), "");
    EXPECT_EQ(RedactUrlToken("failed: http://h/botT0K/getMe", "http://h/botT0K/getMe"),
              "failed: http://h/bot<redacted>/getMe");
}

TEST(Redact, AnythingShapedLikeABotTokenIsReplaced)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"GET /bot123456789:AAH-x_9zQ/getMe", "GET /bot<redacted>/getMe"},
        {"bot1:a and bot2:b", "bot<redacted> and bot<redacted>"},
        {"robot: no digits", "robot: no digits"},
        {"bot123: nothing after colon", "bot123: nothing after colon"},
        {"bot", "bot"},
    };
    // A bot-shaped token needs digits, a colon and something other than a blank after it, so
    // "robot:" and "bot123: " stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(RedactBotTokens(c.text), c.expected) << c.text;
}
