#include "ads/DailyAdsReward.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "ui/LanguageElement.h"

#include <ctime>

#include <cstdio>
#include <string_view>

namespace ads {

using namespace std::chrono;

std::string ToUtcText(system_clock::time_point time) {
    // Rounding down, also before 1970, keeps the time of day from going negative: one second
    // before the epoch gives 1969-12-31 and 23:59:59.
    const auto secs = floor<seconds>(time);
    const auto day = floor<days>(secs);
    const year_month_day date{day};
    const hh_mm_ss clockTime{secs - day};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clockTime.hours().count()), static_cast<int>(clockTime.minutes().count()),
                  static_cast<int>(clockTime.seconds().count()));
    return buffer;
}

std::optional<system_clock::time_point> ParseUtcText(const std::string& text) {
    // Exactly the form ToUtcText writes: digits where it writes digits.
    constexpr std::string_view form = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != form.size()) return std::nullopt;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != form[i]) return std::nullopt;
    // The form check above keeps these offsets inside the text and on digits: in
    // "2026-12-24T06:36:25Z", number(11, 2) gives 6.
    auto number = [&](size_t at, size_t digits) {
        int n = 0;
        for (size_t i = at; i < at + digits; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    const int h = number(11, 2), mi = number(14, 2), s = number(17, 2);
    const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                              day{static_cast<unsigned>(number(8, 2))}};
    // Digits in the right places can still name no real date: 2026-02-30 matches the form but
    // fails ok().
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return sys_days{date} + hours{h} + minutes{mi} + seconds{s};
}

void DailyAdsReward::Awake() {
    if (auto* ads = adsController.Get()) {
        ads->OnRewardedCompleted.Subscribe(this, [this](int32_t amount) { OnAdsEnd(amount); });
        ads->OnRewardLoaded.Subscribe(this, [this] { OnAdsLoaded(); });
    }
    const auto now = clock();
    engine::SettingsStore& store = engine::Engine::Current().Settings();
    if (store.HasKey(LastTimeKey)) {
        const std::string text = store.GetString(LastTimeKey);
        if (auto last = ParseUtcText(text)) {
            // Less than a whole day, or a clock set back before the reset:
            // the window goes on.
            if (now - *last < hours{24}) {
                LoadCount();
                SetOffer(dailyAdsCount > 0);
                return;
            }
            engine::Log::Info("next daily reward");
        } else {
            // Not a time this game wrote: start a new window rather than
            // keep the offer away for good.
            engine::Log::Warning("lastTime '" + text + "' is not a time; the daily ads start again");
        }
    } else {
        engine::Log::Info("next daily reward - first time");
    }
    StartWindow(now);
}

void DailyAdsReward::StartWindow(system_clock::time_point now) {
    engine::SettingsStore& store = engine::Engine::Current().Settings();
    dailyAdsCount = kDailyAds;
    SetOffer(true);
    store.SetString(LastTimeKey, ToUtcText(now));
    store.SetInt(AdsCountKey, dailyAdsCount);
    store.Flush();
    LoadCount();
    SetOffer(dailyAdsCount > 0);
}

std::optional<system_clock::time_point> DailyAdsReward::NextWindow() const {
    const engine::SettingsStore& store = engine::Engine::Current().Settings();
    if (!store.HasKey(LastTimeKey)) return std::nullopt;
    auto last = ParseUtcText(store.GetString(LastTimeKey));
    if (!last) return std::nullopt;
    return *last + hours{24};
}

void DailyAdsReward::Update() {
    if (dailyAdsCount > 0) return;
    // The day's ads are spent: the next window opens on time, not only at
    // the next start.
    const auto now = clock();
    if (auto next = NextWindow(); next && now >= *next) {
        engine::Log::Info("next daily reward");
        StartWindow(now);
    }
}

std::string DailyAdsReward::NextAdText(system_clock::time_point next, system_clock::time_point now) {
    const std::time_t at = system_clock::to_time_t(next), today = system_clock::to_time_t(now);
    std::tm local{}, nowLocal{};
    localtime_r(&at, &local);
    localtime_r(&today, &nowLocal);
    char clockText[8];
    std::snprintf(clockText, sizeof clockText, "%02d:%02d", local.tm_hour, local.tm_min);
    const bool sameDay = local.tm_year == nowLocal.tm_year && local.tm_yday == nowLocal.tm_yday;
    std::string text =
        sameDay ? ui::LocalText("ads_next_today", "No ads left today. The next one comes at {0}")
                : ui::LocalText("ads_next_tomorrow", "No ads left today. The next one comes tomorrow at {0}");
    if (auto mark = text.find("{0}"); mark != std::string::npos) text.replace(mark, 3, clockText);
    return text;
}

void DailyAdsReward::ShowNextAdNote() {
    auto* note = nextAdNote.Get();
    if (!note) return;
    const auto next = dailyAdsCount > 0 ? std::nullopt : NextWindow();
    note->Owner().SetActive(next.has_value());
    if (next) note->text = NextAdText(*next, clock());
}

void DailyAdsReward::OnLanguageChanged(const ui::LanguageController&) { ShowNextAdNote(); }

void DailyAdsReward::ShowAds() {
    SetOffer(false);
    if (dailyAdsCount > 0)
        if (auto* ads = adsController.Get()) ads->ShowRewardAds();
}

void DailyAdsReward::OnAdsEnd(int32_t) {
    // The count falls here, not in ShowAds, so a press alone uses up nothing. It is saved at once
    // so that a restart cannot bring the ad back.
    --dailyAdsCount;
    if (dailyAdsCount <= 0) SetOffer(false);
    engine::SettingsStore& store = engine::Engine::Current().Settings();
    store.SetInt(AdsCountKey, dailyAdsCount);
    store.Flush();
}

void DailyAdsReward::OnAdsLoaded() {
    if (dailyAdsCount > 0) SetOffer(true);
}

void DailyAdsReward::LoadCount() {
    const engine::SettingsStore& store = engine::Engine::Current().Settings();
    // With no stored count, dailyAdsCount keeps the value it had.
    if (!store.HasKey(AdsCountKey)) return;
    dailyAdsCount = static_cast<int32_t>(store.GetInt(AdsCountKey));
    engine::Log::Info("ads count: " + std::to_string(dailyAdsCount));
}

void DailyAdsReward::SetOffer(bool shown) {
    if (auto* offer = adsUI.Get()) offer->SetActive(shown);
    ShowNextAdNote();
}

} // namespace ads
