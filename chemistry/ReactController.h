#pragma once
// The reaction engine of one vessel. Each time the contents change or the
// burner is lit it runs the contents once: dissolves soluble solids into a
// present solvent, finds the reactions, plays their phenomena, works out the
// products, waits while the reaction is shown, moves every phase's visuals
// from the old contents to the new, hands the result to the vessel, records
// the reactions done and tells the equation panel.
#include "chemistry/IReactionVessel.h"
#include "core/Element.h"
#include "core/Events.h"
#include "core/Reaction.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Task.h"
#include "engine/Visuals.h"

#include <exception>
#include <functional>
#include <vector>

namespace chemistry {

class ReactionSoundController;
using ElementList = std::vector<core::ElementPtr>;
using ReactionList = std::vector<core::ReactionPtr>;

class ReactController : public engine::Component {
public:
    // --- scene-set effects
    engine::Ref<engine::ParticleEffect> explosionParticle;
    engine::Ref<engine::ParticleEffect> explosionWithFireworkEffect;
    engine::Ref<engine::ParticleEffect> bubbleEffect;
    engine::Ref<engine::ParticleEffect> fireEffect;

    // Every reaction that has taken place in this vessel since the last
    // Refresh, each once, in the order of first occurrence.
    ReactionList doneReactions;
    engine::Event<> OnAirEnd;
    // A run ended with nothing taking place: true when reactions were found
    // that wait for heat while the burner is off, false when none matched.
    engine::Event<bool> OnNoReaction;
    // A run ended with nothing taking place but reactions that wait for the
    // lamp (raised instead of OnNoReaction).
    engine::Event<> OnNeedsLight;
    // The reactions whose phenomena are about to play (those that react), so
    // that the lab can stage each effect where its substance is.
    engine::Event<const ReactionList&> OnPhenomena;
    // A run's reactions have taken place and the vessel has their result,
    // whether or not it brought a substance the vessel did not hold (the
    // vessel's OnUpdateResult comes only then).
    engine::Event<> OnReactionsDone;

    // --- what the run and its phenomena have come to (read by the lab, tests
    // and benchmarks; set by the engine itself)
    core::ReactionState State() const { return state; }
    // The burner is on.
    bool UsesTemperature() const { return useTemperature; }
    // The colour a phase (Utils::State_*) is moving to.
    engine::Color TargetColor(int stateID) const;
    void SetTargetColor(int stateID, engine::Color c);
    // A colour transition of the liquid, wax or glue is running, and its counter.
    bool ColorChanging(int stateID) const;
    float ColorChangeCount(int stateID) const;
    float AirStartTime() const { return airStartTime; }
    float BubleStartTime() const { return bubleStartTime; }
    bool IsExplosive() const { return isExplosive; }
    // The sound slots and the vessel are looked up on the same object when
    // first activated; a test may take them away.
    ReactionSoundController* Sound() const { return sound; }
    void SetSound(ReactionSoundController* s) { sound = s; }
    IReactionVessel* Container() const { return container.Get(); }
    void SetContainer(engine::Ref<IReactionVessel> vessel) { container = std::move(vessel); }

    // --- the vessel's controls
    // Runs the contents once: each add, the burner and the lamp call it.
    void React(const ElementList& eles);
    void UseTemperature();
    void UnusedTemperature();
    void SetTemperature(float temp) { temperature = temp; }
    // The lamp over the vessel, the gate of the reactions that need light:
    // lit like the burner, it runs the vessel again when idle.
    void UseLight();
    void UnusedLight();
    bool UsesLight() const { return useLight; }
    // Empties the record of reactions done and the equation panel, ends the
    // runs and dissolve waits under way (DropRuns) and stops the bubbles.
    void Refresh();
    // The vessel is being emptied: runs and dissolve waits started before end
    // where they are and hand nothing back.
    void DropRuns();
    // A run is under way, an add waits for its second or dissolved contents
    // wait for their heaps: lighting the burner then starts no run of its own.
    bool Busy() const;
    // A run or a dissolve wait is under way (adds waiting aside).
    bool Running() const { return runs_ > 0 || dissolveWaits_ > 0; }
    // True while dissolved contents wait for their last heap before they run.
    bool WaitingForDissolve() const { return dissolveWaits_ > 0; }
    // Runs that ended with an error (logged as an exception); the vessel is
    // left usable.
    int FailedRuns() const { return failedRuns_; }

    // The full search: subsets of the vessel, the reactions that take the
    // water its solutions bring, then the reactions of water with the five
    // reactive metals whenever any liquid is present, without duplicates;
    // sets each reaction's CanReact from the gates of heat and light.
    ReactionList FindAllAvaiableReact(const ElementList& eles);

protected:
    void Awake() override;
    void FixedUpdate() override;

private:
    friend class ReactControllerProbe;

    // --- the steps of a run (tests reach them through ReactControllerProbe)
    void ProcessReact(const ElementList& eles);
    engine::Task<void> RealReact(ElementList src, ReactionList reactions);
    ElementList FindResult(const ElementList& src, ReactionList& reactions);
    void UpdateElementsState(const ElementList& src, const ElementList& result, const ReactionList& reactions);
    // The result-side solid step: dissolve the consumed solids' heaps, make
    // the precipitates of the solid products.
    void ProcessSolid(const ElementList& src, const ElementList& dst, const ReactionList& reactions);
    void UpdateResult(const ElementList& src, const ElementList& result);
    void ShowReactionsEquation();
    void HideReactionEquation();
    void SolidDissolve(int eleID, Action callback);
    engine::Routine WaitForThermal(ReactionList reactions, Action callback);

