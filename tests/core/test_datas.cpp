// The data tables and their loader, on small fixture texts.
#include "core/Datas.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace core {
namespace {

using engine::LogCapture;
using engine::LogLevel;
namespace fs = std::filesystem;

// Stands for an open end of a temperature range.
constexpr double kInf = std::numeric_limits<double>::infinity();

using Files = std::map<std::string, std::string, std::less<>>;

// Makes a reader over its own copy of the map, so later edits need a new reader. A path that is
// not in the map gives no value, which is how a missing resource looks to the loader. The map's
// transparent comparison allows the lookup by string_view.
Datas::ReadText Reader(const Files& files) {
    return [files](std::string_view path) -> std::optional<std::string> {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

// A small consistent database: Na + H2O -> NaOH + H2 as reaction 10.
Files Base() {
    // Row keys are integers, so the title rows drop out by themselves. In nguyen_to the key is the
    // second column, which is why tests can put any text in the first. State rows hold the
    // substance ID in column 1, the state in column 3 and the colour in column 6, counted from
    // zero; input and output rows hold reaction, substance, factor and, in column 5, the state.
    return {
        {"Data/lang", "hd,hỗn hợp,mixture\r\n"},
        {"Data/the", "ID,Name\r\n1,Rắn\r\n2,Lỏng\r\n3,Khí\r\n"},
        {"Data/the_tung_chat", "ID,ElementID,Name,StateID,a,b,Color\r\n"
                               "1,1,Na,1,,,#FFC0C0C0\r\n"
                               "2,367,H2O,2,,,#40FFFFFF\r\n"
                               "3,3,NaOH,1,,,\r\n"
                               "4,3,NaOH,2,,,#FF0000FF\r\n"
                               "5,4,H2,3,,,\r\n"},
        {"Data/loai_hien_tuong", "ID,Name\r\n1,Bubble\r\n2,Fire\r\n"},
        {"Data/nguyen_to", "No,ID,Symbol,Name,CanDissolve,IsFree\r\n"
                           "1,1,Na,natri,0,1\r\n"
                           "2,367,H2O,nước,1,1\r\n"
                           "3,3,NaOH,xút,1,0\r\n"
                           "4,4,H2,hiđro,0,0\r\n"},
        {"Data/hien_tuong", "ID,ReactionID,PhenomenonID\r\n1,10,1\r\n2,10,2\r\n"},
        {"Data/input", "ID,ReactionID,ElementID,Factor,Name,StateID\r\n1,10,1,2,Na,1\r\n2,10,367,2,H2O,2\r\n"},
        {"Data/output", "ID,ReactionID,ElementID,Factor,Name,StateID\r\n1,10,3,2,NaOH,2\r\n2,10,4,1,H2,3\r\n"},
        {"Data/phan_ung", "ID,Temp,Cond,Decompose,Custom\r\n10,,,0\r\n"},
        {"Data/question", "ReactionID,Source,Destination\r\n10,0,1\r\n"},
        {"Data/quotes", "<quotes><quote id=\"1\" category=\"c\" author=\"a\">Hi</quote></quotes>"},
    };
}

// A test edits files, then calls Load(), which hands the current texts to the loader. Tables that
// were not edited stay consistent with each other, so a failure points to the edited one.
class DatasTest : public ::testing::Test {
protected:
    bool Load() { return d.Load(Reader(files)); }
    // Returns the first record with the ID in table order, or null.
    ElementPtr FindElement(int id) const {
        for (auto& e : d.allElements)
            if (e->ID == id) return e;
        return nullptr;
    }
    ReactionPtr FindReaction(int id) const {
        for (auto& r : d.allReactions)
            if (r->ID == id) return r;
        return nullptr;
    }

    LogCapture log;
    Files files = Base();
    Datas d; // a component not attached to a scene object: Load only
};

TEST_F(DatasTest, LoadsTheBaseDatabase) {
    EXPECT_TRUE(Load());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(d.allLanguages.size(), 1u);
    EXPECT_EQ(d.allState.size(), 3u);
    EXPECT_EQ(d.allElementState.size(), 5u);
    EXPECT_EQ(d.allPhenomenonTypes.size(), 2u);
    EXPECT_EQ(d.allElements.size(), 4u);
    EXPECT_EQ(d.allReactionPhenomenons.size(), 2u);
    EXPECT_EQ(d.allInputs.size(), 2u);
    EXPECT_EQ(d.allOutputs.size(), 2u);
    ASSERT_EQ(d.allReactions.size(), 1u);
    ASSERT_EQ(d.allQuestions.size(), 1u);
    ASSERT_EQ(d.allQuotes.size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "reaction count: 1"));

    // The raw texts stay in the handle fields.
    EXPECT_EQ(d.elementsListData, files["Data/nguyen_to"]);
    EXPECT_EQ(d.quotesData, files["Data/quotes"]);
    EXPECT_EQ(d.stateListData, files["Data/the"]);

    auto r = d.allReactions[0];
    EXPECT_EQ(r->ID, 10);
    ASSERT_EQ(r->Inputs.size(), 2u);
    ASSERT_EQ(r->Outputs.size(), 2u);
    ASSERT_EQ(r->Phenomena.size(), 2u);
    EXPECT_TRUE(r->Catalysts.empty());
    // Pointers are compared: the reaction holds the records of the input table themselves, so a
    // change to one is seen through both.
    EXPECT_EQ(r->Inputs[0], d.allInputs[0]); // shared records
    EXPECT_EQ(r->Inputs[1]->Element, FindElement(367));
    EXPECT_EQ(r->Inputs[0]->Factor, 2);
    EXPECT_EQ(r->Outputs[1]->Element->Symbol, "H2");
    EXPECT_EQ(r->Phenomena[1]->PhenomenonID, 2);
    // An empty temperature field means that no heat is needed. CanReact stays false all the same,
    // as loading does not set it.
    EXPECT_FALSE(r->UseThermal);
    EXPECT_FALSE(r->CanReact);
    EXPECT_EQ(r->State, ReactionState::Start);
    EXPECT_TRUE(r->Equation.empty());

    auto q = d.allQuestions[0];
    EXPECT_EQ(q->Number, 1);
    EXPECT_EQ(q->Reaction, r);
    EXPECT_EQ(q->SourceElement, 0);
    EXPECT_EQ(q->DestinationElement, 1);

    auto na = FindElement(1);
    ASSERT_NE(na, nullptr);
    EXPECT_EQ(na->Symbol, "Na");
    EXPECT_FALSE(na->CanDissolve);
    EXPECT_TRUE(na->IsFree);
    EXPECT_FALSE(na->IsOpened);
    // The name column of the table, here natri, is not copied to either of these fields.
    EXPECT_TRUE(na->ElementName.empty());
    EXPECT_TRUE(na->PopularName.empty());

    auto& lang = d.allLanguages.at("hd");
    EXPECT_EQ(lang.Key, "hd");
    EXPECT_EQ(lang.Vietnam, "hỗn hợp"); // field 1 is Vietnamese
    EXPECT_EQ(lang.Eng, "mixture");     // field 2 English
}

TEST_F(DatasTest, LfOnlyRowsAreOneRow) {
    files["Data/the"] = "1,Solid\n2,Liquid\n3,Gas\n";
    // The result is not checked: with states 2 and 3 gone, H2O has no known state, which stops the
    // load further on. The state table has been read by then.
    Load();
    ASSERT_EQ(d.allState.size(), 1u);
    EXPECT_EQ(d.allState[0]->ID, 1);
    EXPECT_EQ(d.allState[0]->Name, "Solid\n2"); // fields split at commas only
}

TEST_F(DatasTest, CrLfSplitsAndBlankLinesVanish) {
    // Row ends at the start, doubled in the middle and missing at the end: empty rows are dropped,
    // and the last row counts without its row end.
    files["Data/the"] = "\r\n1,Rắn\r\n\r\n\r\n2,Lỏng\r\n\r\n3,Khí";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allState.size(), 3u);
    EXPECT_EQ(d.allState[0]->Name, "Rắn");
    EXPECT_EQ(d.allState[1]->Name, "Lỏng");
    EXPECT_EQ(d.allState[2]->Name, "Khí"); // last row without CR LF
}

TEST_F(DatasTest, LoneCrDoesNotEndARow) {
    // The first row runs on to the CR LF, so its second field is the name, the lone CR and the 2
    // that follows. As above, a missing state stops the load later, so only this table is checked.
    files["Data/the"] = "1,Rắn\r2,Lỏng\r\n3,Khí\r\n";
    Load();
    ASSERT_EQ(d.allState.size(), 2u);
    EXPECT_EQ(d.allState[0]->Name, "Rắn\r2");
    EXPECT_EQ(d.allState[1]->ID, 3);
}

TEST_F(DatasTest, TitleRowIsSkipped) {
    // The rule is not tied to the first line: a row anywhere whose key is no integer is skipped
    // without an error, as the comment row in the middle shows.
    files["Data/the"] = "ID,Name\r\n1,Rắn\r\n# comment,x\r\n2,Lỏng\r\n3,Khí\r\n";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allState.size(), 3u);
    EXPECT_EQ(d.allState[0]->ID, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DatasTest, FieldsAreKeptEmptyAndUntrimmed) {
    // White space stays part of the name, an empty field is a valid name, and columns past the
    // needed ones are ignored.
    files["Data/the"] = "1, Rắn \r\n2,\r\n3,Khí,extra,columns\r\n";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allState.size(), 3u);
    EXPECT_EQ(d.allState[0]->Name, " Rắn ");
    EXPECT_EQ(d.allState[1]->Name, "");
    EXPECT_EQ(d.allState[2]->Name, "Khí");
}

