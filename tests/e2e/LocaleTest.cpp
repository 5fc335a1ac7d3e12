// Dates and amounts in the bot's answers as the service writes them under each environment it may
// be started in: with no regional settings (LANG unset, C or POSIX, as systemd starts a service)
// the Brazilian formats the texts are written for; a real system locale is followed; --locale
// overrides both.
#include "FakeBotApi.h"
#include "FakeUpdates.h"
#include "ServiceFixture.h"
#include "uBaseDemo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every variable the C library and Qt read the locale from, removed.
const std::vector<std::string> kNoLocale = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LANG", "LANGUAGE"};

std::vector<std::string> With(std::vector<std::string> AEnv, const std::string& AEntry)
{
    AEnv.push_back(AEntry);
    return AEnv;
}

struct LocaleCase {
    const char* Name;
    std::vector<std::string> Env;
    std::vector<std::string> Args;
    bool Brazilian; // else the en_US formats
};

void PrintTo(const LocaleCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

const LocaleCase kCases[] = {
    {"LangUnset", kNoLocale, {}, true},
    {"LangC", With(kNoLocale, "LANG=C"), {}, true},
    {"LangCUtf8", With(kNoLocale, "LANG=C.UTF-8"), {}, true},
    {"LangPosix", With(kNoLocale, "LANG=POSIX"), {}, true},
    {"LangEnUs", With(kNoLocale, "LANG=en_US.UTF-8"), {}, false},
    {"OptionOverC", With(kNoLocale, "LANG=C"), {"--locale", "en_US"}, false},
    {"OptionOverEnUs", With(kNoLocale, "LANG=en_US.UTF-8"), {"--locale", "pt_BR"}, true},
};

class LocaleTest : public harness::ServiceFixture<::testing::TestWithParam<LocaleCase>> {
protected:
    LocaleTest() : ServiceFixture(GetParam().Args, GetParam().Env) {}
};

TEST_P(LocaleTest, AnswerIsWrittenInTheChosenFormats)
{
    const LocaleCase& c = GetParam();
    const std::int64_t ana = 5301;
    FDemo.RegisterAuthorised(ana, "Ana");
    FService.Start();
    ASSERT_TRUE(FService.WaitUntilActive()) << FService.Output();

    FUpdates.AddText(ana, "Ana", std::to_string(BaseDemo::kVendaCompleta));
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (answer.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const FakeRequest& r : FApi.RequestsFor("sendMessage"))
            if (r.Field("text").find("*DATA DA VENDA*") != std::string::npos)
                answer = r.Field("text");
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(answer.empty()) << FService.Output();

    if (c.Brazilian) {
        EXPECT_NE(answer.find("*DATA DA VENDA*: 05/03/2024 14:30:00"), std::string::npos) << answer;
        EXPECT_NE(answer.find("*VALOR DA VENDA*: R$ 1.234,50"), std::string::npos) << answer;
    } else {
        EXPECT_EQ(answer.find("05/03/2024"), std::string::npos) << answer;
        EXPECT_NE(answer.find("*VALOR DA VENDA*: R$ 1,234.50"), std::string::npos) << answer;
    }
    EXPECT_EQ(FService.Stop(), 0) << FService.Output();
}

INSTANTIATE_TEST_SUITE_P(Environments, LocaleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LocaleCase>& AInfo) { return AInfo.param.Name; });

} // namespace
