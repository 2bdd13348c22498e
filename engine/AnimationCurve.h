#pragma once
// A curve of keyed values over time, as scene data uses for speeds and
// easing. Between two keys the value follows a cubic Hermite segment built
// from the keys' tangents; before the first key and after the last it holds.
#include <cstddef>
#include <vector>

namespace engine {

enum class TangentMode {
    Smooth, // slope through the neighbouring keys; flat at the ends
    Linear, // slope of the segment on that side
    Free,   // the key's own inTangent/outTangent
};

struct Keyframe {
    float time = 0;
    float value = 0;
    TangentMode mode = TangentMode::Smooth;
    float inTangent = 0;  // Free only
    float outTangent = 0; // Free only
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Starts and ends flat, as an ease in and out.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // Keeps the keys ordered by time; a key at the time of another replaces it.
    void AddKey(Keyframe key);
    const std::vector<Keyframe>& Keys() const { return keys_; }
    std::size_t Length() const { return keys_.size(); }

    // 0 without keys.
    float Evaluate(float t) const;

private:
    float OutSlope(std::size_t i) const;
    float InSlope(std::size_t i) const;
    float SmoothSlope(std::size_t i) const;

    std::vector<Keyframe> keys_;
};

} // namespace engine
