/*
 * Exercises the UI layer without a window: screen size and canvas scale feed the rectangles, the
 * rectangles feed hit testing, and UiDriver plays the user on buttons, scroll views and text
 * fields. The current Screen is shared state that a new Engine resets, so a test sets its size
 * after creating the engine. ScreenRect reflects changed offsets, positions and scale at once,
 * whereas a grid places its cells when Arrange is called. Text lengths, limits and carets are
 * counted in characters, not bytes, which is why several strings are not plain ASCII.
 */
#include "engine/Engine.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

// A widget with point anchors at the parent's bottom left, so the offsets
// are its corners relative to that corner.
SceneObject* Widget(Engine& e, const std::string& name, Transform* parent, Vec2 min, Vec2 max) {
    auto* obj = e.CreateObject(name, parent);
    obj->AddComponent<RectTransform>([&](RectTransform& r) {
        // With both anchors on one point the size comes from the offsets alone, whatever the
        // parent's size: {5, 5} to {105, 55} is 100 x 50.
        r.anchorMin = r.anchorMax = {0, 0};
        r.offsetMin = min;
        r.offsetMax = max;
    });
    return obj;
}

// A full-screen canvas root.
SceneObject* Canvas(Engine& e, const std::string& name = "canvas") {
    auto* obj = e.CreateObject(name);
    // The defaults are enough: a RectTransform without a parent fills the current screen.
    obj->AddComponent<RectTransform>();
    return obj;
}

Button* CountingButton(SceneObject* obj, int& clicks) {
    auto* b = obj->AddComponent<Button>();
    // The counter is captured by reference, so the caller's variable must still be alive whenever
    // the button is pressed.
    b->onClick.Subscribe([&clicks] { ++clicks; });
    return b;
}

// Compares with a tolerance of 0.001, because positions come out of float arithmetic with anchors
// and scale factors. The optional text names the case in a failure.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3) << what;
}

// Resizes the current screen and makes the safe area cover all of it; the orientation is left as
// it was. Call it after the Engine is created, since a new engine starts again at 1280 x 720.
void SetScreen(int width, int height) {
    auto& s = Screen::Current();
    s.width = width;
    s.height = height;
    s.safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
}

} // namespace

