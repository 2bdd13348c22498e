#pragma once
// Steps the engine without a window, with frames of a fixed simulated
// duration, as fast as the machine goes.
#include "engine/Engine.h"

namespace engine {

class HeadlessRunner {
public:
    explicit HeadlessRunner(Engine& engine, double frameDuration = 1.0 / 60.0)
        : engine_(engine), frameDuration_(frameDuration) {}

    double FrameDuration() const { return frameDuration_; }
    void SetFrameDuration(double seconds) { frameDuration_ = seconds; }

    // Background work (simulated services, work posted to the workers) finishes
    // before each frame, so a run is the same however fast the machine is.
    void Frame() {
        engine_.WaitForBackground();
        engine_.Step(frameDuration_);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Runs frames until `seconds` of game time have passed.
    void RunFor(double seconds);
    // Runs until nothing is waiting (or `maxSeconds` of game time have
    // passed); returns whether the game went idle. Also stops on Quit.
    bool RunUntilIdle(double maxSeconds = 600);

private:
    Engine& engine_;
    double frameDuration_;
};

} // namespace engine
