#pragma once
// The end-to-end fixture: a demo folder, the fake Bot API with its pending updates, and the
// service set up on them (not started). A fixture of a suite derives from it, with the service's
// extra arguments and environment when it needs them:
//
//   class DatabaseFault : public harness::ServiceFixture<> { ... };
//   class BotApiFault : public harness::ServiceFixture<::testing::TestWithParam<FaultCase>> {
//       BotApiFault() : ServiceFixture({}, {"VARNEL_WATCHDOG_MS=5000"}) {}
//   };
#include "AppTestSupport.h"
#include "DemoFolder.h"
#include "FakeBotApi.h"
#include "FakeUpdates.h"
#include "ServiceHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harness {

template <class TBase = ::testing::Test>
class ServiceFixture : public TBase {
protected:
    explicit ServiceFixture(std::vector<std::string> AExtraArgs = {}, std::vector<std::string> AExtraEnv = {})
        : FService(FDemo, FApi.BaseUrl(), std::move(AExtraArgs), std::move(AExtraEnv))
    {
    }

    // Made first: the demo folder's databases need the application.
    struct AppFirst {
        AppFirst() { App(); }
    } FApp;
    DemoFolder FDemo;
    FakeBotApi FApi;
    FakeUpdates FUpdates{FApi};
    ServiceHarness FService;
};

} // namespace harness
