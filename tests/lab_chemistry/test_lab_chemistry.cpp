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

// One experiment and what it must give. The reactions are compared exactly, while holds and lacks
// test only the formulas they name, so a case need not list all that the vessel contains.
struct LabCase {
    std::string name;
    // Each entry becomes one argument, so an option and its value are two entries. A state follows
    // the formula after @, and the reported formulas come without it.
    std::vector<std::string> steps;  // molarion-lab arguments
    std::vector<int> reactions;      // the reactions done, in order; empty: no reaction
    std::vector<std::string> holds;  // formulas the vessel holds afterwards
    std::vector<std::string> lacks;  // formulas it must not hold
};

// Found by googletest through the namespace of LabCase, so a failure prints the case's name and
// not the bytes of the struct.
void PrintTo(const LabCase& c, std::ostream* os) { *os << c.name; }

// Wraps an argument in single quotes for the shell, which would otherwise split "H2SO4
// conc@liquid" at the space and trip over the parentheses of Ag(NH3)2OH. Inside single quotes a
// quote cannot be escaped, so each one closes the string, adds an escaped quote and opens it
// again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs molarion-lab with --json; the test fails when it does not exit cleanly.
nlohmann::json RunLab(const std::vector<std::string>& steps) {
    // Both macros must be string literals given by the build: the path is joined to "/data" by the
    // compiler.
    std::string command = Quote(MOLARION_LAB) + " --data " + Quote(MOLARION_SOURCE_DIR "/data") + " --json";
    for (const auto& s : steps) command += " " + Quote(s);
    // Added without quotes, so the shell reads it as a redirection. Error text then shows up in
    // the failure message, and a good run must print nothing but the JSON on either stream.
    command += " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return {};
    }
    // Reads until the end of the output before closing the pipe. The byte count is passed to
    // append because fread does not terminate the buffer.
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    // This is a wait status and not the bare exit code, so the number in the message can differ
    // from what the program returned; 0 still means a normal exit with code 0.
    const int status = pclose(pipe);
    if (status != 0) {
        ADD_FAILURE() << command << " exited with " << status << ":\n" << output;
        return {};
    }
    // With exceptions turned off, bad JSON gives a discarded value. Like the null returned on the
    // failures above, it is not an object, and the caller tests for that.
    return nlohmann::json::parse(output, nullptr, false);
}

class LabChemistry : public ::testing::TestWithParam<LabCase> {};

// Compares the finished reactions by ID, then looks for each named formula in the contents. Each
// message lists the whole vessel, since a missing product is best explained by what is there
// instead.
TEST_P(LabChemistry, RunsWhatATeacherExpects) {
    const LabCase& c = GetParam();
    nlohmann::json out = RunLab(c.steps);
    // Stops before the report is indexed, which would throw on a value that is neither an object
    // nor null.
    ASSERT_TRUE(out.is_object()) << "molarion-lab gave no JSON report";
    std::vector<int> done;
    for (const auto& r : out["reactions"]) done.push_back(r["id"].get<int>());
    std::vector<std::string> contents = out["contents"].get<std::vector<std::string>>();
    std::string shown;
    for (const auto& s : contents) shown += s + " ";
    // The whole list must match, order included: an extra reaction fails as well as a missing one.
    // The copper sulfate case wants 695 and then 1008, the second after more ammonia is added.
    EXPECT_EQ(done, c.reactions) << "vessel: " << shown;
    for (const auto& f : c.holds)
        EXPECT_NE(std::find(contents.begin(), contents.end(), f), contents.end()) << f << " missing; vessel: " << shown;
    for (const auto& f : c.lacks)
        EXPECT_EQ(std::find(contents.begin(), contents.end(), f), contents.end()) << f << " made; vessel: " << shown;
}

// An empty list demands that no reaction runs; it does not mean that reactions go unchecked.
const std::vector<int> kNone;

