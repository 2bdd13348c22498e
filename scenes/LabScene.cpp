#include "scenes/LabScene.h"

#include "core/Mediator.h"
#include "core/MediatorSender.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "scenes/LabBench.h"
#include "scenes/LabFraming.h"
#include "scenes/LabGuidance.h"
#include "ui/Controls.h"
#include "ui/LanguageController.h"
#include "ui/LanguageElement.h"
#include "ui/Speech.h"
#include "ui/UIOpenClose_Alpha.h"

namespace scenes {

engine::ui::RectTransform* Place(engine::SceneObject* obj, engine::Vec2 anchorMin, engine::Vec2 anchorMax) {
    auto* rect = obj->GetComponent<engine::ui::RectTransform>();
    if (!rect) rect = obj->AddComponent<engine::ui::RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    return rect;
}

void Pin(engine::SceneObject* obj, engine::Vec2 corner, engine::Vec2 offsetMin, engine::Vec2 offsetMax) {
    auto* rect = Place(obj, corner, corner);
    rect->offsetMin = offsetMin;
    rect->offsetMax = offsetMax;
}

bool LabLayout::Portrait() {
    const auto& screen = engine::ui::Screen::Current();
    return screen.height > screen.width;
}

void LabLayout::Update() {
    if (Portrait() != portrait_ || MenuOpen() != menuOpen_ || ShowsEquations() != showsEquations_) Apply();
}

bool LabLayout::ShowsEquations() const {
    auto* q = equations.Get();
    auto* view = q ? q->GetComponent<engine::ui::ScrollView>() : nullptr;
    auto* list = view ? view->content.Get() : nullptr;
    if (!list) return false;
    for (auto* child : list->transform.Children())
        if (child->Owner().ActiveSelf() && !child->Owner().IsDestroying()) return true;
    return false;
}

bool LabLayout::MenuOpen() const {
    auto* m = menuPanel.Get();
    auto* fader = m ? m->GetComponent<ui::UIOpenClose_Alpha>() : nullptr;
    return fader && fader->show;
}

namespace {
// Anchored to those fractions, its corners moved by those canvas units.
engine::ui::RectTransform* PlaceOffset(engine::SceneObject* obj, engine::Vec2 anchorMin, engine::Vec2 anchorMax,
                                       engine::Vec2 offsetMin, engine::Vec2 offsetMax) {
    auto* rect = Place(obj, anchorMin, anchorMax);
    rect->offsetMin = offsetMin;
    rect->offsetMax = offsetMax;
    return rect;
}
} // namespace

void LabLayout::Apply() {
    portrait_ = Portrait();
    menuOpen_ = MenuOpen();
    showsEquations_ = ShowsEquations();
    // An empty equation panel has no names to show: the keys and the pointer pass it by.
    if (auto* q = equations.Get())
        if (auto* tap = q->GetComponent<engine::ui::Button>()) tap->interactable = showsEquations_;
    auto* h = header.Get();
    // The top row of buttons reaches 110 canvas units down from the top.
    constexpr float kTopRow = -120;
    if (portrait_) {
        // Bands down the screen; the header (the quiz's question) comes first.
        if (h) Place(h, {0.02f, 0.8f}, {0.98f, 0.905f});
        if (auto* q = equations.Get())
            h ? Place(q, {0.02f, 0.7f}, {0.98f, 0.79f}) : PlaceOffset(q, {0.02f, 0.75f}, {0.98f, 1}, {}, {0, kTopRow});
        if (auto* t = hint.Get())
            h ? Place(t, {0.03f, 0.6f}, {0.97f, 0.69f}) : Place(t, {0.03f, 0.625f}, {0.97f, 0.74f});
        if (auto* c = contents.Get())
            h ? Place(c, {0.03f, 0.5f}, {0.5f, 0.59f}) : Place(c, {0.03f, 0.53f}, {0.5f, 0.615f});
        if (auto* n = note.Get())
            PlaceOffset(n, {0.76f, h ? 0.545f : 0.575f}, {0.76f, h ? 0.545f : 0.575f}, {-150, -28}, {150, 28});
        if (auto* m = menuPanel.Get())
            PlaceOffset(m, {0.02f, 0}, {0.98f, h ? 0.49f : 0.52f}, {0, bottomRowsStanding}, {});
        return;
    }
    if (h) Place(h, {0.6f, 0.855f}, {0.985f, 0.985f});
    if (auto* t = hint.Get()) Place(t, {0.02f, 0.62f}, {0.35f, 0.83f});
    if (auto* c = contents.Get()) Place(c, {0.04f, 0.26f}, {0.3f, 0.6f});
    if (auto* n = note.Get()) PlaceOffset(n, {0.5f, 0.56f}, {0.5f, 0.56f}, {-130, -28}, {130, 28});
    const float top = h ? 0.845f : 0.985f;
    auto* q = equations.Get();
    auto* m = menuPanel.Get();
    if (!menuOpen_ || !showsEquations_) {
        // Above the quiz's buttons at the bottom right, when there are any.
        if (q)
            bottomRows > 0 ? PlaceOffset(q, {0.6f, 0}, {0.985f, top}, {0, bottomRows}, {})
                           : Place(q, {0.6f, 0.2f}, {0.985f, top});
        if (m) PlaceOffset(m, {kMenuLeft, 0.05f}, {0.98f, 0.95f}, {0, bottomRows}, {});
        return;
    }
    // The open menu leaves the equations shown a band above it; in the quiz the
    // question's header has that place, and the equations go to the left,
    // above the vessel.
    if (h) {
        if (q) Place(q, {0.02f, 0.62f}, {0.45f, 0.835f});
        if (m) PlaceOffset(m, {kMenuLeft, 0}, {0.98f, 0.845f}, {0, bottomRows}, {});
    } else {
        if (q) Place(q, {0.6f, 0.745f}, {0.985f, 0.985f});
        if (m) PlaceOffset(m, {kMenuLeft, 0.05f}, {0.98f, 0.73f}, {0, bottomRows}, {});
    }
}

namespace {

// Escape closes the substance menu when it is open; typing a formula with
// the menu closed opens it with the search field focused and the letter in
// it. E is left out: it is the key of English (as Space is of Vietnamese).
class LabKeys : public engine::Component {
public:
    engine::Ref<ui::UIOpenClose_Alpha> menu;
    engine::Ref<engine::ui::TextField> search;
    engine::Ref<engine::ui::KeyboardFocus> keys;

protected:
    void Update() override {
        auto* m = menu.Get();
        if (!m) return;
        // A dialog over the lab has the keys.
        if (auto* k = keys.Get(); k && k->modal.Get() && k->modal->ActiveInHierarchy()) return;
        engine::Engine& e = engine::Engine::Current();
        if (m->show) {
            if (e.GetKeyDown("escape")) {
                m->Close();
                // The focus goes back to the control that opened it.
                if (auto* k = keys.Get(); k && k->Focused() && IsUnder(*k->Focused(), m->Owner()))
                    k->SetFocus(e.Find(kMenuButtonName));
            }
            return;
        }
        auto* field = search.Get();
        if (!field) return;
        for (char c : std::string("abcdfghijklmnopqrstuvwxyz0123456789"))
            if (e.GetKeyDown(std::string(1, c))) {
                m->Open();
                field->SetText(std::string(1, c));
                field->MoveTextEnd();
                if (auto* k = keys.Get()) k->SetFocus(&field->Owner());
                else field->ActivateInputField();
                return;
            }
    }

private:
    static bool IsUnder(const engine::SceneObject& obj, const engine::SceneObject& panel) {
        for (const engine::Transform* t = &obj.transform; t; t = t->Parent())
            if (&t->Owner() == &panel) return true;
        return false;
    }
};

// The lamp beside the burner: its button shows whether it is lit ("Lamp
// on"), its key presses it, and the lamp over the vessel shines.
class LampKey : public engine::Component {
public:
    engine::Ref<engine::ui::Button> button;

protected:
    void Update() override {
        if (!engine::Engine::Current().GetKeyDown(kLampKey)) return;
        if (auto* b = button.Get()) b->Press();
    }
};

engine::ui::Button* AddLampButton(engine::Engine& e, LabBench& bench, engine::SceneObject* area) {
    auto* lamp = ui::TextButton(e, &area->transform, kLampButtonName, "lab_lamp", "Lamp");
    Pin(&lamp->Owner(), {0, 0}, {230, 108}, {408, 172});
    engine::Ref<lab::ContainerController> vessel(bench.container);
    engine::Ref<lab::draw::LampDrawable> picture(bench.lamp);
    engine::Ref<engine::ui::Image> face(lamp->Owner().GetComponent<engine::ui::Image>());
    engine::Ref<engine::ui::Text> label(lamp->Owner().GetComponentInChildren<engine::ui::Text>());
    auto lit = std::make_shared<bool>(false);
    lamp->onClick.Subscribe(bench.container, [vessel, picture, face, label, lit] {
        *lit = !*lit;
        if (auto* p = picture.Get()) p->lit = *lit;
        if (auto* i = face.Get()) i->color = *lit ? engine::Color{0.95f, 0.8f, 0.25f, 1} : ui::kButtonColor;
        if (auto* t = label.Get()) {
            if (*lit)
                ui::Localise(*t, "lab_lamp_lit", "Lamp on");
            else
                ui::Localise(*t, "lab_lamp", "Lamp");
        }
        if (auto* v = vessel.Get()) v->ToggleLamp(*lit);
    });
    lamp->Owner().AddComponent<LampKey>([&](LampKey& k) { k.button = engine::Ref<engine::ui::Button>(lamp); });
    return lamp;
}

void Build(engine::Scene&) {
    engine::Engine& e = engine::Engine::Current();
    core::Mediator::Instance();
    // The language of the run, kept across scenes; labels made from here on
    // are born in it.
    ui::LanguageController::Instance();
    LabBench bench = BuildLabBench(e);
    BuildLabRoom(e, bench);
}

} // namespace

LabRoom BuildLabRoom(engine::Engine& e, LabBench& bench) {
    LabRoom room;
    // Spoken description follows the focus here too (F3 turns it on).
    ui::Speaker::Instance();
    // The camera looks at the bench from the front, a little above it.
    auto* cam = e.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform.localPosition = {0, 1.0f, -4.2f};
    cam->AddComponent<engine::Camera>([](engine::Camera& c) { c.fieldOfView = 40; });
    cam->AddComponent<LabFraming>([&](LabFraming& f) {
        f.landscape = cam->transform.localPosition;
        f.menu = bench.menuPanel->GetComponent<ui::UIOpenClose_Alpha>();
    });

    // The vessel's contents label floats beside it; the equations run along the top.
    auto* area = e.Find(kSafeAreaName); // the canvas, within the safe area
    room.area = area;
    bench.contents->Owner().transform.SetParent(&area->transform);
    bench.contents->fontSize = 30;
    bench.contents->color = engine::Color::White();
    auto* equations = AddLabGuidance(e, bench, &area->transform);
    // Tab goes as the eye does: the add and help buttons at the top, then the
    // equations, the contents, and the burner and Empty below.
    // The language switch ends the top row (after help and Menu); the sound
    // switch stands beside Empty.
    auto* language = ui::LanguageButton(e, &area->transform);
    Pin(&language->Owner(), {0, 1}, {550, -110}, {700, -22});
    auto* sound = ui::SoundButton(e, &area->transform);
    Pin(&sound->Owner(), {0, 0}, {230, 28}, {408, 92});
    if (auto* opener = e.Find(kMenuButtonName))
        if (auto* help = e.Find(kHelpButtonName)) {
            help->transform.SetSiblingIndex(opener->transform.SiblingIndex() + 1);
            language->Owner().transform.SetSiblingIndex(help->transform.SiblingIndex() + 1);
        }
    bench.contents->Owner().transform.SetAsLastSibling();
    room.layout = area->AddComponent<LabLayout>([&](LabLayout& l) {
        l.menuPanel = bench.menuPanel;
        l.equations = equations;
        l.contents = &bench.contents->Owner();
        l.hint = e.Find(kHintName);
        l.note = e.Find(kReactionNoteName);
    });
    area->AddComponent<LabKeys>([&](LabKeys& k) {
        k.menu = bench.menuPanel->GetComponent<ui::UIOpenClose_Alpha>();
        k.search = bench.search;
        k.keys = bench.keys;
    });
    if (auto* opener = e.Find(kMenuButtonName)) Pin(opener, {0, 1}, {26, -110}, {270, -22});

    engine::Ref<lab::ContainerController> vessel(bench.container);
    auto* burner = ui::TextButton(e, &area->transform, kBurnerButtonName, "lab_burner", "Burner");
    room.burner = burner;
    // The two buttons stand one above the other in the corner, clear of the
    // stand and burner held either way (and of the vessel while the camera
    // pans for the open menu).
    Pin(&burner->Owner(), {0, 0}, {26, 108}, {204, 172});
    auto lit = std::make_shared<bool>(false);
    engine::Ref<engine::ParticleEffect> flame(bench.burnerFlame);
    // The button shows the burner's state: warm and "Burner on" while lit.
    engine::Ref<engine::ui::Image> face(burner->Owner().GetComponent<engine::ui::Image>());
    engine::Ref<engine::ui::Text> label(burner->Owner().GetComponentInChildren<engine::ui::Text>());
    burner->onClick.Subscribe(bench.container, [vessel, flame, face, label, lit] {
        *lit = !*lit;
        if (auto* f = flame.Get()) *lit ? f->Play() : f->Stop();
        if (auto* i = face.Get()) i->color = *lit ? engine::Color{0.93f, 0.45f, 0.15f, 1} : ui::kButtonColor;
        if (auto* t = label.Get()) {
            if (*lit) ui::Localise(*t, "lab_burner_lit", "Burner on");
            else ui::Localise(*t, "lab_burner", "Burner");
        }
        if (auto* v = vessel.Get()) v->ToggleFire(*lit);
    });
    room.lamp = AddLampButton(e, bench, area);
    engine::Ref<chemistry::ReactController> reactor(bench.reactor);
    auto* empty = ui::TextButton(e, &area->transform, kEmptyButtonName, "lab_empty", "Empty");
    room.empty = empty;
    Pin(&empty->Owner(), {0, 0}, {26, 28}, {204, 92});
    engine::Ref<chemistry::CurrentReactionUI> equationList(bench.equations);
    empty->onClick.Subscribe(bench.container, [vessel, reactor, equationList] {
        EmptyVessel(reactor.Get(), vessel.Get(), equationList.Get());
    });
    // Back to the front end's choice of mode, through the bus: in the top row
    // beside help, clear of the bench in either orientation, and read there.
    auto* menu = ui::TextButton(e, &area->transform, kBackToMenuName, "lab_back_menu", "Menu");
    room.back = menu;
    Pin(&menu->Owner(), {0, 1}, {386, -110}, {536, -22});
    if (auto* help = e.Find(kHelpButtonName)) menu->Owner().transform.SetSiblingIndex(help->transform.SiblingIndex() + 1);
    auto* sender = menu->Owner().AddComponent<core::MediatorSender>();
    menu->onClick.Subscribe(sender, [sender] { sender->Notify("BackToMenu"); });
    sound->Owner().transform.SetAsLastSibling(); // Tab reaches it after Empty
    return room;
}

void RegisterLabScene() { engine::Engine::RegisterScene(kLabScene, Build); }

} // namespace scenes
