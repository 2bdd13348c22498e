/*
 * Measures labels and stacks without drawing them. Text reduces its markup to plain lines and
 * estimates a size from their character counts; Rebuild then works from the leaves up, combining
 * those sizes by layout and storing the results in RectSize.
 */
#include "engine/ui/Text.h"

#include <algorithm>

namespace engine::ui {

std::vector<std::string> Text::VisibleLines() const {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A tag cut short at the end of the text does not match and stays as plain characters.
        if (text.compare(i, 5, "<sub>") == 0) {
            i += 5;
        } else if (text.compare(i, 6, "</sub>") == 0) {
            i += 6;
        } else {
            plain += text[i++];
        }
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // Gives at least one line, even for empty text, and a trailing CR LF adds an empty one. A lone
    // LF does not split.
    for (;;) {
        size_t brk = plain.find("\r\n", start);
        if (brk == std::string::npos) {
            lines.push_back(plain.substr(start));
            break;
        }
        lines.push_back(plain.substr(start, brk - start));
        start = brk + 2;
    }
    return lines;
}

Vec2 Text::PreferredSize() const {
    size_t widest = 0;
    auto lines = VisibleLines();
    for (auto& l : lines) widest = std::max(widest, Utf8Length(l));
    return {static_cast<float>(widest) * fontSize * 0.55f, static_cast<float>(lines.size()) * fontSize * 1.2f};
}

namespace {
Vec2 Rebuild(SceneObject& obj) {
    Vec2 size{};
    if (auto* text = obj.GetComponent<Text>()) size = text->PreferredSize();
    auto* column = obj.GetComponent<VerticalLayout>();
    auto* row = obj.GetComponent<HorizontalLayout>();
    Vec2 total{};
    int count = 0;
    for (auto* child : obj.transform.Children()) {
        SceneObject& c = child->Owner();
        if (!c.ActiveSelf() || c.IsDestroying()) continue; // going away at the end of the frame
        Vec2 s = Rebuild(c);
        if (column) {
            total = {std::max(total.x, s.x), total.y + s.y};
        } else if (row) {
            total = {total.x + s.x, std::max(total.y, s.y)};
        } else {
            total = {std::max(total.x, s.x), std::max(total.y, s.y)}; // a plain container wraps its children
        }
        ++count;
    }
    // Spacing goes only between children: three with a spacing of 10 add 20.
    if (count > 1) {
        if (column) total.y += column->spacing * static_cast<float>(count - 1);
        if (row) total.x += row->spacing * static_cast<float>(count - 1);
    }
    size = {std::max(size.x, total.x), std::max(size.y, total.y)};
    if (auto* rect = obj.GetComponent<RectSize>()) {
        rect->size = size;
        ++rect->rebuilds;
    }
    return size;
}
} // namespace

void RebuildLayoutImmediate(SceneObject& root) { Rebuild(root); }

} // namespace engine::ui
