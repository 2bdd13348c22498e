#include "engine/ui/WidgetPainter.h"

#include "engine/Accessibility.h"
#include "engine/Drawing.h"
#include "engine/Engine.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace engine::ui {

using namespace engine::paint;

namespace {

// How far, in canvas units, a widget's drawing may reach past its rectangle.
constexpr float kCullMargin = 24;

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void CollectWidgets(SceneObject& obj, float alpha, bool clipped, Rect clip, float screenHeight, bool shownOnly,
                    std::vector<WidgetItem>& out) {
    if (!obj.ActiveSelf() || obj.IsDestroying()) return;
    for (auto* group : obj.GetComponents<CanvasGroup>())
        if (group->Enabled()) alpha *= group->Alpha();
    if (alpha <= 0.001f) return;
    if (auto* rt = obj.GetComponent<RectTransform>()) {
        WidgetItem item{&obj, alpha, FlipRect(rt->ScreenRect(), screenHeight), clipped, clip};
        // Scrolled out of its view, it and what it holds would draw nothing:
        // they are left out. The margin keeps what reaches a little past the
        // rectangle (shadows, the focus ring).
        if (shownOnly && clipped && !Overlaps(Grow(item.rect, kCullMargin * std::max(1.0f, rt->ScaleFactor())), clip))
            return;
        out.push_back(item);
        // In sight for the first time: what it holds is made before it is
        // walked, so it draws this frame.
        if (shownOnly)
            if (auto* contents = obj.GetComponent<MadeWhenShown>(); contents && !contents->Made()) contents->Make();
        if (obj.GetComponent<ScrollView>()) {
            clip = clipped ? Intersect(clip, item.rect) : item.rect;
            clipped = true;
        }
    }
    for (auto* child : obj.transform.Children())
        CollectWidgets(child->Owner(), alpha, clipped, clip, screenHeight, shownOnly, out);
}

// An image big enough to be a panel, drawn with shadows.
bool IsPanel(const Rect& r, float scale) {
    const float s = std::max(0.3f, scale);
    return r.width > 200 * s && r.height > 200 * s;
}

// Whether `holder` is `obj` or one of its parents.
bool Holds(const SceneObject& holder, const SceneObject& obj) {
    for (const Transform* t = &obj.transform; t; t = t->Parent())
        if (&t->Owner() == &holder) return true;
    return false;
}

// A widget's kept pictures: with what it holds, or of itself alone.
uint64_t PictureKey(const SceneObject& obj, bool itself = false) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&obj)) << 1 | (itself ? 1u : 0u);
}

// Draws one canvas's widgets; the state a frame shares lives here.
class WidgetPass {
public:
    WidgetPass(Canvas& canvas, double time, std::set<const SceneObject*> focused)
        : canvas_(&canvas), time_(time), focused_(std::move(focused)), text_(Accessibility::TextScale()) {}
    void Draw(SceneObject& root);

private:
    void DrawItem(const WidgetItem& item, const std::set<const Text*>& owned);
    // Draws on `canvas` instead while `draw` runs (a kept picture's calls).
    template <class F> void DrawOn(Canvas& canvas, F&& draw) {
        Canvas* outer = canvas_;
        canvas_ = &canvas;
        draw();
        canvas_ = outer;
    }
    void Clip(const WidgetItem& item) {
        if (item.clipped)
            canvas_->SetClip(item.clip);
        else
            canvas_->ClearClip();
    }
    void DrawImage(const Rect& r, const Image& image, float alpha, float scale);
    void DrawField(const Rect& r, const TextField& field, float alpha, float scale);
    // The size of a flow child; a wrapping row wider than `room` as its lines.
    Vec2 FlowSize(SceneObject& obj, float scale, float room = kNoLimit);
    void DrawFlow(SceneObject& obj, float x, float y, float w, float h, float scale, float alpha,
                  float room = kNoLimit);
    struct FlowLine {
        std::vector<SceneObject*> children;
        Vec2 size{};
    };
    // A wrapping row's children in lines no wider than `room` (one line when
    // it fits, or when it does not wrap).
    std::vector<FlowLine> RowLines(SceneObject& row, const HorizontalLayout& layout, float scale, float room);
    void DrawScrolledFlow(SceneObject& panel, const ScrollView& view, const Rect& r, float scale, float alpha);
    static constexpr float kNoLimit = 1e9f;
    // A label's text as a flow draws it: broken at spaces to the room when
    // the label wraps.
    std::string FlowText(const Text& t, float size, float room);
    void DrawFlowChildren(SceneObject& panel, const Rect& r, float scale, float alpha);

