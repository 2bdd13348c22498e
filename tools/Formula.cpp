/*
 * Turns a chemical formula into a count of atoms per element and compares the totals of the two
 * sides of an equation. ParseFormula accepts a material name as it is; otherwise it gives the text
 * before the first space to a recursive parser and checks the rest against the allowed words.
 * CheckBalance parses each term this way, multiplies its atoms by the factor and sums them per
 * side, and Difference lists the elements whose totals differ. A failure travels as text in an
 * error field with the atom maps left empty, so callers look at Ok() before the atoms.
 */
#include "tools/Formula.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tools {

namespace {

constexpr std::array<std::string_view, 118> kSymbols{
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs",
    "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

// Far above any real formula; keeps the arithmetic away from overflow.
constexpr int64_t kMaxCount = 1'000'000;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor for one pass: pos_ only moves forward, so Run() is called once per object. text_ is a
// view, so the string behind it must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // formula := part (dot [number] part)*
    FormulaResult Run() {
        FormulaResult result;
        if (text_.empty()) return Fail("empty formula");
        // Sequence() would refuse the digit anyway, as an unexpected character; this check only
        // gives a clearer message for "2H2O".
        if (IsDigit(text_.front())) return Fail("a formula cannot start with a number");
        while (true) {
            int64_t multiplier = 1;
            // True from the second part on. In "CuSO4.5H2O" the first part gives Cu 1, S 1, O 4;
            // after the dot 5 becomes the multiplier, and H2O adds H 10 and O 5, so O ends at 9.
            if (pos_ > 0) {
                if (auto n = Number()) multiplier = *n;
                if (!error_.empty()) return Fail(error_);
            }
            AtomCounts part;
            if (!Sequence(part, '\0')) return Fail(error_);
            // Sequence() also succeeds when it stops at once, so empty parts are caught here:
            // ".H2O" at position 0, "CuSO4." after its dot.
            if (part.empty()) return Fail(pos_ == 0 ? "empty formula" : "nothing after a dot");
            // Both factors are at most kMaxCount, so the product stays within 10^12 and fits
            // int64_t before Add() checks the sum.
            for (const auto& [symbol, n] : part) Add(result.atoms, symbol, n * multiplier);
            if (!error_.empty()) return Fail(error_);
            if (AtEnd()) break;
            if (!Dot()) return Fail(Unexpected());
        }
        return result;
    }

private:
    FormulaResult Fail(std::string message) {
        FormulaResult r;
        r.error = std::move(message);
        return r;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }

    // '.', '*' or the middle dot U+00B7.
    bool Dot() {
        if (AtEnd()) return false;
        if (text_[pos_] == '.' || text_[pos_] == '*') {
            ++pos_;
            return true;
        }
        if (text_.substr(pos_).starts_with("\xC2\xB7")) {
            pos_ += 2;
            return true;
        }
        return false;
    }
    // Looks without consuming, so that Sequence() leaves the dot for Run() to take. It must accept
    // the same spellings as Dot(), or a part would end at a character Run() then refuses.
    bool AtDot() const {
        if (AtEnd()) return false;
        return text_[pos_] == '.' || text_[pos_] == '*' || text_.substr(pos_).starts_with("\xC2\xB7");
    }

    std::string Unexpected() const {
        size_t len = 1;
        // Show a whole UTF-8 character.
        while (pos_ + len < text_.size() && (static_cast<unsigned char>(text_[pos_ + len]) & 0xC0) == 0x80) ++len;
        return "unexpected '" + std::string(text_.substr(pos_, len)) + "'";
    }

    // nullopt has two meanings: no digit here, with error_ untouched, which callers take as 1, or
    // a bad number, with error_ set. Callers must therefore test error_ afterwards.
    std::optional<int64_t> Number() {
        if (AtEnd() || !IsDigit(text_[pos_])) return std::nullopt;
        int64_t n = 0;
        while (!AtEnd() && IsDigit(text_[pos_])) {
            n = n * 10 + (text_[pos_] - '0');
            if (n > kMaxCount) {
                error_ = "number too large";
                return std::nullopt;
            }
            ++pos_;
        }
        if (n == 0) {
            error_ = "a count of 0";
            return std::nullopt;
        }
        return n;
    }

    // A new symbol starts at 0. The sum is stored even when it passes the limit, so the caller
    // must test error_ and drop the map.
    void Add(AtomCounts& into, const std::string& symbol, int64_t n) {
        int64_t& slot = into[symbol];
        slot += n;
        if (slot > kMaxCount) error_ = "count too large";
    }

    // Elements and groups up to `close` (or the end / a dot at top level).
    bool Sequence(AtomCounts& into, char close) {
        while (!AtEnd()) {
            char c = text_[pos_];
            // The closing bracket is left for the caller to step over. In "Fe2(SO4)3" the inner
            // call collects S 1 and O 4 and stops at ')'; the outer one then reads 3 and adds S 3
            // and O 12 to Fe 2.
            if (c == close) return true;
            if (c == ')' || c == ']') {
                error_ = close ? std::string("'") + close + "' expected before '" + c + "'"
                               : std::string("'") + c + "' without its opening bracket";
                return false;
            }
            // A dot ends a part at top level only; inside brackets it falls through to the
            // unexpected-character error.
            if (close == '\0' && AtDot()) return true;
            AtomCounts group;
            if (c == '(' || c == '[') {
                char want = c == '(' ? ')' : ']';
                // Each bracket is a level of recursion: no formula needs many.
                if (depth_ >= kMaxDepth) {
                    error_ = "brackets nested more than " + std::to_string(kMaxDepth) + " deep";
                    return false;
                }
                ++pos_;
                ++depth_;
                const bool closed = Sequence(group, want);
                --depth_;
                if (!closed) return false;
                // The inner call also returns true at the end of the text, so this is where a
                // missing bracket shows.
                if (AtEnd()) {
                    error_ = std::string("'") + c + "' is never closed";
                    return false;
                }
                ++pos_; // the closing bracket
                if (group.empty()) {
                    error_ = "empty brackets";
                    return false;
                }
                // A polymer ends with its repeat unit in brackets and an n:
                // "(CH2CH2)n". Its equations balance per unit, so the unit
                // counts once.
                if (close == '\0' && pos_ + 1 == text_.size() && text_[pos_] == 'n') {
                    ++pos_;
                    for (const auto& [symbol, n] : group) Add(into, symbol, n);
                    return error_.empty();
                }
            } else if (IsUpper(c)) {
                // Takes every lower-case letter that follows and never retries a shorter symbol:
                // "Co" is one atom, "CO" is C and O, and "Hx" is an error, not H.
                size_t start = pos_++;
                while (!AtEnd() && IsLower(text_[pos_])) ++pos_;
                std::string symbol(text_.substr(start, pos_ - start));
                if (!IsElementSymbol(symbol)) {
                    error_ = "unknown element symbol '" + symbol + "'";
                    return false;
                }
                group[symbol] = 1;
            } else {
                error_ = Unexpected();
                return false;
            }
            int64_t count = 1;
            if (auto n = Number()) count = *n;
            if (!error_.empty()) return false;
            for (const auto& [symbol, n] : group) Add(into, symbol, n * count);
            if (!error_.empty()) return false;
        }
        return true;
    }

    static constexpr int kMaxDepth = 32;

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;
    std::string error_;
};

// The words after the formula: each must be one of `words` (a word may itself
// hold a space, as Vietnamese "tinh khiết" does). Longest match first.
std::string CheckWords(std::string_view rest, const std::vector<std::string>& words) {
    auto trimLeft = [](std::string_view& s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    };
    trimLeft(rest);
    while (!rest.empty()) {
        size_t best = 0;
        // The end or a space must follow a match, so "red" does not accept "reddish". Taking a
        // shorter "tinh" before "tinh khiết" would leave "khiết" behind as an unknown word.
        for (const auto& w : words)
            if (!w.empty() && w.size() > best && rest.starts_with(w) && (rest.size() == w.size() || rest[w.size()] == ' '))
                best = w.size();
        if (best == 0) {
            std::string_view word = rest.substr(0, rest.find(' '));
            return "unknown word '" + std::string(word) + "' after the formula";
        }
        rest.remove_prefix(best);
        trimLeft(rest);
    }
    return {};
}

} // namespace

