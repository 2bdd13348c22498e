#pragma once
// Drawables: components that draw their own object. The window front end
// calls DrawFrame once a frame, in the frame's draw phase; the engine itself
// draws nothing it does not own (widgets in their default look).
#include "engine/Canvas.h"
#include "engine/SceneObject.h"
#include "engine/View.h"

namespace engine {

class Engine;

struct DrawContext {
    double time = 0;            // the game clock
    const View* view = nullptr; // the main camera's view; null when there is no camera
    // For a widget's drawable: its rectangle (canvas coordinates), the alpha
    // of the panel groups above it, and canvas units to pixels.
    Rect rect{};
    float alpha = 1;
    float scale = 1;
};

// Draws its object. On an object with a RectTransform it is a widget's
// picture, drawn in the widget's place instead of its Image's default look;
// otherwise it draws in the world, after the drawables of lower layers.
// Whether a drawable is a widget's is decided when it is first drawn.
class Drawable : public Component {
public:
    Drawable();
    ~Drawable() override;
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

    int layer = 0;
    virtual void Draw(Canvas& canvas, const DrawContext& context) = 0;

    // How the widget pass may keep a widget's picture between frames
    // (Canvas::KeptPicture): one drawn from the widget's state alone (its
    // rectangle, colours and texts, never the time) may be kept by itself,
    // or with everything its widget holds (the labels and pictures of a card).
    enum class Keeping { None, Itself, WithChildren };
    virtual Keeping PictureKeeping() const { return Keeping::None; }

private:
    friend void DrawFrame(Engine& engine, Canvas& canvas);
    // Its place in the frame's lists of drawables, so that it leaves them at once.
    bool inWorld_ = false;
    size_t slot_ = 0;
};

// The widgets' own part of a frame, which engine/ui puts in place when its
// first widget is made: whether an object is a widget (its drawables then
// draw in the widget's place, not in the world), and the drawing of every
// canvas's widgets after the world.
struct WidgetPass {
    bool (*isWidget)(const SceneObject& object) = nullptr;
    void (*draw)(Engine& engine, Canvas& canvas, double time) = nullptr;
};
void SetWidgetPass(WidgetPass pass);

// One frame, in this order: the world's drawables by layer (creation order
// within a layer), seen through the main camera; then the widgets of every
// canvas, root by root, in drawing order.
void DrawFrame(Engine& engine, Canvas& canvas);

} // namespace engine
