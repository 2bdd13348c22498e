#pragma once
// Text for the window: fonts found through fontconfig (or the font files of
// one folder, where there is no fontconfig: the browser), the game's markup
// ("<sub>" subscripts, CR LF line breaks) and per-character fallback, so a
// Vietnamese name, an arrow and a Chinese label all come out in one string.
// Glyph runs are rendered once into textures and reused.
//
// Textures belong to the renderer they were drawn with: destroy the Fonts (or
// call ReleaseTextures) before destroying that renderer.
#include "engine/Markup.h"
#include "engine/Math.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct _TTF_Font;
struct _FcConfig;

namespace engine::sdl {

using ui::FontRun;
using ui::LineMetrics;

class Fonts {
public:
#ifndef MOLARION_NO_FONTCONFIG
    // The system's sans-serif, and fontconfig's fallback for what it lacks.
    Fonts();
#endif
    // The .ttf, .otf and .ttc files of `folder`, in name order: the first is the
    // main font, the others stand in for the characters it lacks.
    explicit Fonts(const std::filesystem::path& folder);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // False when not even the sans-serif font could be opened.
    bool Ok() const { return !faces_.empty(); }

    enum class Align { Left, Center, Right };

    // One glyph run as drawn: its font and where it went on the screen.
    struct DrawnRun {
        int font = 0;
        std::string text;
        float x = 0, y = 0, width = 0, height = 0;
    };
    struct Drawn {
        Vec2 size{};
        std::vector<DrawnRun> runs;
    };

    // Draws marked-up text with the top left of its block at (x, y); lines are
    // aligned within the block's width. With `upsideDown` (a height), each
    // glyph run lands mirrored top to bottom within that height, itself
    // upside down (a texture drawn to be shown flipped).
    Drawn RenderText(SDL_Renderer* renderer, const std::string& utf8, float size, Color color, float x, float y,
                     Align align = Align::Left, float upsideDown = 0);

    // Size of marked-up text at a pixel size.
    Vec2 Measure(const std::string& utf8, float size);
    LineMetrics Metrics(float size);

    // The plain text split by the first font that has each character.
    std::vector<FontRun> Runs(std::string_view plain);
    int FontCount() const { return static_cast<int>(faces_.size()); }

    void ReleaseTextures();

private:
    struct Face {
        std::string file;
        int index = 0;
        _TTF_Font* probe = nullptr; // opened once to ask which characters it has
    };
    struct Cached {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };

    int FontFor(char32_t cp);
    int FindFallback(char32_t cp);
    int AddFace(const std::string& file, int index);
    _TTF_Font* Sized(int font, int pixels);
    static int Pixels(float size);
    float MeasurePlain(std::string_view plain, int pixels);
    void DrawPlain(SDL_Renderer* renderer, std::string_view plain, int pixels, Color color, float x, float baseline,
                   std::vector<DrawnRun>* runs, float upsideDown);

#ifndef MOLARION_NO_FONTCONFIG
    _FcConfig* config_ = nullptr;
#endif
    bool ttfStarted_ = false;
    std::vector<Face> faces_;
    std::map<std::pair<int, int>, _TTF_Font*> sized_;
    std::unordered_map<char32_t, int> fontOf_;
    std::unordered_map<std::string, float> widths_;
    std::unordered_map<std::string, Cached> textures_;
    uint64_t uses_ = 0;
};

} // namespace engine::sdl