TEST_F(DatasTest, IntegerFieldsAllowSignAndWhiteSpace) {
    // Kept are 1, 2, 3 and the smallest 32-bit integer. The others lose their row: a decimal
    // point, one more than the largest integer, two numbers in one field, and a sign without
    // digits.
    files["Data/the"] = " 1 ,a\r\n+2,b\r\n\t3\t,c\r\n4.0,d\r\n2147483648,e\r\n-2147483648,f\r\n1 2,g\r\n+,h\r\n";
    Load();
    std::vector<int> ids;
    for (auto& s : d.allState) ids.push_back(s->ID);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, std::numeric_limits<int32_t>::min()}));
}

TEST_F(DatasTest, NonKeyIntegerFieldThatDoesNotParseLeavesZero) {
    // Only the key decides whether a row is kept. A factor that is not a number becomes 0 and the
    // row stays.
    files["Data/input"] = "1,10,1,two,,1\r\n2,10,367,2,,2\r\n";
    EXPECT_TRUE(Load());
    EXPECT_EQ(d.allInputs[0]->Factor, 0);
    EXPECT_EQ(d.allInputs[1]->Factor, 2);
}

TEST_F(DatasTest, SubstanceRowLoadsWithAStateRow) {
    // A substance needs a row in both tables: this one gives its state and colour, the next its
    // symbol and flags.
    files["Data/the_tung_chat"] += "9,7,H2O,2,,,\r\n";
    files["Data/nguyen_to"] += "x,7,H2O,water,1,0\r\n";
    EXPECT_TRUE(Load());
    auto e = FindElement(7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Symbol, "H2O");
    EXPECT_TRUE(e->CanDissolve);
    EXPECT_FALSE(e->IsFree);
    ASSERT_EQ(e->AvaiableStates.size(), 1u);
    EXPECT_EQ(e->AvaiableStates[0], d.allState[1]); // the shared state record
    EXPECT_EQ(e->CurrentState, d.allState[1]);      // itself, not a copy
    ASSERT_EQ(e->AvaiableStateDetails.size(), 1u);
    EXPECT_EQ(e->AvaiableStateDetails[0], d.allElementState.back());
}

