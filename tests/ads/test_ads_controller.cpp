/*
 * Follows the controller and the house ad service through initialising, loading, showing, closing
 * and requesting the next ad. Most of the order is read from the Info log, so changing the wording
 * or order of those messages breaks these tests. The world's presenter either finishes an ad at
 * once or keeps its answer in pending for the test to give. Service replies arrive in later
 * frames, which is why Settle stands between an action and its checks. The closing tests use the
 * service and the number helpers without a controller.
 */
#include "AdsFixture.h"

#include "engine/SettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace adstest;
using engine::LogLevel;

namespace {
// Gives the Info lines in logged order, so comparing with a full list also catches an extra,
// missing or misplaced line.
std::vector<std::string> Infos(const engine::LogCapture& log) { return log.Texts(LogLevel::Info); }
} // namespace

TEST(AdsController, InitialisesThenSetsUpAndRequestsBothAdsInOrder) {
    AdsWorld w;
    // The settings go into the store before StartAds, because the controller takes up the test
    // device while it starts.
    w.Store().SetString(services::AdsSettings::RewardedUnitKey, "unit-r");
    w.Store().SetString(services::AdsSettings::TestDeviceKey, "device-7");
    w.StartAds();
    // The configuration is already in place while the service is not yet initialised: it has to be
    // set first.
    EXPECT_EQ(w.service->Configuration().testDeviceIds, std::vector<std::string>{"device-7"});
    EXPECT_FALSE(w.service->Initialized());
    int loaded = 0;
    // Subscribing this late is still in time, since no load is reported until Settle runs the
    // frames.
    w.ads->OnRewardLoaded.Subscribe([&] { ++loaded; });
    w.Settle();
    EXPECT_EQ(Infos(w.log),
              (std::vector<std::string>{"advertising service initialised", "interstitial init complete",
                                        "RequestReward", "request interstitial", "reward ad loaded",
                                        "interstitial load complete"}));
    EXPECT_EQ(loaded, 1);
    // The ad objects do not exist until the service has answered, so they are checked before being
    // dereferenced.
    ASSERT_TRUE(w.ads->rewarded && w.ads->interstitial);
    EXPECT_TRUE(w.ads->rewarded->IsLoaded());
    EXPECT_TRUE(w.ads->interstitial->IsLoaded());
    ASSERT_EQ(w.ads->settings->rewardedUnitId, "unit-r");
    // No interstitial unit was stored, so the default of a fresh AdsSettings must remain.
    EXPECT_EQ(w.ads->settings->interstitialUnitId, services::AdsSettings{}.interstitialUnitId);

    w.ads->ShowRewardAds();
    ASSERT_EQ(w.presented.size(), 1u);
    EXPECT_EQ(w.presented[0].unitId, "unit-r");
    EXPECT_TRUE(w.presented[0].rewarded);
}

TEST(AdsController, ARewardOfFivePointNineIsReportedAsFive) {
    AdsWorld w(5.9);
    w.StartAds();
    w.Settle();
    // Drops the start-up lines, so the list below holds one cycle from show to next load.
    w.log.Clear();
    w.ads->ShowRewardAds();
    w.Settle();
    // The fraction is cut for the listeners, while the log line keeps the full 5.9.
    EXPECT_EQ(w.paid, std::vector<int32_t>{5});
    EXPECT_EQ(Infos(w.log), (std::vector<std::string>{"show reward ad", "hints: 5.9", "reward ad closed",
                                                      "RequestReward", "reward ad loaded"}));
}

