/*
 * Runs the state behind effects and sounds without drawing or playing anything. A particle effect
 * is a running count rather than a set of particles: playing and stopping set a flag, and the
 * per-frame update moves the count towards what that flag calls for. Sound sources keep a playing
 * flag and a play counter, while the master level is kept once per engine and shared by them.
 */
#include "engine/Visuals.h"

#include "engine/Engine.h"

#include <algorithm>

namespace engine {

Color Gradient::Evaluate(float t) const {
    // Keys must be in rising time order, as the first key at or after t ends the search. Outside
    // the keys the end values hold. With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25, a quarter of
    // the way.
    auto lerpKeys = [t](const auto& keys, auto get, auto fallback) {
        if (keys.empty()) return fallback;
        if (t <= keys.front().time) return get(keys.front());
        for (size_t i = 1; i < keys.size(); ++i)
            if (t <= keys[i].time) {
                float span = keys[i].time - keys[i - 1].time;
                float f = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
                return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
            }
        return get(keys.back());
    };
    struct RGB {
        float r, g, b;
        RGB operator+(RGB o) const { return {r + o.r, g + o.g, b + o.b}; }
        RGB operator-(RGB o) const { return {r - o.r, g - o.g, b - o.b}; }
        RGB operator*(float s) const { return {r * s, g * s, b * s}; }
    };
    RGB rgb = lerpKeys(colorKeys, [](const ColorKey& k) { return RGB{k.color.r, k.color.g, k.color.b}; }, RGB{1, 1, 1});
    float a = lerpKeys(alphaKeys, [](const AlphaKey& k) { return k.alpha; }, 1.0f);
    return {rgb.r, rgb.g, rgb.b, a};
}

void ParticleEffect::Awake() {
    if (playOnAwake) Play();
}

void ParticleEffect::Play() {
    emitting_ = true;
    ++plays_;
    playedAt_ = Owner().GetEngine().Time();
}

// Stop leaves the play time alone, so this goes on counting after the effect has stopped.
double ParticleEffect::SincePlay() const { return plays_ ? Owner().GetEngine().Time() - playedAt_ : -1.0; }

void ParticleEffect::Stop() { emitting_ = false; }

void ParticleEffect::StopAndClear() {
    emitting_ = false;
    live_ = 0;
}

void ParticleEffect::Update() {
    // Steady state: rate x lifetime particles while emitting; afterwards the
    // last ones die out over one lifetime.
    const float dt = static_cast<float>(Owner().GetEngine().DeltaTime());
    if (emitting_ && duration > 0 && SincePlay() >= static_cast<double>(duration)) emitting_ = false;
    // At rate 30 and lifetime 1.5 the target is 45, reached after 1.5 seconds at 30 a second and
    // lost again at the same pace.
    const float target = emitting_ ? emissionRate * lifetime : 0.0f;
    if (live_ < target)
        live_ = std::min(target, live_ + emissionRate * dt);
    else if (lifetime > 0)
        live_ = std::max(target, live_ - emissionRate * lifetime * dt / lifetime);
    else
        live_ = target;
}

void PhysicsBody::MovePosition(Vec3 world) { Owner().transform.SetPosition(world); }

namespace {
struct MasterLevel {
    bool muted = false;
    float volume = 1;
};
MasterLevel& Master() {
    static PerEngine<MasterLevel> level;
    return level.Get();
}
} // namespace

bool AudioMaster::Muted() { return Master().muted; }
void AudioMaster::SetMuted(bool muted) { Master().muted = muted; }
float AudioMaster::Volume() { return Master().volume; }
void AudioMaster::SetVolume(float volume) { Master().volume = volume < 0 ? 0 : (volume > 1 ? 1 : volume); }

void AudioSource::Play() {
    playing_ = true;
    ++plays_;
}

void AudioSource::Stop() { playing_ = false; }

} // namespace engine
