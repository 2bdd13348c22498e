/*
 * Decides which quiz question comes next and what a pass pays out, working on lists the caller
 * owns: passed question numbers and opened substance IDs. The selection functions scan the table
 * from the front, so row order is the order of the course. DrawRewards is the one function here
 * that changes a caller's list, appending to the opened IDs, which in turn decides what the next
 * scan finds. PlayTable drives the whole loop with its own lists and a seeded generator, until no
 * open question is left.
 */
#include "core/QuizProgress.h"

#include "core/Datas.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace core {

namespace {

bool Has(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// A draw in [0, 1] as a position among n (exactly 1 gives the last).
size_t Position(float r, size_t n) {
    auto k = static_cast<size_t>(std::floor(static_cast<double>(r) * static_cast<double>(n)));
    // With n = 5, r = 0.5 gives 2, and r = 1 gives 5, cut to 4. The list must not be empty, since
    // n - 1 would wrap around for 0.
    return k >= n ? n - 1 : k;
}

} // namespace

bool InPlay(const QuestionPtr& question) { return question && question->Reaction && !question->Retired; }

bool QuestionOpen(const Question& question, const std::vector<int32_t>& opened) {
    if (!question.Reaction) return false;
    // Absent inputs or substances don't lock a question, so one without inputs is open from the
    // start.
    for (const auto& input : question.Reaction->Inputs)
        if (input && input->Element && !input->Element->IsFree && !Has(opened, input->Element->ID)) return false;
    return true;
}

QuestionPtr FirstOpenQuestion(const std::vector<QuestionPtr>& table, const std::vector<int32_t>& passes,
                              const std::vector<int32_t>& opened) {
    for (const auto& q : table)
        if (InPlay(q) && !Has(passes, q->Number) && QuestionOpen(*q, opened)) return q;
    return nullptr;
}

QuestionPtr FirstUnpassedQuestion(const std::vector<QuestionPtr>& table, const std::vector<int32_t>& passes) {
    for (const auto& q : table)
        if (InPlay(q) && !Has(passes, q->Number)) return q;
    return nullptr;
}

std::vector<ElementPtr> MissingSubstances(const Question& question, const std::vector<int32_t>& opened) {
    std::vector<ElementPtr> missing;
    if (!question.Reaction) return missing;
    for (const auto& input : question.Reaction->Inputs) {
        if (!input || !input->Element || input->Element->IsFree || Has(opened, input->Element->ID)) continue;
        const int32_t id = input->Element->ID;
        // A substance used by two inputs is listed once, so it gets no double weight in the reward
        // draw.
        if (std::none_of(missing.begin(), missing.end(), [id](const ElementPtr& e) { return e->ID == id; }))
            missing.push_back(input->Element);
    }
    return missing;
}

std::vector<ElementPtr> NextLockedNeeds(const std::vector<QuestionPtr>& table, const std::vector<int32_t>& passes,
                                        const std::vector<int32_t>& opened) {
    for (const auto& q : table) {
        if (!InPlay(q) || Has(passes, q->Number)) continue;
        // An unpassed question that lacks nothing is already open, so the scan goes on to the
        // first locked one.
        if (auto missing = MissingSubstances(*q, opened); !missing.empty()) return missing;
    }
    return {};
}

std::vector<ElementPtr> DrawRewards(const std::vector<QuestionPtr>& table, const std::vector<ElementPtr>& substances,
                                    const std::vector<int32_t>& passes, std::vector<int32_t>& opened,
                                    const UniformDraw& draw) {
    std::vector<ElementPtr> rewards;
    const size_t n = substances.size();
    if (n == 0) return rewards;
    // The count's draw is not clamped: r = 1 gives k = N.
    const auto k = static_cast<size_t>(std::floor(static_cast<double>(draw()) * static_cast<double>(n)));
    // With n = 10, a draw of 0.25 gives k = 2 and two rewards; 0.35 gives k = 3 and one.
    const int count = k % 2 == 0 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        // Asked again for each reward: the first may have opened the question.
        const auto needs = NextLockedNeeds(table, passes, opened);
        const float r = draw();
        const ElementPtr& s = needs.empty() ? substances[Position(r, n)] : needs[Position(r, needs.size())];
        // An empty table slot uses up its draw and yields no reward.
        if (!s) continue;
        if (!Has(opened, s->ID)) opened.push_back(s->ID);
        rewards.push_back(s);
    }
    return rewards;
}

std::string TablePlay::Failure() const {
    if (!stalled) return {};
    return "question " + std::to_string(stalled->Number) + " needs " + (missing ? missing->Symbol : "?") +
           ", which no reward opened after " + std::to_string(passes) + " passes";
}

TablePlay PlayTable(const Datas& store, uint32_t seed) {
    std::mt19937 rng(seed);
    const UniformDraw draw = [&] { return engine::Random::UniformFloat(rng, 0.0f, 1.0f); };
    TablePlay play;
    std::vector<int32_t> passes, opened;
    // Ends because each round adds the question's number to the passed list, which keeps it from
    // being chosen again.
    while (auto q = FirstOpenQuestion(store.allQuestions, passes, opened)) {
        passes.push_back(q->Number);
        ++play.passes;
        DrawRewards(store.allQuestions, store.allElements, passes, opened, draw);
    }
    // Anything still unpassed here is locked, so it lacks at least one substance.
    if (auto left = FirstUnpassedQuestion(store.allQuestions, passes)) {
        play.stalled = left;
        auto missing = MissingSubstances(*left, opened);
        if (!missing.empty()) play.missing = missing.front();
    }
    return play;
}

} // namespace core
