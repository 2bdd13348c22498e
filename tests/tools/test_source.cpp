/*
 * Compiles small source texts held in memory and compares the result with the exact tables,
 * warnings and errors expected. Fixture gives a valid set of texts that the compile tests extend
 * or replace in part; Compile turns it into a database, and MakeTables turns that into the text of
 * each table. The error tests append one faulty line and expect one error with the right file,
 * line and words. The last groups try SplitFields and ParseConditions alone, without a fixture.
 */
#include "tools/Source.h"
#include "tools/Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tools {
namespace {

const char* kStates = "1 | Rắn | Solid\n2 | Lỏng | Liquid\n3 | Khí | Gas\n";
const char* kPhenomena = "1 | Sủi bọt khí | Gas given off | gas\n6 | Cháy | Fire | fire\n";
// The comment and the empty line give no rows but do count as lines, so the text has six. The
// lower-case colour of NaOH is deliberate input: the table must show it in capitals.
const char* kSubstances = "# comment\n"
                          "1 | H2 | gas #30FFFFFF | no | yes | Hydrogen | Hiđro\n"
                          "\n"
                          "11 | Na | solid #FFD0D0D0 | no | no | Sodium | Natri\n"
                          "119 | NaOH | solid #FFFFFFFF; liquid #40ffffff | yes | no | Sodium hydroxide | Natri hiđroxit\n"
                          "367 | H2O | liquid #66A8D8F0 | no | yes | Water | Nước\n";
const char* kReactions = "1 | 2Na(s) + 2H2O(l) -> 2NaOH(aq) + H2(g) | heat>=20 catalyst | gas, fire\n";

// The questions, language and quotes texts stay unset, as they are optional; a test adds those it
// needs to its own copy.
SourceTexts Fixture() {
    SourceTexts s;
    s.states = {"states.txt", kStates};
    s.phenomena = {"phenomena.txt", kPhenomena};
    s.substances = {{"substances.txt", kSubstances}};
    s.reactions = {{"reactions/a.txt", kReactions}};
    return s;
}

TEST(SourceCompile, FixtureGivesTheTablesRowByRow) {
    SourceTexts s = Fixture();
    s.questions = TextFile{"questions.txt", "1 | H2O | H2\n1 | Na | NaOH | retired\n"};
    s.lang = TextFile{"lang.txt", "red | red | đỏ\n"};
    s.quotes = TextFile{"quotes.txt", "7 | safety | A \"B\" | x < y & z\n"};
    CompileResult r = Compile(s);
    ASSERT_TRUE(r.Ok()) << r.errors.front().Text();
    EXPECT_TRUE(r.warnings.empty());

    Tables t = MakeTables(r.db);
    ASSERT_EQ(t.size(), TableFileNames().size());
    EXPECT_EQ(t["nguyen_to.txt"], "No,ID,Symbol,Name,Dissolves,Free,English name,Vietnamese name\r\n"
                                  "1,1,H2,Hiđro,0,1,Hydrogen,Hiđro\r\n"
                                  "2,11,Na,Natri,0,0,Sodium,Natri\r\n"
                                  "3,119,NaOH,Natri hiđroxit,1,0,Sodium hydroxide,Natri hiđroxit\r\n"
                                  "4,367,H2O,Nước,0,1,Water,Nước\r\n");
    // The first column numbers the rows of the whole table. NaOH, with two states, takes rows 3
    // and 4, which pushes water to 5.
    EXPECT_EQ(t["the_tung_chat.txt"], "ID,ElementID,Symbol,StateID,State,,Color\r\n"
                                      "1,1,H2,3,Khí,,#30FFFFFF\r\n"
                                      "2,11,Na,1,Rắn,,#FFD0D0D0\r\n"
                                      "3,119,NaOH,1,Rắn,,#FFFFFFFF\r\n"
                                      "4,119,NaOH,2,Lỏng,,#40FFFFFF\r\n"
                                      "5,367,H2O,2,Lỏng,,#66A8D8F0\r\n");
    EXPECT_EQ(t["input.txt"], "ID,ReactionID,ElementID,Factor,Symbol,StateID\r\n"
                              "1,1,11,2,Na,1\r\n"
                              "2,1,367,2,H2O,2\r\n");
    // NaOH(aq) gets state 2, the same as a liquid: there is no state for solutions, so a dissolved
    // substance needs a liquid colour.
    EXPECT_EQ(t["output.txt"], "ID,ReactionID,ElementID,Factor,Symbol,StateID\r\n"
                               "1,1,119,2,NaOH,2\r\n"
                               "2,1,1,1,H2,3\r\n");
    EXPECT_EQ(t["phan_ung.txt"], "ID,Temperature,LightOrCatalyst,Decompose,Custom,Equation\r\n"
                                 "1,>=20,xt,0,0,2Na(s) + 2H2O(l) -> 2NaOH(aq) + H2(g)\r\n");
    EXPECT_EQ(t["hien_tuong.txt"], "ID,ReactionID,PhenomenonID,Keyword\r\n1,1,1,gas\r\n2,1,6,fire\r\n");
    // Names become positions counted from 0 on each side of the equation: H2O is the second input
    // and H2 the second output, hence 1,1, while Na and NaOH come first, hence 0,0. Only a retired
    // question has the sixth field.
    EXPECT_EQ(t["question.txt"], "ReactionID,Source,Destination,Starting substance,Wanted substance,Retired\r\n"
                                 "1,1,1,H2O,H2\r\n"
                                 "1,0,0,Na,NaOH,1\r\n");
    // The loader reads Vietnamese first, English second.
    EXPECT_EQ(t["lang.txt"], ",Vietnamese,English\r\nred,đỏ,red\r\n");
    EXPECT_EQ(t["quotes.xml"], "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<quotes>\r\n"
                               "  <quote id=\"7\" category=\"safety\" author=\"A &quot;B&quot;\">x &lt; y &amp; z</quote>\r\n"
                               "</quotes>\r\n");
}

// The tables are made even without their sources, with just the title or an empty root element, so
// the set of files is the same each time.
TEST(SourceCompile, MissingOptionalFilesGiveTitleOnlyTables) {
    CompileResult r = Compile(Fixture());
    ASSERT_TRUE(r.Ok()) << r.errors.front().Text();
    Tables t = MakeTables(r.db);
    EXPECT_EQ(t["question.txt"], "ReactionID,Source,Destination,Starting substance,Wanted substance,Retired\r\n");
    EXPECT_EQ(t["lang.txt"], ",Vietnamese,English\r\n");
    EXPECT_EQ(t["quotes.xml"], "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<quotes/>\r\n");
}

TEST(SourceCompile, UnbalancedEquationIsOnlyAWarning) {
    SourceTexts s = Fixture();
    // The water brings 2 hydrogen atoms, while NaOH and H2 together hold 1 + 2 = 3; sodium and
    // oxygen agree, so hydrogen alone is named.
    s.reactions = {{"reactions/a.txt", "5 | Na(s) + H2O(l) -> NaOH(aq) + H2(g) | |\n"}};
    CompileResult r = Compile(s);
    EXPECT_TRUE(r.Ok());
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].Text(), "reactions/a.txt:1: reaction 5 does not balance (H: 2 -> 3)");
}

