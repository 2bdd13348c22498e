#pragma once
// The command line every program of the game reads the same way: options
// as "--name", "--name VALUE" or "--name=VALUE", words in between kept in
// order with them; --help (or -h) prints the help on standard output and
// --version the version, both with exit status 0; an unknown option or a
// missing value is a usage error: a line on standard error, status 2. What
// the values mean stays each program's business.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct CommandLineOption {
    std::string name;  // "--listen"
    std::string value; // what it takes, "HOST:PORT"; empty for a flag
    std::string help;  // one or more lines
};

struct CommandLineProgram {
    std::string name;               // "molarion-cloud"
    std::string version;            // "0.1.0"
    std::vector<std::string> usage; // each after "Usage: NAME "
    std::string summary;            // what the program does, a paragraph
    std::vector<CommandLineOption> options;
    std::string details;                               // more text after the options
    std::vector<std::pair<int, std::string>> statuses; // its exit statuses

    // The help, as --help prints it: usage, summary, "Options:" (with
    // --help and --version), the details, "Exit status:".
    std::string Help() const;
    const CommandLineOption* Find(const std::string& name) const;
};

// One option or word, in the order given; `option` empty for a word.
struct CommandLineArgument {
    std::string option;
    std::string value;
    bool hasValue = false; // an option that takes one
};

struct CommandLine {
    std::vector<CommandLineArgument> arguments;

    bool Has(const std::string& option) const;
    // The last value given for the option.
    std::optional<std::string> Value(const std::string& option) const;
    std::vector<std::string> Values(const std::string& option) const;
    std::vector<std::string> Words() const;
    // Back to argument form ("--name", "VALUE", "WORD"), in order.
    std::vector<std::string> Flattened() const;
};

// The exit status of a usage error.
inline constexpr int kUsageError = 2;

// Reads argv[1..]. Nullopt when the program is to end now with `status`:
// 0 after --help or --version (written to `out`), kUsageError after a
// usage error (written to `err`).
std::optional<CommandLine> ParseCommandLine(const CommandLineProgram& program, int argc, const char* const* argv,
                                            int& status, std::ostream& out, std::ostream& err);
// The same on the process's standard output and error.
std::optional<CommandLine> ParseCommandLine(const CommandLineProgram& program, int argc, const char* const* argv,
                                            int& status);

// "NAME: MESSAGE" and a pointer to --help on `err`; returns kUsageError.
int UsageError(const CommandLineProgram& program, const std::string& message, std::ostream& err);
int UsageError(const CommandLineProgram& program, const std::string& message);

} // namespace engine
