/*
 * Turns message names from scene data into bus notifications; an unknown name, or no bus at that
 * moment, ends the call silently.
 */
#include "core/MediatorSender.h"

#include "core/Mediator.h"

namespace core {

void MediatorSender::Notify(std::string_view message) {
    if (auto m = ParseMediatorMessage(message))
        if (auto* bus = Mediator::Instance()) bus->Notify(*m);
}

// The text is copied into the value, so `para` need not outlive the call.
void MediatorSender::Notify(std::string_view message, std::string_view para) {
    if (auto m = ParseMediatorMessage(message))
        if (auto* bus = Mediator::Instance()) bus->Notify(*m, engine::Value(std::string(para)));
}

void MediatorSender::NotifyQualityChange(int level) {
    if (auto* bus = Mediator::Instance()) bus->Notify(MediatorMessage::QualityLevel, engine::Value(level));
}

} // namespace core
