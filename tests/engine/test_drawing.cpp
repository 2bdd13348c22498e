// Drawing without a window: projection through the camera, marked-up text,
// the widget drawing order, the canvas's shapes and the frame's order.
#include "engine/Accessibility.h"
#include "engine/Camera.h"
#include "engine/Drawing.h"
#include "engine/Engine.h"
#include "engine/Markup.h"
#include "engine/Picture.h"
#include "engine/RecordingCanvas.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/WidgetPainter.h"
#include "engine/ui/Widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace engine;
using namespace engine::ui;

namespace {

ui::RectTransform* Place(Engine& e, SceneObject* obj, ui::Rect r) {
    auto* rect = obj->AddComponent<ui::RectTransform>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->offsetMin = {r.x, r.y};
    rect->offsetMax = {r.x + r.width, r.y + r.height};
    (void)e;
    return rect;
}

// An 800 x 600 screen with a canvas holding a panel at half alpha, a scroll
// view in it and an item in the view reaching past its bottom.
std::pair<SceneObject*, SceneObject*> HalfFadedScrollingPanel(Engine& e) {
    ui::Screen::Current().width = 800;
    ui::Screen::Current().height = 600;
    auto* canvas = e.CreateObject("canvas");
    canvas->AddComponent<ui::RectTransform>();
    auto* panel = e.CreateObject("panel", &canvas->transform);
    Place(e, panel, {0, 0, 400, 300});
    panel->AddComponent<ui::CanvasGroup>()->SetAlpha(0.5f);
    auto* view = e.CreateObject("view", &panel->transform);
    Place(e, view, {10, 10, 200, 100});
    view->AddComponent<ui::ScrollView>();
    auto* item = e.CreateObject("item", &view->transform);
    Place(e, item, {0, 50, 50, 300});
    return {canvas, item};
}

} // namespace

// A point the camera's ray passes through projects back onto the pixel the
// ray was cast from (engine pixels have y up, SDL's y down); behind the
// camera is not in front.
TEST(Projection, InvertsTheCamerasScreenRay) {
    Engine e;
    auto& screen = ui::Screen::Current();
    screen.width = 1280;
    screen.height = 720;
    auto* obj = e.CreateObject("cam");
    obj->transform.localPosition = {0.5f, 1, -4};
    auto* cam = obj->AddComponent<Camera>([](Camera& c) { c.fieldOfView = 40; });
    View view = ViewOf(*cam, 1280, 720);
    for (Vec2 pixel : {Vec2{640, 360}, Vec2{100, 50}, Vec2{1200, 700}, Vec2{0, 720}}) {
        Ray ray = cam->ScreenPointToRay(pixel);
        for (float distance : {1.0f, 7.5f}) {
            Projected p = WorldToScreen(view, ray.origin + ray.direction * distance);
            ASSERT_TRUE(p.inFront);
            EXPECT_NEAR(p.x, pixel.x, 0.05f) << pixel.x << "," << pixel.y << " at " << distance;
            EXPECT_NEAR(p.y, 720 - pixel.y, 0.05f) << pixel.x << "," << pixel.y << " at " << distance;
        }
    }
    EXPECT_FALSE(WorldToScreen(view, obj->transform.localPosition - Vec3{0, 0, 1}).inFront);
    // Twice as far, half as big.
    EXPECT_NEAR(PixelsPerUnit(view, 2) / PixelsPerUnit(view, 4), 2, 1e-4);
}

TEST(Projection, RectanglesFlipAndIntersect) {
    ui::Rect r = FlipRect({10, 20, 100, 50}, 720); // bottom 20 up to 70
    EXPECT_EQ(r, (ui::Rect{10, 650, 100, 50}));
    EXPECT_EQ(Intersect({0, 0, 100, 100}, {50, 60, 100, 100}), (ui::Rect{50, 60, 50, 40}));
    ui::Rect none = Intersect({0, 0, 10, 10}, {20, 20, 5, 5});
    EXPECT_EQ(none.width * none.height, 0) << "disjoint rectangles share nothing";
}

