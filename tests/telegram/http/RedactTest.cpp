/*
 * Tests the functions that hide a bot token in log text. They replace a known token, a token taken
 * from a URL's /bot segment, or anything shaped like bot followed by digits, a colon and more
 * characters. In each form a percent-encoded colon, %3A or %3a, counts as the colon.
 */
#include "HttpSeam.Redact.h"

#include <gtest/gtest.h>

TEST(Redact, TokenIsReplacedWhereverItAppears)
{
    // Every occurrence is replaced, not only the one inside the URL; an empty token leaves the
    // text as it was.
    EXPECT_EQ(RedactToken("https://h/botABC/sendMessage ABC", "ABC"), "https://h/bot<redacted>/sendMessage <redacted>");
    EXPECT_EQ(RedactToken("no token here", ""), "no token here");
    // The token is the text after /bot up to the next slash, also under a /file/ path.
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
    // bot must be followed by digits, a colon and at least one token character; robot: and bot123
    // followed by a space stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(RedactBotTokens(c.text), c.expected) << c.text;
}

TEST(Redact, PercentEncodedTokensAreReplacedToo)
{
    struct Case {
        std::string text;
        std::string token;
        const char* expected;
    } cases[] = {
        {"GET /bot12%3Axy/getMe", "12:xy", "GET /bot<redacted>/getMe"},
        {"GET /bot12%3axy/getMe and 12:xy", "12:xy", "GET /bot<redacted>/getMe and <redacted>"},
        {"url /bot12%3Axy/getMe, plain 12:xy", "12%3Axy", "url /bot<redacted>/getMe, plain <redacted>"},
        // A token that is part of the placeholder's own text is not replaced twice.
        {"red", "red", "<redacted>"},
        // The token's head repeated just before it, and a token that begins with its separator.
        {"1212:xy 12:x", "12:xy", "12<redacted> 12:x"},
        {"a%3Ab :b", ":b", "a<redacted> <redacted>"},
    };
    // The token red lies inside the placeholder yet is replaced only once, so replaced text is
    // never rescanned. In 1212:xy the match starts at the second 12, and 12:x is too short to
    // match.
    for (const auto& c : cases)
        EXPECT_EQ(RedactToken(c.text, c.token), c.expected) << c.text;
    EXPECT_EQ(RedactUrlToken("failed: http://h/bot12%3Axy/getMe", "http://h/bot12%3Axy/getMe"),
              "failed: http://h/bot<redacted>/getMe");
    EXPECT_EQ(RedactBotTokens("GET /bot123%3AAAH-x/getMe /bot9%3ab"), "GET /bot<redacted>/getMe /bot<redacted>");
    // An encoded colon with nothing after it is not a token.
    EXPECT_EQ(RedactBotTokens("bot12%3A alone"), "bot12%3A alone");
}
