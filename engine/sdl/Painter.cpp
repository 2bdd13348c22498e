/*
 * Paints one frame of the lab through an SDL renderer: the backdrop first, then each vessel with
 * what belongs to it, then the remaining particle effects, and the widgets on top. Draw is the
 * entry point and stores the window size in width_ and height_, which later steps read, so it has
 * to run before them. Vessel parts are given in vessel units, turned into pixels by Project and
 * PixelsPerUnit, and end as untextured triangles in the primitives. Nothing here sorts by depth,
 * so the order of the calls decides what covers what. firstSeen_ carries the start times of heaps
 * and streams from frame to frame, which lets their animations know their age.
 */
#include "engine/sdl/Painter.h"

#include "engine/Camera.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace engine::sdl {

namespace {

// Clamps before the cast, because a value outside 0..255 would not survive the conversion to
// Uint8. Rounding to nearest maps 1.0 to 255 and 0.5 (127.5) to 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Blends the colour but keeps the alpha of a, so Lighter and Darker change a tint without changing
// how transparent it is. With t = 0.25, a red of 0.2 mixed towards 1.0 becomes 0.4.
Color Mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}
Color Lighter(Color c, float t) { return Mix(c, Color::White(), t); }
Color Darker(Color c, float t) { return Mix(c, Color::Black(), t); }
// Replaces the alpha rather than scaling it. A caller that wants to fade a colour has to multiply
// itself, as in Alpha(c, c.a * p.alpha).
Color Alpha(Color c, float a) { return {c.r, c.g, c.b, std::clamp(a, 0.0f, 1.0f)}; }
Color Rgba(float r, float g, float b, float a) { return {r, g, b, a}; }
// The weights add up to 1, so white gives 1 and black 0. Alpha plays no part, so a faint white
// still counts as light when the widget code compares against its thresholds.
float Luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

const Color kAccent = Rgba(0.22f, 0.5f, 0.9f, 1);
const Color kGlass = Rgba(0.78f, 0.9f, 1.0f, 1);

// Heights in vessel units below the vessel's base: the stand and burner.
constexpr float kBenchBelow = 0.42f;