TEST(Text, MarkupRunsSubscriptsAndLines) {
    auto runs = ParseMarkup("2H<sub>2</sub>O\r\n(t<sub>o</sub>)");
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0].text, "2H");
    EXPECT_TRUE(runs[1].subscript);
    EXPECT_EQ(runs[1].text, "2");
    EXPECT_EQ(runs[2].text, "O");
    EXPECT_EQ(runs[3].line, 1);
    EXPECT_EQ(runs[3].text, "(t");
    EXPECT_EQ(CountLines("a\r\nb\nc"), 3);
    EXPECT_EQ(CountLines(""), 1);

    // Glyphs a tenth of the size wide: subscripts smaller, lower, after their base.
    auto measure = [](std::string_view s, float size) { return static_cast<float>(s.size()) * size * 0.5f; };
    TextLayout layout = LayoutMarkup("H<sub>2</sub>O\r\nNaCl", 20, {16, 24}, measure);
    ASSERT_EQ(layout.runs.size(), 4u);
    const PlacedRun &h = layout.runs[0], &two = layout.runs[1], &o = layout.runs[2], &nacl = layout.runs[3];
    EXPECT_FLOAT_EQ(two.size, 20 * kSubscriptScale);
    EXPECT_FLOAT_EQ(two.x, h.width);
    EXPECT_FLOAT_EQ(two.baseline, h.baseline + 20 * kSubscriptDrop);
    EXPECT_FLOAT_EQ(o.x, two.x + two.width);
    EXPECT_FLOAT_EQ(nacl.x, 0);
    EXPECT_FLOAT_EQ(nacl.baseline, h.baseline + 24);
    ASSERT_EQ(layout.lineWidths.size(), 2u);
    EXPECT_FLOAT_EQ(layout.width, std::max(layout.lineWidths[0], layout.lineWidths[1]));

    // An outputs label that ends in a break is as tall as its real lines.
    TextLayout ended = LayoutMarkup("Cr<sub>2</sub>O<sub>3</sub>↓ + N<sub>2</sub>↑\r\n", 20, {16, 24}, measure);
    EXPECT_EQ(ended.lineWidths.size(), 1u);
    EXPECT_FLOAT_EQ(ended.height, 24);
}

// Vietnamese, arrows, the degree sign and Han characters split into runs by
// the font that draws them; spaces stay with their neighbours.
TEST(Text, Utf8AndRunsByFont) {
    EXPECT_EQ(DecodeUtf8("Nước→°水"), std::u32string(U"Nước→°水"));
    EXPECT_EQ(DecodeUtf8("a\xff" "b"), std::u32string(U"a\uFFFDb"));
    EXPECT_EQ(DecodeUtf8("\xe6\xb0"), std::u32string(U"\uFFFD\uFFFD")) << "a cut-off sequence, byte by byte";
    for (char32_t cp : {U'a', U'ớ', U'→', U'水', U'\U0001F525'}) EXPECT_EQ(DecodeUtf8(EncodeUtf8(cp))[0], cp);
    EXPECT_EQ(Utf8Offset("ớa水", 1), 3u);
    EXPECT_EQ(Utf8Offset("ớa水", 9), std::string("ớa水").size());

    auto fontFor = [](char32_t cp) { return cp == U' ' ? -1 : (cp >= 0x4E00 && cp <= 0x9FFF ? 1 : 0); };
    auto runs = SplitByFont("Nước 水 → 25°C", fontFor);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].font, 0);
    EXPECT_EQ(runs[0].text, "Nước ");
    EXPECT_EQ(runs[1].font, 1);
    EXPECT_EQ(runs[1].text, "水 ");
    EXPECT_EQ(runs[2].text, "→ 25°C");
    auto spaces = SplitByFont("  ", fontFor);
    ASSERT_EQ(spaces.size(), 1u) << "only spaces still draw";
    EXPECT_EQ(spaces[0].text, "  ");
}

// Parents before children, siblings in order; inactive objects and faded
// panels drop out with everything under them; scroll views clip their content.
TEST(Widgets, DrawingOrderAlphaAndClipping) {
    Engine e;
    auto [canvas, item] = HalfFadedScrollingPanel(e);
    auto* hidden = e.CreateObject("hidden", &canvas->transform);
    Place(e, hidden, {0, 0, 10, 10});
    e.CreateObject("under hidden", &hidden->transform)->AddComponent<ui::RectTransform>();
    hidden->SetActive(false);
    auto* faded = e.CreateObject("faded", &canvas->transform);
    Place(e, faded, {0, 0, 10, 10});
    faded->AddComponent<ui::CanvasGroup>()->SetAlpha(0);
    auto* last = e.CreateObject("last", &canvas->transform);
    Place(e, last, {700, 500, 100, 100});

    auto list = WidgetDrawList(*canvas, 600);
    std::vector<std::string> names;
    for (auto& w : list) names.push_back(w.object->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"canvas", "panel", "view", "item", "last"}));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_FLOAT_EQ(list[3].alpha, 0.5f) << "the panel's alpha reaches its content";
    EXPECT_FALSE(list[2].clipped) << "the view itself is not clipped";
    EXPECT_TRUE(list[3].clipped);
    EXPECT_EQ(list[3].clip, (ui::Rect{10, 490, 200, 100})) << "the view's rectangle, y down";
    EXPECT_EQ(list[4].rect, (ui::Rect{700, 0, 100, 100}));
    EXPECT_FLOAT_EQ(list[4].alpha, 1);
}