TEST(AdsController, NothingIsShownBeforeAnAdHasLoaded) {
    AdsWorld w;
    w.StartAds();
    w.ads->ShowRewardAds(); // not even initialised
    w.ads->ShowAds();
    // One frame is enough for the initialisation and the requests, but not for the loads, so this
    // tries the state in between.
    w.run.Frame(); // initialised, ads requested, not loaded yet
    w.ads->ShowRewardAds();
    w.Settle();
    EXPECT_TRUE(w.presented.empty());
    EXPECT_FALSE(w.log.Contains(LogLevel::Info, "show reward ad"));
    // ShowAds logs its attempt even with nothing loaded, whereas ShowRewardAds stays silent;
    // "interstitial showed" is the line that proves a display.
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "show interstitial"));
    EXPECT_FALSE(w.log.Contains(LogLevel::Info, "interstitial showed"));
}

TEST(AdsController, AnInterstitialIsShownAndTheNextRequestedWhenItCloses) {
    AdsWorld w;
    w.StartAds();
    w.Settle();
    w.log.Clear();
    w.ads->ShowAds();
    w.Settle();
    ASSERT_EQ(w.presented.size(), 1u);
    EXPECT_FALSE(w.presented[0].rewarded);
    EXPECT_TRUE(w.paid.empty()) << "an interstitial pays nothing";
    EXPECT_EQ(Infos(w.log), (std::vector<std::string>{"show interstitial", "interstitial showed",
                                                      "interstitial close", "request interstitial",
                                                      "interstitial load complete"}));
}

TEST(AdsController, AnAdClosedBeforeItsEndPaysNothingAndTheNextIsRequested) {
    AdsWorld w;
    w.watchAtOnce = false;
    w.StartAds();
    w.Settle();
    w.ads->ShowRewardAds();
    ASSERT_EQ(w.pending.size(), 1u);
    EXPECT_FALSE(w.ads->rewarded->IsLoaded()) << "a shown ad is used up";
    // The held answer stays callable after its first use. The false must settle the ad for good,
    // or the true that follows would pay for an ad that was not watched.
    w.pending[0](false);
    w.pending[0](true); // a second answer is ignored
    w.Settle();
    EXPECT_TRUE(w.paid.empty());
    EXPECT_EQ(w.log.Texts(LogLevel::Info).back(), "reward ad loaded");
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "reward ad closed"));
}

TEST(AdsController, TheSpaceKeyShowsTheRewardedAd) {
    AdsWorld w;
    w.StartAds();
    w.Settle();
    w.e.PressKey("space");
    w.Settle();
    EXPECT_EQ(w.paid, std::vector<int32_t>{1});
}

TEST(AdsController, ListenersGoneMeanNoCallsButTheAdStillCloses) {
    AdsWorld w;
    w.StartAds();
    // This removes the world's own listener as well, so paid could not show a reward here and the
    // log has to.
    w.ads->OnRewardedCompleted.Clear();
    w.Settle();
    w.ads->ShowRewardAds();
    w.Settle();
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "hints: 1"));
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "reward ad closed"));
}

// Failures: what the log says, and that no new request follows.
struct FailureCase {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    bool failLoads;
    bool failShows;
    // Chooses which of the two ads is shown and whose request line is counted.
    bool interstitial;
    const char* logLine;
};

class AdsFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AdsFailures, AreLoggedAndNotRequestedAgain) {
    const FailureCase& c = GetParam();
    AdsWorld w;
    // Failures are set before StartAds, since the first loads are requested during the Settle that
    // follows.
    if (c.failLoads) w.service->FailLoads("no fill");
    if (c.failShows) w.service->FailShows("screen busy");
    w.StartAds();
    w.Settle();
    if (c.interstitial) w.ads->ShowAds();
    else w.ads->ShowRewardAds();
    w.Settle();
    // Leaves plenty of frames in which a repeated request would show up in the log.
    w.run.Frames(30);
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, c.logLine)) << c.logLine;
    EXPECT_TRUE(w.presented.empty());
    EXPECT_TRUE(w.paid.empty());
    auto infos = Infos(w.log);
    const char* request = c.interstitial ? "request interstitial" : "RequestReward";
    // The single request is the one made at start-up. After a normal close there would be a
    // second.
    EXPECT_EQ(std::count(infos.begin(), infos.end(), request), 1) << "no second request";
    EXPECT_FALSE(c.interstitial ? w.ads->interstitial->IsLoaded() : w.ads->rewarded->IsLoaded());
}

