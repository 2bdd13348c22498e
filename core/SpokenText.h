#pragma once
// The lab's formulas and equations as a voice reads them, in the player's
// language: "two sodium plus two water gives two sodium hydroxide plus
// hydrogen gas". Number words, "plus", "gives" and the rest come from the
// language table (keys "speech_..."), so both languages read alike.
#include "core/Element.h"
#include "core/Reaction.h"
#include "core/SubstanceNames.h"

#include <string>

namespace core {

// The language table's text of `key` in `language`; `english` when the table
// has no such key or no text in it.
std::string TableText(const std::string& key, const std::string& english, NameLanguage language);
// The same with "{name}" in the text replaced by `name`.
std::string TableText(const std::string& key, const std::string& english, NameLanguage language,
                      const std::string& name);

// A coefficient as a word ("two", "hai"), for 1 to 12; digits above.
std::string NumberWord(int n, NameLanguage language);
// The substance as said inside a sentence: its name with a leading capital
// lowered ("sodium hydroxide"; "copper(II) sulfate" keeps its numeral), or
// its formula without markup when it has no name.
std::string SpokenName(const Element& substance, NameLanguage language);
// A card as said when it has the focus or is added: "Sodium, solid".
std::string SpokenCard(const Element& card, NameLanguage language);
// The same inside a sentence: "Added sodium, solid".
std::string SpokenCardInSentence(const Element& card, NameLanguage language);
// The equation in words, catalysts left out as the panel leaves them off the
// sides; a gas that comes out reads "hydrogen gas" ("khí hiđro").
std::string SpokenEquation(const Reaction& reaction, NameLanguage language);
// The equation and, when the reaction has one, its seen line after it as a
// sentence of its own.
std::string SpokenEquationAndSeen(const Reaction& reaction, NameLanguage language);

} // namespace core
