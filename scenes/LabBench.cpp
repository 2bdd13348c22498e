#include "scenes/LabBench.h"

#include "account/GameManager.h"
#include "chemistry/ReactEquationText.h"
#include "engine/Templates.h"
#include "engine/Visuals.h"
#include "lab/Effects.h"
#include "lab/ElementAvatar.h"
#include "lab/PhaseVisuals.h"
#include "lab/PhenomenaStage.h"
#include "lab/draw/CardPictures.h"
#include "lab/draw/LabDrawables.h"
#include "scenes/CustomPhenomena.h"
#include "core/Tags.h"
#include "ui/LanguageController.h"
#include "ui/LanguageElement.h"
#include "ui/Pictures.h"
#include "ui/SafeArea.h"
#include "ui/UIOpenClose_Alpha.h"
#include "ui/WidgetBuilder.h"

namespace scenes {

namespace {

using engine::SceneObject;
using lab::draw::ParticleStyle;

// A card: the picture, the formula, the name on as many lines as it takes
// (up to four at its full size), the state.
constexpr float kCardHeight = 264;

// The colour is set twice, on the renderer's material and as the particles' start colour, so both
// agree. The initialisers here and below capture locals by reference, so they have to run inside
// the AddComponent call and must not be stored for later. A caller that wants the effect elsewhere
// moves its object through Owner() afterwards.
engine::ParticleEffect* Particles(engine::Engine& e, engine::Transform* parent, const char* name, engine::Color c,
                                  float rate, float lifetime) {
    auto* obj = e.CreateObject(name, parent);
    obj->AddComponent<engine::Renderer>([&](engine::Renderer& r) { r.material.color = c; });
    return obj->AddComponent<engine::ParticleEffect>([&](engine::ParticleEffect& p) {
        p.startColor = c;
        p.emissionRate = rate;
        p.lifetime = lifetime;
    });
}

// Particles drawn in a style of the lab's.
engine::ParticleEffect* Effect(engine::Engine& e, engine::Transform* parent, const char* name, engine::Color c,
                               float rate, float lifetime, ParticleStyle style,
                               int layer = lab::draw::DrawLayer::Effects) {
    auto* fx = Particles(e, parent, name, c, rate, lifetime);
    // The drawable goes on the same object as the particle effect. BuildLabBench relies on this
    // when it asks the fire's and the gas's owner for their EffectDrawable.
    fx->Owner().AddComponent<lab::draw::EffectDrawable>([&](lab::draw::EffectDrawable& d) {
        d.style = style;
        d.layer = layer;
    });
    return fx;
}

// A source holds one clip, so a separate object is made per sound. The clip is part of the
// object's name: "boiling" becomes "sound boiling".
engine::AudioSource* Sound(engine::Engine& e, engine::Transform* parent, const char* clip) {
    auto* obj = e.CreateObject(std::string("sound ") + clip, parent);
    return obj->AddComponent<engine::AudioSource>([&](engine::AudioSource& a) { a.clip = clip; });
}

// One equation: the equation itself (breaking at the arrow when it is wider
// than the panel), what is seen, and the names of its substances (shown on
// request). No text under 20 canvas units, so it reads at 1280 x 720.
engine::SceneObject* EquationLabel(engine::Engine& e, engine::Transform* parent) {
    // The root is a column of three children: the equation row, the line of what is seen and the
    // line of names. The row in turn holds three items, the inputs, the conditions and the
    // outputs, so a row that is too wide can break on either side of the arrow but not inside it.
    auto* root = e.CreateObject("Equation", parent);
    root->AddComponent<engine::ui::VerticalLayout>([](engine::ui::VerticalLayout& v) { v.spacing = 4; });
    root->AddComponent<engine::ui::RectSize>();
    auto* row = e.CreateObject("equation", &root->transform);
    row->AddComponent<engine::ui::HorizontalLayout>([](engine::ui::HorizontalLayout& h) {
        h.spacing = 8;
        h.wrap = true;
    });
    auto line = [&](const char* name, float size, engine::Color colour) {
        auto* t = e.CreateObject(name, &root->transform)->AddComponent<engine::ui::Text>([&](engine::ui::Text& x) {
            x.fontSize = size;
            x.color = colour;
            x.wrap = true;
        });
        return engine::Ref<engine::ui::Text>(t);
    };
    auto seen = line("seen", 20, {0.25f, 0.3f, 0.38f, 1});
    auto names = line("names", 20, {0.1f, 0.3f, 0.6f, 1});
    // The names start hidden, but the reference handed to ReactEquationText below still reaches
    // the text, so it can be filled and shown later.
    names->Owner().SetActive(false);
    auto label = [&](const char* name, const char* text, float size) {
        auto* t = e.CreateObject(name, &row->transform)->AddComponent<engine::ui::Text>([&](engine::ui::Text& x) {
            x.text = text;
            x.fontSize = size;
        });
        return engine::Ref<engine::ui::Text>(t);
    };
    auto inputs = label("inputs", "", 28);
    // The conditions are a small column of their own: temperature, arrow, light, in that order.
    // This puts the temperature above the arrow and the light below it while the row treats them
    // as a single item.
    auto conditions = e.CreateObject("conditions", &row->transform);
    conditions->AddComponent<engine::ui::VerticalLayout>();
    auto temperature = engine::Ref<engine::ui::Text>(
        e.CreateObject("temperature", &conditions->transform)->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
            t.fontSize = 20;
        }));
    auto arrow = engine::Ref<engine::ui::Text>(
        e.CreateObject("arrow", &conditions->transform)->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
            t.text = "⟶";
            t.fontSize = 28;
        }));
    auto light = engine::Ref<engine::ui::Text>(
        e.CreateObject("light", &conditions->transform)->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
            t.fontSize = 20;
        }));
    auto outputs = label("outputs", "", 28);
    root->AddComponent<engine::ui::Text>([](engine::ui::Text& t) { t.fontSize = 0; });
    // Passes on the seven texts created above, so the component fills existing labels and needs no
    // lookup by name. A text added to the layout has to be assigned here as well to be filled.
    root->AddComponent<chemistry::ReactEquationText>([&](chemistry::ReactEquationText& eq) {
        eq.inputsText = inputs;
        eq.arrowText = arrow;
        eq.outputText = outputs;
        eq.temperatureText = temperature;
        eq.lightText = light;
        eq.seenText = seen;
        eq.namesText = names;
    });
    return root;
}

