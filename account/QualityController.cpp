/*
 * Carries a quality level between the settings store, the renderer and the message bus.
 * LoadQuality and the bus handler only set the renderer's level, while SetQuality also writes the
 * result back to the store.
 */
#include "account/QualityController.h"

#include "core/Mediator.h"
#include "engine/Engine.h"
#include "engine/Quality.h"
#include "engine/SettingsStore.h"

#include <charconv>

namespace account {

void QualityController::Start() {
    if (auto* bus = core::Mediator::Instance())
        bus->Register(core::MediatorMessage::QualityLevel, core::MediatorHandler(this, &QualityController::OnQualityLevel));
}

void QualityController::LoadQuality() {
    auto level = engine::Engine::Current().Settings().GetInt(kQualityKey, kDefaultQuality);
    engine::Quality::SetLevel(static_cast<int>(level));
}

void QualityController::SetQuality(int level) {
    engine::Quality::SetLevel(level);
    // What is stored is the level in force: one the renderer has.
    engine::SettingsStore& settings = engine::Engine::Current().Settings();
    settings.SetInt(kQualityKey, engine::Quality::Level());
    settings.Flush();
}

void QualityController::OnQualityLevel(const engine::Value& args) {
    std::string text = args.ToText();
    int level = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), level);
    // The number has to fill the whole text: "3" is taken, while "3x", " 3", "+3" and an empty
    // text leave the level as it is.
    if (ec != std::errc() || end != text.data() + text.size()) return;
    engine::Quality::SetLevel(level);
}

} // namespace account
