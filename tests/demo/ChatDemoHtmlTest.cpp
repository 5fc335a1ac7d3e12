// How the chat window draws a reply: Telegram's formatting from the text and its entities.
#include "uChatDemo.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

QJsonObject Entity(const char* AType, int AOffset, int ALength)
{
    return {{"type", AType}, {"offset", AOffset}, {"length", ALength}};
}

TEST(ChatDemoHtmlTest, EntitiesBecomeTagsAndLineBreaksStay)
{
    struct Case {
        QString Text;
        QJsonArray Entities;
        QString Html;
    };
    const std::vector<Case> cases = {
        {"DATA DA VENDA: 05/03/2024\r\nCLIENTE: Ana", {Entity("bold", 0, 13), Entity("bold", 27, 7)},
         "<b>DATA DA VENDA</b>: 05/03/2024<br><b>CLIENTE</b>: Ana"},
        // Offsets count UTF-16 units: an emoji takes two.
        {QString::fromUtf8("\xF0\x9F\x98\x80 já fim"), {Entity("italic", 3, 2)}, QString::fromUtf8("\xF0\x9F\x98\x80 <i>já</i> fim")},
        {"a <b> & c", {}, "a &lt;b&gt; &amp; c"},
        {"R$ 1,00", {Entity("code", 0, 7)}, "<code>R$ 1,00</code>"},
        {"site", {QJsonObject{{"type", "text_link"}, {"offset", 0}, {"length", 4}, {"url", "https://a.b/?x=\"1\""}}},
         "<a href=\"https://a.b/?x=&quot;1&quot;\">site</a>"},
        // An entity that does not fit the text is left out rather than cut.
        {"abc", {Entity("bold", 2, 5)}, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlDaMensagem(c.Text, c.Entities), c.Html) << c.Text.toStdString();
}

} // namespace
