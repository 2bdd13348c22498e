/*
 * Plays the daily allowance of rewarded ads against a real house ad service, with the clock and
 * the watching of ads in the test's hands. ShowAds takes the offer and has the controller present
 * an ad; the reward that follows lowers the count, and the next load brings the offer back while
 * ads are left. The count and the start of the window live in the settings store under "adsCount"
 * and "lastTime", which is how they outlast a restart. Tests that begin mid-window therefore fill
 * the store before Start, and call Settle when they need the service's answer.
 */
#include "AdsFixture.h"

#include "engine/SettingsStore.h"
#include "support/TimeZone.h"

#include <gtest/gtest.h>

using namespace adstest;
using ads::DailyAdsReward;
using engine::LogLevel;

TEST(DailyAdsReward, FirstStartWritesTheResetAndShowsTheOfferBeforeAnyAdHasLoaded) {
    AdsWorld w;
    w.Start();
    EXPECT_FALSE(w.ads->rewarded) << "the service has not answered yet";
    EXPECT_TRUE(w.offer->ActiveSelf());
    EXPECT_EQ(w.daily->dailyAdsCount, 8);
    EXPECT_EQ(w.Store().GetString("lastTime"), "2026-12-24T08:00:00Z");
    EXPECT_EQ(w.Store().GetInt("adsCount"), 8);
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "next daily reward - first time"));
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "ads count: 8"));
    // Contains matches a whole message, so the "first time" line checked above does not count as
    // this one.
    EXPECT_FALSE(w.log.Contains(LogLevel::Info, "next daily reward"));
}

TEST(DailyAdsReward, EightRewardsInAWindowThenTheNinthIsRefused) {
    AdsWorld w;
    w.Start();
    w.Settle();
    for (int i = 1; i <= 8; ++i) {
        ASSERT_TRUE(w.offer->ActiveSelf()) << "before ad " << i;
        ASSERT_TRUE(w.ads->rewarded->IsLoaded()) << "before ad " << i;
        // Each turn uses up one ad: the count is 7 after the first and 0 after the eighth. Settle
        // covers both the reward and the loading of the next ad.
        w.daily->ShowAds();
        EXPECT_FALSE(w.offer->ActiveSelf()) << "taking the offer hides it";
        w.Settle();
        EXPECT_EQ(w.daily->dailyAdsCount, 8 - i);
        EXPECT_EQ(w.Store().GetInt("adsCount"), 8 - i);
    }
    // Round brackets make this eight entries of 1, one reward of the default amount per ad.
    EXPECT_EQ(w.paid, std::vector<int32_t>(8, 1));
    EXPECT_TRUE(w.ads->rewarded->IsLoaded()) << "the next ad is loaded all the same";
    EXPECT_FALSE(w.offer->ActiveSelf()) << "a load with no ads left keeps the offer hidden";

    // Emptied because the eight ads before would have left their own messages, and the check below
    // is about the ninth try only.
    w.log.Clear();
    w.daily->ShowAds();
    w.Settle();
    EXPECT_EQ(w.presented.size(), 8u);
    EXPECT_EQ(w.paid.size(), 8u);
    EXPECT_FALSE(w.log.Contains(LogLevel::Info, "show reward ad"));

    // Later in the same window, after a restart: still nothing left.
    w.now += hours{5};
    // Five hours are less than a day, so the new components must take the stored 0 and not begin
    // again with 8.
    w.Restart();
    w.Settle();
    EXPECT_EQ(w.daily->dailyAdsCount, 0);
    EXPECT_FALSE(w.offer->ActiveSelf());
}

// A start some time after the reset, with 3 ads left from it.
struct StartCase {
    // Used as the end of the test's name by the generator below, so it must be unique and valid in
    // a gtest name.
    const char* name;
    // Signed on purpose: a negative value is a clock that was set back behind the reset.
    std::chrono::seconds sinceReset;
    bool renews;
};

class DailyWindow : public ::testing::TestWithParam<StartCase> {};

