/*
 * Flips a flag, seeded from the hierarchy at Start, onto its owner.
 */
#include "ui/ToggleVisible.h"

namespace ui {

void ToggleVisible::Start() { isVisible = Owner().ActiveInHierarchy(); }

void ToggleVisible::Toggle() {
    isVisible = !isVisible;
    Owner().SetActive(isVisible);
}

} // namespace ui
