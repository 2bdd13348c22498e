/*
 * Turns marked-up text into textures on an SDL renderer, picking for each character a face that
 * has its glyph. Text is laid out first, with widths measured here, then each laid-out run is
 * split by face and drawn from a cached texture. Face 0 is the main font: it sets the line metrics
 * and stands in when no face has a character. Faces, sized fonts, widths, character choices and
 * textures are all cached, and the caches refer to a face by its place in the list, so that order
 * must not change.
 */
#include "engine/sdl/Fonts.h"

#include "engine/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>
#ifndef MOLARION_NO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <system_error>

namespace engine::sdl {

using ui::LayoutMarkup;
using ui::SplitByFont;
using ui::TextLayout;

namespace {

#ifndef MOLARION_NO_FONTCONFIG
const FcChar8* Fc(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

// File and face index of a fontconfig pattern; false when it names no file.
bool FileOf(FcPattern* pattern, std::string& file, int& index) {
    FcChar8* path = nullptr;
    // The pattern owns this string, so it is copied out before the caller destroys the pattern.
    if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
    file = reinterpret_cast<const char*>(path);
    // A pattern without a face index leaves this at 0, the first face in the file.
    index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return true;
}
#endif

// Values outside 0..1 are clamped before rounding, so the cast cannot wrap; 0.5 becomes 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Blanks and control characters need no glyph, so they must not set off a search for a font.
bool AnyFont(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == U'\u00A0' || cp < 0x20; }

} // namespace

#ifndef MOLARION_NO_FONTCONFIG
Fonts::Fonts() {
    ttfStarted_ = TTF_Init() == 0;
    if (!ttfStarted_) {
        Log::Error(std::string("Fonts: SDL_ttf did not start: ") + TTF_GetError());
        return;
    }
    config_ = FcInitLoadConfigAndFonts();
    if (!config_) {
        Log::Error("Fonts: fontconfig did not start");
        return;
    }
    // Both substitutions have to run before matching: they apply the configured rules and fill in
    // the defaults the matcher relies on.
    FcPattern* pattern = FcNameParse(Fc("sans-serif"));
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config_, pattern, &result)) {
        std::string file;
        int index = 0;
        if (FileOf(match, file, index)) AddFace(file, index);
        FcPatternDestroy(match);
    }
    // A broken match still leaves the rest of the sorted list to try.
    if (faces_.empty())
        if (FcFontSet* set = FcFontSort(config_, pattern, FcTrue, nullptr, &result)) {
            // Stops at the first face that opens, which becomes face 0. Others are added later,
            // when a character needs them.
            for (int i = 0; i < set->nfont && faces_.empty(); ++i) {
                std::string file;
                int index = 0;
                if (FileOf(set->fonts[i], file, index)) AddFace(file, index);
            }
            FcFontSetDestroy(set);
        }
    FcPatternDestroy(pattern);
    if (faces_.empty()) Log::Error("Fonts: no sans-serif font could be opened");
}
#endif

Fonts::Fonts(const std::filesystem::path& folder) {
    ttfStarted_ = TTF_Init() == 0;
    if (!ttfStarted_) {
        Log::Error(std::string("Fonts: SDL_ttf did not start: ") + TTF_GetError());
        return;
    }
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be read gives an empty loop instead of
    // an exception, and ends in the error logged below.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        auto extension = entry.path().extension().string();
        if (entry.is_regular_file(ec) && (extension == ".ttf" || extension == ".otf" || extension == ".ttc"))
            files.push_back(entry.path().string());
    }
    // Directory order is unspecified. Sorting makes the first file by name that opens the main
    // font on every run, and the rest are tried in name order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) AddFace(file, 0);
    if (faces_.empty()) Log::Error("Fonts: no font could be opened in " + folder.string());
}

// Everything opened through SDL_ttf is closed before TTF_Quit. The textures belong to their
// renderers, so this must run while those still exist.
Fonts::~Fonts() {
    ReleaseTextures();
    for (auto& [key, font] : sized_) TTF_CloseFont(font);
    for (auto& face : faces_)
        if (face.probe) TTF_CloseFont(face.probe);
#ifndef MOLARION_NO_FONTCONFIG
    if (config_) FcConfigDestroy(config_);
#endif
    if (ttfStarted_) TTF_Quit();
}

void Fonts::ReleaseTextures() {
    for (auto& [key, cached] : textures_)
        if (cached.texture) SDL_DestroyTexture(cached.texture);
    textures_.clear();
}

