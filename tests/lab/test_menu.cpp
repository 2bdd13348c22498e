// The substance menu on the real bench, driven through the UI driver.
#include "support/ChemFixture.h"
#include "account/GameManager.h"
#include "core/Mediator.h"
#include "core/Utils.h"
#include "engine/Drawing.h"
#include "engine/HeadlessRunner.h"
#include "engine/RecordingCanvas.h"
#include "engine/ui/Widgets.h"
#include "lab/ElementAvatar.h"
#include "lab/ElementListController.h"
#include "scenes/LabBench.h"
#include "ui/UIOpenClose_Alpha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using chemtest::ChemFixture;

namespace {

// State ids as the cards carry them in CurrentState->ID, so in the strings below "Cc@3" is the gas
// card of Cc and "Bb@2" its neighbour's solution.
constexpr int S = 1, L = 2, G = 3;

// The runner is built on the engine, so it must stay declared after it. There is no SetUp: each
// test first fills the fixture, then calls Build itself, because the first cards are made from
// whatever the database holds at that moment.
struct Menu : ::testing::Test {
    ChemFixture f;
    engine::Engine e;
    engine::HeadlessRunner run{e, 1.0 / 60};
    scenes::LabBench bench;

    // Install comes before the bench, whose list reads the substances. An ASSERT in a helper like
    // this one leaves only the helper: the test itself goes on.
    void Build() {
        f.Install();
        ASSERT_NE(core::Datas::Instance(), nullptr);
        core::Mediator::Instance();
        bench = scenes::BuildLabBench(e);
        run.Frame();
    }
    // Reads the cards in child order, so comparing the result checks both which cards show and
    // their sequence.
    std::vector<std::string> Cards() const {
        std::vector<std::string> out;
        for (auto* c : bench.cards->transform.Children()) {
            if (c->Owner().IsDestroying() || !c->Owner().ActiveSelf()) continue; // gone, or hidden by the search
            auto* a = c->Owner().GetComponent<lab::ElementAvatar>();
            out.push_back(a->element->Symbol + "@" + std::to_string(a->element->CurrentState->ID));
        }
        return out;
    }
    size_t CardCount() const { return Cards().size(); }
    // Empties the field first, so the text replaces the last query instead of being added to it.
    // The frame afterwards lets the search settle before the cards are read.
    void Type(const std::string& text) {
        engine::ui::UiDriver driver(e);
        bench.search->SetText("");
        driver.Type(scenes::kSearchFieldName, text);
        run.Frame();
    }
    // Finds only a card that is shown at the moment. A substance outside the current batch or
    // search gives null, so the tests type its formula before they press.
    engine::ui::Button* CardButton(const std::string& symbol, int state) {
        for (auto* c : bench.cards->transform.Children()) {
            if (c->Owner().IsDestroying() || !c->Owner().ActiveSelf()) continue; // gone, or hidden by the search
            auto* a = c->Owner().GetComponent<lab::ElementAvatar>();
            if (a->element->Symbol == symbol && a->element->CurrentState->ID == state)
                return c->Owner().GetComponent<engine::ui::Button>();
        }
        return nullptr;
    }
    void Open() {
        engine::ui::UiDriver driver(e);
        ASSERT_TRUE(driver.Click(scenes::kMenuButtonName));
    }
};

} // namespace

TEST_F(Menu, CardsComeFreeFirstThenOpenedAndOnePerStateInTableOrder) {
    // The expected order traced: Cc is free and leads, Dd is among the opened ones and follows,
    // then Aa and Bb keep their table order. Bb has two states and so gives two cards, the solid
    // before the solution.
    f.Substance(1, "Aa", {S});
    f.Substance(2, "Bb", {S, L}, true);
    f.Substance(3, "Cc", {G}, false, true); // free
    f.Substance(4, "Dd", {L});
    // Must be set before Build, since the first batch is put in order there.
    account::GameManager::Instance()->opened = {4};
    Build();
    EXPECT_EQ(Cards(), (std::vector<std::string>{"Cc@3", "Dd@2", "Aa@1", "Bb@1", "Bb@2"}));
}

