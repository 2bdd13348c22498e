// The local notification service: when daily schedules fall due (local time,
// daylight saving included), the remembered permission, schedules that
// outlive the process, one showing per occurrence between the game and
// molarion-remind, and the systemd user timer it writes and removes.
#include "engine/Log.h"
#include "services/Notifications.h"
#include "support/DesktopSession.h"
#include "support/EnvVar.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace services;
namespace fs = std::filesystem;

namespace {

// Vietnam's time (UTC+7, no daylight saving) unless a test says otherwise.
constexpr const char* kVietnam = "ICT-7";
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class TimeZone {
public:
    explicit TimeZone(const char* tz) : env_(std::in_place, "TZ", std::string(tz)) { tzset(); }
    ~TimeZone() {
        env_.reset();
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<support::EnvVar> env_;
};

std::time_t Local(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TimePoint At(std::time_t t) { return std::chrono::system_clock::from_time_t(t); }

// The desktop as the test sees it: what was shown, and whether it answers.
struct RecordingNotifier : DesktopNotifier {
    std::vector<Notification> shown;
    std::vector<std::string> channels;
    bool Show(const NotificationChannel& channel, const Notification& n) override {
        shown.push_back(n);
        channels.push_back(channel.id);
        return true;
    }
};

struct Notifications : ::testing::Test {
    TimeZone zone{kVietnam};
    support::TempFolder dir{"molarion-notify"};
    std::shared_ptr<std::time_t> now = std::make_shared<std::time_t>(Local(2026, 12, 24, 9));
    std::shared_ptr<RecordingNotifier> desktop = std::make_shared<RecordingNotifier>();
    fs::path calls = dir.Path() / "systemctl.calls";

    NotificationOptions Options() {
        NotificationOptions o;
        o.storePath = dir.Path() / "data" / "molarion" / "notifications.sqlite";
        o.unitFolder = dir.Path() / "units";
        o.reminderProgram = "/opt/molarion 100%/molarion-remind";
        // A systemctl that writes down what it was asked.
        fs::path fake = dir.Path() / "systemctl";
        support::WriteAll(fake, "#!/bin/sh\necho \"$*\" >> '" + calls.string() + "'\n");
        fs::permissions(fake, fs::perms::owner_all);
        o.systemctl = {fake.string(), "--user"};
        o.clock = [t = now] { return At(*t); };
        o.notifier = desktop;
        return o;
    }
    std::unique_ptr<LocalNotificationService> Open() {
        std::string error;
        auto s = LocalNotificationService::Open(Options(), error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    static NotificationChannel Channel() { return {"MolarionChannel", "Molarion", "Molarion", PresentSound}; }
    static Notification Reminder(const char* title) { return {title, "Hello\r\n~Ann~", true}; }
};

} // namespace

TEST(NotificationTimes, DailyOccurrencesFollowTheLocalClock) {
    TimeZone zone(kVietnam);
    std::time_t first = Local(2026, 12, 24, 11);
    struct Case {
        const char* what;
        std::time_t shown, now;
        std::optional<std::time_t> due;
    };
    const Case cases[] = {
        {"before the first fire time", Local(2026, 12, 24, 9), Local(2026, 12, 24, 10, 59, 59), std::nullopt},
        {"at the fire time", Local(2026, 12, 24, 9), first, first},
        {"later that day, not yet shown", Local(2026, 12, 24, 9), Local(2026, 12, 24, 20), first},
        {"later that day, shown", first, Local(2026, 12, 24, 20), std::nullopt},
        {"the next morning, before the time", first, Local(2026, 12, 25, 10), std::nullopt},
        {"the next day at the time", first, Local(2026, 12, 25, 11), Local(2026, 12, 25, 11)},
        {"days missed: only the latest", first, Local(2026, 12, 29, 12), Local(2026, 12, 29, 11)},
        {"scheduled after the time that day", Local(2026, 12, 24, 15), Local(2026, 12, 24, 23), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DueOccurrence(first, Repeat::Daily, c.shown, c.now), c.due) << c.what;
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, Local(2026, 12, 24, 9)), first);
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, first), Local(2026, 12, 25, 11));
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, Local(2026, 12, 31, 23)), Local(2027, 1, 1, 11));
    // A one-off fires once.
    EXPECT_EQ(DueOccurrence(first, Repeat::Once, Local(2026, 12, 24, 9), Local(2026, 12, 26, 9)), first);
    EXPECT_EQ(DueOccurrence(first, Repeat::Once, first, Local(2026, 12, 26, 9)), std::nullopt);
    EXPECT_EQ(NextOccurrence(first, Repeat::Once, first), std::nullopt);
}

