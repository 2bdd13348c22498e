// How the lab is drawn, without a window: the vessel's shape and liquid,
// particle paths, and the lab's drawables on a recording canvas.
#include "core/Mediator.h"
#include "engine/Accessibility.h"
#include "engine/Camera.h"
#include "engine/HeadlessRunner.h"
#include "engine/RecordingCanvas.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "lab/ContainerController.h"
#include "lab/ElementAvatar.h"
#include "lab/draw/CardPictures.h"
#include "lab/draw/LabDrawables.h"
#include "lab/draw/Particles.h"
#include "lab/draw/VesselShape.h"
#include "scenes/LabScene.h"
#include "support/ChemFixture.h"
#include "support/LabScene.h"
#include "support/ReactProbe.h"
#include "ui/LanguageController.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lab::draw;

// The liquid lies inside the glass whatever the fill, wave or turbulence:
// each column's floor under its surface, inside the walls, rising with fill.
TEST(Vessel, LiquidStaysInsideTheGlassAndRisesWithTheFill) {
    VesselShape s;
    // Starts below zero so that an empty vessel with a surface height of 0 passes the strict
    // comparison. The fills must stay in ascending order, since each height is compared with the
    // one before.
    float last = -1;
    for (float fill : {0.0f, 0.01f, 0.3f, 0.75f, 1.0f}) {
        float h = SurfaceHeight(s, fill);
        EXPECT_GT(h, last) << "fill " << fill;
        EXPECT_LE(h, s.height);
        last = h;
    }
    EXPECT_TRUE(LiquidPolygon(s, 0, {}).empty()) << "an empty vessel draws no liquid";
    // Zero covers calm liquid, and 5 is a large value to check that the wave stays bounded however
    // strong the turbulence is.
    for (float turbulence : {0.0f, 0.2f, 5.0f}) {
        LiquidWave wave{WaveAmplitude(s, turbulence, 2), 2, 1.3f};
        EXPECT_GT(wave.amplitude, 0) << "calm liquid still ripples";
        auto cols = LiquidColumns(s, 0.5f, wave, 24);
        ASSERT_EQ(cols.size(), 25u) << "the edges of 24 columns";
        for (const auto& c : cols) {
            // Equality is allowed because floor and surface may meet at a column's edge; the small
            // tolerance absorbs float rounding.
            EXPECT_LE(c.bottom, c.top + 1e-5f);
            EXPECT_GE(c.bottom, InnerFloor(s, c.x) - 1e-5f);
            // The wall is measured at the height of this column's own surface, as the glass need
            // not be equally wide all the way up. x is counted from the vessel's middle, hence the
            // absolute value.
            EXPECT_LE(std::abs(c.x), InnerHalfWidth(s, c.top) + 1e-4f) << "turbulence " << turbulence;
            EXPECT_LE(c.top, s.height);
        }
    }
    auto outline = VesselOutline(s);
    ASSERT_GE(outline.size(), 4u);
    // The outline is an open line from one side of the rim to the other, so its two ends mirror
    // each other at full height.
    EXPECT_NEAR(outline.front().x, -outline.back().x, 1e-5f) << "the glass is symmetric";
    EXPECT_NEAR(outline.front().y, s.height, 1e-5f);
}

TEST(Particles, EveryStyleSamplesInRange) {
    for (ParticleStyle kind : {ParticleStyle::Gas, ParticleStyle::Bubbles, ParticleStyle::Fire, ParticleStyle::Explosion,
                               ParticleStyle::Fireworks, ParticleStyle::Powder, ParticleStyle::Stream,
                               ParticleStyle::Splash, ParticleStyle::Sparkle}) {
        const int n = static_cast<int>(kind);
        // Sixty particles at three times each. With a lifetime of 1.5 s, the time 5.2 is more than
        // three lifetimes in, so life must stay within 0 to 1 long after the first one has ended.
        // ASSERT stops at the first bad sample instead of reporting hundreds.
        for (int i = 0; i < 60; ++i)
            for (double t : {0.0, 0.37, 5.2}) {
                ParticleSample p = SampleParticle(kind, i, t, 1.5f, 0.8f);
                ASSERT_GE(p.life, 0) << "style " << n;
                ASSERT_LE(p.life, 1) << "style " << n;
                ASSERT_GE(p.alpha, 0) << "style " << n;
                ASSERT_LE(p.alpha, 1) << "style " << n;
                ASSERT_GE(p.size, 0) << "style " << n;
                ASSERT_TRUE(std::isfinite(p.offset.x) && std::isfinite(p.offset.y)) << "style " << n;
            }
        EXPECT_LE(ParticlesToDraw(kind, 100000), 1000) << "a big burst stays cheap: style " << n;
        EXPECT_EQ(ParticlesToDraw(kind, 0), 0) << "style " << n;
    }
    // A zero lifetime is taken as one second, not a division by zero.
    EXPECT_TRUE(std::isfinite(SampleParticle(ParticleStyle::Gas, 3, 2.0, 0, 1).life));
}


