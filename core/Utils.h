#pragma once
// Helpers shared by the whole lab: state IDs, timing and fill constants,
// equation symbols, colour, text and list helpers. Everything is static.
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Screen.h"
#include "engine/Value.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}
namespace engine::ui {
class CanvasScaler;
}

namespace core {

class Element;
class Reaction;
class ReactionInput;

// Every subset of a list, produced one at a time in mask order: the subset of
// mask m holds the items at the positions whose bit is set, in list order.
template <class T> class SubsetRange {
public:
    explicit SubsetRange(std::vector<T> data) : data_(std::move(data)) {}
    class iterator {
    public:
        using value_type = std::vector<T>;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const std::vector<T>* data, int64_t mask) : data_(data), mask_(mask) {}
        std::vector<T> operator*() const {
            std::vector<T> subset;
            for (size_t i = 0; i < data_->size(); ++i)
                if (mask_ & (int64_t{1} << i)) subset.push_back((*data_)[i]);
            return subset;
        }
        iterator& operator++() {
            ++mask_;
            return *this;
        }
        bool operator==(const iterator& o) const { return mask_ == o.mask_; }

    private:
        const std::vector<T>* data_ = nullptr;
        int64_t mask_ = 0;
    };
    iterator begin() const { return iterator(&data_, 0); }
    iterator end() const { return iterator(&data_, int64_t{1} << data_.size()); }
    size_t size() const { return size_t{1} << data_.size(); }

private:
    std::vector<T> data_;
};

// A required argument was missing; names it, e.g. "source".
class ArgumentMissingError : public std::invalid_argument {
public:
    explicit ArgumentMissingError(const std::string& name)
        : std::invalid_argument("Value cannot be null. (Parameter '" + name + "')"), paramName(name) {}
    std::string paramName;
};

class Utils {
public:
    Utils() = delete;

    // IDs of the state table; note solid is 1 and liquid 2.
    static constexpr int State_Solid = 1;
    static constexpr int State_Liquid = 2;
    static constexpr int State_Air = 3;
    static constexpr int State_Wax = 4;
    static constexpr int State_Glue = 5;
    // Mercury is the one liquid the reaction engine treats apart.
    static constexpr int MercuryID = 80;
    static constexpr int WaterID = 367;

    // Fill levels are fractions of the vessel's height; times are seconds,
    // except ReactTime, which is milliseconds.
    static constexpr float GlueUpperBound = 0.4f;
    static constexpr float WaxUpperBound = 0.4f;
    static constexpr float LiquidUpperBound = 0.3f;
    static constexpr float LiquidRisingTime = 1.0f;
    static constexpr float SpillTime = 2.0f;
    static constexpr float fadeTime = 1.0f;
    static constexpr float LiquidBoilingTime = 10.0f;
    static constexpr float FireTime = 5.0f;
    static constexpr float ReactTime = 2000.0f;
    static constexpr float WaitForThermalTime = 10.0f;

    static inline const std::string RightArrow = "→";
    static inline const std::string UpArrow = "↑";
    static inline const std::string DownArrow = "↓";
    static inline const std::string Degree = "°";
    // Resource folder of the custom phenomenon templates (name kept as shipped).
    static inline const std::string CustomPhenomenaPath = "CustomPhenomenoms";

    static inline const std::string LiquidShader = "Molarion/Liquid";
    static inline const std::string TransparentLiquidShader = "Molarion/TransparentLiquid";
    static inline const std::string SolidShader = "Molarion/Powder";

    // --- colour

    // "#AARRGGBB" (alpha first) read from the first '#'; no '#' gives
    // transparent black. Throws std::invalid_argument when fewer than eight
    // characters follow the '#' or a piece is not hexadecimal.
    static engine::Color CreateColor(std::string_view text);
    // Above an intensity of 1 every channel, alpha too, is scaled by
    // 2^intensity; otherwise the colour is returned as it is.
    static engine::Vec4 ColorToVector4(engine::Color color, float intensity);
    static engine::Color GetHDRColor(engine::Color color, float intensity);
    // Halves red, green and blue; keeps alpha.
    static engine::Color GetDarkerColor(engine::Color color);
    static engine::Color Vector4ToColor(engine::Vec4 v);

    // --- screen

    // Landscape and portrait get their reference layouts; the other
    // orientations leave the scaler as it is.
    static void ChangeScaler(engine::ui::CanvasScaler& scaler, engine::ui::ScreenOrientation orientation);

    // --- text

    // UTF-8 text, trimmed of Unicode white space; empty gives false. Letters
    // are the L* categories, digits Nd.
    static bool IsLetter(std::string_view text);
    static bool IsLetterOrNumber(std::string_view text);
    // Drops every "<...>" that closes before the next line break.
    static std::string StripTags(std::string_view text);

    // --- lists and values

    // A list (or a text, read as its characters) to the elements whose text
    // form is a whole 32-bit decimal integer; anything else gives empty.
    static std::vector<int32_t> ObjectToListInt(const engine::Value& value);

