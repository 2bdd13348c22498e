// The way in as a dialog treats a player: the reminders' question over the
// sign-in holds the pointer and the keys until it is answered, and the
// settings' text size, focus ring and motion are kept for the next start.
#include "account/GameManager.h"
#include "account/LoadingUI.h"
#include "core/Mediator.h"
#include "engine/Accessibility.h"
#include "engine/SettingsStore.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "scenes/LabScene.h"
#include "scenes/LoadingScene.h"
#include "support/AccountWorld.h"
#include "support/NotificationSupport.h"
#include "ui/NotificationPermissionPanel.h"

#include <gtest/gtest.h>

namespace {

class WayIn : public ::testing::Test, public support::AccountWorld {
protected:
    void Launch() {
        // A store of reminders never asked, so the question comes.
        services::LocalNotificationService::Configure(
            support::TestNotificationOptions(dir.Path() / ("reminders " + std::to_string(++runs_)), now_, notifier_));
        auto& screen = engine::ui::Screen::Current();
        screen.width = 1280;
        screen.height = 720;
        screen.safeArea = {0, 0, 1280, 720};
        scenes::RegisterLabScene();
        scenes::RegisterLoadingScene();
        E().LoadScene(account::kLoadingScene);
        Runner().RunFor(1);
    }
    void Key(const std::string& key) {
        E().PressKey(key);
        Runner().Frames(2);
    }
    std::string Focused() {
        auto* keys = E().FindObjectOfType<engine::ui::KeyboardFocus>();
        return keys && keys->Focused() ? keys->Focused()->Name() : "";
    }
    bool Shown(const char* name) {
        auto* obj = E().Find(name);
        return obj && obj->ActiveInHierarchy();
    }
    engine::Vec2 Centre(const char* name) {
        engine::ui::Rect r = E().Find(name)->GetComponent<engine::ui::RectTransform>()->ScreenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    ui::NotificationPermissionPanel* Question() { return E().FindObjectOfType<ui::NotificationPermissionPanel>(); }

    int runs_ = 0;
    std::shared_ptr<std::time_t> now_ = std::make_shared<std::time_t>(1700000000);
    std::shared_ptr<support::RecordingNotifier> notifier_ = std::make_shared<support::RecordingNotifier>();
};

// Over the sign-in, the question's veil takes the pointer (a press on Sign
// in lands on the veil), Tab goes round its two answers only, Escape says
// "Not now" and the focus then goes to the sign-in's first field.
TEST_F(WayIn, TheRemindersQuestionHoldsThePointerAndTheKeysUntilItIsAnswered) {
    Launch();
    ASSERT_TRUE(Question()->Showing());
    ASSERT_TRUE(Shown(scenes::kSignInPanel)) << "the sign-in waits behind it";
    EXPECT_TRUE(Shown(ui::kNotificationVeilName));
    engine::ui::UiDriver driver(E());
    auto* behind = driver.ButtonAt(Centre(scenes::kSignInButton));
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(behind->Owner().Name(), ui::kNotificationVeilName) << "the veil takes the press meant for Sign in";
    EXPECT_EQ(driver.ButtonAt(Centre(ui::kNotificationAllowButtonName))->Owner().Name(),
              ui::kNotificationAllowButtonName);

    EXPECT_EQ(Focused(), ui::kNotificationAllowButtonName) << "the question takes the focus";
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        Key("tab");
        seen.push_back(Focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{ui::kNotificationDenyButtonName, ui::kNotificationAllowButtonName,
                                              ui::kNotificationDenyButtonName, ui::kNotificationAllowButtonName}));

    Key("escape");
    Runner().RunFor(0.5);
    EXPECT_FALSE(Question()->Showing());
    EXPECT_EQ(services::LocalNotificationService::Default()->Permission(), services::NotificationPermission::Denied)
        << "Escape is Not now";
    EXPECT_FALSE(Shown(ui::kNotificationVeilName));
    EXPECT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_EQ(Focused(), scenes::kEmailField) << "the focus goes to the sign-in";
    EXPECT_EQ(driver.ButtonAt(Centre(scenes::kSignInButton))->Owner().Name(), scenes::kSignInButton);
}

// The settings step the text size round 100, 125 and 150 %, switch the bold
// focus ring and less motion, and the next start has them all.
TEST_F(WayIn, TextSizeFocusRingAndMotionAreKeptForTheNextStart) {
    Launch();
    engine::ui::UiDriver driver(E());
    ASSERT_TRUE(driver.Click(ui::kNotificationDenyButtonName));
    Runner().RunFor(0.5);
    E().FindObjectOfType<account::LoadingUI>()->ShowSettingsUI();
    Runner().RunFor(0.5);
    auto label = [&](const char* name) { return E().Find(name)->GetComponentInChildren<engine::ui::Text>()->text; };
    EXPECT_EQ(label(scenes::kTextSizeButton), "Text 100 %");
    EXPECT_EQ(label(scenes::kFocusRingButton), "Ring: thin");
    EXPECT_EQ(label(scenes::kMotionButton), "Motion: full");
    for (int expected : {125, 150, 100, 125, 150}) {
        ASSERT_TRUE(driver.Click(scenes::kTextSizeButton));
        Runner().Frame();
        EXPECT_EQ(engine::Accessibility::TextSize(), expected);
        EXPECT_EQ(label(scenes::kTextSizeButton), "Text " + std::to_string(expected) + " %");
    }
    ASSERT_TRUE(driver.Click(scenes::kFocusRingButton));
    ASSERT_TRUE(driver.Click(scenes::kMotionButton));
    Runner().Frame();
    EXPECT_TRUE(engine::Accessibility::StrongFocus());
    EXPECT_TRUE(engine::Accessibility::ReducedMotion());
    EXPECT_EQ(label(scenes::kFocusRingButton), "Ring: bold");
    EXPECT_EQ(label(scenes::kMotionButton), "Motion: less");

    // What the store holds is what the next start applies.
    engine::Accessibility::SetTextSize(100);
    engine::Accessibility::SetStrongFocus(false);
    engine::Accessibility::SetReducedMotion(false);
    engine::Accessibility::ApplyStored(E().Settings());
    EXPECT_EQ(engine::Accessibility::TextSize(), 150);
    EXPECT_TRUE(engine::Accessibility::StrongFocus());
    EXPECT_TRUE(engine::Accessibility::ReducedMotion());
    EXPECT_EQ(E().Settings().GetInt(engine::Accessibility::kTextSizeKey), 150);
}

} // namespace
