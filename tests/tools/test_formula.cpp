/*
 * Pins down how formulas are turned into atom counts and how equations are balanced from those
 * counts. The parameterised tests run ParseFormula over formulas it must accept, with their exact
 * counts, and over ones it must refuse, with part of the message. The later tests cover the depth
 * limit, translated words and materials without a formula. They then move on to CheckBalance,
 * which takes pairs of coefficient and formula for the two sides and keeps a bad input apart from
 * a mere imbalance.
 */
#include "tools/Formula.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tools {
namespace {

struct FormulaCase {
    std::string formula;
    AtomCounts atoms;
};

void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.formula; }

class FormulaAtoms : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaAtoms, CountsEveryAtom) {
    const auto& c = GetParam();
    FormulaResult r = ParseFormula(c.formula);
    // Fatal, so a refused formula shows its error instead of a confusing comparison of counts.
    ASSERT_TRUE(r.Ok()) << c.formula << ": " << r.error;
    EXPECT_EQ(r.atoms, c.atoms) << c.formula;
}

// A number after a dot multiplies the whole part that follows: CuSO4.5H2O has 4 + 5 = 9 oxygen and
// 5 x 2 = 10 hydrogen atoms. Without a number the part counts once, so Na2CO3.H2O.NaCl has 2 + 1 =
// 3 sodium atoms. Case tells Co, one cobalt atom, from CO, carbon and oxygen. Words such as "red"
// and "conc" add no atoms.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaAtoms,
    ::testing::Values(FormulaCase{"H2O", {{"H", 2}, {"O", 1}}},
                      FormulaCase{"Fe2(SO4)3", {{"Fe", 2}, {"S", 3}, {"O", 12}}},
                      FormulaCase{"CuSO4.5H2O", {{"Cu", 1}, {"S", 1}, {"O", 9}, {"H", 10}}},
                      FormulaCase{"Al2(SO4)3.18H2O", {{"Al", 2}, {"S", 3}, {"O", 30}, {"H", 36}}},
                      FormulaCase{"Na2CO3.H2O.NaCl", {{"Na", 3}, {"C", 1}, {"O", 4}, {"H", 2}, {"Cl", 1}}},
                      FormulaCase{"K4[Fe(CN)6]", {{"K", 4}, {"Fe", 1}, {"C", 6}, {"N", 6}}},
                      FormulaCase{"Ca(OH)2", {{"Ca", 1}, {"O", 2}, {"H", 2}}},
                      FormulaCase{"Co", {{"Co", 1}}},
                      FormulaCase{"CO", {{"C", 1}, {"O", 1}}},
                      FormulaCase{"P red", {{"P", 1}}},
                      // A polymer counts as one repeat unit.
                      FormulaCase{"(CH2CH(C6H5))n", {{"C", 8}, {"H", 8}}},
                      FormulaCase{"H2SO4 conc", {{"H", 2}, {"S", 1}, {"O", 4}}}));

struct FormulaErrorCase {
    std::string formula;
    std::string error; // part of the message
};

// The quotes keep the empty formula visible in the output.
void PrintTo(const FormulaErrorCase& c, std::ostream* os) { *os << "'" << c.formula << "'"; }

class FormulaErrors : public ::testing::TestWithParam<FormulaErrorCase> {};

TEST_P(FormulaErrors, AreReported) {
    const auto& c = GetParam();
    FormulaResult r = ParseFormula(c.formula);
    EXPECT_FALSE(r.Ok()) << c.formula;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.formula << ": " << r.error;
    // A refused formula must not leave the atoms counted before the error: "NaXx2" fails after a
    // valid Na.
    EXPECT_TRUE(r.atoms.empty());
}

// A leading number is refused because coefficients are passed to CheckBalance separately. In
// "K4[Fe(CN)6)" the wrong kind of bracket closes the group, which is reported as the missing ']'.
// The last case must be stopped by the depth limit, however long the input is.
INSTANTIATE_TEST_SUITE_P(Formulas, FormulaErrors,
                         ::testing::Values(FormulaErrorCase{"Xx", "unknown element symbol 'Xx'"},
                                           FormulaErrorCase{"NaXx2", "unknown element symbol 'Xx'"},
                                           FormulaErrorCase{"Fe2(SO4", "never closed"},
                                           FormulaErrorCase{"K4[Fe(CN)6)", "']' expected"},
                                           FormulaErrorCase{"H2O)", "without its opening bracket"},
                                           FormulaErrorCase{"Ca()2", "empty brackets"},
                                           FormulaErrorCase{"2H2O", "cannot start with a number"},
                                           FormulaErrorCase{"CuSO4.", "nothing after a dot"},
                                           FormulaErrorCase{"NH4+", "unexpected '+'"},
                                           FormulaErrorCase{"H0", "a count of 0"},
                                           FormulaErrorCase{"P blue", "unknown word 'blue'"},
                                           FormulaErrorCase{"", "empty formula"},
                                           // n only closes a polymer's last bracket.
                                           FormulaErrorCase{"(CH2)nCl", "unexpected 'n'"},
                                           FormulaErrorCase{"CH2n", "unexpected 'n'"},
                                           FormulaErrorCase{"(CH2)n2", "unexpected 'n'"},
                                           FormulaErrorCase{std::string(100000, '(') + "H" + std::string(100000, ')'),
                                                            "nested more than 32 deep"}));

