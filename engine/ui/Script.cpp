/*
 * Turns a text of commands into ScriptLines and plays them against the engine, one per frame.
 * Parse only splits the lines; the first Advance checks every command name, and later calls each
 * finish a wait or run the next line through Run. Run tries the built-in commands in turn and then
 * those added by the program, and a false result goes to Fail, which ends the script.
 * RunScriptHeadless drives the same Advance from the engine's input event, with a host that
 * refuses screenshots.
 */
#include "engine/ui/Script.h"

#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Strings.h"
#include "engine/ui/Widgets.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

// Peels one modifier at a time and judges the rest by the same rules, so "ctrl+shift+a" comes down
// to "a". A bare "ctrl+" has nothing left to peel and is refused.
bool KnownKey(std::string_view name) {
    for (std::string_view prefix : {"ctrl+", "shift+"})
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix)
            return KnownKey(name.substr(prefix.size()));
    // Space is outside this range and must be given by its name; bytes of non-ASCII characters are
    // refused too.
    if (name.size() == 1) return name[0] > ' ' && name[0] < 127;
    static const char* const kNamed[] = {"tab",   "return",    "escape", "space", "up",  "down",    "left",
                                         "right", "backspace", "delete", "home",  "end", "page up", "page down"};
    for (const char* known : kNamed)
        if (name == known) return true;
    // A lone "f" was already accepted as a character. "f12" is read as 1 * 10 + 2 = 12 and passes,
    // while "f13" does not.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 12;
    }
    return false;
}