// Gives the face's index, or -1 if it cannot be opened. A face already in the list is reused, and
// new ones go at the end, so indices held by the caches stay valid.
int Fonts::AddFace(const std::string& file, int index) {
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].file == file && faces_[i].index == index) return static_cast<int>(i);
    // The probe only answers which glyphs the face has; text is measured and drawn with fonts from
    // Sized, so the 16 here never shows.
    TTF_Font* probe = TTF_OpenFontIndex(file.c_str(), 16, index);
    if (!probe) {
        Log::Warning("Fonts: cannot open " + file + ": " + TTF_GetError());
        return -1;
    }
    faces_.push_back({file, index, probe});
    return static_cast<int>(faces_.size()) - 1;
}

int Fonts::FindFallback(char32_t cp) {
#ifdef MOLARION_NO_FONTCONFIG
    // Every font there is was opened at the start and asked already.
    (void)cp;
    return -1;
#else
    if (!config_) return -1;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, Fc("sans-serif"));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    int found = -1;
    // Untrimmed, so no font is left out of the list for adding little coverage over the ones
    // before it.
    if (FcFontSet* set = FcFontSort(config_, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont && found < 0; ++i) {
            FcCharSet* has = nullptr;
            // The pattern's own character set is checked first, which spares opening the file of a
            // font that does not claim the character.
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !has ||
                !FcCharSetHasChar(has, cp))
                continue;
            std::string file;
            int index = 0;
            if (!FileOf(set->fonts[i], file, index)) continue;
            int face = AddFace(file, index);
            // The opened face has the last word on whether the glyph is there. If it is not, the
            // face stays in the list and the search goes on.
            if (face >= 0 && TTF_GlyphIsProvided32(faces_[static_cast<size_t>(face)].probe, cp)) found = face;
        }
        FcFontSetDestroy(set);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
#endif
}

// Tries the remembered answer, then the open faces in order, then the system's fonts. Earlier
// faces win, so text stays in the main font wherever that has the glyph.
int Fonts::FontFor(char32_t cp) {
    if (AnyFont(cp)) return -1;
    if (auto it = fontOf_.find(cp); it != fontOf_.end()) return it->second;
    int font = -1;
    for (size_t i = 0; i < faces_.size() && font < 0; ++i)
        if (TTF_GlyphIsProvided32(faces_[i].probe, cp)) font = static_cast<int>(i);
    if (font < 0) font = FindFallback(cp);
    if (font < 0) font = 0; // nothing has it: the main font's missing-glyph box
    // Stored even when nothing has the character, so a missing glyph costs one full search and not
    // one per use.
    fontOf_[cp] = font;
    return font;
}

std::vector<FontRun> Fonts::Runs(std::string_view plain) {
    return SplitByFont(plain, [this](char32_t cp) { return FontFor(cp); });
}

// Whole pixels within 4..256, so 17.6 becomes 18 and 2 becomes 4. This also caps the sizes a face
// can be opened at to 253.
int Fonts::Pixels(float size) { return std::clamp(static_cast<int>(std::lround(size)), 4, 256); }

TTF_Font* Fonts::Sized(int font, int pixels) {
    if (font < 0 || font >= FontCount()) return nullptr;
    auto key = std::make_pair(font, pixels);
    if (auto it = sized_.find(key); it != sized_.end()) return it->second;
    const Face& face = faces_[static_cast<size_t>(font)];
    TTF_Font* f = TTF_OpenFontIndex(face.file.c_str(), pixels, face.index);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A failed open is stored as null too, so it is not tried again for each piece of text.
    sized_[key] = f;
    return f;
}

LineMetrics Fonts::Metrics(float size) {
    TTF_Font* f = Sized(0, Pixels(size));
    // Without a usable main font the layout still gets plausible lines: size 20 gives an ascent of
    // 16 and a line height of 24.
    if (!f) return {size * 0.8f, size * 1.2f};
    return {static_cast<float>(TTF_FontAscent(f)), static_cast<float>(TTF_FontLineSkip(f))};
}

float Fonts::MeasurePlain(std::string_view plain, int pixels) {
    if (plain.empty()) return 0;
    // The separator keeps size and text apart: without it, 41 pixels of "2" and 4 pixels of "12"
    // would share the key "412".
    std::string key = std::to_string(pixels) + '\x1f' + std::string(plain);
    if (auto it = widths_.find(key); it != widths_.end()) return it->second;
    float width = 0;
    // Widths are summed per run, as DrawPlain advances run by run. A run whose font is missing
    // adds nothing here and is skipped there.
    for (const auto& run : Runs(plain)) {
        int w = 0, h = 0;
        if (TTF_Font* f = Sized(run.font, pixels); f && TTF_SizeUTF8(f, run.text.c_str(), &w, &h) == 0)
            width += static_cast<float>(w);
    }
    // Emptied in one go to bound the memory; widths still needed are simply measured again.
    if (widths_.size() > 4096) widths_.clear();
    widths_[key] = width;
    return width;
}