namespace {

// Notes what drew, in order, and what it was given.
struct Journal {
    std::vector<std::string> names;
    bool sawView = false;
};

class Recorder : public Drawable {
public:
    Journal* journal = nullptr;
    void Draw(Canvas& canvas, const DrawContext& context) override {
        journal->names.push_back(Owner().Name());
        if (context.view) journal->sawView = true;
        canvas.Fill({{context.rect.x, context.rect.y}, {context.rect.x + 1, context.rect.y}, {context.rect.x, context.rect.y + 1}},
                    Color{1, 0, 1, context.alpha});
    }
};

} // namespace

// World drawables by layer (creation order within one), then the widgets;
// a widget's drawable takes the place of its image's default look, and
// disabled drawables or inactive objects draw nothing.
TEST(DrawFrame, WorldByLayerThenWidgetsAndPicturesReplaceImages) {
    Engine e;
    ui::Screen::Current().width = 800;
    ui::Screen::Current().height = 600;
    Journal journal;
    auto add = [&](const char* name, int layer, Transform* parent = nullptr) {
        auto* obj = e.CreateObject(name, parent);
        return obj->AddComponent<Recorder>([&](Recorder& r) {
            r.journal = &journal;
            r.layer = layer;
        });
    };
    add("front", 5);
    add("back", -10);
    add("middle", 0);
    add("middle too", 0);
    add("off", 1)->SetEnabled(false);
    add("hidden", 1)->Owner().SetActive(false);

    auto* canvasObj = e.CreateObject("canvas");
    canvasObj->AddComponent<ui::RectTransform>();
    auto* plain = e.CreateObject("plain", &canvasObj->transform);
    Place(e, plain, {0, 0, 100, 100});
    plain->AddComponent<ui::Image>()->color = {0, 1, 0, 1};
    auto* pictured = e.CreateObject("pictured", &canvasObj->transform);
    Place(e, pictured, {200, 0, 100, 100});
    pictured->AddComponent<ui::Image>()->color = {0, 0, 1, 1};
    pictured->AddComponent<Recorder>([&](Recorder& r) { r.journal = &journal; });
    pictured->AddComponent<ui::CanvasGroup>()->SetAlpha(0.5f);

    RecordingCanvas canvas(800, 600);
    DrawFrame(e, canvas);
    EXPECT_EQ(journal.names, (std::vector<std::string>{"back", "middle", "middle too", "front", "pictured"}));
    EXPECT_FALSE(journal.sawView) << "no camera, no view";

    int green = 0, blue = 0;
    for (auto& c : canvas.commands) {
        if (c.kind != RecordingCanvas::Kind::Shape) continue;
        if (c.colors[0].g > 0.9f && c.colors[0].r < 0.1f) ++green;
        if (c.colors[0].b > 0.9f && c.colors[0].r < 0.1f) ++blue;
    }
    EXPECT_EQ(green, 1) << "the plain image in its default look";
    EXPECT_EQ(blue, 0) << "the picture draws instead of the image";
    auto last = canvas.commands.back();
    EXPECT_FLOAT_EQ(last.colors[0].a, 0.5f) << "the picture is given its panel's alpha";
    EXPECT_FLOAT_EQ(last.points[0].x, 200) << "and its rectangle";
    EXPECT_FLOAT_EQ(last.points[0].y, 500) << "top-left origin";

    // With a camera the world drawables see through it.
    auto* cam = e.CreateObject("cam");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    journal = {};
    DrawFrame(e, canvas);
    EXPECT_TRUE(journal.sawView);
}

// A scroll view's items scrolled wholly out of it are not drawn, nor is what
// they hold; one partly in sight, or just past the edge with room for its
// shadow, is. The keyboard's order still has them all.
TEST(DrawFrame, WhatIsScrolledOutOfItsViewIsNotDrawn) {
    Engine e;
    auto [canvas, item] = HalfFadedScrollingPanel(e); // the view: 10..210 x 10..110
    Journal journal;
    auto picture = [&](const char* name, ui::Rect r, Transform* parent) {
        auto* obj = e.CreateObject(name, parent);
        Place(e, obj, r);
        obj->AddComponent<Recorder>([&](Recorder& d) { d.journal = &journal; });
        return obj;
    };
    auto* view = &item->transform.Parent()->Owner();
    // Offsets are from the view's corner.
    auto* inside = picture("inside", {20, 20, 40, 40}, &view->transform);
    picture("inside's child", {0, 0, 10, 10}, &inside->transform);
    auto* below = picture("far below", {20, -400, 40, 40}, &view->transform);
    picture("far below's child", {0, 0, 10, 10}, &below->transform);
    picture("far right", {900, 20, 40, 40}, &view->transform);
    picture("just above", {20, 110, 40, 40}, &view->transform);   // ends 10 above the view
    picture("shadow reach", {20, -50, 40, 40}, &view->transform); // ends 10 below the view

    RecordingCanvas recording(800, 600);
    DrawFrame(e, recording);
    EXPECT_EQ(journal.names, (std::vector<std::string>{"inside", "inside's child", "just above", "shadow reach"}));

    std::vector<std::string> all;
    for (auto& w : WidgetDrawList(*canvas, 600)) all.push_back(w.object->Name());
    for (const char* name : {"far below", "far below's child", "far right"})
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name << " is still in the widget list";
    std::vector<std::string> shown;
    for (auto& w : WidgetDrawList(*canvas, 600, true)) shown.push_back(w.object->Name());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "far below's child"), shown.end());
    EXPECT_EQ(shown.size() + 3, all.size());
}

