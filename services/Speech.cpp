/*
 * Keeps speech requests in memory, with one mutex over the texts and the cancel count, and cuts
 * language codes down to their first part.
 */
#include "services/Speech.h"

namespace services {

void MemorySpeech::Say(const std::string& text, const std::string& language, SpeechPriority priority) {
    std::lock_guard guard(lock_);
    said_.push_back({text, language, priority});
}

void MemorySpeech::Cancel() {
    std::lock_guard guard(lock_);
    ++cancels_;
}

std::vector<MemorySpeech::Utterance> MemorySpeech::Said() const {
    std::lock_guard guard(lock_);
    return said_;
}

void MemorySpeech::Clear() {
    std::lock_guard guard(lock_);
    said_.clear();
}

int MemorySpeech::Cancels() const {
    std::lock_guard guard(lock_);
    return cancels_;
}

std::string SpeechLanguage(const std::string& code) {
    const auto dash = code.find_first_of("-_");
    // A code without a separator stays whole: "vi" gives "vi", and an empty code stays empty.
    return dash == std::string::npos ? code : code.substr(0, dash);
}

} // namespace services
