/*
 * Speaks through one libspeechd connection, opened by the first text that is not empty. Say goes
 * through Open, which reuses a live connection, gives up at once after a failed try, or connects.
 * A refused text drops the connection, so the next one opens another. No lock guards this state,
 * so calls must not overlap.
 */
#include "services/Speech.h"

#include "engine/Log.h"

#include <libspeechd.h>

#include <cstdlib>

namespace services {

struct SpeechDispatcher::Connection {
    SPDConnection* spd = nullptr;
    ~Connection() {
        if (spd) spd_close(spd);
    }
};

std::shared_ptr<SpeechOutput> OpenSpeechOutput() { return std::make_shared<SpeechDispatcher>(); }

SpeechDispatcher::SpeechDispatcher(std::string clientName) : client_(std::move(clientName)) {}

SpeechDispatcher::~SpeechDispatcher() = default;

bool SpeechDispatcher::Connected() const { return connection_ && connection_->spd; }

// The voice is forgotten with the connection: a new one knows nothing of the language set before,
// so the next Say must set it again.
void SpeechDispatcher::Reconnect() {
    connection_.reset();
    language_.clear();
    failed_ = false;
}

bool SpeechDispatcher::Open() {
    if (Connected()) return true;
    // Without this, each text after a failure would try to connect and log the warning again.
    if (failed_) return false;
    char* error = nullptr;
    // A null address is libspeechd's own choice: SPEECHD_ADDRESS, else the
    // user's socket, starting the server when it is not running.
    SPDConnection* spd = spd_open2(client_.c_str(), "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (!spd) {
        failed_ = true;
        engine::Log::Warning(std::string("speech-dispatcher cannot be reached: ") +
                             (error ? error : "no reason given") + "; nothing will be spoken");
        std::free(error);
        return false;
    }
    std::free(error);
    connection_ = std::make_unique<Connection>();
    connection_->spd = spd;
    engine::Log::Info("speaking through speech-dispatcher");
    return true;
}

void SpeechDispatcher::Say(const std::string& text, const std::string& language, SpeechPriority priority) {
    if (text.empty() || !Open()) return;
    SPDConnection* spd = connection_->spd;
    const std::string voice = SpeechLanguage(language);
    if (!voice.empty() && voice != language_) {
        // language_ changes only on success, so a language that was refused is tried again at the
        // next text; this text is sent all the same.
        if (spd_set_language(spd, voice.c_str()) == 0)
            language_ = voice;
        else
            engine::Log::Warning("speech-dispatcher has no voice for '" + voice + "'");
    }
    // Text is cut off by the next text or message; a message waits for the
    // one before it.
    if (spd_say(spd, priority == SpeechPriority::Interrupt ? SPD_TEXT : SPD_MESSAGE, text.c_str()) < 0) {
        engine::Log::Warning("speech-dispatcher refused a text; connecting again at the next one");
        Reconnect();
    }
}

void SpeechDispatcher::Cancel() {
    if (Connected()) spd_cancel(connection_->spd);
}

} // namespace services
