#pragma once
// Molar masses from formulas as the database writes them ("Cl2", "NO2",
// "Fe2(SO4)3", "CuSO4.5H2O", "HCl conc"): enough to tell a gas that sinks in
// air from one that rises.
#include <string_view>

namespace core {

// Grams per mole of a formula; 0 when it names an unknown element, is
// malformed, or is a material without a formula. A symbol word after a space
// ("conc", "red") does not count.
double MolarMass(std::string_view formula);

// Air's mean molar mass (g/mol): gases heavier than this sink in it.
inline constexpr double kAirMolarMass = 28.96;
inline bool HeavierThanAir(std::string_view formula) { return MolarMass(formula) > kAirMolarMass; }

} // namespace core
