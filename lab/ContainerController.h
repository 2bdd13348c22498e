#pragma once
// A reaction vessel: owns its contents, lists them as formulas, hands each new
// state of the contents to its reaction engine and takes back the results,
// and is the one entry point to the liquid, gas, powder and precipitate
// visuals.
#include "core/Element.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Templates.h"
#include "engine/ui/Text.h"
#include "lab/PhaseVisuals.h"

#include <functional>
#include <vector>

namespace chemistry {
class ReactController;
}

namespace lab {

class ContainerController : public engine::Component {
public:
    engine::Ref<VS_AirController> gasCtrl;
    engine::Ref<VS_BaseLiquidController> liquidCtrl;
    // Template of a precipitate heap (an object carrying a PowderController).
    engine::ObjectTemplate precipitateEffect;
    engine::Ref<engine::ui::Text> elementsText;
    engine::Event<> OnUpdateResult;
    std::vector<engine::Ref<engine::SceneObject>> solids;
    std::vector<core::ElementPtr> elements;
    chemistry::ReactController* reactor = nullptr;

    void AddElements(core::ElementPtr e);
    void AddSolid(engine::SceneObject* s);
    bool HasLiquid() const;
    void UpdateReactResult(const std::vector<core::ElementPtr>& res);
    void UpdateText();
    void Refresh();
    void HideAllVisualStates();
    void ToggleFire(bool useFire);
    // How many adds are still waiting for their one second.
    int PendingAdds() const { return pendingAdds_; }

    // --- liquid and gas
    void ShowLiquid();
    void HideLiquid();
    void SetLiquidColor(engine::Color c);
    engine::Color GetLiquidColor() const;
    void SetLiquidFill(float fill);
    void LiquidRising(float upperBound, float risingTime, Action callback);
    void LiquidFadeOut(float fadeTime, Action callback);
    void Boil(Action boilComplete);
    void SetGasColor(engine::Color c);
    void ShowGas();
    void HideGas();

    // --- solids
    void CreateSolid(const std::vector<core::ElementPtr>& eles, bool isPrecipitate, Action callback);
    void SolidFadeOut(int eleID, Action callback);
    void SolidFadeOut(const std::vector<int>& eleIDs, Action callback);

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
    engine::Routine AddRoutine(core::ElementPtr e);
    int pendingAdds_ = 0;
};

} // namespace lab
