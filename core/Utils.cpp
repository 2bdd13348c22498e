/*
 * A set of stateless helpers: colours from hex text and their brightening, character class tests,
 * tag removal, lenient integer lists, the clock, child destruction and random numbers. Bad input
 * is met in two ways: colour text with a "#" but without eight hex digits after it throws, while
 * the text tests answer false and the list conversion skips what it cannot read. The random
 * functions start libsodium through EnsureSodium before drawing, and throw if it cannot start.
 */
#include "core/Utils.h"

#include "engine/Engine.h"
#include "engine/ui/CanvasScaler.h"

#include <sodium.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace core {

namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// One channel from a two-character piece, as a fraction of 255.
float HexChannel(std::string_view text, std::string_view piece) {
    // The piece must hold two characters; CreateColor checks the length before cutting it.
    auto hi = HexDigit(piece[0]);
    auto lo = HexDigit(piece[1]);
    if (!hi || !lo)
        throw std::invalid_argument("colour '" + std::string(text) + "': '" + std::string(piece) +
                                    "' is not hexadecimal");
    // "80" is 8 * 16 + 0 = 128, which gives about 0.502.
    return static_cast<float>((*hi * 16 + *lo) / 255.0);
}

// Code points of UTF-8 text without the Unicode white space at both ends;
// none when the text is not well-formed UTF-8.
std::optional<std::vector<UChar32>> TrimmedCodePoints(std::string_view text) {
    // The ICU macro below is used with 32-bit signed indexes, so a longer text could not be
    // walked.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::vector<UChar32> points;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Moves i past the sequence it read and sets c negative when that sequence is ill-formed.
        U8_NEXT(s, i, length, c);
        if (c < 0) return std::nullopt;
        points.push_back(c);
    }
    auto first = std::find_if_not(points.begin(), points.end(), u_isUWhiteSpace);
    auto last = std::find_if_not(points.rbegin(), points.rend(), u_isUWhiteSpace).base();
    // With nothing but white space the forward search stops at the end and the backward one at the
    // beginning, so the range would be reversed.
    if (first >= last) return std::vector<UChar32>{};
    return std::vector<UChar32>(first, last);
}

bool AllInCategories(std::string_view text, uint32_t mask) {
    auto points = TrimmedCodePoints(text);
    // Needed because all_of is true for an empty range. White space inside the text is not
    // trimmed, so "a b" fails the letter test.
    if (!points || points->empty()) return false;
    return std::all_of(points->begin(), points->end(),
                       [mask](UChar32 c) { return (U_GET_GC_MASK(c) & mask) != 0; });
}