// The heap of solid inside the vessel, raised slightly from its parent's origin. Unlike Powder, it
// hands its particle effect to the PowderController and does not set playOnAwake. The effect must
// therefore be created before the controller.
engine::SceneObject* Precipitate(engine::Engine& e, engine::Transform* parent) {
    auto* heap = e.CreateObject("Precipitate", parent);
    heap->transform.localPosition = {0, 0.05f, 0};
    heap->AddComponent<engine::Renderer>();
    auto* particles = heap->AddComponent<engine::ParticleEffect>([](engine::ParticleEffect& p) {
        p.emissionRate = 40;
        p.lifetime = 3;
    });
    heap->AddComponent<lab::PowderController>([&](lab::PowderController& pc) { pc.effect = particles; });
    heap->AddComponent<lab::draw::HeapDrawable>();
    return heap;
}

template <class P>
engine::Ref<engine::ui::Image> Picture(engine::Engine& e, engine::Transform* parent, const char* name,
                                       const char* sprite, std::function<void(P&)> init = {}) {
    auto* obj = Widget(e, name, parent, {0.18f, 0.53f}, {0.82f, 0.97f});
    obj->AddComponent<P>(std::move(init));
    return obj->AddComponent<engine::ui::Image>([&](engine::ui::Image& i) { i.sprite = sprite; });
}

