#include "engine/Drawing.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ui/WidgetPainter.h"
#include "engine/ui/Widgets.h"

#include <algorithm>

namespace engine {

void DrawFrame(Engine& e, Canvas& canvas) {
    DrawContext context;
    context.time = e.Time();
    View view;
    if (Camera* camera = Camera::Main()) {
        view = ViewOf(*camera, canvas.Width(), canvas.Height());
        context.view = &view;
    }

    std::vector<Drawable*> world;
    for (auto* d : e.FindObjectsOfType<Drawable>())
        if (d->Enabled() && !d->Owner().IsDestroying() && !d->Owner().GetComponent<ui::RectTransform>())
            world.push_back(d);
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
