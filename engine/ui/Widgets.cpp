#include "engine/ui/Widgets.h"

#include "engine/Engine.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/WidgetPainter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>

namespace engine::ui {

RectTransform::RectTransform() { RegisterWidgetPass(); }

void MadeWhenShown::Make() {
    if (made_) return;
    made_ = true; // first, so that what it makes may ask again
    if (make) make(Owner());
}

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The nearest live component of type T on `t` or above it.
template <class T> T* FindUpwards(const Transform* t) {
    for (; t; t = t->Parent())
        if (auto* c = t->Owner().GetComponent<T>()) return c;
    return nullptr;
}

// Splits UTF-8 text into its characters (a lead byte and its continuations).
std::vector<std::string> Utf8Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t j = i + 1;
        while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
        out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// The first active object of that name carrying a T that `accept` takes.
template <class T, class Accept> T* FindOnNamed(const Engine& engine, const std::string& name, Accept accept) {
    for (auto* obj : engine.Objects()) {
        if (!obj->ActiveInHierarchy() || obj->Name() != name) continue;
        if (auto* c = obj->GetComponent<T>(); c && accept(*c)) return c;
    }
    return nullptr;
}

// Depth first in drawing order; the last hit is the one drawn on top.
void CollectHit(const SceneObject& obj, Vec2 point, Button*& top) {
    if (!obj.ActiveInHierarchy()) return;
    for (auto* group : obj.GetComponents<CanvasGroup>())
        if (group->Enabled() && !group->blocksRaycasts) return; // clicks pass through the whole subtree
    if (auto* button = obj.GetComponent<Button>(); button && button->Interactable())
        if (auto* rect = obj.GetComponent<RectTransform>(); rect && rect->ScreenRect().Contains(point)) top = button;
    for (auto* child : obj.transform.Children()) CollectHit(child->Owner(), point, top);
}

} // namespace

float CanvasScaleFactor(const CanvasScaler& scaler, const Screen& screen) {
    Vec2 ref = scaler.referenceResolution;
    if (ref.x <= 0 || ref.y <= 0 || screen.width <= 0 || screen.height <= 0) return 1;
    // Blending the logarithms keeps a half match fair: a screen twice as wide
    // and half as high as the reference scales by 1, not by 1.25.
    float logW = std::log(static_cast<float>(screen.width) / ref.x);
    float logH = std::log(static_cast<float>(screen.height) / ref.y);
    float match = Clamp01(scaler.matchWidthOrHeight);
    return std::exp(logW + (logH - logW) * match);
}

// --------------------------------------------------------------- RectTransform

float RectTransform::ScaleFactor() const {
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (auto* scaler = t->Owner().GetComponent<CanvasScaler>(); scaler && scaler->Enabled())
            return CanvasScaleFactor(*scaler, Screen::Current());
    return 1;
}

namespace {

// The rectangle and the scale factor of a widget, from its parents' in one
// walk up: each level finds its scaler between itself and the next widget
// above, or else uses that widget's.
struct Placed {
    Rect rect;
    float scale;
};

Placed Place(const RectTransform& rt) {
    const Transform& self = rt.GetTransform();
    const CanvasScaler* scaler = nullptr;
    const RectTransform* up = nullptr;
    for (const Transform* t = &self; t; t = t->Parent()) {
        if (t != &self)
            if (auto* r = t->Owner().GetComponent<RectTransform>()) {
                up = r;
                break;
            }
        if (!scaler)
            if (auto* c = t->Owner().GetComponent<CanvasScaler>(); c && c->Enabled()) scaler = c;
    }
    Placed parent;
    if (up) {
        parent = Place(*up);
    } else {
        const Screen& screen = Screen::Current();
        parent = {{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)}, 1};
    }
    const float s = scaler ? CanvasScaleFactor(*scaler, Screen::Current()) : parent.scale;
    Rect r;
    r.x = parent.rect.x + rt.anchorMin.x * parent.rect.width + (rt.offsetMin.x + self.localPosition.x) * s;
    r.y = parent.rect.y + rt.anchorMin.y * parent.rect.height + (rt.offsetMin.y + self.localPosition.y) * s;
    r.width = (rt.anchorMax.x - rt.anchorMin.x) * parent.rect.width + (rt.offsetMax.x - rt.offsetMin.x) * s;
    r.height = (rt.anchorMax.y - rt.anchorMin.y) * parent.rect.height + (rt.offsetMax.y - rt.offsetMin.y) * s;
    return {r, s};
}

} // namespace

