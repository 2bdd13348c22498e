/*
 * Tests which reactions are found for the contents of a vessel, and in which order. ChemFixture
 * installs small tables that core::Datas reads; Utils::FindAllAvaiableReaction then searches them
 * by substance and state, with rules for dissolving on top. ReactController::FindAllAvaiableReact
 * adds the water-and-metal rule and sets CanReact by the burner. The last tests compare the
 * indexed search with a reference search on random vessels and after a reload of the tables.
 * Results are compared as lists of IDs, so order and duplicates matter throughout.
 */
#include "support/ChemFixture.h"
#include "chemistry/ReactController.h"
#include "core/Utils.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <random>

using namespace chemtest;
using core::ElementPtr;
using core::ReactionPtr;
using core::Utils;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// State codes used in the tables and vessels below: solid, liquid, gas.
constexpr int S = 1, L = 2, G = 3;

// Substances: Na 11, K 19, Hg 80, H2O 367, NaCl 200 (dissolves), AgNO3 201
// (dissolves), AgCl 202, Zn 30, HCl 203, CaCO3 204, CaO 205, CO2 206,
// NaOH 207 (dissolves), H2 1, Cu 29 (does not dissolve).
void Standard(ChemFixture& f) {
    // The list holds the states a substance may have, and a final `true` marks one that dissolves.
    f.Substance(11, "Na", {S});
    f.Substance(19, "K", {S});
    f.Substance(80, "Hg", {L});
    f.Substance(367, "H2O", {L});
    f.Substance(200, "NaCl", {S, L}, true);
    f.Substance(201, "AgNO3", {S, L}, true);
    f.Substance(202, "AgCl", {S});
    f.Substance(30, "Zn", {S});
    f.Substance(203, "HCl", {L});
    f.Substance(204, "CaCO3", {S});
    f.Substance(205, "CaO", {S});
    f.Substance(206, "CO2", {G});
    f.Substance(207, "NaOH", {S, L}, true);
    f.Substance(1, "H2", {G});
    f.Substance(29, "Cu", {S});
    // Terms are ID, state and an optional factor. The order of these rows matters: tests reach
    // reactions by position in allReactions, so position 0 is reaction 1 and position 3 is
    // reaction 4. New rows belong at the end.
    f.Reaction(1, {{11, S, 2}, {367, L, 2}}, {{207, L, 2}, {1, G}});           // sodium and water
    f.Reaction(2, {{200, L}, {201, L}}, {{202, S}, {207, L}});                 // a precipitation (fixture chemistry)
    f.Reaction(3, {{30, S}, {203, L, 2}}, {{200, L}, {1, G}});                 // zinc and acid
    f.Reaction(4, {{204, S}}, {{205, S}, {206, G}}, "9999", true);             // decomposition with heat
    f.Reaction(5, {{30, S}, {203, L}, {201, L}}, {{202, S}});                  // uses three substances
    f.Reaction(6, {{200, S}, {29, S}}, {{202, S}});                            // solid input, not a decomposition
    f.Reaction(7, {{207, S}}, {{11, S}}, "", true);                            // solid input, a decomposition
    f.Reaction(9, {{200, L}, {367, L}}, {{207, L}});                           // the solvent is an input
    f.Reaction(10, {{201, L}, {80, L}}, {{202, S}});                           // mercury as the only liquid
    f.Reaction(8, {{19, S, 2}, {367, L, 2}}, {{207, L, 2}, {1, G}});           // potassium and water
    // Comes after the last row, since it hands over the finished tables; the callers read
    // Datas::Instance() afterwards.
    f.Install();
}

// Keeps order and repeats, so a comparison also catches a reaction that was found twice.
std::vector<int> Ids(const std::vector<ReactionPtr>& rs) {
    std::vector<int> out;
    for (auto& r : rs) out.push_back(r->ID);
    return out;
}

struct Matching : ::testing::Test {
    ChemFixture f;
    engine::Engine e;
    void SetUp() override {
        Standard(f);
        ASSERT_NE(core::Datas::Instance(), nullptr);
    }
    std::vector<int> Find(std::vector<ElementPtr> vessel) { return Ids(Utils::FindAllAvaiableReaction(vessel)); }
};

} // namespace

