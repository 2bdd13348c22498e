#include "core/PersistentObjectSpawner.h"

#include "engine/Engine.h"

namespace core {

namespace {
bool& hasSpawned() {
    static engine::PerEngine<bool> flag;
    return flag.Get();
}
} // namespace

bool PersistentObjectSpawner::HasSpawned() { return hasSpawned(); }

void PersistentObjectSpawner::Awake() {
    if (hasSpawned()) return;
    // A template that fails to build leaves the flag unset, so a later
    // spawner still gets its chance.
    if (auto* obj = persistentObjectTemplate.Instantiate()) {
        engine::DontDestroyOnLoad(obj);
        hasSpawned() = true;
    }
}

} // namespace core