// The last argument makes each case's name part of the test's name, so names must be unique and
// hold only letters and digits, or underscores. Most substances that need a catalyst or heat come
// as a pair of cases, one without it and one with it, so a reaction that is too eager is caught as
// well as one that is missing.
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
                {"C2H5OH", "H2SO4 conc@liquid", "--burner", "on"}, {724}, {"C2H4", "H2SO4 conc"}, {"C2H5OH"}},
        LabCase{"PeroxideAlone", {"H2O2@liquid"}, kNone, {"H2O2"}, {"O2"}},
        LabCase{"PeroxideWithManganeseDioxide", {"H2O2@liquid", "MnO2"}, {446}, {"O2", "MnO2"}, {"H2O2"}},
        LabCase{"AmmoniaHeatedAlone", {"NH3", "--burner", "on"}, kNone, {"NH3"}, {"N2"}},
        LabCase{"AmmoniaOverHotNickel", {"NH3", "Ni", "--burner", "on"}, {475}, {"N2", "H2", "Ni"}, {}},
        LabCase{"NitrogenAndHydrogenHeatedAlone", {"N2", "H2", "--burner", "on"}, kNone, {"N2", "H2"}, {"NH3"}},
        LabCase{"NitrogenAndHydrogenOverIron", {"N2", "H2", "Fe", "--burner", "on"}, {516}, {"NH3", "Fe"}, {}},
        LabCase{"SulfurDioxideAndOxygenAlone", {"SO2", "O2", "--burner", "on"}, kNone, {"SO2", "O2"}, {"SO3"}},
        LabCase{"SulfurDioxideAndOxygenOverVanadiumOxide",
                {"SO2", "O2", "V2O5", "--burner", "on"}, {526}, {"SO3", "V2O5"}, {}},
        LabCase{"AcetyleneHeatedAlone", {"C2H2", "--burner", "on"}, kNone, {"C2H2"}, {"C6H6"}},
        LabCase{"EsterWithoutSulfuricAcid", {"CH3COOH", "C2H5OH", "--burner", "on"}, kNone, {"CH3COOH"},
                {"CH3COOC2H5"}},
        LabCase{"EsterWithConcentratedSulfuricAcid",
                {"CH3COOH", "C2H5OH", "H2SO4 conc@liquid", "--burner", "on"}, {756}, {"CH3COOC2H5"}, {}},
        LabCase{"GlucoseAlone", {"C6H12O6@liquid"}, kNone, {"C6H12O6"}, {"C2H5OH"}},
        LabCase{"GlucoseWithYeast", {"C6H12O6@liquid", "yeast"}, {767}, {"C2H5OH", "CO2", "yeast"}, {}},
        // The silver mirror is not taken over by fermentation.
        LabCase{"SilverMirrorWithGlucose",
                {"C6H12O6@liquid", "Ag(NH3)2OH", "H2O", "--burner", "on"}, {771}, {"Ag"}, {"C2H5OH", "CO2"}},
        // Beyond a lab burner.
        LabCase{"CopperOxideHeatedAlone", {"CuO", "--burner", "on"}, kNone, {"CuO"}, {"Cu2O", "O2"}},
        LabCase{"CopperOxideReducedByHydrogen", {"CuO", "H2", "--burner", "on"}, {584}, {"Cu", "H2O"}, {"Cu2O"}},
        LabCase{"MethaneHeatedAlone", {"CH4", "--burner", "on"}, kNone, {"CH4"}, {"C2H2"}},
        LabCase{"NitrogenAndOxygenHeated", {"N2", "O2", "--burner", "on"}, kNone, {"N2", "O2"}, {"NO"}},
        // Cold alkali gives hypochlorite even with the burner on; heating the
        // hypochlorite gives the chlorate.
        LabCase{"ChlorineWithSodiumHydroxide", {"Cl2", "NaOH@liquid", "--burner", "on"}, {646}, {"NaClO"},
                {"NaClO3"}},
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
        LabCase{"BromoethaneWithAqueousPotash", {"C2H5Br", "KOH@liquid", "--burner", "on"}, {1001}, {"C2H5OH"},
                {"C2H4"}},
        LabCase{"BromoethaneWithPotashInEthanol",
                {"C2H5OH", "KOH@solid", "C2H5Br", "--burner", "on"}, {731}, {"C2H4", "KBr"}, {"C2H5Br"}},
        LabCase{"IronTwoHydroxideHeatedInAir", {"Fe(OH)2", "O2", "--burner", "on"}, {434}, {"Fe2O3"}, {"FeO"}},
        LabCase{"CopperSulfateAndAmmoniaThenMore",
                {"CuSO4@liquid", "H2O", "NH3@liquid", "--wait", "5", "NH3@liquid"}, {695, 1008},
                {"Cu(NH3)4SO4"}, {"CuSO4"}},
        LabCase{"IodideWithChlorine", {"KI@liquid", "Cl2"}, {353}, {"I2", "KCl"}, {"KI"}}),
    [](const ::testing::TestParamInfo<LabCase>& p) { return p.param.name; });

} // namespace