// Which file gets the extra line, the line, and what the message must say.
enum class Where { Substances, Reactions, SecondReactions, Questions, Lang, Quotes };
struct ErrorCase {
    Where where;
    std::string line;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.line; }

class SourceErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SourceErrors, NameFileLineAndFault) {
    const auto& c = GetParam();
    SourceTexts s = Fixture();
    std::string file;
    int line = 0;
    auto append = [&](TextFile& f) {
        file = f.name;
        f.text += c.line + "\n";
        // The added line ends with a line break and is the last one, so the number of breaks is
        // its line number: 7 for a line added to the six of kSubstances.
        line = static_cast<int>(std::count(f.text.begin(), f.text.end(), '\n'));
    };
    switch (c.where) {
    case Where::Substances: append(s.substances[0]); break;
    case Where::Reactions: append(s.reactions[0]); break;
    case Where::SecondReactions:
        // The second file has to be in the list before append takes a reference to it, since
        // push_back may move the elements.
        s.reactions.push_back({"reactions/b.txt", ""});
        append(s.reactions[1]);
        break;
    case Where::Questions: append(s.questions.emplace(TextFile{"questions.txt", ""})); break;
    case Where::Lang: append(s.lang.emplace(TextFile{"lang.txt", "red | red | đỏ\n"})); break;
    case Where::Quotes: append(s.quotes.emplace(TextFile{"quotes.txt", "1 | a | b | c\n"})); break;
    }
    CompileResult r = Compile(s);
    // Exactly one error: the fault must not set off others for the same line. ASSERT also protects
    // the access to errors[0] below.
    ASSERT_EQ(r.errors.size(), 1u) << c.line;
    EXPECT_EQ(r.errors[0].file, file);
    EXPECT_EQ(r.errors[0].line, line);
    EXPECT_NE(r.errors[0].message.find(c.message), std::string::npos) << r.errors[0].Text();
}

