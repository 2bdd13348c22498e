/*
 * Builds the game's tables from the fixture's text sources, checks that the checker accepts them,
 * then breaks them in small ways and expects the matching failure. The row and condition tests
 * take a fresh copy from BuildFixture, edit it with Replace and run CheckTables, which loads it
 * from memory. The tests about files write the tables into a temporary folder and run CheckFolder
 * on that. Both ways end in a CheckReport, where Reports looks for part of a message. The custom
 * effect of reaction 4 is registered once for the whole process, so a test that removes it must
 * put it back.
 */
#include "tools/Check.h"
#include "tools/Tables.h"

#include "engine/Engine.h"

#include "engine/Templates.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tools {
namespace {

namespace fs = std::filesystem;

using support::ReadAll;

// Shared by the whole suite and only read: a test that needs other sources copies this folder to a
// temporary one and changes the copy.
const fs::path kFixture = fs::path(MOLARION_SOURCE_DIR) / "tests/tools/fixture";

// Warnings count as test failures here too, although the builder still gives tables for them.
// ADD_FAILURE does not stop the function, so the tables are returned either way, by value, and a
// test may edit them freely.
Tables BuildFixture() {
    BuildResult r = BuildFromFolder(kFixture);
    for (const auto& e : r.errors) ADD_FAILURE() << e.Text();
    for (const auto& w : r.warnings) ADD_FAILURE() << w.Text();
    return r.tables;
}

// Loads tables held in memory the way CheckFolder loads files.
CheckReport CheckTables(const Tables& tables) {
    engine::Engine engine;
    core::Datas store;
    std::vector<engine::LogLine> log;
    {
        // The capture covers the load alone. Its lines are copied out before it ends, and
        // CheckStore turns a loader error among them, such as the one for a colour cut short, into
        // a failure of the report.
        engine::LogCapture capture;
        store.Load([&](std::string_view resource) -> std::optional<std::string> {
            // "Data/quotes" becomes "quotes", which is found as quotes.xml once quotes.txt is not.
            // Without a slash, find gives npos, npos + 1 wraps to 0 and the whole name is kept.
            std::string name(resource.substr(resource.find('/') + 1));
            for (const char* ext : {".txt", ".xml"})
                if (auto it = tables.find(name + ext); it != tables.end()) return it->second;
            return std::nullopt;
        });
        log = capture.Lines();
    }
    return CheckStore(store, log);
}

// The fixture's custom reaction 4 has an effect of its own, as the game's do.
const bool kFixtureEffect = [] {
    // Runs while the program's globals are initialised, before a test starts. Without this
    // template the unchanged fixture would fail the check for reaction 4.
    engine::Templates::Register("CustomPhenomenoms/4",
                                [](engine::Engine& e, engine::Transform* parent) { return e.CreateObject("fx", parent); });
    return true;
}();

// Matches any part of any failure, so a test can quote just the words that matter to it, and other
// failures beside it do no harm.
bool Reports(const CheckReport& r, const std::string& part) {
    for (const auto& f : r.failures)
        if (f.find(part) != std::string::npos) return true;
    return false;
}

std::string Failures(const CheckReport& r) {
    std::string s;
    for (const auto& f : r.failures) s += f + "\n";
    return s;
}

TEST(Build, TwoBuildsWriteIdenticalBytes) {
    support::TempFolder first{"molarion-data"}, second{"molarion-data"};
    ASSERT_FALSE(first.Path().empty());
    ASSERT_FALSE(second.Path().empty());
    // The fixture is built anew for each folder, so the comparison covers the build as well as the
    // writing: an order that changed from run to run would show up as different bytes.
    ASSERT_EQ(WriteTables(BuildFixture(), first.Path()), "");
    ASSERT_EQ(WriteTables(BuildFixture(), second.Path()), "");
    for (const auto& name : TableFileNames()) {
        ASSERT_TRUE(fs::is_regular_file(first.Path() / name)) << name;
        std::string bytes = ReadAll(first.Path() / name);
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, ReadAll(second.Path() / name)) << name;
    }
    // No temporaries left beside the tables.
    EXPECT_EQ(std::distance(fs::directory_iterator(first.Path()), fs::directory_iterator{}),
              static_cast<std::ptrdiff_t>(TableFileNames().size()));
}

