#pragma once
// Spoken description: what the game asks to be said aloud, and where it goes.
// The speech-dispatcher backend speaks through the service the desktop's
// screen readers use; the in-memory one keeps what it was asked to say, for
// runs without a desktop. Neither knows what the texts mean.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace services {

// How a text stands against what is being said: a focus change cuts off the
// one before it (a player tabbing on does not wait for every label), an
// event waits its turn.
enum class SpeechPriority { Interrupt, Queue };

class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    // `language` is a code of the game ("en-US", "vi-VN"); the voice follows it.
    virtual void Say(const std::string& text, const std::string& language, SpeechPriority priority) = 0;
    // Stops what is being said and what waits.
    virtual void Cancel() = 0;
};

class MemorySpeech : public SpeechOutput {
public:
    struct Utterance {
        std::string text, language;
        SpeechPriority priority;
    };
    void Say(const std::string& text, const std::string& language, SpeechPriority priority) override;
    void Cancel() override;
    std::vector<Utterance> Said() const;
    void Clear();
    int Cancels() const;

private:
    mutable std::mutex lock_;
    std::vector<Utterance> said_;
    int cancels_ = 0;
};

// The game's voice on this platform: speech-dispatcher on the desktop, the
// browser's own speech synthesis in a page.
std::shared_ptr<SpeechOutput> OpenSpeechOutput();

// The language part of a game code as speech-dispatcher names voices:
// "en-US" gives "en", "vi-VN" gives "vi".
std::string SpeechLanguage(const std::string& code);

// A connection to speech-dispatcher, opened at the first text (so a game
// that never speaks never connects). The address is libspeechd's: the
// SPEECHD_ADDRESS variable, else the user's own socket, and the server is
// started when none answers. When it cannot be reached, the log says why
// once and texts are dropped until `Reconnect`.
class SpeechDispatcher : public SpeechOutput {
public:
    explicit SpeechDispatcher(std::string clientName = "molarion");
    ~SpeechDispatcher() override;
    SpeechDispatcher(const SpeechDispatcher&) = delete;
    SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

    void Say(const std::string& text, const std::string& language, SpeechPriority priority) override;
    void Cancel() override;
    // Tries the connection again at the next text.
    void Reconnect();
    bool Connected() const;

private:
    bool Open();
    struct Connection;
    std::string client_;
    std::unique_ptr<Connection> connection_;
    std::string language_; // the voice's language last set
    bool failed_ = false;
};

} // namespace services