// What a card shows: its formula, name and state labels and its four state
// pictures, made when the card first shows (or is asked for them): a wide
// search lists hundreds of cards, of which a few rows are in sight.
void CardContents(engine::SceneObject& card) {
    auto* avatar = card.GetComponent<lab::ElementAvatar>();
    if (!avatar) return;
    engine::Engine& e = card.GetEngine();
    const std::vector<std::string>& lumps = avatar->solid_sprites;
    auto outer = Picture<lab::draw::FlaskPicture>(e, &card.transform, "flask", "flask-outline");
    auto inside = Picture<lab::draw::FlaskPicture>(e, &card.transform, "flask liquid", "flask-liquid",
                                                   [](lab::draw::FlaskPicture& f) { f.liquid = true; });
    auto lump = Picture<lab::draw::LumpPicture>(e, &card.transform, "lump", "lump-0",
                                                [&](lab::draw::LumpPicture& l) { l.variants = lumps; });
    auto cloud = Picture<lab::draw::CloudPicture>(e, &card.transform, "cloud", "cloud");
    auto* nameObj = Widget(e, "formula", &card.transform, {0, 0.38f}, {1, 0.53f});
    auto* label = nameObj->AddComponent<engine::ui::Text>([](engine::ui::Text& t) { t.fontSize = 26; });
    // The name and the state under the formula. A long name wraps at its
    // spaces rather than shrinking ("Hydrogen chloride (hydrochloric acid as
    // solution)" reads on three lines at full size).
    auto* substance = Widget(e, "name", &card.transform, {0, 0.085f}, {1, 0.39f})
                          ->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
                              t.fontSize = 15;
                              t.color = {0.15f, 0.18f, 0.25f, 1};
                              t.wrap = true;
                          });
    auto* state = Widget(e, "state", &card.transform, {0, 0}, {1, 0.095f})
                      ->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
                          t.fontSize = 14;
                          t.color = {0.35f, 0.4f, 0.5f, 1};
                      });
    avatar->elementName = label;
    avatar->substanceName = substance;
    avatar->stateName = state;
    avatar->liquid_outerImage = outer;
    avatar->liquid_insideImage = inside;
    avatar->solid_image = lump;
    avatar->air_image = cloud;
    avatar->ContentsMade();
}

// A card: its face, its substance and its button, with what it shows to come.
engine::SceneObject* Card(engine::Engine& e, engine::Transform* parent) {
    auto* card = Widget(e, "ElementCard", parent, {0, 0}, {0, 0});
    card->GetComponent<engine::ui::RectTransform>()->offsetMax = {150, kCardHeight};
    card->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.95f, 0.96f, 0.98f, 1}; });
    card->AddComponent<lab::draw::CardPicture>();
    static const std::vector<std::string> kLumps = {"lump-0", "lump-1", "lump-2", "lump-3"};
    auto* avatar = card->AddComponent<lab::ElementAvatar>([](lab::ElementAvatar& a) { a.solid_sprites = kLumps; });
    engine::Ref<lab::ElementAvatar> ref(avatar);
    card->AddComponent<engine::ui::Button>()->onClick.Subscribe(avatar, [ref] {
        if (auto* a = ref.Get()) a->Click();
    });
    card->AddComponent<engine::ui::MadeWhenShown>([](engine::ui::MadeWhenShown& m) { m.make = CardContents; });
    return card;
}

// The powder being poured in. Its particles start by themselves as soon as the object wakes, and
// the drawable is told that the heap comes from above.
engine::SceneObject* Powder(engine::Engine& e, engine::Transform* parent) {
    auto* heap = e.CreateObject("Powder", parent);
    heap->AddComponent<engine::Renderer>();
    heap->AddComponent<engine::ParticleEffect>([](engine::ParticleEffect& p) {
        p.emissionRate = 60;
        p.lifetime = 2;
        p.playOnAwake = true;
    });
    heap->AddComponent<lab::PowderController>();
    heap->AddComponent<lab::draw::HeapDrawable>([](lab::draw::HeapDrawable& d) { d.fromAbove = true; });
    return heap;
}

