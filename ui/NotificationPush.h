#pragma once
// Reminds the player to come back: when the game goes to the background or
// quits, two daily reminders (11:00 and 21:00 local time) with a random title
// and a random quote are scheduled; when it comes back (or starts in front)
// they are cancelled.
#include "core/Quote.h"
#include "core/Singleton.h"
#include "services/Notifications.h"

#include <array>
#include <string>

namespace ui {

class NotificationPush : public core::Singleton<NotificationPush> {
public:
    std::string notificationChannel = "MolarionChannel";
    // The service it talks to; null: the game's default local service.
    services::NotificationService* service = nullptr;

    static constexpr std::array<const char*, 5> Titles = {
        "Ready for experiment?", "Time to go back to the lab!", "Fire! Fire! Fire!", "The lab is waiting for you!",
        "Why did you leave so long?"};
    // The local times of day the reminders come at, in this order.
    static constexpr std::array<int, 2> FireHours = {11, 21};

    // The quote's text, a line break, then its author between tildes.
    static std::string Body(const core::Quote& quote);
    // The channel the service is set up with.
    services::NotificationChannel ChannelSettings() const;
    services::NotificationService* Service() const;

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void Schedule();
};

} // namespace ui
