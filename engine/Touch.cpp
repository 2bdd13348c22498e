/*
 * Keeps one touch list per engine, stamped with the frame it is meant for; Feed replaces list and
 * stamp together, and readers see the list only while the engine's frame count equals the stamp.
 */
#include "engine/Touch.h"

#include "engine/Engine.h"

namespace engine {

namespace {

struct State {
    std::vector<Touch> touches;
    uint64_t frame = 0; // the frame they belong to
};

State& TheState() {
    static PerEngine<State> state;
    return state.Get();
}

uint64_t FrameToFeed() {
    const Engine& e = Engine::Current();
    return e.Phase() == FramePhase::Input ? e.FrameCount() : e.FrameCount() + 1;
}

const std::vector<Touch>& Current() {
    static const std::vector<Touch> none;
    const State& s = TheState();
    // Nothing clears an old list; a stamp that no longer matches is what makes it read as empty.
    return s.frame == Engine::Current().FrameCount() ? s.touches : none;
}

} // namespace

int Touches::Count() { return static_cast<int>(Current().size()); }

Touch Touches::Get(int index) {
    const auto& all = Current();
    return index >= 0 && static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : Touch{};
}

std::vector<Touch> Touches::All() { return Current(); }

void Touches::Feed(std::vector<Touch> touches) {
    State& s = TheState();
    s.touches = std::move(touches);
    s.frame = FrameToFeed();
}

} // namespace engine
