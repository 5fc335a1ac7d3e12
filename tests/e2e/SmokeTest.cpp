#include <gtest/gtest.h>

#include <filesystem>

// The end-to-end suites arrive with their own tests; this checks the program they drive is built.
TEST(EndToEnd, ProgramIsBuilt)
{
    EXPECT_TRUE(std::filesystem::exists(VARNEL_PROGRAM));
}
