/*
 * Keeps one callback for the whole process and asks it afresh on each lookup; the answer is null
 * while no source is set.
 */
#include "core/OpenedSubstances.h"

#include <utility>

namespace core {

namespace {
std::function<IOpenedSubstances*()>& Source() {
    static std::function<IOpenedSubstances*()> source;
    return source;
}
} // namespace

void SetOpenedSubstancesSource(std::function<IOpenedSubstances*()> source) { Source() = std::move(source); }

IOpenedSubstances* OpenedSubstances() {
    auto& source = Source();
    return source ? source() : nullptr;
}

} // namespace core
