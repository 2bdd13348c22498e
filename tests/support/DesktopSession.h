#pragma once
// A private desktop for the notification tests: a D-Bus session of its own
// with dunst (a real notification server) on a virtual X display (Xvfb). A test
// re-runs its own program inside it for one test (the child) and reads what
// the server showed.
#include "support/Files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

inline bool OnPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Everything the private desktop needs; a test skips without it.
inline bool DesktopSessionAvailable() {
    return OnPath("dbus-run-session") && OnPath("Xvfb") && OnPath("dunst") && OnPath("dunstctl") &&
           OnPath("dbus-send");
}

inline constexpr const char* kDesktopChildVariable = "MOLARION_DESKTOP_CHILD";

inline bool InDesktopChild() { return std::getenv(kDesktopChildVariable) != nullptr; }

inline std::string SelfPath() {
    std::array<char, 4096> self{};
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    return n > 0 ? std::string(self.data(), static_cast<size_t>(n)) : std::string{};
}

// Runs this test program for `test` (a full gtest name) inside the private
// desktop; the child sees kDesktopChildVariable. Returns the child's exit
// status; `output` gets everything it and the server wrote.
inline int RunTestInDesktopSession(const std::string& test, const std::filesystem::path& dir, std::string& output) {
    std::filesystem::path script = dir / "desktop.sh", log = dir / "desktop.log";
    std::filesystem::create_directories(dir / "config");
    // dunst reads no user configuration; the child starts once the server
    // owns the notification name.
    // Xvfb picks a free display itself (-displayfd), so tests that start one
    // at the same time never share it. dunst reads no user configuration; the
    // child starts once the server owns the notification name.
    WriteAll(script, "set -u\n"
                     "export XDG_CONFIG_HOME='" + (dir / "config").string() + "'\n"
                     "display='" + (dir / "display").string() + "'\n"
                     "Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>\"$display\" 2>/dev/null &\n"
                     "xserver=$!\n"
                     "trap 'kill $server $xserver 2>/dev/null' EXIT\n"
                     "server=\n"
                     "for i in $(seq 100); do [ -s \"$display\" ] && break; sleep 0.1; done\n"
                     "export DISPLAY=:$(cat \"$display\")\n"
                     "dunst &\n"
                     "server=$!\n"
                     "for i in $(seq 100); do\n"
                     "  dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                     "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null "
                     "| grep -q true && break\n"
                     "  sleep 0.1\n"
                     "done\n" +
                         std::string(kDesktopChildVariable) + "=1 \"$1\" --gtest_filter=\"$2\"\n");
    std::string command = "dbus-run-session -- sh '" + script.string() + "' '" + SelfPath() + "' '" + test +
                          "' > '" + log.string() + "' 2>&1";
    int status = std::system(command.c_str());
    output = ReadAll(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline constexpr const char* kDesktopMissing = "dbus-run-session, Xvfb or dunst is not installed (scripts/setup)";

// Runs the current test again inside the private desktop; it must pass there.
inline ::testing::AssertionResult PassesInDesktopSession(const std::filesystem::path& dir) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string output;
    int status = RunTestInDesktopSession(std::string(test->test_suite_name()) + "." + test->name(), dir, output);
    if (status == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "in the desktop session (status " << status << "):\n" << output;
}

// Inside the desktop: the summaries and bodies the server has shown so far,
// as dbus-send prints them (every notification is closed into the history
// first, which is what the server lets one read back).
inline std::string ShownNotifications() {
    if (std::system("dunstctl close-all") != 0) return {};
    std::string text;
    FILE* pipe = popen("dbus-send --session --print-reply --dest=org.freedesktop.Notifications "
                       "/org/freedesktop/Notifications org.dunstproject.cmd0.NotificationListHistory",
                       "r");
    if (!pipe) return {};
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    pclose(pipe);
    return text;
}

// The texts under `key` ("summary", "body", "appname") of each notification
// in ShownNotifications' text, in order.
inline std::vector<std::string> ShownValues(const std::string& text, const std::string& key) {
    std::vector<std::string> out;
    const std::string name = "string \"" + key + "\"";
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        size_t start = text.find("string \"", at + name.size());
        if (start == std::string::npos) break;
        start += 8;
        // The value runs to the last quote before the entry's closing bracket.
        size_t close = text.find(")", start);
        size_t end = text.rfind('"', close);
        if (close == std::string::npos || end == std::string::npos || end < start) break;
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

} // namespace support