    // Fisher-Yates walk driven by the cryptographic generator.
    template <class T> static void Shuffle(std::vector<T>& list);

    // --- misc

    // Milliseconds since 1970-01-01 00:00:00 UTC.
    static int64_t GetUnixTimestamp();
    // Destroys the scene object of every direct child.
    static void DestroyAllChildren(engine::Transform& parent);
    // Waits that many seconds of game time and ends.
    static engine::Routine Wait(float seconds);

    // --- formula text

    // Every numeric character (Unicode numeric categories) wrapped on its own
    // in <sub>...</sub>: Ca(OH)2 gives Ca(OH)<sub>2</sub>. A hydrate's dot
    // becomes a middle dot and the count after it stays full size:
    // CuSO4.5H2O gives CuSO<sub>4</sub>·5H<sub>2</sub>O.
    static std::string GetElementSymbol(std::string_view originSymbol);
    // Coefficient (only from 2 up) and formula text of one side's term.
    static std::string TermText(int32_t factor, std::string_view symbol);
    // "2Na + 2H<sub>2</sub>O → 2NaOH + H<sub>2</sub>↑": gas outputs get the up
    // arrow, solid outputs that come out of a solution the down arrow; a
    // catalyst stands on neither side (it is written over the arrow).
    static std::string GetReactionEquation(const Reaction& reaction);
    // The substance is the reaction's catalyst: it is marked catalyst and
    // has the substance as an input and as the same, unchanged output.
    static bool IsCatalyst(const Reaction& reaction, const Element& substance);
    // A solid (or glue) output is a precipitate, marked with the down arrow,
    // when it comes out of a liquid: some input other than mercury is liquid.
    // Magnesium oxide from burning magnesium is not.
    static bool FormsPrecipitate(const Reaction& reaction);
    // The catalysts' formulas, joined by ", "; empty when it has none.
    static std::string CatalystText(const Reaction& reaction);

    // --- reaction matching

    // Every subset of `source` (which must not be null), lazily, in mask
    // order; at most 30 items.
    template <class T> static SubsetRange<T> Combinations(const std::vector<T>* source) {
        if (!source) throw ArgumentMissingError("source");
        if (source->size() > 30) throw std::length_error("Combinations: more than 30 items");
        return SubsetRange<T>(*source);
    }
    // Does the subset consist exactly of the reaction inputs?
    static bool CheckContainElements(const std::vector<std::shared_ptr<Element>>& src,
                                     const std::vector<std::shared_ptr<ReactionInput>>& input);
    // The reactions that subsets of `src` can run, with the full-set preference.
    // Tries only the reactions whose input substances are all in `src`, on the
    // subsets made of them, so its cost follows those reactions rather than
    // the 2^n subsets; same reactions, order and log lines as the reference
    // below, for a vessel of any size.
    static std::vector<std::shared_ptr<Reaction>> FindAllAvaiableReaction(const std::vector<std::shared_ptr<Element>>& src);
    // The straightforward search: every subset against every reaction.
    static std::vector<std::shared_ptr<Reaction>> FindAllAvaiableReactionReference(
        const std::vector<std::shared_ptr<Element>>& src);
    // Is there any reaction for any subset of two or more substances?
    static bool CheckCanReact(const std::vector<std::shared_ptr<Element>>& src);
    // Some output or input is a liquid other than mercury.
    static bool CheckReactionHasWater(const Reaction& reaction);
    // A substance in state `stateID` is its solution in water, which brings
    // its water with it: a dissolving substance in the liquid state, but not
    // water, mercury, a concentrated acid or a pure organic liquid (ethanol,
    // acetone; an organic solid or gas in the liquid state is its solution).
    static bool IsDissolved(const Element& e, int stateID);
    // Some output is mercury in the liquid state.
    static bool CheckReactionCreateHg(const Reaction& reaction);
    // Some substance is liquid (mercury included).
    static bool CheckContainerHasLiquid(const std::vector<std::shared_ptr<Element>>& elements);
    // Colourless gases are drawn apart: their alpha is below 1.
    static bool IsTransparentAir(engine::Color color) { return color.a < 1.0f; }

private:
    // libsodium draws, initialising the library once on first use.
    static uint8_t RandomByte();
    static uint32_t RandomBelow(uint32_t bound);
};

template <class T> void Utils::Shuffle(std::vector<T>& list) {
    size_t n = list.size();
    while (n > 1) {
        size_t k;
        if (n <= 255) {
            // Rejecting the top of the byte range keeps b mod n uniform.
            uint8_t b;
            do {
                b = RandomByte();
            } while (b >= n * (255 / n));
            k = b % n;
        } else {
            // Past 255 items no byte is ever accepted (255 div n is 0).
            k = RandomBelow(static_cast<uint32_t>(n));
        }
        --n;
        std::iter_swap(list.begin() + static_cast<std::ptrdiff_t>(k), list.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

} // namespace core