TEST(Combinations, SubsetsComeInMaskOrderAndAMissingSourceIsNamed) {
    std::vector<std::string> abc{"A", "B", "C"};
    std::vector<std::vector<std::string>> seen;
    for (const auto& s : Utils::Combinations(&abc)) seen.push_back(s);
    // Bit i of a counter decides whether element i is in: 3 is binary 011 and gives A and B, 4 is
    // 100 and gives C alone. Three elements make 8 subsets, the empty one included.
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                        {}, {"A"}, {"B"}, {"A", "B"}, {"C"}, {"A", "C"}, {"B", "C"}, {"A", "B", "C"}}));
    try {
        // The element type is spelled out because it cannot be deduced from nullptr. A try block
        // is used instead of a throw macro so that the error's paramName can be read.
        Utils::Combinations<int>(nullptr);
        FAIL() << "no error";
    } catch (const core::ArgumentMissingError& err) {
        EXPECT_EQ(err.paramName, "source");
    }
}

TEST_F(Matching, EmptyOrInertVesselsFindNothing) {
    EXPECT_TRUE(Find({}).empty());
    // Copper is an input of reaction 6 alone, which also needs NaCl, and CaO is an input of none.
    EXPECT_TRUE(Find({ChemFixture::InState(29, S), ChemFixture::InState(205, S)}).empty());
}

TEST_F(Matching, DissolvingRules) {
    auto naclSolid = ChemFixture::InState(200, S), agno3Solid = ChemFixture::InState(201, S);
    auto water = ChemFixture::InState(367, L), mercury = ChemFixture::InState(80, L);
    EXPECT_TRUE(Find({naclSolid, agno3Solid}).empty()) << "solids without a solvent";
    // Reaction 9 asks for liquid NaCl. The vessel holds it as a solid, which passes because water
    // is there to dissolve it.
    EXPECT_EQ(Find({naclSolid, water}), std::vector<int>{9}) << "a solid counts as its solution beside a solvent";
    EXPECT_TRUE(Find({agno3Solid, mercury}).empty()) << "mercury is never a solvent";
    // Reaction 10 needs AgNO3 as a liquid. Beside mercury the solid of the line above is not
    // turned into a solution, but one that is already liquid matches directly.
    EXPECT_EQ(Find({ChemFixture::InState(201, L), mercury}), std::vector<int>{10}) << "exact states still match";
    EXPECT_EQ(Find({ChemFixture::InState(200, L), ChemFixture::InState(201, L)}), std::vector<int>{2});
    EXPECT_TRUE(Find({ChemFixture::InState(29, S), water}).empty()) << "a non-dissolvable solid stays solid";
}

TEST_F(Matching, ALiquidDissolvableFillsASolidInputExceptInDecompositions) {
    // The reverse of dissolving: reaction 6 asks for solid NaCl and accepts it as a liquid.
    EXPECT_EQ(Find({ChemFixture::InState(200, L), ChemFixture::InState(29, S)}), std::vector<int>{6});
    EXPECT_TRUE(Find({ChemFixture::InState(207, L)}).empty()) << "reaction 7 is a decomposition";
    EXPECT_EQ(Find({ChemFixture::InState(207, S)}), std::vector<int>{7});
}

TEST_F(Matching, FullSetPreferenceAndFirstFoundOrderWithoutDuplicates) {
    auto zn = ChemFixture::InState(30, S), hcl = ChemFixture::InState(203, L), agno3 = ChemFixture::InState(201, L);
    // Zinc and acid alone would also match reaction 3, but a reaction that uses the whole vessel
    // pushes out those that use part of it.
    EXPECT_EQ(Find({zn, hcl, agno3}), std::vector<int>{5}) << "the three-substance reaction alone";
    EXPECT_EQ(Find({zn, hcl}), std::vector<int>{3});
    auto nacl = ChemFixture::InState(200, L);
    // No reaction uses all four: every candidate, in the order first found.
    EXPECT_EQ(Find({nacl, agno3, zn, hcl}), (std::vector<int>{2, 3, 5}));
}

TEST_F(Matching, TheLogLineNamesTheSubsetWithTwoBlanksBeforeCan) {
    LogCapture log;
    auto r1 = core::Datas::Instance()->allReactions.front();
    // The log line quotes the equation text, so it is written before the search. This plain form
    // leaves out the factors of 2.
    r1->UpdateEquation();
    Find({ChemFixture::InState(11, S), ChemFixture::InState(367, L)});
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Na, H2O,  can react: Na + H2O → NaOH + H2"));
}

