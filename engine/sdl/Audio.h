#pragma once
// The game's sounds: clips synthesised at start-up and played when an
// engine::AudioSource with that clip starts playing. Without an audio device
// (or with SDL_AUDIODRIVER=dummy) it runs silent and keeps the bookkeeping.
#include "engine/Engine.h"
#include "engine/Visuals.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine::sdl {

struct AudioClip {
    std::vector<float> samples; // mono
    bool continuous = false;    // loops for as long as its source plays
};

// The clips, by the names scenes use: "glass-break", "explosion", "boiling", "fire", "fanfare".
std::map<std::string, AudioClip> SynthesiseClips(int sampleRate);

class Audio {
public:
    static constexpr int kSampleRate = 44100;

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool Silent() const { return device_ == 0; }
    const std::map<std::string, AudioClip>& Clips() const { return clips_; }

    // Reads every AudioSource of the engine: a new play starts its clip, a
    // stop (or the source going away) fades it out; and the master level
    // (engine::AudioMaster). Once a frame.
    void Poll(Engine& engine);

    // What is sounding now, by clip name (one entry per voice).
    std::vector<std::string> Playing() const;
    int Starts() const { return starts_; }
    // The master gain the mixer moves towards (0 while muted).
    float MasterGain() const { return masterTarget_.load(); }

    // Mixes `frames` samples (mono) into `out`; the device callback calls it.
    void Mix(float* out, int frames);

private:
    struct Voice {
        const AudioClip* clip;
        std::string name;
        const AudioSource* source;
        size_t position = 0;
        bool loop = false;
        float gain = 1;
        float fade = 0; // gain lost per sample once stopping
    };
    struct Watched {
        Ref<AudioSource> source;
        int plays = 0;
        bool playing = false;
    };

    void Start(const AudioSource& source);
    void Release(const AudioSource* source);

    std::map<std::string, AudioClip> clips_;
    std::map<const AudioSource*, Watched> watched_;
    std::vector<Voice> voices_;
    uint32_t device_ = 0;
    int starts_ = 0;
    // Set on the main thread, read by the device's thread; the mixer glides
    // to it over a few milliseconds so muting does not click.
    std::atomic<float> masterTarget_{1};
    float master_ = 1;
};

} // namespace engine::sdl
