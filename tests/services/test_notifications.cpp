// The local notification service: when daily schedules fall due (local time,
// daylight saving included), the remembered permission, schedules that
// outlive the process, one showing per occurrence between the game and
// molarion-remind, and the systemd user timer it writes and removes.
#include "engine/Log.h"
#include "services/Notifications.h"
#include "support/DesktopSession.h"
#include "support/Files.h"
#include "support/NotificationSupport.h"
#include "support/TimeZone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace services;
namespace fs = std::filesystem;

namespace {

using support::At;
using support::LocalTime;
using support::RecordingNotifier;
using support::TimeZone;

// Drives the local notification service over a scratch folder, with a clock the test sets and a
// notifier that records instead of posting. A test opens the service, answers the permission
// question, schedules reminders, moves the clock and then calls Poll or DeliverDue. Services
// opened from one fixture share the store, the clock and the recorder, so a second Open stands for
// a restart or for the reminder program running beside the game. The two NotificationTimes tests
// need none of this and check the date arithmetic directly.
struct Notifications : ::testing::Test {
    TimeZone zone{support::kVietnamTime};
    support::TempFolder dir{"molarion-notify"};
    // Members are initialised in declaration order, so the zone above is already in place when
    // LocalTime computes this value. The clock is held by pointer, so assigning to *now also moves
    // time for services that are already open.
    std::shared_ptr<std::time_t> now = std::make_shared<std::time_t>(LocalTime(2026, 12, 24, 9));
    std::shared_ptr<RecordingNotifier> desktop = std::make_shared<RecordingNotifier>();
    // Read back by the timer test, which expects one line of arguments per systemctl call.
    fs::path calls = dir.Path() / "systemctl.calls";

    NotificationOptions Options() { return support::TestNotificationOptions(dir.Path(), now, desktop); }
    // The check is non-fatal: a failed open prints its error and returns null, so a test that must
    // stop there asserts on the result itself.
    std::unique_ptr<LocalNotificationService> Open() {
        std::string error;
        auto s = LocalNotificationService::Open(Options(), error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    static NotificationChannel Channel() { return {"MolarionChannel", "Molarion", "Molarion", PresentSound}; }
    // The CR LF and the tildes are there to prove that the text comes back from the store
    // unchanged.
    static Notification Reminder(const char* title) { return {title, "Hello\r\n~Ann~", true}; }
};

} // namespace

TEST(NotificationTimes, DailyOccurrencesFollowTheLocalClock) {
    TimeZone zone(support::kVietnamTime);
    std::time_t first = LocalTime(2026, 12, 24, 11);
    struct Case {
        const char* what;
        // `shown` is when the reminder was last shown or, before that, when it was scheduled.
        // Either way, only an occurrence later than it can be due.
        std::time_t shown, now;
        std::optional<std::time_t> due;
    };
    // The rule behind the rows: take the latest occurrence not after `now`, and report it only if
    // it is later than `shown`. With `shown` at 11:00 on the 24th and `now` at 12:00 on the 29th,
    // five occurrences have passed and only 11:00 on the 29th is returned. Scheduled at 15:00,
    // that day's 11:00 lies before `shown`, so nothing is due.
    const Case cases[] = {
        {"before the first fire time", LocalTime(2026, 12, 24, 9), LocalTime(2026, 12, 24, 10, 59, 59), std::nullopt},
        {"at the fire time", LocalTime(2026, 12, 24, 9), first, first},
        {"later that day, not yet shown", LocalTime(2026, 12, 24, 9), LocalTime(2026, 12, 24, 20), first},
        {"later that day, shown", first, LocalTime(2026, 12, 24, 20), std::nullopt},
        {"the next morning, before the time", first, LocalTime(2026, 12, 25, 10), std::nullopt},
        {"the next day at the time", first, LocalTime(2026, 12, 25, 11), LocalTime(2026, 12, 25, 11)},
        {"days missed: only the latest", first, LocalTime(2026, 12, 29, 12), LocalTime(2026, 12, 29, 11)},
        {"scheduled after the time that day", LocalTime(2026, 12, 24, 15), LocalTime(2026, 12, 24, 23), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DueOccurrence(first, Repeat::Daily, c.shown, c.now), c.due) << c.what;
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, LocalTime(2026, 12, 24, 9)), first);
    // The next occurrence is strictly later than the given time, so asking at the fire time itself
    // yields the following day.
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, first), LocalTime(2026, 12, 25, 11));
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, LocalTime(2026, 12, 31, 23)), LocalTime(2027, 1, 1, 11));
    // A one-off fires once.
    EXPECT_EQ(DueOccurrence(first, Repeat::Once, LocalTime(2026, 12, 24, 9), LocalTime(2026, 12, 26, 9)), first);
    // Once `shown` reaches the single fire time, no later clock value makes a one-off due again.
    EXPECT_EQ(DueOccurrence(first, Repeat::Once, first, LocalTime(2026, 12, 26, 9)), std::nullopt);
    EXPECT_EQ(NextOccurrence(first, Repeat::Once, first), std::nullopt);
}

