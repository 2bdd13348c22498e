// What the painter computes without a window: projection, the vessel and its
// liquid, particles, marked-up text and the widget drawing order.
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/sdl/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace engine::sdl;

namespace {

// Both anchors sit on the parent's lower-left corner, so the offsets are plain distances from it
// with y up: {10, 10, 200, 100} gives offsetMin (10, 10) and offsetMax (210, 110).
ui::RectTransform* Rect(Engine& e, SceneObject* obj, ui::Rect r) {
    auto* rect = obj->AddComponent<ui::RectTransform>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->offsetMin = {r.x, r.y};
    rect->offsetMax = {r.x + r.width, r.y + r.height};
    (void)e;
    return rect;
}

} // namespace

// A point the camera's ray passes through projects back onto the pixel the
// ray was cast from (engine pixels have y up, SDL's y down); behind the
// camera is not in front.
TEST(Projection, InvertsTheCamerasScreenRay) {
    Engine e;
    // ScreenPointToRay is given no size, so the shared screen must hold the same 1280 by 720 that
    // is passed to ViewOf, or the two directions would not match.
    auto& screen = ui::Screen::Current();
    screen.width = 1280;
    screen.height = 720;
    auto* obj = e.CreateObject("cam");
    obj->transform.localPosition = {0.5f, 1, -4};
    auto* cam = obj->AddComponent<Camera>([](Camera& c) { c.fieldOfView = 40; });
    View view = ViewOf(*cam, 1280, 720);
    for (Vec2 pixel : {Vec2{640, 360}, Vec2{100, 50}, Vec2{1200, 700}, Vec2{0, 720}}) {
        Ray ray = cam->ScreenPointToRay(pixel);
        // Two depths on one ray must land on the same pixel, which fails if the division by depth
        // is wrong. For the corner pixel (0, 720) the expected SDL y is 720 - 720 = 0.
        for (float distance : {1.0f, 7.5f}) {
            Projected p = WorldToScreen(view, ray.origin + ray.direction * distance);
            ASSERT_TRUE(p.inFront);
            EXPECT_NEAR(p.x, pixel.x, 0.05f) << pixel.x << "," << pixel.y << " at " << distance;
            EXPECT_NEAR(p.y, 720 - pixel.y, 0.05f) << pixel.x << "," << pixel.y << " at " << distance;
        }
    }
    // The camera is not rotated and looks along +z, so from z = -4 a point at z = -5 lies behind
    // it.
    EXPECT_FALSE(WorldToScreen(view, obj->transform.localPosition - Vec3{0, 0, 1}).inFront);
    // Twice as far, half as big.
    EXPECT_NEAR(PixelsPerUnit(view, 2) / PixelsPerUnit(view, 4), 2, 1e-4);
}

TEST(Projection, RectanglesFlipAndIntersect) {
    ui::Rect r = FlipRect({10, 20, 100, 50}, 720); // bottom 20 up to 70
    // The top edge becomes the new y: 720 - (20 + 50) = 650. The x and the size do not change.
    EXPECT_EQ(r, (ui::Rect{10, 650, 100, 50}));
    // The overlap runs from x 50 to min(100, 150) = 100 and from y 60 to min(100, 160) = 100,
    // hence 50 by 40.
    EXPECT_EQ(Intersect({0, 0, 100, 100}, {50, 60, 100, 100}), (ui::Rect{50, 60, 50, 40}));
    ui::Rect none = Intersect({0, 0, 10, 10}, {20, 20, 5, 5});
    // Only the area is checked, so an empty result may have either side at zero and lie anywhere.
    EXPECT_EQ(none.width * none.height, 0) << "disjoint rectangles share nothing";
}

