// The synthesised clips and how sounds follow the game's audio sources,
// on the silent driver.
#include "engine/HeadlessRunner.h"
#include "engine/sdl/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using engine::sdl::Audio;

namespace {

constexpr int kRate = Audio::kSampleRate;

// Sign changes per second: bright sounds cross zero far more often.
double Crossings(const std::vector<float>& s) {
    // A sample of exactly zero counts as positive, so a step from -0.1 to 0 is a crossing and one
    // from 0 to 0.5 is not.
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    // Dividing by the clip's length in seconds makes clips of different lengths comparable. A pure
    // 1000 Hz tone changes sign twice per cycle and so scores about 2000.
    return n / (static_cast<double>(s.size()) / kRate);
}

// Root mean square level over the half-open range from..to. The range must hold at least one
// sample, because the sum is divided by its length.
double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

} // namespace

TEST(Clips, FiveSoundsWithinRangeAndAudible) {
    auto clips = engine::sdl::SynthesiseClips(kRate);
    ASSERT_EQ(clips.size(), 5u);
    for (const char* name : {"glass-break", "explosion", "boiling", "fire", "fanfare"}) {
        // Ends the test on a missing name, before that clip is looked up and measured.
        ASSERT_TRUE(clips.count(name)) << name;
        const auto& s = clips[name].samples;
        // More than kRate samples means the clip lasts longer than one second.
        EXPECT_GT(s.size(), static_cast<size_t>(kRate)) << name;
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::abs(v));
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_GT(Rms(s, 0, s.size()), 0.02) << name;
    }
}

TEST(Clips, TheFanfarePlaysOnceAndDies) {
    auto clips = engine::sdl::SynthesiseClips(kRate);
    const auto& s = clips["fanfare"].samples;
    EXPECT_FALSE(clips["fanfare"].continuous);
    const size_t tenth = s.size() / 10;
    // The tail is one tenth of the clip but the opening is three, so the level is averaged over
    // more than the first note's attack.
    EXPECT_GT(Rms(s, 0, 3 * tenth), 4 * Rms(s, s.size() - tenth, s.size()));
}

TEST(Clips, GlassIsBrightTheExplosionLowAndBothDie) {
    auto clips = engine::sdl::SynthesiseClips(kRate);
    const auto& glass = clips["glass-break"].samples;
    const auto& bang = clips["explosion"].samples;
    EXPECT_GT(Crossings(glass), 2000);
    EXPECT_LT(Crossings(bang), 600);
    // Stricter than the two limits above taken together: 2001 against 599 would pass both, yet is
    // a ratio of only 3.3.
    EXPECT_GT(Crossings(glass), 5 * Crossings(bang));
    EXPECT_FALSE(clips["glass-break"].continuous);
    EXPECT_FALSE(clips["explosion"].continuous);
    // Loud at the start, near silence at the end.
    for (auto* s : {&glass, &bang}) {
        size_t tenth = s->size() / 10;
        EXPECT_GT(Rms(*s, 0, tenth), 20 * Rms(*s, s->size() - tenth, s->size()));
    }
}

TEST(Clips, BoilingAndFireLoopWithoutASeam) {
    auto clips = engine::sdl::SynthesiseClips(kRate);
    for (const char* name : {"boiling", "fire"}) {
        const auto& clip = clips[name];
        EXPECT_TRUE(clip.continuous) << name;
        const auto& s = clip.samples;
        // The jump across the loop point is no bigger than a usual step.
        double steps = 0;
        for (size_t i = 1; i < s.size(); ++i) steps += std::abs(s[i] - s[i - 1]);
        double usual = steps / static_cast<double>(s.size() - 1);
        // Going from the last sample back to the first is the step heard when the loop wraps. With
        // a usual step of 0.01 the limit is 0.08; the fixed 0.02 leaves some room when the steps
        // are tiny.
        EXPECT_LT(std::abs(s.front() - s.back()), 6 * usual + 0.02) << name;
        // Steady: no half of the loop is much louder than the other.
        double a = Rms(s, 0, s.size() / 2), b = Rms(s, s.size() / 2, s.size());
        // Larger over smaller, so one bound covers a loop that swells as well as one that fades.
        EXPECT_LT(std::max(a, b) / std::min(a, b), 2.0) << name;
    }
}

struct Sounds : ::testing::Test {
    // Runs before the test body, where each test makes its own Audio, so the driver is already
    // chosen by then. An Audio held as a fixture member would be built before this line.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    engine::Engine e;
    // Declared after e because it is built on it. The 1/60 s step is what lets Frames turn seconds
    // into a frame count.
    engine::HeadlessRunner run{e, 1.0 / 60};
    engine::AudioSource* Source(const char* clip, bool loop = false) {
        return e.CreateObject(std::string("sound ") + clip)->AddComponent<engine::AudioSource>([&](engine::AudioSource& a) {
            a.clip = clip;
            a.loop = loop;
        });
    }
    void Frames(Audio& audio, double seconds) {
        // The count is cut to a whole number: 0.05 s gives 3 frames and 0.02 s gives just 1.
        // Polling after each frame lets the audio see every change a source makes.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            run.Frame();
            audio.Poll(e);
        }
    }
};