Rect RectTransform::ScreenRect() const { return Place(*this).rect; }

// ---------------------------------------------------------------------- Button

namespace {
// Whether a widget takes input: it is enabled and active, and no panel group
// on it or above it is set not to.
bool TakesInput(const Component& widget) {
    if (!widget.Enabled() || !widget.Owner().ActiveInHierarchy()) return false;
    for (const Transform* t = &widget.GetTransform(); t; t = t->Parent())
        for (auto* group : t->Owner().GetComponents<CanvasGroup>())
            if (group->Enabled() && !group->interactable) return false;
    return true;
}
} // namespace

bool Button::Interactable() const { return interactable && TakesInput(*this); }

bool Button::Press() {
    if (!Interactable()) return false;
    onClick.Raise();
    return true;
}

// ------------------------------------------------------------------ ScrollView

void ScrollView::SetVerticalNormalizedPosition(float v) {
    if (std::isnan(v)) return;
    v = Clamp01(v);
    if (v == vertical_) return;
    vertical_ = v; // stored first, so a listener reads the new position
    onValueChanged.Raise(Vec2{horizontal_, vertical_});
}

void ScrollView::SetHorizontalNormalizedPosition(float h) {
    if (std::isnan(h)) return;
    h = Clamp01(h);
    if (h == horizontal_) return;
    horizontal_ = h;
    onValueChanged.Raise(Vec2{horizontal_, vertical_});
}

// ------------------------------------------------------------------ GridLayout

void GridLayout::Arrange() {
    auto* self = Owner().GetComponent<RectTransform>();
    if (!self) return;
    ScrollView* view = nullptr;
    RectTransform* viewport = nullptr;
    if (Transform* up = GetTransform().Parent()) {
        auto* v = up->Owner().GetComponent<ScrollView>();
        if (v && v->content.Get() == &Owner()) {
            view = v;
            viewport = up->Owner().GetComponent<RectTransform>();
        }
    }
    // One walk up gives the area and its scale; the grid's own is the
    // view's, its parent's, unless it has a scaler of its own.
    const Placed placed = Place(viewport ? *viewport : *self);
    const Rect area = placed.rect;
    const auto* own = Owner().GetComponent<CanvasScaler>();
    const float scale = viewport && own && own->Enabled() ? self->ScaleFactor() : placed.scale;
    const float width = area.width / scale;

    // Most frames nothing has moved: the same cells, the same view. The
    // inputs are compared with the last arrangement's and the work skipped.
    // The children are hashed only when the transform says they changed.
    const uint64_t version = GetTransform().ChildrenVersion();
    uint64_t cells = lastCells_;
    if (!arranged_ || version != lastChildren_) {
        cells = 1469598103934665603ull;
        for (auto* child : GetTransform().Children()) {
            const SceneObject& c = child->Owner();
            if (!c.ActiveSelf() || c.IsDestroying()) continue;
            cells = (cells ^ reinterpret_cast<uintptr_t>(child)) * 1099511628211ull;
        }
        lastChildren_ = version;
    }
    const std::array<float, 9> inputs{area.width, area.height, scale, view ? view->VerticalNormalizedPosition() : 1.0f,
                                      cellSize.x, cellSize.y, spacing.x, spacing.y, padding};
    if (arranged_ && cells == lastCells_ && inputs == lastInputs_) return;

    const float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
    columns_ = std::max(1, static_cast<int>((width - 2 * padding + spacing.x) / stepX));
    // The row of cells is centred: what is left of the width goes to both sides.
    const float left = std::max(padding, (width - (static_cast<float>(columns_) * stepX - spacing.x)) / 2);

    int index = 0;
    for (auto* child : GetTransform().Children()) {
        SceneObject& c = child->Owner();
        if (!c.ActiveSelf() || c.IsDestroying()) continue;
        auto* rect = c.GetComponent<RectTransform>();
        if (!rect) continue;
        const int col = index % columns_, row = index / columns_;
        ++index;
        rect->anchorMin = rect->anchorMax = {0, 1};
        rect->offsetMin = {left + static_cast<float>(col) * stepX, -padding - static_cast<float>(row) * stepY - cellSize.y};
        rect->offsetMax = {rect->offsetMin.x + cellSize.x, rect->offsetMin.y + cellSize.y};
        child->localPosition = {0, 0, 0};
    }
    const int rows = (index + columns_ - 1) / columns_;
    contentHeight_ = rows ? 2 * padding + static_cast<float>(rows) * stepY - spacing.y : 0;

    if (view && viewport) {
        const float visible = area.height / scale;
        const float height = std::max(contentHeight_, visible);
        // When the content grows or shrinks (a batch of items arrives), the
        // rows the player is looking at stay where they are: the distance
        // scrolled from the top is kept, within the new range.
        if (arrangedHeight_ > 0 && height != arrangedHeight_) {
            const float scrolled = (arrangedHeight_ - visible) * (1 - view->VerticalNormalizedPosition());
            const float range = height - visible;
            view->SetVerticalNormalizedPosition(range > 0 ? 1 - std::clamp(scrolled, 0.0f, range) / range : 1);
        }
        arrangedHeight_ = height;
        self->anchorMin = {0, 1};
        self->anchorMax = {1, 1};
        self->offsetMin = {0, -height};
        self->offsetMax = {0, 0};
        GetTransform().localPosition.y = (height - visible) * (1 - view->VerticalNormalizedPosition());
    }
    // Keeping the rows in sight may have moved the view: note what it is now.
    arranged_ = true;
    lastCells_ = cells;
    lastInputs_ = {area.width, area.height, scale, view ? view->VerticalNormalizedPosition() : 1.0f,
                   cellSize.x, cellSize.y, spacing.x, spacing.y, padding};
}