// Each line has a single fault. The substance lines use the unused ID 120 unless the ID itself is
// the fault, and the reaction lines reuse the balanced fixture equation. Na(g) is refused because
// sodium is listed as solid only, and a comma because it separates the columns of the tables.
INSTANTIATE_TEST_SUITE_P(
    Lines, SourceErrors,
    ::testing::Values(
        ErrorCase{Where::Substances, "120 | KOH | solid #FFFFFFFF | yes | no | Potassium hydroxide", "6 fields where 7"},
        ErrorCase{Where::Substances, "120 | KOH | solid #FFFFFFFF | yes | no | Potash|lye | Kali", "a bar inside a field"},
        ErrorCase{Where::Substances, "120 | KOH | solid #FFFFFFFF | yes | no | Potash, caustic | Kali", "a comma"},
        ErrorCase{Where::Substances, "11 | K | solid #FFFFFFFF | no | no | Potassium | Kali", "duplicate substance ID 11"},
        ErrorCase{Where::Substances, "120 | NaOH | solid #FFFFFFFF | yes | no | Lye | Xút", "duplicate formula NaOH"},
        ErrorCase{Where::Substances, "120 | Xx | solid #FFFFFFFF | no | no | X | X", "unknown element symbol 'Xx'"},
        ErrorCase{Where::Substances, "120 | KOH | plasma #FFFFFFFF | yes | no | K | K", "unknown state 'plasma'"},
        ErrorCase{Where::Substances, "120 | KOH | solid #FFF | yes | no | K | K", "needs a colour"},
        ErrorCase{Where::Substances, "120 | KOH | solid #FFFFFFFF | maybe | no | K | K", "yes or no"},
        ErrorCase{Where::Substances, "abc | KOH | solid #FFFFFFFF | yes | no | K | K", "not a positive whole number"},
        ErrorCase{Where::Reactions, "2 | 2Na(s) + 2HOH(l) -> 2NaOH(aq) + H2(g) | |", "unknown formula 'HOH'"},
        ErrorCase{Where::Reactions, "2 | 2Na(g) + 2H2O(l) -> 2NaOH(aq) + H2(g) | |", "Na is used as gas"},
        ErrorCase{Where::Reactions, "2 | 2Na + 2H2O(l) -> 2NaOH(aq) + H2(g) | |", "must end with its state"},
        ErrorCase{Where::Reactions, "2 | 2Na(s) + 2H2O(l) = 2NaOH(aq) + H2(g) | |", "exactly one ' -> '"},
        ErrorCase{Where::Reactions, "2 | 2Na(s) + 2H2O(l) -> 2NaOH(aq) + H2(g) | hot |", "unknown condition 'hot'"},
        ErrorCase{Where::Reactions, "2 | 2Na(s) + 2H2O(l) -> 2NaOH(aq) + H2(g) | | gas, rainbow",
                  "unknown phenomenon 'rainbow'"},
        ErrorCase{Where::SecondReactions, "1 | 2Na(s) + 2H2O(l) -> 2NaOH(aq) + H2(g) | |",
                  "duplicate reaction ID 1 (first at reactions/a.txt:1)"},
        ErrorCase{Where::Questions, "1 | NaOH | H2", "'NaOH' is not an input of reaction 1"},
        ErrorCase{Where::Questions, "1 | Na | Na", "'Na' is not an output of reaction 1"},
        ErrorCase{Where::Questions, "9 | Na | H2", "unknown reaction 9"},
        ErrorCase{Where::Questions, "1 | Na | H2 | old", "the fourth field can only be 'retired', not 'old'"},
        ErrorCase{Where::Lang, "red | red | đỏ", "duplicate language key red"},
        ErrorCase{Where::Lang, "blue | blue |", "all needed"},
        ErrorCase{Where::Quotes, "1 | a | b | d", "duplicate quote ID 1"}));

