#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

// Stored as its number; 9 to 13 are unused.
enum class MediatorMessage : int32_t {
    ShowQuestion = 0,
    ShowEquation = 1,
    HideEquation = 2,
    AddHints = 3,
    PassQuestion = 4,
    PassedList = 5,
    ShowHint = 6,
    HideHint = 7,
    BackToMenu = 8,
    QualityLevel = 14,
    LogOut = 15,
};

std::string_view ToString(MediatorMessage message);
// The value named `name`, letter case ignored; none for an unknown name.
std::optional<MediatorMessage> ParseMediatorMessage(std::string_view name);

} // namespace core
