/*
 * Translates bus messages to their names and back through one table, so both directions stay in
 * step.
 */
#include "core/MediatorMessage.h"

#include <array>
#include <utility>

namespace core {

namespace {
// The size is fixed at 11: a new enum value needs a row here and a larger size, or it has no name
// and cannot be parsed.
constexpr std::array<std::pair<MediatorMessage, std::string_view>, 11> kNames{{
    {MediatorMessage::ShowQuestion, "ShowQuestion"},
    {MediatorMessage::ShowEquation, "ShowEquation"},
    {MediatorMessage::HideEquation, "HideEquation"},
    {MediatorMessage::AddHints, "AddHints"},
    {MediatorMessage::PassQuestion, "PassQuestion"},
    {MediatorMessage::PassedList, "PassedList"},
    {MediatorMessage::ShowHint, "ShowHint"},
    {MediatorMessage::HideHint, "HideHint"},
    {MediatorMessage::BackToMenu, "BackToMenu"},
    {MediatorMessage::QualityLevel, "QualityLevel"},
    {MediatorMessage::LogOut, "LogOut"},
}};

// Folds only A to Z, so the result does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
} // namespace

// Gives an empty view for a number without a row, such as 9.
std::string_view ToString(MediatorMessage message) {
    for (auto& [m, n] : kNames)
        if (m == message) return n;
    return {};
}

std::optional<MediatorMessage> ParseMediatorMessage(std::string_view name) {
    for (auto& [m, n] : kNames)
        if (EqualsIgnoringCase(n, name)) return m;
    return std::nullopt;
}

} // namespace core
