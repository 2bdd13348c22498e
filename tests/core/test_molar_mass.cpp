// Molar masses of the database's formulas, and which gases sink in air.
#include "core/MolarMass.h"

#include <gtest/gtest.h>

// The zero rows fix what the parser refuses: a plain word, empty text, an unknown element, a
// bracket left open or never opened, and lower-case symbols.
TEST(MolarMass, FormulasAsTheDatabaseWritesThem) {
    struct {
        const char* formula;
        double mass; // 0: no molar mass
    } cases[] = {
        {"H2", 2.016},           {"Cl2", 70.90},        {"NO2", 46.005},      {"CO2", 44.009},
        {"NH3", 17.031},         {"Fe2(SO4)3", 399.87}, {"K4[Fe(CN)6]", 368.35}, {"CuSO4.5H2O", 249.68},
        {"HCl conc", 36.458},    {"P red", 30.974},     {"(CH2CH2)n", 28.054}, {"Br2", 159.81},
        {"yeast", 0},            {"", 0},               {"Xq2", 0},           {"Fe2(SO4", 0},
        {"SO4)2", 0},            {"h2o", 0},
    };
    // With standard atomic weights Fe2(SO4)3 is 2 × 55.845 + 3 × 96.056 = 399.858, so the
    // tolerance absorbs rounding in the table.
    for (auto& c : cases) EXPECT_NEAR(core::MolarMass(c.formula), c.mass, 0.02) << c.formula;
}

TEST(MolarMass, HeavierThanAirAgainstAirsTwentyNine) {
    for (const char* heavy : {"Cl2", "NO2", "CO2", "SO2", "O2", "Br2", "H2S"})
        EXPECT_TRUE(core::HeavierThanAir(heavy)) << heavy;
    // yeast has no molar mass and so must not count as heavy; N2 and CO, at about 28, lie just
    // under the limit.
    for (const char* light : {"H2", "NH3", "CH4", "N2", "He", "CO", "yeast"})
        EXPECT_FALSE(core::HeavierThanAir(light)) << light;
}