TEST_F(DatasTest, NamesComeFromTheEnglishAndVietnameseColumnsWhenThereAreAny) {
    // The names are the seventh and eighth fields of a substance row and the third of a phenomenon
    // row. Shorter rows are still valid and leave the names empty.
    files["Data/the_tung_chat"] += "9,7,CuSO4,1,,,\r\n10,8,Cu,1,,,\r\n";
    files["Data/nguyen_to"] += "x,7,CuSO4,sunfat,1,0,Copper(II) sulfate, Đồng(II) sunfat\r\nx,8,Cu,dong,0,1\r\n";
    files["Data/loai_hien_tuong"] = "ID,Name,English name\r\n1,Kết tủa,Precipitate forms\r\n2,Cháy\r\n";
    EXPECT_TRUE(Load());
    auto named = FindElement(7), bare = FindElement(8);
    ASSERT_TRUE(named && bare);
    EXPECT_EQ(named->EnglishName, "Copper(II) sulfate");
    // Unlike the names in the state table, these are trimmed: the text has a space after the
    // comma.
    EXPECT_EQ(named->VietnameseName, "Đồng(II) sunfat") << "white space trimmed";
    EXPECT_EQ(core::Element(*named).VietnameseName, "Đồng(II) sunfat") << "a copy keeps the names";
    EXPECT_EQ(bare->EnglishName, "");
    EXPECT_EQ(bare->VietnameseName, "");
    ASSERT_EQ(d.allPhenomenonTypes.size(), 2u);
    EXPECT_EQ(d.allPhenomenonTypes[0]->EnglishName, "Precipitate forms");
    EXPECT_EQ(d.allPhenomenonTypes[1]->Name, "Cháy");
    EXPECT_EQ(d.allPhenomenonTypes[1]->EnglishName, "");
}

TEST_F(DatasTest, SubstanceRowWithoutStateRowIsAbsent) {
    // Without a state row the substance is left out silently and the load still succeeds.
    files["Data/nguyen_to"] += "x,7,H2O,water,1,0\r\n";
    EXPECT_TRUE(Load());
    EXPECT_EQ(FindElement(7), nullptr);
    EXPECT_EQ(d.allElements.size(), 4u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DatasTest, DissolveAndFreeAreExactlyOne) {
    files["Data/the_tung_chat"] += "9,7,A,1,,,\r\n10,8,B,1,,,\r\n";
    // The flags are compared as text, not read as numbers: a space before or after the 1, the word
    // true, and 01 all count as no.
    files["Data/nguyen_to"] += "x,7,A,a, 1,1 \r\nx,8,B,b,true,01\r\n";
    Load();
    auto a = FindElement(7), b = FindElement(8);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->CanDissolve);
    EXPECT_FALSE(a->IsFree);
    EXPECT_FALSE(b->CanDissolve);
    EXPECT_FALSE(b->IsFree);
}

TEST_F(DatasTest, AvailableStatesFollowStateRowsOnePerRow) {
    // Substance 3 also has a gas row, a second liquid row and a row of an
    // unknown state (adds nothing).
    files["Data/the_tung_chat"] = "1,1,Na,1,,,\r\n2,367,H2O,2,,,\r\n"
                                  "3,3,NaOH,2,,,\r\n4,3,NaOH,1,,,\r\n5,3,NaOH,9,,,\r\n6,3,NaOH,2,,,\r\n"
                                  "7,4,H2,3,,,\r\n";
    files["Data/output"] = "2,10,4,1,,3\r\n1,10,3,2,,\r\n"; // nobody sets NaOH's state
    EXPECT_TRUE(Load());
    auto e = FindElement(3);
    // Four state rows give three states, since state 9 does not exist. The repeated liquid stays
    // in the list twice as the same record, while the details below keep all four rows.
    ASSERT_EQ(e->AvaiableStates.size(), 3u);
    EXPECT_EQ(e->AvaiableStates[0]->ID, 2);
    EXPECT_EQ(e->AvaiableStates[1]->ID, 1);
    EXPECT_EQ(e->AvaiableStates[2]->ID, 2);
    EXPECT_EQ(e->AvaiableStates[0], e->AvaiableStates[2]);
    EXPECT_EQ(e->AvaiableStateDetails.size(), 4u);
    EXPECT_EQ(e->CurrentState, d.allState[1]);

    // Lookups.
    EXPECT_EQ(d.GetFirstElementStateDetail(*e)->ID, 3);
    // This lookup goes through the state table, so solid comes before liquid although the
    // substance's rows list liquid first.
    auto states = d.GetElementStates(*e);
    ASSERT_EQ(states.size(), 2u); // state-table order, each once
    EXPECT_EQ(states[0], d.allState[0]);
    EXPECT_EQ(states[1], d.allState[1]);
    // An ID without rows gives null or an empty list, not an error.
    Element unknown;
    unknown.ID = 12345;
    EXPECT_EQ(d.GetFirstElementStateDetail(unknown), nullptr);
    EXPECT_TRUE(d.GetElementStates(unknown).empty());
}

TEST_F(DatasTest, GetStateTakesTheFirstWithTheID) {
    // Two records share ID 2. The direct lookup and the links made while loading must settle on
    // the same one.
    files["Data/the"] = "1,Rắn\r\n2,Lỏng\r\n3,Khí\r\n2,Other\r\n";
    EXPECT_TRUE(Load());
    ASSERT_NE(d.GetState(2), nullptr);
    EXPECT_EQ(d.GetState(2), d.allState[1]);
    EXPECT_EQ(d.GetState(2)->Name, "Lỏng");
    EXPECT_EQ(d.GetState(99), nullptr);
    // Inputs take the first state too.
    EXPECT_EQ(d.allInputs[1]->State->Name, "Lỏng");
}

