// The desktop's notification service through libnotify (D-Bus,
// org.freedesktop.Notifications on the session bus).
#include "engine/Log.h"
#include "services/Notifications.h"

#include <libnotify/notify.h>

#include <mutex>

namespace services {

namespace {

// Turns a reminder and its channel into a libnotify notification, shows it and releases it within
// one call. libnotify is started by the first call that needs it, and a failed start is tried
// again on the next. Failures are logged and returned as false.
class LibnotifyNotifier final : public DesktopNotifier {
public:
    bool Show(const NotificationChannel& channel, const Notification& n) override {
        std::lock_guard lock(mutex_);
        const std::string app = channel.name.empty() ? std::string("Molarion") : channel.name;
        if (!notify_is_initted() && !notify_init(app.c_str())) {
            engine::Log::Warning("No desktop notification service: the reminder '" + n.title + "' is not shown");
            return false;
        }
        // The name is process-wide, and notify_init ran with the first channel's, so each call
        // sets its own; the lock keeps another call on this notifier from changing it before the
        // show.
        notify_set_app_name(app.c_str());
        NotifyNotification* note = notify_notification_new(n.title.c_str(), n.text.c_str(), nullptr);
        notify_notification_set_category(note, "x-molarion.reminder");
        // The notification takes over the floating GVariant, so it is not released here.
        notify_notification_set_hint(note, "x-molarion-channel", g_variant_new_string(channel.id.c_str()));
        // A channel that presents with sound asks the desktop for its message sound.
        if (channel.presentation & PresentSound)
            notify_notification_set_hint(note, "sound-name", g_variant_new_string("message-new-instant"));
        GError* error = nullptr;
        bool shown = notify_notification_show(note, &error);
        if (!shown) {
            engine::Log::Warning("The desktop did not show the reminder '" + n.title +
                                 "': " + (error ? error->message : "no notification service"));
            g_clear_error(&error);
        }
        // Frees only the local object; a reminder already shown stays on the desktop.
        g_object_unref(note);
        return shown;
    }

private:
    std::mutex mutex_;
};

} // namespace

std::unique_ptr<DesktopNotifier> MakeLibnotifyNotifier() { return std::make_unique<LibnotifyNotifier>(); }

std::string RemindersUnavailable() { return {}; }

} // namespace services
