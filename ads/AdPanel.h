#pragma once
// The house ad on the screen: a full-screen panel with the promotion, a
// countdown, and a close control once the countdown ends. Closing it then
// completes the ad (a rewarded one pays its reward); a panel that goes away
// before that does not. Keyboard: the close control takes the focus when it
// appears (Tab stays inside the panel meanwhile), Enter or Space presses it,
// Escape closes only once the countdown is over.
#include "engine/Drawing.h"
#include "engine/SceneObject.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "services/HouseAds.h"

#include <string>

namespace ads {

inline constexpr const char* kAdPanelName = "Ad panel";
inline constexpr const char* kAdCloseName = "Ad close";

class AdPanel : public engine::Component {
public:
    float countdownSeconds = 5;
    // Set by BuildAdPanel.
    engine::Ref<engine::ui::Text> kind, title, body, countdown;
    engine::Ref<engine::ui::Button> closeButton;
    engine::Ref<engine::ui::KeyboardFocus> keys; // the canvas's, when it has one

    // Shows the ad on this panel; an ad still showing goes away uncompleted.
    void Present(const services::HouseAd& ad, services::HouseAdService::Finished finished);
    // A presenter for the house ads that shows on this panel while it lives.
    services::HouseAdService::Presenter Presenter();

    bool Showing() const { return showing_; }
    bool CountdownOver() const { return showing_ && remaining_ <= 0; }
    // 0 when the ad appears, 1 when the countdown is over.
    float Progress() const;
    const services::HouseAd& Ad() const { return ad_; }
    // Closes the ad, completed; false (and nothing happens) before the
    // countdown is over.
    bool Close();

protected:
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Finish(bool completed);
    void ShowCountdown();
    services::HouseAd ad_;
    services::HouseAdService::Finished finished_;
    engine::Ref<engine::SceneObject> previousFocus_;
    float remaining_ = 0;
    bool showing_ = false;
};

// The panel's picture: a backdrop, a card, a flask in the promotion's colour
// with rising bubbles, and a ring that fills as the countdown runs.
class HouseAdPicture : public engine::Drawable {
public:
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
};

// The colour of a kind of promotion: teal facts, amber quotes, magenta experiments.
engine::Color KindColor(services::HousePromotion::Kind kind);

// Breaks text into lines of at most `width` characters at spaces, joined by CR LF.
std::string WrapLines(const std::string& text, size_t width);

// Builds the panel, hidden, filling `parent` (a widget under a canvas);
// the quiz scene places it over its own panels.
AdPanel* BuildAdPanel(engine::Engine& engine, engine::Transform* parent);

} // namespace ads
