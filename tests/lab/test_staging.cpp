// Effects that look like the chemistry: the lab scene with a small database
// whose reactions carry phenomenon rows, played through the menu as a player
// would, and drawn on a recording canvas.
#include "support/ChemFixture.h"
#include "support/LabScene.h"
#include "core/Mediator.h"
#include "engine/Camera.h"
#include "engine/HeadlessRunner.h"
#include "engine/RecordingCanvas.h"
#include "engine/ui/Widgets.h"
#include "lab/ContainerController.h"
#include "lab/ElementListController.h"
#include "lab/PhenomenaStage.h"
#include "lab/draw/LabDrawables.h"
#include "scenes/LabScene.h"
#include "support/ReactProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::RecordingCanvas;
using lab::draw::EffectDrawable;
using lab::draw::FlameSeat;
using lab::draw::HeapDrawable;

namespace {

// The states are 1 for solid, 2 for liquid and 3 for gas. The second line holds the phenomenon IDs
// that SetUp attaches to reactions; the glare and the smoke of a flame depend on which of them a
// reaction carries.
constexpr int S = 1, L = 2, G = 3;
constexpr int kGas = 1, kFire = 6, kSmoke = 9, kGlow = 12;

// Fixture that loads the whole lab scene on a small database and plays it by pressing menu cards.
// A press leads through the container and the reactor to the stage, which sets up the fire and gas
// effects; the tests read those settings or draw one effect on a recording canvas and inspect its
// commands. The database member comes before the engine, so it outlives the scene.
class Staging : public ::testing::Test {
protected:
    void SetUp() override {
        // Colours are written alpha first. MgO is F8 in each channel, not FF, so smoke that takes
        // the oxide's colour can be told from plain white.
        f.Colored(12, "Mg", {{S, "#FFC0C0C8"}});
        f.Colored(8, "O2", {{G, "#30FFFFFF"}});
        f.Colored(213, "MgO", {{S, "#FFF8F8F8"}});
        f.Colored(11, "Na", {{S, "#FFD0D0D8"}});
        f.Colored(367, "H2O", {{L, "#66A8D8F0"}});
        f.Colored(208, "NaOH", {{L, "#50F0F0F0"}});
        f.Colored(1, "H2", {{G, "#30FFFFFF"}});
        f.Colored(214, "CH4", {{G, "#30FFFFFF"}});
        f.Colored(207, "CO2", {{G, "#30FFFFFF"}});
        f.Colored(17, "Cl2", {{G, "#FFCCDD33"}});
        f.Colored(700, "AgCl", {{S, "#FFFFFFFF"}});
        f.Colored(701, "AgNO3", {{L, "#40FFFFFF"}});
        f.Colored(702, "NaCl", {{L, "#40FFFFFF"}});
        f.Colored(703, "NaNO3", {{L, "#40FFFFFF"}});
        // Reaction 1 carries fire, glow and smoke, reaction 2 gas and fire, reaction 3 fire alone,
        // and reaction 4 no row at all: its effect is the solid product.
        f.Reaction(1, {{12, S, 2}, {8, G}}, {{213, S, 2}});
        f.Phenomenon(1, kFire);
        f.Phenomenon(1, kGlow);
        f.Phenomenon(1, kSmoke);
        f.Reaction(2, {{11, S, 2}, {367, L, 2}}, {{208, L, 2}, {1, G}});
        f.Phenomenon(2, kGas);
        f.Phenomenon(2, kFire);
        f.Reaction(3, {{214, G}, {8, G, 2}}, {{207, G}, {367, L, 2}});
        f.Phenomenon(3, kFire);
        f.Reaction(4, {{701, L}, {702, L}}, {{700, S}, {703, L}});
        f.Install();
        // The database is installed before the scene is loaded, and a few frames pass before its
        // objects are looked up. The 1280 by 720 here must match View() and the canvases, or
        // projected points and drawn ones would not agree.
        chemtest::LoadLabScene(e, 1280, 720);
        run.Frames(3);
        stage = e.FindObjectOfType<lab::PhenomenaStage>();
        container = e.FindObjectOfType<lab::ContainerController>();
        reactor = e.FindObjectOfType<chemistry::ReactController>();
        menu = e.FindObjectOfType<lab::ElementListController>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // pointers without checking them again.
        ASSERT_TRUE(stage && container && reactor && menu);
        fire = stage->fire.Get();
        gas = stage->gas.Get();
        ASSERT_TRUE(fire && gas);
    }