Vec2 Fonts::Measure(const std::string& utf8, float size) {
    // Uses the same rounded size and the same measuring function as RenderText, so the layout
    // matches what is drawn.
    TextLayout layout = LayoutMarkup(utf8, static_cast<float>(Pixels(size)), Metrics(size),
                                     [this](std::string_view t, float s) { return MeasurePlain(t, Pixels(s)); });
    return {layout.width, layout.height};
}

void Fonts::DrawPlain(SDL_Renderer* renderer, std::string_view plain, int pixels, Color color, float x, float baseline,
                      std::vector<DrawnRun>* runs, float upsideDown) {
    for (const auto& run : Runs(plain)) {
        TTF_Font* f = Sized(run.font, pixels);
        if (!f) continue;
        // Keyed by renderer too: a texture only works where it was made.
        std::string key = std::to_string(reinterpret_cast<uintptr_t>(renderer)) + '\x1f' + std::to_string(run.font) +
                          '\x1f' + std::to_string(pixels) + '\x1f' + run.text;
        Cached& c = textures_[key];
        if (!c.texture) {
            // Rendered white once; colour and alpha are applied per draw.
            SDL_Surface* surface = TTF_RenderUTF8_Blended(f, run.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (!surface) {
                // Drops the empty entry the lookup has just made; the next draw of this run tries
                // again.
                textures_.erase(key);
                continue;
            }
            c.texture = SDL_CreateTextureFromSurface(renderer, surface);
            c.w = surface->w;
            c.h = surface->h;
            SDL_FreeSurface(surface);
            if (!c.texture) {
                textures_.erase(key);
                continue;
            }
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        }
        c.lastUsed = ++uses_;
        // One texture serves every colour and keeps the last one set, so both must be set again
        // before each copy.
        SDL_SetTextureColorMod(c.texture, Channel(color.r), Channel(color.g), Channel(color.b));
        SDL_SetTextureAlphaMod(c.texture, Channel(color.a));
        // Each run hangs from the shared baseline by its own font's ascent, which lines up faces
        // of different heights. Baseline 30.4 with ascent 15 gives a top of 15.
        const float top = std::round(baseline - static_cast<float>(TTF_FontAscent(f)));
        SDL_FRect dst{std::round(x), top, static_cast<float>(c.w), static_cast<float>(c.h)};
        if (upsideDown > 0) {
            // A positive upsideDown is the height to mirror within: at 720, a run at y 100 and 20
            // high goes to 600, its image flipped as well. The recorded run below keeps the
            // unmirrored position.
            SDL_FRect flipped{dst.x, upsideDown - dst.y - dst.h, dst.w, dst.h};
            SDL_RenderCopyExF(renderer, c.texture, nullptr, &flipped, 0, nullptr, SDL_FLIP_VERTICAL);
        } else {
            SDL_RenderCopyF(renderer, c.texture, nullptr, &dst);
        }
        if (runs) runs->push_back({run.font, run.text, dst.x, dst.y, dst.w, dst.h});
        // Only the drawn position is rounded; x keeps its fraction, so rounding errors do not add
        // up along the line.
        x += static_cast<float>(c.w);
    }
}

Fonts::Drawn Fonts::RenderText(SDL_Renderer* renderer, const std::string& utf8, float size, Color color, float x,
                               float y, Align align, float upsideDown) {
    Drawn out;
    if (!renderer || !Ok() || utf8.empty() || color.a <= 0) return out;
    // Old textures go in one sweep; a frame rebuilds the few it needs.
    if (textures_.size() > 1500) ReleaseTextures();
    const auto base = static_cast<float>(Pixels(size));
    TextLayout layout = LayoutMarkup(utf8, base, Metrics(base),
                                     [this](std::string_view t, float s) { return MeasurePlain(t, Pixels(s)); });
    for (const auto& run : layout.runs) {
        float lineWidth = layout.lineWidths[static_cast<size_t>(run.line)];
        // Lines are aligned within the widest extent of the text itself, not a box from the
        // caller. In a layout 200 wide, a line of 120 shifts by 40 when centred and by 80 when
        // right-aligned.
        float shift = align == Align::Center ? (layout.width - lineWidth) * 0.5f
                      : align == Align::Right ? layout.width - lineWidth
                                               : 0.0f;
        DrawPlain(renderer, run.text, Pixels(run.size), color, x + shift + run.x, y + run.baseline, &out.runs,
                  upsideDown);
    }
    out.size = {layout.width, layout.height};
    return out;
}

} // namespace engine::sdl
