/*
 * Queued pointer events are stamped with the frame that may first read them and folded into one
 * state per engine when a reader asks. Each reader goes through Current, which clears an earlier
 * frame's edges, applies the events now due and removes them from the queue.
 */
#include "engine/Pointer.h"

#include "engine/Engine.h"

#include <cstdint>
#include <vector>

namespace engine {

namespace {

enum class Kind { Press, Release, Move };

struct Queued {
    Kind kind;
    Vec2 point;
    uint64_t frame; // the first frame that reads it
};

struct PointerState {
    std::vector<Queued> queue;
    uint64_t frame = 0; // the frame the edges below belong to
    Vec2 position{};
    bool down = false;
    bool pressed = false;
    bool released = false;
};

// A new engine is a new run: no button held, nothing queued.
PerEngine<PointerState> g_pointer;

// At frame count 7, an event queued in the input phase is stamped 7, in any other phase 8.
void Queue(Kind kind, Vec2 point) {
    const Engine& e = Engine::Current();
    uint64_t frame = e.FrameCount() + (e.Phase() == FramePhase::Input ? 0 : 1);
    g_pointer.Get().queue.push_back({kind, point, frame});
}

PointerState& Current() {
    PointerState& s = g_pointer.Get();
    uint64_t now = Engine::Current().FrameCount();
    if (s.frame != now) {
        s.frame = now;
        s.pressed = s.released = false;
    }
    // Later reads in the frame run this too and pick up events queued since. A press stamped 5 and
    // a release stamped 6, first read in frame 6, give released but not pressed; both stamped 6
    // give both.
    size_t used = 0;
    for (; used < s.queue.size() && s.queue[used].frame <= now; ++used) {
        const Queued& q = s.queue[used];
        bool edge = q.frame == now;
        s.position = q.point;
        if (q.kind == Kind::Press) {
            s.down = true;
            s.pressed = s.pressed || edge;
        } else if (q.kind == Kind::Release) {
            s.down = false;
            s.released = s.released || edge;
        }
    }
    s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(used));
    return s;
}

} // namespace

void Pointer::QueuePress(Vec2 screenPoint) { Queue(Kind::Press, screenPoint); }
void Pointer::QueueRelease(Vec2 screenPoint) { Queue(Kind::Release, screenPoint); }
void Pointer::QueueMove(Vec2 screenPoint) { Queue(Kind::Move, screenPoint); }

Vec2 Pointer::Position() { return Current().position; }
bool Pointer::IsDown() { return Current().down; }
bool Pointer::PressedThisFrame() { return Current().pressed; }
bool Pointer::ReleasedThisFrame() { return Current().released; }

} // namespace engine
