/*
 * Plays the lab and the quiz without a window, frame by frame, and reports what happened.
 * ParseLabArguments turns a command line into ordered steps, RunLab carries them out on a bench,
 * and LabReportJson writes the result. RunQuiz instead answers the questions as they are shown,
 * through the menu cards, the burner, the lamp and the rewards panel, until it reaches its goal or
 * a failure. Both runs add substances through PressCard, so a missing menu card shows up as an
 * error. The data store has to be loaded before RunLab, which searches its substances directly.
 */
#include "scenes/HeadlessLab.h"

#include "account/GameManager.h"
#include "chemistry/ReactEquationText.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "core/QuizProgress.h"
#include "core/Utils.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ui/Script.h"
#include "engine/ui/Widgets.h"
#include "scenes/QuizScene.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace scenes {

namespace {
// The place in the list is the state ID, with place 0 left blank. The bound 5 is written out in
// StateName and StateID, so a new state has to be added there too.
const char* kStates[] = {"", "solid", "liquid", "gas", "wax", "glue"};

// Makes one line of a label: each "\r\n" becomes a space, unless a space is already there or
// nothing precedes it, and spaces at the end are dropped. "H2\r\nO2\r\n" gives "H2 O2". A lone
// "\n" is kept.
std::string Plain(const std::string& text) {
    std::string out = core::Utils::StripTags(text);
    // Line breaks of the label read as spaces on one line.
    std::string flat;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "\r\n") == 0) {
            if (!flat.empty() && flat.back() != ' ') flat += ' ';
            // Steps over the "\n" of the pair; the loop itself steps over the "\r".
            ++i;
        } else {
            flat += out[i];
        }
    }
    while (!flat.empty() && flat.back() == ' ') flat.pop_back();
    return flat;
}
// Takes either side of a reaction. A term without a substance gets an empty formula, and one
// without a state gets ID 0, which is written as "unknown".
nlohmann::json Side(const auto& terms) {
    nlohmann::json side = nlohmann::json::array();
    for (auto& t : terms)
        side.push_back({{"formula", t->Element ? t->Element->Symbol : ""},
                        {"factor", t->Factor},
                        {"state", StateName(t->State ? t->State->ID : 0)}});
    return side;
}
} // namespace

