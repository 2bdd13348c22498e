// The headless lab's steps and report, on a small database.
#include "support/ChemFixture.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "scenes/HeadlessLab.h"
#include "scenes/LabBench.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using chemtest::ChemFixture;

namespace {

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
        f.Reaction(1, {{11, S, 2}, {367, L, 2}}, {{207, L, 2}, {1, G}});
        f.Install();
        ASSERT_NE(core::Datas::Instance(), nullptr);
        core::Mediator::Instance();
        bench = scenes::BuildLabBench(e);
        e.Step(1.0 / 60);
    }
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
    ASSERT_EQ(o->steps.size(), 3u);
    EXPECT_EQ(o->steps[1].kind, scenes::LabStep::Empty);
    EXPECT_EQ(o->dataDir, "/x");
    o = scenes::ParseLabArguments({"--data", "/y"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->dataDir, "/y");
}

TEST_F(HeadlessLab, EmptyPressesTheEmptyControl) {
    Build();
    auto report = Run({"Na", "H2O", "--wait", "5", "--empty"});
    EXPECT_TRUE(report.contents.empty());
    EXPECT_TRUE(bench.reactor->doneReactions.empty());
    report = Run({"Cu"});
    EXPECT_EQ(report.contents, std::vector<std::string>{"Cu"}) << "the emptied vessel takes new substances";
}

TEST(HeadlessLabReport, JsonWritesTextThatIsNotUtf8WithoutFailing) {
    scenes::LabReport report;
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
