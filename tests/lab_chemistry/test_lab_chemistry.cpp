// The shipped chemistry as a teacher tries it: each case pours substances
// into the headless lab (molarion-lab, the real program on the real tables)
// and names the reactions that must run, or none, and what the vessel must
// then hold and must not hold.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each row travels one path: RunLab turns the steps into a command line and runs it, and the
// parameterised test compares the JSON report with the other three lists. The rows are brace lists
// filled by position, so the order of the fields here is the order in every row. The last two
// fields share one type, so swapping them in a row still compiles and turns its meaning round.
struct LabCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands of parameter names.
    std::string name;
    // Passed on in this order, which matters: a lamp switched on and off before AgCl goes in must
    // give no reaction. Each element is one argument, so "--burner" and "on" are two elements,
    // while "H2SO4 conc@liquid" with its space is one. The part after @ picks the state: iron with
    // H2O@gas runs reaction 13, with H2O@liquid none.
    std::vector<std::string> steps;  // molarion-lab arguments
    // Compared as a whole list, so order, number and repeats count: a row with {646, 1002} fails
    // on {1002, 646}, on {646} alone and on any further reaction.
    std::vector<int> reactions;      // the reactions done, in order; empty: no reaction
    // Matched as whole strings, so "H2SO4 conc" is not satisfied by "H2SO4". Presence is checked,
    // not the amount.
    std::vector<std::string> holds;  // formulas the vessel holds afterwards
    // An empty list checks nothing. A substance named in neither list may be there or not: the row
    // for benzene, chlorine and FeCl3 says nothing of HCl, so HCl does not decide it.
    std::vector<std::string> lacks;  // formulas it must not hold
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LabCase. With it a failure shows the case's name as the parameter instead of a dump of the
// struct.
void PrintTo(const LabCase& c, std::ostream* os) { *os << c.name; }

// Makes one shell word of any argument. popen hands the command to a shell, where the parentheses
// of Ag(NH3)2OH would be a syntax error and the space in "HNO3 conc@liquid" would split it in two.
// An empty argument gives '' and so still counts as a word.
std::string Quote(const std::string& arg) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens it again: a'b becomes 'a'\''b'. Both branches build a std::string
    // because the conditional needs one common type.
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs molarion-lab with --json; the test fails when it does not exit cleanly.
nlohmann::json RunLab(const std::vector<std::string>& steps) {
    // Both macros have to expand to string literals: "/data" is joined to the source directory by
    // the compiler, as adjacent literals are. The paths are quoted like the steps, so a directory
    // with a space in it works.
    std::string command = Quote(MOLARION_LAB) + " --data " + Quote(MOLARION_SOURCE_DIR "/data") + " --json";
    // Quoting each step by itself keeps the list's boundaries; quoting the joined line would make
    // a single argument of it.
    for (const auto& s : steps) command += " " + Quote(s);
    // Brings the error stream into the same pipe, so that the message for a failed run shows what
    // the program complained of. It also means that text written there during a good run lands
    // beside the JSON and makes the parse fail.
    command += " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // Covers a pipe or process that could not be made. A program that is not found gets past this
    // point: the shell itself starts, and its non-zero exit shows up at pclose.
    if (!pipe) {
        // ADD_FAILURE rather than an ASSERT macro, because those return without a value and this
        // function has to return one.
        ADD_FAILURE() << "cannot start " << command;
        // An empty brace list gives a JSON null, which the is_object check in the test turns away,
        // so the case stops there.
        return {};
    }
    // The size limits one read, not the output: the loop refills the buffer until fread returns 0,
    // and appends just the n bytes read, since the last piece is usually shorter than 4096.
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    // Waits for the program to end, so it comes after the output has been read to its end; closing
    // sooner could stop a program that is still writing. The result is a wait status and not the
    // bare exit code: on Linux an exit with 1 appears here as 256.
    const int status = pclose(pipe);
    // Zero means an ordinary exit with code 0. A crash, another exit code and a failing pclose
    // (-1) all land in this branch.
    if (status != 0) {
        ADD_FAILURE() << command << " exited with " << status << ":\n" << output;
        return {};
    }
    // With exceptions switched off by the last argument, malformed text gives a discarded value
    // instead of a throw. It is not an object, so the test reports it as a lack of a JSON report.
    return nlohmann::json::parse(output, nullptr, false);
}

