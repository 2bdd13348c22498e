#include "scenes/LabBench.h"

#include "chemistry/ReactEquationText.h"
#include "engine/Templates.h"
#include "engine/Visuals.h"
#include "lab/PhaseVisuals.h"
#include "scenes/CustomPhenomena.h"

namespace scenes {

namespace {

engine::ParticleEffect* Effect(engine::Engine& e, engine::Transform* parent, const char* name, engine::Color c,
                               float rate, float lifetime) {
    auto* obj = e.CreateObject(name, parent);
    obj->AddComponent<engine::Renderer>([&](engine::Renderer& r) { r.material.color = c; });
    return obj->AddComponent<engine::ParticleEffect>([&](engine::ParticleEffect& p) {
        p.startColor = c;
        p.emissionRate = rate;
        p.lifetime = lifetime;
    });
}

engine::AudioSource* Sound(engine::Engine& e, engine::Transform* parent, const char* clip) {
    auto* obj = e.CreateObject(std::string("sound ") + clip, parent);
    return obj->AddComponent<engine::AudioSource>([&](engine::AudioSource& a) { a.clip = clip; });
}

engine::SceneObject* EquationLabel(engine::Engine& e, engine::Transform* parent) {
    auto* row = e.CreateObject("Equation", parent);
    row->AddComponent<engine::ui::HorizontalLayout>([](engine::ui::HorizontalLayout& h) { h.spacing = 8; });
    row->AddComponent<engine::ui::RectSize>();
    auto label = [&](const char* name, const char* text, float size) {
        auto* t = e.CreateObject(name, &row->transform)->AddComponent<engine::ui::Text>([&](engine::ui::Text& x) {
            x.text = text;
            x.fontSize = size;
        });
        return engine::Ref<engine::ui::Text>(t);
    };
    auto inputs = label("inputs", "", 28);
    auto conditions = e.CreateObject("conditions", &row->transform);
    conditions->AddComponent<engine::ui::VerticalLayout>();
    auto temperature = engine::Ref<engine::ui::Text>(
        e.CreateObject("temperature", &conditions->transform)->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
            t.fontSize = 18;
        }));
    auto arrow = engine::Ref<engine::ui::Text>(
        e.CreateObject("arrow", &conditions->transform)->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
            t.text = "⟶";
            t.fontSize = 28;
        }));
    auto light = engine::Ref<engine::ui::Text>(
        e.CreateObject("light", &conditions->transform)->AddComponent<engine::ui::Text>([](engine::ui::Text& t) {
            t.fontSize = 18;
        }));
    auto outputs = label("outputs", "", 28);
    row->AddComponent<engine::ui::Text>([](engine::ui::Text& t) { t.fontSize = 0; });
    row->AddComponent<chemistry::ReactEquationText>([&](chemistry::ReactEquationText& eq) {
        eq.inputsText = inputs;
        eq.arrowText = arrow;
        eq.outputText = outputs;
        eq.temperatureText = temperature;
        eq.lightText = light;
    });
    return row;
}

engine::SceneObject* Precipitate(engine::Engine& e, engine::Transform* parent) {
    auto* heap = e.CreateObject("Precipitate", parent);
    heap->transform.localPosition = {0, 0.05f, 0};
    heap->AddComponent<engine::Renderer>();
    auto* particles = heap->AddComponent<engine::ParticleEffect>([](engine::ParticleEffect& p) {
        p.emissionRate = 40;
        p.lifetime = 3;
    });
    heap->AddComponent<lab::PowderController>([&](lab::PowderController& pc) { pc.effect = particles; });
    return heap;
}

} // namespace

void RegisterLabTemplates() {
    engine::Templates::Register(kPrecipitateTemplate, Precipitate);
    engine::Templates::Register(kEquationLabelTemplate, EquationLabel);
    RegisterCustomPhenomena();
}

LabBench BuildLabBench(engine::Engine& e) {
    RegisterLabTemplates();
    LabBench bench;
    auto* vessel = e.CreateObject("Beaker");
    vessel->tag = "BottomContainer";
    vessel->SetActive(false); // wired first, woken once complete
    bench.vessel = vessel;

    // Liquid inside the glass and the gas cloud above it.
    auto* liquidObj = e.CreateObject("Liquid", &vessel->transform);
    liquidObj->AddComponent<engine::LiquidRenderer>();
    auto* liquid = liquidObj->AddComponent<lab::VS_LiquidRendererController>();
    auto* gasParticles = Effect(e, &vessel->transform, "Gas", engine::Color::White(), 25, 3);
    gasParticles->Owner().transform.localPosition = {0, 1.1f, 0};
    auto* gas = gasParticles->Owner().AddComponent<lab::VS_AirController>(
        [&](lab::VS_AirController& a) { a.effect = gasParticles; });

    // Effects the reaction engine plays.
    auto* explosion = Effect(e, &vessel->transform, "Explosion", {1, 0.6f, 0.2f, 1}, 400, 0.6f);
    auto* fireworks = Effect(e, &vessel->transform, "Fireworks", {1, 0.9f, 0.4f, 1}, 150, 1.2f);
    auto* bubbles = Effect(e, &vessel->transform, "Bubbles", {1, 1, 1, 0.6f}, 40, 1.0f);
    auto* fire = Effect(e, &vessel->transform, "Fire", {1, 0.5f, 0.1f, 1}, 80, 0.8f);
    fire->Owner().transform.localPosition = {0, 0.9f, 0};

    auto* glass = Sound(e, &vessel->transform, "glass-break");
    auto* bang = Sound(e, &vessel->transform, "explosion");
    auto* boil = Sound(e, &vessel->transform, "boiling");
    auto* flame = Sound(e, &vessel->transform, "fire");

    auto* label = e.CreateObject("Contents", &vessel->transform)->AddComponent<engine::ui::Text>();
    bench.contents = label;

    bench.sound = vessel->AddComponent<chemistry::ReactionSoundController>([&](chemistry::ReactionSoundController& s) {
        s.glassBreak = glass;
        s.explosion = bang;
        s.boiling = boil;
        s.fire = flame;
    });
    bench.reactor = vessel->AddComponent<chemistry::ReactController>([&](chemistry::ReactController& r) {
        r.explosionParticle = explosion;
        r.explosionWithFireworkEffect = fireworks;
        r.bubbleEffect = bubbles;
        r.fireEffect = fire;
    });
    bench.container = vessel->AddComponent<lab::ContainerController>([&](lab::ContainerController& c) {
        c.gasCtrl = gas;
        c.liquidCtrl = liquid;
        c.precipitateEffect.path = kPrecipitateTemplate;
        c.elementsText = label;
    });

    auto* panel = e.CreateObject("Equations");
    panel->AddComponent<engine::ui::VerticalLayout>([](engine::ui::VerticalLayout& v) { v.spacing = 6; });
    panel->AddComponent<engine::ui::RectSize>();
    bench.equations = panel->AddComponent<chemistry::CurrentReactionUI>(
        [](chemistry::CurrentReactionUI& p) { p.labelTemplate.path = kEquationLabelTemplate; });

    vessel->SetActive(true);
    return bench;
}

} // namespace scenes
