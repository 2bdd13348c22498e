#pragma once
// A Canvas that keeps what was drawn instead of drawing it: what tests read
// to check drawing code without a window. Text is measured with a nominal
// glyph size (0.55 of the size wide, 1.2 of it per line).
#include "engine/Canvas.h"
#include "engine/Picture.h"

#include <map>
#include <string>
#include <vector>

namespace engine {

class RecordingCanvas : public Canvas {
public:
    enum class Kind { Shape, Quad, SoftDot, Text, Layer, Picture };
    struct Command {
        Kind kind = Kind::Shape;
        std::vector<Vec2> points; // a shape's or quad's corners; a soft dot's centre
        std::vector<Color> colors; // top and bottom of a shape, corners of a quad, a dot's centre, a text's colour
        float radius = 0;          // soft dots
        Blend blend = Blend::Normal;
        bool clipped = false;
        Rect clip{};
        std::string text; // texts; a layer's key; a kept picture's key in decimal
        float size = 0;   // texts
        // Layers: whether the layer was painted anew. Kept pictures: whether
        // a canvas that keeps them would draw it anew (directly, or into the
        // copy it keeps) rather than show the copy it has.
        bool painted = false;
        int depth = 0; // how many layers or pictures deep it was drawn

        Rect Bounds() const;
        // The strongest alpha of its colours.
        float MaxAlpha() const;
    };

    explicit RecordingCanvas(float width = 1280, float height = 720) : width_(width), height_(height) {}

    std::vector<Command> commands;
    void Clear() { commands.clear(); }
    void Resize(float width, float height) { width_ = width, height_ = height; }

    // Commands of a kind, or texts whose text contains `needle`.
    std::vector<const Command*> OfKind(Kind kind) const;
    std::vector<const Command*> Texts(const std::string& needle = {}) const;

    float Width() const override { return width_; }
    float Height() const override { return height_; }
    void FillGradient(const std::vector<Vec2>& convex, Color top, Color bottom) override;
    void FillQuad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color ca, Color cb, Color cc, Color cd) override;
    void SoftDot(Vec2 centre, float radius, Color color) override;
    void SetBlend(Blend blend) override { blend_ = blend; }
    void SetClip(const Rect& r) override { clipped_ = true, clip_ = r; }
    void ClearClip() override { clipped_ = false; }
    Vec2 MeasureText(const std::string& markup, float size) override;
    ui::LineMetrics TextMetrics(float size) override;
    Vec2 DrawText(const std::string& markup, float size, Color color, float x, float y,
                  TextAlign align = TextAlign::Left) override;
    void CachedLayer(const std::string& key, uint64_t version, const std::function<void(Canvas&)>& paint) override;
    // Decides as a canvas that keeps pictures would (the Picture command says
    // how), and records the picture's calls after it either way: what shows.
    // A picture's points are the corners of the area it covers.
    void KeptPicture(uint64_t key, const Rect* clip, const std::function<void(Canvas&)>& paint) override;
    // The kept pictures and a frame's passing, as a window's canvas has them.
    PictureCache& Pictures() { return pictures_; }

private:
    Command Begin(Kind kind) const;

    float width_, height_;
    Blend blend_ = Blend::Normal;
    bool clipped_ = false;
    Rect clip_{};
    int depth_ = 0;
    struct Kept {
        uint64_t version = 0;
        float width = 0, height = 0;
    };
    std::map<std::string, Kept> layers_;
    PictureCache pictures_;
};

} // namespace engine
