/*
 * Paints a button face in layers, back to front: a darker copy shifted down, the gradient face, a
 * pale highlight, then the menu bars if asked for. Colour comes from the Image on the same object,
 * or white without one, and its alpha is multiplied by the context's.
 */
#include "ui/Pictures.h"

#include "engine/ui/WidgetPainter.h"
#include "engine/ui/Widgets.h"

#include <algorithm>

namespace ui {

using namespace engine::paint;

void GlassButtonPicture::Draw(engine::Canvas& canvas, const engine::DrawContext& context) {
    const engine::Rect& r = context.rect;
    auto* image = Owner().GetComponent<engine::ui::Image>();
    engine::Color c = image ? image->color : engine::Color::White();
    c.a *= context.alpha;
    if (c.a <= 0.002f || r.width <= 0 || r.height <= 0) return;
    const float s = std::max(0.3f, context.scale);
    const float m = std::min(r.width, r.height);
    // A white menu button takes the accent colour.
    engine::Color base = menuBars && Luminance(c) > 0.95f ? Alpha(engine::ui::kAccent, c.a) : c;
    // At scale 1 a 200 by 60 labelled button gets min(24, 18) = 18, and a 60 by 60 menu button
    // min(18, 16) = 16.
    const float radius = menuBars ? std::min(m * 0.3f, 16 * s) : std::min(r.height * 0.4f, 18 * s);
    canvas.Fill(engine::RoundedRect(engine::Shift(r, 0, 4 * s), radius), Alpha(Darker(base, 0.35f), base.a));
    canvas.FillGradient(engine::RoundedRect(r, radius), Alpha(Lighter(base, 0.18f), base.a), base);
    canvas.Fill(engine::RoundedRect({r.x + 4 * s, r.y + 3 * s, r.width - 8 * s, r.height * 0.42f}, radius * 0.8f),
                Rgba(1, 1, 1, 0.16f * base.a));
    if (!menuBars) return;
    const float cx = r.x + r.width * 0.5f;
    float bw = r.width * 0.46f, bh = std::max(2.0f, r.height * 0.075f);
    // The bars are centred at 0.31, 0.5 and 0.69 of the height.
    for (int i = -1; i <= 1; ++i) {
        float y = r.y + r.height * 0.5f + static_cast<float>(i) * r.height * 0.19f - bh * 0.5f;
        canvas.Fill(engine::RoundedRect({cx - bw * 0.5f, y, bw, bh}, bh * 0.5f), Rgba(1, 1, 1, 0.95f * c.a));
    }
}

} // namespace ui
