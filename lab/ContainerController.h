#pragma once
// A reaction vessel: owns its contents, lists them as formulas, hands each new
// state of the contents to its reaction engine and takes back the results,
// and is the one entry point to the liquid, gas, powder and precipitate
// visuals.
#include "chemistry/IReactionVessel.h"
#include "core/Element.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Templates.h"
#include "engine/ui/Text.h"
#include "lab/PhaseVisuals.h"
#include "ui/LanguageController.h"

#include <functional>
#include <vector>

namespace chemistry {
class ReactController;
}

namespace lab {

class ContainerController : public engine::Component,
                            public chemistry::IReactionVessel,
                            public ui::ILanguageListener {
public:
    engine::Ref<VS_AirController> gasCtrl;
    engine::Ref<VS_BaseLiquidController> liquidCtrl;
    // Template of a precipitate heap (an object carrying a PowderController).
    engine::ObjectTemplate precipitateEffect;
    engine::Ref<engine::ui::Text> elementsText;
    // The contents list gives each formula's name beside it (the player asks
    // for them with a tap).
    bool showNames = false;
    engine::Event<> OnUpdateResult;
    std::vector<engine::Ref<engine::SceneObject>> solids;
    std::vector<core::ElementPtr> elements;
    // The reaction engine on the same object, looked up when first activated.
    engine::Ref<chemistry::ReactController> reactor;

    void AddElements(core::ElementPtr e);
    void AddSolid(engine::SceneObject* s);
    // False while the liquid fades out of an emptied vessel: a liquid poured
    // then rises as into an empty one.
    bool HasLiquid() const;
    const std::vector<core::ElementPtr>& Elements() const override { return elements; }
    bool HasHeap(int eleID) const override;
    bool HasGasVisual() const override { return gasCtrl.Get() != nullptr; }
    void UpdateReactResult(const std::vector<core::ElementPtr>& res) override;
    void UpdateText();
    // The contents take the new symbol words and the list is written again.
    void OnLanguageChanged(const ui::LanguageController& language) override;
    // Empties the vessel: no add, dissolve wait or run started before comes
    // back into it; boiling and gas end.
    void Refresh();
    void HideAllVisualStates();
    void ToggleFire(bool useFire);
    // The lamp over the vessel, for the reactions that need light.
    void ToggleLamp(bool lit);
    // How many adds are still waiting for their one second.
    int PendingAdds() const override { return pendingAdds_; }

    // --- liquid and gas
    // The liquid for State_Liquid; wax and glue have no visual here.
    chemistry::FluidVisual& Fluid(int stateID) override;
    void ShowLiquid();
    void HideLiquid();
    void SetLiquidColor(engine::Color c);
    engine::Color GetLiquidColor() const;
    void SetLiquidFill(float fill);
    void LiquidRising(float upperBound, float risingTime, Action callback);
    void LiquidFadeOut(float fadeTime, Action callback);
    void Boil(Action boilComplete) override;
    void SetGasColor(engine::Color c) override;
    void ShowGas() override;
    void HideGas() override;

    // --- solids
    void CreateSolid(const std::vector<core::ElementPtr>& eles, bool isPrecipitate, Action callback) override;
    void SolidFadeOut(int eleID, Action callback) override;
    void SolidFadeOut(const std::vector<int>& eleIDs, Action callback) override;

    // --- no visual of their own: these keep the facade's shape
    void ShowSolid() {}
    void HideSolid() {}
    void SetSolidColor(engine::Color) {}
    void SolidFadeIn(Action) {}
    void ShowWax() {}
    void HideWax() {}
    void SetWaxColor(engine::Color) {}
    void SetWaxFill(float) {}
    void WaxRising(float, float, Action) {}
    void WaxFadeOut(float, Action) {}
    engine::Color GetWaxColor() const { return engine::Color::Clear(); }
    void ShowGlue() {}
    void HideGlue() {}
    void SetGlueColor(engine::Color) {}
    void SetGlueFill(float) {}
    void GlueRising(float, float, Action) {}
    void GlueFadeOut(float, Action) {}
    engine::Color GetGlueColor() const { return engine::Color::Clear(); }

protected:
    void Awake() override;

private:
    // The liquid's operations, as the reaction engine asks for them.
    class LiquidVisual final : public chemistry::FluidVisual {
    public:
        explicit LiquidVisual(ContainerController& vessel) : vessel_(vessel) {}
        void Show() override { vessel_.ShowLiquid(); }
        void Hide() override { vessel_.HideLiquid(); }
        void SetColor(engine::Color c) override { vessel_.SetLiquidColor(c); }
        engine::Color GetColor() const override { return vessel_.GetLiquidColor(); }
        void SetFill(float fill) override { vessel_.SetLiquidFill(fill); }
        void Rising(float upperBound, float risingTime, Action callback) override {
            vessel_.LiquidRising(upperBound, risingTime, std::move(callback));
        }
        void FadeOut(float fadeTime, Action callback) override { vessel_.LiquidFadeOut(fadeTime, std::move(callback)); }

    private:
        ContainerController& vessel_;
    };

    engine::Routine AddRoutine(core::ElementPtr e);
    // A liquid shown while the emptying fade runs stops it, keeping only its
    // colour reset.
    void StopEmptying();
    int pendingAdds_ = 0;
    LiquidVisual liquidVisual_{*this};
    uint64_t emptied_ = 0; // Refresh calls so far
    engine::RoutineHandle emptying_;
};

} // namespace lab
