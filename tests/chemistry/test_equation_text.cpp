/*
 * Checks the text shown for reactions, from one formula with its subscripts up to the panel that
 * lists labels. MakeReaction builds reactions in memory from short T rows, and expected strings
 * are compared whole, with tags, arrows and line breaks. The static label functions need only a
 * Reaction, while ProcessReaction and ProcessQuestion write into the Text objects of a row made by
 * BuildLabel. The last test registers that builder as a template and drives CurrentReactionUI
 * through messages on the Mediator.
 */
#include "chemistry/CurrentReactionUI.h"
#include "chemistry/ReactEquationText.h"
#include "core/Languages.h"
#include "core/Mediator.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using chemistry::ReactEquationText;
using core::Utils;

namespace {

// Marks an open end of a temperature range; +infinity at both ends stands for heating without a
// figure.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One term of a reaction. By default it has factor 1 and state 2, the liquid one, so rows spell
// out only what differs.
struct T {
    std::string symbol;
    int factor = 1;
    int state = 2;
};

// Keeps the terms in the given order, which the labels follow and which ProcessQuestion's indexes
// refer to.
core::ReactionPtr MakeReaction(int id, std::vector<T> inputs, std::vector<T> outputs) {
    auto r = std::make_shared<core::Reaction>();
    r->ID = id;
    auto element = [](const std::string& s) {
        auto e = std::make_shared<core::Element>();
        e->Symbol = s;
        // One formula, one substance: a catalyst is the same on both sides.
        e->ID = s == "Hg" ? Utils::MercuryID : static_cast<int32_t>(std::hash<std::string>{}(s)&0x7fffffff);
        return e;
    };
    for (auto& t : inputs) {
        auto in = std::make_shared<core::ReactionInput>();
        in->Element = element(t.symbol);
        in->Factor = t.factor;
        in->State = std::make_shared<core::ElementStates>(t.state, "");
        r->Inputs.push_back(in);
    }
    for (auto& t : outputs) {
        auto o = std::make_shared<core::ReactionOutput>();
        o->Element = element(t.symbol);
        o->Factor = t.factor;
        o->State = std::make_shared<core::ElementStates>(t.state, "");
        r->Outputs.push_back(o);
    }
    return r;
}

// Names run Pa, Pb, Pc and so on, so n must not pass 26. They hold no digits and take factor 1 and
// state 2, which keeps tags, numbers and arrows out of the expected lines.
std::vector<T> Outputs(int n) {
    std::vector<T> out;
    for (int i = 0; i < n; ++i) out.push_back({std::string("P") + static_cast<char>('a' + i)});
    return out;
}

} // namespace

// Each digit is wrapped by itself, so 12 becomes two subscripts. After a dot with something before
// it, digits stay full size up to the next letter: 10H2O keeps its 10, while the 2 behind H is
// lowered again.
TEST(FormulaText, DigitsBecomeSubscriptsOneByOne) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"H2SO4", "H<sub>2</sub>SO<sub>4</sub>"},
        {"NaCl", "NaCl"},
        {"", ""},
        {"H12", "H<sub>1</sub><sub>2</sub>"},
        {"Ca(OH)2", "Ca(OH)<sub>2</sub>"},
        // A hydrate: the water count after the dot is full size.
        {"CuSO4.5H2O", "CuSO<sub>4</sub>·5H<sub>2</sub>O"},
        {"Na2CO3.10H2O", "Na<sub>2</sub>CO<sub>3</sub>·10H<sub>2</sub>O"},
        {"C6H10O5.KI3", "C<sub>6</sub>H<sub>1</sub><sub>0</sub>O<sub>5</sub>·KI<sub>3</sub>"},
        {".5", ".<sub>5</sub>"}, // nothing before the dot: not a hydrate
        {"P red", "P red"},
        {"X²", "X<sub>²</sub>"}, // other numeric characters count too
    };
    for (auto& c : cases) EXPECT_EQ(Utils::GetElementSymbol(c.in), c.out) << c.in;
    EXPECT_EQ(Utils::TermText(2, "H2"), "2H<sub>2</sub>");
    EXPECT_EQ(Utils::TermText(1, "H2"), "H<sub>2</sub>");
    // A factor of 0 is left out just like 1.
    EXPECT_EQ(Utils::TermText(0, "H2"), "H<sub>2</sub>");
}

