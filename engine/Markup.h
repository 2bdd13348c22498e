#pragma once
// The game's text markup as laid out for drawing ("<sub>...</sub>" subscripts,
// CR LF line breaks), UTF-8 helpers and runs of text by font. Pure functions:
// every Canvas lays text out the same way.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

// Pieces of marked-up text: "<sub>...</sub>" subscripts, CR LF (or LF) line breaks.
struct MarkupRun {
    std::string text;
    bool subscript = false;
    int line = 0;
};
std::vector<MarkupRun> ParseMarkup(std::string_view text);
int CountLines(std::string_view text);

inline constexpr float kSubscriptScale = 0.68f; // of the base size
inline constexpr float kSubscriptDrop = 0.24f;  // baseline drop, of the base size

struct LineMetrics {
    float ascent = 0;   // top of the line to its baseline
    float lineSkip = 0; // baseline to baseline
};
struct PlacedRun {
    std::string text;
    bool subscript = false;
    int line = 0;
    float x = 0;        // from the left of the text block
    float baseline = 0; // from the top of the text block
    float size = 0;     // pixel size to draw it at
    float width = 0;
};
struct TextLayout {
    std::vector<PlacedRun> runs;
    std::vector<float> lineWidths;
    float width = 0, height = 0;
};
using MeasureFn = std::function<float(std::string_view text, float size)>;
// Lays the runs out left to right within each line; lines are left aligned
// (the caller centres them with lineWidths). Line breaks at the very end of
// the text add no empty line.
TextLayout LayoutMarkup(std::string_view text, float size, const LineMetrics& metrics, const MeasureFn& measure);

// UTF-8 helpers; invalid bytes read as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(char32_t cp);
// Byte offset of the n-th code point (the end when n is past it).
size_t Utf8Offset(std::string_view text, int codePoints);
// Counts characters of UTF-8 text (code points).
size_t Utf8Length(std::string_view text);
// Byte offset where the last character of UTF-8 text starts (0 when empty).
size_t Utf8LastStart(std::string_view text);

// Text split into runs that one font draws. fontFor gives a font index, or
// -1 for characters any font can draw (spaces), which join the run around them.
struct FontRun {
    int font = 0;
    std::string text;
};
std::vector<FontRun> SplitByFont(std::string_view utf8, const std::function<int(char32_t)>& fontFor);

} // namespace engine::ui