// What a widget holds is made the first time it is drawn in sight, and drawn
// in that frame; a widget scrolled out of sight makes nothing until it comes
// into view; each makes once. The keyboard's order makes nothing.
TEST(DrawFrame, WhatAWidgetHoldsIsMadeWhenItFirstShows) {
    Engine e;
    auto [canvas, item] = HalfFadedScrollingPanel(e); // the view: 10..210 x 10..110
    auto* view = &item->transform.Parent()->Owner();
    Journal journal;
    std::map<std::string, int> made;
    auto card = [&](const char* name, ui::Rect r) {
        auto* obj = e.CreateObject(name, &view->transform);
        Place(e, obj, r);
        obj->AddComponent<ui::MadeWhenShown>([&](ui::MadeWhenShown& m) {
            m.make = [&](SceneObject& owner) {
                ++made[owner.Name()];
                auto* inner = e.CreateObject(owner.Name() + "'s label", &owner.transform);
                Place(e, inner, {0, 0, 10, 10});
                inner->AddComponent<Recorder>([&](Recorder& d) { d.journal = &journal; });
            };
        });
        return obj;
    };
    auto* inside = card("inside", {20, 20, 40, 40});
    auto* below = card("below", {20, -400, 40, 40});

    WidgetDrawList(*canvas, 600); // the keyboard's list
    EXPECT_TRUE(made.empty());
    RecordingCanvas recording(800, 600);
    DrawFrame(e, recording);
    EXPECT_EQ(made, (std::map<std::string, int>{{"inside", 1}}));
    EXPECT_EQ(journal.names, (std::vector<std::string>{"inside's label"})) << "drawn in the frame it was made";
    EXPECT_TRUE(inside->GetComponent<ui::MadeWhenShown>()->Made());
    EXPECT_FALSE(below->GetComponent<ui::MadeWhenShown>()->Made());

    below->GetComponent<ui::RectTransform>()->offsetMin.y += 440; // scrolled into view
    below->GetComponent<ui::RectTransform>()->offsetMax.y += 440;
    journal = {};
    DrawFrame(e, recording);
    DrawFrame(e, recording);
    EXPECT_EQ(made, (std::map<std::string, int>{{"below", 1}, {"inside", 1}}));
    EXPECT_EQ(inside->transform.Children().size(), 1u);
    EXPECT_EQ(below->transform.Children().size(), 1u);
}

// A world drawable that goes is drawn no more, the others keep their order,
// also when many go at once and new ones come in the same frame.
TEST(DrawFrame, DrawablesThatGoLeaveTheFrame) {
    Engine e;
    Journal journal;
    std::vector<SceneObject*> objs;
    for (int i = 0; i < 8; ++i) {
        auto* obj = e.CreateObject("d" + std::to_string(i));
        obj->AddComponent<Recorder>([&](Recorder& r) { r.journal = &journal; });
        objs.push_back(obj);
    }
    RecordingCanvas canvas(800, 600);
    DrawFrame(e, canvas);
    ASSERT_EQ(journal.names.size(), 8u);
    for (int i : {0, 3, 4, 7}) e.Destroy(objs[static_cast<size_t>(i)]);
    e.Step(1.0 / 60);
    auto* late = e.CreateObject("late");
    late->AddComponent<Recorder>([&](Recorder& r) { r.journal = &journal; });
    auto* gone = e.CreateObject("gone before drawn");
    gone->AddComponent<Recorder>([&](Recorder& r) { r.journal = &journal; });
    e.Destroy(gone);
    e.Step(1.0 / 60);
    journal = {};
    DrawFrame(e, canvas);
    EXPECT_EQ(journal.names, (std::vector<std::string>{"d1", "d2", "d5", "d6", "late"}));
    e.Destroy(objs[1]);
    e.Destroy(late);
    e.Step(1.0 / 60);
    journal = {};
    DrawFrame(e, canvas);
    EXPECT_EQ(journal.names, (std::vector<std::string>{"d2", "d5", "d6"}));
}

