#pragma once
// A speech-dispatcher of the test's own, in a scratch folder, whose one
// output module writes each text it is asked to say into a file instead of
// a sound card; the test reads the file back. The server speaks on a socket
// in the folder (SPEECHD_ADDRESS is set for the test's scope) and quits
// with the capture, or 30 s after its last client if the test dies.
#include "support/EnvVar.h"
#include "support/Files.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace support {

inline bool SpeechDispatcherInstalled() { return std::system("command -v speech-dispatcher >/dev/null 2>&1") == 0; }

class SpeechCapture {
public:
    SpeechCapture() {
        const auto root = dir_.Path();
        const std::string said = (root / "said.txt").string();
        socket_ = (root / "speechd.sock").string();
        WriteAll(root / "conf" / "speechd.conf", "CommunicationMethod \"unix_socket\"\n"
                                                 "SocketPath \"" + socket_ + "\"\n"
                                                 "AudioOutputMethod \"libao\"\n"
                                                 "AddModule \"capture\" \"sd_generic\" \"capture.conf\"\n"
                                                 "DefaultModule capture\n"
                                                 "LogDir \"" + root.string() + "\"\n");
        // One line per text (speech-dispatcher hands the module a text in
        // sentences; a sentence after the first starts with its space).
        WriteAll(root / "conf" / "modules" / "capture.conf",
                 "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " + said + "\"\n"
                 "GenericCmdDependency \"printf\"\n"
                 "AddVoice \"en\" \"MALE1\" \"en\"\n"
                 "AddVoice \"vi\" \"MALE1\" \"vi\"\n"
                 "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
                 "GenericLanguage \"vi\" \"vi\" \"utf-8\"\n");
        // libao wants a device even though nothing is played.
        WriteAll(root / "home" / ".libao", "default_driver=null\n");
        said_ = said;
        const std::string home = (root / "home").string(), conf = (root / "conf").string();
        pid_ = fork();
        if (pid_ == 0) {
            setenv("HOME", home.c_str(), 1);
            execlp("speech-dispatcher", "speech-dispatcher", "-C", conf.c_str(), "-S", socket_.c_str(), "-t", "30",
                   "-s", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !std::filesystem::exists(socket_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        address_ = std::make_unique<EnvVar>("SPEECHD_ADDRESS", "unix_socket:" + socket_);
    }
    ~SpeechCapture() {
        address_.reset();
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    SpeechCapture(const SpeechCapture&) = delete;
    SpeechCapture& operator=(const SpeechCapture&) = delete;

    bool Running() const { return pid_ > 0 && std::filesystem::exists(socket_); }
    const std::filesystem::path& Folder() const { return dir_.Path(); }

    // Every text said so far, a text's later sentences joined to its first.
    std::vector<std::string> Said() const {
        std::vector<std::string> out;
        const std::string all = ReadAll(said_);
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(start, end - start);
            if (!line.empty() && line[0] == ' ' && !out.empty()) out.back() += line;
            else if (!line.empty()) out.push_back(line);
            start = end + 1;
        }
        return out;
    }
    // Waits until `count` texts have been said (a bound against a hang, not
    // a measure: the server writes within milliseconds), then a moment for
    // the rest of the last one.
    std::vector<std::string> WaitFor(size_t count) const {
        for (int i = 0; i < 400 && Said().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return Said();
    }

private:
    TempFolder dir_{"molarion-speech"};
    std::string socket_;
    std::filesystem::path said_;
    pid_t pid_ = -1;
    std::unique_ptr<EnvVar> address_;
};

} // namespace support