TEST(Screen, EachEngineStartsOnTheDefaultScreen) {
    {
        Engine e;
        // A reference, so the writes below change the current screen itself. The inner block ends
        // this engine before the next one starts, and none of these portrait values may survive
        // into it.
        auto& s = Screen::Current();
        s.width = 1080;
        s.height = 2340;
        s.orientation = ScreenOrientation::Portrait;
        s.safeArea = {0, 80, 1080, 2200};
        EXPECT_EQ(Screen::Current().height, 2340) << "the same screen for the whole run";
    }
    Engine e;
    const Screen& s = Screen::Current();
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
    EXPECT_EQ(s.orientation, ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(s.safeArea, (Rect{0, 0, 1280, 720}));
}

TEST(RectTransform, AnchorsOffsetsAndLocalPositionThroughNestedParents) {
    Engine e;
    SetScreen(1000, 500);
    auto* canvas = Canvas(e);
    // The right half of the screen, inset by 10 and 20.
    auto* panel = e.CreateObject("panel", &canvas->transform);
    auto* panelRect = panel->AddComponent<RectTransform>([](RectTransform& r) {
        r.anchorMin = {0.5f, 0};
        r.anchorMax = {1, 1};
        r.offsetMin = {10, 20};
        r.offsetMax = {-10, -20};
    });
    // A plain object in between: the child measures from the panel.
    auto* holder = e.CreateObject("holder", &panel->transform);
    auto* item = Widget(e, "item", &holder->transform, {5, 5}, {105, 55});
    auto* itemRect = item->GetComponent<RectTransform>();
    // Stretched across the top quarter of the item's parent.
    auto* bar = e.CreateObject("bar", &panel->transform);
    auto* barRect = bar->AddComponent<RectTransform>([](RectTransform& r) {
        r.anchorMin = {0, 0.75f};
        r.anchorMax = {1, 1};
    });

    ExpectRect(canvas->GetComponent<RectTransform>()->ScreenRect(), {0, 0, 1000, 500});
    // The corners are 0.5 * 1000 + 10 = 510 and 20 at the bottom left, 1000 - 10 = 990 and 500 -
    // 20 = 480 at the top right, which leaves 480 x 460.
    ExpectRect(panelRect->ScreenRect(), {510, 20, 480, 460});
    // The holder has no RectTransform and is skipped over, so the item sits at 510 + 5 and 20 + 5.
    ExpectRect(itemRect->ScreenRect(), {515, 25, 100, 50});
    // Zero offsets leave the anchors to decide: the bottom is 20 + 0.75 * 460 = 365 and the height
    // 0.25 * 460 = 115.
    ExpectRect(barRect->ScreenRect(), {510, 365, 480, 115});

    // localPosition is a shift on top of the anchors and offsets, not a replacement for them: 515
    // + 3 and 25 + 4. The z value has no effect on the rectangle.
    item->transform.localPosition = {3, 4, 9};
    ExpectRect(itemRect->ScreenRect(), {518, 29, 100, 50});
    panel->transform.localPosition = {-10, 0, 0};
    ExpectRect(itemRect->ScreenRect(), {508, 29, 100, 50}, "moving the parent moves the child");
    // Without a CanvasScaler above it, a rectangle is measured in plain screen units.
    EXPECT_FLOAT_EQ(itemRect->ScaleFactor(), 1);
}

TEST(RectTransform, CanvasScalerScalesOffsetsToTheScreen) {
    Engine e;
    SetScreen(1000, 500);
    auto* canvas = Canvas(e);
    auto* scaler = canvas->AddComponent<CanvasScaler>([](CanvasScaler& s) {
        s.referenceResolution = {500, 250};
        // Zero matches the width alone, so the scale is 1000 / 500 = 2.
        s.matchWidthOrHeight = 0;
    });
    auto* child = Widget(e, "child", &canvas->transform, {10, 10}, {60, 30});
    auto* grandchild = Widget(e, "grandchild", &child->transform, {5, 0}, {15, 10});
    grandchild->transform.localPosition = {1, 1, 0};

    // The root keeps the screen's own size; the scale applies to what lies below it.
    ExpectRect(canvas->GetComponent<RectTransform>()->ScreenRect(), {0, 0, 1000, 500});
    ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), {20, 20, 100, 40});
    // The local position is scaled along with the offsets: 20 + 2 * (5 + 1) = 32 and 20 + 2 * (0 +
    // 1) = 22.
    ExpectRect(grandchild->GetComponent<RectTransform>()->ScreenRect(), {32, 22, 20, 20});

    // Matching the height of a taller reference: half size.
    scaler->referenceResolution = {500, 1000};
    // Now the height decides, 500 / 1000 = 0.5. The next ScreenRect has to follow without any
    // layout call in between.
    scaler->matchWidthOrHeight = 1;
    ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), {5, 5, 25, 10});

    // A disabled scaler counts as none, so the offsets are back at scale 1.
    scaler->SetEnabled(false);
    ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), {10, 10, 50, 20});
}

TEST(CanvasScaler, ScaleFactorBlendsWidthAndHeightInLogSpace) {
    struct Case {
        Vec2 reference;
        float match;
        float expected;
    };
    // Blending logarithms gives a geometric mean. For 500 x 1000 at 0.5 the ratios 2 and 0.5
    // cancel to 1, where a plain average would give 1.25; for 250 x 250 the ratios 4 and 2 give
    // the root of 8, about 2.83, not 3.
    const Case cases[] = {
        {{500, 250}, 0, 2},       // width only
        {{500, 1000}, 1, 0.5f},   // height only
        {{500, 1000}, 0.5f, 1},   // twice as wide, half as high: the blend keeps 1
        {{250, 250}, 0.5f, std::sqrt(8.0f)},
        {{500, 1000}, 3, 0.5f},   // match kept within 0..1
        {{0, 0}, 0, 1},           // no reference: unscaled
    };
    Engine e;
    // A local screen is passed in, so the result depends on these two numbers and not on the
    // current screen.
    Screen screen;
    screen.width = 1000;
    screen.height = 500;
    for (const auto& c : cases) {
        CanvasScaler scaler;
        scaler.referenceResolution = c.reference;
        scaler.matchWidthOrHeight = c.match;
        EXPECT_NEAR(CanvasScaleFactor(scaler, screen), c.expected, 1e-5)
            << c.reference.x << "x" << c.reference.y << " match " << c.match;
    }
}