// The fixture holds no state. Each case starts the program anew, so no vessel, burner or lamp
// carries over from one row to the next, and rows can be run alone or in any order.
class LabChemistry : public ::testing::TestWithParam<LabCase> {};

TEST_P(LabChemistry, RunsWhatATeacherExpects) {
    const LabCase& c = GetParam();
    nlohmann::json out = RunLab(c.steps);
    // Has to stop the case before the lookups by name below. On a discarded value they would
    // throw, and a null would turn into an object whose reactions look like an empty list, which
    // is what the kNone rows expect.
    ASSERT_TRUE(out.is_object()) << "molarion-lab gave no JSON report";
    std::vector<int> done;
    // Takes the ids in the order of the report, which is what makes the comparison with the row's
    // list a check of the sequence too.
    for (const auto& r : out["reactions"]) done.push_back(r["id"].get<int>());
    // Throws when the entry is not a list of strings; GoogleTest catches that and fails this case
    // without ending the run.
    std::vector<std::string> contents = out["contents"].get<std::vector<std::string>>();
    // Built before the checks so that each message can list the whole vessel, which tells a
    // reaction that did not run from one that made something else.
    std::string shown;
    for (const auto& s : contents) shown += s + " ";
    // EXPECT and not ASSERT, so that a wrong reaction list still lets the contents be checked and
    // one run shows everything that differs.
    EXPECT_EQ(done, c.reactions) << "vessel: " << shown;
    for (const auto& f : c.holds)
        EXPECT_NE(std::find(contents.begin(), contents.end(), f), contents.end()) << f << " missing; vessel: " << shown;
    for (const auto& f : c.lacks)
        EXPECT_EQ(std::find(contents.begin(), contents.end(), f), contents.end()) << f << " made; vessel: " << shown;
}

// Stands in the third place of the rows where nothing may run. Equality with an empty list is a
// real check: a single reaction done makes such a row fail.
const std::vector<int> kNone;

