// The reminders: what going to the background, coming back and quitting
// schedule on the local notification service (its store in a scratch folder,
// a clock the test moves), the question that asks the player's leave, and a
// reminder due while the game runs shown by a real notification server.
#include "core/Datas.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"
#include "support/DesktopSession.h"
#include "support/NotificationSupport.h"
#include "support/TimeZone.h"
#include "ui/NotificationPermissionPanel.h"
#include "ui/NotificationPush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

using services::LocalNotificationService;
using services::NotificationPermission;
using support::At;
using support::LocalTime;
using ui::NotificationPush;

namespace {

// IDs run from 1 in the order of the rows.
std::vector<core::QuotePtr> Quotes(std::vector<std::pair<std::string, std::string>> rows) {
    std::vector<core::QuotePtr> out;
    int id = 1;
    for (auto& [content, author] : rows) {
        auto q = std::make_shared<core::Quote>();
        q->ID = id++;
        q->Content = content;
        q->Author = author;
        out.push_back(q);
    }
    return out;
}

// Member order matters here. The zone is set before now, which starts from a local time.
// Destruction runs backwards, so the engine goes first, then the service is forgotten, and the
// scratch folder goes after both.
struct Reminders : ::testing::Test {
    support::TimeZone zone{support::kVietnamTime};
    support::TempFolder dir{"molarion-reminders"};
    // Shared with the service's options, so writing through this pointer moves the service's clock
    // without configuring it again.
    std::shared_ptr<std::time_t> now = std::make_shared<std::time_t>(LocalTime(2026, 12, 24, 9, 30));
    std::shared_ptr<support::RecordingNotifier> desktop = std::make_shared<support::RecordingNotifier>();
    // The game's quit at the engine's end still reaches the service: forget
    // it only after that, so nothing falls back on the player's own folders.
    struct ForgetService {
        ~ForgetService() { LocalNotificationService::ResetDefault(); }
    } forget;
    engine::Engine e;
    engine::HeadlessRunner run{e};

    // The game's default service on the scratch folder; `notifier` null: the desktop's.
    void UseService(std::shared_ptr<services::DesktopNotifier> notifier) {
        LocalNotificationService::Configure(support::TestNotificationOptions(dir.Path(), now, std::move(notifier)));
    }
    // The service must be in place before a test first calls NotificationPush::Instance, which
    // sets up the channel on it. The three quotes are counted on by the tests that compare bodies.
    void SetUp() override {
        UseService(desktop);
        core::Datas::Instance()->allQuotes =
            Quotes({{"Nothing in life is to be feared.", "Marie Curie"}, {"Hello", "Ann"}, {"Be curious.", "Anon"}});
    }
    static LocalNotificationService& Service() { return *LocalNotificationService::Default(); }
    // Returns a copy, so a list taken earlier does not follow later changes in the service.
    std::vector<services::ScheduledNotification> Scheduled() { return Service().Scheduled(); }
};

// Which title a reminder gets is not fixed, so tests can only ask whether it is one of the known
// ones.
bool IsTitle(const std::string& title) {
    return std::find(NotificationPush::Titles.begin(), NotificationPush::Titles.end(), title) !=
           NotificationPush::Titles.end();
}

} // namespace

TEST_F(Reminders, FirstActivationSetsUpTheChannelAndAsksForPermission) {
    // Capturing has to begin before the first Instance call, because that call writes the line
    // looked for below.
    engine::LogCapture log;
    auto* push = NotificationPush::Instance();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->notificationChannel, "MolarionChannel");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Initialize notification"));
    const auto& channel = Service().Channel();
    EXPECT_EQ(channel.id, "MolarionChannel");
    EXPECT_EQ(channel.name, "Molarion");
    EXPECT_EQ(channel.description, "Molarion");
    // Compared as a whole and not bit by bit, so an extra presentation flag would fail too.
    EXPECT_EQ(channel.presentation, unsigned{services::PresentSound}) << "sound only";
    EXPECT_TRUE(Service().PermissionPending());
    // One instance: a second one in a scene removes itself without starting over.
    e.CreateObject("second")->AddComponent<NotificationPush>();
    // Gives the second component a frame in which to remove itself before the instances are
    // counted.
    run.Frame();
    EXPECT_EQ(e.FindObjectsOfType<NotificationPush>().size(), 1u);
    EXPECT_EQ(NotificationPush::Instance(), push);
    auto lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.text == "Initialize notification"; }),
              1);
}

