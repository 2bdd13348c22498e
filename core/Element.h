#pragma once
// Substances, their physical states and their colour in each state.
// Records are shared: the substance table, every reaction input and output and
// the vessels hold the same objects through shared pointers; a null pointer
// means "absent". A private, changeable substance is made with the copy
// constructor of Element.
#include "engine/Math.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {

// Declared with the records; the data and all logic use the state table IDs
// (Utils::State_Solid = 1 ...), which are one higher. Never converted.
enum class States { Solid = 0, Liquid = 1, Air = 2, Wax = 3, Glue = 4 };

// One physical state. No equality of its own: compare states by ID.
class ElementStates {
public:
    int32_t ID = 0;
    std::string Name;

    ElementStates() = default;
    ElementStates(int32_t id, std::string name) : ID(id), Name(std::move(name)) {}
    ElementStates(const ElementStates& source) = default;
    ElementStates& operator=(const ElementStates& source) = default;
};
using ElementStatesPtr = std::shared_ptr<ElementStates>;

// A substance in one state, with its colour (transparent black when the table
// gives none).
class ElementState_Detail {
public:
    int32_t ID = 0;
    int32_t ElementID = 0;
    int32_t StateID = 0;
    engine::Color Color{};

    ElementState_Detail() = default;
    ElementState_Detail(int32_t id, int32_t elementID, int32_t stateID, engine::Color color)
        : ID(id), ElementID(elementID), StateID(stateID), Color(color) {}
    ElementState_Detail(const ElementState_Detail& source) = default;
    ElementState_Detail& operator=(const ElementState_Detail& source) = default;
};
using ElementState_DetailPtr = std::shared_ptr<ElementState_Detail>;

// One chemical substance.
class Element {
public:
    int32_t ID = 0;
    std::string ElementName;
    std::string PopularName;
    std::string Symbol; // the formula with plain digits, e.g. H2SO4
    // The substance's name as the substance table writes it in each language.
    std::string EnglishName;
    std::string VietnameseName;
    int32_t Period = 0;
    std::string Group;
    std::string AtomicNumber;
    std::string EConfig;
    int32_t Weight = 0;
    float Electronegativity = 0;
    bool CanDissolve = false;
    bool IsFree = false;
    bool IsOpened = false; // run-time; never set by the loader
    ElementStatesPtr CurrentState;
    std::vector<ElementStatesPtr> AvaiableStates;
    std::vector<ElementState_DetailPtr> AvaiableStateDetails;

    Element() = default;
    // The design's copy: IsOpened starts false; the two lists are new lists of
    // the same state and detail records; CurrentState is a fresh ElementStates
    // copied from the source's (absent when the source has none), so changing
    // the copy's state never changes the source.
    Element(const Element& source);
    // Same meaning as the copy constructor (this becomes such a copy).
    Element& operator=(const Element& source);
    Element(Element&&) noexcept = default;
    Element& operator=(Element&&) noexcept = default;

    // A fresh shared copy, as parts that need a private substance make it.
    static std::shared_ptr<Element> Copy(const Element& source) { return std::make_shared<Element>(source); }

    // Substances are equal when their IDs are.
    friend bool operator==(const Element& a, const Element& b) { return a.ID == b.ID; }
};
using ElementPtr = std::shared_ptr<Element>;

// Equality through shared pointers, as substance equality: two absent
// substances are equal, an absent and a present one are not, otherwise by ID.
inline bool ElementEquals(const ElementPtr& a, const ElementPtr& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

// List searches by substance equality (a copy is found where its source is
// listed). IndexOf gives -1 when absent.
std::ptrdiff_t IndexOf(const std::vector<ElementPtr>& list, const Element& element);
std::ptrdiff_t IndexOf(const std::vector<ElementPtr>& list, const ElementPtr& element);
inline bool Contains(const std::vector<ElementPtr>& list, const Element& element) {
    return IndexOf(list, element) >= 0;
}
inline bool Contains(const std::vector<ElementPtr>& list, const ElementPtr& element) {
    return IndexOf(list, element) >= 0;
}

} // namespace core

// Hash consistent with the ID equality.
template <> struct std::hash<core::Element> {
    size_t operator()(const core::Element& e) const noexcept { return std::hash<int32_t>{}(e.ID); }
};