// Both rewarded cases expect the same words before the colon, so the reason after it is what tells
// a failed load from a failed show.
INSTANTIATE_TEST_SUITE_P(
    Paths, AdsFailures,
    ::testing::Values(FailureCase{"RewardedLoad", true, false, false, "reward ad failed to show: no fill"},
                      FailureCase{"RewardedShow", false, true, false, "reward ad failed to show: screen busy"},
                      FailureCase{"InterstitialLoad", true, false, true, "failed to load interstitial: no fill"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AdsController, ARewardedAdWithNoScreenToShowOnFailsToShow) {
    AdsWorld w;
    // Without a presenter the service has nobody to hand the ad to, and this must end in a logged
    // failure.
    w.service->SetPresenter(nullptr);
    w.StartAds();
    w.Settle();
    w.ads->ShowRewardAds();
    w.Settle();
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "reward ad failed to show: no screen to show the ad on"));
}

TEST(HouseAds, LoadsTakeThePromotionsInTurnAndFailWithoutAny) {
    engine::Engine e;
    engine::HeadlessRunner run(e);
    services::HouseAdService service;
    std::vector<std::string> titles;
    service.SetPresenter([&](const services::HouseAd& ad, services::HouseAdService::Finished done) {
        titles.push_back(ad.promotion.title);
        done(true);
    });
    auto ad = service.CreateRewardedAd("unit");
    std::vector<std::string> errors;
    int loads = 0;
    ad->OnAdLoaded.Subscribe([&] { ++loads; });
    ad->OnAdFailedToLoad.Subscribe([&](const std::string& error) { errors.push_back(error); });
    // No promotions are set yet, so this load has to fail, and the error arrives with the next
    // frame.
    ad->Load({});
    EXPECT_FALSE(ad->IsLoaded()) << "the notification comes later, not inside Load";
    run.Frame();
    EXPECT_EQ(errors, std::vector<std::string>{"no house ad to show"});

    service.SetPromotions({Fact("one"), Fact("two")});
    // Three loads over two promotions go round once: "one", "two", then "one" again. The same ad
    // object is reused, as each Show uses up its load.
    for (int i = 0; i < 3; ++i) {
        ad->Load({});
        run.Frame();
        ASSERT_TRUE(ad->IsLoaded());
        ad->Show();
        EXPECT_FALSE(ad->IsLoaded());
    }
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(titles, (std::vector<std::string>{"one", "two", "one"}));

    // Promotions are available by now, so the empty unit is the one reason left for this load to
    // fail.
    auto noUnit = service.CreateInterstitialAd("");
    std::string unitError;
    noUnit->OnAdFailedToLoad.Subscribe([&](const std::string& error) { unitError = error; });
    noUnit->Load({});
    run.Frame();
    EXPECT_EQ(unitError, "no ad unit");
}

TEST(WholeReward, DropsTheFraction) {
    EXPECT_EQ(ads::WholeReward(5.9), 5);
    EXPECT_EQ(ads::WholeReward(5.0), 5);
    EXPECT_EQ(ads::WholeReward(0.99), 0);
    // The cut goes towards zero; rounding down would give -3.
    EXPECT_EQ(ads::WholeReward(-2.7), -2);
    // Values outside the int32_t range are held at its limits. Converting such a double directly
    // is undefined behaviour in C++, and so is converting NaN, which gives 0 here.
    EXPECT_EQ(ads::WholeReward(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ads::WholeReward(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ads::WholeReward(std::nan("")), 0);
    EXPECT_EQ(ads::AmountText(5.9), "5.9");
    EXPECT_EQ(ads::AmountText(10), "10");
}