// The vessel, wired first and woken once complete.
SceneObject* BuildVessel(engine::Engine& e) {
    auto* vessel = e.CreateObject("Beaker");
    vessel->tag = core::Tags::BottomContainer;
    vessel->SetActive(false); // wired first, woken once complete
    return vessel;
}

// The glass with the liquid inside it, the room behind the bench, and the gas
// cloud above the liquid.
struct Glass {
    lab::VS_LiquidRendererController* liquid = nullptr;
    lab::VS_AirController* gas = nullptr;
    engine::ParticleEffect* gasParticles = nullptr;
};

Glass BuildGlass(engine::Engine& e, SceneObject* vessel) {
    Glass g;
    auto* liquidObj = e.CreateObject("Liquid", &vessel->transform);
    auto* liquidRenderer = liquidObj->AddComponent<engine::LiquidRenderer>();
    g.liquid = liquidObj->AddComponent<lab::VS_LiquidRendererController>();
    auto* glass = vessel->AddComponent<lab::draw::VesselDrawable>(
        [&](lab::draw::VesselDrawable& d) { d.liquid = liquidRenderer; });
    vessel->AddComponent<lab::draw::VesselFrontDrawable>([&](lab::draw::VesselFrontDrawable& d) { d.vessel = glass; });
    e.CreateObject("Backdrop")->AddComponent<lab::draw::BackdropDrawable>(
        [&](lab::draw::BackdropDrawable& d) { d.vessel = glass; });
    g.gasParticles = Effect(e, &vessel->transform, "Gas", engine::Color::White(), 25, 3, ParticleStyle::Gas);
    g.gasParticles->Owner().transform.localPosition = {0, 0.7f, 0}; // fills the top of the glass, then spills over
    g.gas = g.gasParticles->Owner().AddComponent<lab::VS_AirController>(
        [&](lab::VS_AirController& a) { a.effect = g.gasParticles; });
    return g;
}

// Effects the reaction engine plays, the burner's flame and the lamp.
struct ReactionEffects {
    engine::ParticleEffect* explosion = nullptr;
    engine::ParticleEffect* fireworks = nullptr;
    engine::ParticleEffect* bubbles = nullptr;
    engine::ParticleEffect* fire = nullptr;
};

ReactionEffects BuildEffects(engine::Engine& e, SceneObject* vessel, LabBench& bench) {
    ReactionEffects fx;
    fx.explosion = Effect(e, &vessel->transform, "Explosion", {1, 0.6f, 0.2f, 1}, 400, 0.6f, ParticleStyle::Explosion);
    fx.explosion->duration = 0.15f; // a bang, not a glow: it stops by itself
    fx.fireworks = Effect(e, &vessel->transform, "Fireworks", {1, 0.9f, 0.4f, 1}, 150, 1.2f, ParticleStyle::Fireworks);
    fx.bubbles = Effect(e, &vessel->transform, "Bubbles", {1, 1, 1, 0.6f}, 40, 1.0f, ParticleStyle::Bubbles,
                        lab::draw::DrawLayer::Bubbles);
    fx.fire = Effect(e, &vessel->transform, "Fire", {1, 0.5f, 0.1f, 1}, 80, 0.8f, ParticleStyle::Fire);
    fx.fire->Owner().transform.localPosition = {0, 0.9f, 0};
    // The burner's flame is drawn as the burner's own, not as particles.
    bench.burnerFlame = Particles(e, &vessel->transform, "Burner flame", {0.3f, 0.5f, 1, 0.8f}, 30, 0.3f);
    bench.burnerFlame->Owner().transform.localPosition = {0, -0.15f, 0};
    bench.burnerFlame->Owner().AddComponent<lab::draw::BurnerDrawable>(
        [&](lab::draw::BurnerDrawable& d) { d.flame = bench.burnerFlame; });
    bench.lamp = vessel->AddComponent<lab::draw::LampDrawable>();
    return fx;
}

