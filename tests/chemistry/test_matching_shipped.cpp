// The search on the shipped database: the classic reactions are found, and
// the indexed search gives the reference search's reactions, order and log.
#include "chemistry/ReactController.h"
#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

using core::ElementPtr;
using core::ReactionPtr;

namespace {

// Runs on the real tables under data/. The folder has to be set before Datas::Instance(), because
// creating the store loads it. A checkout whose reaction table is empty skips the tests instead of
// failing them.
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
    // Takes the first substance with the symbol and returns a copy, so that putting it in the
    // wanted state leaves the shared record in the database alone. An unknown symbol fails the
    // test without stopping it and returns null.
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
        // One match is enough: the vessel may allow several reactions, and only one of them has to
        // make the product.
        EXPECT_TRUE(Makes(Products(found), c.product)) << c.vessel[0].first << " + " << c.vessel[1].first;
        for (auto& r : found) EXPECT_TRUE(r->CanReact) << "none of these needs heat: reaction " << r->ID;
    }
}

namespace {

using Found = std::pair<std::vector<int>, std::vector<std::string>>; // reaction IDs, log lines

// Runs one search and keeps the IDs in the order returned together with its Info lines. The
// capture is opened just before the search, so two searches on the same vessel can be compared
// line by line.
Found Searched(const std::function<std::vector<ReactionPtr>(const std::vector<ElementPtr>&)>& search,
          const std::vector<ElementPtr>& vessel) {
    engine::LogCapture log;
    Found out;
    for (auto& r : search(vessel)) out.first.push_back(r->ID);
    out.second = log.Texts(engine::LogLevel::Info);
    return out;
}

// The reference's walk without what cannot match: a reaction one of whose
// input substances is missing from the vessel (or the subset) fails the fill
// test, and a subset larger than every reaction left fails the count test.
// What is left is walked as the reference walks it (subsets in mask order,
// reactions in table order), so vessels far past 30 substances can be
// checked against it.
std::vector<ReactionPtr> BoundedReference(const core::Datas& d, const std::vector<ElementPtr>& src) {
    // An input row without a substance can never be met, so its reaction is left out.
    auto inVessel = [&](const core::ReactionInputPtr& in) {
        return in && in->Element &&
               std::any_of(src.begin(), src.end(), [&](const ElementPtr& e) { return e->ID == in->Element->ID; });
    };
    size_t largest = 0;
    std::vector<ReactionPtr> possible; // table order
    for (auto& r : d.allReactions)
        if (std::all_of(r->Inputs.begin(), r->Inputs.end(), inVessel)) {
            possible.push_back(r);
            largest = std::max(largest, r->Inputs.size());
        }
    // Indexed by number of inputs, hence largest + 1 slots. A subset never grows past largest, so
    // its size is a valid index, and slot 0 is never read because the empty subset is not stored.
    std::vector<std::vector<ReactionPtr>> bySize(largest + 1); // by the count test
    for (auto& r : possible) bySize[r->Inputs.size()].push_back(r);
    std::vector<std::vector<size_t>> subsets;
    std::vector<size_t> pick;
    // Collects every non-empty set of up to largest positions, depth first. With three substances
    // and largest 2 it yields 0, 01, 02, 1, 12, 2, which is not yet mask order.
    std::function<void(size_t)> grow = [&](size_t from) {
        if (!pick.empty()) subsets.push_back(pick);
        if (pick.size() == largest) return;
        for (size_t i = from; i < src.size(); ++i) {
            pick.push_back(i);
            grow(i + 1);
            pick.pop_back();
        }
    };
    grow(0);
    // Comparing from the highest position down is the same as comparing bit masks. The example
    // above becomes 0, 1, 01, 2, 02, 12, that is masks 1 to 6. Both the log and the result order
    // depend on this.
    std::sort(subsets.begin(), subsets.end(), [](const std::vector<size_t>& a, const std::vector<size_t>& b) {
        return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
    });
    std::vector<ReactionPtr> candidates;
    for (auto& positions : subsets) {
        std::vector<ElementPtr> subset;
        std::string prefix;
        for (size_t i : positions) {
            subset.push_back(src[i]);
            prefix += src[i]->Symbol + ", ";
        }
        for (auto& r : bySize[subset.size()]) { // in table order
            bool present = std::all_of(r->Inputs.begin(), r->Inputs.end(), [&](const core::ReactionInputPtr& in) {
                return in && in->Element && std::any_of(subset.begin(), subset.end(), [&](const ElementPtr& e) {
                           return e->ID == in->Element->ID;
                       });
            });
            if (!present || !core::Utils::CheckContainElements(subset, r->Inputs)) continue;
            // A reaction matched by several subsets is returned once but logged for each of them.
            if (std::find(candidates.begin(), candidates.end(), r) == candidates.end()) candidates.push_back(r);
            engine::Log::Info(prefix + " can react: " + r->Equation);
        }
    }
    std::vector<ReactionPtr> full;
    // Reactions that use as many inputs as the vessel has substances push out all smaller ones.
    // The smaller ones are returned only when there is no such reaction.
    for (auto& r : candidates)
        if (r->Inputs.size() == src.size()) full.push_back(r);
    return full.empty() ? candidates : full;
}

} // namespace