// The other side of the limit: exactly 32 levels are accepted. Brackets without a count leave the
// H2 inside at 2 atoms.
TEST(FormulaNesting, ThirtyTwoLevelsOfBracketsStillCount) {
    FormulaResult r = ParseFormula(std::string(32, '(') + "H2" + std::string(32, ')'));
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.atoms, (AtomCounts{{"H", 2}}));
}

TEST(FormulaWords, TranslatedWordsCountOnlyWhenGiven) {
    EXPECT_FALSE(ParseFormula("P đỏ").Ok());
    // "tinh khiết" is a single entry made of two words, so it has to match as a whole; "tinh"
    // alone is refused below. The words may follow the formula in another order than in this list.
    std::vector<std::string> words{"conc", "đặc", "tinh khiết"};
    FormulaResult r = ParseFormula("H2SO4 tinh khiết đặc", words);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.atoms, (AtomCounts{{"H", 2}, {"S", 1}, {"O", 4}}));
    EXPECT_FALSE(ParseFormula("H2SO4 tinh", words).Ok());
}

// Yeast has no formula: it counts no atoms, so it balances only as a helper
// that comes out as it went in.
TEST(FormulaMaterials, CountNoAtomsAndBalanceOnlyUnchanged) {
    FormulaResult r = ParseFormula("yeast");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.atoms.empty());
    // The material's name must stand alone and in lower case.
    EXPECT_FALSE(ParseFormula("yeast conc").Ok());
    EXPECT_FALSE(ParseFormula("Yeast").Ok());
    // Carbon 2 x 2 + 2 = 6, hydrogen 2 x 6 = 12 and oxygen 2 + 2 x 2 = 6 match the sugar, and the
    // yeast adds nothing to either side. With one CO2 fewer, carbon drops to 5 and oxygen to 4.
    EXPECT_TRUE(CheckBalance({{1, "C6H12O6"}, {1, "yeast"}}, {{2, "C2H5OH"}, {2, "CO2"}, {1, "yeast"}}).Balanced());
    EXPECT_FALSE(CheckBalance({{1, "C6H12O6"}, {1, "yeast"}}, {{2, "C2H5OH"}, {1, "CO2"}, {1, "yeast"}}).Balanced());
}

TEST(Balance, BalancedEquationMatchesAtomByAtom) {
    BalanceResult r = CheckBalance({{2, "Na"}, {2, "H2O"}}, {{2, "NaOH"}, {1, "H2"}});
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.Balanced());
    // Coefficients are multiplied in: 2 H2O gives 4 hydrogen atoms, matched on the right by 2 from
    // 2 NaOH and 2 from H2.
    EXPECT_EQ(r.left, (AtomCounts{{"Na", 2}, {"H", 4}, {"O", 2}}));
    EXPECT_EQ(r.Difference(), "");

    EXPECT_TRUE(CheckBalance({{1, "CuSO4.5H2O"}}, {{1, "CuSO4"}, {5, "H2O"}}).Balanced());
    EXPECT_TRUE(CheckBalance({{4, "P red"}, {5, "O2"}}, {{2, "P2O5"}}).Balanced());
}

TEST(Balance, UnbalancedEquationNamesTheElementsThatDiffer) {
    BalanceResult r = CheckBalance({{1, "Na"}, {1, "H2O"}}, {{1, "NaOH"}, {1, "H2"}});
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_FALSE(r.Balanced());
    // On the right, hydrogen is 1 + 2 = 3. Sodium and oxygen agree, so they are left out.
    EXPECT_EQ(r.Difference(), "H: 2 -> 3");

    BalanceResult missing = CheckBalance({{2, "H2"}, {1, "O2"}}, {{2, "H2"}});
    // An element absent from one side is shown with a count of 0 there.
    EXPECT_EQ(missing.Difference(), "O: 2 -> 0");
}

TEST(Balance, BadFormulaOrCoefficientIsAnErrorNotAnImbalance) {
    // Both sides are the same, so a plain comparison would find them equal; the unknown symbol
    // must still win over that.
    BalanceResult unknown = CheckBalance({{1, "Xx"}}, {{1, "Xx"}});
    EXPECT_FALSE(unknown.Ok());
    EXPECT_FALSE(unknown.Balanced());
    EXPECT_NE(unknown.error.find("Xx"), std::string::npos);

    // Zero on both sides would balance trivially, so the coefficient itself is refused.
    BalanceResult zero = CheckBalance({{0, "H2"}}, {{0, "H2"}});
    EXPECT_FALSE(zero.Ok());
    EXPECT_NE(zero.error.find("coefficient 0"), std::string::npos);
}

} // namespace
} // namespace tools
