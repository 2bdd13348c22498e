// Scripts on the headless engine: parsing, one command a frame, waits in
// simulated time, and failures that name their line.
#include "engine/HeadlessRunner.h"
#include "engine/ui/Script.h"
#include "engine/ui/Widgets.h"

#include <gtest/gtest.h>

using engine::Script;

namespace {

// Takes the window's place: it records each requested path and reports success without writing an
// image, so scripts with screenshots can run on.
struct ShotHost : engine::ScriptHost {
    std::vector<std::string> shots;
    std::string keyboard; // the field the window gave the keys
    std::string FocusedField() const override { return keyboard; }
    bool RequestScreenshot(const std::filesystem::path& path, std::string&) override {
        shots.push_back(path.string());
        return true;
    }
};

struct Scripted : ::testing::Test {
    // The engine is declared before the runner that is built on it, so it is also destroyed after
    // it.
    engine::Engine e;
    engine::HeadlessRunner run{e, 1.0 / 60};
    ShotHost host;
    int clicks = 0;
    engine::ui::ScrollView* view = nullptr;
    engine::ui::TextField* field = nullptr;

    // The object names matter, as the scripts find their targets by them.
    void SetUp() override {
        auto* button = e.CreateObject("Open menu")->AddComponent<engine::ui::Button>();
        button->onClick.Subscribe([this] { ++clicks; });
        view = e.CreateObject("Cards")->AddComponent<engine::ui::ScrollView>();
        field = e.CreateObject("Search")->AddComponent<engine::ui::TextField>();
    }
    // Frames until the script is done (or a limit), returning how many ran.
    int RunScript(Script& s, int limit = 1000) {
        // Each frame raises OnInput once, so the script advances once a frame. The handler refers
        // to the caller's script and has to be unsubscribed before returning, or a later frame
        // would call into a script that may be gone.
        int id = e.OnInput.Subscribe([&] { s.Advance(e, host); });
        int frames = 0;
        while (!s.Done() && frames < limit) {
            run.Frame();
            ++frames;
        }
        e.OnInput.Unsubscribe(id);
        return frames;
    }
};

} // namespace

TEST(ScriptParse, SkipsBlankLinesAndCommentsAndKeepsLineNumbers) {
    auto s = Script::Parse("# a comment\n\n  click   Open menu  \r\n\twait 2.5\nquit\n", "x.molscript");
    ASSERT_EQ(s.Lines().size(), 3u);
    EXPECT_EQ(s.Lines()[0].number, 3);
    EXPECT_EQ(s.Lines()[0].command, "click");
    EXPECT_EQ(s.Lines()[0].argument, "Open menu");
    EXPECT_EQ(s.Lines()[1].number, 4);
    EXPECT_EQ(s.Lines()[1].argument, "2.5");
    EXPECT_EQ(s.Lines()[2].command, "quit");
    EXPECT_EQ(s.Lines()[2].argument, "");
}

TEST_F(Scripted, OneCommandAFrameFromTheFrameAfterTheSceneStarts) {
    // Both lines press the same button: quotes around a name are optional and not part of it.
    auto s = Script::Parse("click Open menu\nclick \"Open menu\"\n");
    int id = e.OnInput.Subscribe([&] { s.Advance(e, host); });
    run.Frame();
    EXPECT_EQ(clicks, 0) << "the first frame belongs to the scene's start";
    run.Frame();
    EXPECT_EQ(clicks, 1);
    run.Frame();
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(s.Done());
    EXPECT_FALSE(s.Failed());
    e.OnInput.Unsubscribe(id);
}

TEST_F(Scripted, WaitCountsSimulatedSeconds) {
    auto s = Script::Parse("wait 0.5\nclick Open menu\n");
    int frames = RunScript(s);
    EXPECT_EQ(clicks, 1);
    // One frame to start, 30 frames of 1/60 s, and the click's frame.
    EXPECT_NEAR(frames, 32, 1);
    EXPECT_GE(e.Time(), 0.5);
}

TEST_F(Scripted, TypeClearScrollAndScreenshot) {
    // No field has the keyboard here, and typing still reaches the scene's one text field.
    // Clearing it between the two texts is why only the second remains.
    auto s = Script::Parse("type Nước 水\nscroll Cards 0.25\nscreenshot out/a.png\nclear Search\ntype Na\n");
    std::vector<std::string> seen;
    field->onValueChanged.Subscribe([&](const std::string& t) { seen.push_back(t); });
    RunScript(s);
    ASSERT_FALSE(s.Failed()) << s.Error();
    EXPECT_EQ(field->GetText(), "Na");
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 0.25f);
    EXPECT_EQ(host.shots, std::vector<std::string>{"out/a.png"});
    // One change per character, as keys would make them.
    EXPECT_EQ(seen.front(), "N");
    // The text has six characters but more bytes, so the sixth change holds all of it only if
    // typing goes by whole UTF-8 characters.
    EXPECT_EQ(seen[5], "Nước 水");
}

