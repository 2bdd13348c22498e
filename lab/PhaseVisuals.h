#pragma once
// The visuals of the vessel's phases: the liquid, the gas above it, powder
// heaps and precipitates, and solid lumps. Each sets the parameters of the
// engine's visual models with fixed values, curves and times.
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Visuals.h"

#include <functional>
#include <memory>
#include <vector>

namespace lab {

using Action = std::function<void()>;

class VS_BaseLiquidController : public engine::Component {
public:
    virtual void SetColor(engine::Color color) = 0;
    virtual engine::Color GetColor() const = 0;
    virtual void SetFill(float fill) = 0;
    virtual float GetFill() const = 0;
    // Routines: the caller runs them (StartRoutine on the owner it chooses).
    virtual engine::Routine FadeIn(float upperBound, float risingTime, Action callback) = 0;
    virtual engine::Routine FadeOut(float fadeTime, Action callback) = 0;
    // Start their own routines on the liquid visual.
    virtual void Boil(float time, Action boilComplete) = 0;
    virtual void StopBoil(Action callback) = 0;
    // Ends any boil at once: the liquid calm, each boil's completion called.
    virtual void EndBoil() {}
};

// Drives the LiquidRenderer on its own scene object.
class VS_LiquidRendererController : public VS_BaseLiquidController {
public:
    bool fadein = false;
    bool fadeout = false;
    float boilTime = 5;

    void SetColor(engine::Color color) override;
    engine::Color GetColor() const override;
    void SetFill(float fill) override;
    float GetFill() const override;
    engine::Routine FadeIn(float upperBound, float risingTime, Action callback) override;
    engine::Routine FadeOut(float fadeTime, Action callback) override;
    // A boil always ends, calmed and called back: after its time, at once when
    // the liquid is hidden (or already hidden when it is asked for), or on EndBoil.
    void Boil(float time, Action boilComplete) override;
    void StopBoil(Action callback) override;
    void EndBoil() override;

protected:
    void OnDisable() override;

private:
    using Completion = std::shared_ptr<Action>;
    engine::LiquidRenderer* Renderer() const;
    engine::Routine BoilRoutine(float time, Completion boilComplete);
    engine::Routine CalmRoutine(Action callback);
    // The liquid as the calm routine leaves it.
    void Calm();
    void Complete(const Completion& done);
    std::vector<Completion> boils_; // completions of the boils under way
};

// The gas above the vessel.
class VS_AirController : public engine::Component {
public:
    engine::Ref<engine::ParticleEffect> effect;

    void SetColor(engine::Color c);
    void Play();
    void Stop();
};

// A solid lump that can be put back where it was.
class VS_SolidController : public engine::Component {
public:
    engine::Vec3 originPosition{};
    engine::Quat originRotation{};

    virtual void Play() = 0;
    virtual void SetColor(engine::Color c) = 0;
    virtual void FadeOut(float time, Action callback) = 0;
    virtual void FadeIn(float time, Action callback) = 0;

    void ReturnOrigin();
    void EnableKinematic();
    void DisableKinematic();

protected:
    // Notes where the lump was first shown.
    void Start() override;
};

// A lump drawn with the "_Fill" parameter of its material.
class VS_RockSolidController : public VS_SolidController {
public:
    bool fadein = false;
    bool fadeout = false;

    void Play() override;
    void SetColor(engine::Color c) override;
    void FadeOut(float time, Action callback) override;
    void FadeIn(float time, Action callback) override;

protected:
    void Start() override {} // a rock solid keeps no origin

private:
    engine::Material* MaterialOf() const;
    engine::Routine FadeInRoutine(float risingTime, Action callback);
    engine::Routine FadeOutRoutine(float fadeTime, Action callback);
};

// A powder heap or precipitate.
class PowderController : public engine::Component {
public:
    int elementID = 0;
    // Until the heap's first frame this is the reference its template set.
    engine::Ref<engine::ParticleEffect> effect;

    void SetColor(engine::Color c);
    void Precipitate();
    // Stops emitting, waits 2 s, then calls back; runs on the heap itself.
    void Dissolve(Action callback);
    // The routine itself, for a caller that runs it (the vessel does).
    engine::Routine DissolveRoutine(Action callback);

protected:
    // Takes the effect from the heap's own object.
    void Start() override;
};

} // namespace lab