// Substance 367 stands before 119 although its ID is higher: rows keep the order in which the
// files are read and are not sorted by ID.
TEST(Build, SubstanceFilesAndReactionFilesAreReadInNameOrder) {
    Tables t = BuildFixture();
    const std::string& substances = t["nguyen_to.txt"];
    EXPECT_LT(substances.find(",367,H2O,"), substances.find(",119,NaOH,"));
    const std::string& reactions = t["phan_ung.txt"];
    EXPECT_LT(reactions.find("\r\n2,"), reactions.find("\r\n3,"));
}

TEST(Build, AnErrorWritesNothing) {
    support::TempFolder source{"molarion-data"}, out{"molarion-data"};
    fs::copy(kFixture, source.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(source.Path() / "reactions/c.txt") << "9 | 2K(s) -> K2(s) | |\n";
    BuildResult r = BuildFromFolder(source.Path());
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].Text(), "reactions/c.txt:1: unknown formula 'K2' (not in the substance files)");
    EXPECT_TRUE(r.tables.empty());
}

TEST(Build, MissingRequiredFileIsNamed) {
    support::TempFolder source{"molarion-data"};
    BuildResult r = BuildFromFolder(source.Path());
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.errors[0].file, "states.txt");
}

TEST(Check, FixtureLoadsCleanThroughTheGameLoader) {
    support::TempFolder out{"molarion-data"};
    // CheckFolder takes the folder above Data, so the tables go one level down.
    ASSERT_EQ(WriteTables(BuildFixture(), out.Path() / "Data"), "");
    CheckReport r = CheckFolder(out.Path());
    EXPECT_TRUE(r.Ok()) << Failures(r);
    EXPECT_EQ(r.figures.substances, 16u);
    // More state rows than substances, since a substance has one row for each state it can be in.
    EXPECT_EQ(r.figures.stateRows, 20u);
    EXPECT_EQ(r.figures.reactions, 6u);
    EXPECT_EQ(r.figures.balancedReactions, 6u);
    // Reactions 2, 3, 4 and 6 need heat; reaction 5 carries its catalyst.
    EXPECT_EQ(r.figures.heatedReactions, 4u);
    EXPECT_EQ(r.figures.catalysedReactions, 1u);
    EXPECT_EQ(r.figures.phenomenonTypes, 3u);
    EXPECT_EQ(r.figures.questions, 3u);
    // Reaction 1 needs sodium, which is not free; reaction 4 needs only water.
    EXPECT_EQ(r.figures.freeQuestions, 1u);
    EXPECT_EQ(r.figures.languageKeys, 5u);
    EXPECT_EQ(r.figures.quotes, 2u);
    EXPECT_NE(r.FiguresText().find("free questions: 1\n"), std::string::npos);
}

TEST(Check, MissingTableIsAFailure) {
    support::TempFolder out{"molarion-data"};
    Tables t = BuildFixture();
    t.erase("hien_tuong.txt");
    ASSERT_EQ(WriteTables(t, out.Path() / "Data"), "");
    CheckReport r = CheckFolder(out.Path());
    EXPECT_TRUE(Reports(r, "Data/hien_tuong: no table")) << Failures(r);
}

// Replaces one row of a table by another; the test fails when the row is not there.
void Replace(Tables& t, const std::string& table, const std::string& from, const std::string& to) {
    std::string& text = t[table];
    size_t at = text.find(from);
    // ASSERT_NE returns from this helper only, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop as well. A mistyped table name ends here too, because t[table] adds an empty text in
    // which nothing is found.
    ASSERT_NE(at, std::string::npos) << table << " has no " << from;
    // Only the first match changes. Callers start the text with CR LF where it must match from the
    // beginning of a row, so that "4," cannot hit the middle of another one.
    text.replace(at, from.size(), to);
}

// One edit of the fixture, `from` to `to` in one table, and a part of the failure it must cause.
struct CheckFault {
    std::string table, from, to;
    std::string failure;
};

// GoogleTest calls PrintTo to show the parameter of a failed case, which would otherwise appear as
// raw bytes.
void PrintTo(const CheckFault& c, std::ostream* os) { *os << c.table << ": " << c.to; }

