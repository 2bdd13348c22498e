#pragma once
// How the player wants the game drawn, for the run: the size of its text,
// a strong focus ring, and less motion. Drawing code reads them each frame;
// the game stores the choices in the settings store and applies them at
// start-up (ApplyStored).
namespace engine {

class SettingsStore;

class Accessibility {
public:
    // Settings-store keys: the text size in percent (100, 125 or 150), and
    // 1 or 0 for the strong focus ring and for reduced motion.
    static constexpr const char* kTextSizeKey = "text_size";
    static constexpr const char* kStrongFocusKey = "focus_strong";
    static constexpr const char* kReducedMotionKey = "reduced_motion";
    static constexpr int kTextSizes[] = {100, 125, 150};

    // The text size in percent, one of kTextSizes (100 unless set; another
    // value becomes the nearest of them).
    static int TextSize();
    static void SetTextSize(int percent);
    // Factor on every label's size.
    static float TextScale() { return static_cast<float>(TextSize()) / 100.0f; }
    // The next size after this one, round again after the largest.
    static int NextTextSize(int percent);

    // A thick ring of two colours, dark outside and bright inside, that
    // reads on every button colour.
    static bool StrongFocus();
    static void SetStrongFocus(bool on);

    // No full-screen flash; fewer and slower particles.
    static bool ReducedMotion();
    static void SetReducedMotion(bool on);

    // Reads the three choices from the store into the run.
    static void ApplyStored(SettingsStore& settings);
    // Sets them and writes them to the store at once.
    static void Store(SettingsStore& settings, int textSize, bool strongFocus, bool reducedMotion);
};

} // namespace engine