TEST(NotificationTimes, ADailyReminderKeepsItsHourAcrossDaylightSaving) {
    TimeZone zone(kCentralEurope);
    // Summer time ends on 25 October 2026 and begins on 28 March 2027.
    std::time_t first = Local(2026, 10, 24, 11);
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, first), Local(2026, 10, 25, 11));
    EXPECT_EQ(Local(2026, 10, 25, 11) - first, 25 * 3600);
    std::time_t march = Local(2027, 3, 27, 21);
    EXPECT_EQ(NextOccurrence(first, Repeat::Daily, march), Local(2027, 3, 28, 11));
    EXPECT_EQ(DueOccurrence(first, Repeat::Daily, march, Local(2027, 3, 28, 12)), Local(2027, 3, 28, 11));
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
        s->Schedule(Reminder("Fire! Fire! Fire!"), At(Local(2026, 12, 24, 11)), Repeat::Daily);
        s->Schedule(Reminder("Ready for experiment?"), At(Local(2026, 12, 24, 21)), Repeat::Daily);
    }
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
    EXPECT_EQ(list[0].channel, "MolarionChannel");
    EXPECT_EQ(list[0].fireTime, At(Local(2026, 12, 24, 11)));
    EXPECT_EQ(list[1].fireTime, At(Local(2026, 12, 24, 21)));
    EXPECT_EQ(list[1].repeat, Repeat::Daily);
    s->CancelAll();
    EXPECT_TRUE(s->Scheduled().empty());
    EXPECT_TRUE(Open()->Scheduled().empty());
}

TEST_F(Notifications, AReminderIsShownAtItsTimeOncePerDayAndOnlyWithThePlayersLeave) {
    auto s = Open();
    s->Initialize(Channel());
    s->Schedule(Reminder("The lab is waiting for you!"), At(Local(2026, 12, 24, 11)), Repeat::Daily);
    *now = Local(2026, 12, 24, 11);
    s->Poll();
    EXPECT_TRUE(desktop->shown.empty()) << "not asked yet: nothing is posted";
    s->AnswerPermission(false);
    s->Poll();
    EXPECT_TRUE(desktop->shown.empty()) << "refused: nothing is posted";
    s->AnswerPermission(true);
    s->Poll();
    ASSERT_EQ(desktop->shown.size(), 1u);
    EXPECT_EQ(desktop->shown[0].title, "The lab is waiting for you!");
    EXPECT_EQ(desktop->channels[0], "MolarionChannel");
    *now = Local(2026, 12, 24, 18);
    s->Poll();
    EXPECT_EQ(desktop->shown.size(), 1u);
    *now = Local(2026, 12, 25, 10, 59, 59);
    s->Poll();
    EXPECT_EQ(desktop->shown.size(), 1u);
    *now = Local(2026, 12, 25, 11);
    s->Poll();
    EXPECT_EQ(desktop->shown.size(), 2u) << "the next day again";
}

TEST_F(Notifications, AFireTimeAlreadyPastTodayFirstComesTomorrow) {
    auto s = Open();
    s->AnswerPermission(true);
    *now = Local(2026, 12, 24, 15);
    s->Schedule(Reminder("Time to go back to the lab!"), At(Local(2026, 12, 24, 11)), Repeat::Daily);
    EXPECT_EQ(s->DeliverDue(), 0);
    *now = Local(2026, 12, 25, 11);
    EXPECT_EQ(s->DeliverDue(), 1);
}

TEST_F(Notifications, TheGameAndTheReminderProgramShowAnOccurrenceOnce) {
    auto game = Open();
    game->AnswerPermission(true);
    game->Schedule(Reminder("Why did you leave so long?"), At(Local(2026, 12, 24, 11)), Repeat::Daily);
    auto remind = Open();
    *now = Local(2026, 12, 24, 11, 0, 1);
    EXPECT_EQ(remind->DeliverDue(), 1);
    game->Poll();
    EXPECT_EQ(game->DeliverDue(), 0);
    EXPECT_EQ(desktop->shown.size(), 1u);
}