// Many rows come in pairs, the same substances with and without the catalyst, heat, light or water
// a reaction needs, so a condition dropped from the tables shows in the row that expects none. The
// numbers are ids of the shipped reactions, so renumbering those tables means changing the rows.
// The lambda at the end names the tests, as in
// ShippedData/LabChemistry.RunsWhatATeacherExpects/PeroxideAlone; without it they would be
// numbered.
INSTANTIATE_TEST_SUITE_P(
    ShippedData, LabChemistry,
    ::testing::Values(
        // Catalysts: nothing happens without them.
        LabCase{"BenzeneAndBromineAlone", {"C6H6", "Br2"}, kNone, {"C6H6", "Br2"}, {"C6H5Br"}},
        LabCase{"BenzeneBromineIronBromide", {"C6H6", "Br2", "FeBr3"}, {719}, {"C6H5Br", "HBr", "FeBr3"}, {"Br2"}},
        LabCase{"BenzeneBromineIronFilings", {"C6H6", "Br2", "Fe"}, {1000}, {"C6H5Br", "HBr", "Fe"}, {}},
        LabCase{"BenzeneAndChlorineAlone", {"C6H6", "Cl2"}, kNone, {"C6H6", "Cl2"}, {"C6H5Cl"}},
        LabCase{"BenzeneChlorineIronChloride", {"C6H6", "Cl2", "FeCl3"}, {720}, {"C6H5Cl", "FeCl3"}, {}},
        LabCase{"EthanolHeatedAlone", {"C2H5OH", "--burner", "on"}, kNone, {"C2H5OH"}, {"C2H4"}},
        LabCase{"EthanolHeatedWithConcentratedSulfuricAcid",
                {"C2H5OH", "H2SO4 conc@liquid", "--burner", "on"},
                {724},
                {"C2H4", "H2SO4 conc"},
                {"C2H5OH"}},
        LabCase{"PeroxideAlone", {"H2O2@liquid"}, kNone, {"H2O2"}, {"O2"}},
        LabCase{"PeroxideWithManganeseDioxide", {"H2O2@liquid", "MnO2"}, {446}, {"O2", "MnO2"}, {"H2O2"}},
        LabCase{"AmmoniaHeatedAlone", {"NH3", "--burner", "on"}, kNone, {"NH3"}, {"N2"}},
        LabCase{"AmmoniaOverHotNickel", {"NH3", "Ni", "--burner", "on"}, {475}, {"N2", "H2", "Ni"}, {}},
        LabCase{"NitrogenAndHydrogenHeatedAlone", {"N2", "H2", "--burner", "on"}, kNone, {"N2", "H2"}, {"NH3"}},
        LabCase{"NitrogenAndHydrogenOverIron", {"N2", "H2", "Fe", "--burner", "on"}, {516}, {"NH3", "Fe"}, {}},
        LabCase{"SulfurDioxideAndOxygenAlone", {"SO2", "O2", "--burner", "on"}, kNone, {"SO2", "O2"}, {"SO3"}},
        LabCase{"SulfurDioxideAndOxygenOverVanadiumOxide",
                {"SO2", "O2", "V2O5", "--burner", "on"},
                {526},
                {"SO3", "V2O5"},
                {}},
        LabCase{"AcetyleneHeatedAlone", {"C2H2", "--burner", "on"}, kNone, {"C2H2"}, {"C6H6"}},
        LabCase{
            "EsterWithoutSulfuricAcid", {"CH3COOH", "C2H5OH", "--burner", "on"}, kNone, {"CH3COOH"}, {"CH3COOC2H5"}},
        LabCase{"EsterWithConcentratedSulfuricAcid",
                {"CH3COOH", "C2H5OH", "H2SO4 conc@liquid", "--burner", "on"},
                {756},
                {"CH3COOC2H5"},
                {}},
        LabCase{"GlucoseAlone", {"C6H12O6@liquid"}, kNone, {"C6H12O6"}, {"C2H5OH"}},
        LabCase{"GlucoseWithYeast", {"C6H12O6@liquid", "yeast"}, {767}, {"C2H5OH", "CO2", "yeast"}, {}},
        // The silver mirror is not taken over by fermentation.
        LabCase{"SilverMirrorWithGlucose",
                {"C6H12O6@liquid", "Ag(NH3)2OH", "H2O", "--burner", "on"},
                {771},
                {"Ag"},
                {"C2H5OH", "CO2"}},
        // Beyond a lab burner.
        LabCase{"CopperOxideHeatedAlone", {"CuO", "--burner", "on"}, kNone, {"CuO"}, {"Cu2O", "O2"}},
        LabCase{"CopperOxideReducedByHydrogen", {"CuO", "H2", "--burner", "on"}, {584}, {"Cu", "H2O"}, {"Cu2O"}},
        LabCase{"MethaneHeatedAlone", {"CH4", "--burner", "on"}, kNone, {"CH4"}, {"C2H2"}},
        LabCase{"NitrogenAndOxygenHeated", {"N2", "O2", "--burner", "on"}, kNone, {"N2", "O2"}, {"NO"}},
        // Cold alkali gives hypochlorite; while the burner stays lit the
        // hypochlorite goes on to chlorate.
        LabCase{"ChlorineWithColdSodiumHydroxide", {"Cl2", "NaOH@liquid"}, {646}, {"NaClO"}, {"NaClO3"}},
        LabCase{"ChlorineWithHotSodiumHydroxide",
                {"Cl2", "NaOH@liquid", "--burner", "on"},
                {646, 1002},
                {"NaClO3", "NaCl"},
                {"NaClO"}},
        LabCase{"ChlorineWithHotPotassiumHydroxide",
                {"Cl2", "KOH@liquid", "--burner", "on"},
                {648, 1003},
                {"KClO3", "KCl"},
                {"KClO"}},
        // The heat goes on only with what it drives: ammonia and hydrogen
        // chloride from the heated salt do not go round again.
        LabCase{"AmmoniumChlorideHeated", {"NH4Cl", "--burner", "on"}, {454}, {"NH3", "HCl"}, {"NH4Cl"}},
        LabCase{"HypochloriteHeated", {"NaClO@liquid", "--burner", "on"}, {1002}, {"NaClO3", "NaCl"}, {"NaClO"}},
        // Steam, not liquid water.
        LabCase{"IronWithSteam", {"Fe", "H2O@gas", "--burner", "on"}, {13}, {"Fe3O4", "H2"}, {}},
        LabCase{"IronWithBoilingWater", {"Fe", "H2O@liquid", "--burner", "on"}, kNone, {"Fe"}, {"Fe3O4"}},
        // Cards as the player meets them.
        LabCase{"AmmoniaGasIntoHydrochloricAcid", {"NH3@gas", "HCl@liquid"}, {1004}, {"NH4Cl"}, {}},
        LabCase{"AmmoniaGasIntoSulfuricAcid", {"NH3@gas", "H2SO4@liquid"}, {1006}, {"(NH4)2SO4"}, {}},
        LabCase{"SulfurTrioxideCardWithWater", {"SO3", "H2O"}, {685}, {"H2SO4"}, {}},
        LabCase{"AluminiumHydroxideCardWithAcid", {"Al(OH)3", "HCl@liquid"}, {114}, {"AlCl3"}, {}},
        LabCase{"AluminiumHydroxideCardWithAlkali", {"Al(OH)3", "NaOH@liquid"}, {361}, {"NaAlO2"}, {}},
        // Results that were wrong.
        LabCase{
            "BromoethaneWithAqueousPotash", {"C2H5Br", "KOH@liquid", "--burner", "on"}, {1001}, {"C2H5OH"}, {"C2H4"}},
        LabCase{"BromoethaneWithPotashInEthanol",
                {"C2H5OH", "KOH@solid", "C2H5Br", "--burner", "on"},
                {731},
                {"C2H4", "KBr"},
                {"C2H5Br"}},
        LabCase{"IronTwoHydroxideHeatedInAir", {"Fe(OH)2", "O2", "--burner", "on"}, {434}, {"Fe2O3"}, {"FeO"}},
        LabCase{"CopperSulfateAndAmmoniaThenMore",
                {"CuSO4@liquid", "H2O", "NH3@liquid", "--wait", "5", "NH3@liquid"},
                {695, 1008},
                {"Cu(NH3)4SO4"},
                {"CuSO4"}},
        LabCase{"IodideWithChlorine", {"KI@liquid", "Cl2"}, {353}, {"I2", "KCl"}, {"KI"}},
        // A solution brings its water: no water card, and none shown after.
        LabCase{"AluminiumIntoSodiumHydroxideSolution", {"Al", "NaOH@liquid"}, {550}, {"NaAlO2", "H2"}, {"H2O", "Al"}},
        LabCase{"AluminiumWithSolidSodiumHydroxide", {"Al", "NaOH"}, kNone, {"Al", "NaOH"}, {"NaAlO2"}},
        LabCase{"CopperSulfateAndAmmoniaSolutions", {"CuSO4@liquid", "NH3@liquid"}, {695}, {"Cu(OH)2"}, {"H2O"}},
        LabCase{"AluminiumChlorideAndAmmoniaSolutions", {"AlCl3@liquid", "NH3@liquid"}, {298}, {"Al(OH)3"}, {"H2O"}},
        LabCase{"SulfurDioxideIntoPermanganate", {"KMnO4@liquid", "SO2"}, {616}, {"MnSO4", "H2SO4"}, {"KMnO4"}},
        LabCase{"EtheneIntoPermanganate", {"C2H4", "KMnO4@liquid"}, {713}, {"C2H4(OH)2", "MnO2"}, {"KMnO4"}},
        LabCase{"TollensReagentMadeInTheVessel", {"AgNO3@liquid", "NH3@liquid"}, {701}, {"Ag(NH3)2OH"}, {"AgNO3"}},
        LabCase{"EsterHydrolysedInDiluteAcid",
                {"CH3COOC2H5", "H2SO4@liquid", "--burner", "on"},
                {760},
                {"CH3COOH", "C2H5OH", "H2SO4"},
                {"CH3COOC2H5"}},
        LabCase{"EsterInDiluteAcidUnheated", {"CH3COOC2H5", "H2SO4@liquid"}, kNone, {"CH3COOC2H5"}, {"CH3COOH"}},
        LabCase{"SucroseHydrolysed",
                {"C12H22O11@liquid", "H2SO4@liquid", "--burner", "on"},
                {768},
                {"C6H12O6"},
                {"C12H22O11"}},
        LabCase{"StarchHydrolysed", {"C6H10O5", "H2SO4@liquid", "--burner", "on"}, {1527}, {"C6H12O6"}, {"C6H10O5"}},
        // Sodium takes the solution's water and its hydroxide the copper: no
        // sodium hydroxide is left beside the copper sulfate.
        LabCase{"SodiumIntoCopperSulfateSolution",
                {"Na", "CuSO4@liquid"},
                {9},
                {"Cu(OH)2", "Na2SO4", "H2"},
                {"NaOH", "CuSO4"}},
        LabCase{"SodiumIntoIronChlorideSolution", {"Na", "FeCl3@liquid"}, {10}, {"Fe(OH)3", "NaCl"}, {"NaOH"}},
        // Without water and without a solution nothing brings water; pure
        // organic liquids are no solution.
        LabCase{"ChalkAndCarbonDioxideDry", {"CaCO3", "CO2"}, kNone, {"CaCO3", "CO2"}, {"Ca(HCO3)2"}},
        LabCase{"QuicklimeInEthanol", {"CaO", "C2H5OH"}, kNone, {"CaO", "C2H5OH"}, {"Ca(OH)2"}},
        LabCase{"QuicklimeInSaltSolution", {"CaO", "NaCl@liquid"}, {690}, {"Ca(OH)2", "NaCl"}, {"CaO"}},
        // A second portion takes part once the first has been used up.
        LabCase{"LimewaterTurnsMilky", {"Ca(OH)2@liquid", "CO2"}, {156}, {"CaCO3"}, {"Ca(OH)2"}},
        LabCase{"LimewaterClearsWithMoreCarbonDioxide",
                {"Ca(OH)2@liquid", "CO2", "CO2"},
                {156, 170},
                {"Ca(HCO3)2"},
                {"CaCO3", "CO2"}},
        LabCase{"SecondPortionOfWhatIsStillThere", {"NaOH@liquid", "NaOH@liquid"}, kNone, {"NaOH"}, {}},
        // Water holds a heated vessel at 100 °C.
        LabCase{"ChalkHeatedDry", {"CaCO3", "--burner", "on"}, {400}, {"CaO", "CO2"}, {"CaCO3"}},
        LabCase{"ChalkHeatedUnderWater", {"H2O", "CaCO3", "--burner", "on"}, kNone, {"H2O", "CaCO3"}, {"CaO"}},
        LabCase{"ChalkHeatedOnceTheWaterIsEmptied",
                {"H2O", "CaCO3", "--burner", "on", "--wait", "3", "--empty", "CaCO3"},
                {400},
                {"CaO"},
                {"H2O"}},
        LabCase{"MagnesiumCarbonateHeatedUnderWater", {"H2O", "MgCO3", "--burner", "on"}, kNone, {"MgCO3"}, {"MgO"}},
        LabCase{"MercuryOxideHeatedUnderWater", {"H2O", "HgO", "--burner", "on"}, kNone, {"HgO"}, {"Hg"}},
        LabCase{"MagnesiumCarbonateHeatedDry", {"MgCO3", "--burner", "on"}, {401}, {"MgO", "CO2"}, {"MgCO3"}},
        LabCase{"PotassiumHypochloriteHeated", {"KClO@liquid", "--burner", "on"}, {1003}, {"KClO3", "KCl"}, {"KClO"}},
        LabCase{"MercuryOxideHeatedDry", {"HgO", "--burner", "on"}, {445}, {"Hg", "O2"}, {"HgO"}},
        // Light is the lamp's: nothing that needs it runs in the dark.
        LabCase{"SilverChlorideInTheDark", {"AgCl"}, kNone, {"AgCl"}, {"Ag", "Cl2"}},
        LabCase{"SilverChlorideUnderTheLamp", {"AgCl", "--lamp", "on"}, {1710}, {"Ag", "Cl2"}, {"AgCl"}},
        LabCase{"SilverChlorideWhenTheLampIsLit", {"AgCl", "--wait", "3", "--lamp", "on"}, {1710}, {"Ag"}, {"AgCl"}},
        LabCase{"HypochlorousAcidInTheDark", {"HClO@liquid"}, kNone, {"HClO"}, {"O2"}},
        LabCase{"HypochlorousAcidUnderTheLamp", {"HClO@liquid", "--lamp", "on"}, {1712}, {"HCl", "O2"}, {"HClO"}},
        LabCase{"HypobromousAcidInTheDark", {"HBrO@liquid"}, kNone, {"HBrO"}, {"O2"}},
        LabCase{"HydrogenAndChlorineInTheDark", {"H2", "Cl2"}, kNone, {"H2", "Cl2"}, {"HCl"}},
        LabCase{"HydrogenAndChlorineUnderTheLamp", {"H2", "Cl2", "--lamp", "on"}, {519}, {"HCl"}, {"H2"}},
        LabCase{"MethaneAndChlorineInTheDark", {"CH4", "Cl2"}, kNone, {"CH4", "Cl2"}, {"CH3Cl"}},
        LabCase{"MethaneAndChlorineUnderTheLamp", {"CH4", "Cl2", "--lamp", "on"}, {702}, {"CH3Cl", "HCl"}, {}},
        LabCase{"EthaneAndChlorineInTheDark", {"C2H6", "Cl2"}, kNone, {"C2H6"}, {"C2H5Cl"}},
        LabCase{"EthaneAndChlorineUnderTheLamp", {"C2H6", "Cl2", "--lamp", "on"}, {704}, {"C2H5Cl"}, {}},
        LabCase{
            "LampOffAgainBeforeTheSilverChloride", {"--lamp", "on", "--lamp", "off", "AgCl"}, kNone, {"AgCl"}, {"Ag"}},
        // Concentrated nitric acid decomposes when warmed or in the light.
        LabCase{"ConcentratedNitricAcidInTheDark", {"HNO3 conc@liquid"}, kNone, {"HNO3 conc"}, {"NO2"}},
        LabCase{"ConcentratedNitricAcidUnderTheLamp", {"HNO3 conc@liquid", "--lamp", "on"}, {453}, {"NO2", "O2"}, {}},
        // School reactions that were missing.
        LabCase{"MagnesiumBurnsInSteam", {"Mg", "H2O@gas", "--burner", "on"}, {1938}, {"MgO", "H2"}, {"Mg"}},
        LabCase{"MagnesiumAndSteamUnheated", {"Mg", "H2O@gas"}, kNone, {"Mg"}, {"MgO"}},
        LabCase{"AmmoniumChlorideWithHotAlkali",
                {"NaOH@liquid", "NH4Cl", "--burner", "on"},
                {564},
                {"NH3", "NaCl"},
                {"HCl", "NH4Cl"}},
        LabCase{"AmmoniumChlorideWithColdAlkali", {"NaOH@liquid", "NH4Cl"}, kNone, {"NH4Cl"}, {"NH3"}},
        LabCase{"PotassiumChlorateHeatedAlone", {"KClO3", "--burner", "on"}, {1940}, {"KCl", "O2"}, {"KClO3"}},
        LabCase{"PotassiumChlorateCold", {"KClO3"}, kNone, {"KClO3"}, {"O2"}},
        LabCase{"PotassiumChlorateOverManganeseDioxide",
                {"KClO3", "MnO2", "--burner", "on"},
                {1940, 444},
                {"KCl", "O2", "MnO2"},
                {"KClO3"}},
        LabCase{"GoldInAquaRegia", {"Au", "HNO3 conc@liquid", "HCl conc@liquid"}, {1941}, {"AuCl3", "NO"}, {"Au"}},
        LabCase{"GoldInNitricAcidAlone", {"Au", "HNO3 conc@liquid"}, kNone, {"Au"}, {"AuCl3"}},
        LabCase{"GoldInHydrochloricAcidAlone", {"Au", "HCl conc@liquid"}, kNone, {"Au"}, {"AuCl3"}},
        LabCase{"GoldHeatedInChlorine", {"Au", "Cl2", "--burner", "on"}, {1942}, {"AuCl3"}, {"Au"}},
        LabCase{
            "PhenolTurnsIronChlorideViolet", {"C6H5OH@liquid", "FeCl3@liquid"}, {1943}, {"H3Fe(C6H5O)6"}, {"FeCl3"}},
        LabCase{"PhenolWithoutIronChloride", {"C6H5OH@liquid", "NaCl@liquid"}, kNone, {"C6H5OH"}, {"H3Fe(C6H5O)6"}},
        LabCase{"GlucoseAndCopperHydroxideCold", {"C6H12O6@liquid", "Cu(OH)2"}, {769}, {"(C6H11O6)2Cu"}, {"Cu2O"}},
        LabCase{"GlucoseAndCopperHydroxideHeated",
                {"C6H12O6@liquid", "Cu(OH)2", "--burner", "on"},
                {769, 1944},
                {"Cu2O"},
                {"Cu(OH)2"}},
        LabCase{"StarchWithIodineSolution", {"C6H10O5", "KI3"}, {1526}, {"C6H10O5.KI3"}, {"KI3"}},
        LabCase{"BenzaldehydeInTheDark", {"C6H5CHO", "O2"}, kNone, {"C6H5CHO"}, {"C6H5COOH"}},
        LabCase{"BenzaldehydeInLightAndAir", {"C6H5CHO", "O2", "--lamp", "on"}, {1564}, {"C6H5COOH"}, {}},
        LabCase{"HydrazineAndPeroxideWithoutCatalyst", {"N2H4", "H2O2@liquid"}, kNone, {"N2H4", "H2O2"}, {"N2"}},
        LabCase{"HydrazineAndPeroxideOverCopperSulfate",
                {"N2H4", "H2O2@liquid", "CuSO4@liquid"},
                {1927},
                {"N2", "CuSO4"},
                {"N2H4"}},
        LabCase{"ConcentratedNitricAcidWarmed", {"HNO3 conc@liquid", "--burner", "on"}, {453}, {"NO2", "O2"}, {}}),
    [](const ::testing::TestParamInfo<LabCase>& p) { return p.param.name; });

} // namespace
