#pragma once
// Loads the generated tables the way the game does (core::Datas) and checks
// the chemistry: balanced equations, states, questions, required substances
// and texts.
#include "core/Datas.h"
#include "engine/Log.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The hottest a reaction may ask for: the lab has a burner, not a furnace
// or an arc. A reaction needing this much or more must not be in the table.
constexpr double kBurnerReachC = 1000;

struct Figures {
    size_t substances = 0;
    size_t stateRows = 0;
    size_t reactions = 0;
    size_t balancedReactions = 0;
    size_t heatedReactions = 0;
    size_t catalysedReactions = 0;
    size_t phenomenonTypes = 0;
    size_t questions = 0;
    size_t freeQuestions = 0;
    size_t languageKeys = 0;
    size_t quotes = 0;
};

// "substances: 430" and so on, one figure per line. With `before`, each line
// also tells how the figure moved: "reactions: 760 (was 752, +8)".
std::string FiguresText(const Figures& now, const std::optional<Figures>& before = std::nullopt);

// Reads what FiguresText wrote (without `before`); lines it does not know are
// skipped, figures it does not find stay 0. nullopt when no line is a figure.
std::optional<Figures> ParseFigures(std::string_view text);

struct CheckReport {
    Figures figures;
    std::vector<std::string> failures;
    bool Ok() const { return failures.empty(); }
    std::string FiguresText() const { return tools::FiguresText(figures); }
};

// Reads resource "Data/<name>" from the data folder DIR exactly as the game
// does (engine::Resources: DIR/Data/<name>, then with .txt, .csv, .xml,
// .json; regular files only).
std::optional<std::string> ReadTable(const std::filesystem::path& dir, std::string_view resource);

// What makes a table's text load otherwise than it reads: bytes that are not
// UTF-8, rows ended by LF alone, a last row without CR LF, rows the loader
// skips because their key is not a number, a table with no rows. The first
// row of a table is its title.
void CheckTableText(std::string_view resource, const std::string& text, std::vector<std::string>& failures);

// Questions whose reaction's inputs all have free substances; a question
// without a reaction does not count, a reaction without inputs does.
size_t CountFreeQuestions(const core::Datas& store);

// Checks a loaded store; `log` holds what the loader wrote while loading.
CheckReport CheckStore(const core::Datas& store, const std::vector<engine::LogLine>& log);

// Loads the data folder DIR (the tables are in DIR/Data) through core::Datas
// (an engine is set up when none runs) and checks it.
CheckReport CheckFolder(const std::filesystem::path& dir);

// Reactions marked catalyst must carry their catalyst as an input and as the
// same, unchanged output: the lab matches reactions by their substances only,
// so that is the one way a catalyst can matter.
void CheckCatalysts(const core::Datas& store, std::vector<std::string>& failures);

// Every question is reached by a player who passes each question shown and
// takes its rewards (core::PlayTable), played once for each seed from 1 to
// kReachabilitySeeds; a play that stops names the question and the substance
// it waits for.
constexpr uint32_t kReachabilitySeeds = 16;
void CheckReachability(const core::Datas& store, std::vector<std::string>& failures);

// Heat conditions beyond what a lab burner reaches (kBurnerReachC).
void CheckBurnerReach(const core::Datas& store, std::vector<std::string>& failures);

// Heat conditions above what a vessel holding water reaches: water (or a
// solution among the inputs) holds a heated vessel at its boiling point.
constexpr double kBoilingWaterC = 100;
void CheckWaterReach(const core::Datas& store, std::vector<std::string>& failures);

// Reactions that only light drives (silver halides darkening, hypochlorous
// and hypobromous acid giving off oxygen, hydrogen with chlorine, alkanes
// with chlorine or bromine) must wait for the lamp or the burner.
void CheckLightGate(const core::Datas& store, std::vector<std::string>& failures);

// Phenomenon types need their Vietnamese and their English name.
void CheckPhenomenonNames(const core::Datas& store, std::vector<std::string>& failures);

// Reactions marked custom need an effect template of their own. The templates
// do not exist yet, so this checks nothing for now.
void CheckCustomTemplates(const core::Datas& store, std::vector<std::string>& failures);

} // namespace tools
