#include "ads/AdsController.h"

#include "ads/AdPanel.h"
#include "ads/Promotions.h"
#include "core/Datas.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/SettingsStore.h"
#include "engine/ui/KeyboardFocus.h"
#include "services/HouseAds.h"

#include <cmath>
#include <limits>

namespace ads {

int32_t WholeReward(double amount) {
    // NaN has to go first: it fails both comparisons below, and converting it to an integer is
    // undefined, as it is for values out of range. So -5.9 gives -5 and 1e12 gives 2147483647.
    if (std::isnan(amount)) return 0;
    const double t = std::trunc(amount);
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

std::string AmountText(double amount) { return engine::ShortestText(amount); }

void AdsController::Awake() {
    engine::Engine& e = engine::Engine::Current();
    if (!settings) settings = services::AdsSettings::FromStore(e.Settings());
    // The panel and the promotions are used only for the house ads made here; a service set by the
    // scene is taken as it is.
    if (!service) {
        auto house = std::make_shared<services::HouseAdService>();
        const core::Datas* datas = core::Datas::Instance();
        house->SetPromotions(HousePromotions(datas ? datas->allQuotes : std::vector<core::QuotePtr>{}));
        if (auto* p = panel.Get()) house->SetPresenter(p->Presenter());
        service = house;
    }
    service->SetRequestConfiguration({{settings->testDeviceId}});
    // The answer may come after this component is gone, and the Ref then turns it into nothing.
    engine::Ref<AdsController> self(this);
    service->Initialize([self] {
        if (auto* c = self.Get()) c->OnInitialized();
    });
}

void AdsController::OnInitialized() {
    engine::Log::Info("advertising service initialised");
    SetupInterstitial();
    SetupRewarded();
    // Requested after both setups, so the handlers are in place even if a load reports its result
    // at once.
    RequestReward();
    RequestInterstitial();
}

void AdsController::SetupInterstitial() {
    interstitial = service->CreateInterstitialAd(settings->interstitialUnitId);
    interstitial->OnAdClosed.Subscribe(this, [this] {
        engine::Log::Info("interstitial close");
        RequestInterstitial();
    });
    interstitial->OnAdLoaded.Subscribe(this, [] { engine::Log::Info("interstitial load complete"); });
    interstitial->OnAdFailedToLoad.Subscribe(
        this, [](const std::string& error) { engine::Log::Info("failed to load interstitial: " + error); });
    engine::Log::Info("interstitial init complete");
}

void AdsController::SetupRewarded() {
    rewarded = service->CreateRewardedAd(settings->rewardedUnitId);
    rewarded->OnAdLoaded.Subscribe(this, [this] {
        engine::Log::Info("reward ad loaded");
        if (OnRewardLoaded.HasSubscribers()) OnRewardLoaded.Raise();
    });
    rewarded->OnAdClosed.Subscribe(this, [this] {
        engine::Log::Info("reward ad closed");
        RequestReward();
    });
    // Failing to load and failing to show read the same in the log.
    auto failed = [](const std::string& error) { engine::Log::Info("reward ad failed to show: " + error); };
    rewarded->OnAdFailedToLoad.Subscribe(this, failed);
    rewarded->OnAdFailedToShow.Subscribe(this, failed);
    rewarded->OnUserEarnedReward.Subscribe(this, [this](const services::AdReward& reward) {
        // The log keeps the exact amount while listeners get whole units: 0.25 is logged as it is
        // but raised as 0.
        engine::Log::Info(reward.type + ": " + AmountText(reward.amount));
        if (OnRewardedCompleted.HasSubscribers()) OnRewardedCompleted.Raise(WholeReward(reward.amount));
    });
}

void AdsController::RequestReward() {
    engine::Log::Info("RequestReward");
    rewarded->Load(services::AdRequest{});
}

void AdsController::RequestInterstitial() {
    engine::Log::Info("request interstitial");
    interstitial->Load(services::AdRequest{});
}

void AdsController::ShowRewardAds() {
    // There is no ad until the service has initialised, and none loaded between a close and the
    // next load; a call in that time does nothing.
    if (!rewarded || !rewarded->IsLoaded()) return;
    engine::Log::Info("show reward ad");
    rewarded->Show();
}

void AdsController::ShowAds() {
    // Logged before the check, so the log also shows requests that found no ad ready.
    engine::Log::Info("show interstitial");
    if (!interstitial || !interstitial->IsLoaded()) return;
    engine::Log::Info("interstitial showed");
    interstitial->Show();
}

void AdsController::Update() {
    // Space presses a focused button; only with none focused is it the ad's key.
    engine::Engine& e = engine::Engine::Current();
    if (e.GetKeyDown("space") && !engine::ui::FocusedButtonTakesPresses(e)) ShowRewardAds();
}

} // namespace ads
