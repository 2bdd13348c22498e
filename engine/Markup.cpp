/*
 * Turns marked-up text into positioned runs, and walks UTF-8 by code point. LayoutMarkup trims
 * trailing breaks, sizes its line table with CountLines, then places the runs from ParseMarkup one
 * after another. SplitByFont decodes the text, asks for a font per character and encodes each one
 * back into its run. The offset and length helpers decode nothing: they only tell continuation
 * bytes from the rest.
 */
#include "engine/Markup.h"

#include <algorithm>

namespace engine::ui {

std::vector<MarkupRun> ParseMarkup(std::string_view text) {
    std::vector<MarkupRun> runs;
    MarkupRun cur;
    // Called before each change of style or line, so a run has one of each; empty pieces are
    // dropped. "H<sub>2</sub>O" gives "H", subscript "2" and "O". The subscript flag is no
    // counter, so tags do not nest, and an unclosed one lasts to the end, across line breaks.
    auto flush = [&] {
        if (!cur.text.empty()) runs.push_back(cur);
        cur.text.clear();
    };
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 5, "<sub>") == 0) {
            flush();
            cur.subscript = true;
            i += 5;
        } else if (text.compare(i, 6, "</sub>") == 0) {
            flush();
            cur.subscript = false;
            i += 6;
        } else if (text.compare(i, 2, "\r\n") == 0 || text[i] == '\n') {
            flush();
            ++cur.line;
            i += text[i] == '\r' ? 2 : 1;
        } else {
            cur.text += text[i++];
        }
    }
    flush();
    return runs;
}

// Must agree with ParseMarkup on what ends a line, because LayoutMarkup indexes lineWidths by
// run.line. CR LF holds one LF and counts once; a lone CR is plain text in both.
int CountLines(std::string_view text) {
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') ++lines;
    return lines;
}

TextLayout LayoutMarkup(std::string_view text, float size, const LineMetrics& metrics, const MeasureFn& measure) {
    TextLayout out;
    // A break at the very end starts no empty line: an equation's outputs
    // label may end with one, and an empty last line would lift the text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const int lines = CountLines(text);
    out.lineWidths.assign(static_cast<size_t>(lines), 0.0f);
    for (auto& run : ParseMarkup(text)) {
        PlacedRun p;
        p.subscript = run.subscript;
        p.line = run.line;
        p.size = run.subscript ? size * kSubscriptScale : size;
        p.width = measure ? measure(run.text, p.size) : 0;
        auto line = static_cast<size_t>(run.line);
        // The line's width so far is where the next run starts. Without a measure function every
        // width, and so every x, is 0.
        p.x = out.lineWidths[line];
        p.baseline = metrics.ascent + static_cast<float>(run.line) * metrics.lineSkip +
                     (run.subscript ? size * kSubscriptDrop : 0.0f);
        out.lineWidths[line] += p.width;
        p.text = std::move(run.text);
        out.runs.push_back(std::move(p));
    }
    for (float w : out.lineWidths) out.width = std::max(out.width, w);
    out.height = static_cast<float>(lines) * metrics.lineSkip;
    return out;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // A bad lead byte or a cut-off sequence costs one byte, not the whole sequence, so
        // decoding picks up again at the next valid character. E2 82 at the end gives two U+FFFD.
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte. For C3 A9 it is 0x1F, leaving 3, and
        // (3 << 6) | 0x29 is U+00E9.
        char32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string EncodeUtf8(char32_t cp) {
    std::string out;
    auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
    return out;
}

// Steps over a first byte and its continuation bytes per code point; a count of zero or less gives
// 0.
size_t Utf8Offset(std::string_view s, int codePoints) {
    size_t i = 0;
    for (int n = 0; n < codePoints && i < s.size(); ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

// If 'a' has font 0, a Greek letter font 1 and spaces -1, then " aΩ b" becomes " a", "Ω " and "b".
// Invalid bytes come out as an encoded U+FFFD, so the runs may differ from the input bytes.
std::vector<FontRun> SplitByFont(std::string_view utf8, const std::function<int(char32_t)>& fontFor) {
    std::vector<FontRun> runs;
    std::string pending; // characters any font draws, before the first real run
    for (char32_t cp : DecodeUtf8(utf8)) {
        int f = fontFor ? fontFor(cp) : 0;
        std::string bytes = EncodeUtf8(cp);
        if (f < 0) {
            if (runs.empty())
                pending += bytes;
            else
                runs.back().text += bytes;
        } else if (!runs.empty() && runs.back().font == f) {
            runs.back().text += bytes;
        } else {
            runs.push_back({f, runs.empty() ? pending + bytes : bytes});
        }
    }
    // Text made only of characters any font draws still needs a run, and gets font 0.
    if (runs.empty() && !pending.empty()) runs.push_back({0, pending});
    return runs;
}

size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Walks back over continuation bytes: "aé" is three bytes long and gives 1.
size_t Utf8LastStart(std::string_view s) {
    size_t i = s.size();
    while (i > 0) {
        --i;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
    }
    return i;
}

} // namespace engine::ui
