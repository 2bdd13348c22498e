/*
 * Moves a canvas's single focus among its buttons and fields as keys are pressed. Update works in
 * a fixed order: a field holding the keyboard claims the focus, a dialog that opened or closed
 * moves it, a stale focus or one ended by the pointer is dropped, and then at most one key action
 * is carried out. Candidates are collected afresh from the widget draw list for each move, so
 * hidden or disabled widgets drop out by themselves. Moves go through SetFocus, which also passes
 * the keyboard from field to field.
 */
#include "engine/ui/KeyboardFocus.h"

#include "engine/Engine.h"
#include "engine/Pointer.h"
#include "engine/Screen.h"
#include "engine/ui/WidgetPainter.h"
#include "engine/ui/Widgets.h"

#include <algorithm>

namespace engine::ui {

bool Focusable(const SceneObject& widget) {
    if (!widget.ActiveInHierarchy() || widget.IsDestroying() || !widget.GetComponent<RectTransform>()) return false;
    if (auto* b = widget.GetComponent<Button>(); b && b->Enabled() && b->takesFocus && b->Interactable()) return true;
    // A button that fails the test above still gets here, so an object with both components can
    // qualify through its field.
    if (auto* f = widget.GetComponent<TextField>(); f && f->Enabled() && f->Interactable()) return true;
    return false;
}

namespace {
// Starts at the object itself, so a panel counts as being under itself.
bool IsUnder(const SceneObject& obj, const SceneObject& panel) {
    for (const Transform* t = &obj.transform; t; t = t->Parent())
        if (&t->Owner() == &panel) return true;
    return false;
}
} // namespace

// Asks Focusable again because the stored focus may be on a button hidden or disabled since;
// Update drops it only when it next runs.
bool FocusedButtonTakesPresses(const Engine& engine) {
    for (auto* keys : engine.FindObjectsOfType<KeyboardFocus>())
        if (auto* focused = keys->Focused(); focused && focused->GetComponent<Button>() && Focusable(*focused))
            return true;
    return false;
}

std::vector<SceneObject*> KeyboardFocus::Focusables() const {
    std::vector<SceneObject*> out;
    const SceneObject* dialog = modal.Get();
    // A hidden dialog sets no limit: the whole canvas is offered.
    if (dialog && !dialog->ActiveInHierarchy()) dialog = nullptr;
    // Drawing order is reading order; faded panels drop out of it.
    for (auto& item : WidgetDrawList(Owner(), static_cast<float>(Screen::Current().height)))
        if (Focusable(*item.object) && (!dialog || IsUnder(*item.object, *dialog))) out.push_back(item.object);
    return out;
}

void KeyboardFocus::SetFocus(SceneObject* widget) {
    SceneObject* old = focused_.Get();
    // Focusing the same widget again only gives a field back the keyboard it has lost.
    if (old == widget) {
        if (auto* f = widget ? widget->GetComponent<TextField>() : nullptr; f && !f->HasKeyboard()) f->ActivateInputField();
        return;
    }
    // The old field gives up the keyboard before the new one asks for it.
    if (old)
        if (auto* f = old->GetComponent<TextField>(); f && f->HasKeyboard()) f->DeactivateInputField();
    focused_ = Ref<SceneObject>(widget);
    if (widget)
        if (auto* f = widget->GetComponent<TextField>()) f->ActivateInputField();
}

bool KeyboardFocus::Move(int step) {
    auto all = Focusables();
    if (all.empty()) return false;
    // A focus that is not in the list, such as a button behind an open dialog, counts as none, and
    // the move starts at the first or last entry.
    auto it = std::find(all.begin(), all.end(), focused_.Get());
    long n = static_cast<long>(all.size());
    // Adding n keeps the remainder from going negative: with 5 widgets, -1 from index 0 gives (0 -
    // 1 + 5) % 5 = 4, the last one.
    long at = it == all.end() ? (step > 0 ? 0 : n - 1) : ((it - all.begin()) + step % n + n) % n;
    SetFocus(all[static_cast<size_t>(at)]);
    return true;
}

namespace {

// Scrolls the view that holds `item` so that the item is in sight.
void ScrollIntoView(SceneObject& item, GridLayout& grid) {
    ScrollView* view = nullptr;
    // Only a scroll view whose content is this very grid counts; others on the way up are passed
    // over.
    for (Transform* t = grid.Owner().transform.Parent(); t && !view; t = t->Parent())
        if (auto* v = t->Owner().GetComponent<ScrollView>(); v && v->content.Get() == &grid.Owner()) view = v;
    auto* viewRect = view ? view->Owner().GetComponent<RectTransform>() : nullptr;
    auto* itemRect = item.GetComponent<RectTransform>();
    if (!viewRect || !itemRect) return;
    const Rect v = viewRect->ScreenRect(), r = itemRect->ScreenRect();
    // How far the content can travel. With content 1000 high in a view of 400 it is 600, so an
    // item reaching 60 above the view raises the position by 60 / 600 = 0.1.
    const float range = grid.ContentHeight() * viewRect->ScaleFactor() - v.height;
    // Everything fits, and the divisions below need a positive range.
    if (range <= 0) return;
    float position = view->VerticalNormalizedPosition();
    if (r.y + r.height > v.y + v.height) position += (r.y + r.height - (v.y + v.height)) / range; // above: towards the top
    else if (r.y < v.y) position -= (v.y - r.y) / range;                                         // below
    view->SetVerticalNormalizedPosition(std::clamp(position, 0.0f, 1.0f));
    grid.Arrange();
}

} // namespace

// False means the focus is not on a grid cell, and Update then falls back to Move. At an edge the
// focus stays put but the result is still true, so the arrow does not leave the grid.
bool KeyboardFocus::MoveInGrid(int dx, int dy) {
    SceneObject* current = focused_.Get();
    Transform* parent = current ? current->transform.Parent() : nullptr;
    auto* grid = parent ? parent->Owner().GetComponent<GridLayout>() : nullptr;
    if (!grid) return false;
    std::vector<SceneObject*> cells;
    for (auto* child : parent->Children())
        if (Focusable(child->Owner())) cells.push_back(&child->Owner());
    auto it = std::find(cells.begin(), cells.end(), current);
    if (it == cells.end()) return false;
    const long columns = std::max(1, grid->Columns());
    const long at = it - cells.begin();
    // With 4 columns and 10 cells, down from 7 aims at 11 and is clamped to 9; up from 2 aims at
    // -2, is clamped to 0 and then put back to 2. Left from 4 gives 3, the end of the row above.
    long to = at + dx + dy * columns;
    // Down from the last full row lands on the last cell; up from the first row stays.
    to = std::clamp(to, 0L, static_cast<long>(cells.size()) - 1);
    if (dy < 0 && at < columns) to = at;
    SetFocus(cells[static_cast<size_t>(to)]);
    ScrollIntoView(*cells[static_cast<size_t>(to)], *grid);
    return true;
}

// Acts only when the dialog's state differs from dialogOpen_, kept from the previous call; in
// between, Focusables holds the moves inside the dialog.
void KeyboardFocus::FollowDialog() {
    SceneObject* dialog = modal.Get();
    const bool open = dialog && dialog->ActiveInHierarchy();
    if (open && !dialogOpen_) {
        // A dialog that opens takes the focus, when it has a control to give it.
        SceneObject* old = focused_.Get();
        beforeDialog_ = Ref<SceneObject>(old && !IsUnder(*old, *dialog) ? old : nullptr);
        auto inside = Focusables();
        if (!inside.empty() && (!old || !IsUnder(*old, *dialog))) SetFocus(inside.front());
    } else if (!open && dialogOpen_) {
        // Closed: the focus goes back where it was.
        SceneObject* back = beforeDialog_.Get();
        SceneObject* now = focused_.Get();
        // A focus that has meanwhile landed on a usable widget outside the dialog is left there.
        if (back && Focusable(*back) && (!now || !Focusable(*now) || (dialog && IsUnder(*now, *dialog)))) SetFocus(back);
        beforeDialog_ = {};
    }
    dialogOpen_ = open;
}

void KeyboardFocus::Update() {
    Engine& e = Engine::Current();
    // A field that has the keyboard has the focus too.
    bool typing = false;
    // The engine keeps the fields by type: no walk over the canvas each frame.
    for (auto* field : e.FindObjectsOfType<TextField>())
        if (field->HasKeyboard() && IsUnder(field->Owner(), Owner())) {
            typing = true;
            if (focused_.Get() != &field->Owner()) focused_ = Ref<SceneObject>(&field->Owner());
        }
    // Runs before the stale check below, so a widget that stopped taking input as the dialog
    // opened is still remembered for the way back.
    FollowDialog();
    if (auto* f = focused_.Get(); f && !Focusable(*f)) focused_ = {};
    if (!typing && Pointer::PressedThisFrame()) focused_ = {}; // the pointer took over

    if (e.GetKeyDown("tab")) {
        Move(+1);
        return;
    }
    if (e.GetKeyDown("shift+tab")) {
        Move(-1);
        return;
    }
    SceneObject* current = focused_.Get();
    if (!current) {
        // An arrow key starts where Tab would.
        if (e.GetKeyDown("down") || e.GetKeyDown("right")) Move(+1);
        else if (e.GetKeyDown("up") || e.GetKeyDown("left")) Move(-1);
        return;
    }
    if (e.GetKeyDown("return") || e.GetKeyDown("space")) {
        if (auto* b = current->GetComponent<Button>()) {
            b->Press();
            return;
        }
        // Space in a field ends here without moving the focus.
        if (e.GetKeyDown("return") && current->GetComponent<TextField>()) Move(+1);
        return;
    }
    struct Arrow {
        const char* key;
        int dx, dy;
    };
    // Outside a grid, right and down sum to +1 and go forward, left and up to -1 and go back.
    for (Arrow a : {Arrow{"left", -1, 0}, Arrow{"right", 1, 0}, Arrow{"up", 0, -1}, Arrow{"down", 0, 1}})
        if (e.GetKeyDown(a.key)) {
            if (!MoveInGrid(a.dx, a.dy)) Move(a.dx + a.dy > 0 ? +1 : -1);
            return;
        }
}

} // namespace engine::ui
