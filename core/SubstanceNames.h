#pragma once
// Substance and state names for the player, in the language the player
// chose (core/Languages.h), and the folding that lets a search ignore case and accents.
#include "core/Element.h"
#include "core/Languages.h"
#include "core/Reaction.h"

#include <string>
#include <string_view>

namespace core {

enum class NameLanguage { English, Vietnamese };

// Vietnamese while the language last chosen is "vi-VN"; English otherwise
// (and before any choice).
NameLanguage CurrentNameLanguage();

// The substance's name in that language; the other language's when the table
// has none in it; empty when it has neither.
const std::string& SubstanceName(const Element& substance, NameLanguage language);
// The card's state as a player says it: solid, solution, liquid, gas, wax or
// glue. A liquid card of a substance that starts as a solid or a gas is its
// solution. Empty without a state.
std::string StateWord(const Element& card, NameLanguage language);
// What is seen during a reaction, from its phenomenon rows in table order,
// joined by "; " ("precipitate forms; colour changes"); empty when none.
std::string SeenLine(const Reaction& reaction, NameLanguage language);

// Lower case with accents and marks removed and đ as d: "Đồng(II) sunfat"
// gives "dong(ii) sunfat", so a search for "dong" finds it.
std::string FoldForSearch(std::string_view text);

} // namespace core