    // Presses the menu's card of a substance in a state.
    void Press(const std::string& formula, int state) {
        // A formula can have several cards, one for each state, so both must match; the index of
        // the first match is what the menu's Press takes. Without a match the failure is recorded
        // and the test goes on.
        for (size_t i = 0; i < menu->elements.size(); ++i)
            if (menu->elements[i]->Symbol == formula && menu->elements[i]->CurrentState->ID == state) {
                menu->Press(i);
                return;
            }
        ADD_FAILURE() << "no card " << formula;
    }
    // The controller knows the substance and the drawable sits on the same object. Gives null
    // while there is no heap of that substance, so callers check it first.
    HeapDrawable* HeapOf(int elementID) {
        for (auto* p : e.FindObjectsOfType<lab::PowderController>())
            if (p->elementID == elementID) return p->Owner().GetComponent<HeapDrawable>();
        return nullptr;
    }
    engine::View View() { return engine::ViewOf(*engine::Camera::Main(), 1280, 720); }
    // What one drawable draws now.
    RecordingCanvas DrawOne(engine::Drawable& d) {
        // A new canvas for each call holds this drawable's commands and no others. The time is the
        // engine's, so two calls without a frame between them draw the same moment.
        RecordingCanvas canvas(1280, 720);
        engine::View view = View();
        engine::DrawContext context;
        context.time = e.Time();
        context.view = &view;
        d.Draw(canvas, context);
        return canvas;
    }
    // The canvas is thrown away; the call is made for what drawing does to the drawables that keep
    // track of their own age.
    void DrawAll() {
        RecordingCanvas canvas(1280, 720);
        engine::DrawFrame(e, canvas);
    }
    // Runs and draws every frame, as the window does: drawables that follow
    // their own age see each frame.
    void RunDrawn(double seconds) {
        // One drawing for each frame of 1/60 s, so RunDrawn(2) draws about 120 times. run.RunFor
        // passes the time without these drawings and is enough where just settings or levels are
        // read.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            run.Frame();
            DrawAll();
        }
    }
    // The glass on the screen, and the rim's height there.
    engine::Rect Glass() {
        // Projects the vessel's outline to the screen and lets a recorded command work out the box
        // around the points. Screen y grows downwards, so glass.y is the top and a larger share of
        // the height lies lower.
        auto* vessel = e.FindObjectOfType<lab::draw::VesselDrawable>();
        engine::View view = View();
        lab::draw::VesselFrame frame = vessel->Frame();
        std::vector<engine::Vec2> pts;
        for (auto p : lab::draw::VesselOutline(frame.shape)) pts.push_back(frame.Project(view, p));
        RecordingCanvas::Command c;
        c.points = pts;
        return c.Bounds();
    }

    chemtest::ChemFixture f;
    engine::Engine e;
    engine::HeadlessRunner run{e, 1.0 / 60};
    // Found in the loaded scene, which owns them; the fixture just points to them.
    lab::PhenomenaStage* stage = nullptr;
    lab::ContainerController* container = nullptr;
    chemistry::ReactController* reactor = nullptr;
    lab::ElementListController* menu = nullptr;
    EffectDrawable* fire = nullptr;
    EffectDrawable* gas = nullptr;
};

} // namespace

