#pragma once
// Retained widgets, headless. The window front end draws them and feeds them
// input; tests and scripts drive them through the UiDriver.
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Rect.h"
#include "engine/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine::ui {

// Canvas units to pixels: the reference resolution scaled to the screen,
// blended in log space between matching its width (0) and its height (1).
// 1 when the reference resolution or the screen is empty.
float CanvasScaleFactor(const CanvasScaler& scaler, const Screen& screen);

// A widget's placement: anchors (fractions of the parent rectangle) and
// offsets of its corners from them, in canvas units; the local position
// moves it as a whole.
class RectTransform : public Component {
public:
    RectTransform();
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    Vec2 offsetMin{0, 0};
    Vec2 offsetMax{0, 0};
    // The rectangle on the screen, from the parents' rectangles (the root is
    // the screen). Offsets and the local position are in canvas units, scaled
    // by the nearest CanvasScaler on this object or above it.
    Rect ScreenRect() const;
    // The canvas scale factor that applies here (1 without a scaler).
    float ScaleFactor() const;
};

// Alpha and input of a panel and everything under it.
class CanvasGroup : public Component {
public:
    float Alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); } // kept within 0..1
    bool interactable = true;
    bool blocksRaycasts = true;

private:
    float alpha_ = 1;
};

class Image : public Component {
public:
    Color color = Color::White();
    std::string sprite; // picture name, for the game's drawables (the default look ignores it)
};

class Button : public Component {
public:
    bool interactable = true;
    // False for a button that only catches clicks (the veil behind a dialog):
    // the keyboard's focus passes it by.
    bool takesFocus = true;
    Event<> onClick;
    // Raises onClick when the button, and every panel group above it, takes input.
    bool Press();
    bool Interactable() const;
};

// What a widget holds, made the first time the widget is drawn in sight (or
// when asked): a list of hundreds of cards makes the insides of the few rows
// that show, and of the others only as they scroll into view.
class MadeWhenShown : public Component {
public:
    std::function<void(SceneObject&)> make; // builds under the owner
    bool Made() const { return made_; }
    // Makes them now, the first time only.
    void Make();

private:
    bool made_ = false;
};

// A scrolling list; `content` holds the items.
class ScrollView : public Component {
public:
    Ref<SceneObject> content;
    // 1 at the top, 0 at the bottom.
    float VerticalNormalizedPosition() const { return vertical_; }
    void SetVerticalNormalizedPosition(float v); // raises onValueChanged when it changes
    // 0 at the left, 1 at the right.
    float HorizontalNormalizedPosition() const { return horizontal_; }
    void SetHorizontalNormalizedPosition(float h); // raises onValueChanged when it changes
    Event<Vec2> onValueChanged;                   // (horizontal, vertical)

private:
    float horizontal_ = 0;
    float vertical_ = 1;
};

// Children in fixed cells, left to right and then downwards from the top
// left corner, as many to a row as fit the width (canvas units). As the
// content of a scroll view it grows downwards to hold every row, and the
// view's vertical position moves it: 1 shows the first row, 0 the last.
// When it grows or shrinks, the rows in sight stay in place.
// Arranged every frame, and by the front end before it draws.
class GridLayout : public Component {
public:
    Vec2 cellSize{150, 190};
    Vec2 spacing{12, 12};
    float padding = 12;
    int Columns() const { return columns_; }
    float ContentHeight() const { return contentHeight_; } // canvas units, after Arrange
    void Arrange();
    void Update() override { Arrange(); }

private:
    int columns_ = 1;
    float contentHeight_ = 0;
    float arrangedHeight_ = 0; // the scrolled height at the last arrangement
    // What the last arrangement was made from; the same again needs no work.
    bool arranged_ = false;
    uint64_t lastCells_ = 0;
    uint64_t lastChildren_ = 0; // the transform's children version then
    std::array<float, 9> lastInputs_{};
};

// Arranges every active grid (parents before children).
void ArrangeGrids(Engine& engine);

class TextField : public Component {
public:
    Ref<Text> textComponent;
    const std::string& GetText() const { return text_; }
    // Raises onValueChanged only when the text really changes.
    void SetText(const std::string& t);
    // Types characters at the end of the text and puts the caret there: one
    // change, or none when they would take the field past its limit. The
    // cost of a character does not grow with the text before it.
    bool Append(std::string_view characters);
    // The most characters the field takes (0: no limit). No form of the game
    // asks for more; it keeps a pasted or scripted flood of text from making
    // every later character slower.
    static constexpr size_t kDefaultCharacterLimit = 1000;
    size_t characterLimit = kDefaultCharacterLimit;
    int caretPosition = 0;  // in characters
    // A password: drawn (and shown on the label) as one dot per character.
    bool masked = false;
    // Shown dimmed while the field is empty.
    std::string placeholder;
    // The magnifier of a search field; a plain entry field has none.
    bool searchIcon = true;
    // The text as it is drawn: the dots of a masked field.
    std::string ShownText() const;
    void MoveTextEnd();     // caret to the end of the line
    void ForceLabelUpdate(); // the label shows the text now
    Event<const std::string&> onValueChanged;

    // The whole text selected (Ctrl+A, or a search opened again): what is
    // typed next replaces it, Backspace empties the field. Any change of
    // the text ends the selection.
    void SelectAll() { allSelected_ = !text_.empty(); }
    bool AllSelected() const { return allSelected_ && !text_.empty(); }
    // Characters typed as the keyboard types them: at the end of the text,
    // in place of a selection, one change per character.
    void Type(const std::string& characters);
    // The editing keys of a field that has the keyboard ("backspace",
    // "delete", "ctrl+a"): true when the key was one of them and went into
    // the field. Backspace takes a subscript digit with its tags.
    bool EditKey(const std::string& key);

    // Asks for the keyboard: the front end gives it to the field once the
    // field takes input (active, and every panel group above interactable).
    void ActivateInputField() { focusRequested_ = true; }
    // True once per request; the front end calls it.
    bool TakeFocusRequest();
    // Gives the keyboard back (the focus moved on); the front end takes the
    // request once.
    void DeactivateInputField() { releaseRequested_ = true; }
    bool TakeReleaseRequest();
    // Whether the front end has given this field the keyboard.
    bool HasKeyboard() const { return hasKeyboard_; }
    void SetHasKeyboard(bool has) { hasKeyboard_ = has; }
    bool Interactable() const;

private:
    void Changed();

    std::string text_;
    bool allSelected_ = false;
    size_t length_ = 0; // of text_, in characters
    bool focusRequested_ = false;
    bool releaseRequested_ = false;
    bool hasKeyboard_ = false;
};

// Drives widgets as a player would, by object name: what tests and
// scripted runs use, headless or in the window.
class UiDriver {
public:
    explicit UiDriver(Engine& engine) : engine_(engine) {}
    // Presses the active button on the object of that name, else the one
    // whose label reads `name`; false when there is none or it takes no
    // input. A text field of that name is given the focus instead.
    bool Click(const std::string& name);
    // Types each character into the field (by object name, else the field a
    // canvas's keyboard focus is on, else the first active field), one
    // change per character.
    bool Type(const std::string& field, const std::string& text);
    bool Scroll(const std::string& name, float vertical);
    // The field a canvas's keyboard focus is on, or null.
    TextField* FocusedField() const;
    // The topmost interactable button under a screen point.
    Button* ButtonAt(Vec2 screenPoint) const;

private:
    Engine& engine_;
};

} // namespace engine::ui
