// The visual models headless: a particle effect's burst.
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Visuals.h"

#include <gtest/gtest.h>

using namespace engine;

// A duration makes one Play a burst that stops by itself; without one the
// effect emits until stopped. A new Play starts the burst again.
TEST(ParticleEffect, ADurationStopsEmissionAndSincePlayCountsFromTheLastPlay) {
    Engine e;
    HeadlessRunner run(e, 0.01);
    auto* burst = e.CreateObject("burst")->AddComponent<ParticleEffect>([](ParticleEffect& p) {
        p.emissionRate = 100;
        p.lifetime = 0.5f;
        p.duration = 0.15f;
    });
    auto* steady = e.CreateObject("steady")->AddComponent<ParticleEffect>();
    run.Frame();
    EXPECT_LT(burst->SincePlay(), 0) << "never played";
    burst->Play();
    steady->Play();
    EXPECT_DOUBLE_EQ(burst->SincePlay(), 0);
    run.RunFor(0.1);
    EXPECT_TRUE(burst->IsEmitting());
    EXPECT_NEAR(burst->SincePlay(), 0.1, 1e-6);
    run.RunFor(0.1);
    EXPECT_FALSE(burst->IsEmitting()) << "stopped by itself at 0.15 s";
    EXPECT_GT(burst->LiveParticles(), 0) << "its particles live on";
    run.RunFor(1);
    EXPECT_EQ(burst->LiveParticles(), 0);
    EXPECT_TRUE(steady->IsEmitting()) << "no duration: until stopped";
    burst->Play();
    EXPECT_DOUBLE_EQ(burst->SincePlay(), 0);
    run.RunFor(0.05);
    EXPECT_TRUE(burst->IsEmitting());
}