TEST_F(Reminders, GoingToTheBackgroundSchedulesTwoDailyRemindersAndComingBackCancelsThem) {
    NotificationPush::Instance();
    run.Frame();
    EXPECT_TRUE(Scheduled().empty());
    // The clock stands at 9:30, before both hours, so the two reminders fall on the same day. From
    // 11:00 on the first would no longer lie ahead today.
    e.SetApplicationPaused(true);
    auto list = Scheduled();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fireTime, At(LocalTime(2026, 12, 24, 11)));
    EXPECT_EQ(list[1].fireTime, At(LocalTime(2026, 12, 24, 21)));
    // Any of the three quotes may be picked for either reminder, so the body is checked against
    // the whole set.
    std::set<std::string> bodies{"Nothing in life is to be feared.\r\n~Marie Curie~", "Hello\r\n~Ann~",
                                 "Be curious.\r\n~Anon~"};
    for (const auto& n : list) {
        EXPECT_EQ(n.repeat, services::Repeat::Daily);
        EXPECT_EQ(n.channel, "MolarionChannel");
        EXPECT_TRUE(n.notification.showInForeground);
        EXPECT_TRUE(IsTitle(n.notification.title)) << n.notification.title;
        EXPECT_TRUE(bodies.count(n.notification.text)) << n.notification.text;
    }
    e.SetApplicationPaused(false);
    EXPECT_TRUE(Scheduled().empty());
}

TEST_F(Reminders, BackgroundThenQuitWithoutComingBackSchedulesBothPairs) {
    NotificationPush::Instance();
    run.Frame();
    e.SetApplicationPaused(true);
    // Quitting schedules a pair of its own and does not replace the pair made on pausing. The list
    // therefore reads 11, 21, 11, 21, which the check on odd and even positions below follows.
    e.Quit();
    auto list = Scheduled();
    ASSERT_EQ(list.size(), 4u);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].fireTime, At(LocalTime(2026, 12, 24, i % 2 ? 21 : 11))) << i;
    EXPECT_EQ(NotificationPush::Instance(), nullptr) << "quitting ends the single instance";
}

TEST_F(Reminders, StartingInFrontCancelsTheLastRunsReminders) {
    // Stands in for a reminder left behind by an earlier run. It is put in before the instance
    // exists, and no frame is needed for it to be cancelled.
    Service().Schedule({"Ready for experiment?", "Hello\r\n~Ann~", true}, At(LocalTime(2026, 12, 24, 11)),
                       services::Repeat::Daily);
    ASSERT_EQ(Scheduled().size(), 1u);
    NotificationPush::Instance();
    EXPECT_TRUE(Scheduled().empty());
}

TEST_F(Reminders, EveryTitleAndEveryQuoteCanBeChosen) {
    NotificationPush::Instance();
    run.Frame();
    std::set<std::string> titles, bodies;
    // Sixty rounds of two reminders give 120 picks. Coming back at the end of a round clears the
    // list, so the next round starts with none.
    for (int i = 0; i < 60; ++i) {
        e.SetApplicationPaused(true);
        for (const auto& n : Scheduled()) {
            titles.insert(n.notification.title);
            bodies.insert(n.notification.text);
        }
        e.SetApplicationPaused(false);
    }
    EXPECT_EQ(titles, (std::set<std::string>(NotificationPush::Titles.begin(), NotificationPush::Titles.end())));
    EXPECT_EQ(bodies.size(), 3u);
}

// Needs no engine or service, since Body is static and works on the quote alone.
TEST(NotificationPushBody, IsTheQuoteALineBreakAndTheAuthorBetweenTildes) {
    core::Quote q;
    q.Content = "Hello";
    q.Author = "Ann";
    EXPECT_EQ(NotificationPush::Body(q), "Hello\r\n~Ann~");
}

TEST_F(Reminders, WithoutQuotesNothingIsScheduled) {
    // A reminder's body is made from a quote, so with none loaded going to the background must
    // leave the schedule empty.
    core::Datas::Instance()->allQuotes.clear();
    NotificationPush::Instance();
    run.Frame();
    e.SetApplicationPaused(true);
    EXPECT_TRUE(Scheduled().empty());
}

TEST_F(Reminders, AReminderDueWhileTheGameRunsInTheBackgroundIsShownThenAndOnlyThen) {
    NotificationPush::Instance();
    run.Frame();
    // Setting up leaves the permission pending, so it is granted before any reminder comes due.
    Service().AnswerPermission(true);
    e.SetApplicationPaused(true);
    *now = LocalTime(2026, 12, 24, 10, 59, 59);
    run.Frame();
    // At 10:59:59 the reminder is one second early. It must appear in the first frame at 11:00:00
    // and not again in a later one.
    EXPECT_TRUE(desktop->shown.empty());
    *now = LocalTime(2026, 12, 24, 11);
    run.Frame();
    ASSERT_EQ(desktop->shown.size(), 1u);
    // A daily reminder stays scheduled after it has been shown, so it is still the first entry.
    EXPECT_EQ(desktop->shown[0].title, Scheduled()[0].notification.title);
    run.Frame();
    EXPECT_EQ(desktop->shown.size(), 1u);
    e.SetApplicationPaused(false); // back in the game before 21:00
    *now = LocalTime(2026, 12, 24, 21);
    run.Frame();
    EXPECT_EQ(desktop->shown.size(), 1u) << "cancelled when the player came back";
}

