/*
 * Serves the game's own promotions as rewarded and interstitial ads. Each public ad forwards to a
 * Slot, which picks a promotion on Load, holds it until Show and then hands it to the presenter.
 * The service and its slots share one Shared block, so promotions, presenter and faults set later
 * also apply to ads that already exist. Slots post their notifications to the engine's task phase
 * through Later instead of raising them inside the call, and a notification whose ad is gone by
 * then is dropped.
 */
#include "services/HouseAds.h"

#include "engine/Engine.h"
#include "engine/Log.h"

#include <memory>

namespace services {

// Each slot holds this block too, so an ad can outlive the service that made it.
struct HouseAdService::Shared {
    HouseAdOptions options;
    RequestConfiguration configuration;
    bool initialized = false;
    std::vector<HousePromotion> promotions;
    Presenter presenter;
    std::string loadError, showError;
};

const char* KindTitle(HousePromotion::Kind kind) {
    switch (kind) {
    case HousePromotion::Kind::Fact: return "Chemistry fact";
    case HousePromotion::Kind::Quote: return "Quote";
    case HousePromotion::Kind::Experiment: return "Try this experiment";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind lacks a title.
    return "";
}

namespace {

// Runs `fn` in the task phase, unless the ad has gone by then.
template <class Ad> void Later(const std::shared_ptr<Ad>& ad, std::function<void(Ad&)> fn) {
    // The queued task does not keep the ad alive. A successful lock keeps the slot alive while fn
    // runs.
    std::weak_ptr<Ad> weak = ad;
    engine::Engine::Current().Post([weak, fn = std::move(fn)] {
        if (auto a = weak.lock()) fn(*a);
    });
}

// One ad of a unit: a promotion once loaded, taken by the show. `Face` is the
// public ad type whose notifications it raises.
template <class Face> class Slot : public std::enable_shared_from_this<Slot<Face>> {
public:
    Slot(std::shared_ptr<HouseAdService::Shared> shared, std::string unitId, bool rewarded)
        : shared_(std::move(shared)), unitId_(std::move(unitId)), rewarded_(rewarded) {}
    Face* face = nullptr; // the handle the game holds; the slot lives as long as it
    std::function<void(const AdReward&)> payReward; // rewarded ads: raises the reward earned

    void Load() {
        auto self = this->shared_from_this();
        // The order decides which text is reported: a switched-on fault comes before a missing
        // unit, and that before an empty promotion list.
        std::string error = shared_->loadError;
        if (error.empty() && unitId_.empty()) error = "no ad unit";
        if (error.empty() && shared_->promotions.empty()) error = "no house ad to show";
        if (!error.empty()) {
            // A failed load also drops an ad that an earlier load had left ready.
            loaded_.reset();
            Later<Slot>(self, [error](Slot& s) { s.face->OnAdFailedToLoad.Raise(error); });
            return;
        }
        // The counter only grows and the remainder is taken at each load, so the list may change
        // length in between. With 3 promotions, the loads take 0, 1, 2 and then 0 again. The check
        // for an empty list above keeps the divisor from being zero.
        HouseAd ad{unitId_, rewarded_, shared_->promotions[next_++ % shared_->promotions.size()]};
        Later<Slot>(self, [ad](Slot& s) {
            // Set here and not in Load itself, so IsLoaded turns true just before OnAdLoaded is
            // raised.
            s.loaded_ = std::make_unique<HouseAd>(ad);
            s.face->OnAdLoaded.Raise();
        });
    }

    bool IsLoaded() const { return loaded_ != nullptr; }

    // The error text when the ad cannot be shown; empty when it is.
    std::string Show() {
        if (!loaded_) return "the ad is not loaded";
        std::unique_ptr<HouseAd> ad = std::move(loaded_); // a shown ad is used up, shown or not
        if (!shared_->showError.empty()) return shared_->showError;
        if (!shared_->presenter) return "no screen to show the ad on";
        // The presenter may hold the callback for long; a weak pointer lets the game drop the ad
        // meanwhile.
        std::weak_ptr<Slot> weak = this->shared_from_this();
        // Shared because a std::function can be copied: all copies of the callback must see the
        // same flag for only the first call to count.
        auto done = std::make_shared<bool>(false);
        AdReward reward{shared_->options.rewardType, shared_->options.rewardAmount};
        // The presenter gets a reference to an ad that is destroyed when Show returns, so it must
        // copy whatever it needs after that.
        shared_->presenter(*ad, [weak, done, reward](bool completed) {
            if (*done) return;
            *done = true;
            auto s = weak.lock();
            if (!s) return;
            Later<Slot>(s, [completed, reward](Slot& slot) {
                // The reward is raised before the closing, so a handler of OnAdClosed can already
                // count on it. Interstitials leave payReward unset and pay nothing.
                if (completed && slot.payReward) slot.payReward(reward);
                slot.face->OnAdClosed.Raise();
            });
        });
        return {};
    }

private:
    std::shared_ptr<HouseAdService::Shared> shared_;
    std::string unitId_;
    bool rewarded_;
    size_t next_ = 0; // each ad unit goes through the promotions in turn
    std::unique_ptr<HouseAd> loaded_;
};

class HouseRewardedAd : public RewardedAd {
public:
    explicit HouseRewardedAd(std::shared_ptr<Slot<RewardedAd>> slot) : slot_(std::move(slot)) {
        // The slot keeps a plain pointer to this object, and the reward callback captures it too,
        // so the ad must stay at one address.
        slot_->face = this;
        slot_->payReward = [this](const AdReward& reward) { OnUserEarnedReward.Raise(reward); };
    }
    void Load(const AdRequest&) override { slot_->Load(); }
    bool IsLoaded() const override { return slot_->IsLoaded(); }
    void Show() override {
        std::string error = slot_->Show();
        // Raised from a later task, so the game hears of the failure after its call to Show has
        // returned.
        if (!error.empty()) Later<Slot<RewardedAd>>(slot_, [error](auto& s) { s.face->OnAdFailedToShow.Raise(error); });
    }

private:
    std::shared_ptr<Slot<RewardedAd>> slot_;
};

class HouseInterstitialAd : public InterstitialAd {
public:
    explicit HouseInterstitialAd(std::shared_ptr<Slot<InterstitialAd>> slot) : slot_(std::move(slot)) {
        slot_->face = this;
    }
    void Load(const AdRequest&) override { slot_->Load(); }
    bool IsLoaded() const override { return slot_->IsLoaded(); }
    // An interstitial has no failure notification of its own: the log says it.
    void Show() override {
        std::string error = slot_->Show();
        if (!error.empty()) engine::Log::Warning("house interstitial not shown: " + error);
    }

private:
    std::shared_ptr<Slot<InterstitialAd>> slot_;
};

} // namespace

HouseAdService::HouseAdService(HouseAdOptions options) : shared_(std::make_shared<Shared>()) {
    shared_->options = std::move(options);
}
HouseAdService::~HouseAdService() = default;

void HouseAdService::SetRequestConfiguration(RequestConfiguration configuration) {
    shared_->configuration = std::move(configuration);
}

// The completion is posted even though nothing has to be waited for, so it never runs inside this
// call. If the service is destroyed first, it does not run at all.
void HouseAdService::Initialize(std::function<void()> onComplete) {
    std::weak_ptr<Shared> weak = shared_;
    engine::Engine::Current().Post([weak, onComplete = std::move(onComplete)] {
        auto s = weak.lock();
        if (!s) return;
        s->initialized = true;
        if (onComplete) onComplete();
    });
}

std::unique_ptr<RewardedAd> HouseAdService::CreateRewardedAd(const std::string& unitId) {
    // Each ad gets a slot of its own with its own counter, so two ads of the same unit both start
    // at the first promotion.
    return std::make_unique<HouseRewardedAd>(std::make_shared<Slot<RewardedAd>>(shared_, unitId, true));
}

std::unique_ptr<InterstitialAd> HouseAdService::CreateInterstitialAd(const std::string& unitId) {
    return std::make_unique<HouseInterstitialAd>(std::make_shared<Slot<InterstitialAd>>(shared_, unitId, false));
}

void HouseAdService::SetPromotions(std::vector<HousePromotion> promotions) {
    // Affects later loads only; a loaded ad carries its own copy of its promotion.
    shared_->promotions = std::move(promotions);
}
void HouseAdService::SetPresenter(Presenter presenter) { shared_->presenter = std::move(presenter); }
void HouseAdService::FailLoads(std::string error) { shared_->loadError = std::move(error); }
void HouseAdService::FailShows(std::string error) { shared_->showError = std::move(error); }
const RequestConfiguration& HouseAdService::Configuration() const { return shared_->configuration; }
bool HouseAdService::Initialized() const { return shared_->initialized; }

} // namespace services
