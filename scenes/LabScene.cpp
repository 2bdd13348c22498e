#include "scenes/LabScene.h"

#include "core/Mediator.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"
#include "scenes/LabBench.h"

namespace scenes {

namespace {

engine::ui::RectTransform* Place(engine::SceneObject* obj, engine::Vec2 anchorMin, engine::Vec2 anchorMax) {
    auto* rect = obj->GetComponent<engine::ui::RectTransform>();
    if (!rect) rect = obj->AddComponent<engine::ui::RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    return rect;
}

engine::ui::Button* LabelledButton(engine::Engine& e, engine::Transform* parent, const char* name, const char* text,
                                   engine::Vec2 anchorMin, engine::Vec2 anchorMax) {
    auto* obj = e.CreateObject(name, parent);
    Place(obj, anchorMin, anchorMax);
    obj->AddComponent<engine::ui::Image>([](engine::ui::Image& i) {
        i.sprite = "button";
        i.color = {0.2f, 0.45f, 0.85f, 1};
    });
    auto* label = e.CreateObject("label", &obj->transform);
    Place(label, {0, 0}, {1, 1});
    label->AddComponent<engine::ui::Text>([&](engine::ui::Text& t) {
        t.text = text;
        t.fontSize = 26;
        t.color = engine::Color::White();
    });
    return obj->AddComponent<engine::ui::Button>();
}

void Build(engine::Scene&) {
    engine::Engine& e = engine::Engine::Current();
    core::Mediator::Instance();
    LabBench bench = BuildLabBench(e);

    // The camera looks at the bench from the front, a little above it.
    auto* cam = e.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform.localPosition = {0, 1.0f, -4.2f};
    cam->AddComponent<engine::Camera>([](engine::Camera& c) { c.fieldOfView = 40; });

    // The vessel's contents label floats beside it; the equations run along the top.
    auto* canvas = e.Find("Canvas");
    Place(&bench.contents->Owner(), {0.08f, 0.35f}, {0.28f, 0.75f});
    bench.contents->Owner().transform.SetParent(&canvas->transform);
    bench.contents->fontSize = 30;
    bench.contents->color = engine::Color::White();
    Place(&bench.equations->Owner(), {0.14f, 0.8f}, {0.53f, 0.98f});
    bench.equations->Owner().transform.SetParent(&canvas->transform);

    engine::Ref<lab::ContainerController> vessel(bench.container);
    auto* burner = LabelledButton(e, &canvas->transform, kBurnerButtonName, "Burner", {0.02f, 0.04f}, {0.16f, 0.13f});
    auto lit = std::make_shared<bool>(false);
    engine::Ref<engine::ParticleEffect> flame(bench.burnerFlame);
    burner->onClick.Subscribe(bench.container, [vessel, flame, lit] {
        *lit = !*lit;
        if (auto* f = flame.Get()) *lit ? f->Play() : f->Stop();
        if (auto* v = vessel.Get()) v->ToggleFire(*lit);
    });
    engine::Ref<chemistry::ReactController> reactor(bench.reactor);
    auto* empty = LabelledButton(e, &canvas->transform, kEmptyButtonName, "Empty", {0.18f, 0.04f}, {0.32f, 0.13f});
    empty->onClick.Subscribe(bench.container, [vessel, reactor] {
        if (auto* r = reactor.Get()) r->Refresh();
        if (auto* v = vessel.Get()) v->Refresh();
    });
}

} // namespace

void RegisterLabScene() { engine::Engine::RegisterScene(kLabScene, Build); }

} // namespace scenes