// A bar at the very end closes the line with an empty field and needs no space after it. Anywhere
// else a bar without a space on both sides is an error, not part of the text.
TEST(SplitFields, CutsAtSpacedBarsAndKeepsEmptyFields) {
    EXPECT_EQ(SplitFields("1 | a b |  | c").fields, (std::vector<std::string>{"1", "a b", "", "c"}));
    EXPECT_EQ(SplitFields("1 | eq |").fields, (std::vector<std::string>{"1", "eq", ""}));
    EXPECT_FALSE(SplitFields("1 |a").error.empty());
    EXPECT_FALSE(SplitFields("1 || 2").error.empty());
}

struct ConditionCase {
    std::string words;
    std::string temperature, marker;
    bool decompose, custom;
};

void PrintTo(const ConditionCase& c, std::ostream* os) { *os << "'" << c.words << "'"; }

class ConditionWords : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(ConditionWords, MapToTheReactionTableFields) {
    const auto& c = GetParam();
    std::string error;
    auto r = ParseConditions(c.words, error);
    ASSERT_TRUE(r) << c.words << ": " << error;
    EXPECT_EQ(r->temperature, c.temperature) << c.words;
    EXPECT_EQ(r->marker, c.marker) << c.words;
    EXPECT_EQ(r->decompose, c.decompose) << c.words;
    EXPECT_EQ(r->custom, c.custom) << c.words;
}

// Plain heat is written as 9999, and a comparison keeps its sign, so "heat>=100" gives ">=100".
// Only "=" is dropped, which leaves 500 or 20-30. The order of the words and extra spaces do not
// matter.
INSTANTIATE_TEST_SUITE_P(Conditions, ConditionWords,
                         ::testing::Values(ConditionCase{"", "", "", false, false},
                                           ConditionCase{"heat", "9999", "", false, false},
                                           ConditionCase{"heat>=100", ">=100", "", false, false},
                                           ConditionCase{"heat>100", ">100", "", false, false},
                                           ConditionCase{"heat<=0", "<=0", "", false, false},
                                           ConditionCase{"heat<-5", "<-5", "", false, false},
                                           ConditionCase{"heat=20-30", "20-30", "", false, false},
                                           ConditionCase{"heat=500", "500", "", false, false},
                                           ConditionCase{"light", "", "as", false, false},
                                           ConditionCase{"catalyst heat", "9999", "xt", false, false},
                                           ConditionCase{"decompose  custom", "", "", true, true}));

class ConditionFaults : public ::testing::TestWithParam<std::string> {};

// Light and catalyst share the one marker field, so they exclude each other, and two heat words
// would both set the temperature. "heat=9999" would turn into plain heat. A negative limit is fine
// after a comparison, as in "heat<-5", but not after "=".
TEST_P(ConditionFaults, AreRefused) {
    std::string error;
    EXPECT_FALSE(ParseConditions(GetParam(), error)) << GetParam();
    EXPECT_FALSE(error.empty());
}

// A negative number alone or 9999 would be read otherwise by the game.
INSTANTIATE_TEST_SUITE_P(Conditions, ConditionFaults,
                         ::testing::Values("light catalyst", "heat heat>=5", "heat=-5", "heat=30-20", "heat=9999",
                                           "heat>=x", "heat!5", "warm", "light light"));

} // namespace
} // namespace tools