const std::vector<std::string>& DefaultSymbolWords() {
    static const std::vector<std::string> words{"conc", "white", "red", "pure"};
    return words;
}

const std::vector<std::string>& MaterialNames() {
    static const std::vector<std::string> names{"yeast"};
    return names;
}

bool IsElementSymbol(std::string_view symbol) {
    return std::find(kSymbols.begin(), kSymbols.end(), symbol) != kSymbols.end();
}

FormulaResult ParseFormula(std::string_view formula, const std::vector<std::string>& words) {
    const auto& materials = MaterialNames();
    // The whole text must match: "yeast pure" goes on to the parser and fails at 'y'.
    if (std::find(materials.begin(), materials.end(), formula) != materials.end()) return {};
    size_t space = formula.find(' ');
    std::string_view head = formula.substr(0, space);
    FormulaResult result = Parser(head).Run();
    if (result.Ok() && space != std::string_view::npos) {
        std::string wordError = CheckWords(formula.substr(space), words);
        if (!wordError.empty()) {
            result.atoms.clear();
            result.error = std::move(wordError);
        }
    }
    return result;
}

std::string BalanceResult::Difference() const {
    std::string out;
    auto count = [](const AtomCounts& side, const std::string& symbol) {
        auto it = side.find(symbol);
        return it == side.end() ? int64_t{0} : it->second;
    };
    AtomCounts all = left;
    // insert() keeps entries already there, so `all` serves only for its sorted keys, the symbols
    // of either side. The numbers come from count(), which gives 0 where a side lacks the symbol.
    all.insert(right.begin(), right.end());
    for (const auto& [symbol, unused] : all) {
        int64_t l = count(left, symbol), r = count(right, symbol);
        if (l == r) continue;
        if (!out.empty()) out += "; ";
        out += symbol + ": " + std::to_string(l) + " -> " + std::to_string(r);
    }
    return out;
}

BalanceResult CheckBalance(const std::vector<BalanceTerm>& inputs, const std::vector<BalanceTerm>& outputs,
                           const std::vector<std::string>& words) {
    BalanceResult result;
    auto addSide = [&](const std::vector<BalanceTerm>& terms, AtomCounts& side) {
        for (const auto& term : terms) {
            if (term.factor < 1 || term.factor > kMaxCount) {
                result.error = "bad coefficient " + std::to_string(term.factor) + " for " + term.formula;
                return false;
            }
            FormulaResult f = ParseFormula(term.formula, words);
            if (!f.Ok()) {
                result.error = term.formula + ": " + f.error;
                return false;
            }
            // For 2H2 + O2 against 2H2O, the left side gets H 2*2 = 4 and O 2, the right side H
            // 2*2 = 4 and O 1*2 = 2, so the maps are equal.
            for (const auto& [symbol, n] : f.atoms) side[symbol] += n * term.factor;
        }
        return true;
    };
    // Outputs are read only when the inputs passed, so the error names the first bad term.
    // Clearing both sides then keeps half-summed totals from being used.
    if (addSide(inputs, result.left)) addSide(outputs, result.right);
    if (!result.Ok()) {
        result.left.clear();
        result.right.clear();
    }
    return result;
}

} // namespace tools