TEST(NotificationTimes, ADailyReminderKeepsItsHourAcrossDaylightSaving) {
    TimeZone zone(support::kCentralEuropeTime);
    // Summer time ends on 25 October 2026 and begins on 28 March 2027.
    std::time_t first = LocalTime(2026, 10, 24, 11);
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, first), LocalTime(2026, 10, 25, 11));
    // 11:00 summer time to 11:00 winter time is 25 hours, or 90000 seconds. Adding a fixed 86400
    // would land on 10:00.
    EXPECT_EQ(LocalTime(2026, 10, 25, 11) - first, 25 * 3600);
    std::time_t march = LocalTime(2027, 3, 27, 21);
    // The opposite change: the clock skips an hour that night, so 21:00 to 11:00 is 13 hours
    // instead of 14, and the reminder must still fall at 11:00.
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, march), LocalTime(2027, 3, 28, 11));
    EXPECT_EQ(DueOccurrence(first, Repeat::Daily, march, LocalTime(2027, 3, 28, 12)), LocalTime(2027, 3, 28, 11));
}

TEST_F(Notifications, SchedulesAndTheAnswerOutliveTheProcess) {
    {
        auto s = Open();
        s->Initialize(Channel());
        EXPECT_EQ(s->Permission(), NotificationPermission::NotAsked);
        EXPECT_FALSE(s->PermissionPending());
        s->RequestPermission();
        EXPECT_TRUE(s->PermissionPending()) << "the question waits for the player";
        s->AnswerPermission(true);
        EXPECT_FALSE(s->PermissionPending());
        s->Schedule(Reminder("Fire! Fire! Fire!"), At(LocalTime(2026, 12, 24, 11)), Repeat::Daily);
        s->Schedule(Reminder("Ready for experiment?"), At(LocalTime(2026, 12, 24, 21)), Repeat::Daily);
    }
    // The first service was destroyed at the end of the block above, so everything checked from
    // here on was read back from the store.
    auto s = Open();
    EXPECT_EQ(s->Permission(), NotificationPermission::Allowed);
    s->RequestPermission();
    EXPECT_FALSE(s->PermissionPending()) << "an answered question is not asked again";
    EXPECT_EQ(s->Channel().id, "MolarionChannel");
    EXPECT_EQ(s->Channel().presentation, unsigned{PresentSound});
    auto list = s->Scheduled();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].notification.title, "Fire! Fire! Fire!");
    EXPECT_EQ(list[0].notification.text, "Hello\r\n~Ann~");
    EXPECT_TRUE(list[0].notification.showInForeground);
    // Schedule was given no channel; the entry carries the id of the one passed to Initialize.
    EXPECT_EQ(list[0].channel, "MolarionChannel");
    EXPECT_EQ(list[0].fireTime, At(LocalTime(2026, 12, 24, 11)));
    EXPECT_EQ(list[1].fireTime, At(LocalTime(2026, 12, 24, 21)));
    EXPECT_EQ(list[1].repeat, Repeat::Daily);
    s->CancelAll();
    EXPECT_TRUE(s->Scheduled().empty());
    // A further service on the same folder shows that the cancellation reached the store and not
    // just the memory of `s`.
    EXPECT_TRUE(Open()->Scheduled().empty());
}

