/*
 * Holds one set of display choices per engine, reached through Current(), which the getters and
 * setters share. ApplyStored and Store both go through the setters, so a text size from either is
 * snapped to an allowed one before use.
 */
#include "engine/Accessibility.h"

#include "engine/Engine.h"
#include "engine/SettingsStore.h"

#include <cstdlib>

namespace engine {

namespace {

struct Choices {
    int textSize = 100;
    bool strongFocus = false;
    bool reducedMotion = false;
};
Choices& Current() {
    static PerEngine<Choices> choices;
    return choices.Get();
}

// The smallest distance wins, so 112 gives 100 and 113 gives 125; values beyond either end land on
// that end.
int Nearest(int percent) {
    int best = Accessibility::kTextSizes[0];
    for (int size : Accessibility::kTextSizes)
        if (std::abs(size - percent) < std::abs(best - percent)) best = size;
    return best;
}

} // namespace

int Accessibility::TextSize() { return Current().textSize; }
void Accessibility::SetTextSize(int percent) { Current().textSize = Nearest(percent); }

int Accessibility::NextTextSize(int percent) {
    const int now = Nearest(percent);
    // Stops before the last entry so that the largest size falls through to the first: 130 snaps
    // to 125 and gives 150, but 150 gives 100.
    for (size_t i = 0; i + 1 < std::size(kTextSizes); ++i)
        if (kTextSizes[i] == now) return kTextSizes[i + 1];
    return kTextSizes[0];
}

bool Accessibility::StrongFocus() { return Current().strongFocus; }
void Accessibility::SetStrongFocus(bool on) { Current().strongFocus = on; }

bool Accessibility::ReducedMotion() { return Current().reducedMotion; }
void Accessibility::SetReducedMotion(bool on) { Current().reducedMotion = on; }

void Accessibility::ApplyStored(SettingsStore& settings) {
    SetTextSize(static_cast<int>(settings.GetInt(kTextSizeKey, 100)));
    SetStrongFocus(settings.GetInt(kStrongFocusKey, 0) != 0);
    SetReducedMotion(settings.GetInt(kReducedMotionKey, 0) != 0);
}

void Accessibility::Store(SettingsStore& settings, int textSize, bool strongFocus, bool reducedMotion) {
    SetTextSize(textSize);
    SetStrongFocus(strongFocus);
    SetReducedMotion(reducedMotion);
    // Reads the size back so that the snapped value is stored: 140 is written as 150.
    settings.SetInt(kTextSizeKey, TextSize());
    settings.SetInt(kStrongFocusKey, strongFocus ? 1 : 0);
    settings.SetInt(kReducedMotionKey, reducedMotion ? 1 : 0);
    settings.Flush();
}

} // namespace engine