    void DrawFocusRing(const Rect& r, float alpha, float scale);

    Canvas* canvas_;
    double time_;
    std::set<const SceneObject*> focused_;
    const float text_; // the player's text size
};

void WidgetPass::Draw(SceneObject& root) {
    auto items = WidgetDrawList(root, canvas_->Height(), true);
    // A field draws its own label.
    std::set<const Text*> owned;
    for (auto& item : items)
        if (auto* field = item.object->GetComponent<TextField>())
            if (auto* label = field->textComponent.Get()) owned.insert(label);

    for (size_t i = 0; i < items.size(); ++i) {
        const WidgetItem& item = items[i];
        auto* picture = item.object->GetComponent<Drawable>();
        if (!picture || !picture->Enabled() || picture->PictureKeeping() != Drawable::Keeping::WithChildren) {
            DrawItem(item, owned);
            continue;
        }
        // The widget and all it holds as one kept picture, moved with it;
        // they come next in the list.
        size_t end = i + 1;
        while (end < items.size() && Holds(*item.object, *items[end].object)) ++end;
        canvas_->KeptPicture(PictureKey(*item.object), item.clipped ? &item.clip : nullptr, [&](Canvas& c) {
            DrawOn(c, [&] {
                for (size_t k = i; k < end; ++k) {
                    WidgetItem inside = items[k];
                    inside.clipped = false; // the picture is shown inside the item's clip
                    DrawItem(inside, owned);
                }
            });
        });
        i = end - 1;
    }
    canvas_->ClearClip();
}

void WidgetPass::DrawItem(const WidgetItem& item, const std::set<const Text*>& owned) {
    SceneObject& obj = *item.object;
    auto* rt = obj.GetComponent<RectTransform>();
    const float scale = rt ? rt->ScaleFactor() : 1.0f;
    const Rect& r = item.rect;
    Clip(item);
    auto* image = obj.GetComponent<Image>();
    const bool imageShown = image && image->Enabled();
    if (auto* picture = obj.GetComponent<Drawable>(); picture && picture->Enabled()) {
        if (!image || imageShown) {
            DrawContext context;
            context.time = time_;
            context.rect = r;
            context.alpha = item.alpha;
            context.scale = scale;
            canvas_->SetBlend(Blend::Normal);
            if (picture->PictureKeeping() == Drawable::Keeping::Itself)
                canvas_->KeptPicture(PictureKey(obj, true), item.clipped ? &item.clip : nullptr,
                                     [&](Canvas& c) { picture->Draw(c, context); });
            else
                picture->Draw(*canvas_, context);
            canvas_->SetBlend(Blend::Normal);
            Clip(item);
        }
    } else if (imageShown && IsPanel(r, scale)) {
        // A panel's shadows and face stay as they are while it does.
        canvas_->KeptPicture(PictureKey(obj, true), item.clipped ? &item.clip : nullptr,
                             [&](Canvas& c) { DrawOn(c, [&] { DrawImage(r, *image, item.alpha, scale); }); });
    } else if (imageShown) {
        DrawImage(r, *image, item.alpha, scale);
    }
    if (auto* field = obj.GetComponent<TextField>(); field && field->Enabled()) {
        canvas_->SetClip(item.clipped ? Intersect(item.clip, r) : r);
        DrawField(r, *field, item.alpha, scale);
        Clip(item);
    }
    auto* text = obj.GetComponent<Text>();
    if (text && text->Enabled() && !owned.count(text) && !text->text.empty() && text->fontSize > 0) {
        Color c = text->color;
        c.a *= item.alpha;
        float size = text->fontSize * scale * text_;
        float pad = 4 * scale;
        Rect box{r.x + pad, r.y + pad, r.width - 2 * pad, r.height - 2 * pad};
        // A wrapping label breaks its lines at the box's width before it
        // would shrink to fit; when the lines are too many for the box it
        // takes a smaller size and breaks them again, so it shrinks no
        // more than it must.
        std::string shown = text->wrap ? FlowText(*text, size, box.width) : text->text;
        for (int tries = 0; text->wrap && tries < 8; ++tries) {
            const Vec2 need = canvas_->MeasureText(shown, size);
            if (need.x <= box.width && need.y <= box.height) break;
            size *= 0.9f;
            shown = FlowText(*text, size, box.width);
        }
        // Light text gets a soft shadow so it reads over the lab.
        if (Luminance(c) > 0.6f)
            canvas_->DrawTextInBox(shown, size, Rgba(0, 0, 0, 0.45f * c.a), Shift(box, 0, 1.5f * scale));
        canvas_->DrawTextInBox(shown, size, c, box);
    }
    DrawFlowChildren(obj, r, scale, item.alpha);
    if (focused_.count(&obj)) DrawFocusRing(r, item.alpha, scale);
}

