/*
 * Keeps a process-wide map from path to factory and builds scene objects from it. A mutex guards
 * the map, while a factory is run only after the lock is released. An ObjectTemplate checks that
 * its own path is set and then goes through the same lookup.
 */
#include "engine/Templates.h"

#include "engine/Engine.h"
#include "engine/Log.h"

#include <map>
#include <mutex>

namespace engine {

namespace {

struct Registry {
    std::mutex mutex;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, ObjectFactory, std::less<>> factories;
};

Registry& TheRegistry() {
    // Built on first use, so a registration made during static initialization finds it ready.
    static Registry registry;
    return registry;
}

} // namespace

void Templates::Register(std::string_view path, ObjectFactory factory) {
    if (!factory) {
        Log::Warning("Template '" + std::string(path) + "' registered without a factory; ignored");
        return;
    }
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.factories.insert_or_assign(std::string(path), std::move(factory));
}

bool Templates::Has(std::string_view path) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.factories.find(path) != r.factories.end();
}

void Templates::Unregister(std::string_view path) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.factories.find(path); it != r.factories.end()) r.factories.erase(it);
}

SceneObject* Templates::Instantiate(std::string_view path, Transform* parent) {
    // A copy, so the factory stays valid if another thread replaces or unregisters the path during
    // the call.
    ObjectFactory factory;
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        if (auto it = r.factories.find(path); it != r.factories.end()) factory = it->second;
    }
    if (!factory) {
        Log::Warning("Template not found: " + std::string(path));
        return nullptr;
    }
    if (!Engine::HasCurrent()) {
        Log::Warning("Template " + std::string(path) + " needs a running engine");
        return nullptr;
    }
    // Called outside the lock: a template may build others.
    return factory(Engine::Current(), parent);
}

SceneObject* ObjectTemplate::Instantiate(Transform* parent) const {
    if (!IsSet()) {
        Log::Warning("Object template is not set; nothing to instantiate");
        return nullptr;
    }
    return Templates::Instantiate(path, parent);
}

} // namespace engine