class CheckFaults : public ::testing::TestWithParam<CheckFault> {};

TEST_P(CheckFaults, AreNamedByRow) {
    const auto& c = GetParam();
    Tables t = BuildFixture();
    ASSERT_NO_FATAL_FAILURE(Replace(t, c.table, c.from, c.to));
    CheckReport r = CheckTables(t);
    EXPECT_FALSE(r.Ok());
    // An edit may cause further failures, so the expected one only has to be among them.
    EXPECT_TRUE(Reports(r, c.failure)) << Failures(r);
}

// In the first case the input has 2 x 2 = 4 hydrogen atoms in water, and the output 2 in the
// hydroxide plus 2 x 2 = 4 in the gas, hence 4 -> 6. Positions in question.txt count from 0, so 2
// is the first one outside two outputs. The number after "question" is the question's place in the
// table, not its reaction: question 3 asks about reaction 4. For a duplicate reaction ID the title
// counts as row 1, which puts reaction 3 in row 4 and reaction 4 in row 5.
INSTANTIATE_TEST_SUITE_P(
    Tables, CheckFaults,
    ::testing::Values(
        // 2Na + 2H2O -> 2NaOH + H2 with the hydrogen's factor doubled.
        CheckFault{"output.txt", "\r\n2,1,1,1,H2,3\r\n", "\r\n2,1,1,2,H2,3\r\n", "reaction 1: does not balance (H: 4 -> 6)"},
        CheckFault{"input.txt", "\r\n1,1,11,2,Na,1\r\n", "\r\n1,1,11,2,Na,3\r\n",
                   "reaction 1 input row 1: Na has no substance-state row for state 3"},
        CheckFault{"input.txt", "\r\n1,1,11,2,Na,1\r\n", "\r\n1,1,999,2,Na,1\r\n", "reaction 1 input row 1: no substance"},
        CheckFault{"input.txt", "\r\n1,1,11,2,Na,1\r\n", "\r\n1,1,11,2,Na,9\r\n", "reaction 1 input row 1: no state"},
        CheckFault{"nguyen_to.txt", ",15,P red,", ",15,P Xx,", "reaction 3: P Xx: unknown word 'Xx'"},
        CheckFault{"question.txt", "\r\n4,0,1,", "\r\n4,0,2,", "question 3: destination position 2 outside the 2 outputs"},
        CheckFault{"question.txt", "\r\n4,0,1,", "\r\n4,-1,1,", "question 3: source position -1"},
        CheckFault{"question.txt", "\r\n4,0,1,", "\r\n99,0,1,", "question 3: no reaction"},
        // Burning phosphorus in place of the one free question: nothing is open, no reward ever comes.
        CheckFault{"question.txt", "\r\n4,0,1,", "\r\n3,0,0,",
                   "question 1 needs Na, which no reward opened after 0 passes (the play with seed 1)"},
        CheckFault{"phan_ung.txt", "\r\n4,", "\r\n3,", "phan_ung row 5: duplicate ID 3 (first in row 4)"},
        CheckFault{"lang.txt", "\r\nred,", "\r\nwhite,", "lang row 4: duplicate ID white"},
        CheckFault{"lang.txt", "\r\npure,", "\r\npurer,", "language key pure: missing"},
        CheckFault{"lang.txt", ",OK\r\n", ", \r\n", "language key common_ok: needs both"},
        CheckFault{"nguyen_to.txt", ",80,Hg,", ",81,Hg,", "substance 80: missing"},
        CheckFault{"the_tung_chat.txt", ",,#FFB0B0B0", ",,#FFB0", "loader error: Data/the_tung_chat"},
        CheckFault{"quotes.xml", "id=\"2\"", "id=\"1\"", "quote 2: duplicate ID 1"},
        CheckFault{"hien_tuong.txt", "\r\n1,1,1,gas", "\r\n1,1,77,gas", "hien_tuong row 1: unknown phenomenon 77"},
        // Reaction 2 marked catalyst with no catalyst among its substances.
        CheckFault{"phan_ung.txt", "\r\n2,>=500,,", "\r\n2,>=500,xt,",
                   "reaction 2: marked catalyst, but no substance is an input and the same unchanged output"},
        // The manganese dioxide of reaction 5 comes out doubled, then dissolved.
        CheckFault{"output.txt", ",5,122,1,MnO2,1\r\n", ",5,122,2,MnO2,1\r\n",
                   "reaction 5: marked catalyst, but no substance is an input and the same unchanged output, so the "
                   "lab runs it without its catalyst (MnO2 is on both sides but goes from 1 in state 1 to 2 in state 1)"},
        CheckFault{"output.txt", ",5,122,1,MnO2,1\r\n", ",5,122,1,MnO2,2\r\n",
                   "(MnO2 is on both sides but goes from 1 in state 1 to 1 in state 2)"},
        CheckFault{"loai_hien_tuong.txt", "\r\n6,Cháy,Fire,", "\r\n6,Cháy,,",
                   "loai_hien_tuong row 4: phenomenon 6 needs both the Vietnamese and the English name"},
        CheckFault{"loai_hien_tuong.txt", "\r\n5,Tỏa nhiệt,", "\r\n5, ,",
                   "loai_hien_tuong row 3: phenomenon 5 needs both the Vietnamese and the English name"},
        // Hydrogen tinted yellow-green but left translucent.
        CheckFault{"the_tung_chat.txt", "#30FFFFFF", "#30C8E040",
                   "the gas colour of substance 1 (H2) is tinted but not opaque"}));

