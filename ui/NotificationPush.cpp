/*
 * Schedules the daily reminders when the game is paused or quits, and cancels them when it resumes
 * or starts in front. Awake sets up the channel before it asks for permission, and Update polls
 * the service from then on. Each of these steps goes through Service() and is skipped when that
 * gives null.
 */
#include "ui/NotificationPush.h"

#include "core/Datas.h"
#include "engine/Log.h"
#include "engine/Random.h"

#include <ctime>

namespace ui {

std::string NotificationPush::Body(const core::Quote& quote) { return quote.Content + "\r\n~" + quote.Author + "~"; }

services::NotificationChannel NotificationPush::ChannelSettings() const {
    // Sound only: no alert, badge or vibration flag.
    return {notificationChannel, "Molarion", "Molarion", services::PresentSound};
}

services::NotificationService* NotificationPush::Service() const {
    return service ? service : services::LocalNotificationService::Default();
}

void NotificationPush::Awake() {
    Singleton::Awake();
    if (engine::FindObjectsOfType<NotificationPush>(true).size() >= 2) return; // the duplicate goes
    engine::Log::Info("Initialize notification");
    auto* s = Service();
    if (!s) return;
    s->Initialize(ChannelSettings());
    s->RequestPermission();
    // Starting in front is coming back too: the last run's reminders must not
    // call the player back while they play.
    if (!engine::Engine::Current().IsApplicationPaused()) s->CancelAll();
}

void NotificationPush::Update() {
    if (auto* s = Service()) s->Poll();
}

void NotificationPush::OnApplicationPause(bool paused) {
    auto* s = Service();
    if (!s) return;
    if (paused)
        Schedule();
    else
        s->CancelAll();
}

void NotificationPush::OnApplicationQuit() {
    Schedule();
    Singleton::OnApplicationQuit();
}

void NotificationPush::Schedule() {
    auto* s = Service();
    // While the game quits, Instance hands out nothing: find the store directly.
    core::Datas* datas = engine::FindObjectOfType<core::Datas>();
    // A store is asked for through Instance only while the game is not quitting. Without a store
    // or any quotes nothing is scheduled.
    if (!datas && !engine::Engine::Current().IsQuitting()) datas = core::Datas::Instance();
    if (!s || !datas || datas->allQuotes.empty()) return;
    const auto& quotes = datas->allQuotes;
    std::time_t now = std::chrono::system_clock::to_time_t(s->Now());
    std::tm today{};
    localtime_r(&now, &today);
    for (int hour : FireHours) {
        // Each time is today's date with the clock replaced, so at 15:00 the 11:00 entry is handed
        // over with a time four hours back and a daily repeat.
        std::tm at = today;
        at.tm_hour = hour;
        at.tm_min = 0;
        at.tm_sec = 0;
        // A negative value makes mktime work out whether daylight saving applies at that hour,
        // instead of reusing the flag of the current time.
        at.tm_isdst = -1;
        auto fireTime = std::chrono::system_clock::from_time_t(std::mktime(&at));
        const core::Quote& quote = *quotes[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(quotes.size())))];
        // The index needs Range to leave out its upper bound: five titles take 0 to 4.
        const char* title = Titles[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(Titles.size())))];
        s->Schedule({title, Body(quote), true}, fireTime, services::Repeat::Daily);
    }
}

} // namespace ui
