/*
 * Puts a house ad on the screen, runs its countdown and reports whether it was seen through.
 * Present stores the ad and its callback, Update runs the clock, and the endings, whether by
 * Close, a newer ad or the panel being disabled or destroyed, meet in Finish, which calls the
 * callback at most once per ad. HouseAdPicture reads its colour and progress from the AdPanel on
 * the same object, and BuildAdPanel puts the two together with their labels and button.
 */
#include "ads/AdPanel.h"

#include "ui/LanguageElement.h"

#include "engine/Engine.h"
#include "ui/WidgetBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ads {

using namespace engine::paint;
using Kind = services::HousePromotion::Kind;

// ---- the panel -------------------------------------------------------------

void AdPanel::Present(const services::HouseAd& ad, services::HouseAdService::Finished finished) {
    // The old ad's callback has to run before the new one is stored over it.
    if (showing_) Finish(false);
    ad_ = ad;
    finished_ = std::move(finished);
    // A negative countdown counts as none; the close button then appears within this call.
    remaining_ = std::max(0.0f, countdownSeconds);
    showing_ = true;
    if (auto* t = kind.Get()) t->text = services::KindTitle(ad.promotion.kind);
    if (auto* t = title.Get()) t->text = ad.promotion.title;
    if (auto* t = body.Get()) t->text = WrapLines(ad.promotion.body, 40);
    // The last ad may have left the button active, and ShowCountdown would take that as already
    // shown and skip the focus.
    if (auto* b = closeButton.Get()) b->Owner().SetActive(false);
    if (auto* k = keys.Get()) {
        // Remembered before the focus is cleared, so that Finish can give it back.
        previousFocus_ = engine::Ref<engine::SceneObject>(k->Focused());
        k->modal = engine::Ref<engine::SceneObject>(&Owner());
        k->SetFocus(nullptr);
    }
    Owner().SetActive(true);
    ShowCountdown();
}

services::HouseAdService::Presenter AdPanel::Presenter() {
    // The returned function may outlive the panel. An ad presented after that is answered with
    // false at once, so its caller isn't left waiting.
    engine::Ref<AdPanel> self(this);
    return [self](const services::HouseAd& ad, services::HouseAdService::Finished finished) {
        if (auto* p = self.Get()) p->Present(ad, std::move(finished));
        else if (finished) finished(false);
    };
}

float AdPanel::Progress() const {
    if (countdownSeconds <= 0) return 1;
    // With 5 seconds set and 2 left this is 1 - 2/5 = 0.6. The clamp covers countdownSeconds being
    // changed while an ad runs.
    return std::clamp(1 - remaining_ / countdownSeconds, 0.0f, 1.0f);
}

bool AdPanel::Close() {
    if (!CountdownOver()) return false;
    Finish(true);
    return true;
}

void AdPanel::Update() {
    if (!showing_) return;
    if (remaining_ > 0) {
        remaining_ -= static_cast<float>(engine::Engine::Current().DeltaTime());
        if (remaining_ <= 0) remaining_ = 0;
        ShowCountdown();
        // The frame that ends the countdown returns here too, so Escape counts from the next frame
        // on.
        return;
    }
    if (engine::Engine::Current().GetKeyDown("escape")) Close();
}

void AdPanel::ShowCountdown() {
    const bool over = remaining_ <= 0;
    if (auto* t = countdown.Get()) {
        // Rounded up, so that 0 isn't shown while time is left: 4.2 reads 5 and 0.3 reads 1.
        const int seconds = static_cast<int>(std::ceil(remaining_));
        t->text = over ? (ad_.rewarded ? ::ui::LocalText("ad_reward_earned", "Reward earned") : std::string())
                       : (ad_.rewarded ? ::ui::LocalText("ad_reward_in", "Reward in")
                                       : ::ui::LocalText("ad_close_in", "Close in")) +
                             " " + std::to_string(seconds);
    }
    auto* b = closeButton.Get();
    // An active button has had its focus already; leaving here keeps a repeated call from taking
    // the focus away from where the player moved it.
    if (!over || !b || b->Owner().ActiveSelf()) return;
    b->Owner().SetActive(true);
    if (auto* k = keys.Get()) k->SetFocus(&b->Owner());
}