TEST_F(DatasTest, ColourTexts) {
    // The colour starts at the # wherever it stands, takes eight digits as alpha, red, green,
    // blue, and ignores what follows. A field without a # is no colour and reads as clear; a #
    // followed by wrong digits stops the load, which BadColourStopsTheLoad checks.
    files["Data/the_tung_chat"] = "1,1,Na,1,,,#80FF0000\r\n"
                                  "2,367,H2O,2,,,\r\n"
                                  "3,3,NaOH,1,,,  \r\n"
                                  "4,4,H2,3,,,red\r\n"
                                  "5,3,NaOH,2,,,x#FF00FF00tail\r\n";
    EXPECT_TRUE(Load());
    auto c = d.allElementState[0]->Color;
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_EQ(d.allElementState[1]->Color, engine::Color::Clear());
    EXPECT_EQ(d.allElementState[2]->Color, engine::Color::Clear());
    EXPECT_EQ(d.allElementState[3]->Color, engine::Color::Clear());
    EXPECT_EQ(d.allElementState[4]->Color, (engine::Color{0, 1, 0, 1}));
}

TEST_F(DatasTest, TemperatureForms) {
    // Any text in the field means heat, even a blank or an unreadable one, whose bounds are then 0
    // and 0. Exactly 9999 stands for infinity at both ends, while the same with a leading space is
    // the plain number. A minus splits a range, so -5 has no lower part and gives 0 and 0, but >-5
    // reads as from -5 up. In 20-30-40 the third part is ignored.
    struct Case {
        const char* field;
        bool heat;
        double min, max;
    } cases[] = {
        {"", false, 0, 0},        {"9999", true, kInf, kInf}, {">100", true, 100, kInf}, {">=100", true, 100, kInf},
        {"<0", true, -kInf, 0},   {"<=5", true, -kInf, 5},    {"20-30", true, 20, 30},   {"50", true, 50, 50},
        {"abc", true, 0, 0},      {"-5", true, 0, 0},         {"20-30-40", true, 20, 30}, {"> 7", true, 7, kInf},
        {"20-x", true, 0, 0},     {" 9999", true, 9999, 9999}, {">=x", true, 0, 0},      {">-5", true, -5, kInf},
        {" ", true, 0, 0},
    };
    std::string inputs, outputs, reactions;
    // Each field becomes a reaction of its own, numbered from 100. It needs an input and an output
    // row, because a reaction without either would be dropped and the indexes below would no
    // longer line up.
    int id = 100;
    for (auto& c : cases) {
        std::string sid = std::to_string(id++);
        inputs += sid + "," + sid + ",1,1,,1\r\n";
        outputs += sid + "," + sid + ",3,1,,1\r\n";
        reactions += sid + "," + c.field + ",,0\r\n";
    }
    files["Data/input"] = inputs;
    files["Data/output"] = outputs;
    files["Data/phan_ung"] = reactions;
    files["Data/question"] = "";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allReactions.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("field '") + cases[i].field + "'");
        auto& r = *d.allReactions[i];
        EXPECT_EQ(r.UseThermal, cases[i].heat);
        EXPECT_EQ(r.MinThermal, cases[i].min);
        EXPECT_EQ(r.MaxThermal, cases[i].max);
    }
}

TEST_F(DatasTest, ConditionMarkers) {
    // The marker "as" means light and "xt" a catalyst; decomposition and custom effect are the
    // text 1 in the next two columns. Reactions 3 and 4 carry a trailing space, capitals, another
    // letter or nothing, and none of these sets a flag.
    files["Data/input"] = "1,1,1,1,,1\r\n2,2,1,1,,1\r\n3,3,1,1,,1\r\n4,4,1,1,,1\r\n";
    files["Data/output"] = "1,1,3,1,,1\r\n2,2,3,1,,1\r\n3,3,3,1,,1\r\n4,4,3,1,,1\r\n";
    files["Data/phan_ung"] = "1,,as,1,1\r\n2,,xt,0,0\r\n3,,as ,1 ,x\r\n4,,AS,,\r\n";
    files["Data/question"] = "";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allReactions.size(), 4u);
    auto& a = *d.allReactions[0];
    EXPECT_TRUE(a.UseLight);
    EXPECT_FALSE(a.UseCatalyst);
    EXPECT_TRUE(a.IsDecompose);
    EXPECT_TRUE(a.UseCustomPhenomena);
    auto& b = *d.allReactions[1];
    EXPECT_FALSE(b.UseLight);
    EXPECT_TRUE(b.UseCatalyst);
    EXPECT_FALSE(b.IsDecompose);
    EXPECT_FALSE(b.UseCustomPhenomena);
    for (size_t i = 2; i < 4; ++i) {
        auto& r = *d.allReactions[i];
        EXPECT_FALSE(r.UseLight || r.UseCatalyst || r.IsDecompose || r.UseCustomPhenomena);
    }
}

TEST_F(DatasTest, ReactionWithoutOutputsIsDroppedAndItsQuestionHasNoReaction) {
    // Reaction 11 has an input but no output. Its question stays in the list with no reaction, so
    // the question after it keeps its number.
    files["Data/input"] += "3,11,1,1,,1\r\n";
    files["Data/phan_ung"] += "11,,,0\r\n12,,,0\r\n"; // 12 has neither inputs nor outputs
    files["Data/question"] = "11,0,0\r\n10,1,0\r\n";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allReactions.size(), 1u);
    EXPECT_EQ(d.allReactions[0]->ID, 10);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "reaction count: 1"));
    ASSERT_EQ(d.allQuestions.size(), 2u);
    EXPECT_EQ(d.allQuestions[0]->Number, 1);
    EXPECT_EQ(d.allQuestions[0]->Reaction, nullptr);
    EXPECT_EQ(d.allQuestions[1]->Reaction, d.allReactions[0]);
    EXPECT_EQ(d.allQuestions[1]->SourceElement, 1);
}

TEST_F(DatasTest, ReactionWithoutInputsIsDropped) {
    // The counterpart: an output row alone does not keep a reaction either.
    files["Data/output"] += "3,11,3,1,,1\r\n";
    files["Data/phan_ung"] += "11,,,0\r\n";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allReactions.size(), 1u);
    EXPECT_EQ(FindReaction(11), nullptr);
}