TEST(FormulaText, EquationMarksGasAndSolidOutputsButNotGlue) {
    auto r = MakeReaction(1, {{"Na", 2, 1}, {"H2O", 2, 2}}, {{"NaOH", 2, 2}, {"H2", 1, 3}});
    EXPECT_EQ(Utils::GetReactionEquation(*r), "2Na + 2H<sub>2</sub>O → 2NaOH + H<sub>2</sub>↑");
    // State 5 is the glue, which gets no arrow in the equation; solid NaCl gets one because the
    // inputs include a liquid.
    auto glue = MakeReaction(2, {{"Na2SiO3"}, {"HCl", 2}}, {{"H2SiO3", 1, 5}, {"NaCl", 2, 1}});
    EXPECT_EQ(Utils::GetReactionEquation(*glue),
              "Na<sub>2</sub>SiO<sub>3</sub> + 2HCl → H<sub>2</sub>SiO<sub>3</sub> + 2NaCl↓");
    EXPECT_EQ(ReactEquationText::OutputsLabel(*glue), "H<sub>2</sub>SiO<sub>3</sub>↓ + 2NaCl↓")
        << "the label marks glue with the down arrow too";
}

TEST(EquationLabel, LongOutputListsBreakByTheWidthOfTheLeftSide) {
    struct Case {
        std::vector<T> inputs;
        int outputs;
        const char* expected;
    };
    // The rows fit this rule: w is the number of inputs plus one for each that has a bracketed
    // group, so Ca(OH)2 and A give 3, and A(B), C(D) and E give 5. Below 5, a line holds 5 - w
    // outputs. A full line is followed by a break even when it is the last, as in the w = 4 row.
    const std::vector<Case> cases{
        // w = 3: two outputs a line, no break at the end; a continued line
        // starts with its "+", so no line ends in one.
        {{{"Ca(OH)2"}, {"A"}}, 5, "Pa + Pb\r\n+ Pc + Pd\r\n+ Pe"},
        // w = 4: every output on its own line, a break after the last.
        {{{"A"}, {"B"}, {"C"}, {"D"}}, 2, "Pa\r\n+ Pb\r\n"},
        // w = 5 or more: one line.
        {{{"A(B)"}, {"C(D)"}, {"E"}}, 3, "Pa + Pb + Pc"},
        // w = 1: four outputs a line.
        {{{"A"}}, 5, "Pa + Pb + Pc + Pd\r\n+ Pe"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ReactEquationText::OutputsLabel(*MakeReaction(1, c.inputs, Outputs(c.outputs))), c.expected);
}

TEST(EquationLabel, TemperatureAndConditionAnnotations) {
    engine::Engine e; // the condition words come from the language table
    struct Case {
        bool use;
        double lo, hi;
        const char* expected; // null: the label stays as it was
    };
    // With UseThermal off the label becomes a single space and still counts as changed. Otherwise
    // the infinite end decides: 100 to +infinity gives >100°C, -infinity to 0 gives <0°C, and
    // equal ends give one figure. A range open on both sides, or one with only its lower end at
    // +infinity, yields no text.
    const Case cases[] = {
        {false, 0, 0, " "},       {true, kInf, kInf, "heat"},   {true, 100, kInf, ">100°C"},
        {true, -kInf, 0, "<0°C"}, {true, 20, 30, "20 - 30°C"},  {true, 50, 50, "50°C"},
        {true, 0, 0, "0°C"},      {true, -kInf, kInf, nullptr}, {true, kInf, 20, nullptr},
    };
    for (auto& c : cases) {
        core::Reaction r;
        r.UseThermal = c.use;
        r.MinThermal = c.lo;
        r.MaxThermal = c.hi;
        // A marker text, so a call that returns false can be seen to leave out alone.
        std::string out = "before";
        bool changed = ReactEquationText::TemperatureLabel(r, out);
        EXPECT_EQ(changed, c.expected != nullptr) << c.lo << ".." << c.hi;
        EXPECT_EQ(out, c.expected ? c.expected : "before");
    }
}

// The words under the arrow follow the player's language; a catalyst is
// written by its formula.
TEST(EquationLabel, ConditionWordsFollowTheLanguage) {
    engine::Engine e; // the condition words come from the language table
    struct Case {
        bool light, catalyst;
        const char* english;
        const char* vietnamese;
    };
    const Case cases[] = {
        {false, false, "", ""},
        {true, false, "light", "a/s"},
        {false, true, "catalyst", "xt"}, // marked catalyst, but no catalyst among the terms
        {true, true, "catalyst, light", "xt, a/s"},
    };
    for (const char* language : {core::kEnglishCode, core::kVietnameseCode}) {
        core::SetCurrentLanguage(language);
        // Read back from core, so the expected column follows the language really in force.
        const bool vi = core::InVietnamese();
        for (auto& c : cases) {
            // A default Reaction has no terms, so the catalyst mark finds no formula and the
            // general word is used.
            core::Reaction r;
            r.UseLight = c.light;
            r.UseCatalyst = c.catalyst;
            EXPECT_EQ(ReactEquationText::LightLabel(r), vi ? c.vietnamese : c.english) << language;
        }
        core::Reaction heat;
        heat.UseThermal = true;
        heat.MinThermal = heat.MaxThermal = kInf;
        std::string out;
        ASSERT_TRUE(ReactEquationText::TemperatureLabel(heat, out));
        EXPECT_EQ(out, vi ? "t°" : "heat") << language;
    }
    // Ends on English, whose words the other tests here expect.
    core::SetCurrentLanguage(core::kEnglishCode);
}

// The down arrow marks what comes out of a liquid; the catalyst stands over
// the arrow and on neither side.
TEST(EquationLabel, PrecipitatesFromSolutionAndCatalystsOverTheArrow) {
    engine::Engine e;
    struct Case {
        const char* name;
        std::vector<T> inputs, outputs;
        bool catalyst;
        const char* inputsLabel;
        const char* outputsLabel;
        const char* equation;
    };
    // A solid output gets the down arrow only if an input other than mercury is in state 2, so MgO
    // from a solid and a gas stays plain. With UseCatalyst set, a substance that stands unchanged
    // on both sides is dropped from both, like Pt; MnO2 goes from 1 to 2 and stays. In that last
    // row three outputs fill the line allowed for two inputs, hence the break at the end of the
    // label. The equation string has no breaks.
    const std::vector<Case> cases{
        {"from a solution",
         {{"CuSO4"}, {"NaOH", 2}},
         {{"Cu(OH)2", 1, 1}, {"Na2SO4"}},
         false,
         "CuSO<sub>4</sub> + 2NaOH",
         "Cu(OH)<sub>2</sub>↓ + Na<sub>2</sub>SO<sub>4</sub>",
         "CuSO<sub>4</sub> + 2NaOH → Cu(OH)<sub>2</sub>↓ + Na<sub>2</sub>SO<sub>4</sub>"},
        {"burning magnesium",
         {{"Mg", 2, 1}, {"O2", 1, 3}},
         {{"MgO", 2, 1}},
         false,
         "2Mg + O<sub>2</sub>",
         "2MgO",
         "2Mg + O<sub>2</sub> → 2MgO"},
        {"heated permanganate",
         {{"KMnO4", 2, 1}},
         {{"K2MnO4", 1, 1}, {"MnO2", 1, 1}, {"O2", 1, 3}},
         false,
         "2KMnO<sub>4</sub>",
         "K<sub>2</sub>MnO<sub>4</sub> + MnO<sub>2</sub> + O<sub>2</sub>↑",
         "2KMnO<sub>4</sub> → K<sub>2</sub>MnO<sub>4</sub> + MnO<sub>2</sub> + O<sub>2</sub>↑"},
        {"mercury is no solution",
         {{"Hg", 1, 2}, {"S", 1, 1}},
         {{"HgS", 1, 1}},
         false,
         "Hg + S",
         "HgS",
         "Hg + S → HgS"},
        {"catalyst over the arrow",
         {{"NH3", 4, 3}, {"O2", 5, 3}, {"Pt", 1, 1}},
         {{"NO", 4, 3}, {"H2O", 6, 3}, {"Pt", 1, 1}},
         true,
         "4NH<sub>3</sub> + 5O<sub>2</sub>",
         "4NO↑ + 6H<sub>2</sub>O↑",
         "4NH<sub>3</sub> + 5O<sub>2</sub> → 4NO↑ + 6H<sub>2</sub>O↑"},
        // Manganese dioxide that changes is a product, not a catalyst.
        {"a changed solid is no catalyst",
         {{"H2O2", 2}, {"MnO2", 1, 1}},
         {{"H2O", 2}, {"O2", 1, 3}, {"MnO2", 2, 1}},
         true,
         "2H<sub>2</sub>O<sub>2</sub> + MnO<sub>2</sub>",
         "2H<sub>2</sub>O + O<sub>2</sub>↑ + 2MnO<sub>2</sub>↓\r\n",
         "2H<sub>2</sub>O<sub>2</sub> + MnO<sub>2</sub> → 2H<sub>2</sub>O + O<sub>2</sub>↑ + 2MnO<sub>2</sub>↓"},
    };
    core::SetCurrentLanguage(core::kEnglishCode);
    for (const auto& c : cases) {
        auto r = MakeReaction(1, c.inputs, c.outputs);
        r->UseCatalyst = c.catalyst;
        EXPECT_EQ(ReactEquationText::InputsLabel(*r), c.inputsLabel) << c.name;
        EXPECT_EQ(ReactEquationText::OutputsLabel(*r), c.outputsLabel) << c.name;
        EXPECT_EQ(Utils::GetReactionEquation(*r), c.equation) << c.name;
    }
    auto platinum = MakeReaction(2, {{"NH3", 4, 3}, {"O2", 5, 3}, {"Pt", 1, 1}}, {{"NO", 4, 3}, {"Pt", 1, 1}});
    platinum->UseCatalyst = true;
    platinum->UseLight = true;
    EXPECT_EQ(ReactEquationText::LightLabel(*platinum), "Pt, light");
}

namespace {
// An equation label as the scene builds it: a row of five texts.
engine::SceneObject* BuildLabel(engine::Engine& e, engine::Transform* parent) {
    auto* row = e.CreateObject("Equation", parent);
    row->AddComponent<engine::ui::HorizontalLayout>();
    row->AddComponent<engine::ui::RectSize>();
    auto label = [&](const char* name, const char* text) {
        auto* t = e.CreateObject(name, &row->transform)->AddComponent<engine::ui::Text>();
        t->text = text;
        return engine::Ref<engine::ui::Text>(t);
    };
    // The calls create the children in this order, which puts the arrow between inputs and
    // outputs.
    auto in = label("inputs", ""), arrow = label("arrow", " → "), out = label("outputs", "");
    auto temp = label("temperature", ""), light = label("light", "");
    row->AddComponent<ReactEquationText>([&](ReactEquationText& eq) {
        eq.inputsText = in;
        eq.arrowText = arrow;
        eq.outputText = out;
        eq.temperatureText = temp;
        eq.lightText = light;
    });
    return row;
}
} // namespace

TEST(EquationLabel, ProcessReactionFillsTheLabelsAndResizesAtOnce) {
    engine::Engine e;
    auto* row = BuildLabel(e, nullptr);
    auto* eq = row->GetComponent<ReactEquationText>();
    auto r = MakeReaction(7, {{"CaCO3", 1, 1}}, {{"CaO", 1, 1}, {"CO2", 1, 3}});
    r->UseThermal = true;
    r->MinThermal = 900;
    r->MaxThermal = kInf;
    eq->ProcessReaction(*r);
    EXPECT_EQ(eq->inputsText->text, "CaCO<sub>3</sub>");
    EXPECT_EQ(eq->outputText->text, "CaO + CO<sub>2</sub>↑") << "lime from heated chalk is no precipitate";
    EXPECT_EQ(eq->arrowText->text, " → ");
    EXPECT_EQ(eq->temperatureText->text, ">900°C");
    EXPECT_EQ(eq->lightText->text, "");
    auto* rect = row->GetComponent<engine::ui::RectSize>();
    // No frame has run, so the rebuild happened inside ProcessReaction, and once for all the
    // texts, not once for each.
    EXPECT_EQ(rect->rebuilds, 1);
    EXPECT_GT(rect->size.x, 0);

    core::Question q;
    q.Reaction = r;
    // Indexes into the inputs and outputs: 0 picks CaCO3 and 1 picks CO2, the second output. The
    // temperature left by ProcessReaction must be cleared.
    q.SourceElement = 0;
    q.DestinationElement = 1;
    eq->ProcessQuestion(q);
    EXPECT_EQ(eq->inputsText->text, "CaCO<sub>3</sub>");
    EXPECT_EQ(eq->outputText->text, "CO<sub>2</sub>") << "no coefficient, no arrow";
    EXPECT_EQ(eq->temperatureText->text, "");
    // The reaction has two outputs, so 2 is the first index past the end.
    q.DestinationElement = 2; // outside the list: the labels keep their texts
    eq->outputText->text = "kept";
    eq->ProcessQuestion(q);
    EXPECT_EQ(eq->outputText->text, "kept");
}

TEST(EquationPanel, ShowsOneLabelPerReactionDoneAndClearsOnHide) {
    // The path must equal the one set in labelTemplate below. The registry is not tied to the
    // engine, so the entry is removed by hand at the end.
    engine::Templates::Register("test/EquationLabel", [](engine::Engine& e, engine::Transform* parent) {
        return BuildLabel(e, parent);
    });
    engine::Engine e;
    engine::HeadlessRunner run(e);
    engine::LogCapture log;
    auto* bus = core::Mediator::Instance();
    auto* panelObj = e.CreateObject("Equations");
    panelObj->AddComponent<engine::ui::VerticalLayout>();
    panelObj->AddComponent<engine::ui::RectSize>();
    auto* panel = panelObj->AddComponent<chemistry::CurrentReactionUI>(
        [](chemistry::CurrentReactionUI& p) { p.labelTemplate.path = "test/EquationLabel"; });
    run.Frame();

    auto a = MakeReaction(1, {{"Zn"}, {"HCl", 2}}, {{"ZnCl2"}, {"H2", 1, 3}});
    auto b = MakeReaction(2, {{"Na"}}, {{"Na2O"}});
    // Same id as a but other terms. The H2 in the expected text shows that the label comes from
    // the first of the two.
    auto again = MakeReaction(1, {{"Zn"}}, {{"ZnCl2"}});
    auto list = std::make_shared<std::vector<core::ReactionPtr>>(std::vector<core::ReactionPtr>{a, again});
    bus->Notify(core::MediatorMessage::ShowEquation, chemistry::CurrentReactionUI::ReactionListArgument(list));
    bus->Notify(core::MediatorMessage::ShowEquation, engine::Value("not a list")); // ignored
    run.Frames(3);
    // The log counts list entries, duplicates included; only the labels are thinned by id.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "show equation for 2 reactions"));
    ASSERT_EQ(panelObj->transform.ChildCount(), 1u) << "the same reaction twice shows one label";
    auto* shown = panelObj->transform.GetChild(0)->Owner().GetComponent<ReactEquationText>();
    EXPECT_EQ(shown->outputText->text, "ZnCl<sub>2</sub> + H<sub>2</sub>↑");

    // The list now holds ids 1, 1 and 2, which makes two labels.
    list->push_back(b);
    bus->Notify(core::MediatorMessage::ShowEquation, chemistry::CurrentReactionUI::ReactionListArgument(list));
    run.Frames(2);
    EXPECT_EQ(panelObj->transform.ChildCount(), 2u) << "old labels are replaced, not added to";
    // Two stacked labels give exactly twice the height of one, with nothing added between them.
    EXPECT_EQ(panelObj->GetComponent<engine::ui::RectSize>()->size.y,
              panelObj->transform.GetChild(0)->Owner().GetComponent<engine::ui::RectSize>()->size.y * 2)
        << "the panel is resized for the new labels in the same frame";

    bus->Notify(core::MediatorMessage::HideEquation, engine::Value(""));
    run.Frames(2);
    EXPECT_EQ(panelObj->transform.ChildCount(), 0u);

    e.Destroy(&panel->Owner());
    run.Frame();
    bus->Notify(core::MediatorMessage::ShowEquation, chemistry::CurrentReactionUI::ReactionListArgument(list));
    EXPECT_EQ(core::Mediator::Pending(), 0u) << "a destroyed panel leaves the bus";
    engine::Templates::Unregister("test/EquationLabel");
}
