#pragma once
// The readable source of the chemistry database (data/source): reading the
// files, checking them and turning them into records ready to be written as
// the game's tables. Every problem is reported with its file and line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct Diagnostic {
    std::string file; // as given to Compile, e.g. "reactions/metals.txt"
    int line = 0;     // from 1; 0 when the problem is the file itself
    std::string message;
    std::string Text() const; // "file:line: message"
};

struct TextFile {
    std::string name; // shown in messages
    std::string text;
};

// The source files, in reading order. The optional ones may be missing.
struct SourceTexts {
    TextFile states;
    TextFile phenomena;
    std::vector<TextFile> substances; // substances.txt, then substances-*.txt sorted
    std::vector<TextFile> reactions;  // reactions/*.txt sorted
    std::optional<TextFile> questions;
    std::optional<TextFile> lang;
    std::optional<TextFile> quotes;
};

// Reads a source folder. Missing required files (states.txt, phenomena.txt,
// substances.txt) are reported in `errors`.
SourceTexts ReadSourceFolder(const std::filesystem::path& dir, std::vector<Diagnostic>& errors);

struct StateRow {
    int32_t id = 0;
    std::string name;    // as the game shows it
    std::string english;
    std::string keyword; // the English name in lower case, used by substance files
};

struct PhenomenonRow {
    int32_t id = 0;
    std::string name;
    std::string english;
    std::string keyword; // used by reaction files
};

struct SubstanceState {
    int32_t stateId = 0;
    std::string colour; // "#AARRGGBB", upper case
};

struct Substance {
    int32_t id = 0;
    std::string formula;
    std::vector<SubstanceState> states; // the first is the starting state
    bool dissolves = false;
    bool free = false;
    std::string english;
    std::string vietnamese;
};

struct Term {
    int32_t factor = 1;
    int32_t substanceId = 0;
    std::string formula;
    int32_t stateId = 0;
};

// The table fields that the reaction's condition words give.
struct Conditions {
    std::string temperature; // "", "9999", ">=N", ">N", "<=N", "<N", "A-B" or "N"
    std::string marker;      // "as" light, "xt" catalyst, or ""
    bool decompose = false;
    bool custom = false;
};

struct Reaction {
    int32_t id = 0;
    std::string equation; // as written
    std::vector<Term> inputs;
    std::vector<Term> outputs;
    Conditions conditions;
    std::vector<int32_t> phenomena; // phenomenon type IDs, as listed
    Diagnostic where;               // for later messages
};

struct QuestionRow {
    int32_t reactionId = 0;
    int32_t source = 0;      // position among the reaction's inputs
    int32_t destination = 0; // position among its outputs
    std::string from, to;    // the formulas as written
    bool retired = false;    // kept for the numbers, skipped by the quiz
};

struct LangRow {
    std::string key, english, vietnamese;
};

struct QuoteRow {
    int32_t id = 0;
    std::string category, author, text;
};

struct Database {
    std::vector<StateRow> states;
    std::vector<PhenomenonRow> phenomena;
    std::vector<Substance> substances;
    std::vector<Reaction> reactions;
    std::vector<QuestionRow> questions;
    std::vector<LangRow> lang;
    std::vector<QuoteRow> quotes;
};

struct CompileResult {
    Database db;
    std::vector<Diagnostic> errors;
    std::vector<Diagnostic> warnings; // formulas that parse but equations that do not balance
    bool Ok() const { return errors.empty(); }
};

CompileResult Compile(const SourceTexts& source);

// One line cut at " | " into trimmed fields; a bar that is not a separator
// gives an error text instead.
struct SplitResult {
    std::vector<std::string> fields;
    std::string error;
};
SplitResult SplitFields(std::string_view line);

// The condition words of a reaction ("heat>=100 catalyst decompose"); nullopt
// and `error` set when a word is unknown or the words contradict each other.
std::optional<Conditions> ParseConditions(std::string_view words, std::string& error);

} // namespace tools