TEST_F(DatasTest, QuestionsTakeTheFirstReactionWithTheID) {
    // Both rows stay in the table as separate reactions sharing the input and output rows of ID
    // 10. The question gets the first, recognised by its light marker.
    files["Data/phan_ung"] = "10,,as,0\r\n10,,xt,0\r\n";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allReactions.size(), 2u);
    EXPECT_EQ(d.allQuestions[0]->Reaction, d.allReactions[0]);
    EXPECT_TRUE(d.allQuestions[0]->Reaction->UseLight);
}

TEST_F(DatasTest, DuplicateLanguageKeysFirstWins) {
    // Three rows make two entries: the repeated k is ignored, and the third key differs by its
    // leading space.
    files["Data/lang"] = "k,vi1,en1\r\nk,vi2,en2\r\n k,vi3,en3\r\n";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allLanguages.size(), 2u);
    EXPECT_EQ(d.allLanguages.at("k").Vietnam, "vi1");
    EXPECT_EQ(d.allLanguages.at("k").Eng, "en1");
    EXPECT_EQ(d.allLanguages.at(" k").Eng, "en3"); // keys are not trimmed
}

TEST_F(DatasTest, LanguageTableHasNoTitleRowRule) {
    // No integer key: a title row is an entry like any other.
    files["Data/lang"] = "Key,Vietnam,Eng\r\nhd,hỗn hợp,mixture\r\n";
    EXPECT_TRUE(Load());
    EXPECT_EQ(d.allLanguages.size(), 2u);
    EXPECT_EQ(d.allLanguages.at("Key").Eng, "Eng");
}

TEST_F(DatasTest, ShortLanguageRowIsLoggedAndSkipped) {
    // Only the two-field row is an error, reported by its line number counted from 1. The three
    // blank keys, a space, nothing and a no-break space in UTF-8, are skipped without a word.
    files["Data/lang"] = "a,va,ea\r\nshort,only\r\n ,x,y\r\n,x,y\r\n\xC2\xA0,x,y\r\nb,vb,eb\r\n";
    EXPECT_TRUE(Load());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Error, "Data/lang line 2"));
    ASSERT_EQ(d.allLanguages.size(), 2u); // blank keys skipped silently
    EXPECT_TRUE(d.allLanguages.count("a"));
    EXPECT_TRUE(d.allLanguages.count("b"));
    // The rest of the database still loads.
    EXPECT_EQ(d.allReactions.size(), 1u);
    EXPECT_EQ(d.allQuotes.size(), 1u);
}

TEST_F(DatasTest, QuestionNumbersStayConsecutive) {
    // Numbers are given to kept rows only. The title, the note, the empty line and the row with a
    // blank key use none up, so reactions 10, 10 and 99 become questions 1, 2 and 3.
    files["Data/question"] = "ReactionID,Source,Destination\r\n10,0,1\r\nnote,,\r\n\r\n10,1,0\r\n  ,x,y\r\n99,0,0\r\n";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allQuestions.size(), 3u);
    EXPECT_EQ(d.allQuestions[0]->Number, 1);
    EXPECT_EQ(d.allQuestions[1]->Number, 2);
    EXPECT_EQ(d.allQuestions[2]->Number, 3);
    EXPECT_EQ(d.allQuestions[1]->SourceElement, 1);
    EXPECT_EQ(d.allQuestions[1]->DestinationElement, 0);
    EXPECT_EQ(d.allQuestions[2]->Reaction, nullptr); // unknown reaction, silently
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DatasTest, UnknownSubstanceInInputOrOutputLogsTheLine) {
    // Substance 99 is a number that nobody has and is logged; abc is no number and leaves the link
    // empty without a line. The output row tests an unknown state, 7, as well.
    files["Data/input"] += "3,10,99,1,,1\r\n4,10,abc,1,,1\r\n";
    files["Data/output"] += "3,10,98,1,,7\r\n";
    EXPECT_TRUE(Load());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "10 not found input element 99"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "10 not found output element 98"));
    EXPECT_FALSE(log.ContainsSubstring(LogLevel::Info, "abc")); // not an integer: no line
    ASSERT_EQ(d.allInputs.size(), 4u);
    EXPECT_EQ(d.allInputs[2]->Element, nullptr);
    ASSERT_NE(d.allInputs[2]->State, nullptr); // the state is still set
    EXPECT_EQ(d.allInputs[2]->State->ID, 1);
    EXPECT_EQ(d.allInputs[3]->Element, nullptr);
    EXPECT_EQ(d.allOutputs[2]->Element, nullptr);
    EXPECT_EQ(d.allOutputs[2]->State, nullptr); // unknown state, silently
    // The reaction keeps them.
    EXPECT_EQ(d.allReactions[0]->Inputs.size(), 4u);
    EXPECT_EQ(d.allReactions[0]->Outputs.size(), 3u);
}

TEST_F(DatasTest, LastInputOrOutputRowNamingTheSubstanceSetsItsCurrentState) {
    // Na: input solid, a second input liquid, then an output gas.
    files["Data/input"] = "1,10,1,2,,1\r\n2,10,367,2,,2\r\n3,10,1,1,,2\r\n";
    files["Data/output"] = "1,10,3,2,,2\r\n2,10,4,1,,3\r\n3,10,1,1,,3\r\n4,10,367,1,,\r\n";
    EXPECT_TRUE(Load());
    auto na = FindElement(1);
    ASSERT_NE(na, nullptr);
    ASSERT_NE(na->CurrentState, nullptr);
    EXPECT_EQ(na->CurrentState->ID, 3);
    EXPECT_EQ(na->CurrentState->Name, "Khí");
    // Copies: neither the state table's record nor a row's own State.
    EXPECT_NE(na->CurrentState, d.allState[2]);
    EXPECT_NE(na->CurrentState, d.allOutputs[2]->State);
    EXPECT_NE(d.allOutputs[2]->State, d.allState[2]);
    EXPECT_EQ(d.allOutputs[2]->State->ID, 3);
    EXPECT_EQ(d.allInputs[0]->State->ID, 1); // earlier rows keep their own states
    // H2O: the output row without a state leaves the input's.
    EXPECT_EQ(FindElement(367)->CurrentState->ID, 2);
    // AvaiableStates are untouched by inputs and outputs.
    ASSERT_EQ(na->AvaiableStates.size(), 1u);
    EXPECT_EQ(na->AvaiableStates[0], d.allState[0]);
    // A substance named by no row keeps its first available state, shared.
    files["Data/input"] = "1,10,367,2,,2\r\n";
    files["Data/output"] = "1,10,3,2,,2\r\n";
    EXPECT_TRUE(Load());
    EXPECT_EQ(FindElement(1)->CurrentState, d.allState[0]);
}