// The reaction engine, its sounds and the vessel's controller on the vessel,
// with the contents label; each effect where its substance is.
void BuildReactor(engine::Engine& e, SceneObject* vessel, const Glass& glass, const ReactionEffects& fx,
                  LabBench& bench) {
    auto* breaking = Sound(e, &vessel->transform, "glass-break");
    auto* bang = Sound(e, &vessel->transform, "explosion");
    auto* boil = Sound(e, &vessel->transform, "boiling");
    auto* flame = Sound(e, &vessel->transform, "fire");

    auto* label = e.CreateObject("Contents", &vessel->transform)->AddComponent<engine::ui::Text>();
    bench.contents = label;

    bench.sound = vessel->AddComponent<chemistry::ReactionSoundController>([&](chemistry::ReactionSoundController& s) {
        s.glassBreak = breaking;
        s.explosion = bang;
        s.boiling = boil;
        s.fire = flame;
    });
    bench.reactor = vessel->AddComponent<chemistry::ReactController>([&](chemistry::ReactController& r) {
        r.explosionParticle = fx.explosion;
        r.explosionWithFireworkEffect = fx.fireworks;
        r.bubbleEffect = fx.bubbles;
        r.fireEffect = fx.fire;
    });
    bench.container = vessel->AddComponent<lab::ContainerController>([&](lab::ContainerController& c) {
        c.gasCtrl = glass.gas;
        c.liquidCtrl = glass.liquid;
        c.precipitateEffect.path = kPrecipitateTemplate;
        c.elementsText = label;
    });
    // Each effect where its substance is: the flame on what burns, a heavy gas over the rim.
    vessel->AddComponent<lab::PhenomenaStage>([&](lab::PhenomenaStage& st) {
        st.fire = fx.fire->Owner().GetComponent<lab::draw::EffectDrawable>();
        st.gas = glass.gasParticles->Owner().GetComponent<lab::draw::EffectDrawable>();
    });
}

chemistry::CurrentReactionUI* BuildEquationPanel(engine::Engine& e) {
    auto* panel = e.CreateObject("Equations");
    panel->AddComponent<engine::ui::VerticalLayout>([](engine::ui::VerticalLayout& v) { v.spacing = 6; });
    panel->AddComponent<engine::ui::RectSize>();
    return panel->AddComponent<chemistry::CurrentReactionUI>(
        [](chemistry::CurrentReactionUI& p) { p.labelTemplate.path = kEquationLabelTemplate; });
}

// The pouring stream above the vessel.
engine::ParticleEffect* BuildPouringStream(engine::Engine& e, SceneObject* vessel) {
    auto* streamObj = e.CreateObject("Pouring stream", &vessel->transform);
    streamObj->transform.localPosition = {0.3f, 1.6f, 0};
    auto* mainStream =
        Effect(e, &streamObj->transform, "main stream", engine::Color::White(), 90, 0.7f, ParticleStyle::Stream);
    auto* subStream =
        Effect(e, &streamObj->transform, "sub stream", engine::Color::White(), 40, 0.5f, ParticleStyle::Stream);
    auto* splash = Effect(e, &streamObj->transform, "splash", engine::Color::White(), 30, 0.4f, ParticleStyle::Splash);
    auto* stream = streamObj->AddComponent<engine::ParticleEffect>([](engine::ParticleEffect& p) { p.emissionRate = 0; });
    streamObj->AddComponent<lab::draw::StreamDrawable>([&](lab::draw::StreamDrawable& d) { d.mainStream = mainStream; });
    streamObj->AddComponent<lab::Effect_LiquidPouring>([&](lab::Effect_LiquidPouring& l) {
        l.mainStream = mainStream;
        l.subStream = subStream;
        l.splash = splash;
    });
    return stream;
}