void AdPanel::Finish(bool completed) {
    if (!showing_) return;
    // The flag is cleared and the callback moved out before anything else, because deactivating
    // the panel below can lead through OnDisable back into Finish. The nested call then returns at
    // the check above.
    showing_ = false;
    auto finished = std::move(finished_);
    finished_ = nullptr;
    if (auto* k = keys.Get()) {
        // Another object may have become modal in the meantime, and its claim is left alone. The
        // earlier focus is restored only if that object still exists and can take it.
        if (k->modal.Get() == &Owner()) k->modal = {};
        if (auto* before = previousFocus_.Get(); before && engine::ui::Focusable(*before)) k->SetFocus(before);
        else k->SetFocus(nullptr);
    }
    previousFocus_ = {};
    // If a parent was disabled, this object can still be active in itself; turning it off keeps a
    // finished ad from coming back with the parent.
    if (Owner().ActiveSelf()) Owner().SetActive(false);
    // Last, so that the callback finds the panel idle and hidden and can present another ad from
    // inside.
    if (finished) finished(completed);
}

void AdPanel::OnDisable() { Finish(false); }
void AdPanel::OnDestroy() { Finish(false); }

// ---- the picture -----------------------------------------------------------

engine::Color KindColor(Kind kind) {
    switch (kind) {
    case Kind::Fact: return {0.2f, 0.75f, 0.7f, 1};
    case Kind::Quote: return {0.96f, 0.7f, 0.25f, 1};
    case Kind::Experiment: return {0.86f, 0.36f, 0.76f, 1};
    }
    return engine::Color::White();
}

