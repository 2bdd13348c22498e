// Formulas and equations as the labels show them.
#include "core/Reaction.h"
#include "core/Utils.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace core {

// Decodes the UTF-8 text one code point at a time and gives each number character its own
// subscript tags, so the 12 in C12 gets two pairs. In CuSO4.5H2O the 4 is lowered, the 5 after the
// dot stays full size, the H ends that stretch and the 2 is lowered again.
std::string Utils::GetElementSymbol(std::string_view originSymbol) {
    std::string out;
    out.reserve(originSymbol.size() + 8);
    const auto* s = reinterpret_cast<const uint8_t*>(originSymbol.data());
    const auto length = static_cast<int32_t>(originSymbol.size());
    // Right after the dot of a hydrate (CuSO4.5H2O) the digits count the
    // water molecules: written full size, and the dot as a middle dot.
    bool afterDot = false;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        std::string_view piece = originSymbol.substr(static_cast<size_t>(start), static_cast<size_t>(i - start));
        // U8_NEXT gives a negative value for malformed bytes; they count as non-numeric and are
        // copied through unchanged.
        const int8_t type = c < 0 ? static_cast<int8_t>(U_UNASSIGNED) : u_charType(c);
        const bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
        // A dot in first position has no formula before it, so it is copied as it stands.
        if ((c == '.' || c == 0xB7) && start > 0) {
            out += "·";
            afterDot = true;
            continue;
        }
        if (afterDot && numeric) {
            out += piece;
            continue;
        }
        afterDot = false;
        if (numeric) {
            out += "<sub>";
            out += piece;
            out += "</sub>";
        } else {
            out += piece;
        }
    }
    return out;
}

// A factor below 2 is not written. The number is put in front after the symbol is converted, so it
// never becomes a subscript.
std::string Utils::TermText(int32_t factor, std::string_view symbol) {
    std::string out = factor >= 2 ? std::to_string(factor) : std::string();
    return out + GetElementSymbol(symbol);
}

// The entries of both lists must be non-null; a missing Element only leaves its symbol empty.
// State arrows are added to outputs alone.
std::string Utils::GetReactionEquation(const Reaction& reaction) {
    std::string out;
    for (size_t i = 0; i < reaction.Inputs.size(); ++i) {
        const auto& in = reaction.Inputs[i];
        if (i) out += " + ";
        out += TermText(in->Factor, in->Element ? in->Element->Symbol : std::string());
    }
    out += " " + RightArrow + " ";
    for (size_t i = 0; i < reaction.Outputs.size(); ++i) {
        const auto& o = reaction.Outputs[i];
        if (i) out += " + ";
        out += TermText(o->Factor, o->Element ? o->Element->Symbol : std::string());
        const int state = o->State ? o->State->ID : 0;
        if (state == State_Air) out += UpArrow;
        if (state == State_Solid) out += DownArrow;
    }
    return out;
}

} // namespace core