std::string LabReportJson(const LabReport& report) {
    nlohmann::json out;
    out["contents"] = report.contents;
    out["equations"] = report.equations;
    out["reactions"] = nlohmann::json::array();
    for (auto& r : report.reactions)
        out["reactions"].push_back({{"id", r->ID},
                                    {"inputs", Side(r->Inputs)},
                                    {"outputs", Side(r->Outputs)},
                                    {"thermal", r->UseThermal},
                                    {"light", r->UseLight},
                                    {"catalyst", r->UseCatalyst}});
    out["log"] = report.log;
    // The tables are the player's data: a bad byte in them must not end the run.
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Returns an empty text on success, otherwise the reason. The capture is opened before the store
// is asked for, so what a load at that moment logs is caught. The first line above Info level
// decides, so a mere warning counts as a failure too.
std::string LoadDatabase() {
    engine::LogCapture load;
    core::Datas* datas = core::Datas::Instance();
    for (auto& l : load.Lines())
        if (l.level != engine::LogLevel::Info) return l.text;
    if (!datas) return "no data store";
    if (datas->allElements.empty()) return std::string(core::Datas::ElementsPath) + ": no substance loaded";
    return {};
}

std::string DatabaseFailure(const std::string& reason) {
    return "the database in " + engine::Resources::DataFolder().string() + " failed to load: " + reason;
}

// 3 gives "gas"; 0 and 6 give "unknown".
std::string StateName(int stateID) { return stateID >= 1 && stateID <= 5 ? kStates[stateID] : "unknown"; }

// 0 means no such state. In a LabStep the same 0 means that no state was asked for, so the parser
// has to tell the two apart.
int StateID(const std::string& name) {
    for (int i = 1; i <= 5; ++i)
        if (name == kStates[i]) return i;
    return 0;
}

// Stops at the first bad argument with the reason in error. Steps keep the order in which they
// were typed, since that is the order of the experiment; for an option such as --seed given twice,
// the last one counts.
std::optional<LabOptions> ParseLabArguments(const std::vector<std::string>& args, std::string& error) {
    LabOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i onto it, so the loop does not read it again as a
        // formula. With "--wait" at 3, it returns argument 4 and the loop goes on at 5. A value
        // may begin with a dash: "--wait -1" fails at the range test, not as an unknown option.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--json") {
            o.json = true;
        } else if (a == "--quiz") {
            auto v = value("a number of questions");
            if (!v) return std::nullopt;
            char* end = nullptr;
            long n = std::strtol(v->c_str(), &end, 10);
            // The end pointer has to reach the end of the text, so "12x" is refused. A number too
            // large for long is clamped by strtol and then fails the upper bound.
            if (v->empty() || *end != '\0' || n < 1 || n > 100000) {
                error = "--quiz takes a number of questions, not '" + *v + "'";
                return std::nullopt;
            }
            o.quiz = static_cast<int>(n);
        } else if (a == "--seed") {
            auto v = value("a number");
            if (!v) return std::nullopt;
            char* end = nullptr;
            // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE
            // would refuse a good seed. The minus sign is tested separately below because strtoul
            // accepts it and wraps the value.
            errno = 0;
            unsigned long n = std::strtoul(v->c_str(), &end, 10);
            if (v->empty() || (*v)[0] == '-' || *end != '\0' || errno == ERANGE || n > UINT32_MAX) {
                error = "--seed takes a whole number, not '" + *v + "'";
                return std::nullopt;
            }
            o.seed = static_cast<uint32_t>(n);
        } else if (a == "--data") {
            auto v = value("a folder");
            if (!v) return std::nullopt;
            o.dataDir = *v;
        } else if (a.starts_with("--data=")) { // as the game takes it
            // 7 is the length of "--data=".
            o.dataDir = a.substr(7);
        } else if (a == "--burner" || a == "--lamp") {
            auto v = value("on or off");
            if (!v) return std::nullopt;
            if (*v != "on" && *v != "off") {
                error = a + " takes on or off, not '" + *v + "'";
                return std::nullopt;
            }
            o.steps.push_back({a == "--lamp" ? LabStep::Lamp : LabStep::Burner, {}, 0, *v == "on", 0});
        } else if (a == "--wait") {
            auto v = value("a number of seconds");
            if (!v) return std::nullopt;
            char* end = nullptr;
            double s = std::strtod(v->c_str(), &end);
            // Written as a negation so that "nan", which strtod accepts, is refused too: a
            // comparison with it is false.
            if (v->empty() || *end != '\0' || !(s >= 0) || s > engine::kLongestWait) {
                error = "--wait takes seconds, not '" + *v + "'";
                return std::nullopt;
            }
            o.steps.push_back({LabStep::Wait, {}, 0, false, s});
        } else if (a == "--empty") {
            o.steps.push_back({LabStep::Empty, {}, 0, false, 0});
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        } else {
            // Whatever is not an option is a formula, with an optional state after the last "@".
            // "Zn@solid" gives Zn with state 1, and plain "Zn" keeps state 0.
            LabStep step{LabStep::Add, a, 0, false, 0};
            if (auto at = a.rfind('@'); at != std::string::npos) {
                step.formula = a.substr(0, at);
                std::string state = a.substr(at + 1);
                step.state = StateID(state);
                // A state was typed but is not known, as in "Zn@" or "Zn@ice". Passing 0 on would
                // silently take the first state instead.
                if (!step.state) {
                    error = "unknown state '" + state + "' in '" + a + "' (solid, liquid, gas, wax or glue)";
                    return std::nullopt;
                }
            }
            if (step.formula.empty()) {
                error = "empty formula in '" + a + "'";
                return std::nullopt;
            }
            o.steps.push_back(step);
        }
    }
    return o;
}

// False when no card matches or when the card refuses the press. The menu is opened only if its
// panel does not take input yet.
bool PressCard(engine::Engine& engine, LabBench& bench, const std::string& formula, int stateID) {
    engine::ui::UiDriver driver(engine);
    auto* panel = bench.menuPanel->GetComponent<engine::ui::CanvasGroup>();
    if (panel && !panel->interactable) driver.Click(kMenuButtonName);
    // Clears the search of an earlier call, so the cards are filtered by the new text alone.
    bench.search->SetText("");
    // The typing aid trims what is typed, so a player cannot type the space
    // before a symbol word ("HCl conc"); the formula before it finds the card.
    driver.Type(kSearchFieldName, formula.substr(0, formula.find(' ')));
    // The search text may be shorter than the name, so the card is picked by the full formula and
    // the state: for "HCl conc" only "HCl" is typed.
    auto* button = FindCardButton(engine, formula, stateID, bench.cards);
    return button && button->Press();
}

