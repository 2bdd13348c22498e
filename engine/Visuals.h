#pragma once
// Visual and audio models, simulated headless: particle effects, renderers
// with materials, the liquid renderer of a container, physics bodies and
// sound sources. Components store what the game asked for; the game's
// drawables draw them and the window front end plays the sounds. Nothing
// here knows chemistry.
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

#include <string>
#include <vector>

namespace engine {

// Colour over a particle's lifetime: colour keys and alpha keys by time 0..1.
struct Gradient {
    struct ColorKey {
        Color color;
        float time;
    };
    struct AlphaKey {
        float alpha;
        float time;
    };
    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;
    Color Evaluate(float t) const;
};

class ParticleEffect : public Component {
public:
    Color startColor = Color::White();
    Gradient colorOverLifetime;
    float emissionRate = 30;  // particles per second while emitting
    float lifetime = 1.5f;    // seconds a particle lives
    bool playOnAwake = false;
    // Seconds a Play emits before the effect stops by itself (a burst);
    // 0: until Stop.
    float duration = 0;

    void Play();
    // Stops emitting; particles already out live on.
    void Stop();
    void StopAndClear();
    bool IsEmitting() const { return emitting_; }
    // True while emitting or while particles are still alive.
    bool HasParticles() const { return emitting_ || live_ > 0; }
    int LiveParticles() const { return static_cast<int>(live_); }
    int PlayCount() const { return plays_; }
    // Seconds since the last Play; negative before the first.
    double SincePlay() const;

protected:
    void Awake() override;
    void Update() override;

private:
    double playedAt_ = -1;
    bool emitting_ = false;
    float live_ = 0;
    int plays_ = 0;
};

// The material of a particle effect or a mesh on the same object.
class Renderer : public Component {
public:
    Material material;
};

// Liquid drawn inside a container.
class LiquidRenderer : public Component {
public:
    float fill = 0;
    Color mainColor = Color::White();
    Color secondaryColor = Color::White();
    Color foamColor = Color::White();
    bool reactsToMovement = true;
    float waveFrequency = 1;
    float turbulence = 0;
    float sparkleIntensity = 0;
    float speed = 1;
    bool smoke = false;
};

class PhysicsBody : public Component {
public:
    bool isKinematic = false;
    // Moves the body (and its object) to a world position within the step.
    void MovePosition(Vec3 world);
};

// The level every sound plays at, for the whole run (a new engine starts
// unmuted at full volume): a sound setting mutes it, the front end's mixer
// honours it. Sources keep playing (and counting) while muted.
class AudioMaster {
public:
    static bool Muted();
    static void SetMuted(bool muted);
    static float Volume(); // 0..1
    static void SetVolume(float volume); // kept within 0..1
    // What the mixer multiplies every sound by: 0 while muted.
    static float Gain() { return Muted() ? 0.0f : Volume(); }
};

class AudioSource : public Component {
public:
    std::string clip;
    bool loop = false;
    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }
    int PlayCount() const { return plays_; }

private:
    bool playing_ = false;
    int plays_ = 0;
};

} // namespace engine
