/*
 * Switches a component on and off and starts and stops its routines and tasks, leaving the running
 * of them to the engine. routines_ shares ownership of each routine's state with the handles given
 * out.
 */
#include "engine/SceneObject.h"

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || !IsAlive()) return;
    enabled_ = enabled;
    // The flag is kept even when no callback is due yet.
    if (!awoken_ || !object_->ActiveInHierarchy()) return;
    Engine& e = object_->GetEngine();
    if (enabled) {
        e.Activate(this);
    } else if (enabledCalled_) {
        enabledCalled_ = false;
        e.SafeCall(this, "OnDisable", [&] { OnDisable(); });
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    auto h = routine.Release();
    if (!h) return {};
    if (!IsAlive() || !object_->ActiveInHierarchy()) {
        // Release handed over the coroutine, so it must be destroyed here or its frame would leak.
        h.destroy();
        Log::Warning("Routine couldn't be started because '" + Name() + "' is inactive");
        return {};
    }
    auto st = std::make_shared<detail::RoutineState>();
    st->owner = this;
    st->root = h;
    h.promise().state = st.get();
    // Listed before the first resume, so the routine can already be found and stopped while it
    // runs.
    routines_.push_back(st);
    object_->GetEngine().ResumeRoutine(st.get(), h);
    return RoutineHandle(st);
}

void Component::StopRoutine(const RoutineHandle& handle) {
    if (auto& st = handle.State(); st && st->owner == this) object_->GetEngine().EndRoutine(st);
}

void Component::StopAllRoutines() {
    if (routines_.empty()) return;
    // Iterates over a copy, which stays valid if ending a routine changes routines_.
    auto copy = routines_;
    for (auto& st : copy) object_->GetEngine().EndRoutine(st);
}

void Component::StartTask(Task<void> task) const { object_->GetEngine().StartTopLevelTask(std::move(task), this); }

} // namespace engine
