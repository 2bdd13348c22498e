#pragma once
// A fading panel that behaves as a dialog while it is open: a veil under it
// takes the pointer from the controls behind, the keyboard focus stays among
// its own controls (Tab goes round inside), and Escape closes it. When it
// closes, the focus goes back to where it was.
#include "engine/Event.h"
#include "engine/SceneObject.h"
#include "engine/ui/KeyboardFocus.h"
#include "ui/UIOpenClose_Alpha.h"

namespace ui {

class Dialog : public engine::Component {
public:
    engine::Ref<UIOpenClose_Alpha> panel;        // the panel on this object when not set
    engine::Ref<engine::SceneObject> veil;       // shown exactly while the panel is open
    engine::Ref<engine::ui::KeyboardFocus> keys; // the canvas's focus
    engine::Ref<engine::SceneObject> firstFocus; // takes the focus on opening; else the first control
    // Escape closes the panel, or, with listeners here, is theirs (a panel
    // whose closing means going on).
    engine::Event<> OnEscape;

    bool IsOpen() const { return open_; }

protected:
    void Awake() override;
    void Update() override;

private:
    void Opened();
    void Closed();
    bool open_ = false;
    engine::Ref<engine::SceneObject> before_;
};

// A veil for a dialog: a dark, click-taking widget over the whole of `parent`, hidden.
engine::SceneObject* DialogVeil(engine::Engine& engine, const char* name, engine::Transform* parent);

} // namespace ui
