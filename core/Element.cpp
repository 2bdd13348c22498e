/*
 * Copies substances so that a copy can change its state alone, and searches substance lists by ID.
 * Copy assignment goes through the copy constructor, so the constructor's rules hold for it too.
 * The searches walk the list from the front, so the first of several entries with equal IDs is the
 * one found.
 */
#include "core/Element.h"

#include <algorithm>

namespace core {

Element::Element(const Element& source)
    : ID(source.ID),
      ElementName(source.ElementName),
      PopularName(source.PopularName),
      Symbol(source.Symbol),
      EnglishName(source.EnglishName),
      VietnameseName(source.VietnameseName),
      Period(source.Period),
      Group(source.Group),
      AtomicNumber(source.AtomicNumber),
      EConfig(source.EConfig),
      Weight(source.Weight),
      Electronegativity(source.Electronegativity),
      CanDissolve(source.CanDissolve),
      IsFree(source.IsFree),
      IsOpened(false),
      // A copy of its own, so that the copy's state changes stay private.
      CurrentState(source.CurrentState ? std::make_shared<ElementStates>(*source.CurrentState) : nullptr),
      AvaiableStates(source.AvaiableStates),
      AvaiableStateDetails(source.AvaiableStateDetails) {}

Element& Element::operator=(const Element& source) {
    // Self-assignment must do nothing: going through the copy would reset IsOpened to false.
    if (this != &source) {
        Element copy(source);
        *this = std::move(copy);
    }
    return *this;
}

// Null entries are skipped, since they have no ID to compare.
std::ptrdiff_t IndexOf(const std::vector<ElementPtr>& list, const Element& element) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ElementPtr& e) { return e && *e == element; });
    return it == list.end() ? -1 : it - list.begin();
}

// Unlike the overload above, a null argument finds the first null entry.
std::ptrdiff_t IndexOf(const std::vector<ElementPtr>& list, const ElementPtr& element) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ElementPtr& e) { return ElementEquals(e, element); });
    return it == list.end() ? -1 : it - list.begin();
}

} // namespace core
