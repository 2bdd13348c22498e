#pragma once
// Creates the game's persistent objects once per run, from whichever scene
// is loaded first; later spawners do nothing.
#include "engine/SceneObject.h"
#include "engine/Templates.h"

namespace core {

class PersistentObjectSpawner : public engine::Component {
public:
    engine::ObjectTemplate persistentObjectTemplate;

    static bool HasSpawned();

protected:
    void Awake() override;
};

} // namespace core