// The same on the desktop: the game's own process shows the reminder
// through libnotify on a private D-Bus session with dunst.
TEST_F(Reminders, AReminderDueWhileTheGameRunsIsShownByTheDesktopsNotificationService) {
    // The test runs itself a second time. The outer run starts a child inside a private desktop
    // session and takes over its verdict, and only the child goes on past this block. Where the
    // session's tools are missing the test is skipped, not failed.
    if (!support::InDesktopChild()) {
        if (!support::DesktopSessionAvailable()) GTEST_SKIP() << support::kDesktopMissing;
        EXPECT_TRUE(support::PassesInDesktopSession(dir.Path()));
        return;
    }
    // Replaces the recording notifier from SetUp, and must come before Instance so that the setup
    // happens on the new service.
    UseService(nullptr);
    NotificationPush::Instance();
    run.Frame();
    Service().AnswerPermission(true);
    *now = LocalTime(2026, 12, 24, 20, 59);
    // The clock is past 11:00 before anything is scheduled, so at 21:00:01 only the evening
    // reminder, list[1], is due.
    e.SetApplicationPaused(true);
    *now = LocalTime(2026, 12, 24, 21, 0, 1);
    run.Frame();
    auto list = Scheduled();
    ASSERT_EQ(list.size(), 2u);
    std::string shown = support::ShownNotifications();
    using Values = std::vector<std::string>;
    EXPECT_EQ(support::ShownValues(shown, "summary"), Values{list[1].notification.title}) << shown;
    EXPECT_EQ(support::ShownValues(shown, "appname"), Values{"Molarion"}) << shown;
    auto body = support::ShownValues(shown, "body");
    ASSERT_EQ(body.size(), 1u) << shown;
    // Cuts the text from the first tilde, for example "~Ann~". Looking for this part alone keeps
    // the check independent of how the line break before it is reported.
    std::string author = list[1].notification.text.substr(list[1].notification.text.find('~'));
    EXPECT_NE(body[0].find(author), std::string::npos) << shown;
}

// The question: shown while the service waits for an answer, remembered.
TEST_F(Reminders, ThePermissionPanelAsksOnceAndTheAnswerIsRemembered) {
    struct Case {
        const char* button;
        NotificationPermission answer;
    };
    for (const Case& c : {Case{ui::kNotificationAllowButtonName, NotificationPermission::Allowed},
                          Case{ui::kNotificationDenyButtonName, NotificationPermission::Denied}}) {
        SCOPED_TRACE(c.button);
        // The answer is kept in the folder, so each round needs a fresh one. With a shared folder
        // the second round would find the first answer and never ask.
        support::TempFolder folder{"molarion-question"};
        LocalNotificationService::Configure(support::TestNotificationOptions(folder.Path(), now, desktop));
        auto* canvas = e.CreateObject("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        auto* panel = ui::BuildNotificationPermissionPanel(canvas->transform);
        run.Frame();
        EXPECT_FALSE(panel->Showing()) << "nobody asked yet";
        // Click returns false when there is no button to press, so a hidden panel cannot be
        // answered.
        EXPECT_FALSE(engine::ui::UiDriver(e).Click(c.button));
        Service().RequestPermission();
        run.Frame();
        EXPECT_TRUE(panel->Showing());
        EXPECT_NE(panel->question->text.find("11:00 and 21:00"), std::string::npos);
        EXPECT_TRUE(engine::ui::UiDriver(e).Click(c.button));
        // The panel must hide within the click itself, as no frame runs in between.
        EXPECT_FALSE(panel->Showing());
        EXPECT_EQ(Service().Permission(), c.answer);
        // The game starts again: the answer is still there and nothing is asked.
        LocalNotificationService::Configure(support::TestNotificationOptions(folder.Path(), now, desktop));
        EXPECT_EQ(Service().Permission(), c.answer);
        // Asking again after an answer is stored must not bring the question back.
        Service().RequestPermission();
        run.Frame();
        EXPECT_FALSE(panel->Showing());
        // The next round builds a panel with the same button names, so this one has to be gone
        // before then.
        e.Destroy(canvas);
        run.Frame();
    }
}