// Shapes built on the canvas's primitives, text fitted into a box, and a
// cached layer painted once until its version or the canvas's size changes.
TEST(Canvas, ShapesTextInABoxAndCachedLayers) {
    RecordingCanvas canvas(400, 300);
    canvas.Line({10, 10}, {110, 10}, 4, Color::White());
    ASSERT_EQ(canvas.commands.size(), 1u);
    Rect line = canvas.commands[0].Bounds();
    EXPECT_NEAR(line.width, 100, 1e-3f);
    EXPECT_NEAR(line.height, 4, 1e-3f);
    canvas.Clear();
    canvas.Line({5, 5}, {5, 5}, 3, Color::White());
    canvas.Circle({0, 0}, 10, Color{1, 1, 1, 0});
    EXPECT_TRUE(canvas.commands.empty()) << "nothing for a point-long line or a clear circle";
    canvas.Circle({50, 60}, 10, Color::White());
    Rect circle = canvas.commands.back().Bounds();
    EXPECT_NEAR(circle.x + circle.width / 2, 50, 0.5f);
    EXPECT_LE(circle.width, 20.01f);
    canvas.Clear();
    canvas.Polyline({{0, 0}, {10, 0}, {10, 10}}, 1, Color::White(), true);
    EXPECT_EQ(canvas.commands.size(), 3u) << "a closed polyline of three points has three sides";

    canvas.Clear();
    canvas.DrawTextInBox("Na<sub>2</sub>CO<sub>3</sub> + 2HCl", 40, Color::Black(), {0, 0, 100, 50});
    auto texts = canvas.Texts("HCl");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_LT(texts[0]->size, 40) << "shrunk to fit";
    EXPECT_LE(texts[0]->Bounds().width, 100.5f);

    canvas.Clear();
    int paints = 0;
    auto paint = [&](Canvas& c) {
        ++paints;
        c.Fill({{0, 0}, {400, 0}, {400, 300}}, Color::White());
    };
    canvas.CachedLayer("room", 1, paint);
    canvas.CachedLayer("room", 1, paint);
    EXPECT_EQ(paints, 1);
    canvas.CachedLayer("room", 2, paint);
    canvas.Resize(800, 600);
    canvas.CachedLayer("room", 2, paint);
    EXPECT_EQ(paints, 3) << "a new version and a new size paint it again";
    auto layers = canvas.OfKind(RecordingCanvas::Kind::Layer);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_FALSE(layers[1]->painted);
    EXPECT_EQ(canvas.commands[1].depth, 1) << "what a layer paints is inside it";
}

// The default widget look: a panel's alpha reaches what is under it, a
// scroll view clips its content, labels are drawn, a field shows its caret.
TEST(WidgetPass, AlphaClippingLabelsAndCaret) {
    Engine e;
    auto [root, item] = HalfFadedScrollingPanel(e);
    item->AddComponent<ui::Image>()->color = {1, 0, 0, 1};
    item->AddComponent<ui::Text>([](ui::Text& t) {
        t.text = "H<sub>2</sub>O";
        t.color = Color::Black();
    });
    auto* fieldObj = e.CreateObject("field", &root->transform);
    Place(e, fieldObj, {500, 500, 200, 60});
    auto* label = fieldObj->AddComponent<ui::Text>();
    auto* field = fieldObj->AddComponent<ui::TextField>([&](ui::TextField& f) { f.textComponent = label; });
    field->SetText("NaCl");
    field->MoveTextEnd();

    RecordingCanvas canvas(800, 600);
    DrawFrame(e, canvas); // time 0: the caret shows
    const RecordingCanvas::Command* red = nullptr;
    for (auto& c : canvas.commands)
        if (c.kind == RecordingCanvas::Kind::Shape && c.colors[0].r > 0.9f && c.colors[0].g < 0.1f) red = &c;
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->colors[0].a, 0.5f);
    EXPECT_TRUE(red->clipped);
    EXPECT_EQ(red->clip, (Rect{10, 490, 200, 100}));
    auto water = canvas.Texts("H<sub>2</sub>O");
    ASSERT_EQ(water.size(), 1u);
    EXPECT_FLOAT_EQ(water[0]->colors[0].a, 0.5f);
    auto typed = canvas.Texts("NaCl");
    ASSERT_EQ(typed.size(), 1u) << "the field draws its text once, not its label again";
    bool caret = false;
    for (auto& c : canvas.commands)
        if (c.kind == RecordingCanvas::Kind::Quad && c.colors[0] == ui::kAccent &&
            c.Bounds().x >= typed[0]->Bounds().x + typed[0]->Bounds().width - 1)
            caret = true;
    EXPECT_TRUE(caret) << "a caret after the text";
}

