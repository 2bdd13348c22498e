/*
 * Drives the ad panel in a headless engine from the showing of an ad to its close, checking its
 * texts, the keyboard focus, the payout and the drawn picture. The controller asks the service to
 * show an ad, the service hands it to the panel's presenter, and the reward comes back through
 * OnRewardedCompleted into paid. Tests cross the five-second countdown with RunFor, then call
 * Settle so that the close and the next load get their frames. The tests at the end call the
 * promotion list and the line wrapping directly, without a scene.
 */
#include "AdsFixture.h"

#include "ads/AdPanel.h"
#include "ads/Promotions.h"
#include "engine/Drawing.h"
#include "engine/RecordingCanvas.h"
#include "engine/Screen.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"

#include <gtest/gtest.h>

using namespace adstest;
using engine::LogLevel;
using engine::RecordingCanvas;
using engine::ui::Button;
using engine::ui::KeyboardFocus;

namespace {

// The ad world with a canvas that holds a button of the scene and the ad panel.
struct PanelWorld : AdsWorld {
    engine::SceneObject* canvas = nullptr;
    KeyboardFocus* keys = nullptr;
    engine::SceneObject* other = nullptr;
    ads::AdPanel* panel = nullptr;
    engine::ui::UiDriver ui{e};

    // Builds the canvas and the panel first, because the controller's initialiser copies the
    // service and panel pointers. The closing Settle leaves an ad loaded, so a test can show one
    // at once.
    explicit PanelWorld(bool houseService = false) {
        // Current() hands out a reference to state that outlives a world, so assigning a default
        // screen keeps one test's screen out of the next.
        engine::ui::Screen::Current() = engine::ui::Screen{};
        canvas = e.CreateObject("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::CanvasScaler>();
        keys = canvas->AddComponent<KeyboardFocus>();
        // Created before the panel, so it comes earlier in the canvas. The drawing test relies on
        // that order to see the ad painted over it.
        other = e.CreateObject("Other", &canvas->transform);
        other->AddComponent<engine::ui::RectTransform>([](engine::ui::RectTransform& r) {
            r.anchorMin = {0.1f, 0.1f};
            r.anchorMax = {0.2f, 0.2f};
        });
        other->AddComponent<engine::ui::Image>();
        other->AddComponent<Button>();
        panel = ads::BuildAdPanel(e, &canvas->transform);
        // Dropping the service gives the controller a null one, which is how a test reaches the
        // default service.
        if (houseService) service.reset();
        else service->SetPresenter(panel->Presenter());
        auto* obj = e.CreateObject("Ads");
        ads = obj->AddComponent<ads::AdsController>([this](ads::AdsController& c) {
            c.service = service;
            c.panel = panel;
        });
        ads->OnRewardedCompleted.Subscribe([this](int32_t amount) { paid.push_back(amount); });
        Settle();
    }
    engine::SceneObject* Close() const { return &panel->closeButton.Get()->Owner(); }
    std::string Countdown() const { return panel->countdown.Get()->text; }
};

// Compares the whole string, so a drawn "Close in 5" does not count as "Close".
bool HasText(const RecordingCanvas& c, const std::string& text) {
    for (auto* t : c.Texts(text))
        if (t->text == text) return true;
    return false;
}

} // namespace

TEST(AdPanel, TheCloseControlComesOnlyAfterTheCountdownAndTheRewardOnlyWithTheClose) {
    PanelWorld w;
    // Gives the scene a focused control, so there is a focus to take away and later to restore.
    w.keys->SetFocus(w.other);
    w.ads->ShowRewardAds();
    ASSERT_TRUE(w.panel->Showing());
    EXPECT_TRUE(w.panel->Owner().ActiveSelf());
    EXPECT_EQ(w.panel->title.Get()->text, "Gold does not rust");
    EXPECT_EQ(w.panel->kind.Get()->text, "Chemistry fact");
    EXPECT_EQ(w.Countdown(), "Reward in 5");
    EXPECT_EQ(w.keys->Focused(), nullptr) << "the focus leaves the scene behind the ad";

    w.e.PressKey("escape");
    w.run.Frame();
    w.e.PressKey("tab");
    // With the frame above this is still short of five seconds. About 0.2 seconds remain and the
    // label reads 1, so the seconds left are rounded up.
    w.run.RunFor(4.8);
    EXPECT_TRUE(w.panel->Showing()) << "Escape does nothing during the countdown";
    EXPECT_EQ(w.keys->Focused(), nullptr) << "Tab stays inside the panel, which has nothing to focus yet";
    EXPECT_EQ(w.Countdown(), "Reward in 1");
    EXPECT_FALSE(w.Close()->ActiveSelf());
    // Both early ways out must fail: the click finds no active control, and Close() refuses by
    // returning false.
    EXPECT_FALSE(w.ui.Click(ads::kAdCloseName));
    EXPECT_FALSE(w.panel->Close());
    EXPECT_TRUE(w.paid.empty());

    // 4.8 + 0.3 = 5.1 seconds, just past the end of the countdown.
    w.run.RunFor(0.3);
    EXPECT_TRUE(w.panel->CountdownOver());
    EXPECT_TRUE(w.Close()->ActiveSelf());
    EXPECT_EQ(w.keys->Focused(), w.Close()) << "the close control takes the focus";
    EXPECT_EQ(w.Countdown(), "Reward earned");
    EXPECT_TRUE(w.paid.empty()) << "paid on the close, not before";
    w.e.PressKey("tab");
    w.run.Frame();
    EXPECT_EQ(w.keys->Focused(), w.Close()) << "the only control of the panel";

    // Return presses the focused control, so this closes the ad by keyboard alone.
    w.e.PressKey("return");
    w.Settle();
    EXPECT_FALSE(w.panel->Showing());
    EXPECT_FALSE(w.panel->Owner().ActiveSelf());
    EXPECT_EQ(w.paid, std::vector<int32_t>{1});
    EXPECT_EQ(w.keys->Focused(), w.other) << "the focus goes back where it was";
    EXPECT_TRUE(w.ads->rewarded->IsLoaded()) << "the next ad";
}

TEST(AdPanel, EscapeAndTheClickCloseOnceTheCountdownIsOver) {
    // Each way of closing gets a new world, so a payout from one cannot pass for the other's.
    for (const char* how : {"escape", "click"}) {
        PanelWorld w;
        w.ads->ShowRewardAds();
        w.run.RunFor(5.1);
        if (std::string(how) == "escape") w.e.PressKey("escape");
        else EXPECT_TRUE(w.ui.Click(ads::kAdCloseName));
        w.Settle();
        EXPECT_FALSE(w.panel->Showing()) << how;
        EXPECT_EQ(w.paid, std::vector<int32_t>{1}) << how;
    }
}

TEST(AdPanel, APanelHiddenDuringTheCountdownClosesTheAdWithoutAReward) {
    PanelWorld w;
    w.ads->ShowRewardAds();
    w.run.RunFor(2);
    // Switches the panel off from outside, with about three of the five seconds left. The ad must
    // still be reported as closed, but as not watched, so the log gets its line and nothing is
    // paid.
    w.panel->Owner().SetActive(false);
    w.Settle();
    EXPECT_FALSE(w.panel->Showing());
    EXPECT_TRUE(w.paid.empty());
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "reward ad closed"));
    EXPECT_EQ(w.keys->modal.Get(), nullptr) << "the scene's controls take the focus again";
}

