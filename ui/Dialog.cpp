/*
 * Watches the panel's `show` flag in Update and acts when it changes, so the dialog reacts the
 * same way whoever opened or closed the panel. Opening raises the veil and then the dialog,
 * remembers the focus and makes this object the modal one; closing takes that back.
 */
#include "ui/Dialog.h"

#include "engine/Engine.h"
#include "engine/ui/Widgets.h"
#include "ui/WidgetBuilder.h"

namespace ui {

namespace {
// Counts the object itself as being under `parent`.
bool IsUnder(const engine::SceneObject& obj, const engine::SceneObject& parent) {
    for (const engine::Transform* t = &obj.transform; t; t = t->Parent())
        if (&t->Owner() == &parent) return true;
    return false;
}
} // namespace

void Dialog::Awake() {
    if (!panel) panel = GetComponent<UIOpenClose_Alpha>();
    if (auto* v = veil.Get()) v->SetActive(false);
}

void Dialog::Update() {
    auto* p = panel.Get();
    const bool open = p && p->show;
    if (open != open_) {
        open_ = open;
        open ? Opened() : Closed();
    }
    if (!open_ || !engine::Engine::Current().GetKeyDown("escape")) return;
    if (OnEscape.HasSubscribers())
        OnEscape.Raise();
    else
        p->Close();
}

void Dialog::Opened() {
    // The veil just under the panel, both over everything else.
    if (auto* v = veil.Get()) {
        v->SetActive(true);
        v->transform.SetAsLastSibling();
    }
    GetTransform().SetAsLastSibling();
    auto* k = keys.Get();
    if (!k) return;
    auto* focused = k->Focused();
    // Focus already inside the dialog is not remembered, so closing never hands it back to a
    // control of the panel just closed.
    before_ = engine::Ref<engine::SceneObject>(focused && !IsUnder(*focused, Owner()) ? focused : nullptr);
    k->modal = engine::Ref<engine::SceneObject>(&Owner());
    engine::SceneObject* first = firstFocus.Get();
    if (!first || !engine::ui::Focusable(*first)) {
        auto inside = k->Focusables();
        first = inside.empty() ? nullptr : inside.front();
    }
    k->SetFocus(first);
}

void Dialog::Closed() {
    if (auto* v = veil.Get()) v->SetActive(false);
    auto* k = keys.Get();
    if (!k) return;
    // Another dialog may have become the modal one since; its claim must stay.
    if (k->modal.Get() == &Owner()) k->modal = {};
    auto* focused = k->Focused();
    // Focus that has already moved outside is left alone. Otherwise it returns to the remembered
    // control, or to nothing if that is gone or cannot take it.
    if (!focused || IsUnder(*focused, Owner())) {
        auto* back = before_.Get();
        k->SetFocus(back && engine::ui::Focusable(*back) ? back : nullptr);
    }
    before_ = {};
}

engine::SceneObject* DialogVeil(engine::Engine& engine, const char* name, engine::Transform* parent) {
    auto* veil = Widget(engine, name, parent, {-0.1f, -0.1f}, {1.1f, 1.1f});
    veil->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.02f, 0.03f, 0.06f, 0.55f}; });
    // Takes the clicks, not the focus.
    veil->AddComponent<engine::ui::Button>([](engine::ui::Button& b) { b.takesFocus = false; });
    veil->SetActive(false);
    return veil;
}

} // namespace ui
