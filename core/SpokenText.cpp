/*
 * Builds the sentences a voice reads, from single words up to whole equations. Fixed words come
 * from the language table by way of TableText, which falls back on the caller's English, so speech
 * still works when the table is absent. SpokenName supplies names fit for mid-sentence, and Side
 * joins them with coefficients and "plus" for SpokenEquation. Nothing here keeps state between
 * calls.
 */
#include "core/SpokenText.h"

#include "core/Datas.h"
#include "core/UnicodeText.h"
#include "core/Utils.h"

namespace core {

namespace {

// One side of the equation: the terms joined by "plus".
template <class Terms> std::string Side(const Reaction& r, const Terms& terms, NameLanguage language, bool outputs) {
    const std::string plus = " " + TableText("speech_plus", "plus", language) + " ";
    std::string out;
    for (const auto& term : terms) {
        // Terms are dropped before a separator is written, so a skipped first or middle term
        // leaves no stray "plus".
        if (!term || !term->Element || Utils::IsCatalyst(r, *term->Element)) continue;
        std::string said = SpokenName(*term->Element, language);
        if (outputs && term->State && term->State->ID == Utils::State_Air)
            said = TableText("speech_gas_product", "{name} gas", language, said);
        // The number goes in front after the gas wording, giving "two hydrogen gas"; a factor of 0
        // or 1 is not spoken.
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
            // An empty text does not fall over to the table's other language; the caller's English
            // is returned instead.
            const std::string& text = language == NameLanguage::Vietnamese ? it->second.Vietnam : it->second.Eng;
            if (!text.empty()) return text;
        }
    return english;
}

std::string TableText(const std::string& key, const std::string& english, NameLanguage language,
                      const std::string& name) {
    std::string text = TableText(key, english, language);
    // Replaces the first "{name}" only, 6 being its length. A table text without the placeholder
    // is returned as it is, and the name goes unsaid.
    if (auto at = text.find("{name}"); at != std::string::npos) text.replace(at, 6, name);
    return text;
}

std::string NumberWord(int n, NameLanguage language) {
    static const char* const kEnglish[] = {"one",   "two",   "three", "four", "five",   "six",
                                           "seven", "eight", "nine",  "ten",  "eleven", "twelve"};
    // Also guards the array index below: 0, negative numbers and 13 upwards come back as digits.
    if (n < 1 || n > 12) return std::to_string(n);
    return TableText("speech_number_" + std::to_string(n), kEnglish[n - 1], language);
}

std::string SpokenName(const Element& substance, NameLanguage language) {
    std::string name = SubstanceName(substance, language);
    if (name.empty()) return Utils::StripTags(substance.Symbol);
    // "Sodium hydroxide" ("Đồng" too) inside a sentence; a name that starts
    // with an abbreviation ("DNA") keeps its capitals.
    const unicode::Decoded first = unicode::DecodeAt(name, 0);
    // An ill-formed start, or a name of a single code point, has no second letter to judge by and
    // stays unchanged.
    if (!first.valid || first.length >= name.size()) return name;
    const unicode::Decoded second = unicode::DecodeAt(name, first.length);
    const std::string head = name.substr(0, first.length);
    const std::string lowered = unicode::ToLower(head);
    // A capital lowers to something else; a small letter raises to something else.
    const bool capital = lowered != head;
    // In "Sodium" the "o" has a capital, so the "S" is lowered; in "DNA" the "N" is its own
    // capital, so the name is kept.
    const bool small = second.valid && unicode::ToUpper(second.code) != second.code;
    if (!capital || !small) return name;
    return lowered + name.substr(first.length);
}

// Unlike SpokenName this keeps the leading capital, since the card's name opens the utterance.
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