TEST(AdPanel, AnInterstitialCountsDownToItsCloseAndPaysNothing) {
    PanelWorld w;
    w.ads->ShowAds();
    EXPECT_EQ(w.Countdown(), "Close in 5");
    w.run.RunFor(5.1);
    // An interstitial ends on an empty label, where a rewarded ad says "Reward earned".
    EXPECT_EQ(w.Countdown(), "");
    EXPECT_TRUE(w.ui.Click(ads::kAdCloseName));
    w.Settle();
    EXPECT_TRUE(w.paid.empty());
    EXPECT_TRUE(w.log.Contains(LogLevel::Info, "interstitial close"));
}

TEST(AdPanel, IsDrawnAsTheGamesPictureWithTheCountdownRing) {
    PanelWorld w;
    w.ads->ShowRewardAds();
    w.run.Frame();
    RecordingCanvas early;
    engine::DrawFrame(w.e, early);
    EXPECT_TRUE(HasText(early, "Gold does not rust"));
    EXPECT_TRUE(HasText(early, "Chemistry fact"));
    EXPECT_TRUE(HasText(early, "Reward in 5"));
    EXPECT_FALSE(HasText(early, "Close"));
    EXPECT_FALSE(early.OfKind(RecordingCanvas::Kind::SoftDot).empty()) << "bubbles in the flask";

    // A shape over the whole screen, after the scene's button: the ad hides the scene.
    auto shapes = early.OfKind(RecordingCanvas::Kind::Shape);
    // Finds the first nearly opaque shape that covers exactly 1280 by 720. The shapes are searched
    // in the order they were recorded, so a position after the first means something was drawn
    // beneath it.
    auto cover = std::find_if(shapes.begin(), shapes.end(), [](auto* s) {
        const engine::Rect b = s->Bounds();
        return b.width == 1280 && b.height == 720 && s->MaxAlpha() > 0.9f;
    });
    // Must come before the next check, since a search that found nothing returns end(), which also
    // differs from begin().
    ASSERT_NE(cover, shapes.end());
    EXPECT_NE(cover, shapes.begin()) << "drawn over the button";

    // The ring fills in the promotion's colour as the countdown runs.
    const engine::Color accent = ads::KindColor(services::HousePromotion::Kind::Fact);
    // Counts shapes, not colours: the break leaves a shape after its first match, so one with many
    // matching vertices adds just 1. Alpha is ignored, so faded parts count too.
    auto accented = [&](const RecordingCanvas& c) {
        size_t n = 0;
        for (auto* s : c.OfKind(RecordingCanvas::Kind::Shape))
            for (auto& col : s->colors)
                if (col.r == accent.r && col.g == accent.g && col.b == accent.b) {
                    ++n;
                    break;
                }
        return n;
    };
    // Compares the ring after about four of five seconds with the one after a single frame. The
    // margin of 10 keeps a stray accented shape from passing as growth.
    w.run.RunFor(4);
    RecordingCanvas late;
    engine::DrawFrame(w.e, late);
    EXPECT_GT(accented(late), accented(early) + 10);
    w.run.RunFor(1.1);
    RecordingCanvas done;
    engine::DrawFrame(w.e, done);
    EXPECT_TRUE(HasText(done, "Close"));
}