// The liquid lies inside the glass whatever the fill, wave or turbulence:
// each column's floor under its surface, inside the walls, rising with fill.
TEST(Vessel, LiquidStaysInsideTheGlassAndRisesWithTheFill) {
    VesselShape s;
    // Starts below zero so that fill 0 passes the strict comparison even with its surface at
    // height 0. After that each fill must stand higher than the one before.
    float last = -1;
    for (float fill : {0.0f, 0.01f, 0.3f, 0.75f, 1.0f}) {
        float h = SurfaceHeight(s, fill);
        EXPECT_GT(h, last) << "fill " << fill;
        EXPECT_LE(h, s.height);
        last = h;
    }
    EXPECT_TRUE(LiquidPolygon(s, 0, {}).empty()) << "an empty vessel draws no liquid";
    // 5 is far above the other values and checks that a violent wave still keeps to the bounds
    // below.
    for (float turbulence : {0.0f, 0.2f, 5.0f}) {
        LiquidWave wave{WaveAmplitude(s, turbulence, 2), 2, 1.3f};
        EXPECT_GT(wave.amplitude, 0) << "calm liquid still ripples";
        auto cols = LiquidColumns(s, 0.5f, wave, 24);
        ASSERT_EQ(cols.size(), 25u) << "the edges of 24 columns";
        for (const auto& c : cols) {
            EXPECT_LE(c.bottom, c.top + 1e-5f);
            EXPECT_GE(c.bottom, InnerFloor(s, c.x) - 1e-5f);
            // The half-width is taken at this column's own surface height, since the wave lifts
            // each column differently and the glass need not be equally wide at every height.
            EXPECT_LE(std::abs(c.x), InnerHalfWidth(s, c.top) + 1e-4f) << "turbulence " << turbulence;
            EXPECT_LE(c.top, s.height);
        }
    }
    auto outline = VesselOutline(s);
    ASSERT_GE(outline.size(), 4u);
    // The outline is an open line that starts at the rim, and its two ends have opposite x around
    // the vessel's axis at 0.
    EXPECT_NEAR(outline.front().x, -outline.back().x, 1e-5f) << "the glass is symmetric";
    EXPECT_NEAR(outline.front().y, s.height, 1e-5f);
}

TEST(Particles, KindsFromNamesAndSamplesInRange) {
    struct {
        const char* name;
        ParticleKind kind;
    } names[] = {{"Gas", ParticleKind::Gas},           {"Bubbles", ParticleKind::Bubbles},
                 {"Fire", ParticleKind::Fire},         {"Burner flame", ParticleKind::BurnerFlame},
                 {"Explosion", ParticleKind::Explosion}, {"Fireworks", ParticleKind::Fireworks},
                 {"Powder", ParticleKind::Powder},     {"Precipitate", ParticleKind::Powder},
                 {"main stream", ParticleKind::Stream}, {"splash", ParticleKind::Splash},
                 {"anything", ParticleKind::Sparkle}};
    for (auto& n : names) {
        ParticleKind kind = KindOfEffect(n.name);
        EXPECT_EQ(kind, n.kind) << n.name;
        // With a lifetime of 1.5 s, the time 5.2 is more than three lifetimes in, so life must
        // still be within 0 to 1 long after a particle's first run. The ASSERTs end the test at
        // the first bad sample instead of reporting up to 180 for each name.
        for (int i = 0; i < 60; ++i)
            for (double t : {0.0, 0.37, 5.2}) {
                ParticleSample p = SampleParticle(kind, i, t, 1.5f, 0.8f);
                ASSERT_GE(p.life, 0) << n.name;
                ASSERT_LE(p.life, 1) << n.name;
                ASSERT_GE(p.alpha, 0) << n.name;
                ASSERT_LE(p.alpha, 1) << n.name;
                ASSERT_GE(p.size, 0) << n.name;
                ASSERT_TRUE(std::isfinite(p.offset.x) && std::isfinite(p.offset.y)) << n.name;
            }
        EXPECT_LE(ParticlesToDraw(kind, 100000), 1000) << "a big burst stays cheap: " << n.name;
        // The limit on the count must not turn into a minimum: nothing emitted means nothing
        // drawn.
        EXPECT_EQ(ParticlesToDraw(kind, 0), 0) << n.name;
    }
    // A zero lifetime is taken as one second, not a division by zero.
    EXPECT_TRUE(std::isfinite(SampleParticle(ParticleKind::Gas, 3, 2.0, 0, 1).life));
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
    // "H" measures 1 * 20 * 0.5 = 10, so the subscript starts at x = 10, directly after its base.
    EXPECT_FLOAT_EQ(two.x, h.width);
    // Baselines grow downwards, so adding lowers the subscript. The drop is a share of the base
    // size 20, not of the reduced subscript size.
    EXPECT_FLOAT_EQ(two.baseline, h.baseline + 20 * kSubscriptDrop);
    EXPECT_FLOAT_EQ(o.x, two.x + two.width);
    EXPECT_FLOAT_EQ(nacl.x, 0);
    EXPECT_FLOAT_EQ(nacl.baseline, h.baseline + 24);
    ASSERT_EQ(layout.lineWidths.size(), 2u);
    EXPECT_FLOAT_EQ(layout.width, std::max(layout.lineWidths[0], layout.lineWidths[1]));

    // An outputs label that ends in a break is as tall as its real lines.
    TextLayout ended = LayoutMarkup("Cr<sub>2</sub>O<sub>3</sub>↓ + N<sub>2</sub>↑\r\n", 20, {16, 24}, measure);
    // The closing "\r\n" opens no second line here; if it did, the height would be 48 instead of
    // 24.
    EXPECT_EQ(ended.lineWidths.size(), 1u);
    EXPECT_FLOAT_EQ(ended.height, 24);
}