namespace {

using engine::RecordingCanvas;

// The lab scene at 1280 x 720, drawn on a recording canvas.
class LabDrawing : public ::testing::Test {
protected:
    // The fixture is installed before the scene is loaded, and the three frames let the scene
    // settle before its parts are looked up. A failed ASSERT in SetUp keeps the test body from
    // running, so the tests use both pointers unchecked.
    void SetUp() override {
        fixture.Install();
        chemtest::LoadLabScene(e, 1280, 720);
        run.Frames(3);
        vessel = e.FindObjectOfType<VesselDrawable>();
        container = e.FindObjectOfType<lab::ContainerController>();
        ASSERT_NE(vessel, nullptr);
        ASSERT_NE(container, nullptr);
    }
    // Each call records one frame on a fresh canvas and advances no time, so counts from two calls
    // can be compared directly.
    RecordingCanvas Draw() {
        RecordingCanvas canvas(1280, 720);
        engine::DrawFrame(e, canvas);
        return canvas;
    }
    // The glass's outline on the screen.
    engine::Rect Glass() {
        engine::View view = engine::ViewOf(*engine::Camera::Main(), 1280, 720);
        VesselFrame f = vessel->Frame();
        std::vector<engine::Vec2> pts;
        for (auto p : VesselOutline(f.shape)) pts.push_back(f.Project(view, p));
        // A bare command is borrowed for its Bounds, so the glass is measured in the same way as
        // the drawn commands it is compared with.
        RecordingCanvas::Command c;
        c.points = pts;
        return c.Bounds();
    }

    // The order matters: the runner is built from the engine, so it must come after it.
    // Destruction goes the other way, runner first and fixture last.
    chemtest::ChemFixture fixture;
    engine::Engine e;
    engine::HeadlessRunner run{e, 1.0 / 60};
    VesselDrawable* vessel = nullptr;
    lab::ContainerController* container = nullptr;
};

// The slack is in pixels and applies to each side. With an outer span from 100 to 200, an inner
// one from 99 to 201 still passes, while one starting at 98 does not.
bool Inside(const engine::Rect& inner, const engine::Rect& outer, float slack = 1) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

// Quads of a clearly blue colour: the liquid the test pours.
std::vector<const RecordingCanvas::Command*> BlueQuads(const RecordingCanvas& canvas) {
    // Only the first corner's colour is tested. The poured liquid has blue 0.95 and red 0.1, a
    // lead of 0.85 that clears the 0.3 threshold, while greys and whites have a lead of 0. The
    // results point at the canvas's commands, so the canvas must outlive them.
    std::vector<const RecordingCanvas::Command*> out;
    for (auto* c : canvas.OfKind(RecordingCanvas::Kind::Quad))
        if (c->colors[0].b > c->colors[0].r + 0.3f && c->colors[0].a > 0.2f) out.push_back(c);
    return out;
}

} // namespace

// A shown liquid is drawn in its colour within the glass; a hidden one is not.
TEST_F(LabDrawing, TheLiquidIsDrawnInItsColourInsideTheGlass) {
    // The baseline: nothing else in the room counts as blue, so quads found later are the liquid.
    EXPECT_TRUE(BlueQuads(Draw()).empty());
    container->ShowLiquid();
    container->SetLiquidFill(0.5f);
    e.FindObjectsOfType<engine::LiquidRenderer>(true).at(0)->mainColor = {0.1f, 0.2f, 0.95f, 1};
    run.Frames(2);
    // Kept in a named variable because the quads found in it are used until the end of the loop.
    RecordingCanvas canvas = Draw();
    auto blue = BlueQuads(canvas);
    ASSERT_GT(blue.size(), 20u);
    const engine::Rect glass = Glass();
    for (auto* q : blue) EXPECT_TRUE(Inside(q->Bounds(), glass)) << q->Bounds().x << "," << q->Bounds().y;
    container->HideLiquid();
    // At 60 frames a second this is two seconds, time for the liquid to go even if it does not
    // vanish at once.
    run.Frames(120);
    EXPECT_TRUE(BlueQuads(Draw()).empty()) << "a hidden liquid is not drawn";
}

