#pragma once
// The advertising service: a request configuration with the test devices,
// initialisation, and a rewarded and an interstitial ad per ad unit, each
// loaded with a request, shown once and reporting what happened through its
// notifications. The game talks to this interface only; the embedded
// default is HouseAdService, which serves the game's own promotions.
#include "engine/Event.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class SettingsStore;
}

namespace services {

struct AdRequest {}; // nothing to ask for beyond the ad unit

struct AdReward {
    std::string type;
    double amount = 0;
};

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds; // devices that are served test ads
};

// An ad of one unit: loaded with a request, shown once. Notifications come
// on the main thread in the task phase, never inside the call (Load, Show)
// that led to them.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    engine::Event<> OnAdLoaded;
    engine::Event<const std::string&> OnAdFailedToLoad; // the error text
    engine::Event<> OnAdClosed;
};

// Shown between screens.
class InterstitialAd : public FullScreenAd {};

// Chosen by the player; watched to the end, it pays a reward.
class RewardedAd : public FullScreenAd {
public:
    engine::Event<const std::string&> OnAdFailedToShow; // the error text
    engine::Event<const AdReward&> OnUserEarnedReward;  // before the close
};

class AdService {
public:
    virtual ~AdService() = default;
    virtual void SetRequestConfiguration(RequestConfiguration configuration) = 0;
    // Calls onComplete once, on the main thread in a later task phase.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitialAd(const std::string& unitId) = 0;
};

// The game's two ad placements and its one test device. Each can be set in
// the settings store under its key; the defaults are the house ad units.
struct AdsSettings {
    static constexpr const char* RewardedUnitKey = "AdsRewardedUnit";
    static constexpr const char* InterstitialUnitKey = "AdsInterstitialUnit";
    static constexpr const char* TestDeviceKey = "AdsTestDevice";

    std::string rewardedUnitId = "molarion-house-rewarded";
    std::string interstitialUnitId = "molarion-house-interstitial";
    std::string testDeviceId = "molarion-test-device";

    // The defaults, with whatever the store holds in their place.
    static AdsSettings FromStore(const engine::SettingsStore& store);
};

} // namespace services
