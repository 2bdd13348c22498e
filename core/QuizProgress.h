#pragma once
// The quiz's order and its rewards, apart from any scene: which question is
// open to a player, what the next locked question still lacks, how the one
// or two rewards of a pass are drawn, and a whole play of the table by those
// rules (the data check plays it for several seeds).
//
// The reward rule: the number of rewards is one or two, drawn as always. Each
// reward goes first to the substances that the first locked question (in
// table order) lacks, one of them at random; only when no question waits for
// a substance is the reward any substance of the table. So every pass brings
// the next locked question one substance nearer, and a table is played to its
// end whenever it has enough open questions to pay for what the locked ones
// need; PlayTable tells which question and substance stop a table that has not.
#include "core/Element.h"
#include "core/Question.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core {

class Datas;

// A uniform draw in [0, 1].
using UniformDraw = std::function<float()>;

// The question is part of the course: it has a reaction and is not retired.
bool InPlay(const QuestionPtr& question);

// The question can be played: it has a reaction, and every input whose
// substance is not free names an opened substance.
bool QuestionOpen(const Question& question, const std::vector<int32_t>& opened);

// Below, retired questions are left out as if the table did not hold them.

// The first question in table order that is not passed and is open; null when none.
QuestionPtr FirstOpenQuestion(const std::vector<QuestionPtr>& table, const std::vector<int32_t>& passes,
                              const std::vector<int32_t>& opened);

// The first question in table order that is not passed and has a reaction,
// open or not; null when every playable question is passed.
QuestionPtr FirstUnpassedQuestion(const std::vector<QuestionPtr>& table, const std::vector<int32_t>& passes);

// The substances (not free, not opened) the question's inputs lack, in input order, each once.
std::vector<ElementPtr> MissingSubstances(const Question& question, const std::vector<int32_t>& opened);

// What the first locked, unpassed question in table order lacks; empty when no question waits.
std::vector<ElementPtr> NextLockedNeeds(const std::vector<QuestionPtr>& table, const std::vector<int32_t>& passes,
                                        const std::vector<int32_t>& opened);

// The rewards of one pass by the rule above. Every reward's ID is appended to
// `opened` unless already there; the list may name a substance twice.
std::vector<ElementPtr> DrawRewards(const std::vector<QuestionPtr>& table, const std::vector<ElementPtr>& substances,
                                    const std::vector<int32_t>& passes, std::vector<int32_t>& opened,
                                    const UniformDraw& draw);

// A play of the whole table as a player who passes every question shown and
// takes its rewards.
struct TablePlay {
    int passes = 0;      // questions passed
    QuestionPtr stalled; // the question no reward opened; null when the play reached the end
    ElementPtr missing;  // the first substance it still lacks
    bool Complete() const { return !stalled; }
    // "question 39 needs Na2O, which no reward opened after 122 passes"; empty when complete.
    std::string Failure() const;
};
TablePlay PlayTable(const Datas& store, uint32_t seed);

} // namespace core