TEST_F(Matching, WaterAndMetalRuleUsesTheTablesRecordsWheneverAnyLiquidIsPresent) {
    LogCapture log;
    auto* rc = e.CreateObject("beaker")->AddComponent<chemistry::ReactController>();
    auto na = ChemFixture::InState(11, S), k = ChemFixture::InState(19, S);
    auto hcl = ChemFixture::InState(203, L), zn = ChemFixture::InState(30, S);
    // Comes first because the log gathers lines over the whole test: after the next search
    // "contain water" would be there anyway.
    EXPECT_EQ(Ids(rc->FindAllAvaiableReact({na, zn})), std::vector<int>{}) << "no liquid, no metal rule";
    EXPECT_FALSE(log.Contains(LogLevel::Info, "contain water"));
    // Reaction 3 comes from the vessel itself. The rule then appends 1 for sodium and 8 for
    // potassium, although the vessel holds acid and no water.
    EXPECT_EQ(Ids(rc->FindAllAvaiableReact({zn, hcl, na, k})), (std::vector<int>{3, 1, 8}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "contain water"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "contain water and Na"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "contain water and K"));
    EXPECT_EQ(Ids(rc->FindAllAvaiableReact({na, ChemFixture::InState(80, L)})), std::vector<int>{1})
        << "even mercury counts as the liquid here";
    EXPECT_EQ(Ids(rc->FindAllAvaiableReact({na, ChemFixture::InState(367, L)})), std::vector<int>{1})
        << "found in the vessel and by the rule: once";
}

TEST_F(Matching, TheHeatGateFollowsTheBurner) {
    auto* rc = e.CreateObject("beaker")->AddComponent<chemistry::ReactController>();
    auto caco3 = ChemFixture::InState(204, S), zn = ChemFixture::InState(30, S), hcl = ChemFixture::InState(203, L);
    auto found = rc->FindAllAvaiableReact({caco3});
    ASSERT_EQ(Ids(found), std::vector<int>{4});
    // A reaction that lacks heat is still returned, so callers must look at CanReact and not just
    // at whether the list is empty. The search is repeated after each change of the burner.
    EXPECT_FALSE(found[0]->CanReact);
    rc->UseTemperature();
    EXPECT_TRUE(rc->FindAllAvaiableReact({caco3})[0]->CanReact);
    rc->UnusedTemperature();
    EXPECT_TRUE(rc->FindAllAvaiableReact({zn, hcl})[0]->CanReact) << "no heat needed: always let through";
}

TEST_F(Matching, OfferedPredicates) {
    auto& rs = core::Datas::Instance()->allReactions;
    EXPECT_TRUE(Utils::CheckReactionHasWater(*rs[0]));
    EXPECT_FALSE(Utils::CheckReactionHasWater(*rs[3]));
    EXPECT_FALSE(Utils::CheckReactionCreateHg(*rs[0]));
    // Mercury counts as a liquid here, although it is no solvent in the dissolving rules.
    EXPECT_TRUE(Utils::CheckContainerHasLiquid({ChemFixture::InState(80, L)}));
    EXPECT_FALSE(Utils::CheckContainerHasLiquid({ChemFixture::InState(29, S)}));
    EXPECT_TRUE(Utils::IsTransparentAir({1, 1, 1, 0.5f}));
    EXPECT_FALSE(Utils::IsTransparentAir({1, 1, 1, 1}));
    EXPECT_TRUE(Utils::CheckCanReact({ChemFixture::InState(30, S), ChemFixture::InState(203, L)}));
    EXPECT_EQ(rs[2]->Equation, "Zn + HCl → NaCl + H2") << "the check writes the plain equation";
    // The full search does find reaction 7 for this same vessel, so the two functions are not
    // interchangeable for a single substance.
    EXPECT_FALSE(Utils::CheckCanReact({ChemFixture::InState(207, S)})) << "single substances are not tried";
}

namespace {
// Reactions that name one substance twice leave room in their subset for a
// substance of any other ID, and vessels given by hand may hold one substance
// twice: the indexed search must agree with the reference there too.
void OddChemistry(ChemFixture& f) {
    f.Substance(11, "Na", {S});
    f.Substance(367, "H2O", {L});
    f.Substance(80, "Hg", {L});
    f.Substance(200, "NaCl", {S, L}, true);
    f.Substance(201, "AgNO3", {S, L}, true);
    f.Substance(30, "Zn", {S});
    f.Substance(203, "HCl", {L});
    f.Substance(29, "Cu", {S});
    f.Reaction(1, {{11, S}, {367, L}}, {{200, L}});
    f.Reaction(2, {{200, L}, {200, S}}, {{201, L}});            // one substance twice
    f.Reaction(3, {{30, S}, {30, S}, {203, L}}, {{29, S}});     // twice, beside another
    f.Reaction(4, {{200, S}}, {{201, S}}, "", true);
    f.Reaction(5, {{201, L}, {29, S}}, {{30, S}});
    f.Reaction(6, {{30, S}, {203, L}}, {{200, L}});
    f.Reaction(7, {{201, S}, {201, S}}, {{29, S}});             // twice, alone
    f.Install();
}
} // namespace