namespace {

// A point of the rectangle by fractions, y measured from the bottom as the
// anchors are.
engine::Vec2 At(const engine::Rect& r, float fx, float fy) { return {r.x + r.width * fx, r.y + r.height * (1 - fy)}; }

void DrawFlask(engine::Canvas& canvas, const engine::Rect& box, engine::Color liquid, float alpha, double time) {
    const float w = box.width, h = box.height;
    const float cx = box.x + w * 0.5f, bottom = box.y + h, neckTop = box.y;
    const float neckHalf = w * 0.12f, bodyHalf = w * 0.46f, shoulder = box.y + h * 0.36f;
    const engine::Color glass = Rgba(0.85f, 0.93f, 1, 0.22f * alpha);
    // The glass as two convex pieces: the neck and the cone.
    canvas.Fill({{cx - neckHalf, neckTop}, {cx + neckHalf, neckTop}, {cx + neckHalf, shoulder}, {cx - neckHalf, shoulder}},
                glass);
    canvas.Fill({{cx - neckHalf, shoulder}, {cx + neckHalf, shoulder}, {cx + bodyHalf, bottom}, {cx - bodyHalf, bottom}},
                glass);
    // The liquid fills the lower half of the cone.
    const float level = box.y + h * 0.6f;
    // How far the liquid's surface lies down the cone, from 0 at the shoulder to 1 at the bottom:
    // (0.6 - 0.36) / (1 - 0.36) = 0.375. The half-width there is 0.12 + 0.34 * 0.375 = 0.2475 of
    // the box's width, which puts the liquid's edge on the glass.
    const float t = (level - shoulder) / (bottom - shoulder);
    const float half = neckHalf + (bodyHalf - neckHalf) * t;
    canvas.FillGradient({{cx - half, level}, {cx + half, level}, {cx + bodyHalf * 0.98f, bottom - 2},
                         {cx - bodyHalf * 0.98f, bottom - 2}},
                        Alpha(Lighter(liquid, 0.2f), 0.9f * alpha), Alpha(Darker(liquid, 0.25f), 0.95f * alpha));
    canvas.Polyline({{cx - neckHalf, neckTop}, {cx - neckHalf, shoulder}, {cx - bodyHalf, bottom},
                     {cx + bodyHalf, bottom}, {cx + neckHalf, shoulder}, {cx + neckHalf, neckTop}},
                    std::max(2.0f, w * 0.02f), Rgba(1, 1, 1, 0.75f * alpha));
    canvas.Line({cx - neckHalf * 1.5f, neckTop}, {cx + neckHalf * 1.5f, neckTop}, std::max(3.0f, w * 0.03f),
                Rgba(1, 1, 1, 0.8f * alpha));
    // Bubbles rise through the liquid and out of the neck.
    for (int i = 0; i < 7; ++i) {
        // Each bubble takes 1 / 0.35, about 2.9 seconds, for one rise, and the seven start about a
        // seventh of a cycle apart.
        const double phase = std::fmod(time * 0.35 + i * 0.143, 1.0);
        // The path runs 0.15 of the height past the rim, so a bubble has left the neck before it
        // starts again at the bottom.
        const float y = bottom - 6 - static_cast<float>(phase) * (bottom - neckTop + h * 0.15f);
        const float sway = std::sin(static_cast<float>(time) * 2.1f + static_cast<float>(i)) * neckHalf * 0.6f;
        const float x = cx + (static_cast<float>(i % 3) - 1) * neckHalf * 0.9f + sway;
        canvas.SoftDot({x, y}, w * (0.025f + 0.01f * static_cast<float>(i % 3)), Rgba(1, 1, 1, 0.55f * alpha));
    }
}

void DrawCountdownRing(engine::Canvas& canvas, engine::Vec2 centre, float radius, float progress, engine::Color c,
                       float alpha) {
    std::vector<engine::Vec2> track;
    for (int i = 0; i < 48; ++i) {
        const float a = static_cast<float>(i) / 48 * 2 * std::numbers::pi_v<float>;
        // Sine for x and minus cosine for y put the first point at the top, as y grows downwards
        // on the canvas.
        track.push_back({centre.x + std::sin(a) * radius, centre.y - std::cos(a) * radius});
    }
    canvas.Polyline(track, radius * 0.16f, Rgba(1, 1, 1, 0.18f * alpha), true);
    if (progress <= 0) return;
    std::vector<engine::Vec2> arc;
    // Segments in proportion to the arc, 24 for a half ring; at least two, so that a very short
    // arc is still a line.
    const int steps = std::max(2, static_cast<int>(48 * progress));
    for (int i = 0; i <= steps; ++i) {
        // Clockwise from the top.
        const float a = static_cast<float>(i) / static_cast<float>(steps) * progress * 2 * std::numbers::pi_v<float>;
        arc.push_back({centre.x + std::sin(a) * radius, centre.y - std::cos(a) * radius});
    }
    canvas.Polyline(arc, radius * 0.16f, Alpha(c, alpha));
}

} // namespace

void HouseAdPicture::Draw(engine::Canvas& canvas, const engine::DrawContext& context) {
    const engine::Rect& r = context.rect;
    const float alpha = context.alpha;
    if (alpha <= 0.002f || r.width <= 0 || r.height <= 0) return;
    auto* panel = Owner().GetComponent<AdPanel>();
    // Without a panel on the object the picture takes the colour of a fact, and the ring is left
    // out.
    const Kind kind = panel ? panel->Ad().promotion.kind : Kind::Fact;
    const engine::Color accent = KindColor(kind);
    const float s = std::max(0.3f, context.scale);

    canvas.FillGradient({{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}},
                        Rgba(0.07f, 0.09f, 0.2f, 0.97f * alpha), Rgba(0.16f, 0.08f, 0.24f, 0.97f * alpha));
    // At counts y from the bottom, so 0.94 gives the card's upper edge and 0.06 its lower one.
    const engine::Vec2 cardMin = At(r, 0.05f, 0.94f), cardMax = At(r, 0.95f, 0.06f);
    const engine::Rect card{cardMin.x, cardMin.y, cardMax.x - cardMin.x, cardMax.y - cardMin.y};
    canvas.Fill(engine::RoundedRect(engine::Shift(card, 0, 6 * s), 28 * s), Rgba(0, 0, 0, 0.35f * alpha));
    canvas.FillGradient(engine::RoundedRect(card, 28 * s), Rgba(0.2f, 0.24f, 0.42f, alpha),
                        Rgba(0.12f, 0.14f, 0.28f, alpha));
    canvas.Fill(engine::RoundedRect({card.x, card.y, 14 * s, card.height}, 7 * s), Alpha(accent, alpha));

    const engine::Vec2 flaskMin = At(r, 0.1f, 0.78f), flaskMax = At(r, 0.3f, 0.22f);
    DrawFlask(canvas, {flaskMin.x, flaskMin.y, flaskMax.x - flaskMin.x, flaskMax.y - flaskMin.y}, accent, alpha,
              context.time);

    if (panel && panel->Showing()) {
        // 0.84 is the middle of the countdown label's span of 0.74 to 0.94, which sets the ring
        // level with the text.
        const engine::Vec2 centre = At(r, 0.875f, 0.84f);
        DrawCountdownRing(canvas, centre, std::min(r.width, r.height) * 0.06f, panel->Progress(), accent, alpha);
    }
}