// Gives nullopt only when an Add step cannot be done. The steps before it have already taken
// effect on the bench by then, and no report is made.
std::optional<LabReport> RunLab(engine::Engine& engine, scenes::LabBench& bench, const std::vector<LabStep>& steps,
                                std::string& error) {
    auto* datas = core::Datas::Instance();
    engine::LogCapture capture;
    engine::HeadlessRunner runner(engine);
    // The reactor's count goes on across runs, so the report gives the difference: 2 before and 3
    // after means one failed run here.
    const int failedBefore = bench.reactor->FailedRuns();
    // All four have to hold together: a reactor back at Start can still have tasks running or
    // messages on the bus that would change the contents or the equations.
    auto idle = [&] {
        return !bench.reactor->Busy() && bench.reactor->State() == core::ReactionState::Start &&
               engine.LiveTasks() == 0 && core::Mediator::Pending() == 0;
    };
    for (const auto& step : steps) {
        switch (step.kind) {
        case LabStep::Add: {
            // Substance and state are looked up in the table before the menu is touched, so a
            // wrong formula or state gets its own message and is not reported as a missing card.
            core::ElementPtr found;
            for (auto& e : datas->allElements)
                if (e->Symbol == step.formula) {
                    found = e;
                    break;
                }
            if (!found) {
                error = "unknown formula '" + step.formula + "'";
                return std::nullopt;
            }
            core::ElementStatesPtr state;
            // With state 0 the first state of the substance is taken; otherwise the ID has to
            // match.
            for (auto& s : found->AvaiableStates)
                if (s && (step.state == 0 || s->ID == step.state)) {
                    state = s;
                    break;
                }
            if (!state) {
                error = step.formula + " has no " + StateName(step.state) + " state";
                return std::nullopt;
            }
            // As a player: open the menu, type the formula, press the card.
            if (!PressCard(engine, bench, step.formula, state->ID)) {
                error = "no card for " + step.formula + "@" + StateName(state->ID) + " in the menu";
                return std::nullopt;
            }
            runner.Frame();
            break;
        }
        case LabStep::Burner:
            bench.container->ToggleFire(step.on);
            runner.Frame();
            break;
        case LabStep::Lamp:
            bench.container->ToggleLamp(step.on);
            runner.Frame();
            break;
        case LabStep::Wait:
            runner.RunFor(step.seconds);
            break;
        case LabStep::Empty:
            EmptyVessel(bench.reactor, bench.container, bench.equations);
            runner.Frame();
            break;
        }
    }
    // Until nothing waits: no add, no run, no bus delivery.
    for (int frames = 0; frames < 60 * 600 && !idle(); ++frames) runner.Frame();
    runner.Frame(); // the panel takes the last delivery

    // The wait above gives up after 60 * 600 = 36000 frames, so the report describes the bench as
    // it is then, idle or not.
    LabReport report;
    for (auto& e : bench.container->elements) report.contents.push_back(e->Symbol);
    report.reactions = bench.reactor->doneReactions;
    for (auto* child : bench.equations->GetTransform().Children()) {
        auto& obj = child->Owner();
        // An equation that is being destroyed can still be among the children; it is no longer
        // part of the result.
        if (obj.IsDestroying()) continue;
        auto* eq = obj.GetComponent<chemistry::ReactEquationText>();
        if (!eq) continue;
        std::string line = Plain(eq->inputsText->text) + " → " + Plain(eq->outputText->text);
        std::string conditions;
        // Only conditions with visible text are listed, joined by commas; when there are none the
        // brackets are left out as well.
        for (auto* t : {eq->temperatureText.Get(), eq->lightText.Get()})
            if (t && !Plain(t->text).empty()) conditions += (conditions.empty() ? "" : ", ") + Plain(t->text);
        if (!conditions.empty()) line += " (" + conditions + ")";
        report.equations.push_back(line);
    }
    for (auto& l : capture.Lines()) {
        report.log.push_back(l.text);
        // The errors are also kept in the log, so the full order of events can be read there.
        if (l.level == engine::LogLevel::Exception || l.level == engine::LogLevel::Error) report.errors.push_back(l.text);
    }
    report.failedRuns = bench.reactor->FailedRuns() - failedBefore;
    return report;
}

