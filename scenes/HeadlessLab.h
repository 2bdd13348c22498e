#pragma once
// The lab without a window: the real bench on the headless runner, driven by
// steps as a player would make them.
#include "scenes/LabBench.h"

#include <optional>
#include <string>
#include <vector>

namespace scenes {

struct LabStep {
    enum Kind { Add, Burner, Lamp, Wait, Empty } kind;
    std::string formula; // Add
    int state = 0;       // Add: 0 = the substance's first state
    bool on = false;     // Burner, Lamp
    double seconds = 0;  // Wait
};

// Parses the command line; on a bad argument returns nullopt and sets `error`.
struct LabOptions {
    std::vector<LabStep> steps;
    bool json = false;
    std::string dataDir;
    int quiz = 0; // --quiz N: play questions 1 to N instead of the steps
    std::optional<uint32_t> seed; // --seed N: the random numbers' seed (a fixed one unless given)
};
std::optional<LabOptions> ParseLabArguments(const std::vector<std::string>& args, std::string& error);

struct LabReport {
    std::vector<std::string> contents;  // formulas
    std::vector<std::string> equations; // as the panel shows them, tags removed
    std::vector<core::ReactionPtr> reactions;
    std::vector<std::string> log;
    // Reaction runs that ended with an error, and the errors logged.
    int failedRuns = 0;
    std::vector<std::string> errors;
};

// Runs the steps on `bench` until the lab is idle. Unknown formula or state:
// nullopt and `error` names it.
std::optional<LabReport> RunLab(engine::Engine& engine, scenes::LabBench& bench, const std::vector<LabStep>& steps,
                                std::string& error);

// The report as JSON: contents, equations, reactions (with their sides and
// conditions) and the log. Text that is not UTF-8 is written with U+FFFD in
// place of the bad bytes rather than failing.
std::string LabReportJson(const LabReport& report);

// Creates the data store (Datas::Instance) from the data folder and says why
// it is unusable: the first error or warning the loader wrote (which names
// the table), or that no substance loaded. Empty when it loaded cleanly.
std::string LoadDatabase();
// "the database in FOLDER failed to load: REASON"
std::string DatabaseFailure(const std::string& reason);

// Presses the menu's card of this formula in this state as a player would
// (opens the menu, types the formula); false when the menu shows none.
bool PressCard(engine::Engine& engine, LabBench& bench, const std::string& formula, int stateID);

// One question of a quiz run.
struct QuizTurn {
    int number = 0;
    int reactionID = 0;
    std::string equation; // tags removed
    bool passed = false;
    std::vector<std::string> rewards; // formulas
};
struct QuizRun {
    std::vector<QuizTurn> turns;
    // Empty when questions 1 to N were all passed; else why the run stopped.
    std::string failure;
};
struct QuizRoom;
// Plays the quiz as a player: for each question shown, the inputs of its
// reaction through the menu (the burner lit when it needs heat), the pass,
// the rewards, the next question, until questions 1 to `upTo` are passed.
QuizRun RunQuiz(engine::Engine& engine, QuizRoom& room, int upTo);
// One turn as a JSON object on one line.
std::string QuizTurnJson(const QuizTurn& turn);
// A reaction as one line: inputs → outputs, tags removed.
std::string EquationLine(const core::Reaction& reaction);

std::string StateName(int stateID);
int StateID(const std::string& name);

} // namespace scenes