// The burner is the lab's only heat: a lower bound at its reach or above
// fails, whatever form the condition takes; open or plain heat does not.
struct BurnerCase {
    std::string temperature;
    bool fails;
};

void PrintTo(const BurnerCase& c, std::ostream* os) { *os << "'" << c.temperature << "'"; }

class BurnerReach : public ::testing::TestWithParam<BurnerCase> {};

TEST_P(BurnerReach, FailsFromTheBurnersReachUp) {
    const auto& c = GetParam();
    Tables t = BuildFixture();
    ASSERT_NO_FATAL_FAILURE(Replace(t, "phan_ung.txt", "\r\n2,>=500,", "\r\n2," + c.temperature + ","));
    CheckReport r = CheckTables(t);
    EXPECT_EQ(Reports(r, "reaction 2: needs at least"), c.fails) << Failures(r);
    // The whole report must be clean in the passing cases, so the edited temperature may not upset
    // any other rule either.
    EXPECT_EQ(r.Ok(), !c.fails) << Failures(r);
}

// The limit is 1000 and belongs to the failing side: 999 passes, 1000 does not. A range is judged
// by its lower end, so 900-1100 passes and 1000-1100 fails, and a single value such as 1200 is its
// own lower bound. "<=3000" has no lower bound, and 9999 stands for plain heat, not for a
// temperature.
INSTANTIATE_TEST_SUITE_P(Tables, BurnerReach,
                         ::testing::Values(BurnerCase{">=999", false}, BurnerCase{">=1000", true},
                                           BurnerCase{">1500", true}, BurnerCase{"1000-1100", true},
                                           BurnerCase{"900-1100", false}, BurnerCase{"1200", true},
                                           BurnerCase{"<=3000", false}, BurnerCase{"9999", false}));

TEST(Check, TheBurnerMessageNamesTheTemperature) {
    Tables t = BuildFixture();
    ASSERT_NO_FATAL_FAILURE(Replace(t, "phan_ung.txt", "\r\n2,>=500,", "\r\n2,>=3000,"));
    CheckReport r = CheckTables(t);
    EXPECT_TRUE(Reports(r, "reaction 2: needs at least 3000 °C, beyond a lab burner (about 1000 °C)")) << Failures(r);
}

// Water holds a heated vessel at 100 °C: a reaction of water, or of a
// solution, that asks for more can never run.
struct WaterReachCase {
    std::string from, to;
    std::string failure; // empty: none
};

void PrintTo(const WaterReachCase& c, std::ostream* os) { *os << "'" << c.to << "'"; }

class WaterReach : public ::testing::TestWithParam<WaterReachCase> {};

