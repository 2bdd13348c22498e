/*
 * Forwards each call straight to one ReactController and keeps no state beyond a reference to it.
 * Nothing is checked, ordered or prepared on the way, so a caller that plays one step alone must
 * first bring the controller into the state that step expects.
 */
#pragma once
// The reaction engine's own steps, for tests and benchmarks that play one of
// them alone (a phenomenon, a phase's transition) instead of a whole run.
#include "chemistry/ReactController.h"

namespace chemistry {

class ReactControllerProbe {
public:
    using Lists = void (*)(ReactController&, const ElementList& src, const ElementList& dst);

    explicit ReactControllerProbe(ReactController& rc) : rc_(rc) {}
    // Dereferenced at once, so the pointer must not be null.
    explicit ReactControllerProbe(ReactController* rc) : rc_(*rc) {}

    // --- phases
    void ReactPhenomenom(const ReactionList& reactions) { rc_.ReactPhenomenom(reactions); }
    void ProcessLiquid(const ElementList& src, const ElementList& dst) { rc_.ProcessLiquid(src, dst); }
    void ProcessAir(const ElementList& src, const ElementList& dst) { rc_.ProcessAir(src, dst); }
    // The phase steps as plain functions, for tables of cases.
    static void ProcessSolid(ReactController& rc, const ElementList& src, const ElementList& dst) {
        // Being static with the controller as first argument, this matches Lists, as do the wax
        // and glue steps; ProcessLiquid and ProcessAir are members and cannot be stored in such a
        // table directly.
        rc.ProcessSolid(src, dst);
    }
    static void ProcessWax(ReactController& rc, const ElementList& src, const ElementList& dst) {
        rc.ProcessWax(src, dst);
    }
    static void ProcessGlue(ReactController& rc, const ElementList& src, const ElementList& dst) {
        rc.ProcessGlue(src, dst);
    }
    engine::Color FindElementsColor(const ElementList& eles, int stateID) {
        return rc_.FindElementsColor(eles, stateID);
    }
    // Needs no probe or controller instance; the colour comes back through out.
    static bool ColorInCurrentState(const core::Element& e, engine::Color& out) {
        return ReactController::ColorInCurrentState(e, out);
    }
    void StartChangeLiquidColor(Action callback) { rc_.StartChangeLiquidColor(std::move(callback)); }
    void StartChangeWaxColor(Action callback) { rc_.StartChangeWaxColor(std::move(callback)); }
    void StartChangeGlueColor(Action callback) { rc_.StartChangeGlueColor(std::move(callback)); }
    void HideLiquid(Action callback) { rc_.HideLiquid(std::move(callback)); }

    // --- gas, fire, explosion, boiling
    void StartGas(const ElementList& src, const ElementList& dst) { rc_.StartGas(src, dst); }
    void GenerateGas() { rc_.GenerateGas(); }
    void SetGasColor() { rc_.SetGasColor(); }
    void StopGas() { rc_.StopGas(); }
    void StartBubble() { rc_.StartBubble(); }
    void StartFire() { rc_.StartFire(); }
    void StartExplosive() { rc_.StartExplosive(); }
    // Hands the routine itself back to the caller, whereas StartExplosiveWithFireworks returns
    // nothing to step or wait on.
    engine::Routine ExplosiveWithFireworks(Action callback) { return rc_.ExplosiveWithFireworks(std::move(callback)); }
    void StartExplosiveWithFireworks() { rc_.StartExplosiveWithFireworks(); }
    void StartBoiling() { rc_.StartBoiling(); }

private:
    // Not owned: the controller must outlive the probe. The reference also makes a probe copyable
    // but not assignable.
    ReactController& rc_;
};

} // namespace chemistry
