/*
 * Turns substances put into a vessel into delayed reaction runs and shows their outcome. An added
 * substance joins elements inside a coroutine, a copy of the list goes to React a second later,
 * and results return through UpdateReactResult, which rewrites the label. Precipitates join
 * solids, where HasHeap and SolidFadeOut find them by element id. Refresh cuts across all of this:
 * it raises emptied_, which waiting adds compare with the value they started with, and keeps the
 * handle of the emptying fade so that ShowLiquid can stop it.
 */
#include "lab/ContainerController.h"

#include "chemistry/ReactController.h"
#include "core/Datas.h"
#include "core/SubstanceNames.h"
#include "core/Utils.h"
#include "engine/Engine.h"

#include <algorithm>

namespace lab {

namespace {
bool HasID(const std::vector<core::ElementPtr>& list, int id) {
    return std::any_of(list.begin(), list.end(), [id](const core::ElementPtr& e) { return e && e->ID == id; });
}
} // namespace

void ContainerController::Awake() {
    elements.clear();
    solids.clear();
    reactor = GetComponent<chemistry::ReactController>();
    // A fresh vessel shows no liquid.
    if (auto* liquid = liquidCtrl.Get()) liquid->Owner().SetActive(false);
}

// ---------------------------------------------------------------- contents

void ContainerController::AddElements(core::ElementPtr e) {
    // Null stops here, because AddRoutine reads e->ID without a check.
    if (!e) return;
    StartRoutine(AddRoutine(std::move(e)));
}

engine::Routine ContainerController::AddRoutine(core::ElementPtr e) {
    // Counted while waiting, so the headless lab knows when it is idle.
    struct Pending {
        // A reference to the vessel's counter, so the destructor lowers it on every co_return
        // below, the early ones included.
        int& n;
        explicit Pending(int& count) : n(count) { ++n; }
        ~Pending() { --n; }
    } pending(pendingAdds_);
    // The count at the start marks which filling this add belongs to: if it starts at 0 and
    // Refresh runs during a wait, emptied_ is 1 and the add gives up.
    const uint64_t emptied = emptied_;
    if (HasID(elements, e->ID)) {
        // A second portion of a substance already inside: once the run under
        // way is over, it takes part again if that run used the first one up
        // (more CO2 into limewater turned milky); otherwise it only adds to
        // what is there.
        co_await engine::WaitSeconds{1};
        while (reactor.Get() && reactor.Get()->Running() && emptied == emptied_) co_await engine::NextFrame{};
        // Still present means the portion merges with what is there and starts no run. Nothing
        // suspends between this check and the push_back, so of two waiting portions of one
        // substance the first gets in and the second finds it here; an id is not listed twice.
        if (emptied != emptied_ || HasID(elements, e->ID)) co_return;
    }
    elements.push_back(e);
    // Copied before the wait, so each run sees the contents as of its own add: with A added to an
    // empty vessel and B half a second later, A's run gets {A} and B's gets {A, B}.
    std::vector<core::ElementPtr> snapshot = elements;
    co_await engine::WaitSeconds{1};
    if (emptied != emptied_) co_return; // emptied meanwhile: this add is gone with the rest
    if (auto* rc = reactor.Get()) rc->React(snapshot);
}

void ContainerController::AddSolid(engine::SceneObject* s) {
    if (s) solids.emplace_back(s);
}

bool ContainerController::HasHeap(int eleID) const {
    // A heap destroyed elsewhere leaves a Ref that yields null, which is passed over.
    for (auto& s : solids)
        if (auto* obj = s.Get())
            if (auto* p = obj->GetComponent<PowderController>())
                if (p->elementID == eleID) return true;
    return false;
}

bool ContainerController::HasLiquid() const {
    auto* liquid = liquidCtrl.Get();
    return liquid && liquid->Owner().ActiveInHierarchy() && !emptying_.IsRunning();
}

void ContainerController::UpdateReactResult(const std::vector<core::ElementPtr>& res) {
    // Only an id not yet inside counts as a change. With ids {1, 2} inside, a result {3} replaces
    // the whole list, while {1} or an empty result leaves it as it is.
    const bool change =
        std::any_of(res.begin(), res.end(), [this](const core::ElementPtr& r) { return r && !HasID(elements, r->ID); });
    if (change) {
        elements = res;
        // Raised after elements is replaced but before the label is rewritten, so subscribers must
        // read elements, not the text.
        if (OnUpdateResult.HasSubscribers()) OnUpdateResult.Raise();
    }
    UpdateText();
}

void ContainerController::UpdateText() {
    std::string text;
    for (auto& e : elements)
        if (e) {
            text += core::Utils::GetElementSymbol(e->Symbol);
            if (showNames)
                if (const auto& name = core::SubstanceName(*e, core::CurrentNameLanguage()); !name.empty())
                    text += "  " + name;
            text += "\r\n";
        }
    if (auto* label = elementsText.Get()) label->text = text;
}

void ContainerController::OnLanguageChanged(const ui::LanguageController& language) {
    // Written through the pointer into the element itself, so other holders of the same element
    // see the new symbol too.
    for (auto& e : elements)
        if (e) e->Symbol = language.TranslateSymbol(e->Symbol);
    if (!elements.empty()) UpdateText();
}

void ContainerController::Refresh() {
    // Raised before anything is cleared, so adds that wake later see the difference and do not
    // refill the list.
    ++emptied_;
    // Runs and dissolve waits that started before would bring their contents back.
    if (auto* rc = reactor.Get()) rc->DropRuns();
    elements.clear();
    engine::Engine& engine = Owner().GetEngine();
    // Searches the whole engine, not just solids, so rocks and powders never registered with this
    // vessel go too.
    for (auto* rock : engine.FindObjectsOfType<VS_RockSolidController>()) {
        // The fade takes a second and the rock may be gone by its end, hence a Ref rather than a
        // raw pointer.
        engine::Ref<engine::SceneObject> obj(&rock->Owner());
        rock->FadeOut(1, [obj] {
            if (auto* o = obj.Get()) engine::Destroy(o);
        });
    }
    for (auto* powder : engine.FindObjectsOfType<PowderController>()) engine.Destroy(&powder->Owner());
    // Emptied at once, while rocks may still be fading, so HasHeap is false from here on.
    solids.clear();
    if (auto* label = elementsText.Get()) label->text.clear();
    HideGas();
    if (auto* liquid = liquidCtrl.Get()) {
        liquid->EndBoil();
        // The handle makes HasLiquid false during the fade and lets StopEmptying cancel it.
        emptying_ = StartRoutine(liquid->FadeOut(1, [this] {
            SetLiquidColor(engine::Color::White());
            HideAllVisualStates();
        }));
    }
}

void ContainerController::StopEmptying() {
    if (!emptying_.IsRunning()) return;
    // Stopping the routine also drops its final step, which would hide the liquid just shown; the
    // colour reset from that step is therefore done here.
    StopRoutine(emptying_);
    emptying_ = {};
    SetLiquidColor(engine::Color::White());
}

void ContainerController::HideAllVisualStates() {
    HideLiquid();
    if (auto* gas = gasCtrl.Get()) gas->Stop();
}

void ContainerController::ToggleFire(bool useFire) {
    auto* rc = reactor.Get();
    if (!rc) return;
    if (useFire)
        rc->UseTemperature();
    else
        rc->UnusedTemperature();
}

void ContainerController::ToggleLamp(bool lit) {
    auto* rc = reactor.Get();
    if (!rc) return;
    if (lit)
        rc->UseLight();
    else
        rc->UnusedLight();
}

// ---------------------------------------------------------------- liquid and gas

chemistry::FluidVisual& ContainerController::Fluid(int stateID) {
    static chemistry::NoFluidVisual none;
    // The cast gives both branches the common base type, so callers get a usable reference for any
    // state and need no null check.
    return stateID == core::Utils::State_Liquid ? static_cast<chemistry::FluidVisual&>(liquidVisual_) : none;
}

void ContainerController::ShowLiquid() {
    // Must come before a new rise or colour, since it sets the liquid back to white.
    StopEmptying();
    if (auto* liquid = liquidCtrl.Get()) liquid->Owner().SetActive(true);
}

void ContainerController::HideLiquid() {
    if (auto* liquid = liquidCtrl.Get()) liquid->Owner().SetActive(false);
}

void ContainerController::SetLiquidColor(engine::Color c) {
    if (auto* liquid = liquidCtrl.Get()) liquid->SetColor(c);
}

engine::Color ContainerController::GetLiquidColor() const {
    auto* liquid = liquidCtrl.Get();
    return liquid ? liquid->GetColor() : engine::Color::Clear();
}

void ContainerController::SetLiquidFill(float fill) {
    if (auto* liquid = liquidCtrl.Get()) liquid->SetFill(fill);
}

void ContainerController::LiquidRising(float upperBound, float risingTime, Action callback) {
    auto* liquid = liquidCtrl.Get();
    if (!liquid) return;
    ShowLiquid();
    StartRoutine(liquid->FadeIn(upperBound, risingTime, std::move(callback)));
}

void ContainerController::LiquidFadeOut(float fadeTime, Action callback) {
    if (auto* liquid = liquidCtrl.Get()) StartRoutine(liquid->FadeOut(fadeTime, std::move(callback)));
}

void ContainerController::Boil(Action boilComplete) {
    if (auto* liquid = liquidCtrl.Get()) liquid->Boil(core::Utils::LiquidBoilingTime, std::move(boilComplete));
}

void ContainerController::SetGasColor(engine::Color c) {
    if (auto* gas = gasCtrl.Get()) gas->SetColor(c);
}

void ContainerController::ShowGas() {
    if (auto* gas = gasCtrl.Get()) gas->Play();
}

void ContainerController::HideGas() {
    if (auto* gas = gasCtrl.Get()) gas->Stop();
}

// ---------------------------------------------------------------- solids

void ContainerController::CreateSolid(const std::vector<core::ElementPtr>& eles, bool, Action) {
    auto* datas = core::Datas::Instance();
    if (!datas) return;
    for (auto& e : eles) {
        if (!e) continue;
        // Stays null unless a row matches both the element and the solid state; the first match
        // gives the heap its colour.
        core::ElementState_DetailPtr row;
        for (auto& d : datas->allElementState)
            if (d->ElementID == e->ID && d->StateID == core::Utils::State_Solid) {
                row = d;
                break;
            }
        if (!row) continue; // no solid colour: no precipitate
        // At the template's own placement, not parented to the vessel.
        engine::SceneObject* heap = precipitateEffect.Instantiate();
        if (!heap) continue;
        auto* powder = heap->GetComponent<PowderController>();
        if (!powder) continue;
        powder->Precipitate();
        powder->SetColor(row->Color);
        // HasHeap and SolidFadeOut match heaps by this id; without it the precipitate could not be
        // found again.
        powder->elementID = e->ID;
        // Kept with the heaps, so that a reaction that takes the precipitate
        // dissolves it (more carbon dioxide clears the milky limewater).
        solids.emplace_back(heap);
    }
}

void ContainerController::SolidFadeOut(int eleID, Action) {
    // A copy, because the dissolve callback erases from solids and would upset the loop if it ran
    // during it.
    auto heaps = solids;
    for (auto& ref : heaps) {
        engine::SceneObject* obj = ref.Get();
        if (!obj) continue;
        auto* powder = obj->GetComponent<PowderController>();
        if (!powder || powder->elementID != eleID) continue;
        engine::Ref<engine::SceneObject> heap(obj);
        engine::Ref<ContainerController> self(this); // the heap may outlive the vessel
        // The heap stays in solids until it has dissolved, so HasHeap still reports it meanwhile.
        // After a Refresh the erase simply finds nothing.
        powder->Dissolve([self, heap] {
            if (auto* vessel = self.Get())
                std::erase_if(vessel->solids, [&](const engine::Ref<engine::SceneObject>& s) { return s == heap; });
            if (auto* o = heap.Get()) engine::Destroy(o);
        });
    }
}

void ContainerController::SolidFadeOut(const std::vector<int>& eleIDs, Action callback) {
    for (int id : eleIDs) SolidFadeOut(id, callback);
}

} // namespace lab
