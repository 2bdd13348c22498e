#pragma once
// Object templates: named factories that build a ready scene object, so that
// scene data can say "make one of these" by path.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Engine;
class SceneObject;
class Transform;

using ObjectFactory = std::function<SceneObject*(Engine&, Transform* parent)>;

// Process-wide, like scene builders, so template code can register itself.
class Templates {
public:
    // Replaces a factory already under the path.
    static void Register(std::string_view path, ObjectFactory factory);
    static bool Has(std::string_view path);
    static void Unregister(std::string_view path);
    // Builds on the current engine; null and a warning when the path is unknown.
    static SceneObject* Instantiate(std::string_view path, Transform* parent = nullptr);
};

// A template reference held by scene data.
struct ObjectTemplate {
    std::string path;

    bool IsSet() const { return !path.empty(); }
    SceneObject* Instantiate(Transform* parent = nullptr) const;
    bool operator==(const ObjectTemplate&) const = default;
};

} // namespace engine
