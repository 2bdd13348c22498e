// The headless lab's steps and report, on a small database.
#include "support/ChemFixture.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/Templates.h"
#include "scenes/HeadlessLab.h"
#include "scenes/LabBench.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

using chemtest::ChemFixture;

namespace {

// Plays the headless lab from argument strings to a report: ParseLabArguments turns the words into
// steps, RunLab carries them out on a bench, and the tests read contents, equations and failed
// runs from the result. Fixture tests call Build first, because it installs the small database and
// fills the bench that Run works on. Engine and bench last for the whole test, so a second Run
// starts with whatever the first left in the vessel. The argument and JSON tests need neither
// engine nor database.
constexpr int S = 1, L = 2, G = 3;

struct HeadlessLab : ::testing::Test {
    ChemFixture f;
    engine::Engine e;
    scenes::LabBench bench;

    void Build() {
        f.Substance(11, "Na", {S});
        f.Substance(367, "H2O", {L});
        f.Substance(207, "NaOH", {S, L}, true);
        f.Substance(1, "H2", {G});
        f.Substance(29, "Cu", {S});
        f.Substance(40, "A", {L});
        f.Substance(41, "B", {L});
        f.Substance(42, "P", {S});
        f.Reaction(1, {{11, S, 2}, {367, L, 2}}, {{207, L, 2}, {1, G}});
        f.Reaction(2, {{40, L}, {41, L}}, {{42, S}}); // a precipitate
        f.Install();
        ASSERT_NE(core::Datas::Instance(), nullptr);
        core::Mediator::Instance();
        bench = scenes::BuildLabBench(e);
        e.Step(1.0 / 60);
    }
    // An ASSERT cannot stand in a function that returns a value, so a failure is recorded with
    // EXPECT and an empty report comes back for the test to go on with.
    scenes::LabReport Run(std::vector<std::string> args) {
        std::string error;
        auto options = scenes::ParseLabArguments(args, error);
        EXPECT_TRUE(options) << error;
        if (!options) return {};
        auto report = scenes::RunLab(e, bench, options->steps, error);
        EXPECT_TRUE(report) << error;
        return report ? *report : scenes::LabReport{};
    }
};

} // namespace

TEST(HeadlessLabArguments, EmptyIsAStepAndDataTakesBothForms) {
    std::string error;
    auto o = scenes::ParseLabArguments({"Na", "--empty", "--data=/x", "H2O@liquid"}, error);
    ASSERT_TRUE(o) << error;
    // The data option is taken out of the sequence: Na, the emptying and H2O count, which makes
    // the emptying step 1.
    ASSERT_EQ(o->steps.size(), 3u);
    EXPECT_EQ(o->steps[1].kind, scenes::LabStep::Empty);
    EXPECT_EQ(o->dataDir, "/x");
    o = scenes::ParseLabArguments({"--data", "/y"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->dataDir, "/y");
}

TEST(HeadlessLabArguments, SeedIsAWholeNumberOrNothing) {
    struct Case {
        std::vector<std::string> args;
        std::optional<uint32_t> seed; // nullopt with `ok`: no seed given
        bool ok;
    };
    // 4294967295 is the largest uint32_t and must pass, while one more has to be refused rather
    // than wrap to 0.
    const Case cases[] = {
        {{"--quiz", "3"}, std::nullopt, true},
        {{"--seed", "7", "--quiz", "3"}, 7u, true},
        {{"--seed", "4294967295"}, 4294967295u, true},
        {{"--seed", "4294967296"}, std::nullopt, false},
        {{"--seed", "-1"}, std::nullopt, false},
        {{"--seed", "x"}, std::nullopt, false},
        {{"--seed"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = scenes::ParseLabArguments(c.args, error);
        ASSERT_EQ(o.has_value(), c.ok) << c.args.back() << ": " << error;
        if (o) {
            EXPECT_EQ(o->seed, c.seed) << c.args.back();
        }
    }
}

TEST_F(HeadlessLab, EmptyPressesTheEmptyControl) {
    Build();
    // The 5 seconds let sodium and water react, so there are products and an equation to clear.
    auto report = Run({"Na", "H2O", "--wait", "5", "--empty"});
    EXPECT_TRUE(report.contents.empty());
    EXPECT_TRUE(report.equations.empty()) << "the panel is cleared";
    EXPECT_TRUE(bench.reactor->doneReactions.empty());
    report = Run({"Cu"});
    EXPECT_EQ(report.contents, std::vector<std::string>{"Cu"}) << "the emptied vessel takes new substances";
}

TEST(HeadlessLabReport, JsonWritesTextThatIsNotUtf8WithoutFailing) {
    scenes::LabReport report;
    // 0xC3 opens a two-byte UTF-8 sequence that "a" cannot finish. The literal is split because a
    // hex escape would otherwise take the "a" as another digit.
    report.contents = {"N\xC3" "a", "H2O"};
    report.log = {"\xFF\xFE"};
    std::string text;
    ASSERT_NO_THROW(text = scenes::LabReportJson(report));
    auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["contents"][0], "N\xEF\xBF\xBD" "a") << "the bad byte reads as U+FFFD";
    EXPECT_EQ(json["contents"][1], "H2O");
    EXPECT_EQ(json["log"].size(), 1u);
    EXPECT_TRUE(json["reactions"].empty());
}

TEST_F(HeadlessLab, AFailedRunIsReported) {
    Build();
    engine::Templates::Register(scenes::kPrecipitateTemplate, [](engine::Engine&, engine::Transform*) -> engine::SceneObject* {
        throw std::runtime_error("no precipitate");
    });
    auto report = Run({"A", "B"});
    // Puts the real template back before the first ASSERT, so an early return cannot leave the
    // throwing one registered.
    scenes::RegisterLabTemplates();
    EXPECT_EQ(report.failedRuns, 1);
    ASSERT_FALSE(report.errors.empty());
    EXPECT_NE(report.errors.back().find("no precipitate"), std::string::npos);
    report = Run({"Na", "H2O"});
    EXPECT_EQ(report.failedRuns, 0) << "the next steps run";
    // The failed run handed nothing back: A and B are still there and react now.
    EXPECT_EQ(report.contents, (std::vector<std::string>{"P", "NaOH", "H2"}));
}