TEST(Button, PressNeedsTheButtonItsObjectAndEveryGroupAboveToTakeInput) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& panel, SceneObject& obj, Button& b)> setup;
        bool pressed;
    };
    const Case cases[] = {
        {"plain", [](SceneObject&, SceneObject&, Button&) {}, true},
        {"own flag off", [](SceneObject&, SceneObject&, Button& b) { b.interactable = false; }, false},
        {"component disabled", [](SceneObject&, SceneObject&, Button& b) { b.SetEnabled(false); }, false},
        {"object inactive", [](SceneObject&, SceneObject& o, Button&) { o.SetActive(false); }, false},
        {"parent inactive", [](SceneObject& p, SceneObject&, Button&) { p.SetActive(false); }, false},
        {"group on the object",
         [](SceneObject&, SceneObject& o, Button&) {
             o.AddComponent<CanvasGroup>([](CanvasGroup& g) { g.interactable = false; });
         },
         false},
        {"group on an ancestor",
         [](SceneObject& p, SceneObject&, Button&) {
             p.AddComponent<CanvasGroup>([](CanvasGroup& g) { g.interactable = false; });
         },
         false},
        {"second group on an ancestor",
         [](SceneObject& p, SceneObject&, Button&) {
             p.AddComponent<CanvasGroup>();
             // The first group keeps its defaults and the second refuses input, so looking at just
             // one group per object would miss it.
             p.AddComponent<CanvasGroup>([](CanvasGroup& g) { g.interactable = false; });
         },
         false},
        {"disabled group",
         [](SceneObject& p, SceneObject&, Button&) {
             p.AddComponent<CanvasGroup>([](CanvasGroup& g) { g.interactable = false; })->SetEnabled(false);
         },
         true},
        {"group that only lets clicks through",
         [](SceneObject& p, SceneObject&, Button&) {
             // blocksRaycasts concerns hit testing by position; pressing the button directly or
             // clicking it by name still works.
             p.AddComponent<CanvasGroup>([](CanvasGroup& g) { g.blocksRaycasts = false; });
         },
         true},
    };
    for (const auto& c : cases) {
        // A new engine for each case keeps one setup's disabled or inactive parts out of the next.
        Engine e;
        auto* canvas = Canvas(e);
        auto* panel = e.CreateObject("panel", &canvas->transform);
        auto* obj = Widget(e, "ok", &panel->transform, {0, 0}, {10, 10});
        int clicks = 0;
        auto* button = CountingButton(obj, clicks);
        c.setup(*panel, *obj, *button);

        UiDriver ui(e);
        EXPECT_EQ(button->Interactable(), c.pressed) << c.what;
        EXPECT_EQ(button->Press(), c.pressed) << c.what;
        EXPECT_EQ(ui.Click("ok"), c.pressed) << c.what;
        // Press and Click each raise onClick once, hence two; asking Interactable raises nothing,
        // and a refused press must not reach the listener.
        EXPECT_EQ(clicks, c.pressed ? 2 : 0) << c.what;
    }
}

