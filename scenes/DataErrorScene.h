#pragma once
// What the window shows when the chemistry database cannot be loaded: the
// folder and the reason, and a control that ends the game. Without its
// tables the game has nothing to play.
#include <string>

namespace scenes {

inline constexpr const char* kDataErrorScene = "Data error";
inline constexpr const char* kDataErrorText = "Data error text";
inline constexpr const char* kDataErrorQuit = "Quit";

// Registers the scene with the message to show ("the database in X failed
// to load: reason").
void RegisterDataErrorScene(const std::string& message);

} // namespace scenes