TEST_F(Menu, BatchesOfFiftyAsTheListNearsItsBottomAndNoneWhileSearching) {
    // 60 substances with two states each make 120 entries, which come as batches of 50, 50 and 20.
    // The running number keeps every symbol different, even where the letter repeats after 26.
    for (int i = 0; i < 60; ++i) f.Substance(100 + i, "X" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i), {S, L});
    Build();
    EXPECT_EQ(CardCount(), 50u);
    engine::ui::UiDriver driver(e);
    // The position runs from 1 at the top to 0 at the bottom, so 0.05 is already near enough to
    // ask for the second batch.
    driver.Scroll("Cards", 0.05f);
    run.Frame();
    EXPECT_EQ(CardCount(), 100u);
    // Moves away from the bottom and back, so that the list nears its end anew. Only 20 entries
    // are left of the 120, so this batch is a short one.
    driver.Scroll("Cards", 0.5f);
    driver.Scroll("Cards", 0.0f);
    run.Frame();
    EXPECT_EQ(CardCount(), 120u);
    driver.Scroll("Cards", 0.5f);
    driver.Scroll("Cards", 0.05f);
    run.Frame();
    EXPECT_EQ(CardCount(), 120u) << "past the end nothing more";
    Type("xa1");
    // The number of matches is only a baseline here: what counts is that scrolling to the bottom
    // leaves it unchanged.
    const size_t matches = CardCount();
    driver.Scroll("Cards", 0.5f);
    driver.Scroll("Cards", 0.0f);
    run.Frame();
    EXPECT_EQ(CardCount(), matches) << "no batch while searching";
    bench.search->SetText("");
    run.Frame();
    EXPECT_EQ(CardCount(), 50u) << "clearing the search rebuilds the first batch";
    // Two further batches had been loaded before the search, and the counter is back at its start
    // together with the first batch.
    EXPECT_EQ(bench.menu->countLoad, 0);
}

TEST_F(Menu, TypingAidAndSearchOnFormulas) {
    // The high id stands first in the table. The result below lists H2O before H2O2 (id 2), which
    // shows that cards do not follow the ids.
    f.Substance(367, "H2O", {L});
    f.Substance(2, "H2O2", {L});
    f.Substance(3, "NaCl", {S, L}, true);
    f.Substance(4, "HCl", {L});
    f.Substance(5, "Na", {S});
    Build();
    Type("h2o");
    EXPECT_EQ(bench.search->GetText(), "H<sub>2</sub>O");
    // The caret counts the markup as well: H is 1, the opening tag 5, the digit 1, the closing tag
    // 6 and O 1, together 14. That puts it at the end of the text, ready for the next letter.
    EXPECT_EQ(bench.search->caretPosition, 14);
    EXPECT_EQ(Cards(), (std::vector<std::string>{"H2O@2", "H2O2@2"}));
    Type("cl");
    // The aid turns both letters into capitals, yet NaCl and HCl are still found, so the match
    // must ignore case.
    EXPECT_EQ(bench.search->GetText(), "CL");
    EXPECT_EQ(Cards(), (std::vector<std::string>{"NaCl@1", "NaCl@2", "HCl@2"}));
}

TEST_F(Menu, PressingCardsPlaysTheirArrivalAndAddsThemToTheVessel) {
    f.Substance(367, "H2O", {L});
    f.Substance(3, "NaCl", {S, L}, true);
    f.Substance(7, "O2", {G});
    Build();
    Open();
    Type("nacl");
    ASSERT_NE(CardButton("NaCl", S), nullptr);
    // NaCl has a card for each state, and the state passed here decides the arrival: the solid
    // falls as a heap, while the solution, pressed further down, is poured.
    ASSERT_TRUE(CardButton("NaCl", S)->Press());
    EXPECT_FALSE(bench.menuPanel->GetComponent<ui::UIOpenClose_Alpha>()->show) << "the menu closes";
    ASSERT_EQ(bench.container->solids.size(), 1u) << "a powder heap drops into the vessel";
    auto heap = bench.container->solids[0].Get();
    // Read before any frame has run, so this is the height the heap starts from and not one it has
    // fallen to.
    EXPECT_NEAR(heap->transform.Position().y, 1.4f, 1e-4f);
    // The heap exists at once, but the substance is looked for among the vessel's elements only
    // after this short run.
    run.RunFor(0.1);
    ASSERT_EQ(bench.container->elements.size(), 1u);
    EXPECT_EQ(bench.container->elements[0]->CurrentState->ID, S);

    Open();
    Type("o2");
    ASSERT_TRUE(CardButton("O2", G)->Press());
    // The one heap is still the salt from before.
    EXPECT_EQ(bench.container->solids.size(), 1u) << "a gas brings no heap";
    EXPECT_FALSE(bench.container->HasLiquid());

    // A liquid: the stream plays, the liquid starts to rise at 0.8 s.
    Open();
    Type("h2o");
    ASSERT_TRUE(CardButton("H2O", L)->Press());
    auto* stream = e.Find("Pouring stream")->GetComponent<engine::ParticleEffect>();
    EXPECT_TRUE(stream->IsEmitting());
    // The two runs bracket the start of the rise: at 0.7 s there is no liquid yet, at 0.9 s there
    // is. The third run ends at 2.1 s, just after the stream has stopped.
    run.RunFor(0.7);
    EXPECT_FALSE(bench.container->HasLiquid());
    run.RunFor(0.2);
    EXPECT_TRUE(bench.container->HasLiquid());
    run.RunFor(1.2);
    EXPECT_FALSE(stream->IsEmitting()) << "the stream stops at 2 s";
    // Solid NaCl, O2 and H2O: nothing in this database makes them react, so all three remain.
    EXPECT_EQ(bench.container->elements.size(), 3u);

    // A second liquid into a vessel that holds one: the stream, no new rise.
    const float fill = bench.container->liquidCtrl.Get()->Owner().GetComponent<engine::LiquidRenderer>()->fill;
    Open();
    Type("nacl");
    ASSERT_TRUE(CardButton("NaCl", L)->Press());
    // One second goes past the 0.8 s at which a first liquid begins to rise, so a restart from 0
    // would show up as a lower level.
    run.RunFor(1.0);
    EXPECT_GE(bench.container->liquidCtrl.Get()->Owner().GetComponent<engine::LiquidRenderer>()->fill, fill)
        << "the level keeps rising from where it was, it does not restart from 0";
}