// The burner's flame burns, additively and below the glass, only while lit.
TEST_F(LabDrawing, TheBurnerFlameShowsOnlyWhileLit) {
    // Counts additive shapes that begin beneath the glass. Screen y grows downwards, and 2 pixels
    // of overlap are allowed: if the glass ends at y 500, a shape starting at 499 counts and one
    // starting at 498 does not.
    auto flames = [&] {
        int n = 0;
        const engine::Rect glass = Glass();
        RecordingCanvas canvas = Draw();
        for (auto* c : canvas.OfKind(RecordingCanvas::Kind::Shape))
            if (c->blend == engine::Blend::Additive && c->Bounds().y > glass.y + glass.height - 2) ++n;
        return n;
    };
    EXPECT_EQ(flames(), 0);
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kBurnerButtonName));
    run.Frames(2);
    EXPECT_GE(flames(), 2) << "an outer and an inner cone";
    // The same button puts the burner out again.
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kBurnerButtonName));
    run.Frames(2);
    EXPECT_EQ(flames(), 0);
}

// What is drawn follows the drawables the scene attached, not the objects'
// names: renaming every object changes nothing in the picture.
TEST_F(LabDrawing, RenamingObjectsChangesNothingDrawn) {
    container->ShowLiquid();
    container->SetLiquidFill(0.4f);
    auto* reactor = e.FindObjectOfType<chemistry::ReactController>();
    ASSERT_NE(reactor, nullptr);
    chemistry::ReactControllerProbe(reactor).StartBubble();
    chemistry::ReactControllerProbe(reactor).StartFire();
    chemistry::ReactControllerProbe(reactor).StartExplosive();
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kBurnerButtonName));
    run.Frames(10);
    RecordingCanvas before = Draw();
    int n = 0;
    for (auto* obj : e.Objects()) obj->SetName("object " + std::to_string(n++));
    RecordingCanvas after = Draw();
    ASSERT_EQ(before.commands.size(), after.commands.size());
    for (size_t i = 0; i < before.commands.size(); ++i) {
        EXPECT_EQ(before.commands[i].kind, after.commands[i].kind) << i;
        EXPECT_EQ(before.commands[i].Bounds(), after.commands[i].Bounds()) << i;
    }
    EXPECT_GT(before.OfKind(RecordingCanvas::Kind::SoftDot).size(), 30u) << "fire and explosion were drawn";
}

// The room is painted once and kept while nothing about it changes.
TEST_F(LabDrawing, TheRoomIsACachedLayer) {
    // One canvas is kept for all three frames, unlike in Draw, so the layer commands pile up, one
    // per frame. Time advances between them, which shows that passing frames alone do not cause a
    // repaint.
    RecordingCanvas canvas(1280, 720);
    for (int i = 0; i < 3; ++i) {
        engine::DrawFrame(e, canvas);
        run.Frames(1);
    }
    auto layers = canvas.OfKind(RecordingCanvas::Kind::Layer);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_TRUE(layers[0]->painted);
    EXPECT_FALSE(layers[1]->painted);
    EXPECT_FALSE(layers[2]->painted);
}

// A card's lump picture follows the sprite the card chose, in the card's
// colour and its panel's alpha, inside its rectangle.
TEST(CardPictures, LumpVariantColourAndPlace) {
    engine::Engine e;
    auto& screen = engine::ui::Screen::Current();
    // Set here so the result does not depend on the size an earlier test left on the shared
    // screen.
    screen.width = 800;
    screen.height = 600;
    auto* root = e.CreateObject("canvas");
    root->AddComponent<engine::ui::RectTransform>();
    root->AddComponent<engine::ui::CanvasGroup>()->SetAlpha(0.5f);
    auto* obj = e.CreateObject("picture", &root->transform);
    auto* rect = obj->AddComponent<engine::ui::RectTransform>();
    // Both anchors sit in the same corner, so the offsets are plain positions: a square from 100
    // to 200 on each axis.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->offsetMin = {100, 100};
    rect->offsetMax = {200, 200};
    auto* image = obj->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.9f, 0.1f, 0.1f, 1}; });
    auto* lump = obj->AddComponent<LumpPicture>([](LumpPicture& l) { l.variants = {"a", "b", "c", "powder"}; });
    auto shapes = [&] {
        RecordingCanvas canvas(800, 600);
        engine::DrawFrame(e, canvas);
        return canvas;
    };
    // The variant is the sprite's place in the list, and variant n draws n + 1 rocks: "b" is at
    // index 1 and gives two. A sprite that is not in the list falls back to variant 0.
    struct {
        std::string sprite;
        int variant;
        size_t rocks;
    } cases[] = {{"a", 0, 1}, {"b", 1, 2}, {"c", 2, 3}, {"unknown", 0, 1}};
    for (auto& c : cases) {
        image->sprite = c.sprite;
        EXPECT_EQ(lump->Variant(), c.variant) << c.sprite;
        RecordingCanvas canvas = shapes();
        size_t rocks = 0;
        for (auto* s : canvas.OfKind(RecordingCanvas::Kind::Shape)) {
            if (s->points.size() != 10) continue; // a rock's outline
            ++rocks;
            EXPECT_GT(s->colors[1].r, s->colors[1].g) << "in the card's red";
            // The image's own alpha is 1 and the parent group's is 0.5, and 1 x 0.5 = 0.5.
            EXPECT_NEAR(s->MaxAlpha(), 0.5f, 0.01f) << "faded with its panel";
            // The layout counts y from the bottom and the canvas from the top, so the upper edge
            // at 200 on a screen 600 high lands at 600 - 200 = 400.
            EXPECT_TRUE(Inside(s->Bounds(), {100, 400, 100, 100}));
        }
        EXPECT_EQ(rocks, c.rocks) << c.sprite;
    }
    image->sprite = "powder";
    EXPECT_EQ(lump->Variant(), 3);
}

