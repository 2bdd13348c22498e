// Spoken description: what the game says for each event of the lab and the
// quiz, in English and in Vietnamese, through a real speech-dispatcher the
// test starts (support/SpeechCapture.h); and the switch, the focus and the
// in-memory output without one.
#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "lab/ElementListController.h"
#include "quiz/QuestionController.h"
#include "scenes/HeadlessLab.h"
#include "scenes/LabBench.h"
#include "scenes/LabGuidance.h"
#include "scenes/LabScene.h"
#include "scenes/QuizScene.h"
#include "support/AccountWorld.h"
#include "support/SpeechCapture.h"
#include "ui/LanguageController.h"
#include "ui/UIOpenClose_Alpha.h"
#include "ui/Speech.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kSolid = 1, kLiquid = 2;

// Points the resources at the shipped data and keeps the log off the console while it lives. The
// destructor turns the console back on but leaves the data folder set.
struct Shipped {
    Shipped() {
        engine::Resources::SetDataFolder(std::filesystem::path(MOLARION_SOURCE_DIR) / "data");
        engine::Log::SetConsoleEnabled(false);
    }
    ~Shipped() { engine::Log::SetConsoleEnabled(true); }
};

// The lab as the scene builds it, in `language`, with speech on.
struct Lab {
    // Members are built in this order: the data folder must be set before the engine exists, and
    // the engine before the runner that refers to it.
    Shipped data;
    engine::Engine e;
    engine::HeadlessRunner run{e, 1.0 / 60};
    scenes::LabBench bench;
    scenes::LabRoom room;
    explicit Lab(const char* language, std::shared_ptr<services::SpeechOutput> output) {
        core::Mediator::Instance();
        ui::LanguageController::Instance()->ChangeLanguage(language);
        bench = scenes::BuildLabBench(e);
        room = scenes::BuildLabRoom(e, bench);
        // The output is set before speech is switched on, and switching on comes last. Building
        // the room and its first two frames therefore say nothing, and "Speech on" is the first
        // text a test receives.
        ui::Speaker::SetOutput(std::move(output));
        run.Frames(2);
        ui::Speaker::SetEnabled(true);
    }
    // Tells missing tables apart from wrong speech, so a test can stop before its events fail for
    // an unrelated reason.
    bool Loaded() const { return core::Datas::Instance() && !core::Datas::Instance()->allReactions.empty(); }
    void Key(const char* key) {
        e.PressKey(key);
        run.Frame();
    }
    // Searches the card list for the formula, then picks the card by state as well, since one
    // substance can have several. A frame runs after the opening and after the search text, so the
    // list is up to date when it is looked through.
    engine::ui::Button* Card(const std::string& formula, int state) {
        // Opened as by a script, so the focus stays where the test put it.
        bench.menuPanel->GetComponent<ui::UIOpenClose_Alpha>()->Open();
        run.Frame();
        bench.search->SetText(formula);
        run.Frame();
        return scenes::FindCardButton(e, formula, state, bench.cards);
    }
    // Runs three simulated seconds after the press, so the next substance goes into a vessel that
    // has had time to empty.
    void Empty() {
        room.empty->Press();
        run.RunFor(3);
    }
};

// One event of the table: what the test does, then the texts it must bring.
struct Event {
    // Names the event in failure messages. The two lists below must hold the expected texts
    // completely and in the order they are said.
    const char* what;
    std::function<void(Lab&)> act;
    std::vector<std::string> english, vietnamese;
};

} // namespace

