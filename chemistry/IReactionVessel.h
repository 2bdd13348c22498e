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

    // --- liquid
    virtual void ShowLiquid() = 0;
    virtual void HideLiquid() = 0;
    virtual void SetLiquidColor(engine::Color c) = 0;
    virtual engine::Color GetLiquidColor() const = 0;
    virtual void SetLiquidFill(float fill) = 0;
    virtual void LiquidRising(float upperBound, float risingTime, Action callback) = 0;
    virtual void LiquidFadeOut(float fadeTime, Action callback) = 0;
    virtual void Boil(Action boilComplete) = 0;

    // --- gas
    virtual bool HasGasVisual() const = 0;
    virtual void SetGasColor(engine::Color c) = 0;
    virtual void ShowGas() = 0;
    virtual void HideGas() = 0;

    // --- wax and glue
    virtual void ShowWax() = 0;
    virtual void HideWax() = 0;
    virtual void SetWaxColor(engine::Color c) = 0;
    virtual engine::Color GetWaxColor() const = 0;
    virtual void SetWaxFill(float fill) = 0;
    virtual void WaxRising(float upperBound, float risingTime, Action callback) = 0;
    virtual void WaxFadeOut(float fadeTime, Action callback) = 0;
    virtual void ShowGlue() = 0;
    virtual void HideGlue() = 0;
    virtual void SetGlueColor(engine::Color c) = 0;
    virtual engine::Color GetGlueColor() const = 0;
    virtual void SetGlueFill(float fill) = 0;
    virtual void GlueRising(float upperBound, float risingTime, Action callback) = 0;
    virtual void GlueFadeOut(float fadeTime, Action callback) = 0;
};

} // namespace chemistry
