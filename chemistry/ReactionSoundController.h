#pragma once
// The vessel's four sound slots.
#include "engine/SceneObject.h"
#include "engine/Visuals.h"

namespace chemistry {

class ReactionSoundController : public engine::Component {
public:
    engine::Ref<engine::AudioSource> glassBreak;
    engine::Ref<engine::AudioSource> explosion;
    engine::Ref<engine::AudioSource> boiling;
    engine::Ref<engine::AudioSource> fire;

    // An empty slot plays and stops nothing.
    void Play_Explosion() { Play(explosion); }
    void Play_Boiling() { Play(boiling); }
    void Play_Fire() { Play(fire); }
    void Stop_Explosion() { Stop(explosion); }
    void Stop_Boiling() { Stop(boiling); }
    void Stop_Fire() { Stop(fire); }
    // Every slot must be set.
    void StopAll();

private:
    // Takes the slot as an argument, so one null test serves all four sounds.
    static void Play(const engine::Ref<engine::AudioSource>& s) {
        if (auto* a = s.Get()) a->Play();
    }
    static void Stop(const engine::Ref<engine::AudioSource>& s) {
        if (auto* a = s.Get()) a->Stop();
    }
};

} // namespace chemistry