TEST(Speech, EachEventOfTheLabIsSaidInBothLanguagesThroughSpeechDispatcher) {
    if (!support::SpeechDispatcherInstalled()) GTEST_SKIP() << "speech-dispatcher is not installed (scripts/setup)";
    // The rows form one continuous session: the focus, the vessel's contents and the burner carry
    // over from row to row. Moving or removing a row changes what the later ones say.
    const std::vector<Event> events = {
        {"Speech turned on", [](Lab&) {}, {"Speech on"}, {"Đọc to: bật"}},
        {"the burner's button takes the focus",
         [](Lab& l) {
             l.bench.keys->SetFocus(&l.room.burner->Owner());
             l.run.Frame();
         },
         {"Burner, button"},
         {"Đèn cồn, nút"}},
        {"a card takes the focus (by the arrows' focus, as a player moves it)",
         [](Lab& l) {
             l.bench.keys->SetFocus(&l.Card("Na", kSolid)->Owner());
             l.run.Frame();
         },
         {"Sodium, solid"},
         {"Natri, rắn"}},
        {"Enter presses the focused card: sodium goes in",
         [](Lab& l) {
             // Relies on the row before, which left the focus on the sodium card.
             l.Key("return");
             l.run.RunFor(1.5);
         },
         {"Added sodium, solid"},
         {"Đã thêm natri, rắn"}},
        {"water poured in: it is added and the reaction is read out with what is seen",
         [](Lab& l) {
             // Presses the button directly, without moving the focus to it, so no focus text comes
             // before "Added water, liquid".
             l.Card("H2O", kLiquid)->Press();
             l.run.RunFor(4);
         },
         {"Added water, liquid",
          "two sodium plus two water gives two sodium hydroxide plus hydrogen gas. Gas given off; heat given off; fire"},
         {"Đã thêm nước, lỏng", "hai natri cộng hai nước tạo thành hai natri hiđroxit cộng khí hiđro. Sủi bọt khí; Tỏa nhiệt; Cháy"}},
        {"F4 describes the vessel: its contents, nothing under way",
         [](Lab& l) { l.Key(scenes::kDescribeVesselKey); },
         {"In the vessel: Sodium hydroxide, solution; Hydrogen, gas. Nothing is happening"},
         {"Trong bình có: Natri hiđroxit, dung dịch; Hiđro, khí. Không có gì đang xảy ra"}},
        {"copper and water: no reaction",
         [](Lab& l) {
             // Emptying by a direct press brings no text of its own, so the expected list begins
             // with the copper.
             l.Empty();
             l.Card("Cu", kSolid)->Press();
             l.Card("H2O", kLiquid)->Press();
             l.run.RunFor(2.5);
         },
         {"Added copper, solid", "Added water, liquid", "No reaction"},
         {"Đã thêm đồng, rắn", "Đã thêm nước, lỏng", "Không có phản ứng"}},
        {"chalk alone, burner off: needs heating",
         [](Lab& l) {
             l.Empty();
             l.Card("CaCO3", kSolid)->Press();
             l.run.RunFor(2.5);
         },
         {"Added calcium carbonate, solid", "Needs heating"},
         {"Đã thêm canxi cacbonat, rắn", "Cần đun nóng"}},
        {"the burner lit: F4 says it is lit while the chalk breaks up",
         [](Lab& l) {
             // The chalk is still in the vessel from the row before. The run of 1.2 seconds has to
             // be long enough for gas to appear and short enough that chalk remains, because the
             // description must name both.
             l.room.burner->Press();
             l.run.RunFor(1.2);
             l.Key(scenes::kDescribeVesselKey);
         },
         {"In the vessel: Calcium carbonate, solid. Happening now: Gas given off. The burner is lit"},
         {"Trong bình có: Canxi cacbonat, rắn. Đang xảy ra: Sủi bọt khí. Đèn cồn đang cháy"}},
        {"Speech turned off with F3: said, then nothing more",
         [](Lab& l) {
             l.Key(ui::kSpeechToggleKey);
             // With speech still on, this move would say "Empty, button"; the expected list holds
             // only the switch's own text.
             l.bench.keys->SetFocus(&l.room.empty->Owner());
             l.run.Frame();
         },
         {"Speech off"},
         {"Đọc to: tắt"}},
    };
    for (const char* language : {"en-US", "vi-VN"}) {
        SCOPED_TRACE(language);
        // The capture comes first because it starts the server that the dispatcher talks to.
        // Locals are destroyed in reverse, so the lab and the dispatcher go before the server.
        support::SpeechCapture capture;
        ASSERT_TRUE(capture.Running()) << "speech-dispatcher did not start in " << capture.Folder();
        auto dispatcher = std::make_shared<services::SpeechDispatcher>("molarion-test");
        Lab lab(language, dispatcher);
        ASSERT_TRUE(lab.Loaded()) << "no shipped tables";
        // How many texts earlier events have brought. Before the water row it is 4; that row
        // expects 2, so the test waits for 6 and compares the entries at index 4 and 5.
        size_t count = 0;
        for (const auto& event : events) {
            SCOPED_TRACE(event.what);
            event.act(lab);
            const auto& want = std::string(language) == "vi-VN" ? event.vietnamese : event.english;
            const auto said = capture.WaitFor(count + want.size());
            ASSERT_TRUE(dispatcher->Connected());
            // The minimum keeps the start inside the list if fewer texts came back than were
            // counted before; the result is then empty and the comparison fails normally.
            std::vector<std::string> got(said.begin() + static_cast<std::ptrdiff_t>(std::min(count, said.size())),
                                         said.end());
            EXPECT_EQ(got, want);
            // Takes the number really heard, not the number expected, so a missing or extra text
            // fails its own event without shifting the later ones.
            count = said.size();
        }
    }
}

