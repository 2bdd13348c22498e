#pragma once
// Keeps one rewarded ad and one interstitial loaded, shows them, and loads
// the next one when the shown one closes. A reward earned is raised on
// OnRewardedCompleted with its amount in whole units: whoever pays the
// reward (the quiz's hint counter) listens there.
#include "core/Events.h"
#include "engine/Event.h"
#include "engine/SceneObject.h"
#include "services/Ads.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class AdPanel;

class AdsController : public engine::Component {
public:
    std::unique_ptr<services::InterstitialAd> interstitial; // once the service is initialised
    std::unique_ptr<services::RewardedAd> rewarded;         // once the service is initialised
    core::IntEvent OnRewardedCompleted;                     // the reward amount, fraction dropped
    engine::Event<> OnRewardLoaded;

    // Scene-set. The ad units and test device; unset, they are read from the
    // settings store (services::AdsSettings::FromStore) when first activated.
    std::optional<services::AdsSettings> settings;
    // Scene-set. The advertising service; unset, the house ads with the
    // game's promotions, shown on `panel`.
    std::shared_ptr<services::AdService> service;
    engine::Ref<AdPanel> panel;

    void ShowRewardAds();
    void ShowAds();

protected:
    void Awake() override;
    void Update() override;

private:
    void OnInitialized();
    void SetupInterstitial();
    void SetupRewarded();
    void RequestReward();
    void RequestInterstitial();
};

// The amount as a 32-bit integer, the fraction dropped (5.9 gives 5);
// amounts beyond the range stop at its ends.
int32_t WholeReward(double amount);

// "5.9", "1", "0.25": the shortest text that reads back as the amount.
std::string AmountText(double amount);

} // namespace ads