void ArrangeGrids(Engine& engine) {
    auto grids = engine.FindObjectsOfType<GridLayout>();
    // A grid inside another one takes its place first.
    std::stable_sort(grids.begin(), grids.end(), [](GridLayout* a, GridLayout* b) {
        auto depth = [](const GridLayout* g) {
            int d = 0;
            for (const Transform* t = g->GetTransform().Parent(); t; t = t->Parent()) ++d;
            return d;
        };
        return depth(a) < depth(b);
    });
    for (auto* g : grids)
        if (g->Enabled()) g->Arrange();
}

// ------------------------------------------------------------------- TextField

bool TextField::Interactable() const { return TakesInput(*this); }

bool TextField::TakeReleaseRequest() {
    bool asked = releaseRequested_;
    releaseRequested_ = false;
    return asked;
}

bool TextField::TakeFocusRequest() {
    if (!focusRequested_) return false;
    if (!Owner().ActiveInHierarchy()) {
        focusRequested_ = false; // gone before it could type: forget it
        return false;
    }
    if (!Interactable()) return false; // kept until its panel takes input
    focusRequested_ = false;
    return true;
}

void TextField::SetText(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    allSelected_ = false;
    length_ = Utf8Length(text_);
    caretPosition = std::clamp(caretPosition, 0, static_cast<int>(length_));
    Changed();
}

bool TextField::Append(std::string_view characters) {
    if (characters.empty()) return false;
    const size_t count = Utf8Length(characters);
    const size_t kept = allSelected_ ? 0 : length_; // typing replaces a selection
    if (characterLimit > 0 && (kept >= characterLimit || count > characterLimit - kept)) return false;
    if (allSelected_) text_.clear();
    allSelected_ = false;
    text_.append(characters);
    length_ = kept + count;
    caretPosition = static_cast<int>(length_);
    Changed();
    return true;
}

void TextField::Changed() {
    ForceLabelUpdate();
    if (!onValueChanged.HasSubscribers()) return;
    // A copy: a listener may set the text again, and the listeners after it
    // must still see the value this change was raised with.
    std::string value = text_;
    onValueChanged.Raise(value);
}