// The window is measured from the stored reset: 86399 seconds later the 3 ads stay, at 86400 there
// are 8 again. A clock set back gives a negative span, which is less than a day however large it
// is, so it does not renew.
TEST_P(DailyWindow, RenewsOnlyAWholeDayAfterTheReset) {
    const StartCase& c = GetParam();
    AdsWorld w;
    const auto reset = w.now;
    w.Store().SetString("lastTime", ads::ToUtcText(reset));
    w.Store().SetInt("adsCount", 3);
    w.now = reset + c.sinceReset;
    w.Start();
    EXPECT_EQ(w.daily->dailyAdsCount, c.renews ? 8 : 3);
    EXPECT_EQ(w.Store().GetInt("adsCount"), c.renews ? 8 : 3);
    // A start within the window must not move the reset, or a player who starts the game daily at
    // 23 hours would never get a new window.
    EXPECT_EQ(w.Store().GetString("lastTime"), ads::ToUtcText(c.renews ? w.now : reset)) << "moves only at a reset";
    EXPECT_EQ(w.log.Contains(LogLevel::Info, "next daily reward"), c.renews);
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, c.renews ? "ads count: 8" : "ads count: 3"));
    EXPECT_TRUE(w.offer->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, DailyWindow,
    ::testing::Values(StartCase{"OneHourLater", std::chrono::hours{1}, false},
                      StartCase{"TwentyThreeHoursLater", std::chrono::hours{23}, false},
                      StartCase{"OneSecondShortOfADay", std::chrono::hours{24} - std::chrono::seconds{1}, false},
                      StartCase{"TwentyFourHoursLater", std::chrono::hours{24}, true},
                      StartCase{"ThreeDaysLater", std::chrono::hours{72}, true},
                      StartCase{"ClockSetBackTwoHours", -std::chrono::hours{2}, false},
                      StartCase{"ClockSetBackTwoDays", -std::chrono::hours{48}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DailyAdsReward, AnUsedUpWindowStaysHiddenAndNoAdIsShown) {
    AdsWorld w;
    w.Store().SetString("lastTime", ads::ToUtcText(w.now - std::chrono::hours{2}));
    w.Store().SetInt("adsCount", 0);
    w.Start();
    w.Settle();
    EXPECT_FALSE(w.offer->ActiveSelf());
    // ShowAds is called although the offer is hidden, so the refusal has to come from the reward
    // component and not from the missing button.
    w.daily->ShowAds();
    w.Settle();
    EXPECT_TRUE(w.presented.empty());
}

TEST(DailyAdsReward, ARewardOutsideTheOfferStillCountsAndTheCountMayGoBelowZero) {
    AdsWorld w;
    w.Store().SetString("lastTime", ads::ToUtcText(w.now - std::chrono::hours{2}));
    w.Store().SetInt("adsCount", 0);
    w.Start();
    w.Settle();
    // The space key shows an ad without passing through ShowAds, so the empty allowance does not
    // stop it. The reward is paid and counted all the same, from 0 to -1, and is stored without a
    // lower bound.
    w.e.PressKey("space");
    w.Settle();
    EXPECT_EQ(w.paid.size(), 1u);
    EXPECT_EQ(w.daily->dailyAdsCount, -1);
    EXPECT_EQ(w.Store().GetInt("adsCount"), -1);
    EXPECT_FALSE(w.offer->ActiveSelf());
}

TEST(DailyAdsReward, AFailedLoadKeepsTheOfferHiddenOnceTaken) {
    AdsWorld w;
    // Set before Start, so that the very first load already fails.
    w.service->FailLoads("no fill");
    w.Start();
    w.Settle();
    EXPECT_TRUE(w.offer->ActiveSelf()) << "shown at the start whether or not an ad loaded";
    w.daily->ShowAds();
    w.Settle();
    // Taking the offer hides it, and only a successful load would show it again. No ad was
    // watched, so the count stays at 8.
    EXPECT_FALSE(w.offer->ActiveSelf());
    EXPECT_TRUE(w.presented.empty());
    EXPECT_EQ(w.daily->dailyAdsCount, 8);
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "reward ad failed to show: no fill"));
}

