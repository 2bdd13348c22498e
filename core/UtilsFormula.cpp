// Formulas and equations as the labels show them.
#include "core/Reaction.h"
#include "core/UnicodeText.h"
#include "core/Utils.h"

#include <algorithm>

namespace core {

// The text is walked one decoded character at a time and every piece is copied by its decoded
// length, so multi-byte characters stay whole; the loop moves on only because that length is above
// zero.
std::string Utils::GetElementSymbol(std::string_view originSymbol) {
    std::string out;
    out.reserve(originSymbol.size() + 8);
    // Right after the dot of a hydrate (CuSO4.5H2O) the digits count the
    // water molecules: written full size, and the dot as a middle dot.
    bool afterDot = false;
    for (size_t start = 0; start < originSymbol.size();) {
        const unicode::Decoded d = unicode::DecodeAt(originSymbol, start);
        std::string_view piece = originSymbol.substr(start, d.length);
        // An undecodable piece gets code 0, which matches neither the dot nor a number, so its
        // bytes are copied unchanged.
        const char32_t c = d.valid ? d.code : 0;
        const bool numeric = d.valid && unicode::IsNumber(c);
        // Taken before start moves on. A dot that opens the text has no formula before it and is
        // copied as it stands.
        const bool first = start == 0;
        start += d.length;
        if ((c == '.' || c == 0xB7) && !first) {
            out += "·";
            afterDot = true;
            continue;
        }
        // The flag stays set through a run of digits, so both digits of ".10H2O" are full size;
        // the H then clears it and the 2 is subscripted.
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

// The coefficient is joined on after the formula is formatted, otherwise its digits would be
// subscripted too: 2 and "H2O" give 2H<sub>2</sub>O.
std::string Utils::TermText(int32_t factor, std::string_view symbol) {
    std::string out = factor >= 2 ? std::to_string(factor) : std::string();
    return out + GetElementSymbol(symbol);
}

bool Utils::IsCatalyst(const Reaction& reaction, const Element& substance) {
    if (!reaction.UseCatalyst) return false;
    for (const auto& in : reaction.Inputs) {
        if (!in || !in->Element || in->Element->ID != substance.ID) continue;
        // Factor and state must both match, so a substance that goes in once and comes out twice
        // is no catalyst. A missing state counts as 0 and equals another missing one.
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
    // Null terms are dropped; a term without a substance is kept and shows at most its
    // coefficient.
    auto shown = [&](const auto& term) { return term && !(term->Element && IsCatalyst(reaction, *term->Element)); };
    const bool precipitate = FormsPrecipitate(reaction);
    std::string out, left, right;
    for (const auto& in : reaction.Inputs) {
        if (!shown(in)) continue;
        // Testing the text built so far, not the position, avoids a stray plus when a leading
        // catalyst is skipped.
        if (!left.empty()) left += " + ";
        left += TermText(in->Factor, in->Element ? in->Element->Symbol : std::string());
    }
    for (const auto& o : reaction.Outputs) {
        if (!shown(o)) continue;
        if (!right.empty()) right += " + ";
        right += TermText(o->Factor, o->Element ? o->Element->Symbol : std::string());
        // State 0 stands for none and gets no arrow.
        const int state = o->State ? o->State->ID : 0;
        if (state == State_Air) right += UpArrow;
        if (state == State_Solid && precipitate) right += DownArrow;
    }
    return left + " " + RightArrow + " " + right;
}

} // namespace core
