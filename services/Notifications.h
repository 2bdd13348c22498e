#pragma once
// Local notifications: a channel, the player's permission, notifications
// scheduled at a time (once or daily) and cancel-all. The default service
// keeps its schedules in $XDG_DATA_HOME/molarion/notifications.sqlite, shows
// the due ones through the desktop's notification service while the game
// runs, and leaves a per-user systemd timer behind that runs molarion-remind
// for the ones due while the game is closed.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace services {

using TimePoint = std::chrono::system_clock::time_point;

// How a notification presents itself; flags, combined with |.
enum PresentationOption : unsigned { PresentNone = 0, PresentAlert = 1, PresentBadge = 2, PresentSound = 4, PresentVibrate = 8 };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    unsigned presentation = PresentNone;
};

enum class NotificationPermission { NotAsked, Allowed, Denied };
const char* ToString(NotificationPermission permission);

struct Notification {
    std::string title;
    std::string text;
    bool showInForeground = false; // shown also while the game is in front
};

enum class Repeat { Once, Daily };

struct ScheduledNotification {
    int64_t id = 0;
    std::string channel;
    Notification notification;
    TimePoint fireTime; // the first one
    Repeat repeat = Repeat::Once;
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void Initialize(const NotificationChannel& channel) = 0;
    // Asks the player once; the answer is remembered. Until it is given the
    // request stays pending and nothing is posted.
    virtual void RequestPermission() = 0;
    virtual bool PermissionPending() const = 0;
    virtual NotificationPermission Permission() const = 0;
    // The player's answer to the question.
    virtual void AnswerPermission(bool allowed) = 0;
    // Schedules on the channel given at initialisation.
    virtual int64_t Schedule(const Notification& notification, TimePoint fireTime, Repeat repeat) = 0;
    virtual void CancelAll() = 0;
    virtual std::vector<ScheduledNotification> Scheduled() const = 0;
    // Shows what has come due; the game calls it every frame (cheap until
    // something is due).
    virtual void Poll() = 0;
    // The service's clock (the system's unless a test gives another).
    virtual TimePoint Now() const = 0;
};

// The desktop's notification service (libnotify by default).
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // False when no notification service took it.
    virtual bool Show(const NotificationChannel& channel, const Notification& notification) = 0;
};
std::unique_ptr<DesktopNotifier> MakeLibnotifyNotifier();
// Why this platform cannot remind a player who has left the game, or empty
// where it can (the desktop: a systemd timer runs molarion-remind). A page
// that has been closed runs nothing, so the browser has no reminders.
std::string RemindersUnavailable();

struct NotificationOptions {
    std::filesystem::path storePath;       // empty: DefaultNotificationStorePath()
    std::filesystem::path unitFolder;      // empty: $XDG_CONFIG_HOME/systemd/user (else ~/.config/...)
    std::filesystem::path reminderProgram; // empty: molarion-remind beside the running program
    // Loads and unloads the timer; empty leaves the unit files alone.
    std::vector<std::string> systemctl = {"systemctl", "--user"};
    std::function<TimePoint()> clock;          // empty: the system clock
    std::shared_ptr<DesktopNotifier> notifier; // empty: libnotify
};

std::filesystem::path DefaultNotificationStorePath();
std::filesystem::path DefaultUnitFolder();

inline constexpr const char* kReminderTimer = "molarion-remind.timer";
inline constexpr const char* kReminderService = "molarion-remind.service";

// The occurrence of a schedule that is due at `now` and not yet shown
// (`shown`: the last occurrence shown, or when it was scheduled). Daily
// schedules fire at the first fire time's local time of day.
std::optional<std::time_t> DueOccurrence(std::time_t first, Repeat repeat, std::time_t shown, std::time_t now);
// The first occurrence after `after`, or none for a one-off already past.
std::optional<std::time_t> NextOccurrence(std::time_t first, Repeat repeat, std::time_t after);

class LocalNotificationService final : public NotificationService {
public:
    // Null (and `error` says why) when the store cannot be opened.
    static std::unique_ptr<LocalNotificationService> Open(NotificationOptions options, std::string& error);
    ~LocalNotificationService() override;
    LocalNotificationService(const LocalNotificationService&) = delete;
    LocalNotificationService& operator=(const LocalNotificationService&) = delete;

    void Initialize(const NotificationChannel& channel) override;
    void RequestPermission() override;
    bool PermissionPending() const override { return pending_; }
    NotificationPermission Permission() const override;
    void AnswerPermission(bool allowed) override;
    int64_t Schedule(const Notification& notification, TimePoint fireTime, Repeat repeat) override;
    void CancelAll() override;
    std::vector<ScheduledNotification> Scheduled() const override;
    void Poll() override;
    TimePoint Now() const override;

    // Shows every schedule due now that nobody has shown yet (the game and
    // molarion-remind claim each occurrence in the store, so it shows once).
    // Returns how many were shown.
    int DeliverDue();
    const NotificationChannel& Channel() const { return channel_; }
    const std::filesystem::path& StorePath() const { return options_.storePath; }
    // Blocks until the timer's systemctl commands given so far have run
    // (they run on a worker of their own; closing the service waits too).
    void WaitForTimer();

    // The process-wide service the game uses; opened on first use with the
    // options configured last (null when its store cannot be opened).
    static void Configure(NotificationOptions options);
    static LocalNotificationService* Default();
    static void ResetDefault();

private:
    LocalNotificationService(sqlite3* db, NotificationOptions options);
    std::string Get(const char* key) const;
    void Set(const char* key, const std::string& value);
    void Exec(const char* sql) const;
    // Writes or removes the timer to match the schedules and the permission.
    void UpdateTimer();
    void RunSystemctl(const std::vector<std::string>& args) const;
    void RecomputeNextDue();

    sqlite3* db_ = nullptr;
    NotificationOptions options_;
    struct Commands;
    std::unique_ptr<Commands> commands_;
    NotificationChannel channel_;
    bool programWarned_ = false;
    bool pending_ = false;
    std::optional<std::time_t> nextDue_;
};

} // namespace services