namespace {

// A 400 x 300 screen with a 200 x 100 scroll view whose content panel holds
// `rows` rows of laid-out labels (each an "A" label and a "B" label side by
// side, wrapping), with no rectangles of their own.
SceneObject* ScrolledRows(Engine& e, int rows, float labelWidthChars) {
    ui::Screen::Current().width = 400;
    ui::Screen::Current().height = 300;
    auto* canvas = e.CreateObject("canvas");
    canvas->AddComponent<ui::RectTransform>();
    auto* view = e.CreateObject("view", &canvas->transform);
    Place(e, view, {0, 200, 200, 100});
    auto* panel = e.CreateObject("panel", &view->transform);
    panel->AddComponent<ui::RectTransform>();
    panel->AddComponent<ui::VerticalLayout>();
    view->AddComponent<ui::ScrollView>([&](ui::ScrollView& v) { v.content = panel; });
    const std::string word(static_cast<size_t>(labelWidthChars), 'x');
    for (int i = 0; i < rows; ++i) {
        auto* row = e.CreateObject("row", &panel->transform);
        row->AddComponent<ui::HorizontalLayout>([](ui::HorizontalLayout& h) { h.wrap = true; });
        for (const char* side : {"A", "B"})
            e.CreateObject(side, &row->transform)->AddComponent<ui::Text>([&](ui::Text& t) {
                t.text = side + word;
                t.fontSize = 20;
            });
    }
    return view;
}

} // namespace

// Rows in a scroll view keep their size; what does not fit is reached by
// scrolling, and a wrapping row too wide for the panel carries on below.
TEST(WidgetPass, ScrolledRowsKeepTheirSizeAndWrap) {
    {
        Engine e;
        auto* view = ScrolledRows(e, 6, 3); // 6 rows of 20 px text in a 100 px view
        RecordingCanvas canvas(400, 300);
        DrawFrame(e, canvas);
        auto top = canvas.Texts("Axxx");
        ASSERT_EQ(top.size(), 6u);
        for (auto* t : top) EXPECT_FLOAT_EQ(t->size, 20) << "never shrunk to fit";
        EXPECT_TRUE(top[0]->clipped);
        EXPECT_EQ(top[0]->clip, (Rect{0, 0, 200, 100}));
        const float firstAtTop = top[0]->Bounds().y;
        EXPECT_GE(firstAtTop, 0);
        EXPECT_GT(top[5]->Bounds().y, 100) << "the last row lies below the view";
        EXPECT_NEAR(top[0]->Bounds().y, canvas.Texts("Bxxx")[0]->Bounds().y, 0.01f) << "A and B share a line";

        view->GetComponent<ui::ScrollView>()->SetVerticalNormalizedPosition(0);
        RecordingCanvas bottom(400, 300);
        DrawFrame(e, bottom);
        auto moved = bottom.Texts("Axxx");
        ASSERT_EQ(moved.size(), 6u);
        EXPECT_LT(moved[0]->Bounds().y, firstAtTop) << "scrolled up";
        EXPECT_LE(moved[5]->Bounds().y + moved[5]->Bounds().height, 100.5f) << "the last row in sight";
    }
    {
        Engine e;
        ScrolledRows(e, 1, 12); // "A" and "B" of 13 characters: 143 px each in a 200 px panel
        RecordingCanvas canvas(400, 300);
        DrawFrame(e, canvas);
        auto a = canvas.Texts("Axxxxxxxxxxxx"), b = canvas.Texts("Bxxxxxxxxxxxx");
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_FLOAT_EQ(b[0]->size, 20);
        EXPECT_GE(b[0]->Bounds().y, a[0]->Bounds().y + a[0]->Bounds().height - 0.01f) << "B wrapped below A";
    }
}

