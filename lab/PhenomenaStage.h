#pragma once
// Puts each reaction's effects where its chemistry happens, from the
// reaction's phenomenon rows and substances: a fire burns at the substance
// that burns (on its heap, on the liquid, at the mouth for a gas), dazzling
// white when the reaction also glows (magnesium), with smoke in the colour
// of the solid it makes; a solid that burns on the liquid and gives off gas
// floats and darts about the surface (sodium, potassium on water); a cloud
// of gas heavier than air pours over the rim. On the vessel, beside its
// reaction engine.
#include "chemistry/ReactController.h"
#include "engine/SceneObject.h"
#include "lab/draw/LabDrawables.h"

namespace lab {

class ContainerController;

class PhenomenaStage : public engine::Component {
public:
    // Scene-set: the drawables of the engine's fire and the vessel's gas.
    engine::Ref<draw::EffectDrawable> fire;
    engine::Ref<draw::EffectDrawable> gas;

    // Stages the effects of reactions about to play (the engine's OnPhenomena).
    void Stage(const chemistry::ReactionList& reactions);
    // Where the fuel of a burning reaction is: the input in the most
    // condensed state (solid, wax, glue, liquid, then gas), first in order.
    static core::ElementPtr Fuel(const core::Reaction& reaction, int& stateID);
    static bool Has(const core::Reaction& reaction, int phenomenonID);
    // Whether the gas the vessel shows as a cloud is heavier than air: the
    // coloured gases when there are any, else every gas.
    static bool CloudSinks(const std::vector<core::ElementPtr>& contents);

protected:
    void Start() override;
    void Update() override;

private:
    draw::HeapDrawable* HeapOf(int elementID) const;
    // The heap that burns now: a reaction's own effect that asks for a heap
    // seat (potassium's skating flame) is seated on it.
    engine::Ref<draw::HeapDrawable> burning_;
    engine::Ref<chemistry::ReactController> reactor_;
    engine::Ref<ContainerController> container_;
};

} // namespace lab