namespace {

// The quiz as `--scene QuizScene` starts it, over a scratch account store.
struct Quiz : support::AccountWorld {
    // The base class is built first, so the engine is already running when the data folder is set.
    // That is still in time, because the scene loads later, in the constructor's body.
    Shipped data;
    explicit Quiz(const char* language, std::shared_ptr<services::SpeechOutput> output) {
        // Speech is switched on before the language is chosen and the scene loaded, so the
        // switch's text comes ahead of the question; the test leaves that first text out of its
        // comparison.
        ui::Speaker::SetOutput(std::move(output));
        ui::Speaker::SetEnabled(true);
        ui::LanguageController::Instance()->ChangeLanguage(language);
        scenes::RegisterLabScene();
        scenes::RegisterQuizScene();
        E().LoadScene(scenes::kQuizScene);
        Runner().RunFor(1);
    }
    void Answer(const core::Question& q) {
        auto* menu = E().FindObjectOfType<lab::ElementListController>();
        // Only the panel, the search field and the card container are filled in, taken from the
        // running scene; the bench's other members keep their defaults.
        scenes::LabBench bench;
        bench.menuPanel = &menu->Owner();
        bench.search = menu->searchText.Get();
        bench.cards = menu->itemContainer.Get();
        // Presses one card for each input in the reaction's own order, which is also the order of
        // the expected "Added" texts. A failed assertion here leaves only this method, not the
        // calling test.
        for (auto& input : q.Reaction->Inputs) {
            ASSERT_TRUE(scenes::PressCard(E(), bench, input->Element->Symbol, input->State->ID)) << input->Element->Symbol;
            Runner().Frame();
        }
        // Leaves simulated time for the reaction to be read out and the pass to be announced.
        Runner().RunFor(8);
    }
};

} // namespace

