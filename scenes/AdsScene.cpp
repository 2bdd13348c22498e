/*
 * Builds a scene around the ad panel: a canvas with a title and two buttons, and one object that
 * holds both ad components. The offer button goes through DailyAdsReward, which is given the
 * controller, while the interstitial button calls AdsController directly. RegisterAdsScene only
 * files the builder under the scene's name; the objects come into being when the engine runs it.
 */
#include "scenes/AdsScene.h"

#include "ui/LanguageElement.h"

#include "ads/AdPanel.h"
#include "ads/AdsController.h"
#include "ads/DailyAdsReward.h"
#include "core/Mediator.h"
#include "engine/Engine.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "ui/WidgetBuilder.h"

#include <string>

namespace scenes {

namespace {

void Build(engine::Scene&) {
    engine::Engine& e = engine::Engine::Current();
    // Called for its effect alone, ahead of the components created below.
    core::Mediator::Instance();
    using ::ui::Widget;
    auto* canvas = Widget(e, "Canvas", nullptr, {0, 0}, {1, 1});
    canvas->AddComponent<engine::ui::KeyboardFocus>();
    canvas->AddComponent<engine::ui::CanvasScaler>([](engine::ui::CanvasScaler& c) {
        c.referenceResolution = {1280, 720};
        c.matchWidthOrHeight = 0.5f;
    });
    auto* backdrop = Widget(e, "Backdrop", &canvas->transform, {0, 0}, {1, 1});
    backdrop->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.9f, 0.92f, 0.96f, 1}; });
    ::ui::Localise(*::ui::Label(e, "Title", &canvas->transform, {0.1f, 0.7f}, {0.9f, 0.85f}, "Hints for the quiz", 40,
                                {0.15f, 0.2f, 0.35f, 1}),
                   "ad_hints_title");

    auto* offer = ::ui::LabelledButton(e, kAdOfferName, &canvas->transform, {0.36f, 0.42f}, {0.64f, 0.56f},
                                       kAdOfferName, {0.93f, 0.55f, 0.15f, 1});
    ::ui::Localise(offer->Owner(), "ads_watch");
    auto* interstitial = ::ui::LabelledButton(e, kInterstitialButtonName, &canvas->transform, {0.36f, 0.22f},
                                              {0.64f, 0.34f}, kInterstitialButtonName, {0.2f, 0.45f, 0.85f, 1});
    // Created after the title and the buttons so that it lies over them.
    ads::AdPanel* panel = ads::BuildAdPanel(e, &canvas->transform);

    auto* adsObj = e.CreateObject("Ads");
    // The order matters: the panel is handed to the controller, and the controller to
    // DailyAdsReward, so each must exist before the next is set up.
    auto* controller = adsObj->AddComponent<ads::AdsController>([&](ads::AdsController& c) { c.panel = panel; });
    auto* daily = adsObj->AddComponent<ads::DailyAdsReward>([&](ads::DailyAdsReward& d) {
        d.adsUI = &offer->Owner();
        d.adsController = controller;
    });
    // The click handler holds a Ref and looks it up on each click, so a click that comes after the
    // component has gone does nothing.
    engine::Ref<ads::DailyAdsReward> dailyRef(daily);
    offer->onClick.Subscribe(daily, [dailyRef] {
        if (auto* d = dailyRef.Get()) d->ShowAds();
    });
    engine::Ref<ads::AdsController> controllerRef(controller);
    interstitial->onClick.Subscribe(controller, [controllerRef] {
        if (auto* c = controllerRef.Get()) c->ShowAds();
    });
}

} // namespace

void RegisterAdsScene() { engine::Engine::RegisterScene(kAdsScene, Build); }

} // namespace scenes
