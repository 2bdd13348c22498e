#pragma once
// The data store: reads the eleven text resources of the chemistry
// database at creation, parses them into the chemistry records, links them
// by ID and serves the tables for the rest of the run. Kept alive across
// scene loads. The tables are in table order; lookups take the first match.
#include "core/Element.h"
#include "core/Languages.h"
#include "core/Question.h"
#include "core/Quote.h"
#include "core/Reaction.h"
#include "core/Singleton.h"
#include "engine/Routine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class Datas : public Singleton<Datas> {
public:
    // Reads one resource by its name ("Data/nguyen_to"); nullopt when missing
    // (read as empty text).
    using ReadText = std::function<std::optional<std::string>(std::string_view path)>;

    // Resource names, in the order of the handle fields below.
    static constexpr std::string_view ElementsPath = "Data/nguyen_to";
    static constexpr std::string_view InputsPath = "Data/input";
    static constexpr std::string_view OutputsPath = "Data/output";
    static constexpr std::string_view ReactionsPath = "Data/phan_ung";
    static constexpr std::string_view StatesPath = "Data/the";
    static constexpr std::string_view ElementStatesPath = "Data/the_tung_chat";
    static constexpr std::string_view PhenomenonTypesPath = "Data/loai_hien_tuong";
    static constexpr std::string_view ReactionPhenomenaPath = "Data/hien_tuong";
    static constexpr std::string_view LanguagesPath = "Data/lang";
    static constexpr std::string_view QuestionsPath = "Data/question";
    static constexpr std::string_view QuotesPath = "Data/quotes";

    // --- resource handles: the raw texts as read (empty when missing)
    std::string elementsListData;           // "Data/nguyen_to"       substance table
    std::string inputListData;              // "Data/input"           reaction input table
    std::string outputListData;             // "Data/output"          reaction output table
    std::string reactListData;              // "Data/phan_ung"        reaction table
    std::string stateListData;              // "Data/the"             state table
    std::string elementStateData;           // "Data/the_tung_chat"   substance-state table
    std::string phenomenonTypeData;         // "Data/loai_hien_tuong" phenomenon type table
    std::string reactionPhenomenonListData; // "Data/hien_tuong"      reaction phenomenon table
    std::string languages;                  // "Data/lang"            language table
    std::string questions;                  // "Data/question"        question table
    std::string quotesData;                 // "Data/quotes"          quote file (XML)

    // --- the parsed tables; the store owns the records, others share them
    std::vector<QuotePtr> allQuotes;                           // document order
    std::vector<ElementPtr> allElements;                       // table order
    std::vector<ReactionInputPtr> allInputs;                   // table order
    std::vector<ReactionOutputPtr> allOutputs;                 // table order
    std::vector<ReactionPtr> allReactions;                     // table order, only with inputs and outputs
    std::vector<ElementStatesPtr> allState;                    // table order
    std::vector<ElementState_DetailPtr> allElementState;       // table order
    std::vector<PhenomenonTypePtr> allPhenomenonTypes;         // table order
    std::vector<ReactionPhenomenonPtr> allReactionPhenomenons; // table order
    std::map<std::string, Languages> allLanguages;             // key -> string; first row with a key wins
    std::vector<QuestionPtr> allQuestions;                     // table order

    // Pair recorded by the reaction-chain statistics (testTask).
    struct TestData {
        int reactID;
        int prevID;
    };

    // Reads the eleven resources through `read` into the handle fields, then
    // parses them (Parse). Returns Parse's result.
    bool Load(const ReadText& read);
    // Parses the handle fields into new tables, in this order:
    // language, state, substance-state, phenomenon type, substance, reaction
    // phenomenon, input, output, reaction, question table, quote file.
    // Malformed data stops the load with an error line in the log; the table
    // being read keeps the rows before the bad one and the tables not yet read
    // stay empty. A quote file that is not well-formed XML is logged as an
    // error and leaves allQuotes empty; the other tables stay loaded.
    // Returns false when either happened.
    bool Parse();
    // Changes on every Parse (unique in the process), so that anything built
    // from the tables knows when to build itself again.
    uint64_t TablesGeneration() const { return tablesGeneration_; }

    // --- lookups (first match in table order)
    // The first state of allState with that ID, or null.
    ElementStatesPtr GetState(int32_t id) const;
    // The first row of allElementState for the substance's ID, or null.
    ElementState_DetailPtr GetFirstElementStateDetail(const Element& element) const;
    // A new list of the states of allState, in state-table order, for which
    // allElementState has a row with the substance's ID and that state's ID;
    // each state record once.
    std::vector<ElementStatesPtr> GetElementStates(const Element& element) const;

    // Reaction-chain statistics from substance 11; the game never starts it.
    // Start it with StartRoutine(testTask()); ends when Space is pressed (or
    // when the queue runs empty).
    engine::Routine testTask();

protected:
    // Own creation behaviour (duplicates are not removed): survive scene
    // loads, read the resources through engine::Resources::LoadText and parse.
    void Awake() override;

private:
    uint64_t tablesGeneration_ = 0;
};

} // namespace core
