/*
 * Turns drawing calls into Commands at the end of `commands`, stamped by Begin with the blend,
 * clip and nesting depth then in force. Layers and kept pictures put their own command first, and
 * whatever calls of their content are recorded follow one level deeper. Shapes, dots and texts
 * with no visible colour are left out.
 */
#include "engine/RecordingCanvas.h"

#include "engine/Markup.h"

#include <algorithm>

namespace engine {

// A dot reaches its radius beyond its centre: centre (10, 20) with radius 5 gives {5, 15, 10, 10}.
// Commands without points, such as layers, give an empty rectangle at the origin.
Rect RecordingCanvas::Command::Bounds() const {
    if (kind == Kind::SoftDot && !points.empty())
        return {points[0].x - radius, points[0].y - radius, 2 * radius, 2 * radius};
    if (points.empty()) return {};
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (auto& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

float RecordingCanvas::Command::MaxAlpha() const {
    float a = 0;
    for (auto& c : colors) a = std::max(a, c.a);
    return a;
}

// ClearClip drops only the flag, so `clip` may hold an old rectangle; it counts only when
// `clipped` is true.
RecordingCanvas::Command RecordingCanvas::Begin(Kind kind) const {
    Command c;
    c.kind = kind;
    c.blend = blend_;
    c.clipped = clipped_;
    c.clip = clip_;
    c.depth = depth_;
    return c;
}

// The pointers lead into `commands`, so they hold only until it is next added to or cleared.
std::vector<const RecordingCanvas::Command*> RecordingCanvas::OfKind(Kind kind) const {
    std::vector<const Command*> out;
    for (auto& c : commands)
        if (c.kind == kind) out.push_back(&c);
    return out;
}

std::vector<const RecordingCanvas::Command*> RecordingCanvas::Texts(const std::string& needle) const {
    std::vector<const Command*> out;
    for (auto& c : commands)
        if (c.kind == Kind::Text && c.text.find(needle) != std::string::npos) out.push_back(&c);
    return out;
}

void RecordingCanvas::FillGradient(const std::vector<Vec2>& convex, Color top, Color bottom) {
    if (convex.size() < 3 || (top.a <= 0 && bottom.a <= 0)) return;
    Command c = Begin(Kind::Shape);
    c.points = convex;
    c.colors = {top, bottom};
    commands.push_back(std::move(c));
}

void RecordingCanvas::FillQuad(Vec2 a, Vec2 b, Vec2 cc, Vec2 d, Color ca, Color cb, Color ccol, Color cd) {
    Command c = Begin(Kind::Quad);
    c.points = {a, b, cc, d};
    c.colors = {ca, cb, ccol, cd};
    commands.push_back(std::move(c));
}

void RecordingCanvas::SoftDot(Vec2 centre, float radius, Color color) {
    if (radius <= 0.3f || color.a <= 0) return;
    Command c = Begin(Kind::SoftDot);
    c.points = {centre};
    c.colors = {color};
    c.radius = radius;
    commands.push_back(std::move(c));
}

ui::LineMetrics RecordingCanvas::TextMetrics(float size) { return {0.9f * size, 1.2f * size}; }

Vec2 RecordingCanvas::MeasureText(const std::string& markup, float size) {
    // A run with a Utf8Length of 10 at size 20 comes out 0.55 * 20 * 10 = 110 wide.
    auto layout = ui::LayoutMarkup(markup, size, TextMetrics(size), [](std::string_view t, float s) {
        return 0.55f * s * static_cast<float>(ui::Utf8Length(t));
    });
    return {layout.width, layout.height};
}

// The alignment is ignored: the recorded box starts at x. The size comes back even when nothing is
// recorded.
Vec2 RecordingCanvas::DrawText(const std::string& markup, float size, Color color, float x, float y, TextAlign) {
    Vec2 need = MeasureText(markup, size);
    if (markup.empty() || color.a <= 0) return need;
    Command c = Begin(Kind::Text);
    c.points = {{x, y}, {x + need.x, y + need.y}};
    c.colors = {color};
    c.text = markup;
    c.size = size;
    commands.push_back(std::move(c));
    return need;
}

void RecordingCanvas::CachedLayer(const std::string& key, uint64_t version, const std::function<void(Canvas&)>& paint) {
    auto it = layers_.find(key);
    // Clear leaves layers_ alone, so a layer painted before it still counts as current.
    bool stale = it == layers_.end() || it->second.version != version || it->second.width != width_ ||
                 it->second.height != height_;
    Command c = Begin(Kind::Layer);
    c.text = key;
    c.painted = stale;
    commands.push_back(std::move(c));
    if (!stale) return;
    layers_[key] = {version, width_, height_};
    ++depth_;
    paint(*this);
    --depth_;
}

// The painter runs once, into a recorder, whose bounds and hash are needed before the command can
// be written. Unlike a current layer, a kept picture has its content replayed each time.
void RecordingCanvas::KeptPicture(uint64_t key, const Rect* clip, const std::function<void(Canvas&)>& paint) {
    PictureRecorder picture(*this);
    paint(picture);
    const auto area = picture.Bounds();
    using Use = PictureCache::Use;
    // A picture that is not Keepable never reaches Look and counts as drawn directly.
    const Use use = picture.Keepable() ? pictures_.Look(key, picture.Hash(), area.width, area.height) : Use::Draw;
    if (use == Use::Keep) pictures_.Keep(key, std::make_unique<PictureCache::Pixels>());
    Command c = Begin(Kind::Picture);
    c.text = std::to_string(key);
    c.clipped = clip != nullptr;
    c.clip = clip ? *clip : Rect{};
    const auto x = static_cast<float>(area.x), y = static_cast<float>(area.y);
    c.points = {{x, y}, {x + static_cast<float>(area.width), y + static_cast<float>(area.height)}};
    c.painted = use != Use::Kept;
    commands.push_back(std::move(c));
    ++depth_;
    picture.Replay(*this, 0, 0, clip);
    --depth_;
}

} // namespace engine