// Magnesium burns where it lies, too bright to look at, in white smoke of the
// oxide it makes.
TEST_F(Staging, MagnesiumBurnsOnItsHeapWithAWhiteGlareAndTheSmokeOfItsOxide) {
    Press("Mg", S);
    RunDrawn(2); // the heap has settled
    Press("O2", G);
    // The one second that an add waits and a little more, so the run has started and the stage has
    // seated the flame.
    RunDrawn(1.1);
    ASSERT_TRUE(reactor->fireEffect.Get()->IsEmitting());
    HeapDrawable* heap = HeapOf(12);
    ASSERT_NE(heap, nullptr);
    // Of Mg and O2 the solid is the fuel, so the flame sits on the magnesium's heap and not at the
    // mouth.
    EXPECT_EQ(fire->seat, FlameSeat::Heap);
    EXPECT_EQ(fire->seatHeap.Get(), heap);
    EXPECT_FLOAT_EQ(fire->glare, 1) << "a reaction that glows";
    EXPECT_EQ(fire->smoke, (engine::Color{0xF8 / 255.0f, 0xF8 / 255.0f, 0xF8 / 255.0f, 1})) << "the oxide's colour";
    EXPECT_FALSE(heap->darting) << "magnesium in a dry vessel lies still";
    // A reaction's own effect that asks to sit on what burns is seated there.
    auto* own = e.CreateObject("own effect")->AddComponent<EffectDrawable>([](EffectDrawable& d) {
        d.seat = FlameSeat::Heap;
    });
    run.Frame();
    EXPECT_EQ(own->seatHeap.Get(), heap);

    // Drawn at the heap once it has caught: the white core stands on the
    // heap, low in the glass.
    RunDrawn(1);
    engine::Vec3 seat;
    // FlamePoint fills in a world position and tells whether there is one. It is projected with
    // the same view as the drawing, so the two can be compared in pixels.
    ASSERT_TRUE(heap->FlamePoint(seat));
    RecordingCanvas canvas = DrawOne(*fire);
    engine::Projected p = engine::WorldToScreen(View(), seat);
    const engine::Rect glass = Glass();
    int white = 0;
    // Counts opaque dots that are almost pure white. The oxide's smoke is F8, or 248 / 255 =
    // 0.973, and stays below the 0.99 limit, so it is not mistaken for the core. Each dot that
    // counts must lie within a pixel of the flame point.
    for (auto* c : canvas.OfKind(RecordingCanvas::Kind::SoftDot))
        if (c->colors[0].r > 0.99f && c->colors[0].g > 0.99f && c->colors[0].b > 0.99f && c->colors[0].a > 0.5f) {
            ++white;
            EXPECT_NEAR(c->points[0].x, p.x, 1);
            EXPECT_NEAR(c->points[0].y, p.y, 1);
        }
    EXPECT_GE(white, 1) << "a white core";
    EXPECT_GT(p.y, glass.y + glass.height * 0.75f) << "low in the glass, where the heap is";
}

// Sodium on water: its heap floats and darts over the surface, and the flame
// goes with it.
TEST_F(Staging, SodiumDartsAboutTheWaterSurfaceAndTheFlameFollowsIt) {
    Press("Na", S);
    RunDrawn(2);
    Press("H2O", L);
    RunDrawn(1.1);
    HeapDrawable* heap = HeapOf(11);
    ASSERT_NE(heap, nullptr);
    // The same reading of the heap as for magnesium, but now there is water in the vessel.
    // Reaction 2 has no glow and no smoke row, hence no glare and a smoke colour with zero alpha.
    EXPECT_TRUE(heap->darting);
    EXPECT_EQ(fire->seat, FlameSeat::Heap);
    EXPECT_FLOAT_EQ(fire->glare, 0) << "sodium burns with an ordinary flame";
    EXPECT_EQ(fire->smoke.a, 0) << "no smoke row";

    auto* vessel = e.FindObjectOfType<lab::draw::VesselDrawable>();
    std::vector<float> xs;
    // Four samples a quarter of a second apart. The height must hold at each of them, while the
    // sideways movement is judged from the whole set.
    for (int i = 0; i < 4; ++i) {
        DrawAll();
        engine::Vec3 at;
        ASSERT_TRUE(heap->FlamePoint(at));
        lab::draw::VesselFrame frame = vessel->Frame();
        // Turns the liquid's top from the vessel's own units into world height: the base plus the
        // level times the vertical scale. The tolerance uses the same scale.
        const float surface = frame.base.y + frame.LiquidTop() * frame.scale.y;
        EXPECT_NEAR(at.y, surface, 0.1f * frame.scale.y) << "on the surface, not on the floor";
        xs.push_back(at.x);
        RunDrawn(0.25);
    }
    // Compares the leftmost and the rightmost sample, so the direction of the darting does not
    // matter.
    EXPECT_GT(*std::max_element(xs.begin(), xs.end()) - *std::min_element(xs.begin(), xs.end()), 0.05f)
        << "it moves about";
}

