#pragma once
// Atom counting for the formulas of the chemistry database and the balance of
// equations written with them. Used by the data tool only; the game shows
// formulas as text and never needs their atoms.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Element symbol -> number of atoms.
using AtomCounts = std::map<std::string, int64_t>;

// The English symbol words a formula may carry after a space ("P red").
const std::vector<std::string>& DefaultSymbolWords();

// Materials a reaction needs that have no formula of their own (yeast for
// fermentation). Written alone as the formula; they count no atoms, so they
// only balance as an unchanged helper on both sides.
const std::vector<std::string>& MaterialNames();

bool IsElementSymbol(std::string_view symbol);

struct FormulaResult {
    AtomCounts atoms;
    std::string error; // empty when the formula parsed
    bool Ok() const { return error.empty(); }
};

// "Fe2(SO4)3", "K4[Fe(CN)6]", "CuSO4.5H2O" (the number after a dot multiplies
// the group up to the next dot), "(CH2CH2)n" (a polymer: one repeat unit),
// "H2SO4 conc". Everything after the first space must be made of `words`;
// words never count as atoms. A material name alone parses with no atoms.
FormulaResult ParseFormula(std::string_view formula, const std::vector<std::string>& words = DefaultSymbolWords());

struct BalanceTerm {
    int64_t factor = 1;
    std::string formula;
};

struct BalanceResult {
    AtomCounts left, right;
    std::string error; // a formula that did not parse, or a bad factor
    bool Ok() const { return error.empty(); }
    bool Balanced() const { return Ok() && left == right; }
    // "Fe: 2 -> 3; O: 12 -> 13" for the elements that differ.
    std::string Difference() const;
};

BalanceResult CheckBalance(const std::vector<BalanceTerm>& inputs, const std::vector<BalanceTerm>& outputs,
                           const std::vector<std::string>& words = DefaultSymbolWords());

} // namespace tools
