// The browser's voice: the page's speech synthesis (the Web Speech API),
// in the language the game asks for. A browser without it stays silent.
#include "services/Speech.h"

#include <emscripten.h>

namespace services {

namespace {

// clang-format off
EM_JS(void, BrowserSay, (const char* text, const char* language, int interrupt), {
    if (typeof speechSynthesis === "undefined" || typeof SpeechSynthesisUtterance === "undefined") return;
    if (interrupt) speechSynthesis.cancel();
    var utterance = new SpeechSynthesisUtterance(UTF8ToString(text));
    utterance.lang = UTF8ToString(language);
    speechSynthesis.speak(utterance);
});

EM_JS(void, BrowserStopSpeaking, (), {
    if (typeof speechSynthesis !== "undefined") speechSynthesis.cancel();
});
// clang-format on

class BrowserSpeech : public SpeechOutput {
public:
    void Say(const std::string& text, const std::string& language, SpeechPriority priority) override {
        BrowserSay(text.c_str(), language.c_str(), priority == SpeechPriority::Interrupt ? 1 : 0);
    }
    void Cancel() override { BrowserStopSpeaking(); }
};

} // namespace

std::shared_ptr<SpeechOutput> OpenSpeechOutput() { return std::make_shared<BrowserSpeech>(); }

} // namespace services
