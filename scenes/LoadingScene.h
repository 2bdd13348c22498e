#pragma once
// "Loading Scene": the way into the game. Sign-in, registration, the wait
// while the account answers, the choice of the lab or the quiz, the
// settings, and the message box, over the lab's room.
namespace scenes {

// Names of the controls scripts and tests reach (their labels read the same
// unless noted).
inline constexpr const char* kEmailField = "Email";
inline constexpr const char* kPasswordField = "Password";
inline constexpr const char* kRegisterEmailField = "Register email";
inline constexpr const char* kRegisterPasswordField = "Register password";
inline constexpr const char* kGuestEmailField = "Guest email";
inline constexpr const char* kGuestPasswordField = "Guest password";
inline constexpr const char* kSignInButton = "Sign in";
inline constexpr const char* kOpenRegisterButton = "Register";
inline constexpr const char* kGoogleButton = "Google";
inline constexpr const char* kGuestButton = "Play without an account";
inline constexpr const char* kCreateAccountButton = "Create account";
inline constexpr const char* kBackToSignInButton = "Back to sign in"; // reads "Back"
inline constexpr const char* kLabButton = "Lab";
inline constexpr const char* kQuizButton = "Quiz";
inline constexpr const char* kSettingsButton = "Settings";
inline constexpr const char* kSignOutButton = "Sign out";
inline constexpr const char* kQuitButton = "Quit";
inline constexpr const char* kLowerQualityButton = "Lower quality";   // reads "-"
inline constexpr const char* kHigherQualityButton = "Higher quality"; // reads "+"
inline constexpr const char* kRegisterGuestButton = "Register address";
inline constexpr const char* kBackToMenuButton = "Back to menu";      // reads "Back"
// The settings' text size, focus ring and motion buttons.
inline constexpr const char* kTextSizeButton = "Text size";
inline constexpr const char* kFocusRingButton = "Focus ring";
inline constexpr const char* kMotionButton = "Motion";
inline constexpr const char* kCloseMessageButton = "OK";
// The message box's choices instead of OK ("Try again", "Sign out", ...).
inline constexpr const char* kMessageChoiceButtons[2] = {"Message choice 1", "Message choice 2"};

// Panels, by object name.
inline constexpr const char* kSignInPanel = "Sign-in panel";
inline constexpr const char* kRegisterPanel = "Registration panel";
inline constexpr const char* kProgressText = "Progress text";
inline constexpr const char* kProgressEffect = "Progress flask";
inline constexpr const char* kSceneSelectionPanel = "Scene selection";
inline constexpr const char* kSettingsPanel = "Settings panel";
inline constexpr const char* kMessageBox = "Message box";
inline constexpr const char* kQualityLabel = "Quality level";
inline constexpr const char* kPlayerName = "Player name";
inline constexpr const char* kServerName = "Progress kept on"; // on the settings
inline constexpr const char* kPlayerLabel = "Playing as"; // on the choice of mode
// The class row of the settings, for a signed-in player on a school's server.
inline constexpr const char* kClassName = "Class name";
inline constexpr const char* kClassCodeField = "Class code";
inline constexpr const char* kJoinClassButton = "Join class";
inline constexpr const char* kLeaveClassButton = "Leave class";

// Registers the builder of "Loading Scene".
void RegisterLoadingScene();

} // namespace scenes