// A burning gas burns at the vessel's mouth.
TEST_F(Staging, AGasBurnsAtTheMouth) {
    Press("CH4", G);
    Press("O2", G);
    // Both inputs are gases, so there is no heap to burn on. The seat is chosen by the run and
    // needs no drawing, which is why RunFor is enough.
    run.RunFor(1.1);
    ASSERT_TRUE(reactor->fireEffect.Get()->IsEmitting());
    EXPECT_EQ(fire->seat, FlameSeat::Mouth);
    EXPECT_EQ(fire->glare, 0);
}

// Only the reactions that react are handed to the stage, once per run.
TEST_F(Staging, ThePhenomenaEventCarriesTheReactionsThatReact) {
    std::vector<std::vector<int>> seen;
    // Subscribed before the first press, so a run that raised the event for methane alone would be
    // seen as well. Each raising adds one entry, even for an empty list.
    reactor->OnPhenomena.Subscribe([&](const chemistry::ReactionList& list) {
        std::vector<int> ids;
        for (auto& r : list) ids.push_back(r->ID);
        seen.push_back(ids);
    });
    Press("CH4", G);
    Press("O2", G);
    run.RunFor(1.1);
    ASSERT_EQ(seen.size(), 1u) << "the second add's run; the first found nothing";
    // Oxygen is also an input of reaction 1, but there is no magnesium in the vessel, so just
    // reaction 3 is handed over.
    EXPECT_EQ(seen[0], std::vector<int>{3});
}

// Chlorine is heavier than air: it lies in the glass and runs down its outside;
// hydrogen does not.
TEST_F(Staging, AHeavyGasPoursOverTheRimAndALightOneDoesNot) {
    // Counts soft dots more than 4 pixels to the left or right of the glass and below the top 30 %
    // of its height. Gas that drifts about near the rim is left out, so what remains has run down
    // the side.
    auto outside = [&] {
        const engine::Rect glass = Glass();
        int n = 0;
        RecordingCanvas canvas = DrawOne(*gas);
        for (auto* c : canvas.OfKind(RecordingCanvas::Kind::SoftDot)) {
            const auto pt = c->points[0];
            if ((pt.x < glass.x - 4 || pt.x > glass.x + glass.width + 4) && pt.y > glass.y + glass.height * 0.3f) ++n;
        }
        return n;
    };
    Press("Cl2", G);
    run.RunFor(4);
    EXPECT_TRUE(gas->heavy);
    EXPECT_GT(outside(), 5) << "down the outside of the glass";
    // The chlorine has to go before the hydrogen comes. A coloured gas decides how the cloud
    // behaves, so with both in the vessel the hydrogen would sink along with it.
    container->Refresh();
    reactor->Refresh();
    run.RunFor(2);
    Press("H2", G);
    run.RunFor(4);
    EXPECT_FALSE(gas->heavy);
    EXPECT_EQ(outside(), 0);
}

// An explosion is a flash, a shock ring and sparks, over within a second and
// a half, with its sound.
TEST_F(Staging, AnExplosionIsAShortFlashAndRing) {
    auto* bang = reactor->explosionParticle.Get();
    auto* drawable = bang->Owner().GetComponent<EffectDrawable>();
    ASSERT_NE(drawable, nullptr);
    // Starts the explosion directly through the probe; no reaction in this database is needed for
    // it.
    chemistry::ReactControllerProbe(reactor).StartExplosive();
    EXPECT_TRUE(reactor->Sound()->explosion.Get()->IsPlaying());
    // Three frames in, while the flash is still on.
    run.RunFor(0.05);
    RecordingCanvas flash = DrawOne(*drawable);
    bool screenLit = false;
    for (auto* c : flash.OfKind(RecordingCanvas::Kind::Shape))
        screenLit |= c->blend == engine::Blend::Additive && c->Bounds().width >= 1279;
    EXPECT_TRUE(screenLit) << "the room lights up";
    // Now 0.25 s after the start: the emitter has already stopped, but the ring it gave off is
    // still drawn.
    run.RunFor(0.2);
    EXPECT_FALSE(bang->IsEmitting()) << "a burst stops by itself";
    EXPECT_FALSE(DrawOne(*drawable).OfKind(RecordingCanvas::Kind::Quad).empty()) << "the shock ring";
    // 1.75 s in all, past the second and a half that the explosion may last. By then the drawable
    // must issue no command of any kind, not just faint ones.
    run.RunFor(1.5);
    EXPECT_TRUE(DrawOne(*drawable).commands.empty()) << "nothing glows on";
}