TEST(DailyAdsReward, ALastTimeThatIsNoTimeStartsANewWindow) {
    AdsWorld w;
    w.Store().SetString("lastTime", "yesterday-ish");
    w.Store().SetInt("adsCount", 0);
    w.Start();
    // The unreadable time is treated like a first start, so the stored count of 0 is dropped along
    // with it.
    EXPECT_EQ(w.daily->dailyAdsCount, 8);
    EXPECT_EQ(w.Store().GetString("lastTime"), "2026-12-24T08:00:00Z");
    EXPECT_TRUE(w.offer->ActiveSelf());
    EXPECT_TRUE(w.log.ContainsSubstring(LogLevel::Warning, "yesterday-ish"));
}

TEST(UtcText, ReadsBackWhatItWritesAndNothingElse) {
    using namespace std::chrono;
    const auto t = sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59} + seconds{58};
    EXPECT_EQ(ads::ToUtcText(t), "2024-02-29T23:59:58Z");
    EXPECT_EQ(ads::ParseUtcText(ads::ToUtcText(t)), t);
    // The fraction is cut off, not rounded: 58.9 seconds are written as 58.
    EXPECT_EQ(ads::ToUtcText(t + milliseconds{900}), "2024-02-29T23:59:58Z") << "to the second";
    // Wrong in turn: no text, a leap day in a common year, month 13, hour 24, no closing Z, text
    // after the Z, and another format.
    for (const char* bad : {"", "2023-02-29T10:00:00Z", "2024-13-01T10:00:00Z", "2024-01-01T24:00:00Z",
                            "2024-01-01T10:00:00", "2024-01-01T10:00:00Zjunk", "12/24/2026 08:00:00"})
        EXPECT_FALSE(ads::ParseUtcText(bad)) << bad;
}

TEST(DailyAdsReward, AfterTheEighthAdTheNoteSaysWhenTheNextComesAndItComesThen) {
    // 08:00 UTC is 15:00 in Vietnam: the next window opens tomorrow at 15:00
    // there, and at 15:00 today for a player whose reset was at midnight.
    support::TimeZone zone(support::kVietnamTime);
    struct Case {
        const char* what;
        std::chrono::hours resetToWatching; // from the reset to the eighth ad
        const char* note;
    };
    // The reset is at 08:00 UTC on the 24th. One hour later it is 16:00 in Vietnam, still the
    // 24th, so 15:00 on the 25th is "tomorrow". Ten hours later it is 01:00 on the 25th there, so
    // the same moment needs no "tomorrow".
    for (const Case& c : {Case{"watched soon after the reset", hours{1}, "No ads left today. The next one comes tomorrow at 15:00"},
                          Case{"watched at 01:00 the next local day", hours{10},
                               "No ads left today. The next one comes at 15:00"}}) {
        SCOPED_TRACE(c.what);
        AdsWorld w;
        w.Start();
        w.Settle();
        EXPECT_FALSE(w.note->Owner().ActiveSelf()) << "no note while ads are left";
        w.now += c.resetToWatching;
        for (int i = 0; i < 8; ++i) {
            w.daily->ShowAds();
            w.Settle();
        }
        ASSERT_EQ(w.daily->dailyAdsCount, 0);
        EXPECT_FALSE(w.offer->ActiveSelf());
        EXPECT_TRUE(w.note->Owner().ActiveSelf());
        EXPECT_EQ(w.note->text, c.note);
        // A start in between says it again.
        w.Restart();
        w.Settle();
        EXPECT_TRUE(w.note->Owner().ActiveSelf());
        EXPECT_EQ(w.note->text, c.note);
        // The time comes while the game runs: a new window, no note.
        w.now = sys_days{year{2026} / 12 / 25} + hours{8};
        // Exactly 24 hours after the reset in both cases. A single frame is enough, with no
        // restart and no call to the component, so the running game notices the end of the window
        // by itself.
        w.run.Frame();
        EXPECT_EQ(w.daily->dailyAdsCount, 8);
        EXPECT_TRUE(w.offer->ActiveSelf());
        EXPECT_FALSE(w.note->Owner().ActiveSelf());
        EXPECT_EQ(w.Store().GetString("lastTime"), "2026-12-25T08:00:00Z");
    }
}
