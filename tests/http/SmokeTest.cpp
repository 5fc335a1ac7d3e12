#include <gtest/gtest.h>

// The transport classes arrive with their own tests; this keeps the executable honest meanwhile.
TEST(HttpLayer, Builds)
{
    SUCCEED();
}
