#include "engine/Drawing.h"

#include "engine/Camera.h"
#include "engine/Engine.h"

#include <algorithm>

namespace engine {

namespace {

// Every drawable, so that a frame need not look through every component for
// them: the new ones until they are sorted out, and those that draw in the
// world, in creation order. One that goes leaves a hole, closed up when the
// next frame walks the list.
struct Drawables {
    std::vector<Drawable*> fresh, world;
    size_t holes = 0;
};
PerEngine<Drawables> drawables;

// Set once, by the first widget; stateless functions, the same for every engine.
WidgetPass widgetPass;

} // namespace

void SetWidgetPass(WidgetPass pass) { widgetPass = pass; }

Drawable::Drawable() {
    auto& all = drawables.Get();
    slot_ = all.fresh.size();
    all.fresh.push_back(this);
}

Drawable::~Drawable() {
    auto& all = drawables.Get();
    auto& list = inWorld_ ? all.world : all.fresh;
    if (slot_ < list.size() && list[slot_] == this) {
        list[slot_] = nullptr;
        ++all.holes;
    }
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
    if (all.holes) {
        std::erase(all.world, nullptr);
        for (size_t i = 0; i < all.world.size(); ++i) all.world[i]->slot_ = i;
        all.holes = 0;
    }
    for (auto* d : all.fresh)
        if (d && !(widgetPass.isWidget && widgetPass.isWidget(d->Owner()))) {
            d->inWorld_ = true;
            d->slot_ = all.world.size();
            all.world.push_back(d);
        }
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

    if (widgetPass.draw) {
        widgetPass.draw(e, canvas, context.time);
        canvas.SetBlend(Blend::Normal);
        canvas.ClearClip();
    }
}

} // namespace engine