    // Whether a reaction may run now: heat needs the burner, light the lamp,
    // and while the vessel holds water (`wet`) nothing above 100 °C runs.
    bool Gate(const core::Reaction& r, bool wet) const;

    // The vessel has no water of its own but holds a solution.
    static bool SolutionBringsWater(const ElementList& eles);
    static bool HoldsLiquidWater(const ElementList& eles);
    // The reaction takes liquid water.
    static bool TakesWater(const core::Reaction& r);
    static bool HasInput(const core::Reaction& r, int id);
    // r undoes `done`: it takes only what `done` made and gives back all it
    // took (iron oxide and hydrogen back to iron and steam).
    static bool Reverses(const core::Reaction& r, const core::Reaction& done);

    // --- phenomena and colours
    void ReactPhenomenom(const ReactionList& reactions);
    void ProcessLiquid(const ElementList& src, const ElementList& dst);
    void ProcessAir(const ElementList& src, const ElementList& dst);
    void ProcessSolid(const ElementList& src, const ElementList& dst);
    void ProcessWax(const ElementList& src, const ElementList& dst);
    void ProcessGlue(const ElementList& src, const ElementList& dst);
    engine::Color FindElementsColor(const ElementList& eles, int stateID);
    void StartChangeLiquidColor(Action callback);
    void StartChangeWaxColor(Action callback);
    void StartChangeGlueColor(Action callback);
    engine::Routine ProcessChangeLiquidColor(Action callback);
    engine::Routine ProcessChangeWaxColor(Action callback);
    engine::Routine ProcessChangeGlueColor(Action callback);
    void StartChangeSolidColor() {}
    void GenerateLiquid();
    void HideLiquid(Action callback);
    void GenerateWax();
    void GenerateGlue();
    void HideWax(Action callback);
    void HideGlue(Action callback);
    void SolidDissolve(const std::vector<int>& eleIDs, Action callback);
    void CreateSolid(const ElementList& eles, bool isPrecipitate, Action callback);
    void CreateSolid(Action) {}

    // --- gas, fire, explosion, boiling
    void StartGas(const ElementList& src, const ElementList& dst);
    void GenerateGas();
    void SetGasColor();
    void StopGas();
    void StartBubble();
    void StopBubble();
    void StartFire();
    engine::Routine Fire(float time, Action callback);
    void StartExplosive();
    engine::Routine ExplosiveOnly(Action callback);
    engine::Routine ExplosiveWithFireworks(Action callback);
    void StartExplosiveWithFireworks();
    void StartBoiling();

    // The colour of a substance in its current state: its first row of the
    // substance-state table for that state; none when it has no such row.
    static bool ColorInCurrentState(const core::Element& e, engine::Color& out);

    // Set by the engine itself, never by a scene; read through the accessors.
    ReactionSoundController* sound = nullptr;
    bool useTemperature = false;
    bool useLight = false;
    float temperature = 0;
    engine::Ref<IReactionVessel> container;

    bool startChangeLiquidColor = false, startChangeWaxColor = false, startChangeGlueColor = false;
    engine::Color liquidTargetColor = engine::Color::White();
    engine::Color solidTargetColor = engine::Color::White();
    engine::Color gasTargetColor = engine::Color::White();
    engine::Color waxTargetColor = engine::Color::White();
    engine::Color glueTargetColor = engine::Color::White();
    float changeLiquidColorStartTime = 0, changeWaxColorStartTime = 0, changeGlueColorStartTime = 0;
    float airStartTime = 0;
    float bubleStartTime = 0;
    core::ReactionState state = core::ReactionState::Start;
    bool isExplosive = false;

    // Rounds the burner or the lamp runs by itself on what a run made.
    static constexpr int kMaxFollowOns = 3;
    int followOns_ = 0;
    bool followOn_ = false;    // the next matching is such a round
    bool followOnRun_ = false; // the run under way is one
    ReactionList lastRound_;   // the reactions of the round before
    void KeepHeating(const ReactionList& ran);
    int dissolveWaits_ = 0;
    int runs_ = 0;         // RealReact tasks under way
    uint64_t dropped_ = 0; // DropRuns calls so far
    int failedRuns_ = 0;
    // The burner or the lamp: switched on, it runs the vessel again when idle.
    void SwitchOn(bool& gate, const char* line);
    void SwitchOff(bool& gate, const char* line);
    // A run failed: logged, and the vessel idle again.
    void RunFailed(const char* where, const std::exception& e);
    // Whether the vessel still has a powder heap of any of these substances.
    bool HeapsLeft(const std::vector<int>& ids) const;
    // Adds to `found` the reactions that take the water of the vessel's
    // solutions, keeping the preference for reactions of the whole vessel.
    void AddReactionsWithSolutionWater(const ElementList& eles, const core::ElementPtr& water, ReactionList& found);
    // Runs the dissolved contents once their last heap has gone.
    engine::Routine ProcessWhenDissolved(ElementList eles, std::vector<int> ids);

    // The liquid, the wax and the glue step alike: one row of the table of
    // phase transitions each (ReactControllerPhenomena.cpp).
    struct FluidPhase;
    static const FluidPhase& Fluid(int stateID);
    void ProcessFluid(const FluidPhase& phase, const ElementList& src, const ElementList& dst);
    void StartChangeColor(const FluidPhase& phase, Action callback);
    engine::Routine ChangeColor(int stateID, Action callback);
    void GenerateFluid(const FluidPhase& phase);
    void HideFluid(const FluidPhase& phase, Action callback);
};

} // namespace chemistry
