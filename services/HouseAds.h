#pragma once
// The embedded advertising service: house ads, the game's own promotions (a
// chemistry fact, a quote, an experiment to try). The game hands it the
// promotions and a presenter that puts an ad on the screen and says when the
// player is done with it; a rewarded ad watched to the end pays its reward.
// Faults can be switched on, so every failure path can be played.
#include "services/Ads.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

struct HousePromotion {
    enum class Kind { Fact, Quote, Experiment };
    Kind kind = Kind::Fact;
    std::string title;
    std::string body;
};

// "Chemistry fact", "Quote", "Try this experiment".
const char* KindTitle(HousePromotion::Kind kind);

struct HouseAd {
    std::string unitId;
    bool rewarded = false;
    HousePromotion promotion;
};

struct HouseAdOptions {
    std::string rewardType = "hints";
    double rewardAmount = 1;
};

class HouseAdService : public AdService {
public:
    // Shows the ad; `finished(true)` once the player has watched it to the
    // end and closed it, `finished(false)` when it went away before that.
    // Later calls of `finished` are ignored.
    using Finished = std::function<void(bool completed)>;
    using Presenter = std::function<void(const HouseAd& ad, Finished finished)>;

    explicit HouseAdService(HouseAdOptions options = {});
    ~HouseAdService() override;
    HouseAdService(const HouseAdService&) = delete;
    HouseAdService& operator=(const HouseAdService&) = delete;

    void SetRequestConfiguration(RequestConfiguration configuration) override;
    void Initialize(std::function<void()> onComplete) override;
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) override;
    std::unique_ptr<InterstitialAd> CreateInterstitialAd(const std::string& unitId) override;

    // Each ad unit's loads take the promotions in turn; with none, a load fails.
    void SetPromotions(std::vector<HousePromotion> promotions);
    // Without a presenter, showing fails.
    void SetPresenter(Presenter presenter);

    // Faults: while set (not empty), every load, or every show, fails with
    // this error text.
    void FailLoads(std::string error);
    void FailShows(std::string error);

    const RequestConfiguration& Configuration() const;
    bool Initialized() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace services