// ---- the builder -----------------------------------------------------------

std::string WrapLines(const std::string& text, size_t width) {
    std::string out, line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        // The 1 is the space that would join the word. At width 10, "hello big world" breaks after
        // "hello big", since 9 + 1 + 5 is 15. A word longer than the width stays whole on a line
        // of its own, and sizes are in bytes, so text with multi-byte characters breaks earlier.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\r\n";
            line.clear();
        }
        // Repeated spaces give empty words, which are dropped, so a run of spaces becomes one.
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line;
}

namespace {

// The search starts at the given transform itself and takes the nearest match. A null result is
// allowed: the panel then works without moving the focus.
engine::ui::KeyboardFocus* KeysAbove(engine::Transform* t) {
    for (; t; t = t->Parent())
        if (auto* k = t->Owner().GetComponent<engine::ui::KeyboardFocus>()) return k;
    return nullptr;
}

} // namespace

AdPanel* BuildAdPanel(engine::Engine& e, engine::Transform* parent) {
    using ::ui::Label;
    auto* root = ::ui::Widget(e, kAdPanelName, parent, {0, 0}, {1, 1});
    root->SetActive(false);
    root->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.07f, 0.09f, 0.2f, 0.97f}; });
    root->AddComponent<HouseAdPicture>();
    auto* kindLabel = Label(e, "Ad kind", &root->transform, {0.36f, 0.68f}, {0.92f, 0.76f}, "", 26, {0.8f, 0.85f, 1, 1});
    auto* titleLabel = Label(e, "Ad title", &root->transform, {0.36f, 0.54f}, {0.92f, 0.68f}, "", 44);
    auto* bodyLabel = Label(e, "Ad body", &root->transform, {0.36f, 0.3f}, {0.92f, 0.54f}, "", 30);
    auto* countdownLabel = Label(e, "Ad countdown", &root->transform, {0.62f, 0.74f}, {0.8f, 0.94f}, "", 26);
    auto* button = ::ui::LabelledButton(e, kAdCloseName, &root->transform, {0.54f, 0.1f}, {0.74f, 0.22f}, "Close",
                                        {0.2f, 0.45f, 0.85f, 1});
    ::ui::Localise(button->Owner(), "ad_close");
    button->Owner().SetActive(false);

    auto* panel = root->AddComponent<AdPanel>([&](AdPanel& p) {
        p.kind = kindLabel;
        p.title = titleLabel;
        p.body = bodyLabel;
        p.countdown = countdownLabel;
        p.closeButton = button;
        // Looked up once, at building; a panel moved under another canvas later would keep the old
        // one.
        p.keys = KeysAbove(parent);
    });
    engine::Ref<AdPanel> ref(panel);
    // A press needs no check here, as Close itself refuses until the countdown is over.
    button->onClick.Subscribe(panel, [ref] {
        if (auto* p = ref.Get()) p->Close();
    });
    return panel;
}

} // namespace ads
