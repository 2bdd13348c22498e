#include "ui/UIOpenClose_Alpha.h"

#include "engine/Engine.h"

namespace ui {

void UIOpenClose_Alpha::Start() {
    group = GetComponent<engine::ui::CanvasGroup>();
    if (group) group->interactable = false;
    // The alpha stays as the scene set it: the first Open fades in from there.
    show = false;
}

void UIOpenClose_Alpha::Open() {
    if (show) return;
    show = true;
    ApplyShow();
}

void UIOpenClose_Alpha::Close() {
    if (!show) return;
    show = false;
    ApplyShow();
}

void UIOpenClose_Alpha::Toggle() {
    show = !show;
    ApplyShow();
}

void UIOpenClose_Alpha::ApplyShow() {
    if (group) group->interactable = show;
    if (show) {
        GetTransform().SetAsLastSibling();
        StartRoutine(FadeIn());
    } else {
        GetTransform().SetSiblingIndex(0);
        StartRoutine(FadeOut());
    }
}

// A fade also ends once the panel has been turned the other way: two fades
// that overlap would otherwise each read the alpha the other wrote and run
// for ever. The one started last then finishes in its own direction.
engine::Routine UIOpenClose_Alpha::FadeIn() {
    if (!group) co_return;
    float a = group->Alpha();
    while (group && show && group->Alpha() < 1) {
        a += engine::Time::DeltaTime() / fadeTime;
        group->SetAlpha(a); // clamped, so the loop ends on the frame a reaches 1
        co_await engine::NextFrame{};
    }
}

engine::Routine UIOpenClose_Alpha::FadeOut() {
    if (!group) co_return;
    float a = group->Alpha();
    while (group && !show && group->Alpha() > 0) {
        a -= engine::Time::DeltaTime() / fadeTime;
        group->SetAlpha(a);
        co_await engine::NextFrame{};
    }
}

} // namespace ui