// The indent of -1 puts each turn on a single line, so several turns can be written one under the
// other and read back line by line.
std::string QuizTurnJson(const QuizTurn& turn) {
    nlohmann::json out{{"number", turn.number},
                       {"reaction", turn.reactionID},
                       {"equation", turn.equation},
                       {"passed", turn.passed},
                       {"rewards", turn.rewards}};
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Built from the reaction itself, so RunQuiz can name the equation before anything has reacted.
std::string EquationLine(const core::Reaction& reaction) {
    return Plain(chemistry::ReactEquationText::InputsLabel(reaction)) + " → " +
           Plain(chemistry::ReactEquationText::OutputsLabel(reaction));
}

namespace {

// Without a game manager only the free substances count as held.
bool Holds(const core::Element& substance) {
    auto* game = account::GameManager::Instance();
    return substance.IsFree ||
           (game && std::find(game->opened.begin(), game->opened.end(), substance.ID) != game->opened.end());
}

// Why this question cannot be answered with what the player holds; empty when it can.
std::string Unanswerable(const core::Question& q) {
    const std::string which = "question " + std::to_string(q.Number);
    // The tests go from the reaction to its positions to its inputs. RunQuiz relies on an empty
    // answer here to use the reaction and the substance of each input without further tests.
    if (!q.Reaction) return which + " has no reaction";
    const auto& r = *q.Reaction;
    if (q.SourceElement < 0 || q.DestinationElement < 0 || static_cast<size_t>(q.SourceElement) >= r.Inputs.size() ||
        static_cast<size_t>(q.DestinationElement) >= r.Outputs.size())
        return which + " names a substance outside its reaction";
    // Every input has to be held, not just the one the question names as its source.
    for (const auto& input : r.Inputs) {
        if (!input || !input->Element) return which + " has an input without a substance";
        if (!Holds(*input->Element))
            return which + " needs " + input->Element->Symbol + ", which the player does not hold";
    }
    return {};
}

} // namespace

// An empty failure means that the questions up to upTo were passed, leaving out retired ones and
// numbers beyond the table. A turn that fails is still recorded, with passed left false, so the
// report shows where the run ended.
QuizRun RunQuiz(engine::Engine& engine, QuizRoom& room, int upTo) {
    QuizRun run;
    engine::HeadlessRunner runner(engine);
    engine::ui::UiDriver driver(engine);
    auto& bench = room.bench;
    auto* quiz = room.quiz;
    auto labIdle = [&] {
        return bench.container->PendingAdds() == 0 && bench.reactor->State() == core::ReactionState::Start &&
               !bench.reactor->WaitingForDissolve() && core::Mediator::Pending() == 0;
    };
    // The load and the first question.
    for (int i = 0; i < 600 && !(room.help->question && core::Mediator::Pending() == 0); ++i) runner.Frame();
    // The burner and lamp controls are pressed to switch over, so the run remembers what it left
    // them at and assumes both are off at the start. Two questions in a row that need heat cause
    // one press, not two.
    bool lit = false, shining = false;
    std::vector<int> passed;
    while (true) {
        auto q = room.help->question; // the question on show
        if (!quiz->QuestionOnShow() || !q) {
            // The end of the table, or a question that waits for a substance.
            auto* datas = core::Datas::Instance();
            auto* game = account::GameManager::Instance();
            // Nothing is on show, so the first unpassed question is asked what it lacks. When none
            // is left the failure stays empty, and the next line ends the run as complete.
            if (auto waiting = datas && game ? core::FirstUnpassedQuestion(datas->allQuestions, game->passes) : nullptr)
                run.failure = Unanswerable(*waiting);
            if (run.failure.empty() && !quiz->QuestionOnShow()) break; // every question passed
            if (run.failure.empty()) run.failure = "no question is shown";
            break;
        }
        // The first test keeps the loop from playing the same question forever when the next one
        // does not arrive.
        if (std::count(passed.begin(), passed.end(), q->Number) > 0 || q->Number > upTo) {
            // Past the last question asked for, or no new one came.
            break;
        }
        QuizTurn turn;
        turn.number = q->Number;
        if (q->Reaction) {
            turn.reactionID = q->Reaction->ID;
            turn.equation = EquationLine(*q->Reaction);
        }
        // Has to come before the lines below, which use the reaction and its inputs directly.
        if (std::string why = Unanswerable(*q); !why.empty()) {
            run.turns.push_back(turn);
            run.failure = why;
            break;
        }
        // A reaction marked for heat and light runs by either: the lamp then.
        const bool light = q->Reaction->UseLight;
        const bool heat = q->Reaction->UseThermal && !light;
        if (heat != lit) {
            room.room.burner->Press();
            lit = heat;
            runner.Frame();
        }
        if (light != shining && room.room.lamp) {
            room.room.lamp->Press();
            shining = light;
            runner.Frame();
        }
        for (const auto& input : q->Reaction->Inputs) {
            const int state = input->State ? input->State->ID : 0;
            // Tries the card of the exact state first, then once more with 0 for no particular
            // state.
            if (!PressCard(engine, bench, input->Element->Symbol, state) &&
                !PressCard(engine, bench, input->Element->Symbol, 0)) {
                run.failure = "no card for " + input->Element->Symbol + " in the menu";
                break;
            }
            runner.Frame();
        }
        // The break above leaves only the loop over the inputs, so the failure is carried out of
        // the main loop here.
        if (!run.failure.empty()) {
            run.turns.push_back(turn);
            break;
        }
        // The reactions run, then the celebration and the rewards.
        for (int i = 0; i < 60 * 120; ++i) {
            runner.Frame();
            if (quiz->PassedThisShowing() ? !quiz->Celebrating() : (labIdle() && i > 60 * 4)) break;
        }
        turn.passed = quiz->PassedThisShowing() && !quiz->Celebrating();
        if (!turn.passed) {
            run.turns.push_back(turn);
            run.failure = "question " + std::to_string(q->Number) + " was not passed: its reaction did not take place";
            break;
        }
        for (auto& r : quiz->LastRewards()) turn.rewards.push_back(r->Symbol);
        run.turns.push_back(turn);
        passed.push_back(q->Number);
        auto* datas = core::Datas::Instance();
        // With upTo 10 and a table of 8 this is 8, so a short table can still be completed.
        const int last = std::min(upTo, datas ? static_cast<int>(datas->allQuestions.size()) : 0);
        bool all = true;
        // Question n is expected at place n - 1 of the table. Retired questions count as done, and
        // when all are done the run ends without asking for another.
        for (int n = 1; n <= last && all; ++n)
            all = datas->allQuestions[static_cast<size_t>(n - 1)]->Retired ||
                  std::find(passed.begin(), passed.end(), n) != passed.end();
        if (all) break;
        // The rewards panel's control asks for the next question.
        if (!driver.Click(kNextQuestionName)) {
            run.failure = "the rewards panel has no next-question control";
            break;
        }
        // A little longer than the wait in the controller's NextRoutine, 3.2 seconds against 3, so
        // the next question has been sent by then. The loop below gives the bus up to 600 frames
        // to deliver it to the help box.
        runner.RunFor(quiz::QuestionController::kNextWait + 0.2);
        for (int i = 0; i < 600 && core::Mediator::Pending() > 0; ++i) runner.Frame();
    }
    // The main loop can also end quietly, for instance when a question above upTo comes up early.
    // This names the first question that was left out, with the reason it could not be answered if
    // there is one.
    if (run.failure.empty())
        for (int n = 1; n <= upTo; ++n)
            if (std::find(passed.begin(), passed.end(), n) == passed.end()) {
                auto* datas = core::Datas::Instance();
                if (datas && static_cast<size_t>(n) > datas->allQuestions.size()) break; // the table is shorter
                auto& q = datas->allQuestions[static_cast<size_t>(n - 1)];
                if (q && q->Retired) continue; // not asked any more
                std::string why = q ? Unanswerable(*q) : std::string();
                run.failure = why.empty() ? "question " + std::to_string(n) + " was never shown" : why;
                break;
            }
    return run;
}

} // namespace scenes