// The player's text size scales every label; the strong focus ring is thick,
// dark outside and yellow inside; a field with all its text selected shows
// the selection behind the text, and typing then replaces it.
TEST(WidgetPass, TextSizeStrongFocusRingAndSelection) {
    Engine e;
    ui::Screen::Current().width = 800;
    ui::Screen::Current().height = 600;
    auto* canvasObj = e.CreateObject("canvas");
    canvasObj->AddComponent<ui::RectTransform>();
    auto* keys = canvasObj->AddComponent<ui::KeyboardFocus>();
    auto* labelObj = e.CreateObject("label", &canvasObj->transform);
    Place(e, labelObj, {10, 10, 600, 100});
    labelObj->AddComponent<ui::Text>([](ui::Text& t) {
        t.text = "Burner";
        t.fontSize = 20;
    });
    auto* buttonObj = e.CreateObject("button", &canvasObj->transform);
    Place(e, buttonObj, {100, 300, 200, 60});
    buttonObj->AddComponent<ui::Image>()->color = {0.2f, 0.45f, 0.85f, 1};
    buttonObj->AddComponent<ui::Button>();
    auto* fieldObj = e.CreateObject("field", &canvasObj->transform);
    Place(e, fieldObj, {400, 400, 300, 60});
    auto* field = fieldObj->AddComponent<ui::TextField>([&](ui::TextField& f) { f.textComponent = fieldObj->AddComponent<ui::Text>(); });
    field->SetText("H2O");
    keys->SetFocus(buttonObj);

    auto draw = [&](int textSize, bool strong) {
        Accessibility::SetTextSize(textSize);
        Accessibility::SetStrongFocus(strong);
        RecordingCanvas canvas(800, 600);
        DrawFrame(e, canvas);
        return canvas;
    };
    auto ringWidths = [](const RecordingCanvas& c, auto pick) {
        std::vector<float> widths;
        for (auto& q : c.commands)
            if (q.kind == RecordingCanvas::Kind::Quad && pick(q.colors[0])) {
                // The stroke's width: the short side of its quad.
                const float a = std::hypot(q.points[1].x - q.points[0].x, q.points[1].y - q.points[0].y);
                const float b = std::hypot(q.points[2].x - q.points[1].x, q.points[2].y - q.points[1].y);
                widths.push_back(std::min(a, b));
            }
        return widths;
    };
    auto plain = draw(100, false);
    ASSERT_EQ(plain.Texts("Burner").size(), 1u);
    EXPECT_FLOAT_EQ(plain.Texts("Burner")[0]->size, 20);
    auto big = draw(150, true);
    ASSERT_EQ(big.Texts("Burner").size(), 1u);
    EXPECT_FLOAT_EQ(big.Texts("Burner")[0]->size, 30);
    EXPECT_EQ(Accessibility::NextTextSize(150), 100) << "round again after the largest";
    EXPECT_EQ(Accessibility::NextTextSize(100), 125);

    auto dark = ringWidths(big, [](Color c) { return c.r < 0.1f && c.g < 0.1f && c.b < 0.1f && c.a > 0.9f; });
    auto yellow = ringWidths(big, [](Color c) { return c.r > 0.9f && c.g > 0.8f && c.b < 0.1f; });
    ASSERT_FALSE(dark.empty());
    ASSERT_FALSE(yellow.empty());
    // The straight sides show the stroke's width (the corners' pieces are shorter).
    EXPECT_GE(*std::max_element(dark.begin(), dark.end()), 6.5f);
    EXPECT_GE(*std::max_element(yellow.begin(), yellow.end()), 4.5f);
    auto thin = ringWidths(plain, [](Color c) { return c == ui::kAccent; });
    ASSERT_FALSE(thin.empty()) << "the usual ring";
    EXPECT_LT(*std::max_element(thin.begin(), thin.end()), 4.0f);
    EXPECT_TRUE(ringWidths(plain, [](Color c) { return c.r > 0.9f && c.g > 0.8f && c.b < 0.1f; }).empty());

    // The selection: a band of the accent behind the text, gone once typing replaces it.
    auto selectionBands = [](const RecordingCanvas& c) {
        int n = 0;
        for (auto& q : c.commands)
            if (q.kind == RecordingCanvas::Kind::Shape && q.colors[0].b > 0.8f && q.colors[0].a > 0.3f &&
                q.colors[0].a < 0.4f && q.Bounds().x >= 390)
                ++n;
        return n;
    };
    field->SelectAll();
    EXPECT_TRUE(field->AllSelected());
    EXPECT_EQ(selectionBands(draw(100, false)), 1);
    field->Type("m");
    EXPECT_EQ(field->GetText(), "m");
    EXPECT_FALSE(field->AllSelected());
    EXPECT_EQ(selectionBands(draw(100, false)), 0);
    Accessibility::SetStrongFocus(false);
    Accessibility::SetTextSize(100);
}

// A kept picture is known by what it draws, seen from its own top left: the
// same calls moved by whole pixels hash alike; half a pixel, another colour
// or another text do not. Replayed inside a clip, the picture's own clips
// are narrowed to it and its "no clip" is the clip.
TEST(KeptPictures, KnownByWhatTheyDrawFromTheirOwnCorner) {
    RecordingCanvas measure(400, 300);
    auto record = [&](float dx, float dy, Color fill, const std::string& label) {
        auto picture = std::make_unique<PictureRecorder>(measure);
        picture->FillGradient(RoundedRect({20 + dx, 30 + dy, 100, 60}, 8), fill, Color::White());
        picture->SetClip({20 + dx, 30 + dy, 50, 60});
        picture->DrawText(label, 20, Color::Black(), 25 + dx, 40 + dy);
        picture->ClearClip();
        return picture;
    };
    const Color blue{0.2f, 0.3f, 0.9f, 0.8f};
    auto base = record(0, 0, blue, "NaCl");
    EXPECT_TRUE(base->Keepable());
    for (auto [dx, dy] : {std::pair{3.0f, 0.0f}, {0.0f, -7.0f}, {-40.0f, 120.0f}})
        EXPECT_EQ(record(dx, dy, blue, "NaCl")->Hash(), base->Hash()) << "moved by " << dx << ", " << dy;
    EXPECT_NE(record(0.5f, 0, blue, "NaCl")->Hash(), base->Hash()) << "half a pixel draws other pixels";
    EXPECT_NE(record(0, 0, Color{0.2f, 0.3f, 0.9f, 0.7f}, "NaCl")->Hash(), base->Hash());
    EXPECT_NE(record(0, 0, blue, "NaCl ")->Hash(), base->Hash());

    const auto area = base->Bounds();
    EXPECT_LE(area.x, 20);
    EXPECT_LE(area.y, 30);
    EXPECT_GE(area.x + area.width, 120);
    EXPECT_GE(area.y + area.height, 90);

    RecordingCanvas target(400, 300);
    const Rect view{0, 50, 400, 100};
    base->Replay(target, 10, 0, &view);
    ASSERT_EQ(target.commands.size(), 2u);
    EXPECT_TRUE(target.commands[0].clipped);
    EXPECT_FLOAT_EQ(target.commands[0].clip.y, 50) << "drawn inside the view";
    EXPECT_FLOAT_EQ(target.commands[1].clip.y, 50) << "its own clip narrowed to the view";
    EXPECT_FLOAT_EQ(target.commands[1].clip.x, 30) << "and moved with it";
    EXPECT_FLOAT_EQ(target.commands[1].clip.width, 50);

    PictureRecorder additive(measure);
    additive.SetBlend(Blend::Additive);
    additive.SoftDot({10, 10}, 5, Color::White());
    EXPECT_FALSE(additive.Keepable()) << "added light cannot be kept as pixels";
    EXPECT_FALSE(PictureRecorder(measure).Keepable()) << "nor a picture of nothing";
}

