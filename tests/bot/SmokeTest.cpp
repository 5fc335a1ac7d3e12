#include <gtest/gtest.h>
#include <QtGlobal>

// The bot logic arrives with their own tests; this keeps the executable honest meanwhile.
TEST(BotLayer, LinksQt6)
{
    EXPECT_EQ(qVersion()[0], '6');
}