// The canvas with the keyboard's focus, and the screen's safe area on it:
// everything the player touches stays inside it (clear of a notch or
// rounded corners).
SceneObject* BuildCanvas(engine::Engine& e, LabBench& bench) {
    auto* canvas = Widget(e, "Canvas", nullptr, {0, 0}, {1, 1});
    bench.keys = canvas->AddComponent<engine::ui::KeyboardFocus>();
    canvas->AddComponent<engine::ui::CanvasScaler>([](engine::ui::CanvasScaler& c) {
        // Half way between width and height: a 1280 x 720 screen draws the
        // canvas at its own size whichever way it is held.
        c.referenceResolution = {1280, 720};
        c.matchWidthOrHeight = 0.5f;
    });
    auto* safe = Widget(e, kSafeAreaName, &canvas->transform, {0, 0}, {1, 1});
    safe->AddComponent<ui::SafeArea>();
    return safe;
}

// The substance menu's panel, which fades in and out, and the button that
// opens it.
struct MenuPanel {
    SceneObject* panel = nullptr;
    engine::ui::Button* opener = nullptr;
    ui::UIOpenClose_Alpha* fader = nullptr;
};

MenuPanel BuildMenuPanel(engine::Engine& e, SceneObject* safe) {
    MenuPanel m;
    auto* opener = Widget(e, kMenuButtonName, &safe->transform, {0.02f, 0.85f}, {0.12f, 0.97f});
    opener->AddComponent<engine::ui::Image>();
    opener->AddComponent<ui::GlassButtonPicture>([](ui::GlassButtonPicture& p) { p.menuBars = true; });
    m.opener = opener->AddComponent<engine::ui::Button>();

    m.panel = Widget(e, "Substance menu", &safe->transform, {kMenuLeft, 0.05f}, {0.98f, 0.95f});
    m.panel->SetActive(false);
    m.panel->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.12f, 0.14f, 0.2f, 0.92f}; });
    m.panel->AddComponent<engine::ui::CanvasGroup>()->SetAlpha(0);
    m.fader = m.panel->AddComponent<ui::UIOpenClose_Alpha>([](ui::UIOpenClose_Alpha& f) { f.fadeTime = 0.25f; });
    engine::Ref<ui::UIOpenClose_Alpha> faderRef(m.fader);
    m.opener->onClick.Subscribe(m.fader, [faderRef] {
        if (auto* f = faderRef.Get()) f->Toggle();
    });
    return m;
}

// A clear control at the end of the search field, while it holds text.
void AddClearControl(engine::Engine& e, engine::ui::TextField* field, engine::ui::KeyboardFocus* keys) {
    engine::Ref<engine::ui::TextField> fieldRef(field);
    engine::Ref<engine::ui::KeyboardFocus> keysRef(keys);
    auto* clear = ui::LabelledButton(e, kClearSearchName, &field->Owner().transform, {0.86f, 0.12f}, {0.985f, 0.88f},
                                     "×", {0.55f, 0.58f, 0.65f, 1}, 30);
    // The pointer's way; the keys have Ctrl+A and Backspace, and Enter goes on to the cards.
    clear->takesFocus = false;
    clear->Owner().SetActive(false);
    engine::Ref<engine::SceneObject> clearRef(&clear->Owner());
    field->onValueChanged.Subscribe(&clear->Owner(), [clearRef](const std::string& text) {
        if (auto* c = clearRef.Get()) c->SetActive(!text.empty());
    });
    clear->onClick.Subscribe(field, [fieldRef, keysRef] {
        auto* search = fieldRef.Get();
        if (!search) return;
        search->SetText("");
        if (auto* k = keysRef.Get())
            k->SetFocus(&search->Owner());
        else
            search->ActivateInputField();
    });
}

