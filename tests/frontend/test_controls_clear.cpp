// Every control of the lab, the quiz and the way in stays on the screen, in
// sight and pressable, whatever is open over the bench (the menu, the
// equations, the hint, a note or a message), lying and standing, at the
// sizes the game is played at, and its label fits it in either language.
// On the shipped tables, so the names and the texts are the game's own.
#include "account/GameManager.h"
#include "account/LoadingUI.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/Screen.h"
#include "engine/ui/Widgets.h"
#include "scenes/LabGuidance.h"
#include "scenes/LabScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/QuizScene.h"
#include "support/AccountWorld.h"
#include "support/ControlsClear.h"
#include "support/NotificationSupport.h"
#include "ui/Controls.h"
#include "ui/LanguageController.h"
#include "ui/NotificationPermissionPanel.h"
#include "ui/UIOpenClose_Alpha.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Size {
    int width, height;
};
// One size lying and the same one standing, then two larger ones lying. Walk takes them in this
// order.
constexpr Size kSizes[] = {{1280, 720}, {720, 1280}, {1920, 1080}, {2560, 1440}};

// Walk calls this after Restart and before the scene is built, so the scene's first frames already
// run at the size under test. The safe area covers the whole screen, with no inset at any edge.
void SetScreen(Size s) {
    auto& screen = engine::ui::Screen::Current();
    screen.width = s.width;
    screen.height = s.height;
    screen.safeArea = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

std::string SizeName(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// One state a screen is put in, and what it takes to get there from the last.
struct Step {
    // Goes into the trace beside the size, so a failure reads as one state at one size.
    const char* state;
    // Runs on top of what the earlier steps of the same round left. An empty function checks the
    // screen as `build` left it.
    std::function<void()> go;
};

class ControlsClear : public ::testing::Test, public support::AccountWorld {
protected:
    // Takes seconds, in spite of its name; Runner().Frames(n) is the call that counts frames.
    void Frames(double seconds) { Runner().RunFor(seconds); }
    // A failed assert here returns from this helper alone and the calling step goes on; Walk stops
    // after that step, when it looks for a fatal failure.
    void Click(const std::string& name) {
        ASSERT_TRUE(engine::ui::UiDriver(E()).Click(name)) << name;
        Frames(0.5);
    }
    // Through the menu as a player: open it, search, press the card.
    void Add(const std::string& formula, int state) {
        auto* menu = E().Find("Substance menu")->GetComponent<ui::UIOpenClose_Alpha>();
        if (!menu->show) Click(scenes::kMenuButtonName);
        auto* field = E().Find(scenes::kSearchFieldName)->GetComponent<engine::ui::TextField>();
        // Text from the last search goes first, so that the second Add searches for "H2O" and not
        // for "NaH2O".
        field->SetText("");
        ASSERT_TRUE(engine::ui::UiDriver(E()).Type(scenes::kSearchFieldName, formula));
        Runner().Frames(2);
        auto* card = scenes::FindCardButton(E(), formula, state);
        ASSERT_NE(card, nullptr) << formula;
        card->Press();
        Frames(0.5);
    }
    // The language stays changed for the later steps of the round, so states in English have to
    // come before this call.
    void Vietnamese() {
        ui::LanguageController::Instance()->ChangeLanguage("vi-VN");
        Runner().Frames(2);
    }
    // Each state in turn at every size, from a fresh start of `build`.
    void Walk(const std::function<void()>& build, const std::vector<Step>& steps) {
        for (Size size : kSizes) {
            SCOPED_TRACE(SizeName(size));
            // The order matters: a new start, then the size, then the scene. Steps can rely on the
            // earlier steps of their own round, but not on the round before.
            Restart();
            SetScreen(size);
            build();
            for (const Step& step : steps) {
                SCOPED_TRACE(step.state);
                step.go();
                // An ASSERT inside a step leaves just that step's lambda. Without this line the
                // walk would go on to check later states that were never reached. The return skips
                // the remaining sizes as well.
                if (HasFatalFailure()) return;
                // Problems are added as non-fatal failures, so one run lists them for all the
                // states and sizes it reaches.
                for (const auto& problem : support::ControlProblems(E())) ADD_FAILURE() << problem;
                for (const auto& problem : support::LabelsTooBig(E())) ADD_FAILURE() << problem;
            }
        }
    }
};

// Nine states at four sizes make 36 rounds of both checks. The steps are cumulative: the
// Vietnamese ones, for example, check the bench on which the reaction was run.
TEST_F(ControlsClear, TheLabWithTheMenuTheEquationsTheHintAndANote) {
    Walk(
        [&] {
            core::Mediator::Instance();
            scenes::RegisterLabScene();
            E().LoadScene(scenes::kLabScene);
            Frames(0.2);
        },
        {
            {"at the start, with the first-run hint", [] {}},
            {"with the menu open", [&] { Click(scenes::kMenuButtonName); }},
            {"after a reaction", [&] {
                 Add("Na", 1);
                 Add("H2O", 2);
                 Frames(5);
                 // Without an equation on the bench the checks after this step would pass on an
                 // emptier screen than the one they are meant for.
                 ASSERT_FALSE(E().FindObjectsOfType<chemistry::ReactEquationText>().empty()) << "no equation shown";
             }},
            {"with the hint again", [&] { Click(scenes::kHelpButtonName); }},
            {"with a note by the vessel", [&] {
                 // The note is asked for directly, so the state does not depend on finding two
                 // substances that do not react.
                 E().FindObjectOfType<scenes::LabGuidance>()->ShowNote(scenes::kNoReactionKey, scenes::kNoReactionText);
                 Runner().Frames(2);
             }},
            {"with the menu open over all of it", [&] { Click(scenes::kMenuButtonName); }},
            {"in Vietnamese", [&] { Vietnamese(); }},
            {"in Vietnamese with the menu closed", [&] {
                 E().PressKey("escape");
                 Frames(0.5);
             }},
            {"in Vietnamese with the sound off", [&] {
                 Click(ui::kSoundButtonName);
                 // One comparison covers both the language and the switch. The press has to turn
                 // the sound off in each round, so each round must start with it on.
                 ASSERT_EQ(E().Find(ui::kSoundButtonName)->GetComponentInChildren<engine::ui::Text>()->text,
                           "Âm thanh: tắt");
             }},
        });
}

TEST_F(ControlsClear, TheQuizWithItsPanelsAndTheBench) {
    // Filled anew by each build. The steps capture it by reference and so work on the room of the
    // current size.
    scenes::QuizRoom room;
    auto closeDialogs = [&] {
        E().PressKey("escape");
        Frames(0.5);
    };
    Walk(
        [&] {
            room = scenes::BuildQuizScene(E());
            Frames(0.5);
        },
        {
            {"a question on show", [] {}},
            {"the Goal box", [&] { Click(scenes::kQuizHelpName); }},
            {"the hint panel", [&] {
                 closeDialogs();
                 room.hints->AddHint(1);
                 Click(scenes::kHintButtonName);
                 Frames(2);
                 // Checked here because a panel that stayed closed would give the checks after
                 // this step nothing new to look at.
                 ASSERT_TRUE(room.hintPanel->show) << "the hint panel opens";
             }},
            {"the map", [&] {
                 closeDialogs();
                 Click(scenes::kMapButtonName);
             }},
            {"the menu open with the equations", [&] {
                 closeDialogs();
                 Add("Na", 1);
                 Add("H2O", 2);
                 Frames(3);
                 Click(scenes::kMenuButtonName);
             }},
            {"in Vietnamese", [&] {
                 closeDialogs();
                 Vietnamese();
             }},
            {"the Goal box in Vietnamese", [&] { Click(scenes::kQuizHelpName); }},
        });
}

TEST_F(ControlsClear, TheWayInItsPanelsItsMessageAndTheRemindersQuestion) {
    // Takes a pointer to a member function, so one helper opens whichever panel is named. The
    // LoadingUI is looked up at each call because each size builds its own.
    auto show = [&](void (account::LoadingUI::*panel)()) {
        (E().FindObjectOfType<account::LoadingUI>()->*panel)();
        Frames(0.5);
    };
    // Counts on across the sizes, giving "reminders 1" to "reminders 4", so no round finds the
    // answer stored by the one before.
    int run = 0;
    auto now = std::make_shared<std::time_t>(1700000000);
    auto notifier = std::make_shared<support::RecordingNotifier>();
    Walk(
        [&] {
            // A store of reminders never asked, so the question comes.
            services::LocalNotificationService::Configure(
                support::TestNotificationOptions(dir.Path() / ("reminders " + std::to_string(++run)), now, notifier));
            scenes::RegisterLabScene();
            scenes::RegisterLoadingScene();
            E().LoadScene(account::kLoadingScene);
            Frames(0.6);
        },
        {
            {"the reminders' question", [&] {
                 // The step presses nothing; it makes sure the question is really on the screen
                 // before the controls are checked.
                 ASSERT_NE(E().Find(ui::kNotificationDenyButtonName), nullptr);
                 ASSERT_TRUE(E().Find(ui::kNotificationDenyButtonName)->ActiveInHierarchy());
             }},
            {"the sign-in", [&] { Click(ui::kNotificationDenyButtonName); }},
            {"the registration", [&] { show(&account::LoadingUI::ShowRegisterUI); }},
            {"the choice of mode", [&] { show(&account::LoadingUI::ShowSceneSelection); }},
            {"the settings", [&] { show(&account::LoadingUI::ShowSettingsUI); }},
            {"a message", [&] {
                 E().FindObjectOfType<account::LoadingUI>()->ShowMessage("Title", "A message of two sentences. It reads on lines.");
                 Frames(0.5);
             }},
            {"the settings in Vietnamese", [&] {
                 // Puts the message of the step before away, so that the settings themselves are
                 // checked in the new language.
                 E().PressKey("escape");
                 Frames(0.5);
                 Vietnamese();
             }},
            {"the choice of mode in Vietnamese", [&] { show(&account::LoadingUI::ShowSceneSelection); }},
        });
}

} // namespace