namespace {

// Backspace on marked-up text: a subscript digit goes with its tags, and a
// longer subscript keeps its closing tag.
std::string WithoutLastCharacter(std::string s) {
    auto popTag = [&s](const char* tag) {
        std::string t(tag);
        if (s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0) {
            s.resize(s.size() - t.size());
            return true;
        }
        return false;
    };
    bool closed = popTag("</sub>");
    if (!s.empty()) s.resize(Utf8LastStart(s));
    if (closed && !popTag("<sub>")) s += "</sub>";
    return s;
}

} // namespace

void TextField::Type(const std::string& characters) {
    Ref<TextField> self(this); // a listener may destroy the field between characters
    for (const auto& ch : Utf8Characters(characters)) {
        if (!self) return;
        // Appended to whatever the field holds now, so a listener's rewrite stays.
        self->Append(ch);
    }
}

bool TextField::EditKey(const std::string& key) {
    if (key == "ctrl+a") {
        SelectAll();
        return true;
    }
    if (key == "backspace" || key == "delete") {
        // Delete has nothing after the caret to take; it empties a selection.
        if (AllSelected())
            SetText("");
        else if (key == "backspace")
            SetText(WithoutLastCharacter(text_));
        MoveTextEnd();
        return true;
    }
    return false;
}

void TextField::MoveTextEnd() { caretPosition = static_cast<int>(length_); }

void TextField::ForceLabelUpdate() {
    if (auto* label = textComponent.Get()) label->text = ShownText();
}

std::string TextField::ShownText() const {
    if (!masked) return text_;
    std::string dots;
    dots.reserve(length_ * 3);
    for (size_t i = 0; i < length_; ++i) dots += "\u2022";
    return dots;
}

// -------------------------------------------------------------------- UiDriver

bool UiDriver::Click(const std::string& name) {
    auto takes = [](const Button& b) { return b.Interactable(); };
    if (auto* button = FindOnNamed<Button>(engine_, name, takes)) return button->Press();
    // A field: clicking it puts the keyboard (and a canvas's focus) there.
    if (auto* field = FindOnNamed<TextField>(engine_, name, [](const TextField& f) { return f.Interactable(); })) {
        for (Transform* t = &field->Owner().transform; t; t = t->Parent())
            if (auto* keys = t->Owner().GetComponent<KeyboardFocus>()) {
                keys->SetFocus(&field->Owner());
                return true;
            }
        field->ActivateInputField();
        return true;
    }
    // By what the button says, as a player reads it.
    for (auto* button : engine_.FindObjectsOfType<Button>()) {
        if (!button->Interactable()) continue;
        auto* label = button->Owner().GetComponentInChildren<Text>();
        if (label && label->Enabled() && label->Owner().ActiveInHierarchy() && label->text == name) return button->Press();
    }
    return false;
}

TextField* UiDriver::FocusedField() const {
    for (auto* keys : engine_.FindObjectsOfType<KeyboardFocus>())
        if (auto* obj = keys->Focused())
            if (auto* field = obj->GetComponent<TextField>(); field && obj->ActiveInHierarchy()) return field;
    return nullptr;
}

bool UiDriver::Type(const std::string& field, const std::string& text) {
    TextField* found = !field.empty() ? FindOnNamed<TextField>(engine_, field, [](const TextField&) { return true; })
                       : FocusedField()   ? FocusedField()
                                          : engine_.FindObjectOfType<TextField>();
    if (!found) return false;
    found->Type(text);
    return true;
}

bool UiDriver::Scroll(const std::string& name, float vertical) {
    auto* view = FindOnNamed<ScrollView>(engine_, name, [](const ScrollView&) { return true; });
    if (!view) return false;
    view->SetVerticalNormalizedPosition(vertical);
    return true;
}

Button* UiDriver::ButtonAt(Vec2 screenPoint) const {
    Button* top = nullptr;
    for (auto* obj : engine_.Objects())
        if (!obj->transform.Parent()) CollectHit(*obj, screenPoint, top);
    return top;
}

} // namespace engine::ui