TEST_F(Notifications, AReminderIsShownAtItsTimeOncePerDayAndOnlyWithThePlayersLeave) {
    auto s = Open();
    s->Initialize(Channel());
    s->Schedule(Reminder("The lab is waiting for you!"), At(LocalTime(2026, 12, 24, 11)), Repeat::Daily);
    *now = LocalTime(2026, 12, 24, 11);
    s->Poll();
    EXPECT_TRUE(desktop->shown.empty()) << "not asked yet: nothing is posted";
    s->AnswerPermission(false);
    s->Poll();
    EXPECT_TRUE(desktop->shown.empty()) << "refused: nothing is posted";
    // The polls made without permission must not use up the occurrence: the clock still stands at
    // 11:00, and the same reminder is posted as soon as the answer is yes.
    s->AnswerPermission(true);
    s->Poll();
    ASSERT_EQ(desktop->shown.size(), 1u);
    EXPECT_EQ(desktop->shown[0].title, "The lab is waiting for you!");
    EXPECT_EQ(desktop->channels[0], "MolarionChannel");
    *now = LocalTime(2026, 12, 24, 18);
    s->Poll();
    EXPECT_EQ(desktop->shown.size(), 1u);
    *now = LocalTime(2026, 12, 25, 10, 59, 59);
    s->Poll();
    EXPECT_EQ(desktop->shown.size(), 1u);
    *now = LocalTime(2026, 12, 25, 11);
    s->Poll();
    EXPECT_EQ(desktop->shown.size(), 2u) << "the next day again";
}

TEST_F(Notifications, AFireTimeAlreadyPastTodayFirstComesTomorrow) {
    auto s = Open();
    s->AnswerPermission(true);
    *now = LocalTime(2026, 12, 24, 15);
    // Scheduling at 15:00 counts as the lower bound, so today's 11:00 is skipped instead of being
    // delivered at once as overdue.
    s->Schedule(Reminder("Time to go back to the lab!"), At(LocalTime(2026, 12, 24, 11)), Repeat::Daily);
    EXPECT_EQ(s->DeliverDue(), 0);
    *now = LocalTime(2026, 12, 25, 11);
    EXPECT_EQ(s->DeliverDue(), 1);
}

TEST_F(Notifications, TheGameAndTheReminderProgramShowAnOccurrenceOnce) {
    auto game = Open();
    game->AnswerPermission(true);
    game->Schedule(Reminder("Why did you leave so long?"), At(LocalTime(2026, 12, 24, 11)), Repeat::Daily);
    // Opened after the schedule was stored, so it knows the reminder as well.
    auto remind = Open();
    *now = LocalTime(2026, 12, 24, 11, 0, 1);
    EXPECT_EQ(remind->DeliverDue(), 1);
    // The game loaded its schedule before the other service delivered it. It stays silent only if
    // the shown mark is shared through the store; a mark kept in memory would give a second
    // showing.
    game->Poll();
    EXPECT_EQ(game->DeliverDue(), 0);
    EXPECT_EQ(desktop->shown.size(), 1u);
}

