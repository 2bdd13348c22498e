#pragma once
// One process-wide instance of a component type: found in the loaded scenes
// or created on first use on a holder object that survives scene loads. Once
// the instance is destroyed or the game quits, Instance hands out nothing.
#include "engine/Engine.h"
#include "engine/Log.h"

#include <mutex>

namespace core {

template <class T> class Singleton : public engine::Component {
public:
    static T* Instance();

protected:
    // Duplicates remove themselves. Types with their own creation behaviour
    // override this without calling it.
    void Awake() override;
    // Overrides must call these.
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    struct Shared {
        bool m_ShuttingDown = false;
        bool recorded = false;
        engine::Ref<T> m_Instance;
    };
    static Shared& State() {
        static engine::PerEngine<Shared> shared;
        return shared.Get();
    }
    static std::recursive_mutex& m_Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
    static T* Refuse() {
        engine::Log::Warning("[Singleton] Instance '" + engine::TypeName<T>() + "' already destroyed. Returning null.");
        return nullptr;
    }
};

template <class T> T* Singleton<T>::Instance() {
    std::lock_guard lock(m_Lock());
    Shared& s = State();
    if (!s.m_ShuttingDown && engine::Engine::Current().IsQuitting()) s.m_ShuttingDown = true;
    // The recorded instance may have gone without its destroy hook reaching us.
    if (!s.m_ShuttingDown && s.recorded && !s.m_Instance) s.m_ShuttingDown = true;
    if (s.m_ShuttingDown) return Refuse();
    if (!s.recorded) {
        T* found = engine::FindObjectOfType<T>();
        if (!found) {
            engine::SceneObject* holder = engine::CreateObject(engine::TypeName<T>() + " (Singleton)");
            engine::DontDestroyOnLoad(holder);
            found = holder->AddComponent<T>();
        }
        // A re-entrant call from the new component's Awake may have recorded it.
        if (!s.recorded) {
            s.m_Instance = found;
            s.recorded = true;
        }
    }
    return s.m_Instance.Get();
}

template <class T> void Singleton<T>::Awake() {
    // Counted as Instance looks: an inactive component elsewhere is not the
    // instance, so it must not make the recorded one remove itself.
    if (engine::FindObjectsOfType<T>().size() >= 2) engine::Destroy(&Owner());
}

template <class T> void Singleton<T>::OnDestroy() {
    Shared& s = State();
    if (s.recorded && s.m_Instance.Get() == static_cast<T*>(this)) s.m_ShuttingDown = true;
}

template <class T> void Singleton<T>::OnApplicationQuit() { State().m_ShuttingDown = true; }

} // namespace core