// The menu's search field, with what to type greyed while it is empty and a
// clear control at its end while it holds text.
engine::ui::TextField* BuildSearchField(engine::Engine& e, const MenuPanel& menu, engine::ui::KeyboardFocus* keys) {
    auto* fieldObj = Widget(e, kSearchFieldName, &menu.panel->transform, {0.04f, 0.88f}, {0.96f, 0.97f});
    fieldObj->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = engine::Color::White(); });
    auto* fieldLabel = fieldObj->AddComponent<engine::ui::Text>([](engine::ui::Text& t) { t.fontSize = 28; });
    auto* field = fieldObj->AddComponent<engine::ui::TextField>([&](engine::ui::TextField& f) { f.textComponent = fieldLabel; });
    // What to type, greyed, while the field is empty.
    auto* fieldHint = Widget(e, "hint", &fieldObj->transform, {0, 0}, {1, 1})
                          ->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
                              t.fontSize = 24;
                              t.color = {0.55f, 0.58f, 0.65f, 1};
                          });
    ui::Localise(*fieldHint, "lab_search_hint", "Formula or name");
    engine::Ref<engine::ui::Text> fieldHintRef(fieldHint);
    field->onValueChanged.Subscribe(fieldHint, [fieldHintRef](const std::string& text) {
        if (auto* h = fieldHintRef.Get()) h->Owner().SetActive(text.empty());
    });
    // Opening the menu puts the keyboard in the search field: a player with a
    // keyboard types the formula straight away.
    // The focus goes there too, so Enter moves on to the cards.
    engine::Ref<ui::UIOpenClose_Alpha> faderRef(menu.fader);
    engine::Ref<engine::ui::TextField> fieldRef(field);
    engine::Ref<engine::ui::KeyboardFocus> keysRef(keys);
    // The last search stays in the field, selected: typing starts a new one.
    menu.opener->onClick.Subscribe(field, [faderRef, fieldRef, keysRef] {
        auto* f = faderRef.Get();
        auto* search = fieldRef.Get();
        if (!f || !f->show || !search) return;
        if (auto* k = keysRef.Get())
            k->SetFocus(&search->Owner());
        else
            search->ActivateInputField();
        search->SelectAll();
    });
    AddClearControl(e, field, keys);
    return field;
}

// What a search by name found, between the field and the cards, over the
// scrolling grid of cards.
struct CardGrid {
    engine::ui::Text* note = nullptr;
    engine::ui::ScrollView* scroll = nullptr;
    SceneObject* content = nullptr;
};

CardGrid BuildCardGrid(engine::Engine& e, SceneObject* menuPanel) {
    CardGrid g;
    g.note = Widget(e, kSearchNoteName, &menuPanel->transform, {0.04f, 0.8f}, {0.96f, 0.87f})
                 ->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
                     t.fontSize = 24;
                     t.color = {0.85f, 0.9f, 1, 1};
                 });
    g.note->Owner().SetActive(false);
    auto* scrollObj = Widget(e, "Cards", &menuPanel->transform, {0.02f, 0.02f}, {0.98f, 0.8f});
    g.content = Widget(e, "Card grid", &scrollObj->transform, {0, 0}, {1, 1});
    g.content->AddComponent<engine::ui::GridLayout>([](engine::ui::GridLayout& grid) {
        grid.cellSize = {150, kCardHeight};
        grid.padding = 8;
    });
    g.scroll =
        scrollObj->AddComponent<engine::ui::ScrollView>([&](engine::ui::ScrollView& v) { v.content = g.content; });
    return g;
}

// The menu's controller on its panel; the field's change runs the typing
// aid, then the search.
lab::ElementListController* BuildMenuController(const MenuPanel& menu, engine::ui::TextField* field,
                                                const CardGrid& grid, lab::ContainerController* container,
                                                engine::ParticleEffect* stream) {
    auto* controller = menu.panel->AddComponent<lab::ElementListController>([&](lab::ElementListController& m) {
        m.mainContainer = container;
        m.itemContainer = grid.content;
        m.avatarTemplate.path = kCardTemplate;
        m.scrollRect = grid.scroll;
        m.searchText = field;
        m.searchNote = grid.note;
        m.powderPourEffect.path = kPowderTemplate;
        m.liquidPouring = stream;
    });
    engine::Ref<lab::ElementListController> menuRef(controller);
    field->onValueChanged.Subscribe(controller, [menuRef](const std::string& text) {
        if (auto* m = menuRef.Get()) {
            m->ProcessSearchInput(text);
            m->Search(text);
        }
    });
    return controller;
}

} // namespace