// With less motion the explosion keeps its fireball and shock ring but
// lights no full-screen flash, and throws fewer sparks; the setting changes
// nothing else of the moment drawn.
TEST_F(LabDrawing, LessMotionDrawsTheExplosionWithoutItsFlash) {
    auto* reactor = e.FindObjectOfType<chemistry::ReactController>();
    ASSERT_NE(reactor, nullptr);
    chemistry::ReactControllerProbe(reactor).StartExplosive();
    run.Frames(2); // in the flash's tenth of a second
    auto measure = [&](bool calm) {
        engine::Accessibility::SetReducedMotion(calm);
        RecordingCanvas canvas = Draw();
        struct {
            int screenFills = 0, ringQuads = 0, dots = 0;
        } seen;
        for (auto& c : canvas.commands) {
            if (c.blend != engine::Blend::Additive) continue;
            const engine::Rect b = c.Bounds();
            if (c.kind == RecordingCanvas::Kind::Shape && b.width >= 1280 && b.height >= 720) ++seen.screenFills;
            if (c.kind == RecordingCanvas::Kind::Quad) ++seen.ringQuads;
            if (c.kind == RecordingCanvas::Kind::SoftDot) ++seen.dots;
        }
        return seen;
    };
    const auto full = measure(false);
    const auto calm = measure(true);
    engine::Accessibility::SetReducedMotion(false);
    EXPECT_EQ(full.screenFills, 1) << "the flash lights the room";
    EXPECT_EQ(calm.screenFills, 0) << "no flash with less motion";
    EXPECT_GE(calm.ringQuads, 64) << "the shock ring stays";
    EXPECT_EQ(calm.ringQuads, full.ringQuads);
    EXPECT_LT(calm.dots, full.dots - 20) << "fewer sparks";
    EXPECT_GT(calm.dots, 0);
}

// A long name reads at 1280 x 720: it wraps on its card rather than
// shrinking, in English and in Vietnamese, and at the largest text size it
// still draws no smaller than 12 pixels.
TEST(CardNames, ALongNameWrapsAndStaysReadable) {
    chemtest::ChemFixture f;
    f.Named(120, "HCl", {2}, "Hydrogen chloride (hydrochloric acid as solution)",
            "Hiđro clorua (axit clohiđric khi là dung dịch)", true);
    f.Install();
    engine::Engine e;
    chemtest::LoadLabScene(e, 1280, 720);
    engine::HeadlessRunner run(e, 1.0 / 60);
    run.Frames(3);
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kMenuButtonName));
    run.RunFor(0.5);
    for (int textSize : {100, 150}) {
        SCOPED_TRACE(textSize);
        engine::Accessibility::SetTextSize(textSize);
        RecordingCanvas canvas(1280, 720);
        engine::DrawFrame(e, canvas);
        auto names = canvas.Texts("hydrochloric");
        ASSERT_EQ(names.size(), 1u);
        EXPECT_GE(names[0]->size, 12) << names[0]->text;
        EXPECT_NE(names[0]->text.find("\r\n"), std::string::npos) << "on lines";
    }
    engine::Accessibility::SetTextSize(100);
}

