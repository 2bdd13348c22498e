#pragma once
// The question that asks the player whether the game may post reminders:
// a panel that shows itself while the notification service waits for an
// answer, with an "Allow" and a "Not now" button. It is a dialog (ui::Dialog)
// over a veil: the controls behind it take neither clicks nor the focus, Tab
// stays between its answers, Escape says "Not now", and the focus goes back
// once it is answered. The answer is the service's to remember, so the
// question comes once.
//
// A scene builds it under its canvas with BuildNotificationPermissionPanel
// and places the returned panel's object where it wants it; the panel fills
// its parent and centres the dialog in it.
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "services/Notifications.h"
#include "ui/UIOpenClose_Alpha.h"

namespace ui {

inline constexpr const char* kNotificationPermissionPanelName = "Notification permission";
inline constexpr const char* kNotificationAllowButtonName = "Allow notifications";
inline constexpr const char* kNotificationDenyButtonName = "Deny notifications";
inline constexpr const char* kNotificationVeilName = "Reminders veil";

class NotificationPermissionPanel : public engine::Component {
public:
    // Null: the game's default local service.
    services::NotificationService* service = nullptr;
    engine::Ref<engine::SceneObject> dialog; // shown while the question waits
    engine::Ref<engine::ui::Text> question;

    void Answer(bool allowed);
    bool Showing() const;

protected:
    void Update() override;

private:
    services::NotificationService* Service() const;
    UIOpenClose_Alpha* Fader() const;
};

// The panel and its dialog (question, Allow, Not now) under `parent`.
NotificationPermissionPanel* BuildNotificationPermissionPanel(engine::Transform& parent,
                                                              services::NotificationService* service = nullptr);

} // namespace ui