TEST(UiDriver, ClickTakesTheFirstNamedButtonThatTakesInput) {
    Engine e;
    auto* canvas = Canvas(e);
    auto* locked = e.CreateObject("locked", &canvas->transform);
    locked->AddComponent<CanvasGroup>([](CanvasGroup& g) { g.interactable = false; });
    int first = 0, second = 0, hidden = 0;
    CountingButton(Widget(e, "ok", &locked->transform, {0, 0}, {10, 10}), first);
    auto* sleeping = Widget(e, "ok", &canvas->transform, {0, 0}, {10, 10});
    CountingButton(sleeping, hidden);
    sleeping->SetActive(false);
    // Three buttons share the name, and the two made before this one cannot take input: one is
    // under a locked group, the other is inactive. The search has to go on past both instead of
    // giving up at the first match.
    CountingButton(Widget(e, "ok", &canvas->transform, {0, 0}, {10, 10}), second);
    e.CreateObject("label", &canvas->transform);

    UiDriver ui(e);
    EXPECT_TRUE(ui.Click("ok"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(ui.Click("label")) << "no button there";
    EXPECT_FALSE(ui.Click("missing"));
}

TEST(ScrollView, ClampsAndRaisesOnlyOnChange) {
    struct Step {
        float set;
        float position;
        bool raised;
    };
    // The rows build on each other, each starting from the position the last one left. Setting 2
    // clamps to 1 and raises, then 5 clamps to the same 1 and stays silent; NaN leaves the 0 from
    // the row before.
    const Step steps[] = {
        {1, 1, false},  // starts at the top
        {0.5f, 0.5f, true},
        {0.5f, 0.5f, false},
        {2, 1, true},
        {5, 1, false}, // clamped to where it already is
        {-3, 0, true},
        {std::numeric_limits<float>::quiet_NaN(), 0, false},
        {0.25f, 0.25f, true},
    };
    Engine e;
    auto* obj = e.CreateObject("list");
    auto* view = obj->AddComponent<ScrollView>();
    std::vector<Vec2> events;
    view->onValueChanged.Subscribe([&](Vec2 v) {
        EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), v.y) << "stored before listeners run";
        events.push_back(v);
    });
    UiDriver ui(e);
    for (const auto& s : steps) {
        events.clear();
        // True means that the view was found, even when the position did not change.
        EXPECT_TRUE(ui.Scroll("list", s.set));
        EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), s.position) << "set " << s.set;
        if (s.raised) {
            // An assertion that ends the test, because events[0] below must not be read from an
            // empty list.
            ASSERT_EQ(events.size(), 1u) << "set " << s.set;
            EXPECT_EQ(events[0], (Vec2{0, s.position}));
        } else {
            EXPECT_TRUE(events.empty()) << "set " << s.set;
        }
    }
    EXPECT_FALSE(ui.Scroll("missing", 0));
}

TEST(TextField, ChangesOnlyWhenTheTextDiffersAndUpdatesTheLabel) {
    Engine e;
    auto* obj = e.CreateObject("field");
    auto* label = e.CreateObject("label", &obj->transform)->AddComponent<Text>();
    auto* field = obj->AddComponent<TextField>([&](TextField& f) { f.textComponent = label; });
    std::vector<std::string> events;
    field->onValueChanged.Subscribe([&](const std::string& t) { events.push_back(t); });

    field->SetText("NaCl");
    field->SetText("NaCl");
    EXPECT_EQ(events, std::vector<std::string>{"NaCl"});
    EXPECT_EQ(label->text, "NaCl");
    EXPECT_EQ(field->caretPosition, 0) << "setting the text does not move the caret forward";

    field->MoveTextEnd();
    EXPECT_EQ(field->caretPosition, 4);
    // The caret stood at 4, and this text is also 4 bytes long but just 2 characters, so a limit
    // taken in bytes would leave the caret where it was.
    field->SetText("H₂");
    EXPECT_EQ(field->caretPosition, 2) << "kept within the shorter text, counted in characters";

    label->text = "stale";
    // Copies the field's text back over a label that was changed from outside; it raises no change
    // event, as the list below shows.
    field->ForceLabelUpdate();
    EXPECT_EQ(label->text, "H₂");
    field->SetText("");
    EXPECT_EQ(events, (std::vector<std::string>{"NaCl", "H₂", ""}));
    EXPECT_EQ(field->caretPosition, 0);
}

TEST(TextField, HandlerRewritingTheTextWhileTyping) {
    Engine e;
    auto* obj = e.CreateObject("formula");
    auto* label = e.CreateObject("label", &obj->transform)->AddComponent<Text>();
    auto* field = obj->AddComponent<TextField>([&](TextField& f) { f.textComponent = label; });
    std::vector<std::string> events;
    // Element symbols start with a capital: the last letter is upper-cased.
    field->onValueChanged.Subscribe([&](const std::string& t) {
        events.push_back(t);
        std::string fixed = t;
        // back() on an empty string is undefined, and so is toupper on a negative char, hence the
        // check and the cast.
        if (!fixed.empty())
            fixed.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(fixed.back())));
        // This calls the handler again from inside itself. Typing h raises \"h\", the rewrite
        // raises \"H\", and that inner call sets \"H\" once more, which is no change, so the
        // recursion ends there.
        field->SetText(fixed);
        // Setting text does not advance the caret, so the handler moves it past the rewritten text
        // itself.
        field->MoveTextEnd();
    });

    UiDriver ui(e);
    ASSERT_TRUE(ui.Type("formula", "h"));
    EXPECT_EQ(events, (std::vector<std::string>{"h", "H"})) << "one nested change, then none for the same text";
    EXPECT_EQ(field->GetText(), "H");
    ASSERT_TRUE(ui.Type("formula", "2"));
    EXPECT_EQ(events, (std::vector<std::string>{"h", "H", "H2"})) << "appended to the rewritten text";
    EXPECT_EQ(field->GetText(), "H2");
    EXPECT_EQ(label->text, "H2");
    EXPECT_EQ(field->caretPosition, 2);
}

