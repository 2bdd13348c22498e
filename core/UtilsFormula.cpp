// Formulas and equations as the labels show them.
#include "core/Reaction.h"
#include "core/Utils.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace core {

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
        const int8_t type = c < 0 ? static_cast<int8_t>(U_UNASSIGNED) : u_charType(c);
        const bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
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

std::string Utils::TermText(int32_t factor, std::string_view symbol) {
    std::string out = factor >= 2 ? std::to_string(factor) : std::string();
    return out + GetElementSymbol(symbol);
}

bool Utils::IsCatalyst(const Reaction& reaction, const Element& substance) {
    if (!reaction.UseCatalyst) return false;
    for (const auto& in : reaction.Inputs) {
        if (!in || !in->Element || in->Element->ID != substance.ID) continue;
        for (const auto& out : reaction.Outputs)
            if (out && out->Element && out->Element->ID == substance.ID && out->Factor == in->Factor &&
                (out->State ? out->State->ID : 0) == (in->State ? in->State->ID : 0))
                return true;
    }
    return false;
}

bool Utils::FormsPrecipitate(const Reaction& reaction) {
    return std::any_of(reaction.Inputs.begin(), reaction.Inputs.end(), [](const ReactionInputPtr& in) {
        return in && in->State && in->State->ID == State_Liquid && in->Element && in->Element->ID != MercuryID;
    });
}

std::string Utils::CatalystText(const Reaction& reaction) {
    std::string out;
    for (const auto& in : reaction.Inputs)
        if (in && in->Element && IsCatalyst(reaction, *in->Element))
            out += (out.empty() ? "" : ", ") + GetElementSymbol(in->Element->Symbol);
    return out;
}

std::string Utils::GetReactionEquation(const Reaction& reaction) {
    auto shown = [&](const auto& term) { return term && !(term->Element && IsCatalyst(reaction, *term->Element)); };
    const bool precipitate = FormsPrecipitate(reaction);
    std::string out, left, right;
    for (const auto& in : reaction.Inputs) {
        if (!shown(in)) continue;
        if (!left.empty()) left += " + ";
        left += TermText(in->Factor, in->Element ? in->Element->Symbol : std::string());
    }
    for (const auto& o : reaction.Outputs) {
        if (!shown(o)) continue;
        if (!right.empty()) right += " + ";
        right += TermText(o->Factor, o->Element ? o->Element->Symbol : std::string());
        const int state = o->State ? o->State->ID : 0;
        if (state == State_Air) right += UpArrow;
        if (state == State_Solid && precipitate) right += DownArrow;
    }
    return left + " " + RightArrow + " " + right;
}

} // namespace core
