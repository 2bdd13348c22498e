/*
 * Works out a molar mass by reading the formula once from left to right with a recursive parser.
 * Formula handles the parts between dots, Group the symbols and brackets within a part, and Count
 * the numbers; all three advance the same position. A failure sets a flag that no later step
 * clears, and the result is then 0. The whole text must be consumed, so a half-understood formula
 * gives 0 and not a partial mass.
 */
#include "core/MolarMass.h"

#include <cctype>
#include <string>

namespace core {

namespace {

struct Weight {
    const char* symbol;
    double mass;
};

// Standard atomic weights, rounded (IUPAC); the heaviest elements by their
// longest-lived isotope.
constexpr Weight kWeights[] = {
    {"H", 1.008},    {"He", 4.0026},  {"Li", 6.94},    {"Be", 9.0122},  {"B", 10.81},    {"C", 12.011},
    {"N", 14.007},   {"O", 15.999},   {"F", 18.998},   {"Ne", 20.180},  {"Na", 22.990},  {"Mg", 24.305},
    {"Al", 26.982},  {"Si", 28.085},  {"P", 30.974},   {"S", 32.06},    {"Cl", 35.45},   {"Ar", 39.948},
    {"K", 39.098},   {"Ca", 40.078},  {"Sc", 44.956},  {"Ti", 47.867},  {"V", 50.942},   {"Cr", 51.996},
    {"Mn", 54.938},  {"Fe", 55.845},  {"Co", 58.933},  {"Ni", 58.693},  {"Cu", 63.546},  {"Zn", 65.38},
    {"Ga", 69.723},  {"Ge", 72.630},  {"As", 74.922},  {"Se", 78.971},  {"Br", 79.904},  {"Kr", 83.798},
    {"Rb", 85.468},  {"Sr", 87.62},   {"Y", 88.906},   {"Zr", 91.224},  {"Nb", 92.906},  {"Mo", 95.95},
    {"Tc", 98},      {"Ru", 101.07},  {"Rh", 102.91},  {"Pd", 106.42},  {"Ag", 107.87},  {"Cd", 112.41},
    {"In", 114.82},  {"Sn", 118.71},  {"Sb", 121.76},  {"Te", 127.60},  {"I", 126.90},   {"Xe", 131.29},
    {"Cs", 132.91},  {"Ba", 137.33},  {"La", 138.91},  {"Ce", 140.12},  {"Pr", 140.91},  {"Nd", 144.24},
    {"Pm", 145},     {"Sm", 150.36},  {"Eu", 151.96},  {"Gd", 157.25},  {"Tb", 158.93},  {"Dy", 162.50},
    {"Ho", 164.93},  {"Er", 167.26},  {"Tm", 168.93},  {"Yb", 173.05},  {"Lu", 174.97},  {"Hf", 178.49},
    {"Ta", 180.95},  {"W", 183.84},   {"Re", 186.21},  {"Os", 190.23},  {"Ir", 192.22},  {"Pt", 195.08},
    {"Au", 196.97},  {"Hg", 200.59},  {"Tl", 204.38},  {"Pb", 207.2},   {"Bi", 208.98},  {"Po", 209},
    {"At", 210},     {"Rn", 222},     {"Fr", 223},     {"Ra", 226},     {"Ac", 227},     {"Th", 232.04},
    {"Pa", 231.04},  {"U", 238.03},   {"Np", 237},     {"Pu", 244},     {"Am", 243},     {"Cm", 247},
};

// The match is exact and case-sensitive; 0 is free to mean unknown because every mass in the table
// is positive.
double AtomicWeight(std::string_view symbol) {
    for (const auto& w : kWeights)
        if (symbol == w.symbol) return w.mass;
    return 0;
}

// A recursive reader: groups in () or [], counts after symbols and groups,
// a dot that starts a new part multiplied by its leading number.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // For CuSO4.5H2O the first part gives 159.602 with factor 1, then the dot leads on to 5 times
    // 18.015, for a total of 249.677.
    double Formula() {
        double total = 0;
        for (;;) {
            double factor = 1;
            if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) factor = static_cast<double>(Count());
            double part = Group(false);
            if (!ok_) return 0;
            total += factor * part;
            if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == '*')) {
                ++i_;
                continue;
            }
            break;
        }
        // Text left over, such as a plus sign, or a sum of 0 rejects the formula.
        return ok_ && i_ == s_.size() && total > 0 ? total : 0;
    }

private:
    // Sums units up to the end, a closing bracket or a character it cannot read. A nested call
    // leaves the closing bracket unread, so that its caller can check that it matches the opening
    // one.
    double Group(bool nested) {
        double sum = 0;
        while (i_ < s_.size()) {
            char c = s_[i_];
            double unit = 0;
            if (c == '(' || c == '[') {
                const char close = c == '(' ? ')' : ']';
                ++i_;
                unit = Group(true);
                if (!ok_ || i_ >= s_.size() || s_[i_] != close) return Fail();
                ++i_;
            } else if (c == ')' || c == ']') {
                if (!nested) return Fail();
                return sum;
            } else if (std::isupper(static_cast<unsigned char>(c))) {
                // Takes the capital with all lower-case letters after it: Co is cobalt, while CO
                // is carbon and oxygen.
                size_t start = i_++;
                while (i_ < s_.size() && std::islower(static_cast<unsigned char>(s_[i_]))) ++i_;
                unit = AtomicWeight(s_.substr(start, i_ - start));
                if (unit == 0) return Fail();
            } else if (c == 'n' && i_ > 0 && (s_[i_ - 1] == ')' || s_[i_ - 1] == ']')) {
                ++i_; // a polymer's repeat unit counts once
                continue;
            } else {
                break;
            }
            sum += unit * static_cast<double>(Count());
        }
        // Reached when the text ended or became unreadable before the bracket was closed.
        if (nested) return Fail();
        return sum;
    }
    // No digits means 1, while a written 0 stays 0.
    long Count() {
        long n = 0;
        bool any = false;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            n = n * 10 + (s_[i_++] - '0');
            any = true;
        }
        return any ? n : 1;
    }
    double Fail() {
        ok_ = false;
        return 0;
    }

    // Only a view: the caller's text must outlive the reader.
    std::string_view s_;
    size_t i_ = 0;
    bool ok_ = true;
};

} // namespace

double MolarMass(std::string_view formula) {
    // A symbol word after a space ("H2SO4 conc", "P red") is not part of it.
    if (auto space = formula.find(' '); space != std::string_view::npos) formula = formula.substr(0, space);
    if (formula.empty()) return 0;
    return Reader(formula).Formula();
}

} // namespace core
