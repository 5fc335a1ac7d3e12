// The harness itself: the built program starts as the service, its lines are read, SIGTERM ends it
// cleanly and a restart runs it again on the same folder.
#include "FakeBotApi.h"
#include "ServiceHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(SmokeTest, ServiceStartsStopsAndRestartsOnTheDemo)
{
    ASSERT_TRUE(std::filesystem::exists(VARNEL_PROGRAM));
    harness::DemoFolder demo;
    FakeBotApi api;
    api.Always("getUpdates", FakeAnswer::Ok("[]").After(std::chrono::milliseconds(200)));
    harness::ServiceHarness service(demo, api.BaseUrl());

    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
    EXPECT_TRUE(api.WaitForRequests(1));
    EXPECT_EQ(api.LastRequest().Token, harness::kToken);
    EXPECT_EQ(service.Stop(), 0) << service.Output();
    EXPECT_EQ(service.CountLines("Status: Serviço Desativado"), 1u) << service.Output();

    service.Start();
    ASSERT_TRUE(service.WaitUntilActive()) << service.Output();
    EXPECT_EQ(service.Runs(), 2);
    service.Kill();
    EXPECT_EQ(service.ExitStatus(), -SIGKILL);
    EXPECT_EQ(service.CountLines("Status: Serviço Desativado"), 0u);
    EXPECT_EQ(service.Output().find(harness::kToken), std::string::npos);
}

} // namespace