TEST_P(WaterReach, FailsAboveBoilingWithWaterOrASolution) {
    const auto& c = GetParam();
    Tables t = BuildFixture();
    ASSERT_NO_FATAL_FAILURE(Replace(t, "phan_ung.txt", c.from, c.to));
    CheckReport r = CheckTables(t);
    // The words shared by all messages of this rule decide whether it fired at all; the longer
    // text below then checks which reaction and substance it named.
    EXPECT_EQ(Reports(r, "but water holds the vessel at 100 °C"), !c.failure.empty()) << Failures(r);
    if (!c.failure.empty()) {
        EXPECT_TRUE(Reports(r, c.failure)) << Failures(r);
    }
}

// Exactly 100 still passes, and so do plain heat (9999) and an upper bound alone, since neither
// asks for more than boiling water gives. The 700 of reaction 2 stays below the burner's limit, so
// that only the water rule is tried.
INSTANTIATE_TEST_SUITE_P(
    Tables, WaterReach,
    ::testing::Values(WaterReachCase{"\r\n1,,,", "\r\n1,>=150,,", "reaction 1: needs more than 150 °C with H2O,"},
                      WaterReachCase{"\r\n1,,,", "\r\n1,>=100,,", ""}, WaterReachCase{"\r\n1,,,", "\r\n1,9999,,", ""},
                      WaterReachCase{"\r\n1,,,", "\r\n1,<=300,,", ""},
                      WaterReachCase{"\r\n5,,xt,", "\r\n5,>=150,xt,",
                                     "reaction 5: needs more than 150 °C with H2O2 in solution"},
                      // Gases and a dry solid reach it over the burner.
                      WaterReachCase{"\r\n2,>=500,", "\r\n2,>=700,", ""},
                      WaterReachCase{"\r\n6,9999,", "\r\n6,>=150,", ""}));

// Hydrogen with chlorine, from the fixture's hydrogen and oxygen with the
// oxygen renamed: it must wait for the lamp or the burner.
struct LightGateCase {
    std::string conditions; // the reaction's temperature and light columns
    bool fails;
};

void PrintTo(const LightGateCase& c, std::ostream* os) { *os << "'" << c.conditions << "'"; }

class LightGate : public ::testing::TestWithParam<LightGateCase> {};

TEST_P(LightGate, HydrogenAndChlorineWaitForLight) {
    const auto& c = GetParam();
    Tables t = BuildFixture();
    // Only the symbol of substance 8 changes; rows that refer to it by ID now mean chlorine. That
    // can cause other failures, so the test asks about the light message alone and not about Ok().
    ASSERT_NO_FATAL_FAILURE(Replace(t, "nguyen_to.txt", "\r\n3,8,O2,", "\r\n3,8,Cl2,"));
    // The text fills two columns and brings its own comma: "," gives "2,,," with both empty, and
    // ",as" gives "2,,as," with light set.
    ASSERT_NO_FATAL_FAILURE(Replace(t, "phan_ung.txt", "\r\n2,>=500,,", "\r\n2," + c.conditions + ","));
    CheckReport r = CheckTables(t);
    EXPECT_EQ(Reports(r, "reaction 2: hydrogen with chlorine needs light, but the reaction is not marked light"),
              c.fails)
        << Failures(r);
}

// Any of light, a lower bound or plain heat is enough to hold the reaction back; only two empty
// columns fail.
INSTANTIATE_TEST_SUITE_P(Tables, LightGate,
                         ::testing::Values(LightGateCase{",", true}, LightGateCase{",as", false},
                                           LightGateCase{">=500,", false}, LightGateCase{"9999,", false}));

TEST(Figures, TextReadsBackAndShowsTheChange) {
    Figures before;
    before.reactions = 752;
    before.catalysedReactions = 40;
    before.quotes = 50;
    Figures now = before;
    now.reactions = 747;
    now.catalysedReactions = 41;
    const std::string plain = FiguresText(now);
    // The line break in front matters: "catalysed reactions: " ends in the same words, and without
    // it a figure of another name could match.
    EXPECT_NE(plain.find("\nreactions: 747\n"), std::string::npos) << plain;
    // The comment line has a colon and a number and ends with CR LF, yet it must not be taken for
    // a figure.
    auto parsed = ParseFigures("# a comment: 12\r\n" + FiguresText(before));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->reactions, 752u);
    EXPECT_EQ(parsed->catalysedReactions, 40u);
    const std::string compared = FiguresText(now, parsed);
    EXPECT_NE(compared.find("\nreactions: 747 (was 752, -5)\n"), std::string::npos) << compared;
    EXPECT_NE(compared.find("catalysed reactions: 41 (was 40, +1)\n"), std::string::npos) << compared;
    EXPECT_NE(compared.find("quotes: 50 (unchanged)\n"), std::string::npos) << compared;
    // Text without a single readable figure gives no result, instead of figures that are all zero.
    EXPECT_FALSE(ParseFigures("no figures here\nreactions: many\n"));
}

