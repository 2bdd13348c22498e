#pragma once
// What the reaction engine asks of the vessel it runs: its contents, the
// results it takes back, and the visuals of each phase. The vessel (lab/)
// implements it, so the engine needs nothing from lab/.
#include "core/Element.h"
#include "engine/Visuals.h"

#include <functional>
#include <vector>

namespace chemistry {

using Action = std::function<void()>;

// What the reaction engine does with one fluid phase of the vessel: the
// liquid, or the wax or glue.
class FluidVisual {
public:
    virtual ~FluidVisual() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetColor(engine::Color c) = 0;
    virtual engine::Color GetColor() const = 0;
    virtual void SetFill(float fill) = 0;
    // Shown, it fills up to `upperBound` over `risingTime` seconds.
    virtual void Rising(float upperBound, float risingTime, Action callback) = 0;
    virtual void FadeOut(float fadeTime, Action callback) = 0;
};

// A phase the vessel has no visual for: nothing shows, its colour is clear.
class NoFluidVisual final : public FluidVisual {
public:
    void Show() override {}
    void Hide() override {}
    void SetColor(engine::Color) override {}
    engine::Color GetColor() const override { return engine::Color::Clear(); }
    void SetFill(float) override {}
    void Rising(float, float, Action) override {}
    void FadeOut(float, Action) override {}
};

class IReactionVessel {
public:
    virtual ~IReactionVessel() = default;

    // --- contents
    // The live contents list.
    virtual const std::vector<core::ElementPtr>& Elements() const = 0;
    virtual void UpdateReactResult(const std::vector<core::ElementPtr>& res) = 0;
    // Adds still waiting for their second before they run: the burner starts
    // no run of its own meanwhile.
    virtual int PendingAdds() const = 0;

    // --- solids
    // Whether the vessel still has a powder heap of this substance.
    virtual bool HasHeap(int eleID) const = 0;
    virtual void CreateSolid(const std::vector<core::ElementPtr>& eles, bool isPrecipitate, Action callback) = 0;
    virtual void SolidFadeOut(int eleID, Action callback) = 0;
    virtual void SolidFadeOut(const std::vector<int>& eleIDs, Action callback) = 0;

    // --- fluids
    // The visual of a fluid state (core::Utils::State_Liquid, State_Wax or
    // State_Glue); for a state the vessel does not draw, one that shows nothing.
    virtual FluidVisual& Fluid(int stateID) = 0;
    virtual void Boil(Action boilComplete) = 0;

    // --- gas
    virtual bool HasGasVisual() const = 0;
    virtual void SetGasColor(engine::Color c) = 0;
    virtual void ShowGas() = 0;
    virtual void HideGas() = 0;
};

} // namespace chemistry
