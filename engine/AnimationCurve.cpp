/*
 * Stores keys in strictly rising time order and interpolates between the two that surround a time.
 * Keys enter through AddKey, and both the binary searches and the slope divisions depend on the
 * order and the distinct times it keeps. Evaluate picks the segment, then asks OutSlope for its
 * left key and InSlope for its right one; each key's mode decides where that slope comes from.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    for (auto& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, TangentMode::Linear}, {t1, v1, TangentMode::Linear}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, TangentMode::Smooth}, {t1, v1, TangentMode::Smooth}});
}

void AnimationCurve::AddKey(Keyframe key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    // Replacing a key of equal time keeps the time differences in the slopes and in Evaluate from
    // being zero.
    if (it != keys_.end() && it->time == key.time)
        *it = key;
    else
        keys_.insert(it, key);
}

float AnimationCurve::SmoothSlope(std::size_t i) const {
    // An end key has a neighbour on one side only, so it is flat; this is what makes both ends of
    // EaseInOut level.
    if (i == 0 || i + 1 >= keys_.size()) return 0;
    const Keyframe& a = keys_[i - 1];
    const Keyframe& b = keys_[i + 1];
    return (b.value - a.value) / (b.time - a.time);
}

float AnimationCurve::OutSlope(std::size_t i) const {
    const Keyframe& k = keys_[i];
    switch (k.mode) {
    case TangentMode::Free: return k.outTangent;
    case TangentMode::Linear: {
        // Reads the following key, so i must not be the last; Evaluate passes the left key of a
        // segment.
        const Keyframe& n = keys_[i + 1];
        return (n.value - k.value) / (n.time - k.time);
    }
    case TangentMode::Smooth: break;
    }
    return SmoothSlope(i);
}

float AnimationCurve::InSlope(std::size_t i) const {
    const Keyframe& k = keys_[i];
    switch (k.mode) {
    case TangentMode::Free: return k.inTangent;
    case TangentMode::Linear: {
        // Reads the preceding key, so i must be at least 1, as the right key of a segment is.
        const Keyframe& p = keys_[i - 1];
        return (k.value - p.value) / (k.time - p.time);
    }
    case TangentMode::Smooth: break;
    }
    return SmoothSlope(i);
}

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    // These two exits also ensure that the search below lands on a key with another before it.
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                       [](float x, const Keyframe& k) { return x < k.time; });
    const std::size_t i1 = static_cast<std::size_t>(next - keys_.begin());
    const std::size_t i0 = i1 - 1;
    const Keyframe& a = keys_[i0];
    const Keyframe& b = keys_[i1];
    const float span = b.time - a.time;
    const float s = (t - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    // Hermite basis; slopes are per unit of time, so they scale by the span.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // For a line from (0, 0) to (1, 10) at t = 0.25, both slopes are 10 and the terms are 0 +
    // 1.40625 + 1.5625 - 0.46875 = 2.5. With flat ends only 1.5625 is left.
    return h00 * a.value + h10 * span * OutSlope(i0) + h01 * b.value + h11 * span * InSlope(i1);
}

} // namespace engine