// Typing stops at the field's limit: a character that would pass it is
// turned away whole (no change, the caret stays), one that fits goes in.
TEST(TextField, TypingStopsAtTheLimitCountedInCharacters) {
    Engine e;
    auto* obj = e.CreateObject("password");
    auto* label = e.CreateObject("label", &obj->transform)->AddComponent<Text>();
    auto* field = obj->AddComponent<TextField>([&](TextField& f) {
        f.textComponent = label;
        f.masked = true;
        f.characterLimit = 3;
    });
    std::vector<std::string> events;
    field->onValueChanged.Subscribe([&](const std::string& t) { events.push_back(t); });

    EXPECT_TRUE(field->Append("đ"));
    EXPECT_TRUE(field->Append("ặ"));
    // Append is all or nothing: the a alone would fit, but it is not taken.
    EXPECT_FALSE(field->Append("ab")) << "two characters where one is left";
    EXPECT_TRUE(field->Append("c"));
    EXPECT_FALSE(field->Append("d"));
    EXPECT_EQ(field->GetText(), "đặc");
    // The refused appends leave no event. The three letters take 6 bytes, so a limit counted in
    // bytes would have stopped sooner.
    EXPECT_EQ(events, (std::vector<std::string>{"đ", "đặ", "đặc"}));
    EXPECT_EQ(field->caretPosition, 3);
    EXPECT_EQ(label->text, "\u2022\u2022\u2022");

    field->SetText("x");
    EXPECT_TRUE(field->Append("yz")) << "room again once the text is shorter";
    EXPECT_EQ(field->GetText(), "xyz");

    UiDriver ui(e);
    field->SetText("");
    // Type sends one character at a time, so a, b and c go in and the rest are turned away, and it
    // still returns true. A single Append of the whole string would have been refused.
    ASSERT_TRUE(ui.Type("password", "abcdef"));
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_EQ(e.CreateObject("other")->AddComponent<TextField>()->characterLimit, TextField::kDefaultCharacterLimit);
}

TEST(UiDriver, TypeFindsTheFieldAndSendsOneChangePerCharacter) {
    Engine e;
    auto* hidden = e.CreateObject("hidden");
    auto* hiddenField = hidden->AddComponent<TextField>();
    hidden->SetActive(false);
    auto* field = e.CreateObject("search")->AddComponent<TextField>();
    std::vector<std::string> events;
    field->onValueChanged.Subscribe([&](const std::string& t) { events.push_back(t); });

    UiDriver ui(e);
    // An empty name asks for a field without naming one; the hidden field was created first but is
    // passed over as inactive.
    ASSERT_TRUE(ui.Type("", "Na₂")) << "the first active field";
    EXPECT_EQ(events, (std::vector<std::string>{"N", "Na", "Na₂"})) << "a multi-byte character is one change";
    EXPECT_EQ(field->caretPosition, 3);
    EXPECT_EQ(hiddenField->GetText(), "");
    EXPECT_FALSE(ui.Type("hidden", "x")) << "an inactive field takes no typing";
    EXPECT_FALSE(ui.Type("missing", "x"));
}

