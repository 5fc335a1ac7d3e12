#include <gtest/gtest.h>
#include <QtGlobal>

// The app layer's windows arrive with their own tests; this keeps the executable honest meanwhile.
TEST(AppLayer, LinksQt6)
{
    EXPECT_EQ(qVersion()[0], '6');
}
