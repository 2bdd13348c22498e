#include "engine/Drawing.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ui/WidgetPainter.h"
#include "engine/ui/Widgets.h"

#include <algorithm>

namespace engine {

namespace {

// Every drawable, so that a frame need not look through every component for
// them: the new ones until they are sorted out, and those that draw in the
// world, in creation order.
struct Drawables {
    std::vector<Drawable*> fresh, world;
};
PerEngine<Drawables> drawables;

} // namespace

Drawable::Drawable() { drawables.Get().fresh.push_back(this); }

Drawable::~Drawable() {
    auto& all = drawables.Get();
    std::erase(all.fresh, this);
    std::erase(all.world, this);
}

void DrawFrame(Engine& e, Canvas& canvas) {
    DrawContext context;
    context.time = e.Time();
    View view;
    if (Camera* camera = Camera::Main()) {
        view = ViewOf(*camera, canvas.Width(), canvas.Height());
        context.view = &view;
    }

    auto& all = drawables.Get();
    for (auto* d : all.fresh)
        if (!d->Owner().GetComponent<ui::RectTransform>()) all.world.push_back(d);
    all.fresh.clear();
    std::vector<Drawable*> world;
    for (auto* d : all.world)
        if (d->Enabled() && !d->Owner().IsDestroying() && d->Owner().ActiveInHierarchy()) world.push_back(d);
    std::stable_sort(world.begin(), world.end(), [](const Drawable* a, const Drawable* b) { return a->layer < b->layer; });
    for (auto* d : world) {
        canvas.SetBlend(Blend::Normal);
        canvas.ClearClip();
        d->Draw(canvas, context);
    }
    canvas.SetBlend(Blend::Normal);
    canvas.ClearClip();

    ui::DrawWidgets(e, canvas, context.time);
    canvas.SetBlend(Blend::Normal);
    canvas.ClearClip();
}

} // namespace engine