TEST_F(Menu, EachCardHasTheColourOfItsOwnState) {
    // The colour strings put alpha first, then red, green and blue: FF 00 00 FF is opaque blue,
    // not red.
    f.Colored(8, "CuSO4", {{S, "#FFFFFFFF"}, {L, "#FF0000FF"}}, true); // white solid, blue solution
    f.Colored(9, "Ink", {{G, "#FF00FF00"}});
    Build();
    std::map<std::string, engine::Color> colours;
    for (auto* c : bench.cards->transform.Children()) {
        auto* a = c->Owner().GetComponent<lab::ElementAvatar>();
        // No frame is drawn in this test, so the cards have not made their pictures by themselves
        // and solid_image has to be filled by hand.
        a->MakeContents(); // as when it first shows
        ASSERT_NE(a->solid_image.Get(), nullptr);
        colours[a->element->Symbol + "@" + std::to_string(a->element->CurrentState->ID)] = a->solid_image->color;
    }
    // The map is keyed by symbol and state, so two cards with the same key would fall together and
    // the count would be less than 3.
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours["CuSO4@1"], chemtest::Hex("#FFFFFFFF"));
    EXPECT_EQ(colours["CuSO4@2"], chemtest::Hex("#FF0000FF")) << "the solution card is blue";
    EXPECT_EQ(colours["Ink@3"], chemtest::Hex("#FF00FF00"));
}

TEST_F(Menu, OneKeystrokeRunsOneSearchAndTheCardsAreKeptNotRebuilt) {
    // Fewer than one batch of 50, so all 30 cards exist from the start and no search needs to make
    // another.
    for (int i = 0; i < 30; ++i) f.Substance(100 + i, "Na" + std::to_string(i), {S});
    Build();
    bench.search->SetText("");
    run.Frame();
    const size_t shown = CardCount();
    ASSERT_EQ(shown, 30u);
    // Keeps the card pointers themselves. Comparing them later proves that the same objects are
    // still there in the same order, which comparing symbols would not.
    const std::vector<engine::Transform*> made = bench.cards->transform.Children();
    engine::ui::UiDriver driver(e);
    driver.Type(scenes::kSearchFieldName, "n"); // rewritten to N, which raises the change again
    EXPECT_EQ(bench.search->GetText(), "N");
    // Checked straight after typing, with no frame in between, so cards queued for destruction
    // would still be counted as pending.
    EXPECT_EQ(CardCount(), 30u);
    EXPECT_EQ(bench.cards->transform.Children(), made) << "the same cards show again";
    EXPECT_EQ(e.PendingDestroys(), 0u);
    run.Frame();
    // A long text typed in one frame hides every card; none is made or destroyed.
    driver.Type(scenes::kSearchFieldName, std::string(300, 'a'));
    EXPECT_EQ(CardCount(), 0u);
    EXPECT_EQ(bench.cards->transform.Children(), made);
    EXPECT_EQ(e.PendingDestroys(), 0u);
    run.Frame();
    bench.search->SetText("");
    run.Frame();
    EXPECT_EQ(CardCount(), 30u);
    EXPECT_EQ(bench.cards->transform.Children(), made);
}