TEST_F(DatasTest, ShortSubstanceRowStopsTheLoad) {
    files["Data/nguyen_to"] = "No,ID,Symbol\r\n1,1,Na,natri,0,1\r\n2,367,H2O\r\n3,3,NaOH,x,1,0\r\n";
    EXPECT_FALSE(Load());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Error, "Data/nguyen_to line 3"));
    // Tables read before stay; the substance table keeps the rows before the
    // bad one; tables not yet read stay empty.
    EXPECT_EQ(d.allLanguages.size(), 1u);
    EXPECT_EQ(d.allState.size(), 3u);
    EXPECT_EQ(d.allElementState.size(), 5u);
    EXPECT_EQ(d.allPhenomenonTypes.size(), 2u);
    EXPECT_EQ(d.allElements.size(), 1u);
    EXPECT_TRUE(d.allReactionPhenomenons.empty());
    EXPECT_TRUE(d.allInputs.empty());
    EXPECT_TRUE(d.allOutputs.empty());
    EXPECT_TRUE(d.allReactions.empty());
    EXPECT_TRUE(d.allQuestions.empty());
    EXPECT_TRUE(d.allQuotes.empty());
    EXPECT_FALSE(log.ContainsSubstring(LogLevel::Info, "reaction count"));
}

TEST_F(DatasTest, StopInTheOutputTableKeepsTheStatesOfRowsReadBefore) {
    // The second row is too short. Na has already become a gas through the first, while the solid
    // state for H2O in the third is never applied. Reactions come after outputs, so that table
    // stays empty.
    files["Data/output"] = "1,10,1,1,,3\r\n2,10,4\r\n3,10,367,1,,1\r\n";
    EXPECT_FALSE(Load());
    ASSERT_EQ(d.allOutputs.size(), 1u);
    EXPECT_EQ(FindElement(1)->CurrentState->ID, 3);   // the output row before the bad one
    EXPECT_EQ(FindElement(367)->CurrentState->ID, 2); // its input row; the later output is not read
    EXPECT_TRUE(d.allReactions.empty());
}

TEST_F(DatasTest, ShortRowWithoutParsableKeyIsSkipped) {
    // This row does not even reach the key column, so it is skipped like a title row. A short row
    // stops the load only if its key can be read.
    files["Data/nguyen_to"] += "only one field\r\n";
    EXPECT_TRUE(Load());
    EXPECT_EQ(d.allElements.size(), 4u);
}

TEST_F(DatasTest, ShortRowsOfOtherTablesStopTheLoad) {
    // Each row has a readable key and one field too few, for instance six instead of seven for a
    // state row.
    struct Case {
        const char* path;
        const char* row;
    } cases[] = {
        {"Data/the", "4\r\n"},          {"Data/the_tung_chat", "9,7,A,1,,\r\n"},
        {"Data/loai_hien_tuong", "3\r\n"}, {"Data/hien_tuong", "3,10\r\n"},
        {"Data/input", "3,10,1,1,\r\n"}, {"Data/output", "3,10,1,1,\r\n"},
        {"Data/phan_ung", "11,,\r\n"},   {"Data/question", "10,0\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts again from the good texts, so that only the table of this case is damaged. The
        // same store is reused, since each load replaces its tables.
        files = Base();
        files[c.path] += c.row;
        log.Clear();
        EXPECT_FALSE(Load());
        EXPECT_TRUE(log.ContainsSubstring(LogLevel::Error, c.path));
        // Quotes are read last, so an empty list shows that the load stopped on the way.
        EXPECT_TRUE(d.allQuotes.empty());
    }
}

TEST_F(DatasTest, SubstanceWithOnlyUnknownStatesStopsTheLoad) {
    // State 8 does not exist, so substance 7 would have no state to start in. A substance with no
    // state row at all is only left out, but this one counts as an error.
    files["Data/the_tung_chat"] += "9,7,A,8,,,\r\n";
    files["Data/nguyen_to"] += "x,7,A,a,0,0\r\n";
    EXPECT_FALSE(Load());
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Error, "substance 7"));
    EXPECT_TRUE(d.allReactions.empty());
}

TEST_F(DatasTest, BadColourStopsTheLoad) {
    // Digits that are not hexadecimal, too few digits, and none at all.
    for (const char* colour : {"#FFZZ0000", "#FFF", "#"}) {
        SCOPED_TRACE(colour);
        files = Base();
        files["Data/the_tung_chat"] = std::string("1,1,Na,1,,,#FFC0C0C0\r\n2,367,H2O,2,,,") + colour + "\r\n";
        log.Clear();
        EXPECT_FALSE(Load());
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.ContainsSubstring(LogLevel::Error, "Data/the_tung_chat line 2"));
        EXPECT_EQ(d.allElementState.size(), 1u);
        EXPECT_TRUE(d.allElements.empty());
        EXPECT_TRUE(d.allReactions.empty());
        EXPECT_TRUE(d.allQuestions.empty());
    }
}

TEST_F(DatasTest, BrokenQuoteXmlKeepsTheOtherTables) {
    // The inner element is never closed. The quotes come last, so all other tables have been
    // filled although the load reports failure.
    files["Data/quotes"] = "<quotes><quote id=\"1\">unclosed</quotes>";
    EXPECT_FALSE(Load());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Error, "Data/quotes"));
    EXPECT_TRUE(d.allQuotes.empty());
    EXPECT_EQ(d.allReactions.size(), 1u);
    EXPECT_EQ(d.allQuestions.size(), 1u);
    EXPECT_EQ(d.allLanguages.size(), 1u);
}

