/*
 * Turns argv into an ordered list of options and words, checked against the options a program
 * declares, and builds the help text from that same declaration. ParseCommandLine makes one pass
 * and stops at the first help or version request or usage error, returning nothing but a status.
 * On success the caller queries the resulting CommandLine, whose lookups scan the list in order
 * and tell words from options by the empty option name.
 */
#include "engine/CommandLine.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace engine {

namespace {

const CommandLineOption kHelp{"--help", "", "print this help and exit"};
const CommandLineOption kVersion{"--version", "", "print the version and exit"};

// The first line gets no padding because the caller has already written up to the column; later
// ones start with `column` spaces. A newline at the end of the text is dropped.
std::string Indented(const std::string& text, size_t column) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!first) out += "\n" + std::string(column, ' ');
        out += line;
        first = false;
    }
    return out;
}

} // namespace

const CommandLineOption* CommandLineProgram::Find(const std::string& option) const {
    for (const auto& o : options)
        if (o.name == option) return &o;
    return nullptr;
}

std::string CommandLineProgram::Help() const {
    std::string text;
    for (size_t i = 0; i < usage.size(); ++i) text += (i == 0 ? "Usage: " : "       ") + name + " " + usage[i] + "\n";
    if (!summary.empty()) text += "\n" + summary + "\n";
    std::vector<const CommandLineOption*> all;
    for (const auto& o : options) all.push_back(&o);
    all.push_back(&kHelp);
    all.push_back(&kVersion);
    size_t width = 0;
    // The extra 1 is the space between name and value: "--listen HOST:PORT" counts 8 + 1 + 9 = 18,
    // which puts the help text at column 22 if it is the widest.
    for (const auto* o : all) width = std::max(width, o->name.size() + (o->value.empty() ? 0 : o->value.size() + 1));
    const size_t column = 2 + width + 2;
    text += "\nOptions:\n";
    for (const auto* o : all) {
        std::string head = o->name + (o->value.empty() ? "" : " " + o->value);
        // The padding count cannot go below zero, since `width` covers every head; the widest
        // still gets two spaces.
        text += "  " + head + std::string(column - 2 - head.size(), ' ') + Indented(o->help, column) + "\n";
    }
    if (!details.empty()) text += "\n" + details + "\n";
    if (!statuses.empty()) {
        text += "\nExit status:\n";
        for (const auto& [code, meaning] : statuses) text += "  " + std::to_string(code) + "  " + meaning + "\n";
    }
    return text;
}

bool CommandLine::Has(const std::string& option) const {
    return std::any_of(arguments.begin(), arguments.end(), [&](const auto& a) { return a.option == option; });
}

// A flag that was given yields an empty string, not nullopt, so presence and an empty value stay
// distinct from absence.
std::optional<std::string> CommandLine::Value(const std::string& option) const {
    std::optional<std::string> last;
    for (const auto& a : arguments)
        if (a.option == option) last = a.value;
    return last;
}

std::vector<std::string> CommandLine::Values(const std::string& option) const {
    std::vector<std::string> values;
    for (const auto& a : arguments)
        if (a.option == option) values.push_back(a.value);
    return values;
}

std::vector<std::string> CommandLine::Words() const {
    std::vector<std::string> words;
    for (const auto& a : arguments)
        if (a.option.empty()) words.push_back(a.value);
    return words;
}

std::vector<std::string> CommandLine::Flattened() const {
    std::vector<std::string> out;
    for (const auto& a : arguments) {
        if (!a.option.empty()) out.push_back(a.option);
        // Tests hasValue rather than the text, so an option given an empty value still yields two
        // entries and keeps its place when parsed again.
        if (a.option.empty() || a.hasValue) out.push_back(a.value);
    }
    return out;
}

int UsageError(const CommandLineProgram& program, const std::string& message, std::ostream& err) {
    err << program.name << ": " << message << "\n"
        << "Try '" << program.name << " --help' for more information.\n";
    return kUsageError;
}

int UsageError(const CommandLineProgram& program, const std::string& message) {
    return UsageError(program, message, std::cerr);
}

// Sets `status` on every path. Arguments are judged strictly left to right, so an unknown option
// before --help is an error, while one after it is never reached.
std::optional<CommandLine> ParseCommandLine(const CommandLineProgram& program, int argc, const char* const* argv,
                                            int& status, std::ostream& out, std::ostream& err) {
    CommandLine line;
    bool wordsOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (!wordsOnly && arg == "--") { // what follows are words, even with a leading dash
            wordsOnly = true;
            continue;
        }
        // An empty argument and a lone "-" are too short to be options and count as words.
        if (wordsOnly || arg.size() < 2 || arg[0] != '-') {
            line.arguments.push_back({"", arg, false});
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            out << program.Help();
            status = 0;
            return std::nullopt;
        }
        if (arg == "--version") {
            out << program.name << " " << program.version << "\n";
            status = 0;
            return std::nullopt;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Splits at the first '=' only: "--define=a=b" gives the name "--define" and the value
        // "a=b". "--define=" gives an empty value, which still counts as given.
        if (auto eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const CommandLineOption* option = program.Find(name);
        if (!option) {
            status = UsageError(program, "unknown option '" + name + "'", err);
            return std::nullopt;
        }
        if (option->value.empty()) {
            if (value) {
                status = UsageError(program, name + " takes no value", err);
                return std::nullopt;
            }
            line.arguments.push_back({name, "", false});
            continue;
        }
        if (!value) {
            if (i + 1 >= argc || !argv[i + 1]) {
                status = UsageError(program, name + " needs " + option->value, err);
                return std::nullopt;
            }
            // Takes the next argument whatever it looks like, even one with a leading dash, and
            // moves past it so that it isn't read again as an option or word.
            value = argv[++i];
        }
        line.arguments.push_back({name, *value, true});
    }
    status = 0;
    return line;
}

std::optional<CommandLine> ParseCommandLine(const CommandLineProgram& program, int argc, const char* const* argv,
                                            int& status) {
    return ParseCommandLine(program, argc, argv, status, std::cout, std::cerr);
}

} // namespace engine
