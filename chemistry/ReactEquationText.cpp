#include "chemistry/ReactEquationText.h"

#include "core/Datas.h"
#include "core/Languages.h"
#include "core/SubstanceNames.h"
#include "core/Utils.h"
#include "engine/Numbers.h"

#include <algorithm>
#include <cmath>

namespace chemistry {

using core::Utils;

namespace {
// An infinite bound means the range is open on that side; TemperatureLabel tells the cases apart
// by it.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Shortest decimal form; the bounds come from integers, so 100, not 100.0.
std::string Number(double v) { return engine::ShortestText(v); }

void Set(const engine::Ref<engine::ui::Text>& label, const std::string& value) {
    if (auto* t = label.Get()) t->text = value;
}

const std::string& SymbolOf(const core::ElementPtr& e) {
    static const std::string empty;
    return e ? e->Symbol : empty;
}

// The catalyst is written over the arrow, on neither side.
template <class Term> bool Shown(const core::Reaction& r, const Term& term) {
    return term && !(term->Element && Utils::IsCatalyst(r, *term->Element));
}

// A condition word under the arrow in the player's language, from the
// language table; the school's own words when the table has none.
std::string ConditionWord(const char* key, const char* english, const char* vietnamese) {
    const bool vi = core::InVietnamese();
    if (auto* datas = core::Datas::Instance())
        if (auto it = datas->allLanguages.find(key); it != datas->allLanguages.end()) {
            const std::string& word = vi ? it->second.Vietnam : it->second.Eng;
            if (!word.empty()) return word;
        }
    return vi ? vietnamese : english;
}
} // namespace

std::string ReactEquationText::InputsLabel(const core::Reaction& r) {
    std::string inputs;
    for (const auto& in : r.Inputs) {
        if (!Shown(r, in)) continue;
        if (!inputs.empty()) inputs += " + ";
        inputs += Utils::TermText(in->Factor, SymbolOf(in->Element));
    }
    return inputs;
}

void ReactEquationText::Awake() {
    if (!text) text = GetComponent<engine::ui::Text>();
}

bool ReactEquationText::TemperatureLabel(const core::Reaction& r, std::string& out) {
    const double lo = r.MinThermal, hi = r.MaxThermal;
    const std::string degreeC = Utils::Degree + "C";
    if (!r.UseThermal) {
        out = " ";
    } else if (lo == kInf && hi == kInf) {
        out = ConditionWord("eq_heat", "heat", "t°");
    } else if (hi == kInf && std::isfinite(lo)) {
        out = ">" + Number(lo) + degreeC;
    } else if (lo == -kInf && std::isfinite(hi)) {
        out = "<" + Number(hi) + degreeC;
    } else if (std::isfinite(lo) && std::isfinite(hi)) {
        out = lo == hi ? Number(lo) + degreeC : Number(lo) + " - " + Number(hi) + degreeC;
    } else {
        return false;
    }
    return true;
}

std::string ReactEquationText::LightLabel(const core::Reaction& r) {
    std::string out;
    if (r.UseCatalyst) {
        // The catalyst by its formula, as a teacher writes it over the arrow.
        out = Utils::CatalystText(r);
        if (out.empty()) out = ConditionWord("eq_catalyst", "catalyst", "xt");
    }
    if (r.UseLight) out += (out.empty() ? "" : ", ") + ConditionWord("eq_light", "light", "a/s");
    return out;
}

std::string ReactEquationText::OutputsLabel(const core::Reaction& r) {
    // The left side's width: an input with parentheses counts twice. Each
    // line then holds 5 - w outputs.
    int w = 0;
    for (auto& in : r.Inputs)
        if (Shown(r, in)) w += SymbolOf(in->Element).find('(') != std::string::npos ? 2 : 1;
    std::vector<core::ReactionOutputPtr> outputs;
    for (auto& o : r.Outputs)
        if (Shown(r, o)) outputs.push_back(o);
    const bool precipitate = Utils::FormsPrecipitate(r);
    std::string out;
    int s = 0;
    const int n = static_cast<int>(outputs.size());
    for (int i = 0; i < n; ++i) {
        const auto& o = outputs[static_cast<size_t>(i)];
        out += Utils::TermText(o->Factor, SymbolOf(o->Element));
        const int state = o->State ? o->State->ID : 0;
        if (state == Utils::State_Air) out += Utils::UpArrow;
        if ((state == Utils::State_Solid || state == Utils::State_Glue) && precipitate) out += Utils::DownArrow;
        // A continued line starts with its "+" rather than leave one
        // dangling at the end of the line above.
        const bool last = i == n - 1;
        if (i == s + 4 - w) {
            out += last ? "\r\n" : "\r\n+ ";
            s = i + 1;
        } else if (!last) {
            out += " + ";
        }
    }
    return out;
}

std::string ReactEquationText::NamesLabel(const core::Reaction& r) {
    // One substance a line, in the equation's order, each once: a line of
    // names side by side would be too wide for the panel.
    const auto language = core::CurrentNameLanguage();
    std::string out;
    std::vector<int> listed;
    auto add = [&](const core::ElementPtr& e) {
        if (!e || std::find(listed.begin(), listed.end(), e->ID) != listed.end()) return;
        // Recorded before the name is checked, so a nameless substance is looked up only once.
        listed.push_back(e->ID);
        const std::string& name = core::SubstanceName(*e, language);
        if (name.empty()) return;
        if (!out.empty()) out += "\r\n";
        out += Utils::GetElementSymbol(e->Symbol) + "  " + name;
    };
    for (auto& in : r.Inputs) add(in->Element);
    for (auto& o : r.Outputs) add(o->Element);
    return out;
}

void ReactEquationText::ProcessReaction(const core::Reaction& reaction) {
    Set(inputsText, InputsLabel(reaction));
    Set(outputText, OutputsLabel(reaction));
    std::string temperature;
    if (TemperatureLabel(reaction, temperature)) Set(temperatureText, temperature);
    Set(lightText, LightLabel(reaction));
    Set(seenText, core::SeenLine(reaction, core::CurrentNameLanguage()));
    Set(namesText, NamesLabel(reaction));
    engine::ui::RebuildLayoutImmediate(Owner());
}

void ReactEquationText::ProcessQuestion(const core::Question& question) {
    Set(temperatureText, "");
    Set(lightText, "");
    const auto& r = question.Reaction;
    if (!r) return;
    const int src = question.SourceElement, dst = question.DestinationElement;
    // Both indices must be in range; otherwise the input and output labels keep their old text.
    if (src >= 0 && dst >= 0 && src < static_cast<int>(r->Inputs.size()) && dst < static_cast<int>(r->Outputs.size())) {
        Set(inputsText, Utils::GetElementSymbol(SymbolOf(r->Inputs[static_cast<size_t>(src)]->Element)));
        Set(outputText, Utils::GetElementSymbol(SymbolOf(r->Outputs[static_cast<size_t>(dst)]->Element)));
    }
}

void ReactEquationText::HideEquation() { Set(text, ""); }

} // namespace chemistry
