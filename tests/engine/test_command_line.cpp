/*
 * Checks the engine's command-line parser against one made-up program description. Each test hands
 * a list of arguments to a helper that adds the program name, runs the parser and captures its
 * result, status and both output streams. Arguments that end the program give no parsed line, only
 * a status and text; the others give a line whose options and words are then read back.
 */
#include "engine/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::CommandLineProgram;

CommandLineProgram Sample() {
    CommandLineProgram p;
    p.name = "sample";
    p.version = "1.2.3";
    p.usage = {"[--out FILE] WORD...", "--list"};
    p.summary = "Does sample things.";
    // An empty second field marks an option that takes no value; otherwise it is the value's name,
    // which returns in the help and in "--out needs FILE".
    p.options = {{"--out", "FILE", "where it goes\nacross two lines"}, {"--list", "", "list them"}};
    p.details = "More words.";
    p.statuses = {{0, "done"}, {2, "a usage error"}};
    return p;
}

struct Parsed {
    std::optional<engine::CommandLine> line;
    // No test expects -1, so a parser that left the status unset would show up.
    int status = -1;
    std::string out, err;
};

// The argument strings and the description are gone once this returns, yet the tests read the line
// afterwards, so they rely on it holding its own copies.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "sample");
    std::vector<const char*> argv;
    // Taken by reference, so the pointers are into args itself; the program name must go in first,
    // since inserting later could move the strings.
    for (auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    Parsed run;
    run.line = engine::ParseCommandLine(Sample(), static_cast<int>(argv.size()), argv.data(), run.status, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Arguments that end the program at once: what it prints, where, and its status.
TEST(CommandLine, HelpVersionAndUsageErrorsEndTheProgram) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--version"}, 0, "sample 1.2.3\n", ""},
        {{"x", "--list", "--version", "--bogus"}, 0, "sample 1.2.3\n", ""}, // read in order
        {{"--bogus"}, 2, "", "sample: unknown option '--bogus'\nTry 'sample --help' for more information.\n"},
        {{"-x"}, 2, "", "sample: unknown option '-x'\nTry 'sample --help' for more information.\n"},
        {{"--bogus=1"}, 2, "", "sample: unknown option '--bogus'\nTry 'sample --help' for more information.\n"},
        {{"--out"}, 2, "", "sample: --out needs FILE\nTry 'sample --help' for more information.\n"},
        {{"--list=yes"}, 2, "", "sample: --list takes no value\nTry 'sample --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed run = Parse(c.args);
        EXPECT_FALSE(run.line);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CommandLine, HelpListsEveryOptionAndStatus) {
    for (const char* flag : {"--help", "-h"}) {
        // A valid option ahead of the flag is read and then dropped: help still ends the program.
        Parsed run = Parse({"--out", "f", flag});
        EXPECT_FALSE(run.line);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // "--out FILE" is the widest entry at 10 characters, so descriptions, continued lines
        // included, start after 2 + 10 + 2 columns.
        EXPECT_EQ(run.out, "Usage: sample [--out FILE] WORD...\n"
                           "       sample --list\n"
                           "\n"
                           "Does sample things.\n"
                           "\n"
                           "Options:\n"
                           "  --out FILE  where it goes\n"
                           "              across two lines\n"
                           "  --list      list them\n"
                           "  --help      print this help and exit\n"
                           "  --version   print the version and exit\n"
                           "\n"
                           "More words.\n"
                           "\n"
                           "Exit status:\n"
                           "  0  done\n"
                           "  2  a usage error\n");
    }
}

// Options and words come back in the order given; both value forms, values
// that look like options, and words after "--".
TEST(CommandLine, KeepsOptionsAndWordsInOrder) {
    // The value splits at the first "=" only, and the last "--out" takes "--list" as its value.
    Parsed run = Parse({"first", "--out", "a", "--list", "--out=b=c", "--out", "--list", "-", "--", "--list", "-v"});
    ASSERT_TRUE(run.line);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    const auto& line = *run.line;
    EXPECT_TRUE(line.Has("--list"));
    EXPECT_FALSE(line.Has("--help"));
    EXPECT_EQ(line.Values("--out"), (std::vector<std::string>{"a", "b=c", "--list"}));
    // Of several values the last one wins.
    EXPECT_EQ(line.Value("--out"), "--list");
    EXPECT_EQ(line.Words(), (std::vector<std::string>{"first", "-", "--list", "-v"}));
    // The "=" form becomes two entries and the "--" is left out.
    EXPECT_EQ(line.Flattened(), (std::vector<std::string>{"first", "--out", "a", "--list", "--out", "b=c", "--out",
                                                          "--list", "-", "--list", "-v"}));

    // An empty value still counts as given, unlike the absent one below.
    Parsed empty = Parse({"--out="});
    ASSERT_TRUE(empty.line);
    EXPECT_EQ(empty.line->Value("--out"), "");
    EXPECT_EQ(empty.line->Flattened(), (std::vector<std::string>{"--out", ""}));
    EXPECT_FALSE(Parse({}).line->Value("--out"));
}

} // namespace
