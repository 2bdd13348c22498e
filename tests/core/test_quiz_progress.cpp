// The quiz's order and reward rule without a scene: what a locked question
// lacks, where rewards go, and a whole play of a table.
#include "core/Datas.h"
#include "core/QuizProgress.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using core::ElementPtr;
using core::QuestionPtr;

struct Table {
    std::vector<ElementPtr> substances;
    std::vector<QuestionPtr> questions;

    ElementPtr Add(int32_t id, const std::string& symbol, bool free) {
        auto e = std::make_shared<core::Element>();
        e->ID = id;
        e->Symbol = symbol;
        e->IsFree = free;
        substances.push_back(e);
        return e;
    }
    // A question on a reaction of these inputs, making the first substance.
    void Ask(std::vector<ElementPtr> inputs) {
        auto r = std::make_shared<core::Reaction>();
        r->ID = static_cast<int32_t>(questions.size()) + 100;
        for (auto& e : inputs) {
            auto in = std::make_shared<core::ReactionInput>();
            in->Element = e;
            r->Inputs.push_back(in);
        }
        auto out = std::make_shared<core::ReactionOutput>();
        out->Element = substances.front();
        r->Outputs.push_back(out);
        auto q = std::make_shared<core::Question>();
        q->Number = static_cast<int32_t>(questions.size()) + 1;
        q->Reaction = r;
        questions.push_back(q);
    }
};

// Draws that come from a list, then 0.5 for ever.
core::UniformDraw Draws(std::deque<float> values) {
    return [values]() mutable {
        if (values.empty()) return 0.5f;
        float v = values.front();
        values.pop_front();
        return v;
    };
}

class QuizProgress : public ::testing::Test {
protected:
    void SetUp() override {
        water = t.Add(1, "W", true);
        salt = t.Add(2, "S", true);
        a = t.Add(3, "A", false);
        b = t.Add(4, "B", false);
        c = t.Add(5, "C", false);
        for (int i = 0; i < 5; ++i) t.Add(10 + i, "X" + std::to_string(i), false);
        t.Ask({water, salt}); // 1: free
        t.Ask({a, b, water}); // 2: lacks A and B
        t.Ask({salt});        // 3: free
        t.Ask({c, a});        // 4: lacks C and A
    }
    Table t;
    ElementPtr water, salt, a, b, c;
};

TEST_F(QuizProgress, TheFirstLockedQuestionSaysWhatItLacks) {
    struct Case {
        const char* what;
        std::vector<int32_t> passes, opened;
        std::vector<int32_t> needs;
    };
    const Case cases[] = {
        {"nothing opened", {}, {}, {3, 4}},
        {"one of two opened", {1}, {4}, {3}},
        {"question 2 open: question 4 is next", {1}, {3, 4}, {5}},
        {"question 2 passed though locked (a stage replayed): question 4 is next", {2}, {}, {5, 3}},
        {"nothing waits", {}, {3, 4, 5}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<int32_t> ids;
        for (auto& e : core::NextLockedNeeds(t.questions, k.passes, k.opened)) ids.push_back(e->ID);
        EXPECT_EQ(ids, k.needs);
    }
}

TEST_F(QuizProgress, ARetiredQuestionIsNeitherAskedNorWaitedFor) {
    t.questions[1]->Retired = true; // question 2, locked
    t.questions[2]->Retired = true; // question 3, open
    std::vector<int32_t> ids;
    for (auto& e : core::NextLockedNeeds(t.questions, {1}, {})) ids.push_back(e->ID);
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 3})) << "question 4's lacks, not question 2's";
    EXPECT_EQ(core::FirstOpenQuestion(t.questions, {1}, {3, 5}), t.questions[3]);
    EXPECT_EQ(core::FirstOpenQuestion(t.questions, {1}, {}), nullptr) << "not question 3";
    EXPECT_EQ(core::FirstUnpassedQuestion(t.questions, {1, 4}), nullptr) << "the end of the course";
    core::Datas store;
    store.allElements = t.substances;
    store.allQuestions = t.questions;
    // Question 4 lacks two substances and follows one pass: the plays whose
    // one pass paid two rewards end; the others wait for question 4, never
    // for a retired one.
    int complete = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        auto play = core::PlayTable(store, seed);
        complete += play.Complete();
        EXPECT_EQ(play.Complete() ? 2 : 1, play.passes) << seed;
        EXPECT_EQ(play.stalled, play.Complete() ? nullptr : t.questions[3]) << seed;
    }
    EXPECT_GT(complete, 0);
}

TEST_F(QuizProgress, RewardsGoToWhatTheNextLockedQuestionLacksFirst) {
    const size_t n = t.substances.size(); // 10
    struct Case {
        const char* what;
        std::deque<float> draws; // the count's draw, then one per reward
        std::vector<int32_t> opened;
        std::vector<int32_t> want;
    };
    const Case cases[] = {
        // 0.25 × 10 = 2, even: two rewards; the first of A, B, then the one left.
        {"two rewards open question 2", {0.25f, 0.0f, 0.9f}, {}, {3, 4}},
        // 0.35 × 10 = 3, odd: one reward, the second of question 2's lacks.
        {"one reward", {0.35f, 0.9f}, {}, {4}},
        // Question 2 opened by the first reward: the second goes to question 4's C.
        {"the second reward moves on", {0.0f, 0.0f, 0.0f}, {4}, {3, 5}},
        // Nothing waits: any substance of the table, by position.
        {"nothing waits", {0.0f, 0.0f, 1.0f}, {3, 4, 5}, {1, 14}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<int32_t> opened = k.opened;
        auto rewards = core::DrawRewards(t.questions, t.substances, {1}, opened, Draws(k.draws));
        std::vector<int32_t> ids;
        for (auto& e : rewards) ids.push_back(e->ID);
        EXPECT_EQ(ids, k.want);
        for (int32_t id : ids) EXPECT_EQ(std::count(opened.begin(), opened.end(), id), 1) << id;
    }
    EXPECT_EQ(n, 10u);
    std::vector<int32_t> opened;
    EXPECT_TRUE(core::DrawRewards(t.questions, {}, {}, opened, Draws({})).empty()) << "no substances, no rewards";
}

TEST_F(QuizProgress, APlayReachesTheEndOrNamesTheQuestionThatWaits) {
    core::Datas store;
    store.allElements = t.substances;
    store.allQuestions = t.questions;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        auto play = core::PlayTable(store, seed);
        EXPECT_TRUE(play.Complete()) << seed << ": " << play.Failure();
        EXPECT_EQ(play.passes, 4) << seed;
    }
    // Question 3 needs three locked substances behind one free question: its
    // one pass brings two rewards at most.
    t.questions.erase(t.questions.begin() + 2, t.questions.end());
    t.Ask({a, b, c});
    t.questions[1]->Reaction = nullptr; // a question without a reaction is left out
    store.allQuestions = t.questions;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        auto play = core::PlayTable(store, seed);
        ASSERT_FALSE(play.Complete()) << seed;
        EXPECT_EQ(play.stalled, t.questions[2]);
        EXPECT_EQ(play.passes, 1);
        ASSERT_NE(play.missing, nullptr);
        EXPECT_TRUE(play.missing == a || play.missing == b || play.missing == c);
        EXPECT_EQ(play.Failure(),
                  "question 3 needs " + play.missing->Symbol + ", which no reward opened after 1 passes");
    }
}

} // namespace