TEST(UiDriver, ButtonAtPicksTheTopmostAndSkipsBlockedOnes) {
    Engine e;
    auto* canvas = Canvas(e);
    int clicks = 0;
    auto* a = Widget(e, "a", &canvas->transform, {0, 0}, {200, 100});
    auto* b = Widget(e, "b", &canvas->transform, {50, 0}, {150, 100});
    // Created after b but drawn before it: a child is drawn with its parent.
    auto* a1 = Widget(e, "a1", &a->transform, {40, 40}, {80, 80});
    auto* btnA = CountingButton(a, clicks);
    auto* btnB = CountingButton(b, clicks);
    auto* btnA1 = CountingButton(a1, clicks);
    // A later root over everything, letting clicks through.
    auto* overlay = Canvas(e, "overlay");
    auto* group = overlay->AddComponent<CanvasGroup>([](CanvasGroup& g) { g.blocksRaycasts = false; });
    auto* btnC = CountingButton(Widget(e, "c", &overlay->transform, {0, 0}, {300, 300}), clicks);

    UiDriver ui(e);
    const Vec2 p{60, 60}; // inside a, b, a1 and c
    // The drawing order is a, a1, b, then c. The overlay's group lets clicks through, so c is
    // skipped and b, the last drawn of the rest, is hit.
    EXPECT_EQ(ui.ButtonAt(p), btnB);
    EXPECT_EQ(ui.ButtonAt({10, 10}), btnA) << "outside b";
    EXPECT_EQ(ui.ButtonAt({500, 500}), nullptr);

    // As first sibling, b is drawn before a and its child, so the order is now b, a, a1.
    b->transform.SetSiblingIndex(0);
    EXPECT_EQ(ui.ButtonAt(p), btnA1) << "b now drawn first";
    a1->SetActive(false);
    EXPECT_EQ(ui.ButtonAt(p), btnA);
    // A button that takes no input does not shield what lies under it, so the hit falls through to
    // b.
    btnA->interactable = false;
    EXPECT_EQ(ui.ButtonAt(p), btnB);

    group->blocksRaycasts = true;
    EXPECT_EQ(ui.ButtonAt(p), btnC);
    group->interactable = false;
    EXPECT_EQ(ui.ButtonAt(p), btnB) << "a button that takes no input is not hit";
    overlay->SetActive(false);
    EXPECT_EQ(ui.ButtonAt(p), btnB);
    // At this point a and c alone cover the spot; a is not interactable and the overlay is
    // inactive, so nothing is left.
    EXPECT_EQ(ui.ButtonAt({10, 10}), nullptr);
    EXPECT_EQ(clicks, 0) << "hit testing presses nothing";
}

// A 500 x 400 viewport: three 150-wide cells fit a row ((500 - 24 + 12) / 162),
// centred with 13 units at each side; seven cards make three rows, 618 high.
TEST(GridLayout, CellsFillRowsFromTheTopAndTheScrollViewMovesThem) {
    Engine e;
    SetScreen(1280, 720);
    auto* canvas = Canvas(e);
    auto* viewport = Widget(e, "view", &canvas->transform, {100, 100}, {600, 500});
    auto* content = e.CreateObject("content", &viewport->transform);
    content->AddComponent<RectTransform>();
    auto* grid = content->AddComponent<GridLayout>();
    auto* view = viewport->AddComponent<ScrollView>([&](ScrollView& v) { v.content = content; });
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 8; ++i)
        cells.push_back(Widget(e, "card", &content->transform, {0, 0}, {10, 10})->GetComponent<RectTransform>());
    cells[3]->Owner().SetActive(false); // hidden cards leave no hole
    // Arrange has to run again after cards are added, hidden or destroyed or the view is scrolled;
    // the rectangles checked below are what it last placed.
    grid->Arrange();

    EXPECT_EQ(grid->Columns(), 3);
    // The 12 of padding above, three rows of 190 plus a gap of 12, less the gap after the last
    // row, and 12 of padding below: 618.
    EXPECT_FLOAT_EQ(grid->ContentHeight(), 12 + 3 * 202 - 12 + 12);
    // At the top: the first row starts 12 below the viewport's top edge (500).
    ExpectRect(cells[0]->ScreenRect(), {100 + 13, 500 - 12 - 190, 150, 190}, "first");
    ExpectRect(cells[2]->ScreenRect(), {100 + 13 + 2 * 162, 500 - 12 - 190, 150, 190}, "third");
    // With card 3 hidden, card 4 is the fourth shown and opens the second row; card 7 opens the
    // third in the same way.
    ExpectRect(cells[4]->ScreenRect(), {100 + 13, 500 - 12 - 202 - 190, 150, 190}, "fourth shown");
    ExpectRect(cells[7]->ScreenRect(), {100 + 13, 500 - 12 - 2 * 202 - 190, 150, 190}, "seventh shown");

    // At the bottom the last row ends 12 above the viewport's bottom (100).
    view->SetVerticalNormalizedPosition(0);
    grid->Arrange();
    EXPECT_NEAR(cells[7]->ScreenRect().y, 100 + 12, 1e-3);

    // Six more cards below: the rows in sight stay put, and the view now
    // stands part of the way down instead of jumping to the new bottom.
    std::vector<float> before;
    for (auto* c : cells) before.push_back(c->ScreenRect().y);
    for (int i = 0; i < 6; ++i)
        cells.push_back(Widget(e, "card", &content->transform, {0, 0}, {10, 10})->GetComponent<RectTransform>());
    grid->Arrange();
    for (size_t i = 0; i < before.size(); ++i) {
        // The hidden card takes no part in the layout, so its rectangle says nothing about rows
        // staying put.
        if (!cells[i]->Owner().ActiveSelf()) continue;
        EXPECT_NEAR(cells[i]->ScreenRect().y, before[i], 1e-3) << "card " << i;
    }
    // Thirteen shown cards make five rows, 12 + 5 * 202 - 12 + 12 = 1022 high, with 622 to scroll.
    // The distance from the top stays 218, so the normalized position becomes 1 - 218 / 622, about
    // 0.65.
    EXPECT_NEAR(view->VerticalNormalizedPosition(), 1 - 218.0f / 622, 1e-4);

    // Content shorter than the viewport does not move.
    for (size_t i = 4; i < cells.size(); ++i) e.Destroy(&cells[i]->Owner());
    e.Step(0.02);
    grid->Arrange();
    // Three shown cards are left in one row, 214 high, so there is nothing to scroll and the row
    // sits at the top. From index 4 on, the list still points at destroyed cards and must not be
    // read.
    ExpectRect(cells[0]->ScreenRect(), {100 + 13, 500 - 12 - 190, 150, 190}, "short list");
}