TEST_F(Notifications, TheTimerIsWrittenWhenAllowedAndRemovedOnCancelAll) {
    auto s = Open();
    s->Initialize(Channel());
    s->Schedule(Reminder("a"), At(Local(2026, 12, 24, 11)), Repeat::Daily);
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderTimer)) << "not before the player allows it";
    s->AnswerPermission(true);
    s->Schedule(Reminder("b"), At(Local(2026, 12, 24, 21)), Repeat::Daily);
    s->Schedule(Reminder("c"), At(Local(2026, 12, 24, 11)), Repeat::Daily);
    std::string timer = support::ReadAll(dir.Path() / "units" / kReminderTimer);
    std::string service = support::ReadAll(dir.Path() / "units" / kReminderService);
    EXPECT_EQ(timer, "[Unit]\nDescription=Molarion's daily reminders\n\n[Timer]\n"
                     "OnCalendar=*-*-* 11:00:00\nOnCalendar=*-*-* 21:00:00\nPersistent=true\n"
                     "Unit=molarion-remind.service\n\n[Install]\nWantedBy=timers.target\n");
    std::string store = (dir.Path() / "data" / "molarion" / "notifications.sqlite").string();
    EXPECT_NE(service.find("Type=oneshot\n"), std::string::npos) << service;
    EXPECT_NE(service.find("ExecStart=\"/opt/molarion 100%%/molarion-remind\" --store \"" + store + "\"\n"),
              std::string::npos)
        << service;
    // Loaded on the answer and when 21:00 joined; the third schedule changed nothing.
    const std::string load = "--user daemon-reload\n--user enable --now molarion-remind.timer\n";
    EXPECT_EQ(support::ReadAll(calls), load + load);
    s->CancelAll();
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderTimer));
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderService));
    EXPECT_EQ(support::ReadAll(calls), load + load + "--user disable --now molarion-remind.timer\n--user daemon-reload\n");
}

TEST_F(Notifications, RefusingRemovesTheTimerAndAFailingSystemctlIsLogged) {
    auto s = Open();
    s->AnswerPermission(true);
    s->Schedule(Reminder("a"), At(Local(2026, 12, 24, 11)), Repeat::Daily);
    ASSERT_TRUE(fs::exists(dir.Path() / "units" / kReminderTimer));
    s->AnswerPermission(false);
    EXPECT_FALSE(fs::exists(dir.Path() / "units" / kReminderTimer));

    NotificationOptions o = Options();
    o.systemctl = {"false"};
    std::string error;
    auto broken = LocalNotificationService::Open(o, error);
    ASSERT_TRUE(broken) << error;
    engine::LogCapture log;
    broken->AnswerPermission(true);
    EXPECT_TRUE(fs::exists(dir.Path() / "units" / kReminderTimer)) << "the units are written all the same";
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Info, "need the systemd user manager: 'false daemon-reload' failed"));
}

TEST_F(Notifications, AStoreThatCannotBeOpenedIsReported) {
    NotificationOptions o = Options();
    support::WriteAll(dir.Path() / "file", "x");
    o.storePath = dir.Path() / "file" / "notifications.sqlite";
    std::string error;
    EXPECT_FALSE(LocalNotificationService::Open(o, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// molarion-remind run as the timer runs it, inside a private desktop with a
// real notification server: the reminder due now is shown there, once.
TEST_F(Notifications, TheReminderProgramShowsTheDueReminderOnTheDesktop) {
    if (!support::InDesktopChild()) {
        if (!support::DesktopSessionAvailable())
            GTEST_SKIP() << "dbus-run-session, xvfb-run or dunst is not installed (scripts/setup)";
        std::string output;
        int status = support::RunTestInDesktopSession(
            "Notifications.TheReminderProgramShowsTheDueReminderOnTheDesktop", dir.Path(), output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    // Scheduled two days ago for an hour ago's time of day, on the real clock.
    std::time_t real = std::time(nullptr);
    *now = real - 2 * 86400;
    {
        auto s = Open();
        s->Initialize(Channel());
        s->AnswerPermission(true);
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
    EXPECT_NE(support::ShownValues(shown, "body")[0].find("~Ann~"), std::string::npos) << shown;
    EXPECT_EQ(support::ShownValues(shown, "appname"), Values{"Molarion"}) << "the channel's name: " << shown;
    // Run again: that occurrence is already shown.
    pipe = popen(run.c_str(), "r");
    ASSERT_TRUE(pipe);
    ASSERT_TRUE(fgets(line, sizeof line, pipe));
    pclose(pipe);
    EXPECT_STREQ(line, "molarion-remind: 0 reminders shown\n");
}