// A precipitate settles as a layer across the floor, under the liquid.
TEST_F(Staging, APrecipitateSettlesAsALayerOnTheFloor) {
    Press("AgNO3", L);
    run.RunFor(0.5);
    Press("NaCl", L);
    // Covers the wait, the two-second show and the settling, with each frame drawn so that the
    // heap sees its own age grow.
    RunDrawn(8);
    HeapDrawable* heap = HeapOf(700);
    ASSERT_NE(heap, nullptr);
    DrawAll();
    engine::Rect glass = Glass();
    engine::Rect layer{};
    bool any = false;
    RecordingCanvas canvas = DrawOne(*heap);
    // Joins the boxes of the heap's quads into one. The first quad starts the box, since joining
    // with the empty rectangle would pull in the screen's corner at 0, 0.
    for (auto* c : canvas.OfKind(RecordingCanvas::Kind::Quad)) {
        engine::Rect b = c->Bounds();
        if (!any) layer = b;
        float x0 = std::min(layer.x, b.x), y0 = std::min(layer.y, b.y);
        float x1 = std::max(layer.x + layer.width, b.x + b.width), y1 = std::max(layer.y + layer.height, b.y + b.height);
        layer = {x0, y0, x1 - x0, y1 - y0};
        any = true;
    }
    ASSERT_TRUE(any);
    EXPECT_GT(layer.width, glass.width * 0.8f) << "across the floor";
    // The top edge of the layer lies in the lowest 15 % of the glass, and the bottom edge may pass
    // the glass by a pixel at most.
    EXPECT_GT(layer.y, glass.y + glass.height * 0.85f) << "at the bottom";
    EXPECT_LE(layer.y + layer.height, glass.y + glass.height + 1);
}

// The first liquid comes in its own colour (no white flash while the run
// waits), and each further liquid raises the level.
TEST_F(Staging, PouredLiquidKeepsItsColourAndRaisesTheLevel) {
    Press("H2O", L);
    // Less than the second the run waits, so the colour read here comes from the pouring and not
    // from a run.
    run.RunFor(0.85);
    ASSERT_TRUE(container->HasLiquid());
    const engine::Color poured = chemtest::Hex("#66A8D8F0");
    const engine::Color shown = container->GetLiquidColor();
    EXPECT_NEAR(shown.r, poured.r, 1e-4f) << "not the white the vessel was emptied with";
    EXPECT_NEAR(shown.g, poured.g, 1e-4f);
    EXPECT_NEAR(shown.b, poured.b, 1e-4f);
    // By now the first pour is complete. The level it reaches, LiquidUpperBound, is the base that
    // the table below counts from.
    run.RunFor(4);
    auto* liquid = container->liquidCtrl.Get();
    EXPECT_FLOAT_EQ(liquid->GetFill(), core::Utils::LiquidUpperBound);
    const float step = lab::ElementListController::kPourRise;
    // The rows build on each other in one vessel, so their order matters: fill is the level after
    // this pour and the ones before it.
    struct {
        const char* formula;
        int state;
        float fill;
    } pours[] = {
        {"AgNO3", L, core::Utils::LiquidUpperBound + step},
        {"O2", G, core::Utils::LiquidUpperBound + step}, // a gas raises nothing
        {"NaCl", L, core::Utils::LiquidUpperBound + 2 * step},
        {"NaOH", L, lab::ElementListController::kFullFill},
        {"NaNO3", L, lab::ElementListController::kFullFill}, // full: it stays
    };
    for (auto& p : pours) {
        Press(p.formula, p.state);
        // Long enough for the pour and for a reaction. AgNO3 and NaCl do react here, yet the level
        // stays at two steps: it follows the liquids poured, not the substances left.
        run.RunFor(5);
        EXPECT_NEAR(liquid->GetFill(), p.fill, 1e-4f) << p.formula;
    }
}

