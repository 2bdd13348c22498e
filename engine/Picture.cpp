/*
 * Takes canvas calls down as a list, from which come the area they touch, a hash that stays the
 * same when the picture moves by whole pixels, and a replay on another canvas. The cache sees only
 * keys, hashes and sizes: Look answers whether to draw, to draw into new pixels or to show the
 * kept ones, and an answer of Keep is to be followed by a call to Keep. NextFrame advances the
 * count by which the cache judges age.
 */
#include "engine/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Room around the calls' own extent: strokes' ends and glyphs that reach a
// little past their measured box.
constexpr float kShapeMargin = 2;
// In parts of the text size: text of size 20 gets 2 + 0.35 × 20 = 9 pixels on each side.
constexpr float kTextMargin = 0.35f;
constexpr double kPlaces = 1024;

// FNV-1a over what the calls draw.
class Hasher {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 1099511628211ull;
        }
    }
    void Float(float v) {
        if (v == 0) v = 0; // -0 and 0 draw alike
        Bytes(&v, sizeof v);
    }
    void Int(uint64_t v) { Bytes(&v, sizeof v); }
    // A place, to a thousandth of a pixel: far finer than anything drawn
    // shows, far coarser than the rounding of the sums that moved it.
    void Place(float v) { Int(static_cast<uint64_t>(std::llround(static_cast<double>(v) * kPlaces))); }
    void Colour(Color c) { Float(c.r), Float(c.g), Float(c.b), Float(c.a); }
    uint64_t Value() const { return h_; }

private:
    uint64_t h_ = 1469598103934665603ull;
};

} // namespace

void PictureRecorder::FillGradient(const std::vector<Vec2>& convex, Color top, Color bottom) {
    if (convex.size() < 3 || (top.a <= 0 && bottom.a <= 0)) return;
    Call c;
    c.kind = Kind::Gradient;
    c.points = convex;
    c.colors = {top, bottom};
    calls_.push_back(std::move(c));
}

void PictureRecorder::FillQuad(Vec2 a, Vec2 b, Vec2 cc, Vec2 d, Color ca, Color cb, Color ccol, Color cd) {
    Call c;
    c.kind = Kind::Quad;
    c.points = {a, b, cc, d};
    c.colors = {ca, cb, ccol, cd};
    calls_.push_back(std::move(c));
}

void PictureRecorder::SoftDot(Vec2 centre, float radius, Color color) {
    if (radius <= 0.3f || color.a <= 0) return;
    Call c;
    c.kind = Kind::Dot;
    c.points = {centre};
    c.colors = {color};
    c.size = radius;
    calls_.push_back(std::move(c));
}

void PictureRecorder::SetBlend(Blend blend) {
    // Stays set when blending goes back to normal: one additive stretch rules out the whole
    // picture in Keepable.
    if (blend == Blend::Additive) additive_ = true;
    Call c;
    c.kind = Kind::Blend;
    c.blend = blend;
    calls_.push_back(std::move(c));
}