namespace {

// "Open menu" and Open menu name the same object.
std::string Unquote(const std::string& s) {
    // The length test stops a single quote mark from serving as both ends, where size() - 2 would
    // wrap round.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// Leaves `out` alone on failure. Infinities and NaN are refused; a NaN would slip past range
// checks such as `seconds < 0`, since every ordered comparison with it is false.
bool ParseNumber(const std::string& text, double& out) {
    const auto value = ParseDouble(text);
    if (!value || !std::isfinite(*value)) return false;
    out = *value;
    return true;
}

// Each name here needs its branch in Run. Those branches are tried before the added commands, so
// an added command with one of these names is never reached.
const char* const kBuiltIn[] = {"click", "type", "clear", "scroll", "key", "wait", "screenshot", "quit"};

// Keeps the base FocusedField, which returns "", so without a window the focused field is found
// through the driver.
class HeadlessHost : public ScriptHost {
public:
    bool RequestScreenshot(const std::filesystem::path& path, std::string& error) override {
        error = "cannot take screenshot " + path.string() + ": running --headless, there is no window";
        return false;
    }
};

// The field the keys go to: the one the window gave the keyboard, else the
// one a canvas's focus is on (without a window), while it takes input.
ui::TextField* KeyedField(Engine& engine, ScriptHost& host, ui::UiDriver& driver) {
    // A named field that is not interactable is passed over, and the driver's focused field is
    // tried instead.
    const std::string name = host.FocusedField();
    if (!name.empty())
        for (auto* f : engine.FindObjectsOfType<ui::TextField>())
            if (f->Owner().Name() == name && f->Interactable()) return f;
    ui::TextField* focused = driver.FocusedField();
    return focused && focused->Interactable() ? focused : nullptr;
}

} // namespace

std::optional<Script> Script::Load(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read script " + path.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path.filename().string());
}

// Does not fail on bad commands; they are reported by the first Advance.
Script Script::Parse(const std::string& text, std::string name) {
    Script s;
    s.name_ = std::move(name);
    std::istringstream in(text);
    std::string raw;
    // Blank and comment lines are counted too, so the number matches the line in the script's
    // text.
    for (int number = 1; std::getline(in, raw); ++number) {
        std::string line(engine::Trim(raw));
        // Only a # at the start makes a comment; one later in a line belongs to the argument.
        if (line.empty() || line[0] == '#') continue;
        size_t cut = line.find_first_of(" \t");
        // "wait 2.5" is cut at 4 into "wait" and "2.5"; without a blank the whole line is the
        // command.
        ScriptLine l{number, line.substr(0, cut),
                     cut == std::string::npos ? "" : std::string(engine::Trim(line.substr(cut)))};
        s.lines_.push_back(std::move(l));
    }
    return s;
}

// A second command of the same name replaces the first. Add commands before the first Advance,
// which checks the names once and fails on one it does not know.
void Script::AddCommand(const std::string& name, Command command) { extra_[name] = std::move(command); }

bool Script::Knows(const std::string& command) const {
    for (auto* b : kBuiltIn)
        if (command == b) return true;
    return extra_.count(command) > 0;
}

void Script::Fail(const std::string& message) {
    if (failed_) return;
    failed_ = true;
    error_ = current_ ? name_ + " line " + std::to_string(current_->number) + " (" + current_->command +
                            (current_->argument.empty() ? "" : " " + current_->argument) + "): " + message
                      : name_ + ": " + message;
}

void Script::Advance(Engine& engine, ScriptHost& host) {
    if (!checked_) {
        // Every command is known before the first one runs, so a typo at the
        // end does not cost a whole run.
        checked_ = true;
        for (auto& l : lines_)
            if (!Knows(l.command)) {
                current_ = &l;
                Fail("unknown command '" + l.command + "'");
                return;
            }
        // The scene's components start later in this frame and would undo
        // what a first click set up; the script acts from the next frame.
        return;
    }
    // The small tolerance absorbs rounding in the summed frame times, which could otherwise cost
    // one more frame. Once the wait is over, the next command runs in this same call.
    if (waitUntil_ >= 0) {
        if (engine.Time() + 1e-9 < waitUntil_) return;
        waitUntil_ = -1;
    }
    if (Done() || quit_) return;
    // next_ moves on before the command runs; current_ stays on this line so that Fail can name
    // it.
    current_ = &lines_[next_++];
    std::string error;
    if (!Run(*current_, engine, host, error)) Fail(error);
}

bool Script::Run(const ScriptLine& line, Engine& engine, ScriptHost& host, std::string& error) {
    ui::UiDriver driver(engine);
    const std::string& arg = line.argument;
    if (line.command == "click") {
        if (!driver.Click(Unquote(arg))) {
            error = "no button named '" + Unquote(arg) + "' takes a click";
            return false;
        }
        return true;
    }
    if (line.command == "type") {
        // The window's focused field is handed over by name, which is empty when the host reports
        // none.
        if (!driver.Type(host.FocusedField(), Unquote(arg))) {
            error = "no text field to type into";
            return false;
        }
        return true;
    }
    if (line.command == "clear") {
        // `type` appends, as keys do; a new search starts from an empty field.
        std::string name = arg.empty() ? host.FocusedField() : Unquote(arg);
        ui::TextField* field = nullptr;
        for (auto* f : engine.FindObjectsOfType<ui::TextField>())
            if (name.empty() || f->Owner().Name() == name) {
                field = f;
                break;
            }
        if (!field) {
            error = name.empty() ? "no text field to clear" : "no text field named '" + name + "'";
            return false;
        }
        field->SetText("");
        field->MoveTextEnd();
        return true;
    }
    if (line.command == "scroll") {
        // Cuts at the last blank so that names may contain spaces: "Side panel 0.05" gives the
        // name "Side panel" and 0.05.
        size_t cut = arg.find_last_of(" \t");
        double position = 0;
        if (cut == std::string::npos || !ParseNumber(arg.substr(cut + 1), position)) {
            error = "expected: scroll NAME POSITION";
            return false;
        }
        std::string name = Unquote(std::string(engine::Trim(arg.substr(0, cut))));
        if (!driver.Scroll(name, static_cast<float>(position))) {
            error = "no scroll view named '" + name + "'";
            return false;
        }
        return true;
    }
    if (line.command == "key") {
        // As the keyboard would: "tab", "shift+tab", "return", "space", "down".
        std::string name = Unquote(arg);
        // Makes "Tab" and "tab" the same key. The cast matters because tolower is undefined for
        // negative char values.
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.empty()) {
            error = "expected: key NAME";
            return false;
        }
        if (!KnownKey(name)) {
            error = "unknown key '" + name + "'";
            return false;
        }
        // A field with the keys takes its editing keys and the characters,
        // as it does from the keyboard; the rest are the game's.
        if (ui::TextField* field = KeyedField(engine, host, driver)) {
            // Editing keys come first, then single characters and space. Whatever the field does
            // not take, such as "tab" if EditKey refuses it, goes on to the game.
            if (field->EditKey(name)) return true;
            if (name.size() == 1 || name == "space") {
                field->Type(name == "space" ? " " : name);
                return true;
            }
        }
        engine.PressKey(name);
        return true;
    }
    if (line.command == "wait") {
        double seconds = 0;
        if (!ParseNumber(arg, seconds) || seconds < 0) {
            error = "expected: wait SECONDS";
            return false;
        }
        if (seconds > kLongestWait) {
            error = "a wait of at most " + std::to_string(static_cast<int>(kLongestWait)) + " seconds";
            return false;
        }
        // Stored as a point in time: "wait 2.5" at 10 s holds the script until 12.5 s. Even a wait
        // of 0 puts the next command off to a later Advance.
        waitUntil_ = engine.Time() + seconds;
        return true;
    }
    if (line.command == "screenshot") {
        if (arg.empty()) {
            error = "expected: screenshot FILE.png";
            return false;
        }
        return host.RequestScreenshot(Unquote(arg), error);
    }
    if (line.command == "quit") {
        Log::Info("The script asks to quit");
        quit_ = true;
        engine.Quit();
        return true;
    }
    auto it = extra_.find(line.command);
    if (it == extra_.end()) {
        error = "unknown command '" + line.command + "'";
        return false;
    }
    return it->second(arg, error);
}

// Reaching maxFrames is not a failure and returns 0; a negative limit means none.
int RunScriptHeadless(Engine& engine, Script& script, long maxFrames) {
    HeadlessHost host;
    HeadlessRunner runner(engine);
    int id = engine.OnInput.Subscribe([&] { script.Advance(engine, host); });
    for (long frame = 0; !script.Done() && !script.QuitAsked() && !engine.IsQuitting(); ++frame) {
        if (maxFrames >= 0 && frame >= maxFrames) break;
        runner.Frame();
    }
    // The handler refers to the local host, so it must be gone before this function returns.
    engine.OnInput.Unsubscribe(id);
    if (script.Failed()) {
        std::fprintf(stderr, "molarion: %s\n", script.Error().c_str());
        return 2;
    }
    return 0;
}

} // namespace engine