// What decides the staging, straight from the data.
TEST(PhenomenaStage, TheFuelIsTheMostCondensedInputAndHeavyGasesSink) {
    // Builds a reaction input by hand, with no database or scene. The state is set on the input,
    // not on the element, and that is where the expected state comes from.
    auto input = [](int id, const std::string& symbol, int state) {
        auto in = std::make_shared<core::ReactionInput>();
        in->Element = std::make_shared<core::Element>();
        in->Element->ID = id;
        in->Element->Symbol = symbol;
        in->State = std::make_shared<core::ElementStates>(state, "");
        return in;
    };
    // The order of the inputs must not decide between different states: Mg is found behind O2.
    // Between equals the first one wins, as with Na and S, and state 4 counts as more condensed
    // than a gas.
    struct Case {
        std::vector<std::pair<std::string, int>> inputs;
        std::string fuel;
        int state;
    } cases[] = {
        {{{"O2", G}, {"Mg", S}}, "Mg", S},
        {{{"C2H5OH", L}, {"O2", G}}, "C2H5OH", L},
        {{{"CH4", G}, {"O2", G}}, "CH4", G},
        {{{"Na", S}, {"S", S}}, "Na", S},
        {{{"C20H42", 4}, {"O2", G}}, "C20H42", 4},
    };
    for (auto& c : cases) {
        core::Reaction r;
        int id = 0;
        for (auto& [symbol, state] : c.inputs) r.Inputs.push_back(input(++id, symbol, state));
        // Fuel writes the state of the input it chose here. Starting from 0, which no case
        // expects, shows that it was really set.
        int state = 0;
        auto fuel = lab::PhenomenaStage::Fuel(r, state);
        ASSERT_NE(fuel, nullptr) << c.fuel;
        EXPECT_EQ(fuel->Symbol, c.fuel);
        EXPECT_EQ(state, c.state) << c.fuel;
    }
    core::Reaction none;
    int state = 0;
    // A reaction without inputs has no fuel, so the result is null and a caller has to check for
    // it.
    EXPECT_EQ(lab::PhenomenaStage::Fuel(none, state), nullptr);

    // A gas with its symbol, its current state and a colour for that state. The alpha in the
    // colour is what sets a coloured gas (FF) apart from a colourless one (30).
    auto gasOf = [](const std::string& symbol, const std::string& colour) {
        auto e = std::make_shared<core::Element>();
        e->Symbol = symbol;
        e->CurrentState = std::make_shared<core::ElementStates>(G, "");
        auto d = std::make_shared<core::ElementState_Detail>();
        d->StateID = G;
        d->Color = core::Utils::CreateColor(colour);
        e->AvaiableStateDetails.push_back(d);
        return e;
    };
    using lab::PhenomenaStage;
    // Chlorine, at about 71 g/mol, is far heavier than air at about 29.
    EXPECT_TRUE(PhenomenaStage::CloudSinks({gasOf("Cl2", "#FFCCDD33")}));
    EXPECT_TRUE(PhenomenaStage::CloudSinks({gasOf("NO2", "#FF993300"), gasOf("H2", "#30FFFFFF")}))
        << "the coloured gas makes the cloud";
    // Both are colourless and lighter than air, hydrogen at 2 and ammonia at 17 g/mol, so the
    // cloud rises. CO2 below is just as pale but weighs 44.
    EXPECT_FALSE(PhenomenaStage::CloudSinks({gasOf("H2", "#30FFFFFF"), gasOf("NH3", "#30FFFFFF")}));
    EXPECT_TRUE(PhenomenaStage::CloudSinks({gasOf("CO2", "#30FFFFFF")})) << "a colourless heavy gas, dry";
    // With no gas there is no cloud, and the answer is false.
    EXPECT_FALSE(PhenomenaStage::CloudSinks({}));
}
