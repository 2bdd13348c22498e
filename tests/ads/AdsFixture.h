#pragma once
// A small ad world: the house ads with a presenter the test controls, an
// AdsController, and a DailyAdsReward with its offer, on a clock the test sets.
#include "ads/AdsController.h"
#include "ads/DailyAdsReward.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "services/HouseAds.h"

#include <chrono>
#include <memory>
#include <vector>

namespace adstest {

using namespace std::chrono;

inline services::HousePromotion Fact(const char* title = "Gold does not rust") {
    return {services::HousePromotion::Kind::Fact, title, "It hardly reacts with air."};
}

struct AdsWorld {
    engine::Engine e;
    engine::HeadlessRunner run{e};
    engine::LogCapture log;
    std::shared_ptr<services::HouseAdService> service;
    // The ads the presenter was given, and whether it watches them to the end at once.
    std::vector<services::HouseAd> presented;
    std::vector<services::HouseAdService::Finished> pending;
    bool watchAtOnce = true;
    system_clock::time_point now = sys_days{year{2026} / 12 / 24} + hours{8};
    ads::AdsController* ads = nullptr;
    ads::DailyAdsReward* daily = nullptr;
    engine::SceneObject* offer = nullptr;
    engine::ui::Text* note = nullptr; // says when the next ad comes once none is left
    std::vector<int32_t> paid; // what OnRewardedCompleted carried

    explicit AdsWorld(double rewardAmount = 1) {
        service = std::make_shared<services::HouseAdService>(services::HouseAdOptions{"hints", rewardAmount});
        service->SetPromotions({Fact()});
        service->SetPresenter([this](const services::HouseAd& ad, services::HouseAdService::Finished finished) {
            presented.push_back(ad);
            if (watchAtOnce) finished(true);
            else pending.push_back(std::move(finished));
        });
    }

    // The controller alone (no allowance).
    ads::AdsController* StartAds() {
        auto* obj = e.CreateObject("Ads");
        ads = obj->AddComponent<ads::AdsController>([this](ads::AdsController& c) { c.service = service; });
        ads->OnRewardedCompleted.Subscribe([this](int32_t amount) { paid.push_back(amount); });
        return ads;
    }

    // The controller, the offer and the allowance, as the quiz scene has them.
    void Start() {
        StartAds();
        offer = e.CreateObject("Watch an ad");
        note = e.CreateObject("Next ad")->AddComponent<engine::ui::Text>();
        auto* obj = e.CreateObject("Daily ads");
        daily = obj->AddComponent<ads::DailyAdsReward>([this](ads::DailyAdsReward& d) {
            d.adsUI = offer;
            d.nextAdNote = note;
            d.adsController = ads;
            d.clock = [this] { return now; };
        });
    }

    // The game closed and started again: the same settings store, new components.
    void Restart() {
        e.Destroy(&ads->Owner());
        e.Destroy(offer);
        e.Destroy(&note->Owner());
        e.Destroy(&daily->Owner());
        run.Frame();
        Start();
    }

    // Until the service has answered and the ads are loaded (or failed).
    void Settle() { run.Frames(4); }

    engine::SettingsStore& Store() { return e.Settings(); }
};

} // namespace adstest