// With a field holding the keys, `key` edits it as the keyboard does:
// Backspace takes a subscript digit with its tags, a letter is typed, Ctrl+A
// selects all so that typing replaces it, Delete empties a selection. Other
// keys stay the game's.
TEST_F(Scripted, KeysGoThroughTheFieldThatHasTheKeyboard) {
    field->SetText("H<sub>2</sub>O");
    host.keyboard = "Search";
    std::vector<std::string> seen;
    field->onValueChanged.Subscribe([&](const std::string& t) { seen.push_back(t); });
    // The eight commands make seven changes. The first backspace takes the O and the second the 2
    // with both its tags, then m and the space add one each. Selecting all changes nothing by
    // itself, Z replaces the selection, n follows, and the last delete leaves the field empty.
    auto s = Script::Parse("key backspace\nkey backspace\nkey m\nkey space\nkey ctrl+a\ntype Zn\nkey ctrl+a\nkey delete\n");
    RunScript(s);
    ASSERT_FALSE(s.Failed()) << s.Error();
    EXPECT_EQ(seen, (std::vector<std::string>{"H<sub>2</sub>", "H", "Hm", "Hm ", "Z", "Zn", ""}));

    // Without a field for the keys, a letter is the game's key (the lab opens its menu on one).
    host.keyboard.clear();
    field->SetText("Na");
    auto game = Script::Parse("key m\nkey backspace\n");
    bool heard = false;
    int id = e.OnInput.Subscribe([&] { game.Advance(e, host); });
    for (int i = 0; i < 5; ++i) {
        run.Frame();
        // The answers are gathered over all the frames because the m command runs in just one of
        // them.
        heard |= e.GetKeyDown("m");
    }
    e.OnInput.Unsubscribe(id);
    EXPECT_TRUE(heard);
    EXPECT_EQ(field->GetText(), "Na");
}

TEST_F(Scripted, UnknownCommandStopsBeforeAnythingRuns) {
    // The valid click comes first on purpose: a count of zero shows that all command names are
    // checked before any line is carried out.
    auto s = Script::Parse("click Open menu\n\nfrobnicate now\n", "bad.molscript");
    RunScript(s);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(s.Error(), "bad.molscript line 3 (frobnicate now): unknown command 'frobnicate'");
}

TEST_F(Scripted, AFailedClickNamesItsLineAndStopsTheRest) {
    auto s = Script::Parse("click Nothing\nclick Open menu\n", "c.molscript");
    RunScript(s);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(s.Error(), "c.molscript line 1 (click Nothing): no button named 'Nothing' takes a click");
}

TEST_F(Scripted, BadArgumentsFail) {
    // Some of these are well formed and still refused: 1e308 and 100000 are valid numbers but too
    // long a wait, and f13 lies past the last known function key. Each text gets a script of its
    // own, since a script stops at its first failure.
    for (const char* text : {"wait soon", "wait -1", "wait 1e308", "wait 100000", "key hyperdrive", "key ctrl+",
                             "key f13", "scroll Cards", "scroll Cards high", "scroll Nowhere 0.5", "screenshot",
                             "clear Nowhere"}) {
        auto s = Script::Parse(text);
        RunScript(s);
        EXPECT_TRUE(s.Failed()) << text;
        EXPECT_NE(s.Error().find("line 1"), std::string::npos) << s.Error();
    }
}

TEST_F(Scripted, KeysAreThoseAKeyboardHas) {
    // F5 shows that case doesn't matter, and "page down" that a key's name may contain a space.
    auto s = Script::Parse("key tab\nkey shift+tab\nkey ctrl+a\nkey F5\nkey page down\nkey q\n");
    RunScript(s);
    EXPECT_FALSE(s.Failed()) << s.Error();
    EXPECT_FALSE(engine::KnownKey("hyperdrive"));
    EXPECT_FALSE(engine::KnownKey("f0"));
    EXPECT_TRUE(engine::KnownKey("f12"));
}

TEST_F(Scripted, ProgramCommandsGetTheirArgumentAndMayFail) {
    auto s = Script::Parse("press Na@solid\npress Xx\n", "p.molscript");
    std::vector<std::string> args;
    // Commands are added after parsing, so an unknown name can be reported only once the script
    // runs. The handler fills in the error on both calls, but only a return of false makes it
    // count: Na@solid passes and Xx fails.
    s.AddCommand("press", [&](const std::string& arg, std::string& error) {
        args.push_back(arg);
        error = "no card for " + arg;
        return arg != "Xx";
    });
    RunScript(s);
    EXPECT_EQ(args, (std::vector<std::string>{"Na@solid", "Xx"}));
    EXPECT_EQ(s.Error(), "p.molscript line 2 (press Xx): no card for Xx");
}

TEST_F(Scripted, QuitEndsTheGame) {
    auto quits = Script::Parse("quit\nclick Open menu\n");
    // RunScriptHeadless steps the frames itself, so the script isn't subscribed to OnInput here.
    // Quitting counts as success and gives status 0.
    EXPECT_EQ(engine::RunScriptHeadless(e, quits), 0);
    EXPECT_TRUE(e.IsQuitting());
    EXPECT_EQ(clicks, 0);
}

TEST(ScriptHeadless, ScreenshotsFailWithStatusTwo) {
    engine::Engine fresh;
    auto shot = Script::Parse("screenshot a.png\n", "s.molscript");
    // Capturing has to start before the run, since the failure is printed to stderr while it
    // lasts.
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine::RunScriptHeadless(fresh, shot), 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("s.molscript line 1 (screenshot a.png): cannot take screenshot a.png: running --headless"),
              std::string::npos)
        << err;
}
