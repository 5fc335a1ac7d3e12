#include <gtest/gtest.h>
#include <QtGlobal>

// The database classes arrive with their own tests; this keeps the executable honest meanwhile.
TEST(DbLayer, LinksQt6)
{
    EXPECT_EQ(qVersion()[0], '6');
}
