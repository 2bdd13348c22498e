#pragma once
// The substance menu: a scrolling panel of cards, one per substance and state
// the database gives a colour, shown 50 at a time as the list nears its
// bottom, filtered by a search over formulas; each card is made once and
// hidden while a search leaves it out. Pressing a card closes the menu,
// plays the arrival effect and adds the substance to the vessel.
#include "core/Element.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Templates.h"
#include "engine/Visuals.h"
#include "engine/ui/Widgets.h"
#include "ui/LanguageController.h"

#include <string>
#include <vector>

namespace lab {

class ContainerController;

class ElementListController : public engine::Component, public ui::ILanguageListener {
public:
    static constexpr int kBatch = 50;
    static constexpr const char* kByName = "By name";
    static constexpr const char* kNoMatch = "No substance matches";
    // Each liquid poured into one already there raises the level this much,
    // up to a beaker filled short of its rim.
    static constexpr float kPourRise = 0.1f;
    static constexpr float kFullFill = 0.6f;
    // Their keys in the language table.
    static constexpr const char* kByNameKey = "lab_search_by_name";
    static constexpr const char* kNoMatchKey = "lab_no_match";

    engine::Ref<ContainerController> mainContainer;
    engine::Ref<engine::SceneObject> itemContainer;
    engine::ObjectTemplate avatarTemplate;
    engine::Ref<engine::ui::ScrollView> scrollRect;
    engine::Ref<engine::ui::TextField> searchText;
    // Above the cards, what the search found when no formula matched: "By
    // name" over the cards found by name, or "No substance matches".
    // Optional; empty while no search runs or a formula matched.
    engine::Ref<engine::ui::Text> searchNote;
    engine::ObjectTemplate powderPourEffect;
    engine::Ref<engine::ParticleEffect> liquidPouring;
    int countLoad = 0;
    std::vector<core::ElementPtr> elements;
    bool searching = false;

    void Search(const std::string& input);
    void ProcessSearchInput(const std::string& input);
    // Presses the card of entry i, as its button does.
    void Press(size_t i);
    // The entries take the new symbol words, so later cards and the search
    // see the symbols as the player now reads them.
    void OnLanguageChanged(const ui::LanguageController& language) override;

protected:
    void Awake() override;

private:
    void OnScroll(engine::Vec2 position);
    void CreateBatch(size_t start);
    // Shows entry i's card, made the first time.
    void CreateCard(size_t i);
    void HideCards();
    // Entry i's formula in lower case, and as its card writes it, kept while
    // the formula stays.
    struct Symbol {
        std::string symbol, lower, written;
        const core::Element* of = nullptr; // the entry it was read from
        uint64_t version = 0;              // at this symbolsVersion_
    };
    uint64_t symbolsVersion_ = 1; // moves when the entries' formulas change
    Symbol& SymbolOf(size_t i);
    const std::string& LowerSymbol(size_t i) { return SymbolOf(i).lower; }
    const std::string& WrittenSymbol(size_t i);
    std::vector<Symbol> symbols_;
    std::vector<engine::Ref<engine::SceneObject>> cards_; // by entry, once made
    std::vector<size_t> shown_;                           // the entries whose cards show, so a search hides only those
    size_t lastMade_ = 0;                                 // one past the last entry whose card was made
    bool outOfOrder_ = false;                             // a card was made before one further down
    void OrderCards();
    void SetNote(const char* key, const char* english);
    // Entry i's names folded for the search (both languages), made once.
    const std::string& FoldedNames(size_t i);
    std::vector<std::string> foldedNames_;
    std::vector<bool> folded_;
    engine::Routine Pour(engine::Color color);

    std::string lastQuery; // what the shown matches were found for, while searching
};

} // namespace lab
