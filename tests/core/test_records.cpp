// The chemistry records.
#include "core/Element.h"
#include "core/Events.h"
#include "core/Question.h"
#include "core/Reaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace core {
namespace {

// Sets only what these tests look at: the ID for comparing and finding records, the symbol for
// building equations.
ElementPtr MakeElement(int id, std::string symbol) {
    auto e = std::make_shared<Element>();
    e->ID = id;
    e->Symbol = std::move(symbol);
    return e;
}

// Inputs and outputs are separate types with the same Element and State members, hence the
// template. The side shares the caller's records instead of copying them, so a change made through
// the side shows in the caller's element.
template <class Side> std::shared_ptr<Side> MakeSide(ElementPtr element, ElementStatesPtr state = nullptr) {
    auto side = std::make_shared<Side>();
    side->Element = std::move(element);
    side->State = std::move(state);
    return side;
}

TEST(Records, ElementDefaults) {
    Element e;
    EXPECT_EQ(e.ID, 0);
    EXPECT_TRUE(e.ElementName.empty());
    EXPECT_TRUE(e.Symbol.empty());
    EXPECT_EQ(e.Period, 0);
    EXPECT_EQ(e.Weight, 0);
    EXPECT_EQ(e.Electronegativity, 0.0f);
    EXPECT_FALSE(e.CanDissolve);
    EXPECT_FALSE(e.IsFree);
    EXPECT_FALSE(e.IsOpened);
    // No state record exists until one is assigned, so CurrentState has to be checked before it is
    // read.
    EXPECT_EQ(e.CurrentState, nullptr);
    EXPECT_TRUE(e.AvaiableStates.empty());
    EXPECT_TRUE(e.AvaiableStateDetails.empty());
}

// Copying treats the members in three ways: plain fields are carried over, IsOpened is reset, and
// CurrentState is cloned, while the two lists are new but point to the same records.
TEST(Records, CopyDropsIsOpenedAndOwnsItsCurrentState) {
    auto solid = std::make_shared<ElementStates>(1, "Rắn");
    auto liquid = std::make_shared<ElementStates>(2, "Lỏng");
    auto detail = std::make_shared<ElementState_Detail>(4, 7, 1, engine::Color{1, 0, 0, 1});

    Element source;
    source.ID = 7;
    source.ElementName = "water";
    source.PopularName = "nước";
    source.Symbol = "H2O";
    source.Period = 2;
    source.Group = "g";
    source.AtomicNumber = "an";
    source.EConfig = "ec";
    source.Weight = 18;
    source.Electronegativity = 1.5f;
    source.CanDissolve = true;
    source.IsFree = true;
    // Set here so that false in the copy proves a reset and not just an unset field.
    source.IsOpened = true;
    source.CurrentState = solid;
    source.AvaiableStates = {solid, liquid};
    source.AvaiableStateDetails = {detail};

    Element copy(source);
    EXPECT_FALSE(copy.IsOpened);
    EXPECT_EQ(copy.ID, 7);
    EXPECT_EQ(copy.ElementName, "water");
    EXPECT_EQ(copy.PopularName, "nước");
    EXPECT_EQ(copy.Symbol, "H2O");
    EXPECT_EQ(copy.Period, 2);
    EXPECT_EQ(copy.Group, "g");
    EXPECT_EQ(copy.AtomicNumber, "an");
    EXPECT_EQ(copy.EConfig, "ec");
    EXPECT_EQ(copy.Weight, 18);
    EXPECT_EQ(copy.Electronegativity, 1.5f);
    EXPECT_TRUE(copy.CanDissolve);
    EXPECT_TRUE(copy.IsFree);

    // A different state object with the same ID and name.
    ASSERT_NE(copy.CurrentState, nullptr);
    EXPECT_NE(copy.CurrentState, source.CurrentState);
    EXPECT_EQ(copy.CurrentState->ID, 1);
    EXPECT_EQ(copy.CurrentState->Name, "Rắn");
    // The clone matters because UpdateState writes into the current state in place; with a shared
    // record, changing the state of one copy would change the other as well.
    copy.CurrentState->ID = 3;
    EXPECT_EQ(source.CurrentState->ID, 1);
    EXPECT_EQ(solid->ID, 1);

    // New lists of the same records.
    ASSERT_EQ(copy.AvaiableStates.size(), 2u);
    EXPECT_EQ(copy.AvaiableStates[0], solid);
    EXPECT_EQ(copy.AvaiableStates[1], liquid);
    ASSERT_EQ(copy.AvaiableStateDetails.size(), 1u);
    EXPECT_EQ(copy.AvaiableStateDetails[0], detail);
    // Removing an entry affects one list only. The records inside are still shared, so writing to
    // a state through one list would show in both.
    copy.AvaiableStates.pop_back();
    EXPECT_EQ(source.AvaiableStates.size(), 2u);
}

// Both ways of copying, the constructor and Element::Copy, must cope with a null CurrentState
// instead of cloning through it.
TEST(Records, CopyOfSubstanceWithoutStateHasNone) {
    Element source;
    source.ID = 3;
    Element copy(source);
    EXPECT_EQ(copy.CurrentState, nullptr);
    auto shared = Element::Copy(source);
    EXPECT_EQ(shared->ID, 3);
    EXPECT_EQ(shared->CurrentState, nullptr);
}

TEST(Records, CopyAssignmentHasCopySemantics) {
    Element source;
    source.ID = 5;
    source.IsOpened = true;
    source.CurrentState = std::make_shared<ElementStates>(2, "Lỏng");
    Element target;
    // Starting from true shows that assignment clears the flag; merely leaving it alone would fail
    // the check below.
    target.IsOpened = true;
    target = source;
    EXPECT_EQ(target.ID, 5);
    EXPECT_FALSE(target.IsOpened);
    ASSERT_NE(target.CurrentState, nullptr);
    EXPECT_NE(target.CurrentState, source.CurrentState);
    EXPECT_EQ(target.CurrentState->ID, 2);
}

// The copy lives at another address and has a different IsOpened, yet it must compare equal, hash
// alike and be found, so that copies can stand in for the records in a list.
TEST(Records, CopyEqualsSourceAndIsFoundInItsList) {
    auto water = MakeElement(367, "H2O");
    water->IsOpened = true;
    Element copy(*water);
    EXPECT_TRUE(copy == *water);
    EXPECT_EQ(std::hash<Element>{}(copy), std::hash<Element>{}(*water));

    std::vector<ElementPtr> list{MakeElement(1, "Na"), water};
    EXPECT_TRUE(Contains(list, copy));
    // Lookup takes a record or a shared pointer and compares the records, not their addresses: in
    // {Na, H2O} a copy of water is at index 1, and a substance not in the list gives -1.
    EXPECT_EQ(IndexOf(list, copy), 1);
    auto sharedCopy = Element::Copy(*water);
    EXPECT_TRUE(Contains(list, sharedCopy));
    EXPECT_EQ(IndexOf(list, sharedCopy), 1);
    EXPECT_FALSE(Contains(list, *MakeElement(2, "K")));
    EXPECT_EQ(IndexOf(list, MakeElement(2, "K")), -1);

    EXPECT_TRUE(ElementEquals(water, sharedCopy));
    // Null is accepted on either side: it differs from any record and equals another null.
    EXPECT_FALSE(ElementEquals(water, nullptr));
    EXPECT_TRUE(ElementEquals(nullptr, nullptr));
    Element other;
    other.ID = 368;
    EXPECT_FALSE(other == *water);
}

// State and detail records hold plain values, so a copy can be changed without touching its
// source.
TEST(Records, StateCopiesAreIndependent) {
    ElementStates gas(3, "Khí");
    ElementStates copy(gas);
    EXPECT_EQ(copy.ID, 3);
    EXPECT_EQ(copy.Name, "Khí");
    copy.ID = 1;
    EXPECT_EQ(gas.ID, 3);

    ElementState_Detail detail(9, 7, 2, engine::Color{0.5f, 0, 0, 1});
    ElementState_Detail detailCopy(detail);
    EXPECT_EQ(detailCopy.ID, 9);
    EXPECT_EQ(detailCopy.ElementID, 7);
    EXPECT_EQ(detailCopy.StateID, 2);
    EXPECT_EQ(detailCopy.Color, (engine::Color{0.5f, 0, 0, 1}));
    EXPECT_EQ(ElementState_Detail{}.Color, engine::Color::Clear());
}

// State records count from 1 and the enum from 0: gas has state ID 3, but States::Air is 2.
// Converting between them needs the shift by one; a bare cast would turn gas into States::Wax.
TEST(Records, StatesEnumIsOneBelowStateIDs) {
    EXPECT_EQ(static_cast<int>(States::Solid), 0);
    EXPECT_EQ(static_cast<int>(States::Liquid), 1);
    EXPECT_EQ(static_cast<int>(States::Air), 2);
    EXPECT_EQ(static_cast<int>(States::Wax), 3);
    EXPECT_EQ(static_cast<int>(States::Glue), 4);
}

TEST(Records, ReactionDefaults) {
    Reaction r;
    EXPECT_EQ(r.ID, 0);
    EXPECT_TRUE(r.Equation.empty());
    EXPECT_TRUE(r.Inputs.empty());
    EXPECT_TRUE(r.Outputs.empty());
    EXPECT_TRUE(r.Phenomena.empty());
    EXPECT_TRUE(r.Catalysts.empty());
    EXPECT_EQ(r.MinThermal, 0.0);
    EXPECT_EQ(r.MaxThermal, 0.0);
    EXPECT_EQ(r.State, ReactionState::Start);
    // One check covers all six flags; a single one that starts as true fails it.
    EXPECT_FALSE(r.UseThermal || r.CanReact || r.UseLight || r.UseCatalyst || r.IsDecompose || r.UseCustomPhenomena);
    EXPECT_EQ(static_cast<int>(ReactionState::None), 0);
    EXPECT_EQ(static_cast<int>(ReactionState::Done), 3);
}

// Equality and hash must agree, since an unordered container compares only entries whose hashes
// lead to the same bucket. Both depend on the ID here, so two separately built reactions count as
// one.
TEST(Records, ReactionsWithSameIDAreEqualAndHashAlike) {
    auto a = std::make_shared<Reaction>();
    auto b = std::make_shared<Reaction>();
    a->ID = b->ID = 42;
    a->UseLight = true; // other fields do not matter
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(std::hash<Reaction>{}(*a), std::hash<Reaction>{}(*b));
    EXPECT_TRUE(ReactionEquals(a, b));
    EXPECT_EQ(ReactionPtrHash{}(a), ReactionPtrHash{}(b));

    // The custom hash and equality look through the pointers. With the standard ones a and b would
    // be two entries, because they are different objects.
    std::unordered_set<ReactionPtr, ReactionPtrHash, ReactionPtrEqual> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    std::vector<ReactionPtr> list{a};
    EXPECT_TRUE(Contains(list, b));
    EXPECT_TRUE(Contains(list, *b));
    // This changes the key of a reaction that went into the set above, which is acceptable only
    // because the set is not searched again. An ID must stay fixed while its reaction is in a
    // hashed container.
    b->ID = 43;
    EXPECT_FALSE(*a == *b);
    EXPECT_EQ(IndexOf(list, b), -1);
}

// Symbols appear in list order, with " + " between substances and " → " between the two sides.
TEST(Records, UpdateEquationJoinsRawSymbols) {
    Reaction r;
    r.Inputs = {MakeSide<ReactionInput>(MakeElement(1, "Na")), MakeSide<ReactionInput>(MakeElement(367, "H2O"))};
    r.Outputs = {MakeSide<ReactionOutput>(MakeElement(3, "NaOH")), MakeSide<ReactionOutput>(MakeElement(4, "H2"))};
    r.Inputs[0]->Factor = 2; // coefficients are not shown
    r.UpdateEquation();
    EXPECT_EQ(r.Equation, "Na + H2O → NaOH + H2");
}

// The arrow and its trailing space are written even when nothing follows, and the result is not
// trimmed.
TEST(Records, UpdateEquationWithoutOutputsEndsAfterArrow) {
    Reaction r;
    r.Inputs = {MakeSide<ReactionInput>(MakeElement(1, "CaCO3"))};
    r.UpdateEquation();
    EXPECT_EQ(r.Equation, "CaCO3 → ");
}

// A null substance gives an empty symbol but keeps its separator: two inputs still produce one " +
// ", which leaves the text starting with a space.
TEST(Records, UpdateEquationWithMissingSubstanceLeavesEmptySymbol) {
    Reaction r;
    r.Inputs = {MakeSide<ReactionInput>(nullptr), MakeSide<ReactionInput>(MakeElement(2, "O2"))};
    r.Outputs = {MakeSide<ReactionOutput>(MakeElement(3, "X"))};
    r.UpdateEquation();
    EXPECT_EQ(r.Equation, " + O2 → X");
}

// UpdateState copies only the ID of the side's state into the substance's current state. The
// record then has ID 2 but still the name "Rắn", so the ID is the part to rely on afterwards.
// Whoever shares that record sees the change too.
TEST(Records, UpdateStateChangesCurrentStateInPlace) {
    auto solid = std::make_shared<ElementStates>(1, "Rắn");
    auto element = MakeElement(5, "Fe");
    element->CurrentState = solid;
    auto input = MakeSide<ReactionInput>(element, std::make_shared<ElementStates>(2, "Lỏng"));
    input->UpdateState();
    EXPECT_EQ(element->CurrentState, solid); // the same record, changed
    EXPECT_EQ(solid->ID, 2);
    EXPECT_EQ(solid->Name, "Rắn");

    // The output works on the same element, so the one state record goes from 2 to 3.
    auto output = MakeSide<ReactionOutput>(element, std::make_shared<ElementStates>(3, "Khí"));
    output->UpdateState();
    EXPECT_EQ(solid->ID, 3);

    // Nothing to do without a substance or a state.
    MakeSide<ReactionOutput>(nullptr, std::make_shared<ElementStates>(1, "Rắn"))->UpdateState();
    MakeSide<ReactionInput>(element, nullptr)->UpdateState();
    // Still 3: a side lacking its substance or its state is skipped without an error.
    EXPECT_EQ(solid->ID, 3);
}

TEST(Records, QuestionFields) {
    Question q;
    EXPECT_EQ(q.Number, 0);
    EXPECT_EQ(q.Reaction, nullptr);
    EXPECT_EQ(q.SourceElement, 0);
    EXPECT_EQ(q.DestinationElement, 0);
    // The reaction is a shared pointer that starts out null, so it has to be assigned before its
    // ID can be reached.
    q.Reaction = std::make_shared<Reaction>();
    q.Reaction->ID = 9;
    q.DestinationElement = 1;
    EXPECT_EQ(q.Reaction->ID, 9);
}

TEST(Records, EventsCarryRecords) {
    ElementEvent onElement;
    ListElementEvent onList;
    QuestionEvent onQuestion;
    // Each event adds in its own decimal place, so a handler that is missed or called twice
    // changes the sum: 7 + 2 × 100 + 3 × 1000 = 3207.
    int seen = 0;
    onElement.Subscribe([&](const Element& e) { seen += e.ID; });
    onList.Subscribe([&](const std::vector<ElementPtr>& list) { seen += static_cast<int>(list.size()) * 100; });
    onQuestion.Subscribe([&](const Question& q) { seen += q.Number * 1000; });
    Element e;
    e.ID = 7;
    onElement.Raise(e);
    onList.Raise(std::vector<ElementPtr>{MakeElement(1, "a"), MakeElement(2, "b")});
    Question q;
    q.Number = 3;
    onQuestion.Raise(q);
    // The sum is read straight after the last Raise, so handlers must have run by the time Raise
    // returns.
    EXPECT_EQ(seen, 3207);
}

} // namespace
} // namespace core