TEST_F(Notifications, TheTimerIsWrittenWhenAllowedAndRemovedOnCancelAll) {
    auto s = Open();
    s->Initialize(Channel());
    s->Schedule(Reminder("a"), At(LocalTime(2026, 12, 24, 11)), Repeat::Daily);
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderTimer)) << "not before the player allows it";
    s->AnswerPermission(true);
    s->Schedule(Reminder("b"), At(LocalTime(2026, 12, 24, 21)), Repeat::Daily);
    // Shares its hour with the first reminder, so the timer must still list 11:00 only once: three
    // schedules, two OnCalendar lines.
    s->Schedule(Reminder("c"), At(LocalTime(2026, 12, 24, 11)), Repeat::Daily);
    std::string timer = support::ReadAll(dir.Path() / "units" / kReminderTimer);
    std::string service = support::ReadAll(dir.Path() / "units" / kReminderService);
    EXPECT_EQ(timer, "[Unit]\nDescription=Molarion's daily reminders\n\n[Timer]\n"
                     "OnCalendar=*-*-* 11:00:00\nOnCalendar=*-*-* 21:00:00\nPersistent=true\n"
                     "Unit=molarion-remind.service\n\n[Install]\nWantedBy=timers.target\n");
    std::string store = (dir.Path() / "data" / "molarion" / "notifications.sqlite").string();
    // The percent sign is expected doubled because systemd reads a single one as the start of a
    // specifier. The quotes around the path in ExecStart keep its space from splitting it into two
    // arguments.
    std::string program = (dir.Path() / "molarion 100%%" / "molarion-remind").string();
    EXPECT_NE(service.find("Type=oneshot\n"), std::string::npos) << service;
    EXPECT_NE(service.find("ExecStart=\"" + program + "\" --store \"" + store + "\"\n"), std::string::npos)
        << service;
    // Loaded on the answer and when 21:00 joined; the third schedule changed nothing.
    s->WaitForTimer();
    // The reload comes first so that the user manager sees the new unit files, and the restart
    // makes a running timer take up changed times.
    const std::string load =
        "--user daemon-reload\n--user enable molarion-remind.timer\n--user restart molarion-remind.timer\n";
    EXPECT_EQ(support::ReadAll(calls), load + load);
    s->CancelAll();
    // The unit files are gone as soon as CancelAll returns; only the systemctl calls need
    // WaitForTimer before they can be checked.
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderTimer));
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderService));
    s->WaitForTimer();
    EXPECT_EQ(support::ReadAll(calls), load + load + "--user disable --now molarion-remind.timer\n--user daemon-reload\n");
}

TEST_F(Notifications, RefusingRemovesTheTimerAndAFailingSystemctlIsLogged) {
    auto s = Open();
    s->AnswerPermission(true);
    s->Schedule(Reminder("a"), At(LocalTime(2026, 12, 24, 11)), Repeat::Daily);
    ASSERT_TRUE(fs::exists(dir.Path() / "units" / kReminderTimer));
    s->AnswerPermission(false);
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderTimer));

    NotificationOptions o = Options();
    // Replaces the whole command, including its --user argument, with a program that exits with
    // failure, hence 'false daemon-reload' in the expected message.
    o.systemctl = {"false"};
    std::string error;
    auto broken = LocalNotificationService::Open(o, error);
    ASSERT_TRUE(broken) << error;
    engine::LogCapture log;
    // Nothing is scheduled again here: the refusal removed the timer but left the reminder in the
    // store, so a new yes is enough to write the units.
    broken->AnswerPermission(true);
    EXPECT_TRUE(fs::exists(dir.Path() / "units" / kReminderTimer)) << "the units are written all the same";
    broken->WaitForTimer();
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Info, "need the systemd user manager: 'false daemon-reload' failed"));
}

TEST_F(Notifications, WithoutTheReminderProgramNoTimerIsLeftBehind) {
    NotificationOptions o = Options();
    // No such program exists at this path, so a timer would have nothing to start.
    o.reminderProgram = dir.Path() / "nowhere" / "molarion-remind";
    std::string error;
    auto s = LocalNotificationService::Open(o, error);
    ASSERT_TRUE(s) << error;
    engine::LogCapture log;
    s->AnswerPermission(true);
    s->Schedule(Reminder("a"), At(LocalTime(2026, 12, 24, 11)), Repeat::Daily);
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderTimer));
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Info, "Reminders while the game is closed are off: no "));
    *now = LocalTime(2026, 12, 24, 11);
    EXPECT_EQ(s->DeliverDue(), 1) << "the game itself still shows them";
}