TEST(AdPanel, TheDefaultServiceShowsTheGamesPromotionsInTurn) {
    PanelWorld w(/*houseService=*/true);
    ASSERT_NE(w.ads->service, nullptr);
    std::vector<std::string> kinds;
    // Three rounds, one for each kind of promotion. Each round needs the ad that was requested
    // when the previous one closed, hence the Settle at its end.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.ads->rewarded->IsLoaded());
        w.ads->ShowRewardAds();
        ASSERT_TRUE(w.panel->Showing());
        kinds.push_back(w.panel->kind.Get()->text);
        w.run.RunFor(5.1);
        ASSERT_TRUE(w.panel->Close());
        w.Settle();
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"Chemistry fact", "Quote", "Try this experiment"}));
    // The parentheses make three elements of 1; braces would make the two elements 3 and 1.
    EXPECT_EQ(w.paid, std::vector<int32_t>(3, 1));
}

TEST(HousePromotions, TakeFactsQuotesAndExperimentsInTurn) {
    auto quote = std::make_shared<core::Quote>();
    quote->Author = "Professor Beaker";
    quote->Content = "Every question is a flask waiting to be filled.";
    auto empty = std::make_shared<core::Quote>();
    // Of the three entries one has content; the empty quote and the null pointer must both be
    // skipped.
    auto list = ads::HousePromotions({quote, empty, nullptr});
    // Stops the test before the indexing below could run past a short list.
    ASSERT_GE(list.size(), 4u);
    using Kind = services::HousePromotion::Kind;
    EXPECT_EQ(list[0].kind, Kind::Fact);
    EXPECT_EQ(list[1].kind, Kind::Quote);
    EXPECT_EQ(list[1].title, "Professor Beaker");
    EXPECT_EQ(list[1].body, quote->Content);
    EXPECT_EQ(list[2].kind, Kind::Experiment);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& p) { return p.kind == Kind::Quote; }), 1)
        << "an empty quote is no promotion";
    EXPECT_FALSE(ads::HousePromotions({}).empty()) << "facts and experiments without any quote";
}

TEST(WrapLines, BreaksAtSpacesWithinTheWidth) {
    // "Atoms never vanish." has 19 characters and fits in 20; adding " They" would make 24, so the
    // line breaks there. "They only change" has 16, and " partners." would make 26.
    EXPECT_EQ(ads::WrapLines("Atoms never vanish. They only change partners.", 20),
              "Atoms never vanish.\r\nThey only change\r\npartners.");
    EXPECT_EQ(ads::WrapLines("short", 20), "short");
    EXPECT_EQ(ads::WrapLines("", 20), "");
    // The first word has 30 characters against a width of 10. It is kept whole on a line of its
    // own, not cut.
    EXPECT_EQ(ads::WrapLines("unbreakablewordlongerthanwidth ok", 10), "unbreakablewordlongerthanwidth\r\nok");
}