// A whole decimal 32-bit integer; white space around it and one leading sign
// are allowed, anything else fails.
std::optional<int32_t> ParseInt32(std::string_view s) {
    auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && white(s.front())) s.remove_prefix(1);
    while (!s.empty() && white(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // 2147483648, one more than the largest int32_t: valid as a magnitude only after a minus sign.
    // "-2147483648" parses and "2147483648" does not.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Tested at every digit, so a long run of digits stops here well before the 64-bit value
        // could overflow.
        if (magnitude > kLimit) return std::nullopt;
    }
    if (!negative && magnitude == kLimit) return std::nullopt;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

void EnsureSodium() {
    // Function-local static: initialised once, even with callers on many threads.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

engine::Color Utils::CreateColor(std::string_view text) {
    auto hash = text.find('#');
    // Text without "#" means fully clear and is not an error. Anything before the "#", or after
    // the eight digits, is ignored.
    if (hash == std::string_view::npos) return engine::Color::Clear();
    auto digits = text.substr(hash + 1);
    if (digits.size() < 8)
        throw std::invalid_argument("colour '" + std::string(text) + "': needs eight hex digits after '#'");
    // Alpha comes first in the text: "#80FF0000" is red at about half opacity.
    float a = HexChannel(text, digits.substr(0, 2));
    float r = HexChannel(text, digits.substr(2, 2));
    float g = HexChannel(text, digits.substr(4, 2));
    float b = HexChannel(text, digits.substr(6, 2));
    return {r, g, b, a};
}

engine::Vec4 Utils::ColorToVector4(engine::Color color, float intensity) {
    auto c = GetHDRColor(color, intensity);
    return {c.r, c.g, c.b, c.a};
}

engine::Color Utils::GetHDRColor(engine::Color color, float intensity) {
    // Written as a negation so that a NaN intensity also returns the colour unchanged. An
    // intensity of 2 multiplies by 4, alpha included; 1 and below change nothing.
    if (!(intensity > 1)) return color;
    float f = std::pow(2.0f, intensity);
    return {color.r * f, color.g * f, color.b * f, color.a * f};
}

engine::Color Utils::GetDarkerColor(engine::Color color) {
    return {color.r - color.r * 0.5f, color.g - color.g * 0.5f, color.b - color.b * 0.5f, color.a};
}

engine::Color Utils::Vector4ToColor(engine::Vec4 v) { return {v.x, v.y, v.z, v.w}; }

void Utils::ChangeScaler(engine::ui::CanvasScaler& scaler, engine::ui::ScreenOrientation orientation) {
    using engine::ui::ScreenOrientation;
    switch (orientation) {
    case ScreenOrientation::LandscapeLeft:
    case ScreenOrientation::LandscapeRight:
        scaler.referenceResolution = {720, 1280};
        scaler.matchWidthOrHeight = 1;
        break;
    case ScreenOrientation::Portrait:
        scaler.referenceResolution = {1280, 720};
        scaler.matchWidthOrHeight = 0;
        break;
    default:
        // Other orientations leave the scaler as it was.
        break;
    }
}

bool Utils::IsLetter(std::string_view text) { return AllInCategories(text, U_GC_L_MASK); }

// Only decimal digits are added to the letters, so "²" or "Ⅳ" makes the answer false.
bool Utils::IsLetterOrNumber(std::string_view text) { return AllInCategories(text, U_GC_L_MASK | U_GC_ND_MASK); }

std::string Utils::StripTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Everything before i has been copied or dropped. "H<sub>2</sub>O" gives "H2O"; a "<" inside
    // an open tag belongs to that tag, so "a<b<c>d" gives "ad".
    size_t i = 0;
    while (i < text.size()) {
        auto open = text.find('<', i);
        if (open == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        auto stop = text.find_first_of(">\n", open + 1);
        if (stop == std::string_view::npos) {
            // An unclosed "<" is ordinary text, so the final append starts from it.
            i = open;
            break;
        }
        if (text[stop] == '>') {
            i = stop + 1;
        } else {
            // No '<' before this line break can close, so all of it is kept.
            out.append(text.substr(open, stop - open));
            // Stays on the line break itself, which the next append copies.
            i = stop;
        }
    }
    out.append(text.substr(std::min(i, text.size())));
    return out;
}

std::vector<int32_t> Utils::ObjectToListInt(const engine::Value& value) {
    std::vector<int32_t> out;
    // A string is read digit by digit, so "102" gives 1, 0 and 2, whereas a list item "102" gives
    // the one number 102.
    if (value.IsString()) {
        // One character parses only when it is a digit; the bytes of a
        // multi-byte character never are.
        for (char c : value.AsString())
            if (c >= '0' && c <= '9') out.push_back(c - '0');
        return out;
    }
    if (!value.IsList()) return out;
    // Items that do not parse are skipped, so positions in the result need not match those in the
    // list.
    for (const auto& item : value.AsList())
        if (auto n = ParseInt32(item.ToText())) out.push_back(*n);
    return out;
}

int64_t Utils::GetUnixTimestamp() {
    using namespace std::chrono;
    // This is the system clock, which can be set back, so differences between two calls may be
    // negative.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void Utils::DestroyAllChildren(engine::Transform& parent) {
    // A copy: destruction may reorder the parent's list.
    auto children = parent.Children();
    for (auto* child : children) engine::Destroy(&child->Owner());
}

engine::Routine Utils::Wait(float seconds) { co_await engine::WaitSeconds{seconds}; }

uint8_t Utils::RandomByte() {
    EnsureSodium();
    uint8_t b = 0;
    randombytes_buf(&b, 1);
    return b;
}

uint32_t Utils::RandomBelow(uint32_t bound) {
    EnsureSodium();
    // Uniform over 0 to bound - 1, without the bias a plain remainder would bring; a bound of 0 or
    // 1 gives 0.
    return randombytes_uniform(bound);
}

} // namespace core