TEST_F(DatasTest, AQuoteFileNestedTooDeepIsRefusedWithoutExhaustingTheStack) {
    struct Case {
        const char* name;
        int depth;
        bool loads;
    };
    const std::vector<Case> cases{
        {"a hundred levels: read", 100, true},
        {"thirty thousand levels, the quote at the top: refused", 30000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // Builds one quote with depth elements inside one another. The refusal has to come from a
        // limit that is checked while reading, with an error naming the file, and not from a
        // crash.
        std::string text = "<quotes><quote id=\"5\">deep";
        for (int i = 0; i < c.depth; ++i) text += "<a>";
        text += "x";
        for (int i = 0; i < c.depth; ++i) text += "</a>";
        files["Data/quotes"] = text + "</quote></quotes>";
        EXPECT_EQ(Load(), c.loads);
        EXPECT_EQ(d.allQuotes.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(log.ContainsSubstring(LogLevel::Error, "Data/quotes: elements nested more than"), !c.loads);
        EXPECT_EQ(d.allReactions.size(), 1u) << "the other tables stay loaded";
    }
}

TEST_F(DatasTest, NestedQuotesAndInnerText) {
    // Quotes are found at any depth and listed in document order, the outer one before the one
    // inside it. The content of the outer one joins all text below it, including the inner
    // quote's. Element names are case-sensitive, so the one with a capital letter is not counted.
    files["Data/quotes"] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                           "<root>\r\n"
                           "  <group name=\"g\">\r\n"
                           "    <quote id=\" 7 \" category=\"science\" author=\"Marie Curie\">Nothing in <b>life</b> is"
                           " <i>to be <u>feared</u></i>.<quote id=\"x\">inner</quote></quote>\r\n"
                           "  </group>\r\n"
                           "  <quote>&lt;a&gt; &amp; <![CDATA[<cdata>]]></quote>\r\n"
                           "  <Quote id=\"9\">other case</Quote>\r\n"
                           "</root>";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allQuotes.size(), 3u);
    // The ID allows white space around it, as in the tables.
    EXPECT_EQ(d.allQuotes[0]->ID, 7);
    EXPECT_EQ(d.allQuotes[0]->Category, "science");
    EXPECT_EQ(d.allQuotes[0]->Author, "Marie Curie");
    EXPECT_EQ(d.allQuotes[0]->Content, "Nothing in life is to be feared.inner");
    EXPECT_EQ(d.allQuotes[1]->ID, 0); // not an integer
    EXPECT_EQ(d.allQuotes[1]->Content, "inner");
    EXPECT_TRUE(d.allQuotes[1]->Category.empty());
    EXPECT_TRUE(d.allQuotes[1]->Author.empty());
    // Entities are resolved and the CDATA section is taken as plain text.
    EXPECT_EQ(d.allQuotes[2]->Content, "<a> & <cdata>");
}

TEST_F(DatasTest, MissingResourcesReadAsEmpty) {
    // Tables that are not there count as empty and do not fail the load. Reactions simply have no
    // phenomena then.
    files.erase("Data/hien_tuong");
    files.erase("Data/loai_hien_tuong");
    EXPECT_TRUE(Load());
    EXPECT_TRUE(d.allPhenomenonTypes.empty());
    EXPECT_TRUE(d.allReactionPhenomenons.empty());
    EXPECT_TRUE(d.reactionPhenomenonListData.empty());
    EXPECT_EQ(d.allReactions.size(), 1u);
    EXPECT_TRUE(d.allReactions[0]->Phenomena.empty());
}

TEST_F(DatasTest, SparseAndNegativeIDsLinkAndFirstRowWins) {
    // IDs far apart (the loader's indexes then sort instead of counting).
    files["Data/the"] = "-7,Âm\r\n2000000000,Xa\r\n-7,Other\r\n";
    files["Data/the_tung_chat"] = "1,-2147483648,A,-7,,,\r\n2,2147483647,B,2000000000,,,\r\n";
    files["Data/nguyen_to"] = "a,-2147483648,A,,0,0\r\nb,2147483647,B,,0,0\r\nc,2147483647,B2,,0,0\r\n";
    files["Data/input"] = "1,-1000000000,-2147483648,1,,2000000000\r\n";
    files["Data/output"] = "1,-1000000000,2147483647,1,,-7\r\n";
    files["Data/hien_tuong"] = "1,-1000000000,5\r\n2,1000000000,6\r\n";
    files["Data/phan_ung"] = "-1000000000,,,0\r\n-1000000000,,as,0\r\n";
    files["Data/question"] = "-1000000000,0,0\r\n1000000000,0,0\r\n";
    EXPECT_TRUE(Load());
    ASSERT_EQ(d.allElements.size(), 3u);
    ASSERT_EQ(d.allReactions.size(), 2u);
    auto& r = *d.allReactions[0];
    ASSERT_EQ(r.Inputs.size(), 1u);
    EXPECT_EQ(r.Inputs[0]->Element, d.allElements[0]);
    EXPECT_EQ(r.Outputs[0]->Element, d.allElements[1]); // the first substance with the ID
    // Only the row for -1000000000 belongs here; the one for 1000000000 differs in sign alone and
    // must not be linked.
    ASSERT_EQ(r.Phenomena.size(), 1u);
    EXPECT_EQ(r.Phenomena[0]->PhenomenonID, 5);
    EXPECT_EQ(d.allElements[0]->CurrentState->Name, "Xa");
    EXPECT_EQ(d.allElements[1]->CurrentState->Name, "Âm"); // the first state with the ID
    // The second substance with the same ID is not reached by any input or output row, so it keeps
    // its first available state.
    EXPECT_EQ(d.allElements[2]->CurrentState, d.allElements[2]->AvaiableStates[0]);
    EXPECT_EQ(d.allQuestions[0]->Reaction, d.allReactions[0]);
    EXPECT_EQ(d.allQuestions[1]->Reaction, nullptr);
    EXPECT_EQ(d.GetState(-7)->Name, "Âm");
}

TEST_F(DatasTest, ReloadStartsFromNewTables) {
    EXPECT_TRUE(Load());
    // Holding the old record keeps its memory in use, so the new one cannot get the same address
    // and the comparison below means something.
    auto first = d.allElements[0];
    EXPECT_TRUE(Load());
    EXPECT_EQ(d.allElements.size(), 4u);
    EXPECT_NE(d.allElements[0], first);
    EXPECT_EQ(d.allQuotes.size(), 1u);
}

// --- the store as a component

class DatasComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = scratch.Path();
        // The data folder is a process-wide setting, so the old one is remembered and put back in
        // TearDown() for the tests that follow.
        previous = engine::Resources::DataFolder();
        engine::Resources::SetDataFolder(root);
        // Writes the base texts where the resource lookup expects them: quotes as .xml, the tables
        // as .txt.
        for (auto& [path, text] : Base()) support::WriteAll(root / (path + (path == "Data/quotes" ? ".xml" : ".txt")), text);
    }
    void TearDown() override {
        engine::Resources::SetDataFolder(previous);
    }
    support::TempFolder scratch{"molarion-datas"};
    fs::path root, previous;
};