TEST(Check, ACustomReactionWithoutItsTemplateFails) {
    ASSERT_TRUE(kFixtureEffect);
    // The registry is shared by all tests in the process. The template is put back before the
    // expectation is evaluated, so a failure there cannot leave later tests without it.
    engine::Templates::Unregister("CustomPhenomenoms/4");
    CheckReport r = CheckTables(BuildFixture());
    engine::Templates::Register("CustomPhenomenoms/4",
                                [](engine::Engine& e, engine::Transform* parent) { return e.CreateObject("fx", parent); });
    EXPECT_TRUE(Reports(r, "reaction 4: no custom phenomenon template CustomPhenomenoms/4")) << Failures(r);
}

// The word after the element may be in either language. All six reactions still balance, so
// phosphorus is still counted, whereas the made-up word in "P Xx" above is refused.
TEST(Check, TranslatedSymbolWordsStillBalance) {
    Tables t = BuildFixture();
    ASSERT_NO_FATAL_FAILURE(Replace(t, "nguyen_to.txt", ",15,P red,", ",15,P đỏ,"));
    CheckReport r = CheckTables(t);
    EXPECT_TRUE(r.Ok()) << Failures(r);
    EXPECT_EQ(r.figures.balancedReactions, 6u);
}

// A compound no reaction names is refused by its row; elements that never
// react (lithium, mercury, barium here) stay.
TEST(Check, ACompoundInNoReactionIsNamed) {
    support::TempFolder source{"molarion-data"};
    ASSERT_FALSE(source.Path().empty());
    fs::copy(kFixture, source.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // A file of its own, read after the fixture's. With the title as row 1 and the 16 substances
    // in rows 2 to 17, sodium chloride lands in row 18.
    std::ofstream(source.Path() / "substances-unused.txt")
        << "125 | NaCl | solid #FFFFFFFF; liquid #40FFFFFF | yes | no | Sodium chloride | Natri clorua\n";
    BuildResult built = BuildFromFolder(source.Path());
    ASSERT_TRUE(built.Ok());
    CheckReport r = CheckTables(built.tables);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(Reports(r, "nguyen_to row 18: substance 125 (NaCl) is a compound in no reaction")) << Failures(r);
    EXPECT_EQ(r.failures.size(), 1u) << Failures(r);
}

// A table file replaced by something broken, in a data folder as the game reads it.
struct BrokenFile {
    const char* name;
    std::string file;                              // under Data/
    std::function<void(const fs::path&)> make;     // makes `file` there (the table's own file is removed first)
    std::string failure;
};

void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.name; }

class BrokenFiles : public ::testing::TestWithParam<BrokenFile> {};

// The bytes are captured by value, because the returned function runs long after the argument is
// gone. Binary mode keeps the line ends exactly as given.
std::function<void(const fs::path&)> Bytes(std::string bytes) {
    return [bytes](const fs::path& f) { std::ofstream(f, std::ios::binary) << bytes; };
}

TEST_P(BrokenFiles, FailTheCheck) {
    const auto& c = GetParam();
    support::TempFolder out{"molarion-data"};
    ASSERT_EQ(WriteTables(BuildFixture(), out.Path() / "Data"), "");
    // "question.dat" gives the table "question", whose .txt file is removed before `make` runs. A
    // folder, FIFO or link could not be created under a name still in use, and a file with another
    // suffix would leave the good table in place.
    const std::string table = c.file.substr(0, c.file.find('.'));
    fs::remove(out.Path() / "Data" / (table + ".txt"));
    c.make(out.Path() / "Data" / c.file);
    CheckReport r = CheckFolder(out.Path());
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(Reports(r, c.failure)) << Failures(r);
}

const std::string kQuestions = "ReactionID,Source,Destination\r\n1,0,1,Na,H2\r\n3,0,1,P,P2O5\r\n4,0,1,H2O,H2\r\n";