void PictureRecorder::SetClip(const Rect& r) {
    Call c;
    c.kind = Kind::Clip;
    c.points = {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
    calls_.push_back(std::move(c));
}

void PictureRecorder::ClearClip() {
    Call c;
    c.kind = Kind::NoClip;
    calls_.push_back(std::move(c));
}

Vec2 PictureRecorder::DrawText(const std::string& markup, float size, Color color, float x, float y, TextAlign align) {
    // Measured before the early return, so the caller's layout gets the same size even when
    // nothing is drawn.
    const Vec2 need = measure_.MeasureText(markup, size);
    if (markup.empty() || color.a <= 0) return need;
    Call c;
    c.kind = Kind::Text;
    c.points = {{x, y}, {x + need.x, y + need.y}};
    c.colors = {color};
    c.size = size;
    c.align = align;
    c.text = markup;
    calls_.push_back(std::move(c));
    return need;
}

void PictureRecorder::CachedLayer(const std::string& key, uint64_t version, const std::function<void(Canvas&)>& paint) {
    Call c;
    c.kind = Kind::Layer;
    c.text = key;
    c.version = version;
    // The function is copied, but what it captures by reference is not: that must outlive the last
    // Replay.
    c.paint = paint;
    calls_.push_back(std::move(c));
}

// Additive drawing depends on what lies beneath it, which pixels painted apart lack, and Replay
// passes a layer on without dx and dy. Clip and blend calls alone do not count as drawing.
bool PictureRecorder::Keepable() const {
    if (additive_) return false;
    bool draws = false;
    for (auto& c : calls_) {
        if (c.kind == Kind::Layer) return false;
        draws =
            draws || c.kind == Kind::Gradient || c.kind == Kind::Quad || c.kind == Kind::Dot || c.kind == Kind::Text;
    }
    return draws;
}

PictureRecorder::Area PictureRecorder::Bounds() const {
    // An inside-out box, so the first take sets all four sides; when nothing draws it stays
    // inverted and an empty Area is returned.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    auto take = [&](float ax, float ay, float bx, float by) {
        x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
    };
    for (auto& c : calls_) {
        switch (c.kind) {
        case Kind::Gradient:
        case Kind::Quad:
            for (auto& p : c.points)
                take(p.x - kShapeMargin, p.y - kShapeMargin, p.x + kShapeMargin, p.y + kShapeMargin);
            break;
        case Kind::Dot:
            take(c.points[0].x - c.size - kShapeMargin, c.points[0].y - c.size - kShapeMargin,
                 c.points[0].x + c.size + kShapeMargin, c.points[0].y + c.size + kShapeMargin);
            break;
        case Kind::Text: {
            const float m = kShapeMargin + kTextMargin * c.size;
            take(c.points[0].x - m, c.points[0].y - m, c.points[1].x + m, c.points[1].y + m);
            break;
        }
        default: break;
        }
    }
    if (x1 < x0 || y1 < y0) return {};
    Area a;
    // Rounded outwards to whole pixels: a dot at x 10.5 with radius 3 spans 5.5 to 15.5, so x is 5
    // and the width 16 - 5 = 11.
    a.x = static_cast<int>(std::floor(x0));
    a.y = static_cast<int>(std::floor(y0));
    a.width = static_cast<int>(std::ceil(x1)) - a.x;
    a.height = static_cast<int>(std::ceil(y1)) - a.y;
    return a;
}

uint64_t PictureRecorder::Hash() const {
    // Places count from the whole-pixel corner: a dot of radius 3 at x 10.25 has its corner at 5
    // and hashes 5.25; moved to 17.25 its corner is 12 and it hashes 5.25 again. At 10.75 it
    // hashes 5.75, a different picture.
    const Area area = Bounds();
    const auto ox = static_cast<float>(area.x), oy = static_cast<float>(area.y);
    Hasher h;
    h.Int(static_cast<uint64_t>(area.width) << 32 | static_cast<uint32_t>(area.height));
    for (auto& c : calls_) {
        h.Int(static_cast<uint64_t>(c.kind));
        for (auto& p : c.points) h.Place(p.x - ox), h.Place(p.y - oy);
        for (auto& col : c.colors) h.Colour(col);
        h.Float(c.size);
        h.Int(static_cast<uint64_t>(c.blend) << 8 | static_cast<uint64_t>(c.align));
        h.Int(c.text.size());
        h.Bytes(c.text.data(), c.text.size());
        h.Int(c.version);
    }
    return h.Value();
}