// Vietnamese, arrows, the degree sign and Han characters split into runs by
// the font that draws them; spaces stay with their neighbours.
TEST(Text, Utf8AndRunsByFont) {
    EXPECT_EQ(DecodeUtf8("Nước→°水"), std::u32string(U"Nước→°水"));
    // 0xFF cannot start a UTF-8 sequence, so it alone is replaced and decoding goes on at "b". The
    // literal is split because "\xffb" would be read as one longer hex escape.
    EXPECT_EQ(DecodeUtf8("a\xff" "b"), std::u32string(U"a\uFFFDb"));
    // These are the first two of the three bytes of "水"; each yields its own U+FFFD.
    EXPECT_EQ(DecodeUtf8("\xe6\xb0"), std::u32string(U"\uFFFD\uFFFD")) << "a cut-off sequence, byte by byte";
    for (char32_t cp : {U'a', U'ớ', U'→', U'水', U'\U0001F525'}) EXPECT_EQ(DecodeUtf8(EncodeUtf8(cp))[0], cp);
    // "ớ" takes three bytes, so character 1 starts at byte 3. An index past the end, like 9 below,
    // gives the whole size, 3 + 1 + 3 = 7 bytes.
    EXPECT_EQ(Utf8Offset("ớa水", 1), 3u);
    EXPECT_EQ(Utf8Offset("ớa水", 9), std::string("ớa水").size());

    // -1 stands for a character that asks for no font of its own, so a space joins the run it
    // follows instead of starting a new one.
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
    ui::Screen::Current().width = 800;
    ui::Screen::Current().height = 600;
    auto* canvas = e.CreateObject("canvas");
    canvas->AddComponent<ui::RectTransform>();
    auto* panel = e.CreateObject("panel", &canvas->transform);
    Rect(e, panel, {0, 0, 400, 300});
    panel->AddComponent<ui::CanvasGroup>()->SetAlpha(0.5f);
    auto* view = e.CreateObject("view", &panel->transform);
    Rect(e, view, {10, 10, 200, 100});
    view->AddComponent<ui::ScrollView>();
    auto* item = e.CreateObject("item", &view->transform);
    // The item reaches from 50 to 350 inside a view only 100 high, so it overflows and depends on
    // the clip.
    Rect(e, item, {0, 50, 50, 300});
    auto* hidden = e.CreateObject("hidden", &canvas->transform);
    Rect(e, hidden, {0, 0, 10, 10});
    // This child is active itself and must drop out only because its parent is not.
    e.CreateObject("under hidden", &hidden->transform)->AddComponent<ui::RectTransform>();
    hidden->SetActive(false);
    auto* faded = e.CreateObject("faded", &canvas->transform);
    Rect(e, faded, {0, 0, 10, 10});
    faded->AddComponent<ui::CanvasGroup>()->SetAlpha(0);
    auto* last = e.CreateObject("last", &canvas->transform);
    Rect(e, last, {700, 500, 100, 100});

    auto list = WidgetDrawList(*canvas, 600);
    std::vector<std::string> names;
    for (auto& w : list) names.push_back(w.object->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"canvas", "panel", "view", "item", "last"}));
    // The checks below index up to list[4], so a shorter list has to end the test here.
    ASSERT_EQ(list.size(), 5u);
    // The view between panel and item has no CanvasGroup, so the 0.5 has to pass down through two
    // levels.
    EXPECT_FLOAT_EQ(list[3].alpha, 0.5f) << "the panel's alpha reaches its content";
    EXPECT_FALSE(list[2].clipped) << "the view itself is not clipped";
    EXPECT_TRUE(list[3].clipped);
    // The panel sits at the origin, so the view spans y 10 to 110, and its flipped top is 600 -
    // 110 = 490.
    EXPECT_EQ(list[3].clip, (ui::Rect{10, 490, 200, 100})) << "the view's rectangle, y down";
    EXPECT_EQ(list[4].rect, (ui::Rect{700, 0, 100, 100}));
    // The panel's 0.5 and the faded object's 0 must not carry over to a later sibling.
    EXPECT_FLOAT_EQ(list[4].alpha, 1);
}