TEST(Speech, TheQuizSaysItsQuestionAndItsPassInBothLanguages) {
    if (!support::SpeechDispatcherInstalled()) GTEST_SKIP() << "speech-dispatcher is not installed (scripts/setup)";
    struct Row {
        const char* language;
        std::vector<std::string> question, answered;
    };
    const std::vector<Row> rows = {
        {"en-US",
         {"Question 1. Make hydrogen from zinc"},
         {"Added zinc, solid", "Added hydrogen chloride (hydrochloric acid as solution), liquid",
          "zinc plus two hydrogen chloride (hydrochloric acid as solution) gives zinc chloride plus hydrogen gas. Gas "
          "given off; solid dissolves",
          "Passed! You made it. Well done!"}},
        {"vi-VN",
         {"Câu hỏi 1. Điều chế hiđro từ kẽm"},
         {"Đã thêm kẽm, rắn", "Đã thêm hiđro clorua (axit clohiđric khi là dung dịch), lỏng",
          "kẽm cộng hai hiđro clorua (axit clohiđric khi là dung dịch) tạo thành kẽm clorua cộng khí hiđro. Sủi bọt "
          "khí; Chất rắn tan dần",
          "Hoàn thành! Bạn đã làm được. Giỏi lắm!"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        support::SpeechCapture capture;
        ASSERT_TRUE(capture.Running());
        auto dispatcher = std::make_shared<services::SpeechDispatcher>("molarion-test");
        Quiz quiz(row.language, dispatcher);
        auto* controller = quiz.E().FindObjectOfType<quiz::QuestionController>();
        ASSERT_NE(controller, nullptr);
        // Checked here because the question is dereferenced when it is answered below.
        ASSERT_NE(controller->CurrentQuestion(), nullptr);
        // "Speech on" came before the quiz.
        auto said = capture.WaitFor(1 + row.question.size());
        std::vector<std::string> question(said.begin() + 1, said.end());
        EXPECT_EQ(question, row.question);
        quiz.Answer(*controller->CurrentQuestion());
        // The capture returns everything since its start, so the total is awaited: in English 1 +
        // 1 + 4 = 6 texts, of which the answer's begin at index 2.
        said = capture.WaitFor(1 + row.question.size() + row.answered.size());
        std::vector<std::string> answered(said.begin() + static_cast<std::ptrdiff_t>(1 + row.question.size()), said.end());
        EXPECT_EQ(answered, row.answered);
    }
}

TEST(Speech, OffByDefaultTheSwitchIsKeptAndTheFocusCutsIn) {
    Shipped data;
    // Shared by both blocks below, so it outlives the first engine and can be handed to the
    // second.
    auto memory = std::make_shared<services::MemorySpeech>();
    {
        Lab lab("en-US", memory); // turns speech on
        // Drops the "Speech on" from the lab's start, so the indexes below count from the first
        // key press.
        memory->Clear();
        lab.Key(ui::kSpeechToggleKey);
        EXPECT_FALSE(ui::Speaker::Enabled());
        lab.bench.keys->SetFocus(&lab.room.burner->Owner());
        lab.run.Frame();
        // This lights the burner unheard, which is why its label reads "Burner on" once speech is
        // back.
        lab.room.burner->Press(); // nothing is said with speech off
        lab.run.Frame();
        auto said = memory->Said();
        ASSERT_EQ(said.size(), 1u) << "only the switch itself";
        EXPECT_EQ(said[0].text, "Speech off");
        // The fallback of -1 matches neither state, so a setting that was never written cannot
        // pass for off.
        EXPECT_EQ(lab.e.Settings().GetInt(ui::kSpeechSettingKey, -1), 0);
        lab.Key(ui::kSpeechToggleKey);
        EXPECT_EQ(lab.e.Settings().GetInt(ui::kSpeechSettingKey, -1), 1) << "kept in the settings";
        lab.bench.keys->SetFocus(&lab.room.empty->Owner());
        lab.run.Frame();
        said = memory->Said();
        // The list was not cleared in between: "Speech off" is still at index 0, followed by the
        // switch, the focused burner and the new focus.
        ASSERT_EQ(said.size(), 4u);
        EXPECT_EQ(said[1].text, "Speech on");
        EXPECT_EQ(said[2].text, "Burner on, button") << "turned on, it says where the focus is";
        EXPECT_EQ(said[3].text, "Empty, button");
        EXPECT_EQ(said[3].priority, services::SpeechPriority::Interrupt) << "a new focus cuts off the last one";
        EXPECT_EQ(said[3].language, "en-US");
    }
    {
        // The first lab and its engine are gone by now, so the setting of 1 kept there must not
        // turn speech on here.
        engine::Engine e;
        EXPECT_FALSE(ui::Speaker::Enabled()) << "a first start is silent";
        ui::Speaker::SetOutput(memory);
        memory->Clear();
        // Said while speech is off, the text has to be dropped; the output is already set, so a
        // text let through would show up in it.
        ui::Speaker::Say("Hello");
        EXPECT_TRUE(memory->Said().empty());
    }
}