TEST_F(Shipped, IndexedSearchMatchesTheReferenceOnRandomVessels) {
    // The fixed seed gives the same vessels on every run with the same standard library, so a
    // failing round can be repeated.
    std::mt19937 rng(20261223);
    const auto& all = d->allElements;
    std::uniform_int_distribution<size_t> pick(0, all.size() - 1);
    std::uniform_int_distribution<int> state(1, 5);
    // Vessels drawn around real reactions too, so that matches are common.
    std::uniform_int_distribution<size_t> pickReaction(0, d->allReactions.size() - 1);
    auto reference = [](const std::vector<ElementPtr>& v) { return core::Utils::FindAllAvaiableReactionReference(v); };
    auto bounded = [this](const std::vector<ElementPtr>& v) { return BoundedReference(*d, v); };
    auto indexed = [](const std::vector<ElementPtr>& v) { return core::Utils::FindAllAvaiableReaction(v); };
    size_t matches = 0, bigMatches = 0;
    engine::Log::SetConsoleEnabled(false); // thousands of match lines
    // Small vessels against the reference itself (and the bounded walk with
    // them), then vessels of up to 40 substances against the bounded walk.
    for (int round = 0; round < 639; ++round) {
        // Rounds 0 to 599 cycle through sizes 1 to 9 and rounds 600 to 611 through 10 to 12. The
        // last 27 rounds take each size from 14 to 40 once: round 612 gives 14 + 18 = 32, round
        // 621 gives 14.
        const int n = round < 600 ? 1 + round % 9 : round < 612 ? 10 + round % 3 : 14 + round % 27;
        std::vector<ElementPtr> vessel;
        // Ignores a substance already present, so IDs in a vessel are distinct and the filling
        // loop below goes on until enough different ones are drawn.
        auto add = [&](const core::Element& el, int st) {
            for (auto& v : vessel)
                if (v->ID == el.ID) return;
            auto copy = core::Element::Copy(el);
            copy->CurrentState = std::make_shared<core::ElementStates>(st, "");
            vessel.push_back(copy);
        };
        // Small vessels start from one reaction in even rounds and from none in odd ones; larger
        // ones start from n / 4 reactions, so 40 gives 10. All inputs are added, so a vessel can
        // end up with more than n substances.
        for (int around = 0; around < (n > 9 ? n / 4 : 1); ++around)
            if (round % 2 == 0 || n > 9) {
                auto& r = d->allReactions[pickReaction(rng)];
                // One input in four gets a random state instead of the one the reaction asks for,
                // which makes near misses as well as matches.
                for (auto& in : r->Inputs)
                    if (in->Element && in->State) add(*in->Element, rng() % 4 == 0 ? state(rng) : in->State->ID);
            }
        while (static_cast<int>(vessel.size()) < n) {
            auto& el = *all[pick(rng)];
            add(el, el.AvaiableStates.empty() || rng() % 3 == 0 ? state(rng) : el.AvaiableStates[0]->ID);
        }
        // Mixes the inputs of the chosen reactions with the filler, so that position in the vessel
        // says nothing about the reaction.
        std::shuffle(vessel.begin(), vessel.end(), rng);

        const Found fast = Searched(indexed, vessel);
        const Found slow = Searched(bounded, vessel);
        ASSERT_EQ(fast.first, slow.first) << "round " << round << ", " << vessel.size() << " substances";
        ASSERT_EQ(fast.second, slow.second) << "round " << round;
        // The reference is compared with the bounded walk, which has just been found equal to the
        // indexed search, so up to n = 12 all three agree.
        if (n <= 12) {
            const Found ref = Searched(reference, vessel);
            ASSERT_EQ(slow.first, ref.first) << "round " << round;
            ASSERT_EQ(slow.second, ref.second) << "round " << round;
        } else {
            bigMatches += fast.first.size();
        }
        matches += fast.first.size();
    }
    engine::Log::SetConsoleEnabled(true);
    // Without these floors the test would still pass if every search returned nothing.
    EXPECT_GT(matches, 200u) << "the vessels must exercise matches, not only misses";
    EXPECT_GT(bigMatches, 100u) << "the large vessels too";
}
