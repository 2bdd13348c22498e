#pragma once
// Steps the game until a condition holds, in real time: for work that waits
// on the network or another process, which the game's clock cannot hurry.
#include "engine/HeadlessRunner.h"

#include <chrono>
#include <functional>
#include <thread>

namespace support {

inline bool FramesUntil(engine::HeadlessRunner& run, const std::function<bool()>& done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        run.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace support