void WidgetPass::DrawFocusRing(const Rect& r, float alpha, float scale) {
    const float s = std::max(0.3f, scale);
    const float radius = std::min(std::min(r.width, r.height) * 0.5f, 14 * s) + 4 * s;
    if (Accessibility::StrongFocus()) {
        // Near black outside, bright yellow inside: one of the two stands
        // out on any colour a button or the room behind it has.
        canvas_->Polyline(RoundedRect(Grow(r, 7 * s), radius + 3 * s), std::max(4.0f, 7 * s),
                          Rgba(0.02f, 0.02f, 0.05f, alpha), true);
        canvas_->Polyline(RoundedRect(Grow(r, 2.5f * s), radius - 1 * s), std::max(3.0f, 5 * s),
                          Rgba(1, 0.9f, 0, alpha), true);
        return;
    }
    canvas_->Polyline(RoundedRect(Grow(r, 5 * s), radius), std::max(2.0f, 3.5f * s), Alpha(kAccent, alpha), true);
    canvas_->Polyline(RoundedRect(Grow(r, 2.5f * s), radius - 2 * s), std::max(1.0f, 1.5f * s),
                      Rgba(1, 1, 1, 0.9f * alpha), true);
}

void WidgetPass::DrawImage(const Rect& r, const Image& image, float alpha, float scale) {
    Color c = image.color;
    c.a *= alpha;
    if (c.a <= 0.002f || r.width <= 0 || r.height <= 0) return;
    const float s = std::max(0.3f, scale);
    const float m = std::min(r.width, r.height);
    float radius = std::min(m * 0.5f, 14 * s);
    // A big panel stands off what is behind it.
    const bool panel = IsPanel(r, scale);
    if (panel)
        for (int i = 3; i >= 1; --i) {
            float k = static_cast<float>(i);
            canvas_->Fill(RoundedRect(Shift(Grow(r, k * 2 * s), 0, k * 2 * s), radius + k * 2 * s),
                          Rgba(0, 0, 0, 0.3f * alpha / (k + 1)));
        }
    canvas_->Fill(RoundedRect(r, radius), c);
    if (panel && Luminance(c) < 0.4f)
        canvas_->Polyline(RoundedRect(Grow(r, -1), radius), 1, Rgba(1, 1, 1, 0.1f * alpha), true);
}

void WidgetPass::DrawField(const Rect& r, const TextField& field, float alpha, float scale) {
    const Text* label = field.textComponent.Get();
    float size = (label && label->fontSize > 0 ? label->fontSize : 28) * scale * text_;
    Color colour = label ? label->color : Rgba(0.1f, 0.12f, 0.16f, 1);
    colour.a *= alpha;
    const float pad = 10 * scale, mid = r.y + r.height * 0.5f;
    float x = r.x + pad * 1.4f;
    if (field.searchIcon) {
        // A magnifier says what the field is for.
        float iconR = std::min(r.height * 0.2f, 12 * scale);
        Vec2 ic{r.x + pad + iconR, mid - iconR * 0.2f};
        Color icon = Rgba(0.45f, 0.5f, 0.6f, 0.9f * alpha);
        canvas_->Ring(ic, iconR, std::max(1.5f, 2.2f * scale), icon);
        canvas_->Line({ic.x + iconR * 0.7f, ic.y + iconR * 0.7f}, {ic.x + iconR * 1.5f, ic.y + iconR * 1.5f},
                      std::max(2.0f, 3 * scale), icon);
        x = ic.x + iconR * 2 + pad * 0.8f;
    }

    const std::string text = field.ShownText();
    LineMetrics lm = canvas_->TextMetrics(size);
    const float y = mid - lm.lineSkip * 0.5f;
    if (field.AllSelected()) {
        // Selected: what is typed next replaces it.
        const Vec2 need = canvas_->MeasureText(text, size);
        canvas_->Fill(RoundedRect({x - 2 * scale, y, need.x + 4 * scale, lm.lineSkip}, 3 * scale),
                      Alpha(kAccent, 0.35f * alpha));
    }
    if (!text.empty())
        canvas_->DrawText(text, size, colour, x, y);
    else if (!field.placeholder.empty())
        canvas_->DrawText(field.placeholder, size, Alpha(colour, colour.a * 0.45f), x, y);
    // Entry fields show the caret only where the keys go; the search field always.
    if ((field.HasKeyboard() || field.searchIcon) && std::fmod(time_, 1.0) < 0.6) {
        int caret = std::clamp(field.caretPosition, 0, static_cast<int>(Utf8Length(text)));
        float cx = x + canvas_->MeasureText(text.substr(0, Utf8Offset(text, caret)), size).x + 1;
        canvas_->Line({cx, mid - lm.lineSkip * 0.38f}, {cx, mid + lm.lineSkip * 0.38f}, std::max(1.5f, 2 * scale),
                      Alpha(kAccent, alpha));
    }
}

