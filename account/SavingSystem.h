#pragma once
// Saving the player's progress: components that take part implement
// ISaveable on an object marked with SaveableEntity; SavingSystem gathers
// them into one map, writes it to the settings store and the player's cloud
// document, and at start reads the document back into them.
#include "account/SaveKey.h"
#include "engine/SceneObject.h"
#include "engine/Task.h"

namespace account {

class ISaveable {
public:
    virtual ~ISaveable() = default;
    // A new map of this component's own keys.
    virtual StateMap CaptureState() = 0;
    // Takes its values from `state`; a missing key leaves the default.
    virtual void RestoreState(const StateMap& state) = 0;
};

// Marks an object whose ISaveable components take part in saving.
class SaveableEntity : public engine::Component {
public:
    // Every ISaveable's entries, in the order they are attached; a key given
    // twice throws.
    StateMap CaptureState();
    void RestoreState(const StateMap& state);
};

class SavingSystem : public engine::Component {
public:
    // Start the save or the load and return at once. A save asked for before
    // the load has restored every participant waits for it: written earlier,
    // it would put the participants' defaults over the player's document.
    void Save();
    void Load();
    bool Loaded() const { return loaded_; }

protected:
    void Awake() override;
    void Start() override;

private:
    // Writes what Save captured; static, so that it never reaches back into
    // a component that may be gone when the write answers.
    static engine::Task<void> SaveTask(StateMap all);
    engine::Task<void> LoadTask();
    bool loaded_ = false;
    bool saveWaiting_ = false;
};

// Adds every entry of `from` to `into`; throws when a key is there already.
void MergeState(StateMap& into, const StateMap& from);

} // namespace account
