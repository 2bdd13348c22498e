#pragma once
// Kept pictures: a drawing taken down as its calls, so that a canvas can
// tell whether a picture it keeps is still the one asked for (the same calls,
// moved by whole pixels at most) and draw the calls again where it wants
// them; and the bookkeeping of the pictures a canvas keeps.
#include "engine/Canvas.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A Canvas that takes down the calls made on it. Text is measured by the
// canvas it stands in for, so what it keeps lays out as it would there.
class PictureRecorder : public Canvas {
public:
    explicit PictureRecorder(Canvas& measure) : measure_(measure) {}

    // The whole pixels the calls may touch, with a margin: x and y are where
    // the picture's top left goes on the canvas.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Area Bounds() const;
    // What the calls draw, seen from the top left of Bounds() (places to a
    // thousandth of a pixel): two pictures with one hash draw the same
    // pixels there.
    uint64_t Hash() const;
    // Whether the picture can be kept as pixels: it draws something, in
    // normal blending only, and holds no cached layer.
    bool Keepable() const;
    bool Empty() const { return calls_.empty(); }

    // The calls again on `target`, moved by (dx, dy); drawing stays inside
    // `clip` when given (the picture's own clips included).
    void Replay(Canvas& target, float dx, float dy, const Rect* clip = nullptr) const;

    float Width() const override { return measure_.Width(); }
    float Height() const override { return measure_.Height(); }
    void FillGradient(const std::vector<Vec2>& convex, Color top, Color bottom) override;
    void FillQuad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color ca, Color cb, Color cc, Color cd) override;
    void SoftDot(Vec2 centre, float radius, Color color) override;
    void SetBlend(Blend blend) override;
    void SetClip(const Rect& r) override;
    void ClearClip() override;
    Vec2 MeasureText(const std::string& markup, float size) override { return measure_.MeasureText(markup, size); }
    ui::LineMetrics TextMetrics(float size) override { return measure_.TextMetrics(size); }
    Vec2 DrawText(const std::string& markup, float size, Color color, float x, float y,
                  TextAlign align = TextAlign::Left) override;
    void CachedLayer(const std::string& key, uint64_t version, const std::function<void(Canvas&)>& paint) override;

private:
    enum class Kind : uint8_t { Gradient, Quad, Dot, Blend, Clip, NoClip, Text, Layer };
    struct Call {
        Kind kind = Kind::Gradient;
        std::vector<Vec2> points;  // corners; a dot's centre; a text's top left and its far corner; a clip's corners
        std::vector<Color> colors; // as the canvas call has them
        float size = 0;            // a dot's radius, a text's size
        Blend blend = Blend::Normal;
        TextAlign align = TextAlign::Left;
        std::string text;                   // a text; a layer's key
        uint64_t version = 0;               // a layer's
        std::function<void(Canvas&)> paint; // a layer's
    };
    Canvas& measure_;
    std::vector<Call> calls_;
    bool additive_ = false;
};

// The pictures a canvas keeps, by key, and when a kept copy may stand in for
// the drawing: a picture is kept once it has been asked for twice alike (one
// that changes from frame to frame is drawn directly, as is one asked for
// once), and forgotten when it has not been asked for in a while. The kept
// pixels stay within a budget: the pictures used longest ago give theirs up
// first, and a picture is drawn directly when only this frame's own are left.
class PictureCache {
public:
    explicit PictureCache(long maxPixels = 8L << 20) : maxPixels_(maxPixels) {}
    // What a canvas keeps of a picture (a texture); dropped with its entry.
    struct Pixels {
        virtual ~Pixels() = default;
    };
    enum class Use {
        Draw, // draw it directly: new or changed since it was last asked for
        Keep, // the same as last time: draw it into pixels to keep, then show them
        Kept, // show the kept pixels
    };

    Use Look(uint64_t key, uint64_t hash, int width, int height);
    void Keep(uint64_t key, std::unique_ptr<Pixels> pixels);
    Pixels* Kept(uint64_t key);
    // A frame has gone by: pictures not asked for in `forgetAfter` frames go.
    void NextFrame(int forgetAfter = 120);
    void Clear() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }
    // How many pictures were drawn into pixels to be kept, over the cache's life.
    long Paints() const { return paints_; }
    // The pixels of the pictures kept now (width × height, summed).
    long KeptPixels() const;

private:
    bool MakeRoom(uint64_t key, long pixels);

    struct Entry {
        uint64_t hash = 0;
        int width = 0, height = 0;
        long lastFrame = 0;
        std::unique_ptr<Pixels> pixels;
    };
    std::unordered_map<uint64_t, Entry> entries_;
    long maxPixels_;
    long frame_ = 0;
    long paints_ = 0;
};

} // namespace engine