// Links each template path to the function that builds it. This has to happen before a controller
// creates something from its template path, and BuildLabBench therefore calls it first. A new
// template needs its path registered here.
void RegisterLabTemplates() {
    engine::Templates::Register(kCardTemplate, Card);
    engine::Templates::Register(kPowderTemplate, Powder);
    engine::Templates::Register(kPrecipitateTemplate, Precipitate);
    engine::Templates::Register(kEquationLabelTemplate, EquationLabel);
    RegisterCustomPhenomena();
}

LabBench BuildLabBench(engine::Engine& e) {
    RegisterLabTemplates();
    // The menu reads the player's opened substances from the game manager.
    account::GameManager::ProvideOpenedSubstances();
    LabBench bench;
    bench.vessel = BuildVessel(e);
    const Glass glass = BuildGlass(e, bench.vessel);
    const ReactionEffects effects = BuildEffects(e, bench.vessel, bench);
    BuildReactor(e, bench.vessel, glass, effects, bench);
    bench.equations = BuildEquationPanel(e);
    auto* stream = BuildPouringStream(e, bench.vessel);
    bench.vessel->SetActive(true);

    // The substance menu: a fading panel with a search field over a grid of cards.
    auto* safe = BuildCanvas(e, bench);
    const MenuPanel menu = BuildMenuPanel(e, safe);
    bench.menuPanel = menu.panel;
    bench.search = BuildSearchField(e, menu, bench.keys);
    const CardGrid grid = BuildCardGrid(e, menu.panel);
    bench.scroll = grid.scroll;
    bench.cards = grid.content;
    bench.menu = BuildMenuController(menu, bench.search, grid, bench.container, stream);
    menu.panel->SetActive(true);
    return bench;
}

// Each argument may be null and is then skipped, so a caller without an equation panel can still
// empty the vessel.
void EmptyVessel(chemistry::ReactController* reactor, lab::ContainerController* vessel,
                 chemistry::CurrentReactionUI* equations) {
    if (reactor) reactor->Refresh();
    if (equations) equations->ClearAll(); // an empty vessel has no reactions to show
    if (vessel) vessel->Refresh();            // which stops the gas cloud at once
}

// Returns the button of the first matching card, or null when there is none. A stateID of 0
// accepts whatever state the card is in, and a null grid accepts cards under any parent.
engine::ui::Button* FindCardButton(engine::Engine& engine, const std::string& formula, int stateID,
                                   const engine::SceneObject* grid) {
    // The formula may be written in English while the cards read Vietnamese.
    auto* language = ui::LanguageController::Existing();
    // Without a language controller both spellings are the same. With one, a card matches on
    // either the formula as given or its translation, so callers need not know the language on
    // display.
    const std::string shown = language ? language->TranslateSymbol(formula) : formula;
    for (auto* card : engine.FindObjectsOfType<lab::ElementAvatar>()) {
        // A card already marked for destruction can still turn up in the search, and one without
        // an element has no formula to compare. Both are passed over.
        if (card->Owner().IsDestroying() || !card->element) continue;
        if (card->element->Symbol != formula && card->element->Symbol != shown) continue;
        if (grid && card->Owner().transform.Parent() != &grid->transform) continue;
        // Example: with stateID 2, a card in state 1 and a card with no current state are both
        // skipped. With stateID 0 the test is not made at all.
        if (stateID && (!card->element->CurrentState || card->element->CurrentState->ID != stateID)) continue;
        // A matching card that has no button does not end the search; the loop goes on to the next
        // one.
        if (auto* button = card->Owner().GetComponent<engine::ui::Button>()) return button;
    }
    return nullptr;
}

} // namespace scenes
