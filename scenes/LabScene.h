#pragma once
// "LabScene": the bench, a camera looking at it, and the lab's controls
// (burner, empty the vessel, the substance menu and the equation panel).
namespace scenes {

inline constexpr const char* kLabScene = "LabScene";
inline constexpr const char* kBurnerButtonName = "Burner";
inline constexpr const char* kEmptyButtonName = "Empty vessel";
inline constexpr const char* kBackToMenuName = "Back to the menu";

// Registers the scene builder (once per process is enough; later calls replace it).
void RegisterLabScene();

} // namespace scenes
