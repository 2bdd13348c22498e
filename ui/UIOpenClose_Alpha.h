#pragma once
// A panel that fades its panel group in and out. While closed it takes no
// input and sits below its siblings; while open it is drawn above them.
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Widgets.h"
#include "ui/IToggleBehaviour.h"

namespace ui {

class UIOpenClose_Alpha : public engine::Component, public IToggleBehaviour {
public:
    engine::Ref<engine::ui::CanvasGroup> group; // taken from this object when first activated
    float fadeTime = 1;                         // seconds of a full fade
    bool show = false;                          // open or opening

    void Open() override;
    void Close() override;
    void Toggle() override;

protected:
    void Start() override;

private:
    void ApplyShow();
    engine::Routine FadeIn();
    engine::Routine FadeOut();
};

} // namespace ui
