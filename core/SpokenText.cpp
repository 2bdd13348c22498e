#include "core/SpokenText.h"

#include "core/Datas.h"
#include "core/Utils.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace core {

namespace {

// One side of the equation: the terms joined by "plus".
template <class Terms> std::string Side(const Reaction& r, const Terms& terms, NameLanguage language, bool outputs) {
    const std::string plus = " " + TableText("speech_plus", "plus", language) + " ";
    std::string out;
    for (const auto& term : terms) {
        if (!term || !term->Element || Utils::IsCatalyst(r, *term->Element)) continue;
        std::string said = SpokenName(*term->Element, language);
        if (outputs && term->State && term->State->ID == Utils::State_Air)
            said = TableText("speech_gas_product", "{name} gas", language, said);
        if (term->Factor >= 2) said = NumberWord(term->Factor, language) + " " + said;
        if (!out.empty()) out += plus;
        out += said;
    }
    return out;
}

} // namespace

std::string TableText(const std::string& key, const std::string& english, NameLanguage language) {
    if (auto* datas = Datas::Instance())
        if (auto it = datas->allLanguages.find(key); it != datas->allLanguages.end()) {
            const std::string& text = language == NameLanguage::Vietnamese ? it->second.Vietnam : it->second.Eng;
            if (!text.empty()) return text;
        }
    return english;
}

std::string TableText(const std::string& key, const std::string& english, NameLanguage language,
                      const std::string& name) {
    std::string text = TableText(key, english, language);
    if (auto at = text.find("{name}"); at != std::string::npos) text.replace(at, 6, name);
    return text;
}

std::string NumberWord(int n, NameLanguage language) {
    static const char* const kEnglish[] = {"one",   "two",   "three", "four", "five",   "six",
                                           "seven", "eight", "nine",  "ten",  "eleven", "twelve"};
    if (n < 1 || n > 12) return std::to_string(n);
    return TableText("speech_number_" + std::to_string(n), kEnglish[n - 1], language);
}

std::string SpokenName(const Element& substance, NameLanguage language) {
    std::string name = SubstanceName(substance, language);
    if (name.empty()) return Utils::StripTags(substance.Symbol);
    // "Sodium hydroxide" ("Đồng" too) inside a sentence; a name that starts
    // with an abbreviation ("DNA") keeps its capitals.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    if (text.length() < 2) return name;
    const UChar32 first = text.char32At(0);
    const int32_t next = text.moveIndex32(0, 1);
    if (!u_isupper(first) || !u_islower(text.char32At(next))) return name;
    icu::UnicodeString lowered(static_cast<UChar32>(u_tolower(first)));
    lowered.append(text, next, text.length() - next);
    std::string out;
    lowered.toUTF8String(out);
    return out;
}

std::string SpokenCard(const Element& card, NameLanguage language) {
    std::string name = SubstanceName(card, language);
    if (name.empty()) name = Utils::StripTags(card.Symbol);
    const std::string state = StateWord(card, language);
    return state.empty() ? name : name + ", " + state;
}

std::string SpokenCardInSentence(const Element& card, NameLanguage language) {
    const std::string state = StateWord(card, language);
    const std::string name = SpokenName(card, language);
    return state.empty() ? name : name + ", " + state;
}

std::string SpokenEquation(const Reaction& reaction, NameLanguage language) {
    return Side(reaction, reaction.Inputs, language, false) + " " + TableText("speech_gives", "gives", language) + " " +
           Side(reaction, reaction.Outputs, language, true);
}

std::string SpokenEquationAndSeen(const Reaction& reaction, NameLanguage language) {
    std::string said = SpokenEquation(reaction, language);
    const std::string seen = SeenLine(reaction, language);
    if (!seen.empty()) said += ". " + seen;
    return said;
}

} // namespace core