TEST(MatchingDifferential, IndexedSearchAgreesWithTheReferenceOnOddVessels) {
    ChemFixture f;
    engine::Engine e;
    OddChemistry(f);
    auto* d = core::Datas::Instance();
    ASSERT_NE(d, nullptr);
    // Gives the reactions their equation text up front, so that the lines logged by both searches
    // can be compared word for word.
    for (auto& r : d->allReactions) r->UpdateEquation();
    const std::vector<int> ids{11, 367, 80, 200, 201, 30, 203, 29};
    // The fixed seed repeats the same vessels on the next run, so a failing round can be looked at
    // again.
    std::mt19937 rng(11);
    size_t matches = 0;
    // 400 rounds of two searches would flood the console; the lines are still collected by
    // LogCapture, which the comparison reads.
    engine::Log::SetConsoleEnabled(false);
    for (int round = 0; round < 400; ++round) {
        std::vector<ElementPtr> vessel;
        // Sizes run from 1 to 12 and start over. The reference gets slow beyond that if it walks
        // all subsets: 12 substances already have 4096.
        const size_t n = 1 + static_cast<size_t>(round % 12);
        while (vessel.size() < n) // the same substance may come twice, in other states
            vessel.push_back(ChemFixture::InState(ids[rng() % ids.size()], 1 + static_cast<int>(rng() % 3)));
        LogCapture log;
        auto ref = Ids(Utils::FindAllAvaiableReactionReference(vessel));
        // Kept in a variable before the log is cleared for the second search.
        auto refLines = log.Texts(LogLevel::Info);
        log.Clear();
        auto fast = Ids(Utils::FindAllAvaiableReaction(vessel));
        // Compares the order as well as the set, so the indexed search must report matches in the
        // reference's order.
        ASSERT_EQ(fast, ref) << "round " << round;
        ASSERT_EQ(log.Texts(LogLevel::Info), refLines) << "round " << round;
        matches += ref.size();
    }
    engine::Log::SetConsoleEnabled(true);
    // Guards against an empty success: two searches that found nothing in every round would agree
    // too.
    EXPECT_GT(matches, 300u);
}

TEST(MatchingDifferential, TheIndexFollowsTablesReloadedWithTheSameNumberOfReactions) {
    engine::Engine e;
    ChemFixture first;
    first.Substance(30, "Zn", {S});
    first.Substance(203, "HCl", {L});
    first.Substance(29, "Cu", {S});
    first.Reaction(1, {{30, S}, {203, L}}, {{29, S}});
    first.Install();
    auto* d = core::Datas::Instance();
    ASSERT_NE(d, nullptr);
    auto zn = ChemFixture::InState(30, S), hcl = ChemFixture::InState(203, L), cu = ChemFixture::InState(29, S);
    // Searches once before the reload, so that an index built from the first tables exists and
    // could go stale.
    EXPECT_EQ(Ids(Utils::FindAllAvaiableReaction({zn, hcl})), std::vector<int>{1});

    ChemFixture second; // the same number of reactions, other inputs
    second.Substance(30, "Zn", {S});
    second.Substance(203, "HCl", {L});
    second.Substance(29, "Cu", {S});
    // Both the number of reactions and the ID stay the same and only the inputs change, so neither
    // is enough to notice the reload.
    second.Reaction(1, {{29, S}, {203, L}}, {{30, S}});
    second.Install();
    // The Datas instance is already loaded, so the newly installed texts have to be read in by an
    // explicit call.
    ASSERT_TRUE(d->Load([](std::string_view path) { return engine::Resources::LoadText(path); }));
    EXPECT_EQ(Ids(Utils::FindAllAvaiableReaction({cu, hcl})), std::vector<int>{1});
    EXPECT_TRUE(Utils::FindAllAvaiableReaction({zn, hcl}).empty());
    // Zinc is now a bystander; the reference, run on the same reloaded tables, supplies the
    // expected result.
    EXPECT_EQ(Ids(Utils::FindAllAvaiableReaction({zn, hcl, cu})), Ids(Utils::FindAllAvaiableReactionReference({zn, hcl, cu})));
}