// When a canvas that keeps pictures draws one directly, draws it into its
// kept copy, or shows the copy; and pictures not asked for go.
TEST(KeptPictures, KeptOnceAskedForTwiceAlikeAndForgottenWhenUnused) {
    using Use = PictureCache::Use;
    PictureCache cache;
    struct Marked : PictureCache::Pixels {
        explicit Marked(int& gone) : gone_(gone) {}
        ~Marked() override { ++gone_; }
        int& gone_;
    };
    int gone = 0;
    EXPECT_EQ(cache.Look(1, 100, 50, 40), Use::Draw) << "new";
    EXPECT_EQ(cache.Look(1, 100, 50, 40), Use::Keep) << "the same again";
    cache.Keep(1, std::make_unique<Marked>(gone));
    cache.NextFrame();
    EXPECT_EQ(cache.Look(1, 100, 50, 40), Use::Kept);
    EXPECT_NE(cache.Kept(1), nullptr);
    EXPECT_EQ(cache.Look(1, 101, 50, 40), Use::Draw) << "changed";
    EXPECT_EQ(gone, 1) << "the stale copy goes at once";
    EXPECT_EQ(cache.Kept(1), nullptr);
    EXPECT_EQ(cache.Look(1, 101, 50, 41), Use::Draw) << "another size";
    EXPECT_EQ(cache.Look(1, 101, 50, 41), Use::Keep);
    cache.Keep(1, std::make_unique<Marked>(gone));
    EXPECT_EQ(cache.Paints(), 2);

    EXPECT_EQ(cache.Look(2, 7, 10, 10), Use::Draw);
    for (int i = 0; i < 10; ++i) {
        cache.NextFrame(5);
        EXPECT_NE(cache.Look(1, 101, 50, 41), Use::Draw) << "asked for each frame, it stays";
    }
    EXPECT_EQ(cache.Count(), 1u) << "one not asked for in five frames goes";
    cache.Clear();
    EXPECT_EQ(gone, 2);
}

// Kept pixels stay within the cache's budget: scrolling through many cards
// lets the ones gone by give theirs up, never those showing now.
TEST(KeptPictures, StayWithinTheirBudget) {
    using Use = PictureCache::Use;
    PictureCache cache(2500);
    auto keep = [&](uint64_t key) {
        cache.Look(key, key, 30, 30);
        if (cache.Look(key, key, 30, 30) != Use::Keep) return false;
        cache.Keep(key, std::make_unique<PictureCache::Pixels>());
        return true;
    };
    EXPECT_TRUE(keep(1));
    EXPECT_TRUE(keep(2));
    EXPECT_FALSE(keep(3)) << "a third would pass the budget while the other two show";
    EXPECT_EQ(cache.KeptPixels(), 1800);
    cache.NextFrame();
    EXPECT_EQ(cache.Look(2, 2, 30, 30), Use::Kept) << "2 shows this frame too";
    EXPECT_TRUE(keep(3)) << "a frame later the one not showing gives its pixels up";
    EXPECT_EQ(cache.KeptPixels(), 1800);
    EXPECT_EQ(cache.Look(1, 1, 30, 30), Use::Draw) << "the one that gave its pixels up is drawn directly while both show";
    cache.NextFrame();
    EXPECT_EQ(cache.Look(1, 1, 30, 30), Use::Keep) << "and kept again once one of them does not";
    EXPECT_EQ(cache.Look(9, 9, 60, 60), Use::Draw);
    EXPECT_EQ(cache.Look(9, 9, 60, 60), Use::Draw) << "one larger than the whole budget is never kept";
}
