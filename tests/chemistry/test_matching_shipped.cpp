// The search on the shipped database: the classic reactions are found, and
// the indexed search gives the reference search's reactions, order and log.
#include "chemistry/ReactController.h"
#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using core::ElementPtr;
using core::ReactionPtr;

namespace {

struct Shipped : ::testing::Test {
    engine::Engine e;
    core::Datas* d = nullptr;
    void SetUp() override {
        engine::Resources::SetDataFolder(std::filesystem::path(MOLARION_SOURCE_DIR) / "data");
        engine::Log::SetConsoleEnabled(false);
        d = core::Datas::Instance();
        engine::Log::SetConsoleEnabled(true);
        ASSERT_NE(d, nullptr);
        if (d->allReactions.empty()) GTEST_SKIP() << "no shipped tables";
    }
    ElementPtr BySymbol(const std::string& symbol, int state) {
        for (auto& el : d->allElements)
            if (el->Symbol == symbol) {
                auto copy = core::Element::Copy(*el);
                copy->CurrentState = std::make_shared<core::ElementStates>(state, "");
                return copy;
            }
        ADD_FAILURE() << "no substance " << symbol;
        return nullptr;
    }
    // The formulas of the outputs of the reactions found.
    std::vector<std::vector<std::string>> Products(const std::vector<ReactionPtr>& rs) {
        std::vector<std::vector<std::string>> out;
        for (auto& r : rs) {
            std::vector<std::string> side;
            for (auto& o : r->Outputs) side.push_back(o->Element ? o->Element->Symbol : "?");
            out.push_back(side);
        }
        return out;
    }
};

bool Makes(const std::vector<std::vector<std::string>>& products, const std::string& symbol) {
    for (auto& side : products)
        for (auto& s : side)
            if (s == symbol) return true;
    return false;
}

} // namespace

TEST_F(Shipped, ClassicReactionsAreFound) {
    constexpr int S = 1, L = 2;
    struct Case {
        std::vector<std::pair<std::string, int>> vessel;
        std::string product;
    };
    const std::vector<Case> cases{
        {{{"Na", S}, {"H2O", L}}, "H2"},
        {{{"Zn", S}, {"HCl", L}}, "ZnCl2"},
        {{{"CuSO4", L}, {"NaOH", L}}, "Cu(OH)2"},
        {{{"AgNO3", L}, {"NaCl", L}}, "AgCl"},
    };
    auto* rc = e.CreateObject("beaker")->AddComponent<chemistry::ReactController>();
    for (auto& c : cases) {
        std::vector<ElementPtr> vessel;
        for (auto& [symbol, state] : c.vessel) vessel.push_back(BySymbol(symbol, state));
        auto found = rc->FindAllAvaiableReact(vessel);
        EXPECT_TRUE(Makes(Products(found), c.product)) << c.vessel[0].first << " + " << c.vessel[1].first;
        for (auto& r : found) EXPECT_TRUE(r->CanReact) << "none of these needs heat: reaction " << r->ID;
    }
}

TEST_F(Shipped, IndexedSearchMatchesTheReferenceOnRandomVessels) {
    std::mt19937 rng(20261223);
    const auto& all = d->allElements;
    std::uniform_int_distribution<size_t> pick(0, all.size() - 1);
    std::uniform_int_distribution<int> size(1, 9), state(1, 5);
    // Vessels drawn around real reactions too, so that matches are common.
    std::uniform_int_distribution<size_t> pickReaction(0, d->allReactions.size() - 1);
    size_t matches = 0;
    engine::Log::SetConsoleEnabled(false); // thousands of match lines
    for (int round = 0; round < 600; ++round) {
        std::vector<ElementPtr> vessel;
        auto add = [&](const core::Element& el, int st) {
            for (auto& v : vessel)
                if (v->ID == el.ID) return;
            auto copy = core::Element::Copy(el);
            copy->CurrentState = std::make_shared<core::ElementStates>(st, "");
            vessel.push_back(copy);
        };
        if (round % 2 == 0) {
            auto& r = d->allReactions[pickReaction(rng)];
            for (auto& in : r->Inputs)
                if (in->Element && in->State) add(*in->Element, rng() % 4 == 0 ? state(rng) : in->State->ID);
        }
        int n = size(rng);
        while (static_cast<int>(vessel.size()) < n) {
            auto& el = *all[pick(rng)];
            add(el, el.AvaiableStates.empty() || rng() % 3 == 0 ? state(rng) : el.AvaiableStates[0]->ID);
        }
        std::shuffle(vessel.begin(), vessel.end(), rng);

        engine::LogCapture refLog;
        auto ref = core::Utils::FindAllAvaiableReactionReference(vessel);
        auto refLines = refLog.Texts(engine::LogLevel::Info);
        refLog.Clear();
        auto fast = core::Utils::FindAllAvaiableReaction(vessel);
        auto fastLines = refLog.Texts(engine::LogLevel::Info);
        ASSERT_EQ(fast.size(), ref.size()) << "round " << round;
        for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(fast[i]->ID, ref[i]->ID) << "round " << round;
        ASSERT_EQ(fastLines, refLines) << "round " << round;
        matches += ref.size();
    }
    engine::Log::SetConsoleEnabled(true);
    EXPECT_GT(matches, 200u) << "the vessels must exercise matches, not only misses";
}
