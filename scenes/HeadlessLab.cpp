#include "scenes/HeadlessLab.h"

#include "chemistry/ReactEquationText.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "core/Utils.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ui/Widgets.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace scenes {

namespace {
const char* kStates[] = {"", "solid", "liquid", "gas", "wax", "glue"};

std::string Plain(const std::string& text) {
    std::string out = core::Utils::StripTags(text);
    // Line breaks of the label read as spaces on one line.
    std::string flat;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "\r\n") == 0) {
            if (!flat.empty() && flat.back() != ' ') flat += ' ';
            ++i;
        } else {
            flat += out[i];
        }
    }
    while (!flat.empty() && flat.back() == ' ') flat.pop_back();
    return flat;
}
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

std::string StateName(int stateID) { return stateID >= 1 && stateID <= 5 ? kStates[stateID] : "unknown"; }

int StateID(const std::string& name) {
    for (int i = 1; i <= 5; ++i)
        if (name == kStates[i]) return i;
    return 0;
}

std::optional<LabOptions> ParseLabArguments(const std::vector<std::string>& args, std::string& error) {
    LabOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--json") {
            o.json = true;
        } else if (a == "--data") {
            auto v = value("a folder");
            if (!v) return std::nullopt;
            o.dataDir = *v;
        } else if (a.starts_with("--data=")) { // as the game takes it
            o.dataDir = a.substr(7);
        } else if (a == "--burner") {
            auto v = value("on or off");
            if (!v) return std::nullopt;
            if (*v != "on" && *v != "off") {
                error = "--burner takes on or off, not '" + *v + "'";
                return std::nullopt;
            }
            o.steps.push_back({LabStep::Burner, {}, 0, *v == "on", 0});
        } else if (a == "--wait") {
            auto v = value("a number of seconds");
            if (!v) return std::nullopt;
            char* end = nullptr;
            double s = std::strtod(v->c_str(), &end);
            if (v->empty() || *end != '\0' || !(s >= 0) || s > 86400) {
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
            LabStep step{LabStep::Add, a, 0, false, 0};
            if (auto at = a.rfind('@'); at != std::string::npos) {
                step.formula = a.substr(0, at);
                std::string state = a.substr(at + 1);
                step.state = StateID(state);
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

bool PressCard(engine::Engine& engine, LabBench& bench, const std::string& formula, int stateID) {
    engine::ui::UiDriver driver(engine);
    auto* panel = bench.menuPanel->GetComponent<engine::ui::CanvasGroup>();
    if (panel && !panel->interactable) driver.Click(kMenuButtonName);
    bench.search->SetText("");
    // The typing aid trims what is typed, so a player cannot type the space
    // before a symbol word ("HCl conc"); the formula before it finds the card.
    driver.Type(kSearchFieldName, formula.substr(0, formula.find(' ')));
    auto* button = FindCardButton(engine, formula, stateID);
    return button && button->Press();
}

std::optional<LabReport> RunLab(engine::Engine& engine, scenes::LabBench& bench, const std::vector<LabStep>& steps,
                                std::string& error) {
    auto* datas = core::Datas::Instance();
    engine::LogCapture capture;
    engine::HeadlessRunner runner(engine);
    const int failedBefore = bench.reactor->FailedRuns();
    auto idle = [&] {
        return !bench.reactor->Busy() && bench.reactor->State() == core::ReactionState::Start &&
               engine.LiveTasks() == 0 && core::Mediator::Pending() == 0;
    };
    for (const auto& step : steps) {
        switch (step.kind) {
        case LabStep::Add: {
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

    LabReport report;
    for (auto& e : bench.container->elements) report.contents.push_back(e->Symbol);
    report.reactions = bench.reactor->doneReactions;
    for (auto* child : bench.equations->GetTransform().Children()) {
        auto& obj = child->Owner();
        if (obj.IsDestroying()) continue;
        auto* eq = obj.GetComponent<chemistry::ReactEquationText>();
        if (!eq) continue;
        std::string line = Plain(eq->inputsText->text) + " → " + Plain(eq->outputText->text);
        std::string conditions;
        for (auto* t : {eq->temperatureText.Get(), eq->lightText.Get()})
            if (t && !Plain(t->text).empty()) conditions += (conditions.empty() ? "" : ", ") + Plain(t->text);
        if (!conditions.empty()) line += " (" + conditions + ")";
        report.equations.push_back(line);
    }
    for (auto& l : capture.Lines()) {
        report.log.push_back(l.text);
        if (l.level == engine::LogLevel::Exception || l.level == engine::LogLevel::Error) report.errors.push_back(l.text);
    }
    report.failedRuns = bench.reactor->FailedRuns() - failedBefore;
    return report;
}

} // namespace scenes