// The result holds at least one line, which is empty when no child has a size. Children with a
// RectTransform are left out because they are drawn as items of their own, and children without a
// size take no spacing.
std::vector<WidgetPass::FlowLine> WidgetPass::RowLines(SceneObject& obj, const HorizontalLayout& layout, float scale,
                                                       float room) {
    const float spacing = layout.spacing * scale;
    std::vector<FlowLine> lines(1);
    for (auto* child : obj.transform.Children()) {
        if (child->Owner().GetComponent<RectTransform>()) continue;
        Vec2 k = FlowSize(child->Owner(), scale, room);
        if (k.x <= 0 || k.y <= 0) continue;
        FlowLine* line = &lines.back();
        // A line's first child is accepted even when it is wider than the room, so no empty line
        // arises. With room 100 and spacing 10, widths 40, 40 and 30 give a line of 90, and the
        // third child starts a new one because 90 + 10 + 30 is 130.
        if (layout.wrap && !line->children.empty() && line->size.x + spacing + k.x > room) {
            lines.emplace_back();
            // The vector may have moved its elements while growing, so the pointer has to be taken
            // again.
            line = &lines.back();
        }
        const float gap = line->children.empty() ? 0 : spacing;
        line->children.push_back(&child->Owner());
        line->size = {line->size.x + gap + k.x, std::max(line->size.y, k.y)};
    }
    return lines;
}