TEST_F(DatasComponentTest, AwakeLoadsTheResourcesAndSurvivesSceneLoads) {
    engine::Engine e;
    LogCapture log;
    // Adding the component already loads the tables, so the folder has to be set and the capture
    // opened before this line.
    auto* d = e.CreateObject("Datas")->AddComponent<Datas>();
    EXPECT_EQ(d->allElements.size(), 4u);
    EXPECT_EQ(d->allReactions.size(), 1u);
    EXPECT_EQ(d->allQuotes.size(), 1u);
    EXPECT_EQ(d->elementsListData, Base()["Data/nguyen_to"]);
    ASSERT_NE(d->Owner().GetScene(), nullptr);
    EXPECT_TRUE(d->Owner().GetScene()->persistent);
    EXPECT_EQ(Datas::Instance(), d);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DatasComponentTest, InstanceCreatesTheStore) {
    // Removed before the store exists, because Instance() creates it and loads at once.
    fs::remove(root / "Data/quotes.xml");
    engine::Engine e;
    LogCapture log;
    Datas* d = Datas::Instance();
    ASSERT_NE(d, nullptr);
    // The missing quotes do not affect the other tables, which are complete by then.
    EXPECT_EQ(d->allQuestions.size(), 1u);
    // The missing quote file is warned about and reads as empty text, which
    // is no XML document.
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, "Data/quotes"));
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Error, "Data/quotes"));
    EXPECT_TRUE(d->allQuotes.empty());
}

// --- reaction-chain statistics

TEST(DatasTestTask, CountsChainsUntilSpace) {
    engine::Engine e;
    auto* d = e.CreateObject("Stats")->AddComponent<Datas>();
    LogCapture log;
    // 11 -> 12 (reaction 1), 12 -> 11 (reaction 2): a cycle.
    Files files{
        {"Data/the", "1,Rắn\r\n"},
        {"Data/the_tung_chat", "1,11,A,1,,,\r\n2,12,B,1,,,\r\n"},
        {"Data/nguyen_to", "a,11,A,,0,0\r\nb,12,B,,0,0\r\n"},
        {"Data/input", "1,1,11,1,,1\r\n2,2,12,1,,1\r\n"},
        {"Data/output", "1,1,12,1,,1\r\n2,2,11,1,,1\r\n"},
        {"Data/phan_ung", "1,,,0\r\n2,,,0\r\n"},
        {"Data/quotes", "<q/>"},
    };
    // An empty quotes text would fail the load, so the fixture has a minimal document without
    // quotes.
    ASSERT_TRUE(d->Load(Reader(files)));
    log.Clear();
    d->StartRoutine(d->testTask());
    // The routine runs up to its first wait inside StartRoutine(), so two lines are there before
    // any frame.
    EXPECT_EQ(log.Texts(LogLevel::Info), (std::vector<std::string>{"start count: 1", "2"}));
    engine::HeadlessRunner run(e);
    run.Frame();
    run.Frame();
    // One more line per frame. In a cycle the chain can always be extended, so the task would
    // never end by itself.
    EXPECT_EQ(log.Texts(LogLevel::Info), (std::vector<std::string>{"start count: 1", "2", "3", "4"}));
    EXPECT_EQ(d->RunningRoutines(), 1u);
    e.PressKey("space");
    run.Frame();
    // The key press ends the routine in the next frame, before another line is written.
    EXPECT_EQ(d->RunningRoutines(), 0u);
    EXPECT_EQ(log.Texts(LogLevel::Info).size(), 4u);
}

TEST(DatasTestTask, EndsWhenTheQueueRunsEmpty) {
    engine::Engine e;
    auto* d = e.CreateObject("Stats")->AddComponent<Datas>();
    Files files{
        {"Data/the", "1,Rắn\r\n"},
        {"Data/the_tung_chat", "1,11,A,1,,,\r\n2,12,B,1,,,\r\n"},
        {"Data/nguyen_to", "a,11,A,,0,0\r\nb,12,B,,0,0\r\n"},
        {"Data/input", "1,1,11,1,,1\r\n"},
        {"Data/output", "1,1,12,1,,1\r\n"},
        {"Data/phan_ung", "1,,,0\r\n"},
        {"Data/quotes", "<q/>"},
    };
    ASSERT_TRUE(d->Load(Reader(files)));
    LogCapture log;
    d->StartRoutine(d->testTask());
    engine::HeadlessRunner run(e);
    run.Frames(3);
    // Only 11 leads to 12 and nothing leads on, so there is one line after the start and the
    // routine ends without a key press.
    EXPECT_EQ(log.Texts(LogLevel::Info), (std::vector<std::string>{"start count: 1", "1"}));
    EXPECT_EQ(d->RunningRoutines(), 0u);
}

} // namespace
} // namespace core