TEST_F(Sounds, PlayStartsReplayRestartsStopFades) {
    Audio audio;
    EXPECT_TRUE(audio.Silent());
    auto* glass = Source("glass-break");
    Frames(audio, 0.1);
    EXPECT_TRUE(audio.Playing().empty()) << "nothing plays until asked";
    glass->Play();
    Frames(audio, 0.05);
    EXPECT_EQ(audio.Playing(), std::vector<std::string>{"glass-break"});
    glass->Play();
    Frames(audio, 0.05);
    EXPECT_EQ(audio.Playing().size(), 1u) << "a replay restarts, it does not stack";
    // The count of starts tells a restart from a replay that was ignored; the list of playing
    // sounds looks the same for both.
    EXPECT_EQ(audio.Starts(), 2);
    glass->Stop();
    Frames(audio, 0.1);
    EXPECT_EQ(audio.Playing().size(), 1u) << "still fading out";
    // Together with the 0.1 s before, this is 0.4 s after Stop, so the fade must end somewhere
    // between those two checks.
    Frames(audio, 0.3);
    EXPECT_TRUE(audio.Playing().empty());
}

TEST_F(Sounds, OneShotsEndContinuousSoundsLastUntilStopped) {
    Audio audio;
    auto* glass = Source("glass-break");
    // Its loop flag stays false, as in Source's default, so the sound outlasts its clip because
    // the clip itself is continuous.
    auto* boil = Source("boiling");
    glass->Play();
    boil->Play();
    Frames(audio, 1.5); // the glass clip is 1.2 s
    EXPECT_EQ(audio.Playing(), std::vector<std::string>{"boiling"});
    // 1.5 s and 4 s make 5.5 s of play, so the 3 s clip has wrapped round once.
    Frames(audio, 4); // past the 3 s loop
    EXPECT_EQ(audio.Playing(), std::vector<std::string>{"boiling"});
    boil->Stop();
    Frames(audio, 0.5);
    EXPECT_TRUE(audio.Playing().empty());
}

TEST_F(Sounds, DestroyedOrDeactivatedSourcesFallSilentAndUnknownClipsStayQuiet) {
    Audio audio;
    auto* fire = Source("fire");
    auto* bang = Source("explosion");
    // No clip has this name. The source is played like the others but must not show up among the
    // playing sounds.
    auto* odd = Source("trumpet");
    fire->Play();
    bang->Play();
    odd->Play();
    Frames(audio, 0.1);
    EXPECT_EQ(audio.Playing().size(), 2u);
    engine::Destroy(&fire->Owner());
    bang->Owner().SetActive(false);
    Frames(audio, 0.5);
    EXPECT_TRUE(audio.Playing().empty());
    // No second Play is called: the source still counts as playing while its object is inactive,
    // so the sound returns with the object.
    bang->Owner().SetActive(true);
    Frames(audio, 0.05);
    EXPECT_EQ(audio.Playing(), std::vector<std::string>{"explosion"}) << "playing again once active";
}

TEST_F(Sounds, TheMasterMuteSilencesTheMixWithoutAClickAndUnmutingBringsItBack) {
    Audio audio;
    auto* boil = Source("boiling");
    boil->Play();
    Frames(audio, 0.05);
    std::vector<float> out(4096);
    audio.Mix(out.data(), static_cast<int>(out.size()));
    EXPECT_GT(Rms(out, 0, out.size()), 0.01) << "audible at full level";

    engine::AudioMaster::SetMuted(true);
    // One frame, enough for the poll to pick up the new master level. MasterGain shows the target
    // at once, while the samples only reach it during the next Mix.
    Frames(audio, 0.02);
    EXPECT_EQ(audio.MasterGain(), 0.0f);
    EXPECT_EQ(audio.Playing(), std::vector<std::string>{"boiling"}) << "the source plays on, unheard";
    audio.Mix(out.data(), static_cast<int>(out.size()));
    // The level glides down over 20 ms (882 samples), then nothing.
    EXPECT_GT(std::abs(out[0]), 0.0f);
    // Starts past the 882 samples of the glide, so even a faint remainder would fail. The next
    // buffer has to be silent from its first sample.
    EXPECT_EQ(Rms(out, 1000, out.size()), 0.0);
    audio.Mix(out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(Rms(out, 0, out.size()), 0.0);

    engine::AudioMaster::SetMuted(false);
    engine::AudioMaster::SetVolume(0.5f);
    Frames(audio, 0.02);
    EXPECT_FLOAT_EQ(audio.MasterGain(), 0.5f);
    audio.Mix(out.data(), static_cast<int>(out.size()));
    // Skips the glide again, this time upwards. The limit is half the 0.01 used at full level, in
    // line with the gain of 0.5.
    EXPECT_GT(Rms(out, 1000, out.size()), 0.005);
}

// The mute and volume are shared by the whole process, not held by an engine. The inner block
// leaves them muted and at zero, and building the next engine must reset both; the other tests
// rely on this too, as they may leave the volume changed.
TEST(AudioMaster, EachRunStartsUnmutedAtFullVolumeAndTheVolumeStaysInRange) {
    {
        engine::Engine first;
        engine::AudioMaster::SetMuted(true);
        engine::AudioMaster::SetVolume(3);
        EXPECT_EQ(engine::AudioMaster::Volume(), 1.0f);
        // Muting brings the gain to zero but leaves the volume at 1, so unmuting can restore it.
        EXPECT_EQ(engine::AudioMaster::Gain(), 0.0f);
        engine::AudioMaster::SetVolume(-1);
        EXPECT_EQ(engine::AudioMaster::Volume(), 0.0f);
    }
    engine::Engine next;
    EXPECT_FALSE(engine::AudioMaster::Muted());
    EXPECT_EQ(engine::AudioMaster::Gain(), 1.0f);
}