std::string WidgetPass::FlowText(const Text& t, float size, float room) {
    if (!t.wrap || room >= kNoLimit || canvas_->MeasureText(t.text, size).x <= room) return t.text;
    // Word by word, line by line: a word goes to the next line when the
    // line would grow wider than the room (a word wider than it stands alone).
    std::string out;
    size_t start = 0;
    while (start <= t.text.size()) {
        size_t end = t.text.find("\r\n", start);
        const std::string line = t.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string current;
        size_t at = 0;
        while (at <= line.size()) {
            size_t space = line.find(' ', at);
            std::string word = line.substr(at, space == std::string::npos ? std::string::npos : space - at);
            std::string tried = current.empty() ? word : current + " " + word;
            if (!current.empty() && canvas_->MeasureText(tried, size).x > room) {
                out += current + "\r\n";
                current = word;
            } else {
                current = tried;
            }
            if (space == std::string::npos) break;
            at = space + 1;
        }
        out += current;
        if (end == std::string::npos) break;
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

Vec2 WidgetPass::FlowSize(SceneObject& obj, float scale, float room) {
    if (!obj.ActiveSelf() || obj.IsDestroying()) return {};
    Vec2 own{};
    if (auto* t = obj.GetComponent<Text>(); t && t->Enabled() && !t->text.empty() && t->fontSize > 0)
        own = canvas_->MeasureText(FlowText(*t, t->fontSize * scale * text_, room), t->fontSize * scale * text_);
    if (auto* wrapping = obj.GetComponent<HorizontalLayout>(); wrapping && wrapping->wrap && room < kNoLimit) {
        Vec2 all{};
        const float spacing = wrapping->spacing * scale;
        for (auto& line : RowLines(obj, *wrapping, scale, room))
            all = {std::max(all.x, line.size.x), all.y + (all.y > 0 ? spacing : 0) + line.size.y};
        return {std::max(own.x, all.x), std::max(own.y, all.y)};
    }
    auto* row = obj.GetComponent<HorizontalLayout>();
    auto* column = obj.GetComponent<VerticalLayout>();
    const float spacing = (row ? row->spacing : column ? column->spacing : 0) * scale;
    Vec2 kids{};
    int count = 0;
    for (auto* child : obj.transform.Children()) {
        if (child->Owner().GetComponent<RectTransform>()) continue;
        Vec2 k = FlowSize(child->Owner(), scale, room);
        if (k.x <= 0 || k.y <= 0) continue;
        float gap = count++ ? spacing : 0;
        if (row)
            kids = {kids.x + gap + k.x, std::max(kids.y, k.y)};
        else
            kids = {std::max(kids.x, k.x), kids.y + gap + k.y};
    }
    return {std::max(own.x, kids.x), std::max(own.y, kids.y)};
}

void WidgetPass::DrawFlow(SceneObject& obj, float x, float y, float w, float h, float scale, float alpha, float room) {
    if (!obj.ActiveSelf() || obj.IsDestroying()) return;
    if (auto* t = obj.GetComponent<Text>(); t && t->Enabled() && !t->text.empty() && t->fontSize > 0) {
        Color c = t->color;
        c.a *= alpha;
        float size = t->fontSize * scale * text_;
        const std::string text = FlowText(*t, size, room);
        Vec2 need = canvas_->MeasureText(text, size);
        canvas_->DrawText(text, size, c, x + (w - need.x) * 0.5f, y + (h - need.y) * 0.5f, TextAlign::Center);
    }
    auto* row = obj.GetComponent<HorizontalLayout>();
    auto* column = obj.GetComponent<VerticalLayout>();
    const float spacing = (row ? row->spacing : column ? column->spacing : 0) * scale;
    Vec2 all = FlowSize(obj, scale, room);
    if (row) {
        // Line by line (a row that does not wrap is one line), each centred.
        float cy = y + (h - all.y) * 0.5f;
        for (auto& line : RowLines(obj, *row, scale, room)) {
            float cx = x + (w - line.size.x) * 0.5f;
            for (SceneObject* child : line.children) {
                Vec2 k = FlowSize(*child, scale, room);
                DrawFlow(*child, cx, cy + (line.size.y - k.y) * 0.5f, k.x, k.y, scale, alpha, room);
                cx += k.x + spacing;
            }
            cy += line.size.y + spacing;
        }
        return;
    }
    float cy = y + (h - all.y) * 0.5f;
    for (auto* child : obj.transform.Children()) {
        if (child->Owner().GetComponent<RectTransform>()) continue;
        Vec2 k = FlowSize(child->Owner(), scale, room);
        if (k.x <= 0 || k.y <= 0) continue;
        DrawFlow(child->Owner(), x + (w - k.x) * 0.5f, cy, k.x, k.y, scale, alpha, room);
        cy += k.y + spacing;
    }
}

void WidgetPass::DrawScrolledFlow(SceneObject& panel, const ScrollView& view, const Rect& r, float scale, float alpha) {
    // Full size from the top, wrapping rows to the width; what does not fit
    // is reached by scrolling (1 shows the top, 0 the bottom).
    auto* column = panel.GetComponent<VerticalLayout>();
    const float spacing = (column ? column->spacing : 0) * scale;
    const float pad = 12 * scale;
    const float room = r.width - 3 * pad; // inside the rows' cards, with a margin
    std::vector<std::pair<SceneObject*, Vec2>> rows;
    float height = 0;
    for (auto* child : panel.transform.Children()) {
        if (child->Owner().GetComponent<RectTransform>()) continue;
        Vec2 k = FlowSize(child->Owner(), scale, room);
        if (k.x <= 0 || k.y <= 0) continue;
        height += (rows.empty() ? 0 : spacing + pad) + k.y;
        rows.push_back({&child->Owner(), k});
    }
    if (rows.empty()) return;
    Rect shown = r;
    if (auto* vr = view.Owner().GetComponent<RectTransform>()) shown = FlipRect(vr->ScreenRect(), canvas_->Height());
    const float overflow = std::max(0.0f, height + 2 * pad - shown.height);
    float y = shown.y + pad - (1 - view.VerticalNormalizedPosition()) * overflow;
    for (auto& [child, k] : rows) {
        if (!panel.GetComponent<Image>()) {
            // Without a picture of its own each row gets a light card.
            Rect card{r.x + pad * 0.4f, y - pad * 0.5f, r.width - 0.8f * pad, k.y + pad};
            canvas_->Fill(RoundedRect(Shift(card, 0, 3 * scale), 12 * scale), Rgba(0, 0, 0, 0.14f * alpha));
            canvas_->Fill(RoundedRect(card, 12 * scale), Rgba(0.98f, 0.97f, 0.93f, 0.92f * alpha));
        }
        DrawFlow(*child, r.x + (r.width - k.x) * 0.5f, y, k.x, k.y, scale, alpha, room);
        y += k.y + spacing + pad;
    }
}

void WidgetPass::DrawFlowChildren(SceneObject& panel, const Rect& r, float scale, float alpha) {
    bool any = false;
    for (auto* child : panel.transform.Children())
        if (!child->Owner().GetComponent<RectTransform>() && child->Owner().ActiveSelf()) any = true;
    if (!any) return;
    if (auto* parent = panel.transform.Parent())
        if (auto* view = parent->Owner().GetComponent<ScrollView>(); view && view->content.Get() == &panel) {
            DrawScrolledFlow(panel, *view, r, scale, alpha);
            return;
        }
    // Only the children: the panel's own text was drawn in its rectangle.
    auto* row = panel.GetComponent<HorizontalLayout>();
    auto* column = panel.GetComponent<VerticalLayout>();
    const float spacing = (row ? row->spacing : column ? column->spacing : 0) * scale;
    auto measure = [&](float sc) {
        Vec2 kids{};
        int count = 0;
        for (auto* child : panel.transform.Children()) {
            if (child->Owner().GetComponent<RectTransform>()) continue;
            Vec2 k = FlowSize(child->Owner(), sc);
            if (k.x <= 0 || k.y <= 0) continue;
            float gap = count++ ? spacing * sc / scale : 0;
            kids = row ? Vec2{kids.x + gap + k.x, std::max(kids.y, k.y)} : Vec2{std::max(kids.x, k.x), kids.y + gap + k.y};
        }
        return kids;
    };
    const float pad = 12 * scale;
    Vec2 size = measure(scale);
    if (size.x <= 0 || size.y <= 0) return;
    // Long rows shrink to fit the panel rather than run off it.
    float fit = std::min({1.0f, (r.width - 2 * pad) / size.x, (r.height - 2 * pad) / size.y});
    float sc = scale * std::max(0.4f, fit);
    if (fit < 1) size = measure(sc);
    const float gap = spacing * sc / scale;
    float x = r.x + (r.width - size.x) * 0.5f, y = r.y + pad;
    if (!panel.GetComponent<Image>()) {
        // Without a picture of its own the panel gets a light card behind its rows.
        Rect card{x - pad, y - pad * 0.6f, size.x + 2 * pad, size.y + 1.2f * pad};
        for (int i = 2; i >= 1; --i)
            canvas_->Fill(
                RoundedRect(Shift(Grow(card, static_cast<float>(i) * 2), 0, static_cast<float>(i) * 2), 14 * scale),
                Rgba(0, 0, 0, 0.12f * alpha));
        canvas_->Fill(RoundedRect(card, 12 * scale), Rgba(0.98f, 0.97f, 0.93f, 0.9f * alpha));
    }
    for (auto* child : panel.transform.Children()) {
        if (child->Owner().GetComponent<RectTransform>()) continue;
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

} // namespace

std::vector<WidgetItem> WidgetDrawList(SceneObject& canvas, float screenHeight, bool shownOnly) {
    std::vector<WidgetItem> out;
    if (!canvas.ActiveInHierarchy()) return out;
    // Groups above the canvas count too.
    float alpha = 1;
    for (Transform* t = canvas.transform.Parent(); t; t = t->Parent())
        for (auto* group : t->Owner().GetComponents<CanvasGroup>())
            if (group->Enabled()) alpha *= group->Alpha();
    CollectWidgets(canvas, alpha, false, {}, screenHeight, shownOnly, out);
    return out;
}

void DrawWidgets(Engine& e, Canvas& canvas, double time) {
    std::set<const SceneObject*> focused;
    for (auto* keys : e.FindObjectsOfType<KeyboardFocus>())
        if (auto* f = keys->Focused()) focused.insert(f);
    WidgetPass pass(canvas, time, std::move(focused));
    // Only objects without a parent start a pass, as the ones below are reached through the tree.
    // Canvases are painted in the order of the engine's object list, so later ones cover earlier
    // ones.
    for (auto* root : e.Objects()) {
        if (!root || root->transform.Parent() || root->IsDestroying() || !root->ActiveInHierarchy()) continue;
        if (!root->GetComponent<RectTransform>()) continue;
        pass.Draw(*root);
    }
}

void RegisterWidgetPass() {
    static const bool registered = [] {
        SetWidgetPass(
            {[](const SceneObject& object) { return object.GetComponent<RectTransform>() != nullptr; }, &DrawWidgets});
        return true;
    }();
    (void)registered;
}

} // namespace engine::ui