// Cards made by a search for entries past the first batch take their place
// among the kept ones: whatever is shown reads in the order of the list.
TEST_F(Menu, KeptAndNewCardsShowInTheListsOrder) {
    // The first batch makes Na0 to Na49. The searches below add cards for entries beyond it, and
    // each new card must find its place among those already made.
    for (int i = 0; i < 120; ++i) f.Substance(100 + i, "Na" + std::to_string(i), {S});
    Build();
    bench.search->SetText("");
    run.Frame();
    const auto first = Cards();
    ASSERT_EQ(first.size(), static_cast<size_t>(lab::ElementListController::kBatch));
    auto names = [](std::vector<int> numbers) {
        std::vector<std::string> out;
        for (int n : numbers) out.push_back("Na" + std::to_string(n) + "@1");
        return out;
    };
    // Each query set at once: typed, its first letter would make every card.
    auto search = [&](const std::string& query) {
        bench.search->SetText(query);
        run.Frame();
    };
    search("Na11"); // Na11 in the first batch, Na110..Na119 at the end
    // Na11 was already made. The other ten are new and go behind Na49, with a gap for the entries
    // that have no card yet.
    EXPECT_EQ(Cards(), names({11, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119}));
    search("Na6"); // Na60..Na69 come in before the cards made at the end
    // Na60 to Na69 belong between Na49 and Na110, so simply appending new cards would break the
    // order here.
    EXPECT_EQ(Cards(), names({6, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69}));
    search("Na1"); // Na1, Na10..Na19, and Na100..Na109 new among the kept
    std::vector<int> ones = {1};
    for (int i = 10; i < 20; ++i) ones.push_back(i);
    // Na110 to Na119 were kept from the first search. Na100 to Na109 are made now and must go in
    // front of them.
    for (int i = 100; i < 120; ++i) ones.push_back(i);
    EXPECT_EQ(Cards(), names(ones));
    std::vector<std::string> all;
    // Looks at hidden cards too, unlike Cards(). By now 80 of the 120 entries have one: the first
    // 50 and three groups of ten.
    for (auto* c : bench.cards->transform.Children()) {
        auto* a = c->Owner().GetComponent<lab::ElementAvatar>();
        all.push_back(a->element->Symbol + "@1");
    }
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [&](const std::string& a, const std::string& b) {
        // Compares the numbers, because as text "Na10" would sort before "Na2". The parse starts
        // after "Na" and stops at the "@".
        return std::stoi(a.substr(2)) < std::stoi(b.substr(2));
    })) << "shown or hidden, the cards stay in the list's order";
    bench.search->SetText("");
    run.Frame();
    EXPECT_EQ(Cards(), first) << "the first batch again, the later cards hidden";
}

// A wide search lists every match, but a card makes its labels and pictures
// only when it first shows: those in sight in the open menu draw theirs in
// that frame, the rows far below make theirs as they scroll into view.
TEST_F(Menu, CardsMakeWhatTheyShowWhenTheyComeIntoSight) {
    for (int i = 0; i < 120; ++i) f.Substance(100 + i, "Na" + std::to_string(i), {S});
    Build();
    Open();
    // Gives the menu time to finish opening before the cards are judged by what is in sight.
    run.RunFor(1);
    Type("na");
    // A search is not held to the batch of 50: all 120 matches get a card at once.
    ASSERT_EQ(CardCount(), 120u);
    // One flag per card in child order, so front() is the top of the list and back() its last
    // entry. It is a snapshot and has to be called again after each drawing.
    auto made = [&] {
        std::vector<bool> out;
        for (auto* c : bench.cards->transform.Children())
            out.push_back(c->Owner().GetComponent<engine::ui::MadeWhenShown>()->Made());
        return out;
    };
    auto before = made();
    // Frames have run, but none was drawn: contents are made by drawing, not by the passing of
    // frames.
    EXPECT_EQ(std::count(before.begin(), before.end(), true), 0) << "nothing drawn yet";
    engine::RecordingCanvas canvas(1280, 720);
    engine::DrawFrame(e, canvas);
    auto now = made();
    const auto inSight = std::count(now.begin(), now.end(), true);
    EXPECT_GT(inSight, 0);
    EXPECT_LT(inSight, 60) << "a few rows, not the whole list";
    EXPECT_TRUE(now.front());
    EXPECT_FALSE(now.back());
    std::vector<std::string> texts;
    for (auto& c : canvas.commands)
        if (!c.text.empty()) texts.push_back(c.text);
    // The label holds the formula in its display form, so the expected text goes through the same
    // conversion.
    const std::string na0 = core::Utils::GetElementSymbol("Na0");
    EXPECT_NE(std::find(texts.begin(), texts.end(), na0), texts.end())
        << "the first card's formula is drawn in the frame its label was made";
    auto* first = bench.cards->transform.Children().front()->Owner().GetComponent<lab::ElementAvatar>();
    ASSERT_NE(first->elementName.Get(), nullptr);
    EXPECT_EQ(first->elementName->text, na0);

    // 0 is the bottom of the list. The frame comes before the drawing so that the new scroll
    // position has taken effect.
    bench.scroll->SetVerticalNormalizedPosition(0);
    run.Frame();
    engine::DrawFrame(e, canvas);
    EXPECT_TRUE(made().back()) << "the last row, scrolled into view";
}