TEST_F(Notifications, AStoreSQLiteCannotReadIsMovedAsideAndANewOneStarted) {
    fs::path file = Options().storePath;
    // These bytes lack the SQLite file header, so the file cannot be taken for a database.
    support::WriteAll(file, std::string(4096, 'x'));
    engine::LogCapture log;
    auto s = Open();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Scheduled().empty());
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Warning, "cannot be read"));
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind("notifications.sqlite.bad-", 0) == 0) {
            ++kept;
            // The unreadable store is renamed with its contents intact, not deleted.
            EXPECT_EQ(support::ReadAll(entry.path()), std::string(4096, 'x'));
        }
    EXPECT_EQ(kept, 1);
}

TEST_F(Notifications, AStoreThatCannotBeOpenedIsReported) {
    NotificationOptions o = Options();
    support::WriteAll(dir.Path() / "file", "x");
    // The parent is a regular file, so neither opening nor creating a store there can succeed.
    o.storePath = dir.Path() / "file" / "notifications.sqlite";
    std::string error;
    EXPECT_FALSE(LocalNotificationService::Open(o, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// molarion-remind run as the timer runs it, inside a private desktop with a
// real notification server: the reminder due now is shown there, once.
TEST_F(Notifications, TheReminderProgramShowsTheDueReminderOnTheDesktop) {
    // The test body runs twice: the outer run starts the private desktop session and reports its
    // result, and the run inside it carries on below.
    if (!support::InDesktopChild()) {
        if (!support::DesktopSessionAvailable()) GTEST_SKIP() << support::kDesktopMissing;
        EXPECT_TRUE(support::PassesInDesktopSession(dir.Path()));
        return;
    }
    // Scheduled two days ago for an hour ago's time of day, on the real clock.
    std::time_t real = std::time(nullptr);
    *now = real - 2 * 86400;
    {
        auto s = Open();
        s->Initialize(Channel());
        s->AnswerPermission(true);
        // The first fire time is 25 hours ago, so two occurrences have passed, yesterday's and the
        // one an hour ago. Only the latest counts, which is why the program reports one reminder.
        s->Schedule({"Ready for experiment?", "Hello\r\n~Ann~", true}, At(real - 86400 - 3600), Repeat::Daily);
    }
    std::string store = (dir.Path() / "data" / "molarion" / "notifications.sqlite").string();
    std::string run = std::string("'") + MOLARION_REMIND + "' --store '" + store + "'";
    FILE* pipe = popen(run.c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[256] = {};
    ASSERT_TRUE(fgets(line, sizeof line, pipe));
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_STREQ(line, "molarion-remind: 1 reminder shown\n");
    std::string shown = support::ShownNotifications();
    using Values = std::vector<std::string>;
    EXPECT_EQ(support::ShownValues(shown, "summary"), Values{"Ready for experiment?"}) << shown;
    ASSERT_EQ(support::ShownValues(shown, "body").size(), 1u) << shown;
    // Looks for the name alone, leaving open how the server records the line break.
    EXPECT_NE(support::ShownValues(shown, "body")[0].find("~Ann~"), std::string::npos) << shown;
    EXPECT_EQ(support::ShownValues(shown, "appname"), Values{"Molarion"}) << "the channel's name: " << shown;
    // Run again: that occurrence is already shown.
    pipe = popen(run.c_str(), "r");
    ASSERT_TRUE(pipe);
    ASSERT_TRUE(fgets(line, sizeof line, pipe));
    pclose(pipe);
    EXPECT_STREQ(line, "molarion-remind: 0 reminders shown\n");
}
