#pragma once
// Scripted runs: one command a line, driven through the same UiDriver the
// tests use, in the window or headless.
//
//   click NAME           press the button on the object of that name, else the
//                        button that reads NAME; a field of that name takes
//                        the focus (and the keys)
//   type TEXT            type into the focused field, else the first one
//   clear [NAME]         empty that field (the focused or first one without a name)
//   scroll NAME 0.05     set a scroll view's position (1 top, 0 bottom)
//   key NAME             press a key: tab, shift+tab, return, space, escape, up, ...;
//                        a field with the keys takes characters, backspace,
//                        delete and ctrl+a as it does from the keyboard
//   wait 2.5             let that many simulated seconds of frames pass
//   screenshot out.png   save the frame being drawn (window only)
//   quit                 end the game
//
// Programs add their own commands (molarion adds `press FORMULA@STATE`).
// Blank lines and lines starting with # are skipped. One command runs per
// frame, so what a click opens has a frame to appear before the next line.
#include "engine/Engine.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The longest wait a script (or a step of the lab without a window) may ask
// for: a day of game time.
inline constexpr double kLongestWait = 86400;

// Whether a script may press this key: a printable character, a named key
// ("tab", "return", "escape", "space", the arrows, "backspace", "delete",
// "home", "end", "page up", "page down", "f1" to "f12"), or one of them with
// "ctrl+" or "shift+" before it.
bool KnownKey(std::string_view name);

// What a script asks of the program running it.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Saves the frame being drawn now; false and `error` when it cannot.
    virtual bool RequestScreenshot(const std::filesystem::path& path, std::string& error) = 0;
    // The name of the field that has the keyboard, or "" for none.
    virtual std::string FocusedField() const { return {}; }
};

struct ScriptLine {
    int number = 0;
    std::string command;
    std::string argument; // the rest of the line, trimmed
};

class Script {
public:
    // A command gets the argument and the engine; false with `error` stops the script.
    using Command = std::function<bool(const std::string& argument, std::string& error)>;

    static std::optional<Script> Load(const std::filesystem::path& path, std::string& error);
    static Script Parse(const std::string& text, std::string name = "script");

    void AddCommand(const std::string& name, Command command);
    bool Knows(const std::string& command) const;

    // Runs what is due this frame; call once a frame, in the input phase.
    void Advance(Engine& engine, ScriptHost& host);
    // Stops the script with a message naming the line that was running.
    void Fail(const std::string& message);

    bool Done() const { return failed_ || (next_ >= lines_.size() && waitUntil_ < 0); }
    bool Failed() const { return failed_; }
    bool QuitAsked() const { return quit_; }
    const std::string& Error() const { return error_; }
    const std::vector<ScriptLine>& Lines() const { return lines_; }

private:
    bool Run(const ScriptLine& line, Engine& engine, ScriptHost& host, std::string& error);

    std::string name_;
    std::vector<ScriptLine> lines_;
    std::map<std::string, Command> extra_;
    size_t next_ = 0;
    const ScriptLine* current_ = nullptr;
    bool checked_ = false, failed_ = false, quit_ = false;
    double waitUntil_ = -1;
    std::string error_;
};

// A script without a window: frames of 1/60 s on the headless runner until
// the script ends, fails or quits (or `maxFrames` pass). Screenshots fail.
// Returns the exit status: 0, or 2 when the script failed (message on stderr).
int RunScriptHeadless(Engine& engine, Script& script, long maxFrames = -1);

} // namespace engine
