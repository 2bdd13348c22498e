#include "engine/sdl/Audio.h"

#include "engine/Log.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace engine::sdl {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr float kMasterGain = 0.6f;
constexpr float kReleaseSeconds = 0.25f; // a stopped sound fades instead of clicking
constexpr float kMasterGlideSeconds = 0.02f;

// Seeded, so every run synthesises the same sounds.
struct Noise {
    uint32_t state;
    float Next() { // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
    float Uniform(float lo, float hi) { return lo + (Next() * 0.5f + 0.5f) * (hi - lo); }
};

// One-pole low-pass coefficient for a cutoff in Hz.
float LowPass(float cutoff, int rate) { return 1 - std::exp(-kTwoPi * cutoff / static_cast<float>(rate)); }

void Normalise(std::vector<float>& s, float peak) {
    float top = 0;
    for (float v : s) top = std::max(top, std::abs(v));
    if (top > 0)
        for (float& v : s) v *= peak / top;
}

// A continuous clip's ends are blended over `overlap` extra samples so the
// loop has no seam: the tail past the end is faded into the start.
void FoldLoop(std::vector<float>& s, size_t overlap) {
    if (s.size() <= overlap * 2) return;
    size_t length = s.size() - overlap;
    for (size_t i = 0; i < overlap; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(overlap);
        s[i] = s[i] * t + s[length + i] * (1 - t);
    }
    s.resize(length);
}

AudioClip GlassBreak(int rate) {
    Noise n{0x9e3779b9u};
    const size_t count = static_cast<size_t>(rate * 1.2);
    std::vector<float> s(count, 0.0f);
    // The crash: high-passed noise, falling fast.
    float low = 0;
    const float a = LowPass(1800, rate);
    for (size_t i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        float x = n.Next();
        low += a * (x - low);
        s[i] += (x - low) * std::exp(-t / 0.035f);
    }
    // Shards landing afterwards: short bright bursts, each quieter.
    for (int k = 0; k < 14; ++k) {
        size_t start = static_cast<size_t>(n.Uniform(0.02f, 0.6f) * static_cast<float>(rate));
        float amp = n.Uniform(0.2f, 0.6f) * (1 - static_cast<float>(k) / 16);
        float decay = n.Uniform(0.004f, 0.02f);
        float hp = 0;
        for (size_t i = start; i < count && i < start + static_cast<size_t>(decay * 8 * static_cast<float>(rate)); ++i) {
            float t = static_cast<float>(i - start) / static_cast<float>(rate);
            float x = n.Next();
            hp += a * (x - hp);
            s[i] += (x - hp) * amp * std::exp(-t / decay);
        }
    }
    // The glass ringing: inharmonic partials with their own decays.
    const float partials[][2] = {{2270, 0.35f}, {3410, 0.28f}, {4890, 0.22f}, {6130, 0.16f}, {7760, 0.12f}};
    for (auto& p : partials) {
        float phase = n.Uniform(0, kTwoPi);
        for (size_t i = 0; i < count; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(rate);
            s[i] += 0.18f * std::sin(phase + kTwoPi * p[0] * t) * std::exp(-t / p[1]);
        }
    }
    Normalise(s, 0.8f);
    return {std::move(s), false};
}

AudioClip Explosion(int rate) {
    Noise n{0x2545f491u};
    const size_t count = static_cast<size_t>(rate * 2.5);
    std::vector<float> s(count, 0.0f);
    float l1 = 0, l2 = 0, phase = 0;
    for (size_t i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        // The rumble darkens as it dies: the cutoff slides from 1.8 kHz to 120 Hz.
        float cutoff = 120 + 1700 * std::exp(-t / 0.12f);
        float a = LowPass(cutoff, rate);
        l1 += a * (n.Next() - l1);
        l2 += a * (l1 - l2);
        float attack = std::min(1.0f, t / 0.004f);
        float rumble = l2 * 3 * attack * std::exp(-t / 0.55f);
        // The thump: a sine falling from 70 Hz to 30 Hz.
        phase += kTwoPi * (30 + 40 * std::exp(-t / 0.08f)) / static_cast<float>(rate);
        float thump = std::sin(phase) * attack * std::exp(-t / 0.22f);
        s[i] = rumble + thump;
    }
    Normalise(s, 0.9f);
    return {std::move(s), false};
}

// Three seconds of loopable noise below `cutoff` Hz whose loudness wanders
// with a slower noise below `wander` Hz: the bed of the continuous sounds.
std::vector<float> NoiseBed(Noise& n, int rate, float cutoff, float wander, float floor, float depth) {
    const size_t length = static_cast<size_t>(rate * 3);
    const size_t overlap = static_cast<size_t>(rate / 20);
    std::vector<float> s(length + overlap, 0.0f);
    float low = 0, slow = 0;
    const float a = LowPass(cutoff, rate), b = LowPass(wander, rate);
    for (float& v : s) {
        low += a * (n.Next() - low);
        slow += b * (n.Next() - slow);
        v = low * (floor + depth * std::abs(slow));
    }
    FoldLoop(s, overlap);
    return s;
}

AudioClip Boiling(int rate) {
    Noise n{0x68e31da4u};
    // A low simmer under the bubbles.
    std::vector<float> s = NoiseBed(n, rate, 350, 3, 0.5f, 4);
    const size_t length = s.size();
    // Bubbles: short rising chirps, placed round the loop so none is cut.
    for (int k = 0; k < 100; ++k) {
        size_t start = static_cast<size_t>(n.Uniform(0, static_cast<float>(length)));
        float f0 = n.Uniform(220, 900), dur = n.Uniform(0.012f, 0.045f), amp = n.Uniform(0.15f, 0.5f);
        float phase = 0;
        size_t m = static_cast<size_t>(dur * static_cast<float>(rate));
        for (size_t i = 0; i < m; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(m);
            phase += kTwoPi * f0 * (1 + 0.8f * t) / static_cast<float>(rate);
            s[(start + i) % length] += amp * std::sin(phase) * std::sin(std::numbers::pi_v<float> * t) * std::exp(-3 * t);
        }
    }
    Normalise(s, 0.6f);
    return {std::move(s), true};
}

AudioClip Fire(int rate) {
    Noise n{0x1b873593u};
    // The roar: dark noise that flickers.
    std::vector<float> s = NoiseBed(n, rate, 260, 6, 0.6f, 3);
    const size_t length = s.size();
    // Crackles: sparse clicks with a heavy tail of loud ones, a few deeper pops.
    for (int k = 0; k < 130; ++k) {
        size_t start = static_cast<size_t>(n.Uniform(0, static_cast<float>(length)));
        float u = n.Uniform(0, 1);
        bool pop = k % 9 == 0;
        float amp = (pop ? 0.5f : 0.9f) * (0.1f + u * u * u);
        float decay = pop ? 0.006f : n.Uniform(0.0006f, 0.002f);
        float hp = 0;
        const float c = LowPass(pop ? 500.0f : 3000.0f, rate);
        size_t m = static_cast<size_t>(decay * 8 * static_cast<float>(rate));
        for (size_t i = 0; i < m; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(rate);
            float x = n.Next();
            hp += c * (x - hp);
            s[(start + i) % length] += amp * (pop ? hp * 3 : x - hp) * std::exp(-t / decay);
        }
    }
    Normalise(s, 0.6f);
    return {std::move(s), true};
}

void Callback(void* self, Uint8* stream, int bytes) {
    static_cast<Audio*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

// Holds the device's lock while the voices change.
struct DeviceLock {
    explicit DeviceLock(uint32_t d) : device(d) {
        if (device) SDL_LockAudioDevice(device);
    }
    ~DeviceLock() {
        if (device) SDL_UnlockAudioDevice(device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    uint32_t device;
};

} // namespace

namespace {

// A short rising fanfare for a passed question: three bright notes and a chord.
AudioClip Fanfare(int rate) {
    const float notes[][2] = {{523.25f, 0.0f}, {659.25f, 0.14f}, {783.99f, 0.28f}, {1046.5f, 0.42f}};
    const float length = 1.4f;
    std::vector<float> s(static_cast<size_t>(length * static_cast<float>(rate)), 0.0f);
    for (const auto& note : notes) {
        const float f = note[0];
        const auto start = static_cast<size_t>(note[1] * static_cast<float>(rate));
        const float dur = length - note[1];
        const auto m = static_cast<size_t>(dur * static_cast<float>(rate));
        for (size_t i = 0; i < m && start + i < s.size(); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(rate);
            const float envelope = std::min(1.0f, t * 80) * std::exp(-2.2f * t);
            // A brassy tone: the note with two overtones.
            const float w = kTwoPi * f * t;
            s[start + i] += envelope * (std::sin(w) + 0.45f * std::sin(2 * w) + 0.2f * std::sin(3 * w));
        }
    }
    Normalise(s, 0.55f);
    return {std::move(s), false};
}

} // namespace

std::map<std::string, AudioClip> SynthesiseClips(int rate) {
    std::map<std::string, AudioClip> clips;
    clips["glass-break"] = GlassBreak(rate);
    clips["explosion"] = Explosion(rate);
    clips["boiling"] = Boiling(rate);
    clips["fire"] = Fire(rate);
    clips["fanfare"] = Fanfare(rate);
    return clips;
}

#ifndef __EMSCRIPTEN__
namespace {

// ALSA prints its own complaints to stderr when a machine has no sound card,
// before SDL gets to say so once. SDL loads libasound at run time; loading it
// first and giving it a handler that drops those lines keeps the console to
// our one log line. The library stays loaded for the run, as SDL keeps it.
extern "C" void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return; // SDL will not use ALSA either
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(DropAlsaMessage);
}

} // namespace
#endif

Audio::Audio() : clips_(SynthesiseClips(kSampleRate)) {
#ifndef __EMSCRIPTEN__
    QuietAlsa(); // a browser has no ALSA
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("no audio: ") + SDL_GetError());
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) return; // asked for silence
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log::Info(std::string("no audio device, playing silent: ") + SDL_GetError());
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

Audio::~Audio() {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::Start(const AudioSource& source) {
    auto clip = clips_.find(source.clip);
    if (clip == clips_.end()) return; // a clip the front end does not make stays quiet
    DeviceLock lock(device_);
    // A replay restarts the sound rather than stacking another copy.
    std::erase_if(voices_, [&](const Voice& v) { return v.source == &source; });
    voices_.push_back({&clip->second, clip->first, &source, 0, source.loop || clip->second.continuous, 1, 0});
    ++starts_;
}

void Audio::Release(const AudioSource* source) {
    DeviceLock lock(device_);
    for (auto& v : voices_)
        if (v.source == source && v.fade == 0) {
            v.fade = 1.0f / (kReleaseSeconds * kSampleRate);
            v.source = nullptr; // the address may be reused by a new source
        }
}

void Audio::Poll(Engine& engine) {
    masterTarget_.store(AudioMaster::Gain());
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (!it->second.source) {
            Release(it->first);
            it = watched_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto* source : engine.FindObjectsOfType<AudioSource>(true)) {
        auto [it, added] = watched_.try_emplace(source);
        Watched& w = it->second;
        if (added) w.source = Ref<AudioSource>(source);
        bool active = source->IsPlaying() && source->Owner().ActiveInHierarchy();
        if (active && (source->PlayCount() != w.plays || !w.playing)) Start(*source);
        else if (!active && w.playing) Release(source);
        w.plays = source->PlayCount();
        w.playing = active;
    }
    if (Silent()) {
        // No device pulls the samples, so time moves them on.
        auto frames = static_cast<int>(engine.DeltaTime() * kSampleRate);
        Mix(nullptr, frames);
    }
}

std::vector<std::string> Audio::Playing() const {
    DeviceLock lock(device_);
    std::vector<std::string> out;
    for (auto& v : voices_) out.push_back(v.name);
    return out;
}

void Audio::Mix(float* out, int frames) {
    if (out) std::fill(out, out + frames, 0.0f);
    for (auto& v : voices_) {
        const auto& s = v.clip->samples;
        for (int i = 0; i < frames && v.gain > 0; ++i) {
            if (v.position >= s.size()) {
                if (!v.loop) break;
                v.position = 0;
            }
            if (out) out[i] += s[v.position] * v.gain * kMasterGain;
            ++v.position;
            v.gain -= v.fade;
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return v.gain <= 0 || (!v.loop && v.position >= v.clip->samples.size()); });
    // The master level, per sample, from where it was towards the target.
    const float target = masterTarget_.load();
    const float step = 1.0f / (kMasterGlideSeconds * kSampleRate);
    for (int i = 0; i < frames; ++i) {
        master_ = master_ < target ? std::min(target, master_ + step) : std::max(target, master_ - step);
        if (out) out[i] = std::clamp(out[i] * master_, -1.0f, 1.0f);
    }
}

} // namespace engine::sdl
