#pragma once
// The daily allowance of rewarded ads: eight per window. The window starts
// at a reset and lasts until the first start at least 24 hours later, so the
// allowance renews on a rolling basis, not at midnight. The ad offer (adsUI)
// is shown while the count is positive, after each load of a rewarded ad;
// once the day's ads are spent, the note in its place says when the next
// one comes, and the allowance renews then even while the game runs.
#include "ads/AdsController.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "ui/LanguageController.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ads {

class DailyAdsReward : public engine::Component, public ui::ILanguageListener {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr int32_t kDailyAds = 8;
    static constexpr const char* LastTimeKey = "lastTime";
    static constexpr const char* AdsCountKey = "adsCount";

    engine::Ref<engine::SceneObject> adsUI;     // scene-set: the ad offer
    engine::Ref<AdsController> adsController;   // scene-set
    // Optional, scene-set: shown instead of the offer while no ad is left
    // ("The next ad comes tomorrow at 08:00").
    engine::Ref<engine::ui::Text> nextAdNote;
    int32_t dailyAdsCount = kDailyAds;          // rewarded ads left today
    // The current UTC time; the system clock unless a test sets its own.
    Clock clock = [] { return std::chrono::system_clock::now(); };

    // Wired to the ad offer.
    void ShowAds();
    // When the next window starts: a day after the last reset.
    std::optional<std::chrono::system_clock::time_point> NextWindow() const;
    // The note's text for the next window at `next` seen at `now`, in the
    // player's language and local time.
    static std::string NextAdText(std::chrono::system_clock::time_point next,
                                  std::chrono::system_clock::time_point now);
    void OnLanguageChanged(const ui::LanguageController& language) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void StartWindow(std::chrono::system_clock::time_point now);
    void ShowNextAdNote();
    void OnAdsEnd(int32_t amount);
    void OnAdsLoaded();
    void LoadCount();
    void SetOffer(bool shown);
};

// "2026-12-24T06:36:25Z": UTC to the second.
std::string ToUtcText(std::chrono::system_clock::time_point time);
// Reads that form back; none for anything else.
std::optional<std::chrono::system_clock::time_point> ParseUtcText(const std::string& text);

} // namespace ads