// The UTF-16 text is given with its length because it contains zero bytes, at which a plain C
// string would end. Cutting 5 characters from kQuestions takes ",H2" and the CR LF, so the last
// row stops after "H2O". 0xC3 opens a two-byte sequence that "a" cannot finish; the literal is
// split there so that "a" is not read as part of the hex escape. A FIFO without a writer blocks
// whoever opens it and /dev/zero never ends, so the check must turn both down without reading
// them.
INSTANTIATE_TEST_SUITE_P(
    Tables, BrokenFiles,
    ::testing::Values(
        BrokenFile{"empty", "question.txt", Bytes(""), "Data/question: no rows, the table loads empty"},
        BrokenFile{"title only", "hien_tuong.txt", Bytes("ID,ReactionID,PhenomenonID\r\n"), "Data/hien_tuong: no rows"},
        BrokenFile{"garbage", "question.txt", Bytes("qwe rty\r\n#!%@ zz\r\n"),
                   "Data/question line 2: skipped by the loader, its key is not a whole number"},
        BrokenFile{"LF only", "hien_tuong.txt", Bytes("ID,ReactionID,PhenomenonID\n1,1,1,gas\n"),
                   "Data/hien_tuong line 1: a line ends with LF alone"},
        BrokenFile{"UTF-16", "question.txt", Bytes(std::string("\xFF\xFE" "R\0,\0\r\0\n\0" "1\0,\0" "0\0\r\0\n\0", 16)),
                   "Data/question line 1: not valid UTF-8"},
        BrokenFile{"cut in the middle of a row", "question.txt", Bytes(kQuestions.substr(0, kQuestions.size() - 5)),
                   "Data/question: the last row does not end with CR LF"},
        BrokenFile{"invalid UTF-8 in a row", "question.txt", Bytes("ReactionID,Source,Destination\r\n1,0,1,N\xC3" "a,H2\r\n"),
                   "Data/question line 2: not valid UTF-8"},
        BrokenFile{"a folder in its place", "question.txt", [](const fs::path& f) { fs::create_directories(f); },
                   "Data/question: no table in"},
        BrokenFile{"a FIFO in its place", "question.txt", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); },
                   "Data/question: no table in"},
        BrokenFile{"a link to /dev/zero", "question.txt", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                   "Data/question: no table in"},
        BrokenFile{"a name the game does not read", "question.dat", Bytes(kQuestions), "Data/question: no table in"}));

TEST(Check, ReadsTheFileNamesTheGameReads) {
    support::TempFolder out{"molarion-data"};
    ASSERT_EQ(WriteTables(BuildFixture(), out.Path() / "Data"), "");
    const fs::path data = out.Path() / "Data";
    // Only the suffix changes and the content stays good, so the folder must still pass.
    fs::rename(data / "question.txt", data / "question.csv");
    EXPECT_TRUE(CheckFolder(out.Path()).Ok()) << Failures(CheckFolder(out.Path()));
    // Without a suffix comes first, as for the game: a broken one is what loads.
    std::ofstream(data / "question", std::ios::binary) << "ReactionID,Source,Destination\r\n";
    EXPECT_TRUE(Reports(CheckFolder(out.Path()), "Data/question: no rows"));
}

// The shipped tables must be what data/source builds to.
TEST(ShippedData, TablesAreUpToDateWithTheSource) {
    const fs::path root(MOLARION_SOURCE_DIR);
    // One table stands for all: without it nothing has been generated, and the test is skipped
    // instead of failing.
    if (!fs::exists(root / "data/Data/nguyen_to.txt")) GTEST_SKIP() << "no generated tables in data/Data yet";
    BuildResult r = BuildFromFolder(root / "data/source");
    for (const auto& e : r.errors) ADD_FAILURE() << e.Text();
    ASSERT_TRUE(r.Ok());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both tables in full. The loop goes
    // over what the build makes, so a file that exists only in data/Data is not noticed.
    for (const auto& [name, bytes] : r.tables)
        EXPECT_TRUE(ReadAll(root / "data" / "Data" / name) == bytes) << "data/Data/" << name << " is stale: run molarion-data build";
}

} // namespace
} // namespace tools
