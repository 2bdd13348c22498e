#pragma once
// A render material as the game sees it: named colour and float parameters
// that the front end reads when it draws.
#include "engine/Math.h"

#include <map>
#include <string>

namespace engine {

class Material {
public:
    std::string name;
    Color color = Color::White();

    void SetColor(const std::string& param, Color c) { colors_[param] = c; }
    Color GetColor(const std::string& param) const {
        auto it = colors_.find(param);
        return it == colors_.end() ? Color::Clear() : it->second;
    }
    bool HasColor(const std::string& param) const { return colors_.count(param) > 0; }

    void SetFloat(const std::string& param, float v) { floats_[param] = v; }
    float GetFloat(const std::string& param) const {
        auto it = floats_.find(param);
        return it == floats_.end() ? 0.0f : it->second;
    }

private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
};

} // namespace engine