// A password field keeps its text and shows a dot for each character, on the
// label too; a driver clicks a button by what it says, and a click on a
// field gives it the canvas's focus, where typing then goes.
TEST(Widgets, MaskedFieldsLabelsAndTheFocusedField) {
    Engine e;
    auto* canvas = e.CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    auto* keys = canvas->AddComponent<KeyboardFocus>();
    // Builds a field whose label is a Text on the same object, so masking can be checked on what
    // the label shows.
    auto field = [&](const char* name, bool masked) {
        auto* obj = e.CreateObject(name, &canvas->transform);
        obj->AddComponent<RectTransform>();
        auto* label = obj->AddComponent<Text>();
        return obj->AddComponent<TextField>([&](TextField& f) {
            f.textComponent = label;
            f.masked = masked;
        });
    };
    TextField* name = field("Name", false);
    TextField* secret = field("Secret", true);
    auto* buttonObj = e.CreateObject("Go button", &canvas->transform);
    buttonObj->AddComponent<RectTransform>();
    // The label's text differs from the object's name, so the clicks below can show that either
    // one finds the button.
    e.CreateObject("label", &buttonObj->transform)->AddComponent<Text>([](Text& t) { t.text = "Go on"; });
    int pressed = 0;
    buttonObj->AddComponent<Button>()->onClick.Subscribe([&] { ++pressed; });

    UiDriver driver(e);
    EXPECT_TRUE(driver.Click("Secret"));
    EXPECT_EQ(keys->Focused(), &secret->Owner());
    EXPECT_EQ(driver.FocusedField(), secret);
    // With a field focused, an empty name means that field. The last two bytes are one UTF-8
    // character, so four bytes are typed but three dots are shown.
    EXPECT_TRUE(driver.Type("", "ab\xc3\xa9"));
    EXPECT_EQ(secret->GetText(), "ab\xc3\xa9");
    EXPECT_EQ(secret->ShownText(), "\u2022\u2022\u2022");
    EXPECT_EQ(secret->textComponent->text, "\u2022\u2022\u2022");
    EXPECT_TRUE(name->GetText().empty()) << "typing went to the focused field, not the first";
    EXPECT_TRUE(driver.Click("Go on"));
    EXPECT_TRUE(driver.Click("Go button"));
    // One press was found by the label's text and the other by the object's name.
    EXPECT_EQ(pressed, 2);
    EXPECT_FALSE(driver.Click("Stop"));
}