namespace {

// The kept picture (a card's, a button's) that holds a text containing
// `needle`: the picture command and the calls after it one level deeper.
struct Shown {
    const RecordingCanvas::Command* picture = nullptr;
    std::vector<const RecordingCanvas::Command*> texts;
};
Shown PictureWith(const RecordingCanvas& canvas, const std::string& needle) {
    for (size_t i = 0; i < canvas.commands.size(); ++i) {
        const auto& c = canvas.commands[i];
        if (c.kind != RecordingCanvas::Kind::Picture) continue;
        Shown shown{&c, {}};
        bool found = false;
        for (size_t k = i + 1; k < canvas.commands.size() && canvas.commands[k].depth > c.depth; ++k)
            if (canvas.commands[k].kind == RecordingCanvas::Kind::Text) {
                shown.texts.push_back(&canvas.commands[k]);
                found = found || canvas.commands[k].text.find(needle) != std::string::npos;
            }
        if (found) return shown;
    }
    return {};
}

} // namespace

// The menu's cards and the lab's buttons are kept pictures: drawn again when
// what they show changes (the language, the screen's size, the focus) and
// shown from the kept copy otherwise, never stale.
TEST(KeptPictures, CardsAreDrawnAgainWhenTheirLanguageSizeOrFocusChanges) {
    chemtest::ChemFixture f;
    f.Named(120, "HCl", {2}, "Hydrogen chloride", "Hiđro clorua", true);
    f.Install();
    engine::Engine e;
    chemtest::LoadLabScene(e, 1280, 720);
    engine::HeadlessRunner run(e, 1.0 / 60);
    run.Frames(3);
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kMenuButtonName));
    run.RunFor(0.6); // the menu has faded in
    RecordingCanvas canvas(1280, 720);
    auto frame = [&] {
        run.Frames(1);
        canvas.Clear();
        canvas.Pictures().NextFrame();
        engine::DrawFrame(e, canvas);
    };
    // Drawn directly when new or changed, into its copy when asked for
    // again alike, from the copy after that for as long as it stays so.
    auto settles = [&](const std::string& needle) {
        for (bool painted : {true, false, false}) {
            frame();
            Shown card = PictureWith(canvas, needle);
            ASSERT_NE(card.picture, nullptr) << needle;
            EXPECT_EQ(card.picture->painted, painted) << needle;
        }
    };
    frame();
    ASSERT_NE(PictureWith(canvas, "Hydrogen chloride").picture, nullptr);
    EXPECT_TRUE(PictureWith(canvas, "Hydrogen chloride").picture->painted);
    settles("Hydrogen chloride");
    size_t kept = 0;
    for (auto* c : canvas.OfKind(RecordingCanvas::Kind::Picture)) kept += c->painted ? 0 : 1;
    EXPECT_GE(kept, 3u) << "the cards and buttons in view stay kept";

    ui::LanguageController::Instance()->ChangeLanguage("vi-VN");
    frame();
    Shown card = PictureWith(canvas, "Hiđro clorua");
    ASSERT_NE(card.picture, nullptr) << "the card reads in the new language";
    EXPECT_TRUE(card.picture->painted) << "drawn anew, not the English copy";
    EXPECT_EQ(PictureWith(canvas, "Hydrogen chloride").picture, nullptr);
    settles("Hiđro clorua");

    // The keyboard's focus on the card puts its ring in the picture.
    auto* avatar = e.FindObjectOfType<lab::ElementAvatar>();
    ASSERT_NE(avatar, nullptr);
    auto* keys = e.FindObjectOfType<engine::ui::KeyboardFocus>();
    ASSERT_NE(keys, nullptr);
    keys->SetFocus(&avatar->Owner());
    frame();
    card = PictureWith(canvas, "Hiđro clorua");
    ASSERT_NE(card.picture, nullptr);
    EXPECT_TRUE(card.picture->painted) << "focused, it is drawn with its ring";
    settles("Hiđro clorua");
    keys->SetFocus(nullptr);
    frame();
    EXPECT_TRUE(PictureWith(canvas, "Hiđro clorua").picture->painted) << "and again without it";

    settles("Hiđro clorua");
    auto& screen = engine::ui::Screen::Current();
    screen.width = 1920;
    screen.height = 1080;
    screen.safeArea = {0, 0, 1920, 1080};
    canvas.Resize(1920, 1080);
    run.Frames(2);
    frame();
    card = PictureWith(canvas, "Hiđro clorua");
    ASSERT_NE(card.picture, nullptr);
    EXPECT_TRUE(card.picture->painted) << "a bigger screen draws it bigger";
    settles("Hiđro clorua");
    screen.width = 1280;
    screen.height = 720;
    screen.safeArea = {0, 0, 1280, 720};
}
