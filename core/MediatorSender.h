#pragma once
// Wired to buttons and selectors in scene data: sends bus messages by name.
#include "engine/SceneObject.h"

#include <string_view>

namespace core {

class MediatorSender : public engine::Component {
public:
    void Notify(std::string_view message);
    void Notify(std::string_view message, std::string_view para);
    void NotifyQualityChange(int level);
};

} // namespace core