void PictureRecorder::Replay(Canvas& target, float dx, float dy, const Rect* clip) const {
    auto moved = [dx, dy](const std::vector<Vec2>& pts) {
        std::vector<Vec2> out(pts);
        for (auto& p : out) p = {p.x + dx, p.y + dy};
        return out;
    };
    if (clip)
        target.SetClip(*clip);
    else
        target.ClearClip();
    for (auto& c : calls_) {
        switch (c.kind) {
        case Kind::Gradient: target.FillGradient(moved(c.points), c.colors[0], c.colors[1]); break;
        case Kind::Quad: {
            auto p = moved(c.points);
            target.FillQuad(p[0], p[1], p[2], p[3], c.colors[0], c.colors[1], c.colors[2], c.colors[3]);
            break;
        }
        case Kind::Dot: target.SoftDot({c.points[0].x + dx, c.points[0].y + dy}, c.size, c.colors[0]); break;
        case Kind::Blend: target.SetBlend(c.blend); break;
        case Kind::Clip: {
            const Rect own{c.points[0].x + dx, c.points[0].y + dy, c.points[1].x - c.points[0].x,
                           c.points[1].y - c.points[0].y};
            // The picture's own clip may only narrow the outer one, and clearing it, below, goes
            // back to the outer clip rather than to none.
            target.SetClip(clip ? Intersect(own, *clip) : own);
            break;
        }
        case Kind::NoClip:
            if (clip)
                target.SetClip(*clip);
            else
                target.ClearClip();
            break;
        case Kind::Text:
            target.DrawText(c.text, c.size, c.colors[0], c.points[0].x + dx, c.points[0].y + dy, c.align);
            break;
        case Kind::Layer: target.CachedLayer(c.text, c.version, c.paint); break;
        }
    }
}

// ------------------------------------------------------------------ the cache

PictureCache::Use PictureCache::Look(uint64_t key, uint64_t hash, int width, int height) {
    // Makes an empty entry for a new key; its lastFrame of 0 keeps a hash and size of zero from
    // passing as a repeat.
    Entry& e = entries_[key];
    const bool same = e.hash == hash && e.width == width && e.height == height && e.lastFrame > 0;
    // One more than the frame count, so 0 stays free for new entries and MakeRoom knows this
    // frame's pictures by lastFrame > frame_.
    e.lastFrame = frame_ + 1;
    if (!same) {
        e.hash = hash;
        e.width = width;
        e.height = height;
        e.pixels.reset();
        return Use::Draw;
    }
    if (e.pixels) return Use::Kept;
    // Room is made but not reserved, so Keep should come before the next Look. Without room the
    // entry stays, and the next Look tries again.
    return MakeRoom(key, static_cast<long>(width) * height) ? Use::Keep : Use::Draw;
}

long PictureCache::KeptPixels() const {
    long held = 0;
    for (const auto& [key, e] : entries_)
        if (e.pixels) held += static_cast<long>(e.width) * e.height;
    return held;
}

// Room for `pixels` more: the kept pictures not asked for this frame give up
// theirs, the one asked for longest ago first.
bool PictureCache::MakeRoom(uint64_t key, long pixels) {
    if (pixels > maxPixels_) return false;
    long held = KeptPixels();
    // With a budget of 100, 90 held and 30 asked for, pictures go until at most 70 are held. Those
    // asked for this frame are spared; if only they remain the answer is false, and what was freed
    // before then stays freed.
    while (held + pixels > maxPixels_) {
        Entry* oldest = nullptr;
        for (auto& [k, e] : entries_)
            if (k != key && e.pixels && e.lastFrame <= frame_ && (!oldest || e.lastFrame < oldest->lastFrame))
                oldest = &e;
        if (!oldest) return false;
        held -= static_cast<long>(oldest->width) * oldest->height;
        oldest->pixels.reset();
    }
    return true;
}

void PictureCache::Keep(uint64_t key, std::unique_ptr<Pixels> pixels) {
    auto it = entries_.find(key);
    if (it == entries_.end() || !pixels) return;
    it->second.pixels = std::move(pixels);
    ++paints_;
}

// The entry keeps ownership: the pointer holds until the pixels are replaced or dropped, which a
// Look for another key can do through MakeRoom.
PictureCache::Pixels* PictureCache::Kept(uint64_t key) {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.pixels.get();
}

void PictureCache::NextFrame(int forgetAfter) {
    ++frame_;
    // A picture asked for just before this call has a gap of 0; with forgetAfter at 120 it goes on
    // the 122nd call without another Look.
    std::erase_if(entries_, [&](const auto& kv) { return frame_ - kv.second.lastFrame > forgetAfter; });
}

// A plain canvas draws the picture each time; the clip semantics are the
// same as where it is kept.
void Canvas::KeptPicture(uint64_t, const Rect* clip, const std::function<void(Canvas&)>& paint) {
    PictureRecorder picture(*this);
    paint(picture);
    picture.Replay(*this, 0, 0, clip);
}

} // namespace engine