// Moves all four edges outwards, so the size changes by twice the amount: a 20 by 20 box at (10,
// 10) grown by 2 is 24 by 24 at (8, 8). A negative amount shrinks the box, which DrawImage uses
// for an inner outline.
ui::Rect Grow(const ui::Rect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }
ui::Rect Shift(const ui::Rect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

// Rounds the two corners outwards instead of rounding the width, so a partly covered pixel at
// either edge stays inside the clip. For x = 10.4 and width 5.2 the edges are 10 and 16, giving a
// width of 6. A negative size becomes zero.
SDL_Rect ToSdlRect(const ui::Rect& r) {
    int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    int x1 = static_cast<int>(std::ceil(r.x + r.width)), y1 = static_cast<int>(std::ceil(r.y + r.height));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The lab's particle colour at a moment of a particle's life.
Color ParticleColor(const ParticleEffect& fx, float life) {
    Color c = fx.startColor;
    // Colour keys replace the start colour, while alpha keys multiply its alpha, so a gradient
    // with alpha keys alone keeps the start colour. Each factor stacks: a start alpha of 0.5, a
    // key of 0.4 and a material alpha of 0.5 leave 0.1. The material factor is capped at 1 and so
    // cannot raise the alpha.
    if (!fx.colorOverLifetime.colorKeys.empty() || !fx.colorOverLifetime.alphaKeys.empty()) {
        Color g = fx.colorOverLifetime.Evaluate(life);
        if (!fx.colorOverLifetime.colorKeys.empty()) c = {g.r, g.g, g.b, c.a};
        if (!fx.colorOverLifetime.alphaKeys.empty()) c.a *= g.a;
    }
    // A faint material (a colourless gas) keeps its particles faint.
    if (auto* r = fx.GetComponent<Renderer>()) c.a *= std::min(1.0f, r->material.color.a);
    return c;
}

// Compares the live count with the count a steady emitter settles at, which is rate times
// lifetime: at 50 per second for 2 seconds that is 100, so 40 live particles give 0.4. When that
// product is not positive there is nothing to divide by, and the result is 1 while emitting and 0
// otherwise. DrawHeaps sizes its mounds with it and DrawEffect the flash of an explosion.
float Fullness(const ParticleEffect& fx) {
    float steady = fx.emissionRate * fx.lifetime;
    return steady > 0 ? Clamp01(static_cast<float>(fx.LiveParticles()) / steady) : (fx.IsEmitting() ? 1.0f : 0.0f);
}

} // namespace

// The renderer is taken as a pointer and is not created here, so it must stay valid for as long as
// Draw is called.
Painter::Painter(SDL_Renderer* renderer, Fonts& fonts) : renderer_(renderer), fonts_(fonts) {}

// ------------------------------------------------------------------ primitives

void Painter::Fill(const std::vector<Vec2>& pts, Color c) {
    if (pts.size() < 3 || c.a <= 0) return;
    // A flat fill is a gradient with equal ends, so both share one path to SDL.
    FillGradient(pts, c, c);
}

// Colours the vertices by their height between the polygon's own topmost and lowest point, and the
// renderer blends between them. The triangles fan out from pts[0], so the outline must be convex,
// or at least wholly visible from its first point. DrawHeaps starts its mound at the middle of the
// base for this.
void Painter::FillGradient(const std::vector<Vec2>& pts, Color top, Color bottom) {
    // One end may be fully transparent, as in the shadow the wall casts on the bench; the call is
    // skipped when both are.
    if (pts.size() < 3 || (top.a <= 0 && bottom.a <= 0)) return;
    float y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    std::vector<SDL_Vertex> v;
    v.reserve(pts.size());
    for (auto& p : pts) {
        // A polygon with no height would divide by zero here, so it takes the top colour
        // throughout.
        float t = y1 > y0 ? (p.y - y0) / (y1 - y0) : 0;
        Color c = Color::Lerp(top, bottom, t);
        v.push_back({{p.x, p.y}, ToSdl(c), {0, 0}});
    }
    std::vector<int> idx;
    idx.reserve((pts.size() - 2) * 3);
    // A polygon of n points needs n - 2 triangles: four points give 0, 1, 2 and 0, 2, 3.
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void Painter::Ellipse(Vec2 c, float rx, float ry, Color color) {
    if (rx <= 0 || ry <= 0 || color.a <= 0) return;
    // The number of sides follows the larger radius, so small dots stay cheap and big ones look
    // round: radius 50 gives 35 sides, radius 10 would give 7 and is raised to 12, and from about
    // 92 pixels on it stays at 64.
    int n = std::clamp(static_cast<int>(std::max(rx, ry) * 0.7f), 12, 64);
    std::vector<Vec2> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    Fill(pts, color);
}

void Painter::Circle(Vec2 c, float r, Color color) { Ellipse(c, r, r, color); }

// The stroke is centred on the radius, so it reaches half its width inside and half outside. The
// points do not repeat the first one, because the closed Polyline adds the last edge itself.
void Painter::Ring(Vec2 c, float r, float width, Color color) {
    if (r <= 0 || color.a <= 0) return;
    int n = std::clamp(static_cast<int>(r * 0.8f), 10, 48);
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    Polyline(pts, width, color, true);
}

// A fan around a centre vertex that has the full colour, with a rim of the same colour at alpha 0.
// Keeping the rim's red, green and blue makes the dot fade out evenly instead of shifting towards
// another colour.
void Painter::SoftDot(Vec2 c, float r, Color color) {
    if (r <= 0.3f || color.a <= 0) return;
    int n = std::clamp(static_cast<int>(r * 0.6f), 10, 36);
    std::vector<SDL_Vertex> v;
    v.reserve(static_cast<size_t>(n) + 1);
    v.push_back({{c.x, c.y}, ToSdl(color), {0, 0}});
    SDL_Color edge = ToSdl(Alpha(color, 0));
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        v.push_back({{c.x + r * std::cos(a), c.y + r * std::sin(a)}, edge, {0, 0}});
    }
    std::vector<int> idx;
    // Vertex 0 is the centre and the rim is 1 to n. The modulo closes the circle: with n = 10 the
    // last triangle is 0, 10, 1.
    for (int i = 1; i <= n; ++i) idx.insert(idx.end(), {0, i, i % n + 1});
    SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

// The corners must come in order around the edge, since the two triangles share the diagonal from
// a to c; swapping two neighbours would fold the shape. Each corner has its own colour, so a
// gradient can run in either direction.
void Painter::Quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color ca, Color cb, Color cc, Color cd) {
    SDL_Vertex v[4] = {{{a.x, a.y}, ToSdl(ca), {0, 0}},
                       {{b.x, b.y}, ToSdl(cb), {0, 0}},
                       {{c.x, c.y}, ToSdl(cc), {0, 0}},
                       {{d.x, d.y}, ToSdl(cd), {0, 0}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, nullptr, v, 4, idx, 6);
}

// Builds a rectangle by moving both ends sideways by half the width along the line's normal. From
// (0, 0) to (10, 0) at width 2 the corners lie at y = 1 and y = -1. The ends are cut square and do
// not reach past the two points.
void Painter::Line(Vec2 a, Vec2 b, float width, Color c) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    // A line of almost no length has no usable direction, and the division by len below would
    // fail.
    if (len < 1e-3f || c.a <= 0) return;
    float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
    Quad({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, c, c, c, c);
}

void Painter::Polyline(const std::vector<Vec2>& pts, float width, Color c, bool closed) {
    if (pts.size() < 2) return;
    for (size_t i = 0; i + 1 < pts.size(); ++i) Line(pts[i], pts[i + 1], width, c);
    if (closed) Line(pts.back(), pts.front(), width, c);
    // Round joints keep thick strokes from cracking at corners.
    if (width > 2.5f)
        for (size_t i = closed ? 0 : 1; i < (closed ? pts.size() : pts.size() - 1); ++i)
            Circle(pts[i], width * 0.5f, c);
}

// Untextured geometry uses the renderer's draw blend mode, so this affects all primitives that
// follow until it is switched back. A caller that turns it on has to turn it off before it
// returns, or the later glass and widgets would be added as light instead of painted over.
void Painter::Additive(bool on) { SDL_SetRenderDrawBlendMode(renderer_, on ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND); }

// ------------------------------------------------------------------ frame

void Painter::Draw(engine::Engine& e) {
    const ui::Screen& screen = ui::Screen::Current();
    // Read afresh each frame, so a resized window is followed without further work.
    width_ = static_cast<float>(screen.width);
    height_ = static_cast<float>(screen.height);
    const double time = e.Time();

    // Clip and blend mode are lasting renderer state, so both are set to a known value before the
    // backdrop is painted.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 30, 38, 56, 255);
    SDL_RenderClear(renderer_);

    std::vector<Vessel> vessels = FindVessels(e);
    Camera* camera = Camera::Main();
    View view;
    if (camera) view = ViewOf(*camera, width_, height_);
    // The first vessel in the list decides where the bench is for the backdrop. With a base at y =
    // 1 and a scale of 2 the bench lies at 1 - 0.42 * 2 = 0.16.
    float benchY = vessels.empty() ? -kBenchBelow : vessels.front().base.y - kBenchBelow * vessels.front().scale.y;
    // Without a camera the backdrop still gets drawn, with its fixed seam, and so do the widgets;
    // what lies in the world is skipped.
    DrawBackdrop(camera ? &view : nullptr, benchY);

    if (camera) {
        std::vector<ParticleEffect*> heaps, streams, bubbles, others, burners;
        for (auto* fx : e.FindObjectsOfType<ParticleEffect>()) {
            if (!fx->Enabled() || fx->Owner().IsDestroying()) continue;
            ParticleKind kind = KindOfEffect(fx->Name());
            if (kind == ParticleKind::BurnerFlame) { // drawn as the burner's flame, not as particles
                burners.push_back(fx);
                continue;
            }
            // The order of the tests matters: powder is taken out first, then the pouring stream
            // by its exact name, whatever kind that name maps to. What is left over is drawn after
            // the vessels.
            if (kind == ParticleKind::Powder)
                heaps.push_back(fx);
            else if (fx->Name() == "Pouring stream")
                streams.push_back(fx);
            else if (kind == ParticleKind::Bubbles)
                bubbles.push_back(fx);
            else
                others.push_back(fx);
        }
        // Forget heaps and streams that are gone, or streams that stopped.
        std::set<const Object*> live;
        // A heap counts as live for as long as its effect is found, even once it stops emitting,
        // because the settled mound stays visible. A stream counts only while it emits or has
        // particles, so one that starts again later gets a new start time and falls afresh.
        for (auto* h : heaps) live.insert(h);
        for (auto* s : streams)
            if (s->IsEmitting() || s->LiveParticles() > 0) live.insert(s);
        // The keys are object addresses and are only compared here, not followed. Dropping stale
        // ones also stops a new object at a reused address from inheriting an old age.
        std::erase_if(firstSeen_, [&](const auto& kv) { return !live.count(kv.first); });
        // try_emplace leaves an existing entry alone, so the time stays that of the first
        // sighting. A plain assignment would hold every age at zero.
        for (auto* obj : live) firstSeen_.try_emplace(obj, time);

        // Works from back to front within a vessel: the burner below, the back of the glass, the
        // liquid, what is in it, the front of the glass over all that, and the smoke last because
        // it rises out of the mouth.
        for (const Vessel& vessel : vessels) {
            bool lit = false;
            // VesselOf returns a pointer into this same vector, so comparing addresses tells
            // whether the effect belongs here. The vector must therefore not grow or be copied
            // while the loop runs.
            for (auto* f : burners)
                if (VesselOf(f->Owner(), vessels) == &vessel && f->IsEmitting()) lit = true;
            DrawBurner(view, vessel, lit, time);
            DrawGlassBack(view, vessel);
            DrawLiquid(view, vessel, time);
            std::vector<ParticleEffect*> mine;
            for (auto* h : heaps)
                if (VesselOf(h->Owner(), vessels) == &vessel) mine.push_back(h);
            DrawHeaps(view, vessel, mine, time);
            for (auto* b : bubbles)
                if (VesselOf(b->Owner(), vessels) == &vessel) DrawEffect(view, vessels, *b, ParticleKind::Bubbles, time);
            for (auto* s : streams)
                if (VesselOf(s->Owner(), vessels) == &vessel) DrawStream(view, vessels, *s, time);
            DrawGlassFront(view, vessel);
            DrawSmoke(view, vessel, time);
        }
        // With no vessel to match, the loop above did not run. Heaps are then laid out in a
        // default vessel, and a stream falls a fixed distance.
        if (vessels.empty()) {
            DrawHeaps(view, Vessel{}, heaps, time);
            for (auto* s : streams) DrawStream(view, vessels, *s, time);
        }
        // These come after all the vessels, so gas, fire and sparks pass in front of the glass.
        for (auto* fx : others) DrawEffect(view, vessels, *fx, KindOfEffect(fx->Name()), time);
    }

    DrawWidgets(e, time);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// ------------------------------------------------------------------ backdrop

void Painter::DrawBackdrop(const View* view, float benchY) {
    const float W = width_, H = height_;
    float seam = H * 0.76f;
    if (view) {
        // The seam between wall and bench is where a point on the bench, 1.6 units along z, lands
        // on screen. The limits keep both parts visible whatever the camera does: at 720 pixels
        // high the seam stays between 252 and 698.4. If the point is behind the camera, the fixed
        // 76% is kept.
        Projected back = WorldToScreen(*view, {0, benchY, 1.6f});
        if (back.inFront) seam = std::clamp(back.y, H * 0.35f, H * 0.97f);
    }
    // The wall: dusk blue, lighter towards the bench, with faint tiles.
    FillGradient({{0, 0}, {W, 0}, {W, seam}, {0, seam}}, Rgba(0.13f, 0.18f, 0.28f, 1), Rgba(0.25f, 0.33f, 0.46f, 1));
    // Tiles are an eleventh of the window high, about 65 pixels at 720, and at least 24. Rows are
    // counted upwards from the seam, and odd rows start one tile further right while joints are
    // two tiles apart, which gives the staggered pattern.
    const float tile = std::max(24.0f, H / 11.0f);
    int row = 0;
    for (float y = seam - tile; y > -tile; y -= tile, ++row) {
        Line({0, y}, {W, y}, 1, Rgba(1, 1, 1, 0.035f));
        float off = (row % 2) ? tile : 0;
        for (float x = off; x < W; x += 2 * tile) Line({x, y}, {x, y + tile}, 1, Rgba(1, 1, 1, 0.025f));
    }
    // A lamp's warm pool of light behind the vessel.
    SoftDot({W * 0.5f, seam * 0.62f}, std::max(W, H) * 0.42f, Rgba(1, 0.93f, 0.8f, 0.13f));

    // A shelf of bottles on the right.
    const float shelfY = seam * 0.36f, shelfX0 = W * 0.66f, shelfX1 = W * 0.96f;
    // Scale for the fixed pixel sizes below: 1 in a window 720 high, 1.5 in one 1080 high.
    const float u = H / 720.0f;
    const Color bottles[5] = {Rgba(0.45f, 0.8f, 0.6f, 0.55f), Rgba(0.95f, 0.6f, 0.35f, 0.55f),
                              Rgba(0.55f, 0.6f, 0.95f, 0.55f), Rgba(0.95f, 0.85f, 0.4f, 0.55f),
                              Rgba(0.85f, 0.5f, 0.75f, 0.55f)};
    for (int i = 0; i < 5; ++i) {
        // Five equal slots along the shelf, with the bottles centred at 10%, 30%, 50%, 70% and 90%
        // of its length.
        float cx = shelfX0 + (shelfX1 - shelfX0) * (0.1f + 0.2f * static_cast<float>(i));
        // Sizes come from a hash of the index, so the bottles differ from one another but keep
        // their size from frame to frame.
        float bh = (46 + 14 * Hash01(static_cast<uint32_t>(i) + 5u)) * u, bw = (26 + 8 * Hash01(static_cast<uint32_t>(i))) * u;
        ui::Rect body{cx - bw / 2, shelfY - bh, bw, bh * 0.72f};
        // The body is just 72% of the bottle's height, so its top moves down until it rests on the
        // shelf. The neck covers the upper 30%, which overlaps the body by 2% and leaves no gap.
        body.y = shelfY - body.height;
        Fill(RoundedRect(body, 6 * u), Alpha(kGlass, 0.16f));
        Fill(RoundedRect({body.x + 3 * u, body.y + body.height * 0.35f, body.width - 6 * u, body.height * 0.65f - 3 * u},
                         4 * u),
             bottles[i]);
        Fill(RoundedRect({cx - bw * 0.18f, shelfY - bh, bw * 0.36f, bh * 0.3f}, 2 * u), Alpha(kGlass, 0.2f));
        Fill(RoundedRect({cx - bw * 0.22f, shelfY - bh - 5 * u, bw * 0.44f, 7 * u}, 2 * u), Rgba(0.55f, 0.38f, 0.26f, 0.9f));
    }
    Fill(RoundedRect({shelfX0 - 8 * u, shelfY, shelfX1 - shelfX0 + 16 * u, 8 * u}, 3 * u), Rgba(0.5f, 0.36f, 0.26f, 1));
    Fill({{shelfX0 - 8 * u, shelfY + 8 * u}, {shelfX1 + 8 * u, shelfY + 8 * u}, {shelfX1 + 8 * u, shelfY + 16 * u},
          {shelfX0 - 8 * u, shelfY + 16 * u}},
         Rgba(0, 0, 0, 0.15f));

    // The bench: warm wood, a lit front edge and a shadow against the wall.
    FillGradient({{0, seam}, {W, seam}, {W, H}, {0, H}}, Rgba(0.62f, 0.46f, 0.33f, 1), Rgba(0.44f, 0.31f, 0.22f, 1));
    // Squaring the index spaces the lines at 1, 4, 9, 16 and 25 thirty-sixths of the bench. They
    // crowd together near the wall, which makes the flat area appear to recede.
    for (int i = 1; i < 6; ++i) {
        float y = seam + (H - seam) * static_cast<float>(i * i) / 36.0f;
        Line({0, y}, {W, y}, 1, Rgba(0.3f, 0.2f, 0.12f, 0.12f));
    }
    FillGradient({{0, seam}, {W, seam}, {W, seam + 10 * u}, {0, seam + 10 * u}}, Rgba(0, 0, 0, 0.28f), Rgba(0, 0, 0, 0));
    Line({0, seam}, {W, seam}, 2 * u, Rgba(1, 0.9f, 0.78f, 0.25f));
}

// ------------------------------------------------------------------ vessels

std::vector<Painter::Vessel> Painter::FindVessels(engine::Engine& e) const {
    // Gathers vessels in two passes: the parents of liquids first, then objects tagged as
    // containers. The order shows on screen, since Draw takes the bench height from the first
    // entry.
    std::vector<Vessel> out;
    auto add = [&](SceneObject* obj, LiquidRenderer* liquid) {
        // An object found twice stays one entry. If it was first added without a liquid, a later
        // shown liquid fills the slot; a liquid already there is kept.
        for (auto& v : out)
            if (v.object == obj) {
                if (!v.liquid) v.liquid = liquid;
                return;
            }
        Vessel v;
        v.object = obj;
        v.liquid = liquid;
        v.base = obj->transform.Position();
        Vec3 s = obj->transform.LossyScale();
        // Mirrored objects are treated as upright by dropping the sign, and a scale of almost zero
        // becomes 1. DrawHeaps and DrawEffect divide by these values, so they must not be zero.
        v.scale = {std::fabs(s.x) > 1e-4f ? std::fabs(s.x) : 1.0f, std::fabs(s.y) > 1e-4f ? std::fabs(s.y) : 1.0f};
        out.push_back(v);
    };
    // The parent is the vessel, the liquid just its content. A liquid that is hidden or disabled
    // therefore still adds its parent, with a null liquid, and the glass is drawn empty.
    for (auto* liquid : e.FindObjectsOfType<LiquidRenderer>(true)) {
        Transform* parent = liquid->Owner().transform.Parent();
        if (!parent || !parent->Owner().ActiveInHierarchy() || parent->Owner().IsDestroying()) continue;
        bool shown = liquid->Owner().ActiveInHierarchy() && liquid->Enabled();
        add(&parent->Owner(), shown ? liquid : nullptr);
    }
    // Catches containers that have no liquid under them. For one already listed this changes
    // nothing, since add returns early and passes no liquid.
    for (auto* obj : e.Objects())
        if (obj && obj->tag == "BottomContainer" && obj->ActiveInHierarchy() && !obj->IsDestroying()) add(obj, nullptr);
    return out;
}

// Walks up from the object itself through its parents, so the closest enclosing vessel wins over a
// distant one. The result points into the given vector and is null just when that vector is empty.
const Painter::Vessel* Painter::VesselOf(const SceneObject& obj, const std::vector<Vessel>& vessels) const {
    for (const Transform* t = &obj.transform; t; t = t->Parent())
        for (const auto& v : vessels)
            if (v.object == &t->Owner()) return &v;
    // Not under a vessel (a precipitate sits at its own place): the nearest one.
    const Vessel* best = nullptr;
    float bestD = 0;
    Vec3 p = obj.transform.Position();
    for (const auto& v : vessels) {
        // Distance is measured across x and z; height is left out, so an effect high above a
        // vessel still matches it. On a tie the earlier vessel is kept.
        float d = std::fabs(p.x - v.base.x) + std::fabs(p.z - v.base.z);
        if (!best || d < bestD) {
            best = &v;
            bestD = d;
        }
    }
    return best;
}

// Places a point given in vessel units on the plane through the vessel's base, facing along z. A
// local (0.5, 1) with a scale of (2, 3) lies at base + (1, 3, 0). The vessel's rotation does not
// enter.
Vec2 Painter::Project(const View& v, const Vessel& vessel, Vec2 local) const {
    Projected p = WorldToScreen(v, vessel.base + Vec3{local.x * vessel.scale.x, local.y * vessel.scale.y, 0});
    return {p.x, p.y};
}

// Height in vessel units, not world units. An empty vessel reports the inside of its floor, which
// is one wall thickness up, so streams and bubbles have a level to work with even without liquid.
float Painter::LiquidTop(const Vessel& vessel) const {
    if (vessel.liquid && vessel.liquid->fill > 0) return SurfaceHeight(vessel.shape, vessel.liquid->fill);
    return vessel.shape.wall;
}

void Painter::DrawBurner(const View& v, const Vessel& vessel, bool lit, double time) {
    auto P = [&](float x, float y) { return Project(v, vessel, {x, y}); };
    // Pixels per vessel unit at the depth of the base, used for widths and radii, while positions
    // go through P. With ppu at 200, a leg 0.025 units wide is 5 pixels.
    const float ppu = PixelsPerUnit(v, WorldToScreen(v, vessel.base).depth) * vessel.scale.x;
    const float bench = -kBenchBelow;
    const float t = static_cast<float>(time);

    Ellipse(P(0, bench), 0.7f * ppu, 0.05f * ppu, Rgba(0, 0, 0, 0.28f));
    // Tripod: a ring under the glass, three legs to the bench.
    const Color metal = Rgba(0.3f, 0.33f, 0.38f, 1);
    Line(P(-0.5f, -0.03f), P(-0.66f, bench), 0.025f * ppu, Darker(metal, 0.2f));
    Line(P(0.5f, -0.03f), P(0.66f, bench), 0.025f * ppu, Darker(metal, 0.2f));
    Line(P(0.05f, -0.03f), P(0.12f, bench + 0.03f), 0.02f * ppu, Darker(metal, 0.45f));

    // The burner: base, tube, brass collar.
    Vec2 b0 = P(-0.17f, bench + 0.06f), b1 = P(0.17f, bench);
    Fill(RoundedRect({b0.x, b0.y, b1.x - b0.x, b1.y - b0.y}, 0.02f * ppu), Rgba(0.24f, 0.26f, 0.3f, 1));
    // The tube's mouth is at -0.17, the same height at which the flame below begins, so the two
    // have to be changed together. World y points up, so the higher y gives the upper corner on
    // screen.
    Vec2 t0 = P(-0.045f, -0.17f), t1 = P(0.045f, bench + 0.06f);
    FillGradient({{t0.x, t0.y}, {t1.x, t0.y}, {t1.x, t1.y}, {t0.x, t1.y}}, Rgba(0.68f, 0.71f, 0.76f, 1),
                 Rgba(0.42f, 0.45f, 0.5f, 1));
    Line({t0.x + 0.012f * ppu, t0.y}, {t0.x + 0.012f * ppu, t1.y}, 0.012f * ppu, Rgba(1, 1, 1, 0.35f));
    Vec2 c0 = P(-0.055f, bench + 0.16f), c1 = P(0.055f, bench + 0.12f);
    Fill(RoundedRect({c0.x, c0.y, c1.x - c0.x, c1.y - c0.y}, 0.01f * ppu), Rgba(0.85f, 0.66f, 0.3f, 1));
    Circle(P(0.1f, bench + 0.09f), 0.025f * ppu, Rgba(0.85f, 0.2f, 0.2f, 1));
    Line(P(0.045f, bench + 0.09f), P(0.08f, bench + 0.09f), 0.015f * ppu, Rgba(0.85f, 0.66f, 0.3f, 1));

    if (lit) {
        // A Bunsen flame: blue outer cone, bright inner cone, flickering.
        float h = 0.13f * (1 + 0.1f * std::sin(t * 23) + 0.06f * std::sin(t * 37 + 1));
        // The height above combines two sines of unrelated speed, so the flicker does not look
        // like a steady pulse. It stays between about 0.109 and 0.151 units, which leaves the tip,
        // starting from -0.17, just below the vessel's base at 0.
        float sway = 0.01f * std::sin(t * 13);
        // Traces the flame from its lower left over the tip to its lower right. Only the tip takes
        // the sway, so the foot stays on the tube. The colour is at 40% of its alpha at the top
        // and full at the bottom.
        auto cone = [&](float width, float height, Color c) {
            std::vector<Vec2> pts;
            const float y0 = -0.17f;
            pts.push_back(P(-width * 0.5f, y0));
            pts.push_back(P(-width * 0.62f, y0 + height * 0.3f));
            pts.push_back(P(-width * 0.42f, y0 + height * 0.68f));
            pts.push_back(P(sway, y0 + height));
            pts.push_back(P(width * 0.42f, y0 + height * 0.68f));
            pts.push_back(P(width * 0.62f, y0 + height * 0.3f));
            pts.push_back(P(width * 0.5f, y0));
            FillGradient(pts, Alpha(c, c.a * 0.4f), c);
        };
        // The glow and both cones add up as light. Normal blending has to be back before the glass
        // is drawn.
        Additive(true);
        SoftDot(P(0, -0.05f), 0.32f * ppu, Rgba(1, 0.55f, 0.2f, 0.22f));
        cone(0.09f, h, Rgba(0.3f, 0.5f, 1, 0.75f));
        cone(0.05f, h * 0.55f, Rgba(0.75f, 0.9f, 1, 0.85f));
        Additive(false);
    }
}

// Fills the inside of the glass with a faint tint, going down the left side and back up the right,
// from just under the lip to the floor. It is drawn before the liquid and so shows through and
// above it.
void Painter::DrawGlassBack(const View& v, const Vessel& vessel) {
    const VesselShape& s = vessel.shape;
    std::vector<Vec2> pts;
    const int n = 14;
    for (int i = 0; i <= n; ++i) {
        float y = s.height - s.lip - (s.height - s.lip - s.wall) * static_cast<float>(i) / n;
        // The width is asked for slightly above the floor even at the lowest sample, where y
        // equals the wall thickness, while the point itself keeps its true y.
        pts.push_back(Project(v, vessel, {-InnerHalfWidth(s, std::max(y, s.wall + 1e-3f)), y}));
    }
    for (int i = n; i >= 0; --i) {
        float y = s.height - s.lip - (s.height - s.lip - s.wall) * static_cast<float>(i) / n;
        pts.push_back(Project(v, vessel, {InnerHalfWidth(s, std::max(y, s.wall + 1e-3f)), y}));
    }
    FillGradient(pts, Alpha(kGlass, 0.07f), Alpha(kGlass, 0.16f));
}

void Painter::DrawLiquid(const View& v, const Vessel& vessel, double time) {
    // Written as a negated comparison, so a fill that is not a number is rejected along with zero
    // and negative ones.
    if (!vessel.liquid || !(vessel.liquid->fill > 0)) return;
    const LiquidRenderer& L = *vessel.liquid;
    const VesselShape& s = vessel.shape;
    const float t = static_cast<float>(time);
    const float ppu = PixelsPerUnit(v, WorldToScreen(v, vessel.base).depth) * vessel.scale.x;

    LiquidWave wave;
    // Turbulence is raised fourfold before it becomes a wave height. The lower limits on frequency
    // and speed keep the surface drifting even when the model sets both to zero.
    wave.amplitude = WaveAmplitude(s, L.turbulence * 4, L.waveFrequency);
    wave.frequency = std::max(0.5f, L.waveFrequency);
    wave.phase = t * std::max(0.2f, L.speed) * 2.2f;
    auto cols = LiquidColumns(s, L.fill, wave, 40);
    // The loops below subtract from cols.size(), which is unsigned and would wrap round for an
    // empty list.
    if (cols.size() < 2) return;
    const float level = SurfaceHeight(s, L.fill);

    // The model's alpha is a shader's; on a flat picture the liquid needs more
    // body, but a clear solution (alpha about a quarter) must still read as
    // clear against the wall behind it, not as milk.
    const Color main = L.mainColor;
    // A model alpha of 0.25 gives 0.41, 0 is raised to 0.25, and 1 would give 1.05 and is held at
    // 0.92, so even a dense liquid lets a little through.
    const float body = std::clamp(0.2f + 0.85f * main.a, 0.25f, 0.92f);
    const Color top = Alpha(Lighter(main, 0.1f), body * 0.92f), bottom = Alpha(Darker(main, 0.28f), body);
    // Shades by height above the floor relative to the level at rest. A crest above that level is
    // clamped to the top colour, and the lower limit on the divisor covers a liquid that is barely
    // there.
    auto at = [&](float y) { return Color::Lerp(bottom, top, Clamp01((y - s.wall) / std::max(1e-3f, level - s.wall))); };
    const float band = 0.035f;
    const Color bandColor = Alpha(Lighter(main, 0.45f), std::min(1.0f, body + 0.05f));
    // Neighbouring columns share an edge with equal positions and colours, so no seam shows
    // between them.
    for (size_t i = 0; i + 1 < cols.size(); ++i) {
        const auto &a = cols[i], &b = cols[i + 1];
        Quad(Project(v, vessel, {a.x, a.top}), Project(v, vessel, {b.x, b.top}), Project(v, vessel, {b.x, b.bottom}),
             Project(v, vessel, {a.x, a.bottom}), at(a.top), at(b.top), at(b.bottom), at(a.bottom));
        // The lit band just under the surface.
        float ab = std::max(a.bottom, a.top - band), bb = std::max(b.bottom, b.top - band);
        // The band fades to nothing 0.035 units below the surface. Where the liquid is shallower
        // than that, ab and bb stop at the floor, so the light does not spill through the glass.
        Quad(Project(v, vessel, {a.x, a.top}), Project(v, vessel, {b.x, b.top}), Project(v, vessel, {b.x, bb}),
             Project(v, vessel, {a.x, ab}), bandColor, bandColor, Alpha(bandColor, 0), Alpha(bandColor, 0));
    }

    // Meniscus and foam: a bright line, frothier as the liquid churns.
    const float churn = Clamp01(L.turbulence * 8);
    std::vector<Vec2> surface;
    for (auto& c : cols) surface.push_back(Project(v, vessel, {c.x, c.top}));
    Color foam = L.foamColor;
    // The line grows from 1.5 to 4.5 pixels. Once it passes 2.5, at a churn of about a third,
    // Polyline also rounds its joints.
    Polyline(surface, 1.5f + 3.0f * churn, Alpha(foam, std::clamp(foam.a + 0.3f + 0.4f * churn, 0.0f, 0.9f)));
    if (churn > 0.05f) {
        // From 13 bubbles just above the threshold up to 80 at full churn.
        int n = 10 + static_cast<int>(70 * churn);
        for (int i = 0; i < n; ++i) {
            // The hash depends on the index alone, so a bubble keeps its place across the vessel
            // and rides up and down with the wave.
            float u = Hash01(static_cast<uint32_t>(i) * 17u + 3u);
            // Finds the column under u and the fraction within it: with 41 samples u = 0.51 gives
            // 20.4, so k is 20 and f is 0.4. The limit matters for u = 1, which would otherwise
            // read cols[k + 1] past the end.
            size_t k = std::min(cols.size() - 2, static_cast<size_t>(u * static_cast<float>(cols.size() - 1)));
            float f = u * static_cast<float>(cols.size() - 1) - static_cast<float>(k);
            float x = cols[k].x + (cols[k + 1].x - cols[k].x) * f;
            float y = cols[k].top + (cols[k + 1].top - cols[k].top) * f;
            float pulse = 0.6f + 0.4f * std::sin(t * 5 + u * 40);
            // Sinks the bubble by up to 0.012 units so that the foam does not sit in one thin row.
            y -= 0.012f * Hash01(static_cast<uint32_t>(i) + 99u);
            Circle(Project(v, vessel, {x, y}), (0.008f + 0.012f * Hash01(static_cast<uint32_t>(i) + 7u)) * ppu * pulse,
                   Alpha(foam, std::clamp(foam.a * 2 + 0.3f, 0.0f, 0.85f)));
        }
    }

    // Sparkles twinkle inside the liquid.
    if (L.sparkleIntensity > 0) {
        // Ten sparkles per unit of intensity, held at 80 from an intensity of 8 on.
        int n = std::min(80, static_cast<int>(10 * L.sparkleIntensity));
        Additive(true);
        for (int i = 0; i < n; ++i) {
            auto u = static_cast<uint32_t>(i);
            float y = s.wall + (level - s.wall) * Hash01(u * 31u + 1u);
            // The spread follows the glass at that height, less a small margin, so sparkles stay
            // inside the rounded bottom too. Heights are taken up to the level at rest, not to the
            // moving surface.
            float x = (Hash01(u * 37u + 2u) * 2 - 1) * std::max(0.0f, InnerHalfWidth(s, y) - 0.02f);
            // Negative halves of the sine are cut off and the rest raised to the fourth power, so
            // a sparkle is dark about half the time and then flashes briefly. Its hash shifts the
            // phase, so they do not flash together.
            float tw = std::pow(std::max(0.0f, std::sin(t * std::max(0.5f, L.speed) * 3 + Hash01(u + 5u) * 6.28f)), 4.0f);
            if (tw < 0.02f) continue;
            Vec2 p = Project(v, vessel, {x, y});
            // Sized by window height rather than by the vessel, so a sparkle keeps its share of
            // the picture when the camera moves.
            float r = (1.5f + 2.5f * Hash01(u + 11u)) * (0.5f + tw) * (height_ / 720.0f);
            SoftDot(p, r * 2.5f, Rgba(1, 1, 0.95f, 0.5f * tw));
            if (tw > 0.6f) {
                Line({p.x - r * 3, p.y}, {p.x + r * 3, p.y}, 1, Rgba(1, 1, 1, 0.7f * tw));
                Line({p.x, p.y - r * 3}, {p.x, p.y + r * 3}, 1, Rgba(1, 1, 1, 0.7f * tw));
            }
        }
        Additive(false);
    }
}

// Draws 22 puffs without storing them: the position of each follows from its index and the time. A
// puff starts at the liquid's level, drifts up while it grows, and ends 0.9 units above the rim.
void Painter::DrawSmoke(const View& v, const Vessel& vessel, double time) {
    if (!vessel.liquid || !vessel.liquid->smoke) return;
    const VesselShape& s = vessel.shape;
    const float ppu = PixelsPerUnit(v, WorldToScreen(v, vessel.base).depth) * vessel.scale.x;
    const float level = LiquidTop(vessel);
    for (int i = 0; i < 22; ++i) {
        auto u = static_cast<uint32_t>(i);
        // A cycle takes 1 / 0.28, about 3.6 seconds, and the hash spreads the starts. The
        // remainder is taken in double before narrowing, so the motion stays smooth after a long
        // run.
        float life = static_cast<float>(std::fmod(time * 0.28 + Hash01(u * 7u + 1u), 1.0));
        float x = (Hash01(u * 3u + 2u) - 0.5f) * 0.6f + std::sin(static_cast<float>(time) * 0.9f + static_cast<float>(i)) * 0.08f * life;
        float y = level + life * (s.height - level + 0.9f);
        float r = (0.06f + 0.2f * life) * ppu;
        // The sine makes the alpha zero at both ends of a life, which hides the jump from the top
        // back to the surface.
        SoftDot(Project(v, vessel, {x, y}), r, Rgba(0.86f, 0.87f, 0.9f, 0.32f * std::sin(kPi * life)));
    }
}

void Painter::DrawGlassFront(const View& v, const Vessel& vessel) {
    const VesselShape& s = vessel.shape;
    const float ppu = PixelsPerUnit(v, WorldToScreen(v, vessel.base).depth) * vessel.scale.x;
    std::vector<Vec2> outline;
    for (auto& p : VesselOutline(s, 8)) outline.push_back(Project(v, vessel, p));
    const float stroke = std::max(2.0f, 0.022f * ppu);
    // A dark stroke two pixels wider goes underneath, leaving a one-pixel edge on either side that
    // keeps the pale glass visible against a bright background.
    Polyline(outline, stroke + 2, Rgba(0.05f, 0.1f, 0.18f, 0.25f));
    Polyline(outline, stroke, Alpha(kGlass, 0.72f));

    // The rim seen from just above: a flat ellipse.
    Vec2 l = Project(v, vessel, {-s.radius - s.lip, s.height}), r = Project(v, vessel, {s.radius + s.lip, s.height});
    Vec2 c{(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f};
    // The width comes from the projected lip ends, so the ellipse meets the outline. The height is
    // a fixed share of the scale and at least 3 pixels, so the rim does not collapse to a line
    // when far away.
    float rx = (r.x - l.x) * 0.5f, ry = std::max(3.0f, 0.04f * ppu);
    std::vector<Vec2> rim;
    for (int i = 0; i < 40; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 40.0f;
        rim.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    Polyline(rim, std::max(1.5f, stroke * 0.7f), Alpha(kGlass, 0.55f), true);

    // Highlights: a long one on the left, a short one on the right.
    auto streak = [&](float x, float y0, float y1, float w, float a) {
        Vec2 p0 = Project(v, vessel, {x, y0}), p1 = Project(v, vessel, {x, y1});
        Vec2 q0 = Project(v, vessel, {x + w, y0}), q1 = Project(v, vessel, {x + w, y1});
        // Fades in from nothing at y0 to full strength at y1. The second quad covers the top
        // quarter again, so the upper end of the streak is the brightest.
        Quad(p0, q0, q1, p1, Rgba(1, 1, 1, 0), Rgba(1, 1, 1, 0), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a));
        Quad(p1, q1, Project(v, vessel, {x + w, y1 - (y1 - y0) * 0.25f}),
             Project(v, vessel, {x, y1 - (y1 - y0) * 0.25f}), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a * 0.8f),
             Rgba(1, 1, 1, a * 0.8f));
    };
    streak(-s.radius + 0.06f, s.height * 0.12f, s.height * 0.82f, 0.05f, 0.28f);
    streak(s.radius - 0.1f, s.height * 0.55f, s.height * 0.8f, 0.025f, 0.2f);

    // Graduation marks.
    for (int i = 1; i <= 4; ++i) {
        // Marks sit at 31%, 47%, 63% and 79% of the height, and the second and fourth are the long
        // ones. They share their right end near the wall and grow inwards.
        float y = s.height * (0.15f + 0.16f * static_cast<float>(i));
        float len = (i % 2 == 0) ? 0.14f : 0.08f;
        Line(Project(v, vessel, {s.radius - 0.04f - len, y}), Project(v, vessel, {s.radius - 0.04f, y}),
             std::max(1.0f, 0.008f * ppu), Alpha(kGlass, 0.45f));
    }
}

// Draws heaps in list order, with stack holding how high the ones so far have built up. A heap
// whose name begins with "Powder" pours in from its own position; the others are treated as solids
// forming in the liquid. Both end as the same kind of mound, whose growth depends on the age since
// firstSeen_.
void Painter::DrawHeaps(const View& v, const Vessel& vessel, const std::vector<ParticleEffect*>& heaps, double time) {
    if (heaps.empty()) return;
    const VesselShape& s = vessel.shape;
    const float ppu = PixelsPerUnit(v, WorldToScreen(v, vessel.base).depth) * vessel.scale.x;
    const float ri = s.radius - s.wall;
    const float surface = LiquidTop(vessel);
    float stack = 0; // heaps settle on one another
    int seed = 0;
    for (auto* fx : heaps) {
        ++seed;
        // Looks for the first useful colour: the material's emission colour, then its plain colour
        // unless that is pure white, then the effect's start colour.
        Color colour = fx->startColor;
        if (auto* r = fx->GetComponent<Renderer>()) {
            if (r->material.HasColor("_EmissionColor"))
                colour = r->material.GetColor("_EmissionColor");
            else if (!(r->material.color == Color::White()))
                colour = r->material.color;
        }
        // A solid should not look like mist, so even a faint colour is raised to 0.85.
        colour.a = std::max(colour.a, 0.85f);
        auto it = firstSeen_.find(fx);
        // An effect with no recorded start is taken as ten seconds old, which is past both
        // animations, so it appears already settled.
        const float age = it == firstSeen_.end() ? 10.0f : static_cast<float>(time - it->second);
        const bool fromAbove = fx->Name().starts_with("Powder");
        const float amount = Fullness(*fx);
        Vec3 wp = fx->GetTransform().Position();
        // The reverse of what Project does: from world position to vessel units, which the shape
        // and the heap are measured in.
        float lx = (wp.x - vessel.base.x) / vessel.scale.x, ly = (wp.y - vessel.base.y) / vessel.scale.y;

        float grow;
        if (fromAbove) {
            // Grains pour from where the heap was dropped, then it lies still.
            float pour = 1.6f;
            // The mound waits 0.3 seconds for the first grains to land and is full at 1.5 seconds;
            // at 0.9 it is halfway.
            grow = Clamp01((age - 0.3f) / 1.2f);
            if (age < pour && fx->IsEmitting()) {
                // Adding 20 gives a visible stream even when few particles have been emitted yet,
                // and the total is held at 70 before ParticlesToDraw applies its own cap.
                int n = ParticlesToDraw(ParticleKind::Powder, std::min(fx->LiveParticles() + 20, 70));
                float floorY = s.wall + stack + 0.02f;
                for (int i = 0; i < n; ++i) {
                    // The fall ends at the top of the heaps already there, not at the glass floor.
                    // The lower limit keeps some movement when the drop point is almost on the
                    // heap.
                    ParticleSample p = SampleParticle(ParticleKind::Powder, i, time, 0.6f, std::max(0.1f, ly - floorY));
                    float x = std::clamp(lx + p.offset.x, -ri + 0.02f, ri - 0.02f);
                    Circle(Project(v, vessel, {x, ly + p.offset.y}), std::max(1.0f, p.size * ppu),
                           Alpha(Mix(colour, Color::White(), 0.15f * Hash01(static_cast<uint32_t>(i))), colour.a));
                }
            }
        } else {
            // A precipitate clouds the liquid, then settles as flakes.
            grow = Clamp01(age / 3.0f);
            // Clouding needs liquid above the floor, and it ends at 3.5 seconds, half a second
            // after the mound has stopped growing.
            if (age < 3.5f && surface > s.wall + 0.02f) {
                // Starts at 0.45 for a full heap and thins out evenly: at 1.75 seconds it is
                // 0.225. The quads below use 40% of it at the surface, so the cloud is denser
                // towards the bottom.
                float cloud = 0.45f * (1 - Clamp01(age / 3.5f)) * amount;
                // The default wave has no amplitude, so the cloud has a flat top while the liquid
                // itself ripples.
                auto cols = LiquidColumns(s, vessel.liquid ? vessel.liquid->fill : 0, {}, 16);
                for (size_t i = 0; i + 1 < cols.size(); ++i) {
                    const auto &a = cols[i], &b = cols[i + 1];
                    Color ct = Alpha(colour, cloud * 0.4f), cb = Alpha(colour, cloud);
                    Quad(Project(v, vessel, {a.x, a.top}), Project(v, vessel, {b.x, b.top}),
                         Project(v, vessel, {b.x, b.bottom}), Project(v, vessel, {a.x, a.bottom}), ct, ct, cb, cb);
                }
                int n = 50;
                for (int i = 0; i < n; ++i) {
                    ParticleSample p = SampleParticle(ParticleKind::Powder, i, time, 2.5f, surface - s.wall - stack);
                    // Flakes form across the whole width of the liquid, unlike poured grains,
                    // which start from one point. The hash fixes where each one falls.
                    float x = (Hash01(static_cast<uint32_t>(i) * 11u + 4u) * 2 - 1) * (ri - 0.04f) + p.offset.x;
                    Circle(Project(v, vessel, {x, surface + p.offset.y}), std::max(1.0f, p.size * ppu),
                           Alpha(colour, colour.a * (1 - Clamp01(age / 3.5f))));
                }
            }
        }
        // Skipped before stack is raised, so a heap that has not begun to form does not lift the
        // next one.
        if (amount <= 0.01f || grow <= 0) continue;

        // The settled heap: a low mound, wider and higher with more powder.
        float w = ri * (0.35f + 0.45f * amount) * (0.5f + 0.5f * grow);
        // Width and height both follow the amount. At full growth, an amount of 0.5 gives a half
        // width of 0.575 ri and a height of 0.06, and a full heap 0.8 ri and 0.095.
        float h = (0.025f + 0.07f * amount) * grow;
        // A poured heap lies under its drop point but is moved inwards until its edges are inside
        // the glass. Since w is at most 0.8 ri, the lower limit stays below the upper one, as
        // std::clamp requires. A precipitate settles in the middle.
        float cx = fromAbove ? std::clamp(lx, -ri + w, ri - w) : 0.0f;
        float base = s.wall + stack;
        std::vector<Vec2> mound;
        const int seg = 18;
        // The middle of the base comes first because FillGradient fans its triangles out from that
        // point.
        mound.push_back(Project(v, vessel, {cx, base}));
        for (int i = 0; i <= seg; ++i) {
            float u = 2 * static_cast<float>(i) / seg - 1;
            float x = cx + w * u;
            // Roughens the top by up to 7% either way. The seed is the heap's place in the list,
            // so the shape holds still between frames and differs between heaps.
            float bump = 1 + 0.14f * (Hash01(static_cast<uint32_t>(seed * 97 + i)) - 0.5f);
            // The mound follows the glass where the rounded bottom rises above the base. The
            // height falls to zero at both edges, and the limit at 0 guards pow against a slightly
            // negative value from rounding.
            float y = std::max(InnerFloor(s, x), base) + h * std::pow(std::max(0.0f, 1 - u * u), 0.7f) * bump;
            mound.push_back(Project(v, vessel, {x, y}));
        }
        FillGradient(mound, Lighter(colour, 0.22f), Darker(colour, 0.22f));
        for (int i = 0; i < 16; ++i) {
            auto k = static_cast<uint32_t>(seed * 131 + i);
            // Specks stay within 80% of the width and below 80% of the mound's height at that
            // point, so they lie on the heap and not beside it.
            float u = Hash01(k) * 1.6f - 0.8f;
            float y = base + h * std::pow(std::max(0.0f, 1 - u * u), 0.7f) * Hash01(k + 3u) * 0.8f;
            Circle(Project(v, vessel, {cx + w * u, y}), std::max(0.8f, 0.006f * ppu),
                   Hash01(k + 7u) > 0.5f ? Alpha(Lighter(colour, 0.4f), 0.7f) : Alpha(Darker(colour, 0.35f), 0.6f));
        }
        // The next heap starts at 55% of this one's height, so it overlaps the rounded top instead
        // of balancing on its peak.
        stack += h * 0.55f;
    }
}

void Painter::DrawStream(const View& v, const std::vector<Vessel>& vessels, ParticleEffect& stream, double time) {
    // The same test by which Draw decides whether a stream keeps its entry in firstSeen_.
    if (!stream.IsEmitting() && stream.LiveParticles() <= 0) return;
    Color colour = stream.startColor;
    // The colour is on the stream's parts; the main one leads.
    for (auto* child : stream.Owner().transform.Children())
        if (child->Owner().Name() == "main stream")
            if (auto* fx = child->Owner().GetComponent<ParticleEffect>()) colour = fx->startColor;
    // Lifts the alpha so that a clear liquid still shows as a stream: 0 becomes 0.55, and 1 would
    // give 0.95 and is held at 0.92.
    colour.a = std::clamp(0.55f + colour.a * 0.4f, 0.5f, 0.92f);

    const Vessel* vessel = VesselOf(stream.Owner(), vessels);
    Vec3 from = stream.GetTransform().Position();
    // World height of the landing point: the liquid's level scaled up from vessel units, the bare
    // floor if the vessel is empty, or 1.5 units below the source when there is no vessel.
    float landY = vessel ? vessel->base.y + LiquidTop(*vessel) * vessel->scale.y : from.y - 1.5f;
    auto it = firstSeen_.find(&stream);
    // With no recorded start the stream counts as already running, past the 0.3 seconds in which
    // it falls.
    float age = it == firstSeen_.end() ? 1.0f : static_cast<float>(time - it->second);
    // The column's front falls first, then it runs steadily.
    float reach = (from.y - landY) * Clamp01(age / 0.3f);
    Projected top = WorldToScreen(v, from);
    const float ppu = PixelsPerUnit(v, top.depth);
    const float t = static_cast<float>(time);

    // A tilted flask mouth pours it.
    Vec2 m = {top.x, top.y};
    // The corners of the neck are multiples of these two sizes in pixels, so negative y values lie
    // above the pouring point. The shift by 1.1 widths puts the neck to the right, with its left
    // side near the stream.
    float mw = 0.11f * ppu, mh = 0.05f * ppu;
    std::vector<Vec2> neck;
    for (auto p : std::vector<Vec2>{{-0.7f, -3.2f}, {1.0f, -2.6f}, {0.8f, 0.2f}, {-0.9f, -0.2f}})
        neck.push_back({m.x + p.x * mw + 1.1f * mw, m.y + p.y * mh});
    Fill(neck, Alpha(kGlass, 0.3f));
    Polyline(neck, std::max(1.5f, 0.012f * ppu), Alpha(kGlass, 0.7f), true);

    const int seg = 14;
    std::vector<Vec2> left, right;
    for (int i = 0; i <= seg; ++i) {
        float f = static_cast<float>(i) / seg;
        float y = from.y - reach * f;
        // Multiplied by f, so the stream is steady at the mouth and sways more the further it
        // falls.
        float wobble = 0.006f * std::sin(t * 18 + f * 9) * f;
        // The half width shrinks from 0.028 at the top to 0.018 at the bottom, as falling liquid
        // thins out, and the sine narrows it by up to another 30% in moving ripples.
        float half = (0.028f - 0.01f * f) * (0.85f + 0.15f * std::sin(t * 25 + f * 14));
        Projected a = WorldToScreen(v, {from.x + wobble - half, y, from.z});
        Projected b = WorldToScreen(v, {from.x + wobble + half, y, from.z});
        left.push_back({a.x, a.y});
        right.push_back({b.x, b.y});
    }
    for (int i = 0; i < seg; ++i)
        Quad(left[static_cast<size_t>(i)], right[static_cast<size_t>(i)], right[static_cast<size_t>(i) + 1],
             left[static_cast<size_t>(i) + 1], Lighter(colour, 0.2f), colour, colour, Lighter(colour, 0.2f));
    for (int i = 0; i < seg; ++i) {
        Vec2 a = left[static_cast<size_t>(i)], b = left[static_cast<size_t>(i) + 1];
        Line({a.x + 2, a.y}, {b.x + 2, b.y}, 1.5f, Rgba(1, 1, 1, 0.35f));
    }
    // Matches the time the front needs to arrive; before that there is nothing to splash.
    if (age < 0.3f) return;
    // Splash where it lands.
    Projected land = WorldToScreen(v, {from.x, landY, from.z});
    for (int i = 0; i < 14; ++i) {
        ParticleSample p = SampleParticle(ParticleKind::Splash, i, time, 0.45f, 1);
        Projected q = WorldToScreen(v, {from.x + p.offset.x, landY + p.offset.y, from.z});
        Circle({q.x, q.y}, std::max(1.2f, p.size * ppu), Alpha(Lighter(colour, 0.3f), colour.a * p.alpha));
    }
    // Two rings a second. The ring widens while its alpha falls to zero, so the restart at the
    // centre does not show as a jump.
    float ripple = static_cast<float>(std::fmod(time * 2.0, 1.0));
    std::vector<Vec2> ring;
    for (int i = 0; i < 24; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 24.0f;
        ring.push_back({land.x + std::cos(a) * (0.03f + 0.12f * ripple) * ppu, land.y + std::sin(a) * (0.01f + 0.02f * ripple) * ppu});
    }
    Polyline(ring, 1.5f, Rgba(1, 1, 1, 0.5f * (1 - ripple)), true);
}

// Draws one effect as particles computed from index and time. The first switch sets where the
// effect starts, how far it travels and whether it glows; the loop then picks the look of each
// particle. Offsets and sizes are in vessel units and scaled by the nearest vessel, or by 1
// without one.
void Painter::DrawEffect(const View& v, const std::vector<Vessel>& vessels, ParticleEffect& fx, ParticleKind kind,
                         double time) {
    const int live = fx.LiveParticles();
    // An emitting fire is let through even with no live particles, because its glow below does not
    // depend on them.
    if (live <= 0 && !(kind == ParticleKind::Fire && fx.IsEmitting())) return;
    const Vessel* vessel = VesselOf(fx.Owner(), vessels);
    const float vs = vessel ? vessel->scale.y : 1.0f;
    Vec3 origin = fx.GetTransform().Position();
    const float lifetime = fx.lifetime > 0 ? fx.lifetime : 1.0f;
    float reach = 0.5f;
    bool additive = false;
    switch (kind) {
    case ParticleKind::Gas: reach = 0.9f; break;
    case ParticleKind::Bubbles:
        // Bubbles rise from the inside floor to the surface, whatever the effect's own position
        // is. The minimum travel applies when the vessel holds little or nothing.
        if (vessel) {
            origin = vessel->base + Vec3{0, vessel->shape.wall * vs, 0};
            reach = std::max(0.15f, LiquidTop(*vessel) - vessel->shape.wall);
        }
        break;
    case ParticleKind::Fire:
    case ParticleKind::BurnerFlame: reach = 0.55f, additive = true; break;
    case ParticleKind::Explosion:
        origin = origin + Vec3{0, 0.7f * vs, 0};
        reach = 1.2f, additive = true;
        break;
    case ParticleKind::Fireworks:
        origin = origin + Vec3{0, 1.0f * vs, 0};
        reach = 1.0f, additive = true;
        break;
    case ParticleKind::Stream:
    case ParticleKind::Splash:
        if (vessel) {
            float land = vessel->base.y + LiquidTop(*vessel) * vs;
            // Must come before the reach is worked out: a splash moved to the surface has no
            // distance left to fall and gets the minimum of 0.05, while a stream keeps its height
            // above the liquid.
            if (kind == ParticleKind::Splash) origin.y = land;
            reach = std::max(0.05f, (origin.y - land) / vs);
        }
        break;
    case ParticleKind::Powder: return; // drawn as heaps
    case ParticleKind::Sparkle: additive = true; break;
    }
    Projected o = WorldToScreen(v, origin);
    if (!o.inFront) return;
    const float ppu = PixelsPerUnit(v, o.depth) * vs;
    auto at = [&](Vec2 off) {
        Projected p = WorldToScreen(v, origin + Vec3{off.x * vs, off.y * vs, 0});
        return Vec2{p.x, p.y};
    };
    const int n = ParticlesToDraw(kind, live);
    // Set in both directions, so an ordinary effect also gets normal blending. There is no return
    // between here and the reset at the end, and a new one would have to reset it too.
    Additive(additive);
    if (kind == ParticleKind::Fire && fx.IsEmitting())
        SoftDot({o.x, o.y}, 0.45f * ppu, Alpha(fx.startColor, 0.35f));
    if (kind == ParticleKind::Explosion) {
        // The share of particles still alive drives the flash, so it shrinks and fades as the
        // burst dies down.
        float flash = Fullness(fx);
        SoftDot({o.x, o.y}, (0.5f + 0.7f * flash) * ppu, Rgba(1, 0.85f, 0.55f, 0.6f * flash));
    }
    const Color palette[4] = {Rgba(1, 0.45f, 0.7f, 1), Rgba(0.4f, 0.9f, 1, 1), Rgba(0.6f, 1, 0.45f, 1),
                              Rgba(1, 0.85f, 0.35f, 1)};
    for (int i = 0; i < n; ++i) {
        ParticleSample p = SampleParticle(kind, i, time, lifetime, reach);
        Color c = ParticleColor(fx, p.life);
        Vec2 pos = at(p.offset);
        // At least one pixel, so distant particles do not vanish between pixels.
        float r = std::max(1.0f, p.size * ppu);
        switch (kind) {
        case ParticleKind::Gas: SoftDot(pos, r * 1.4f, Alpha(c, c.a * p.alpha)); break;
        case ParticleKind::Bubbles: {
            if (vessel) {
                float y = vessel->shape.wall + p.offset.y;
                // Limits the bubble by the glass at its own height, less its radius, because the
                // rounded bottom is narrower than the rest.
                float half = InnerHalfWidth(vessel->shape, y) - p.size;
                pos = at({std::clamp(p.offset.x, -half, half), p.offset.y});
            }
            Ring(pos, r, std::max(1.0f, r * 0.25f), Alpha(Lighter(c, 0.4f), c.a * p.alpha));
            Circle({pos.x - r * 0.35f, pos.y - r * 0.35f}, std::max(0.8f, r * 0.25f), Rgba(1, 1, 1, 0.8f * p.alpha));
            break;
        }
        case ParticleKind::Fire:
        case ParticleKind::BurnerFlame: {
            // Pale yellow at birth, the effect's own colour at a quarter of its life, then towards
            // dark red: a life of 0.625 is halfway through that second part.
            Color hot = p.life < 0.25f ? Mix(Rgba(1, 0.95f, 0.7f, 1), c, p.life / 0.25f)
                                       : Mix(c, Rgba(0.7f, 0.1f, 0.05f, 1), (p.life - 0.25f) / 0.75f);
            SoftDot(pos, r * 1.7f, Alpha(hot, c.a * p.alpha * 0.8f));
            break;
        }
        case ParticleKind::Explosion: {
            // The effect's own colour is reached at half its life. Until then the outer mix has no
            // effect, and afterwards the inner one is complete, so the two stages do not overlap.
            Color hot = Mix(Mix(Rgba(1, 1, 0.8f, 1), c, Clamp01(p.life * 2)), Rgba(0.5f, 0.1f, 0.05f, 1),
                            Clamp01(p.life * 2 - 1));
            SoftDot(pos, r * 1.8f, Alpha(hot, c.a * p.alpha));
            break;
        }
        case ParticleKind::Fireworks: {
            Color spark = Mix(c, palette[i % 4], 0.55f);
            // Sampling the same particle 7% of its lifetime earlier gives the start of its trail
            // without storing any history.
            ParticleSample prev = SampleParticle(kind, i, time - 0.07 * lifetime, lifetime, reach);
            // If the earlier sample has the greater life, it belongs to the previous cycle, and a
            // line from there would cut across the burst.
            if (prev.life < p.life) Line(at(prev.offset), pos, std::max(1.0f, r * 0.6f), Alpha(spark, 0.5f * p.alpha));
            SoftDot(pos, r * 2.5f, Alpha(spark, p.alpha));
            Circle(pos, std::max(0.8f, r * 0.5f), Rgba(1, 1, 1, p.alpha));
            break;
        }
        case ParticleKind::Stream:
        case ParticleKind::Splash: Circle(pos, r, Alpha(c, std::max(0.5f, c.a) * p.alpha)); break;
        case ParticleKind::Sparkle:
            SoftDot(pos, r * 2.2f, Alpha(c, c.a * p.alpha * 0.8f));
            Circle(pos, std::max(0.8f, r * 0.4f), Rgba(1, 1, 1, 0.8f * p.alpha));
            break;
        // Not reached, since powder returned above; it keeps the switch covering the whole enum.
        case ParticleKind::Powder: break;
        }
    }
    Additive(false);
}

// ------------------------------------------------------------------ widgets

void Painter::DrawWidgets(engine::Engine& e, double time) {
    // Starts from active objects that have a rectangle and no parent; WidgetDrawList then supplies
    // everything below them in drawing order, already in screen coordinates.
    for (auto* root : e.Objects()) {
        if (!root || root->transform.Parent() || root->IsDestroying() || !root->ActiveInHierarchy()) continue;
        if (!root->GetComponent<ui::RectTransform>()) continue;
        auto items = WidgetDrawList(*root, height_);
        // A field draws its own label.
        std::set<const ui::Text*> owned;
        // Collected before anything is drawn, because a label is an item of its own in the list
        // and must be known as owned whichever of the two comes first.
        for (auto& item : items)
            if (auto* field = item.object->GetComponent<ui::TextField>())
                if (auto* label = field->textComponent.Get()) owned.insert(label);

        for (auto& item : items) {
            SceneObject& obj = *item.object;
            auto* rt = obj.GetComponent<ui::RectTransform>();
            const float scale = rt ? rt->ScaleFactor() : 1.0f;
            const ui::Rect& r = item.rect;
            // The clip stays set on the renderer, so it is decided anew for each item; otherwise a
            // widget after a scroll view would be cut to that view.
            if (item.clipped) {
                SDL_Rect clip = ToSdlRect(item.clip);
                SDL_RenderSetClipRect(renderer_, &clip);
            } else {
                SDL_RenderSetClipRect(renderer_, nullptr);
            }
            if (auto* image = obj.GetComponent<ui::Image>(); image && image->Enabled())
                DrawImage(r, *image, item.alpha, scale);
            if (auto* field = obj.GetComponent<ui::TextField>(); field && field->Enabled()) {
                // Text in a field is cut to the field's box, and further to the scroll view if
                // there is one. The wider clip is put back afterwards, because the object's own
                // text and flow children still follow.
                SDL_Rect clip = ToSdlRect(item.clipped ? Intersect(item.clip, r) : r);
                SDL_RenderSetClipRect(renderer_, &clip);
                DrawField(r, *field, item.alpha, scale, time);
                if (item.clipped) {
                    SDL_Rect back = ToSdlRect(item.clip);
                    SDL_RenderSetClipRect(renderer_, &back);
                } else {
                    SDL_RenderSetClipRect(renderer_, nullptr);
                }
            }
            auto* text = obj.GetComponent<ui::Text>();
            // The set keeps a field's label from being painted a second time here, over what
            // DrawField has already drawn.
            if (text && text->Enabled() && !owned.count(text) && !text->text.empty() && text->fontSize > 0) {
                Color c = text->color;
                c.a *= item.alpha;
                float size = text->fontSize * scale;
                float pad = 4 * scale;
                // Light text gets a soft shadow so it reads over the lab.
                if (Luminance(c) > 0.6f)
                    fonts_.RenderTextInBox(renderer_, text->text, size, Rgba(0, 0, 0, 0.45f * c.a), r.x + pad,
                                           r.y + pad + 1.5f * scale, r.width - 2 * pad, r.height - 2 * pad);
                // Drawn after the shadow and slightly above it, so the text itself stays sharp.
                fonts_.RenderTextInBox(renderer_, text->text, size, c, r.x + pad, r.y + pad, r.width - 2 * pad,
                                       r.height - 2 * pad);
            }
            // Comes last, so children without a rectangle appear over the panel's image and text.
            DrawFlowChildren(obj, r, scale, item.alpha);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// The sprite name picks a drawing routine instead of a bitmap, so the shapes stay sharp at any
// size. The tint comes from the image's colour, faded by the panel groups through alpha. Unknown
// names end in the plain rounded box at the bottom.
void Painter::DrawImage(const ui::Rect& r, const ui::Image& image, float alpha, float scale) {
    Color c = image.color;
    c.a *= alpha;
    if (c.a <= 0.002f || r.width <= 0 || r.height <= 0) return;
    const std::string& sprite = image.sprite;
    // A lower limit on the scale, so corners and strokes do not shrink away in a very small
    // window.
    const float s = std::max(0.3f, scale);
    const float cx = r.x + r.width * 0.5f;
    const float m = std::min(r.width, r.height);

    auto shadow = [&](const ui::Rect& box, float radius, float strength) {
        // Three boxes, the widest first, each moved down as far as it grows. The widest adds a
        // quarter of the strength and the narrowest half, and since they overlap the shadow is
        // darkest next to the box.
        for (int i = 3; i >= 1; --i) {
            float k = static_cast<float>(i);
            Fill(RoundedRect(Shift(Grow(box, k * 2 * s), 0, k * 2 * s), radius + k * 2 * s),
                 Rgba(0, 0, 0, strength * alpha / (k + 1)));
        }
    };
    // A darker copy 4 units lower shows as a thick bottom edge, the gradient gives the face, and a
    // white strip over the upper part acts as the reflection.
    auto glassy = [&](Color base, const ui::Rect& box, float radius) {
        Fill(RoundedRect(Shift(box, 0, 4 * s), radius), Alpha(Darker(base, 0.35f), base.a));
        FillGradient(RoundedRect(box, radius), Alpha(Lighter(base, 0.18f), base.a), base);
        Fill(RoundedRect({box.x + 4 * s, box.y + 3 * s, box.width - 8 * s, box.height * 0.42f}, radius * 0.8f),
             Rgba(1, 1, 1, 0.16f * base.a));
    };

    if (sprite == "card") {
        float radius = 16 * s;
        shadow(r, radius, 0.22f);
        FillGradient(RoundedRect(r, radius), Alpha(Lighter(c, 0.5f), c.a), c);
        Polyline(RoundedRect(r, radius), 1, Alpha(Darker(c, 0.15f), c.a * 0.8f), true);
    } else if (sprite == "button") {
        glassy(c, r, std::min(r.height * 0.4f, 18 * s));
    } else if (sprite == "menu") {
        // The three bars are white and would disappear on a white button, so an almost white tint
        // is replaced by the accent colour.
        Color base = Luminance(c) > 0.95f ? Alpha(kAccent, c.a) : c;
        glassy(base, r, std::min(m * 0.3f, 16 * s));
        float bw = r.width * 0.46f, bh = std::max(2.0f, r.height * 0.075f);
        for (int i = -1; i <= 1; ++i) {
            float y = r.y + r.height * 0.5f + static_cast<float>(i) * r.height * 0.19f - bh * 0.5f;
            Fill(RoundedRect({cx - bw * 0.5f, y, bw, bh}, bh * 0.5f), Rgba(1, 1, 1, 0.95f * c.a));
        }
    } else if (sprite == "flask-outline" || sprite == "flask-liquid") {
        // An Erlenmeyer flask fitted to the box.
        float w = std::min(r.width, r.height * 0.85f), h = r.height;
        float top = r.y + h * 0.04f, neckBottom = r.y + h * 0.38f, bottom = r.y + h * 0.96f;
        // All measures are fractions of the box. The outline and the liquid use the same ones, so
        // the two sprites fit together when drawn in equal boxes.
        float neck = w * 0.13f, body = w * 0.44f, foot = w * 0.36f, knee = bottom - h * 0.08f;
        if (sprite == "flask-outline") {
            std::vector<Vec2> flask = {{cx - neck * 1.25f, top}, {cx - neck, top + h * 0.04f}, {cx - neck, neckBottom},
                                       {cx - body, knee},        {cx - foot, bottom},          {cx + foot, bottom},
                                       {cx + body, knee},        {cx + neck, neckBottom},      {cx + neck, top + h * 0.04f},
                                       {cx + neck * 1.25f, top}};
            // Leaves out the two flared lip points, so the body is filled without the rim.
            Fill({flask.begin() + 1, flask.end() - 1}, Rgba(1, 1, 1, 0.35f * c.a));
            Color glass = Rgba(0.5f * c.r + 0.1f, 0.6f * c.g + 0.1f, 0.75f * c.b + 0.1f, c.a);
            Polyline(flask, std::max(2.0f, 2.6f * s), glass);
            Line({cx - body * 0.55f, knee - h * 0.05f}, {cx - neck * 0.7f, neckBottom + h * 0.08f}, std::max(1.5f, 2 * s),
                 Rgba(1, 1, 1, 0.7f * c.a));
        } else {
            float level = r.y + h * 0.6f, inset = std::max(2.5f, 3 * s);
            // Half width of the sloping side at height y, between the neck and the widest point.
            // In a box 100 high and at least 85 wide the liquid's level at 60 lies 0.44 of the way
            // from 38 to 88, which gives 11.05 + 26.35 * 0.44, about 22.6, before the inset.
            auto wallX = [&](float y) { return neck + (body - neck) * (y - neckBottom) / (knee - neckBottom); };
            float lw = wallX(level) - inset;
            std::vector<Vec2> liquid = {{cx - lw, level},
                                        {cx + lw, level},
                                        {cx + body - inset, knee},
                                        {cx + foot - inset, bottom - inset},
                                        {cx - foot + inset, bottom - inset},
                                        {cx - body + inset, knee}};
            // Raises a faint tint so that the liquid can be seen, but ties the minimum to the
            // group's alpha so that it still fades out with its panel.
            Color lc = Alpha(c, std::max(c.a, 0.6f * alpha));
            FillGradient(liquid, Lighter(lc, 0.2f), Darker(lc, 0.18f));
            Line({cx - lw, level}, {cx + lw, level}, std::max(1.5f, 2 * s), Alpha(Lighter(lc, 0.55f), lc.a));
        }
    } else if (sprite.starts_with("lump-")) {
        // The character after the dash picks the shape: "lump-2" gives 2. Anything beyond is
        // clamped, so "lump-9" gives 3, and a name that ends at the dash gives 0 without reading
        // past the end.
        int variant = std::clamp(sprite.size() > 5 ? sprite[5] - '0' : 0, 0, 3);
        Color lc = Alpha(c, std::max(c.a, 0.85f * alpha));
        // A ten-sided outline whose corners lie between 78% and 108% of the radius, flattened to
        // look as if it rests on something. The seed fixes the corners, so a rock keeps its shape
        // between frames and several in one picture differ.
        auto rock = [&](Vec2 centre, float radius, uint32_t seed) {
            std::vector<Vec2> pts;
            for (int i = 0; i < 10; ++i) {
                float a = 2 * kPi * static_cast<float>(i) / 10.0f;
                float k = radius * (0.78f + 0.3f * Hash01(seed * 17u + static_cast<uint32_t>(i)));
                pts.push_back({centre.x + k * std::cos(a), centre.y + k * std::sin(a) * 0.82f});
            }
            FillGradient(pts, Lighter(lc, 0.28f), Darker(lc, 0.3f));
            Polyline(pts, std::max(1.0f, 1.5f * s), Alpha(Darker(lc, 0.45f), lc.a), true);
            SoftDot({centre.x - radius * 0.3f, centre.y - radius * 0.3f}, radius * 0.45f, Rgba(1, 1, 1, 0.45f * lc.a));
        };
        Vec2 mid{cx, r.y + r.height * 0.55f};
        if (variant == 0) {
            rock(mid, m * 0.36f, 1);
        } else if (variant == 1) {
            rock({mid.x - m * 0.16f, mid.y + m * 0.04f}, m * 0.26f, 2);
            rock({mid.x + m * 0.18f, mid.y - m * 0.02f}, m * 0.22f, 3);
        } else if (variant == 2) {
            rock({mid.x - m * 0.22f, mid.y + m * 0.08f}, m * 0.18f, 4);
            rock({mid.x + m * 0.2f, mid.y + m * 0.1f}, m * 0.17f, 5);
            rock({mid.x, mid.y - m * 0.12f}, m * 0.19f, 6);
        } else {
            // Powder: a soft mound with loose grains.
            std::vector<Vec2> mound;
            float bw = m * 0.42f, bh = m * 0.34f, by = mid.y + m * 0.22f;
            // Both ends of the curve lie on the base line, so the closing edge of the polygon is
            // the flat bottom of the mound.
            for (int i = 0; i <= 16; ++i) {
                float u = 2 * static_cast<float>(i) / 16.0f - 1;
                mound.push_back({mid.x + bw * u, by - bh * std::pow(std::max(0.0f, 1 - u * u), 0.8f)});
            }
            FillGradient(mound, Lighter(lc, 0.25f), Darker(lc, 0.25f));
            for (int i = 0; i < 9; ++i) {
                auto k = static_cast<uint32_t>(i);
                Circle({mid.x + (Hash01(k) - 0.5f) * bw * 2.2f, by + (Hash01(k + 40u) - 0.2f) * m * 0.06f},
                       std::max(1.0f, m * 0.02f), Darker(lc, 0.15f));
            }
        }
    } else if (sprite == "cloud") {
        Color cc = Alpha(c, std::max(c.a, 0.55f * alpha));
        // The centre is a fraction of the box's width and height, the radius a fraction of its
        // shorter side.
        struct Puff {
            float x, y, r;
        };
        const Puff puffs[5] = {{0.3f, 0.58f, 0.2f}, {0.5f, 0.45f, 0.26f}, {0.7f, 0.58f, 0.2f}, {0.42f, 0.66f, 0.18f},
                               {0.6f, 0.67f, 0.18f}};
        // All the dark, slightly larger circles come before the light ones. Drawn in a single
        // loop, the dark rims would show inside the cloud instead of only around it.
        for (auto& p : puffs)
            Circle({r.x + r.width * p.x, r.y + r.height * p.y}, m * p.r + 2 * s, Alpha(Darker(cc, 0.3f), cc.a * 0.7f));
        for (auto& p : puffs) Circle({r.x + r.width * p.x, r.y + r.height * p.y}, m * p.r, cc);
        SoftDot({r.x + r.width * 0.46f, r.y + r.height * 0.38f}, m * 0.16f, Rgba(1, 1, 1, 0.45f * cc.a));
    } else {
        float radius = std::min(m * 0.5f, 14 * s);
        // Large in both directions counts as a panel and gets a shadow, plus a thin light edge
        // when its colour is dark. Smaller boxes are filled plainly.
        bool panel = r.width > 200 * s && r.height > 200 * s;
        if (panel) shadow(r, radius, 0.3f);
        Fill(RoundedRect(r, radius), c);
        if (panel && Luminance(c) < 0.4f)
            Polyline(RoundedRect(Grow(r, -1), radius), 1, Rgba(1, 1, 1, 0.1f * alpha), true);
    }
}

void Painter::DrawField(const ui::Rect& r, const ui::TextField& field, float alpha, float scale, double time) {
    const ui::Text* label = field.textComponent.Get();
    // A missing label or an unusable font size falls back to 28, so a field can still be drawn
    // without its label object.
    float size = (label && label->fontSize > 0 ? label->fontSize : 28) * scale;
    Color colour = label ? label->color : Rgba(0.1f, 0.12f, 0.16f, 1);
    colour.a *= alpha;
    const float pad = 10 * scale, mid = r.y + r.height * 0.5f;
    // A magnifier says what the field is for.
    float iconR = std::min(r.height * 0.2f, 12 * scale);
    Vec2 ic{r.x + pad + iconR, mid - iconR * 0.2f};
    Color icon = Rgba(0.45f, 0.5f, 0.6f, 0.9f * alpha);
    Ring(ic, iconR, std::max(1.5f, 2.2f * scale), icon);
    Line({ic.x + iconR * 0.7f, ic.y + iconR * 0.7f}, {ic.x + iconR * 1.5f, ic.y + iconR * 1.5f},
         std::max(2.0f, 3 * scale), icon);

    const std::string& text = field.GetText();
    // Leaves room for the lens and its handle, which reaches 1.5 radii to the lower right.
    const float x = ic.x + iconR * 2 + pad * 0.8f;
    LineMetrics lm = fonts_.Metrics(size);
    const float y = mid - lm.lineSkip * 0.5f;
    if (!text.empty()) fonts_.RenderText(renderer_, text, size, colour, x, y);
    // The caret shows for the first 0.6 seconds of each second.
    if (std::fmod(time, 1.0) < 0.6) {
        int caret = std::clamp(field.caretPosition, 0, static_cast<int>(ui::Utf8Length(text)));
        // The caret position counts characters, not bytes, so it is turned into a byte offset
        // before the text is cut: behind a leading two-byte letter, caret 1 means offset 2. The
        // width of that part is how far the caret stands from the start.
        float cx = x + fonts_.Measure(text.substr(0, Utf8Offset(text, caret)), size).x + 1;
        Line({cx, mid - lm.lineSkip * 0.38f}, {cx, mid + lm.lineSkip * 0.38f}, std::max(1.5f, 2 * scale),
             Alpha(kAccent, alpha));
    }
}

// Works out, from the leaves up, how much room an object without a rectangle needs. Children add
// up along the layout's direction and the largest counts across it. The object's own text shares
// the same space, so the larger of the two sizes is returned, not their sum. Inactive objects need
// no room.
Vec2 Painter::FlowSize(SceneObject& obj, float scale) {
    if (!obj.ActiveSelf() || obj.IsDestroying()) return {};
    Vec2 own{};
    if (auto* t = obj.GetComponent<ui::Text>(); t && t->Enabled() && !t->text.empty() && t->fontSize > 0)
        own = fonts_.Measure(t->text, t->fontSize * scale);
    auto* row = obj.GetComponent<ui::HorizontalLayout>();
    auto* column = obj.GetComponent<ui::VerticalLayout>();
    // Without a layout the children are stacked like a column, with no spacing.
    const float spacing = (row ? row->spacing : column ? column->spacing : 0) * scale;
    Vec2 kids{};
    int count = 0;
    for (auto* child : obj.transform.Children()) {
        // A child with a rectangle is placed by that rectangle and takes no part in the flow.
        if (child->Owner().GetComponent<ui::RectTransform>()) continue;
        Vec2 k = FlowSize(child->Owner(), scale);
        if (k.x <= 0 || k.y <= 0) continue;
        // A gap goes in front of each child but the first one that has a size: two children 30 and
        // 40 wide with a spacing of 5 need 75. Empty children are skipped before this and so leave
        // no double gap.
        float gap = count++ ? spacing : 0;
        if (row)
            kids = {kids.x + gap + k.x, std::max(kids.y, k.y)};
        else
            kids = {std::max(kids.x, k.x), kids.y + gap + k.y};
    }
    return {std::max(own.x, kids.x), std::max(own.y, kids.y)};
}

// Draws an object and its flow children centred in the given box. It has to skip the same children
// and use the same spacing as FlowSize, whose result fixes where the first child starts; if the
// two differ, the row ends up off centre.
void Painter::DrawFlow(SceneObject& obj, float x, float y, float w, float h, float scale, float alpha) {
    if (!obj.ActiveSelf() || obj.IsDestroying()) return;
    if (auto* t = obj.GetComponent<ui::Text>(); t && t->Enabled() && !t->text.empty() && t->fontSize > 0) {
        Color c = t->color;
        c.a *= alpha;
        float size = t->fontSize * scale;
        Vec2 need = fonts_.Measure(t->text, size);
        fonts_.RenderText(renderer_, t->text, size, c, x + (w - need.x) * 0.5f, y + (h - need.y) * 0.5f,
                          Fonts::Align::Center);
    }
    auto* row = obj.GetComponent<ui::HorizontalLayout>();
    auto* column = obj.GetComponent<ui::VerticalLayout>();
    const float spacing = (row ? row->spacing : column ? column->spacing : 0) * scale;
    Vec2 all = FlowSize(obj, scale);
    float cx = x + (w - all.x) * 0.5f, cy = y + (h - all.y) * 0.5f;
    for (auto* child : obj.transform.Children()) {
        if (child->Owner().GetComponent<ui::RectTransform>()) continue;
        Vec2 k = FlowSize(child->Owner(), scale);
        if (k.x <= 0 || k.y <= 0) continue;
        if (row) {
            // The child gets a box of exactly its own size, centred across the row, and draws its
            // own content inside it by the same rules.
            DrawFlow(child->Owner(), cx, y + (h - k.y) * 0.5f, k.x, k.y, scale, alpha);
            cx += k.x + spacing;
        } else {
            DrawFlow(child->Owner(), x + (w - k.x) * 0.5f, cy, k.x, k.y, scale, alpha);
            cy += k.y + spacing;
        }
    }
}

void Painter::DrawFlowChildren(SceneObject& panel, const ui::Rect& r, float scale, float alpha) {
    // Most of the work below is measuring text, so a panel with no active flow children leaves
    // early.
    bool any = false;
    for (auto* child : panel.transform.Children())
        if (!child->Owner().GetComponent<ui::RectTransform>() && child->Owner().ActiveSelf()) any = true;
    if (!any) return;
    // Only the children: the panel's own text was drawn in its rectangle.
    auto* row = panel.GetComponent<ui::HorizontalLayout>();
    auto* column = panel.GetComponent<ui::VerticalLayout>();
    const float spacing = (row ? row->spacing : column ? column->spacing : 0) * scale;
    // Adds up the children as FlowSize does, but at a trial scale. The spacing already includes
    // the normal scale and is converted: 10 units at scale 2 are 20 pixels, and at a trial scale
    // of 1.5 they become 15.
    auto measure = [&](float sc) {
        Vec2 kids{};
        int count = 0;
        for (auto* child : panel.transform.Children()) {
            if (child->Owner().GetComponent<ui::RectTransform>()) continue;
            Vec2 k = FlowSize(child->Owner(), sc);
            if (k.x <= 0 || k.y <= 0) continue;
            float gap = count++ ? spacing * sc / scale : 0;
            kids = row ? Vec2{kids.x + gap + k.x, std::max(kids.y, k.y)} : Vec2{std::max(kids.x, k.x), kids.y + gap + k.y};
        }
        return kids;
    };
    const float pad = 12 * scale;
    Vec2 size = measure(scale);
    // Also protects the divisions by the size just below.
    if (size.x <= 0 || size.y <= 0) return;
    // Long equations shrink to fit the panel rather than run off it.
    float fit = std::min({1.0f, (r.width - 2 * pad) / size.x, (r.height - 2 * pad) / size.y});
    // Shrinks no further than 40%, below which text would be hard to read. With 376 pixels of room
    // and 470 needed, fit is 0.8.
    float sc = scale * std::max(0.4f, fit);
    // Measured again at the reduced scale, so that the placement uses the sizes the text will
    // really be drawn at.
    if (fit < 1) size = measure(sc);
    const float gap = spacing * sc / scale;
    float x = r.x + (r.width - size.x) * 0.5f, y = r.y + pad;
    // A panel without an image has nothing behind its text, so a light card with a soft shadow is
    // put under it, sized to the content and not to the panel.
    if (!panel.GetComponent<ui::Image>()) {
        ui::Rect card{x - pad, y - pad * 0.6f, size.x + 2 * pad, size.y + 1.2f * pad};
        for (int i = 2; i >= 1; --i)
            Fill(RoundedRect(Shift(Grow(card, static_cast<float>(i) * 2), 0, static_cast<float>(i) * 2), 14 * scale),
                 Rgba(0, 0, 0, 0.12f * alpha));
        Fill(RoundedRect(card, 12 * scale), Rgba(0.98f, 0.97f, 0.93f, 0.9f * alpha));
    }
    // Skips the same children as measure did, so positions and total size agree. A row is centred
    // as a whole by x and each child across its height; in a column each child is centred on the
    // panel by itself.
    for (auto* child : panel.transform.Children()) {
        if (child->Owner().GetComponent<ui::RectTransform>()) continue;
        Vec2 k = FlowSize(child->Owner(), sc);
        if (k.x <= 0 || k.y <= 0) continue;
        if (row) {
            DrawFlow(child->Owner(), x, y + (size.y - k.y) * 0.5f, k.x, k.y, sc, alpha);
            x += k.x + gap;
        } else {
            DrawFlow(child->Owner(), r.x + (r.width - k.x) * 0.5f, y, k.x, k.y, sc, alpha);
            y += k.y + gap;
        }
    }
}

} // namespace engine::sdl
