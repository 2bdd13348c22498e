/*
 * Runs the Utils helpers on small tables of inputs and expected results, with a trace naming the
 * case so a failure can be found. Colours are compared through ExpectColor, which allows for float
 * rounding. Shuffling and the clock have no fixed answer, so they are held to properties: the same
 * elements, every order reachable, a time between two readings. The helpers that act on a scene
 * get an engine of their own, which the test steps by hand before looking at the effect.
 */
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/ui/CanvasScaler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace core {
namespace {

using engine::Color;
using engine::Value;
using engine::ui::CanvasScaler;
using engine::ui::ScreenOrientation;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

// Compares channel by channel, so a failure names the channel, and within a few units of float
// precision, since values such as 128 / 255 are not exact.
void ExpectColor(Color actual, Color expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

TEST(Utils, TextConstantsAreTheUtf8Symbols) {
    EXPECT_EQ(Utils::RightArrow, "\u2192");
    EXPECT_EQ(Utils::UpArrow, "\u2191");
    EXPECT_EQ(Utils::DownArrow, "\u2193");
    EXPECT_EQ(Utils::Degree, "\u00b0");
}

TEST(Utils, CreateColorReadsAlphaFirst) {
    struct Case {
        const char* text;
        Color expected;
    };
    // The text is read as #AARRGGBB from the first # on, wherever that stands. #80FF0000 has alpha
    // 0x80 = 128, so 128 / 255, and full red. Digits after the eighth are ignored, and so is a
    // second #. Text with no # gives transparent black and does not throw.
    const Case cases[] = {
        {"#FF00FF00", {0, 1, 0, 1}},
        {"#00000000", {0, 0, 0, 0}},
        {"FF00FF00", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"#80FF0000", {1, 0, 0, 128 / 255.0f}},
        {"#ff336699", {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
        {"colour #FF0000FF;", {0, 0, 1, 1}},
        {"#FF00FF00FFFF", {0, 1, 0, 1}},
        {"a#40102030#GG", {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectColor(Utils::CreateColor(c.text), c.expected);
    }
}

// Once there is a #, eight hex digits must follow directly. The prefix 0x, a space and a plus sign
// are listed because common number parsers accept them, so handing the text to such a parser
// unchecked would let them through.
TEST(Utils, CreateColorRejectsShortOrNonHexText) {
    for (const char* text : {"#", "#FF00FF0", "x#FF00", "#GG00FF00", "#FF00FF0Z", "#0x00FF00", "#FF 0FF00", "#+F00FF00"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Utils::CreateColor(text), std::invalid_argument);
    }
}

TEST(Utils, HdrScalesEveryChannelOnlyAboveIntensityOne) {
    const Color base{0.5f, 0.25f, 0.125f, 0.75f};
    struct Case {
        float intensity;
        float factor;
    };
    // Above 1 the factor is 2 to the power of the intensity: 3 gives 8, and 1.5 gives about 2.828.
    // At 1 and below it is 1, so the factor jumps just past 1 instead of growing smoothly from
    // there.
    for (const Case c : {Case{2, 4}, Case{3, 8}, Case{1.5f, 2.828427f}, Case{1, 1}, Case{0.5f, 1}, Case{0, 1}, Case{-2, 1}}) {
        SCOPED_TRACE(c.intensity);
        // Alpha is scaled with the rest and is not clamped: 0.75 at intensity 2 becomes 3.
        const Color expected{base.r * c.factor, base.g * c.factor, base.b * c.factor, base.a * c.factor};
        ExpectColor(Utils::GetHDRColor(base, c.intensity), expected);
        // The intensity is applied on the way to the vector only; the way back copies the
        // channels. Scaling in both directions would square the factor.
        ExpectColor(Utils::Vector4ToColor(Utils::ColorToVector4(base, c.intensity)), expected);
    }
}

TEST(Utils, ColorAndVectorMapChannelsInOrder) {
    // Intensity 1 leaves the channels as they are, so exact equality is right here. Four different
    // values reveal any swapped pair.
    const engine::Vec4 v = Utils::ColorToVector4({0.1f, 0.2f, 0.3f, 0.4f}, 1);
    EXPECT_EQ(v, (engine::Vec4{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(Utils::Vector4ToColor({1, 2, 3, 4}), (Color{1, 2, 3, 4}));
}

TEST(Utils, DarkerColorHalvesRgbAndKeepsAlpha) {
    ExpectColor(Utils::GetDarkerColor({0.8f, 0.4f, 1, 0.6f}), {0.4f, 0.2f, 0.5f, 0.6f});
    ExpectColor(Utils::GetDarkerColor({0, 0, 0, 1}), {0, 0, 0, 1});
}

TEST(Utils, ChangeScalerFollowsOrientation) {
    struct Case {
        ScreenOrientation orientation;
        engine::Vec2 resolution;
        float match;
    };
    // The test never sets the resolution, so this has to equal the one a new CanvasScaler starts
    // with. Change it along with that default.
    const engine::Vec2 untouched{800, 600};
    const Case cases[] = {
        {ScreenOrientation::Unknown, untouched, 0.5f},
        {ScreenOrientation::Portrait, {1280, 720}, 0},
        {ScreenOrientation::PortraitUpsideDown, untouched, 0.5f},
        {ScreenOrientation::LandscapeLeft, {720, 1280}, 1},
        {ScreenOrientation::LandscapeRight, {720, 1280}, 1},
        {ScreenOrientation::AutoRotation, untouched, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        CanvasScaler scaler;
        // Neither 0 nor 1, the two values ChangeScaler writes, so an orientation that should leave
        // the scaler alone is told apart from one that sets it.
        scaler.matchWidthOrHeight = 0.5f;
        Utils::ChangeScaler(scaler, c.orientation);
        EXPECT_EQ(scaler.referenceResolution, c.resolution);
        EXPECT_EQ(scaler.matchWidthOrHeight, c.match);
    }
}

TEST(Utils, LetterChecksUseUnicodeCategories) {
    struct Case {
        const char* text;
        bool letter;
        bool letterOrNumber;
    };
    // After trimming, each remaining character must qualify, and empty text never does. Nothing is
    // composed first: the precomposed ồ passes as a letter, while o followed by U+0302 fails
    // because of the mark.
    const Case cases[] = {
        {" Na ", true, true},
        {"H2O", false, true},
        {"H2 O", false, false},
        {"Na Cl", false, false},
        {"", false, false},
        {"   ", false, false},
        {"\t\r\n", false, false},
        {"Na!", false, false},
        {"123", false, true},
        {"\u0110\u1ed3ng", true, true},        // Vietnamese, precomposed
        {"\u6c2f\u5316\u94a0", true, true},    // Chinese
        {"\u00a0Fe\u3000", true, true},        // no-break and ideographic spaces trim
        {"\u0661\u0662", false, true},         // Arabic-Indic digits are Nd
        {"\u00bd", false, false},              // a fraction is No, not Nd
        {"o\u0302", false, false},             // a combining mark is neither
        {"Na\xff", false, false},              // broken UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utils::IsLetter(c.text), c.letter);
        EXPECT_EQ(Utils::IsLetterOrNumber(c.text), c.letterOrNumber);
    }
}

TEST(Utils, StripTagsRemovesTagsClosedOnTheSameLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A tag runs from a < to the nearest > with no line feed between; a carriage return does not
    // stop it. In <<b>> the first four characters are one tag, which leaves the last >. In the
    // case with <i>, the first < meets a line feed and stays, and the search goes on behind it.
    const Case cases[] = {
        {"H<sub>2</sub>O", "H2O"},
        {"<b>\u0110\u1ed3ng</b>", "\u0110\u1ed3ng"},
        {"plain", "plain"},
        {"", ""},
        {"<>", ""},
        {"<<b>>", ">"},
        {"<a\r>x", "x"},
        {"<a\nb>c", "<a\nb>c"},
        {"a<\n<i>x</i>", "a<\nx"},
        {"a < b", "a < b"},
        {"x<y", "x<y"},
        {"1 > 0 <b>", "1 > 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utils::StripTags(c.text), c.expected);
    }
}

TEST(Utils, ObjectToListIntKeepsWholeInt32Elements) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        Value value;
        std::vector<int32_t> expected;
    };
    // List elements are judged by their text: trimmed, with one optional sign, then ASCII digits
    // only, within int32. Those that don't fit are skipped without an error, so the result can be
    // shorter than the list. 3.0 counts as 3, but 3.5 and true are dropped. A text value is taken
    // character by character, so 123 gives 1, 2, 3, while a lone number gives nothing.
    const Case cases[] = {
        {"mixed list", Value::List{3, "7", "x"}, {3, 7}},
        {"number alone", Value(3), {}},
        {"null", Value(), {}},
        {"map", Value::Map{{"a", 1}}, {}},
        {"object", Value::FromObject(1, "1"), {}},
        {"text of digits", Value("123"), {1, 2, 3}},
        {"text with letters", Value("a1b2"), {1, 2}},
        {"white space and signs", Value::List{" -4 ", "+5", "\t6\n", "007"}, {-4, 5, 6, 7}},
        {"int32 range", Value::List{"2147483647", "-2147483648", "2147483648", "-2147483649", int64_t{5000000000}},
         {kMax, kMin}},
        {"not whole integers",
         Value::List{3.0, 3.5, true, Value(), "", " ", "-", "1 2", "- 4", "4-", "+-4", "0x10", "1e3", "\u0661",
                     Value::List{1}},
         {3}},
        {"object element by its text", Value::List{Value::FromObject(1, "9")}, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(Utils::ObjectToListInt(c.value), ElementsAreArray(c.expected));
    }
}

TEST(Utils, ShuffleKeepsAPermutation) {
    // 255 is the largest list the byte walk draws for; past it another draw is used.
    for (int size : {0, 1, 2, 10, 255, 256, 300}) {
        SCOPED_TRACE(size);
        std::vector<int> original(static_cast<size_t>(size));
        // The values are all different, so a lost or doubled element can't go unnoticed.
        std::iota(original.begin(), original.end(), 0);
        auto list = original;
        Utils::Shuffle(list);
        EXPECT_THAT(list, UnorderedElementsAreArray(original));
        // With no or one element there is a single order, so the list must come back as it was.
        if (size <= 1) {
            EXPECT_EQ(list, original);
        }
    }
    std::vector<std::string> words{"Na", "Cl", "H", "O"};
    Utils::Shuffle(words);
    EXPECT_THAT(words, UnorderedElementsAreArray({"Na", "Cl", "H", "O"}));
}

TEST(Utils, ShuffleReachesEveryOrderOfThree) {
    // Each order has probability 1/6; missing one in 600 draws is below 1e-45.
    std::set<std::vector<char>> seen;
    // The list starts in the same order each time, so all six orders must come from a single
    // shuffle. One that always moved every element would reach only two of them.
    for (int i = 0; i < 600; ++i) {
        std::vector<char> list{'a', 'b', 'c'};
        Utils::Shuffle(list);
        seen.insert(list);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(Utils, UnixTimestampIsMillisecondsNow) {
    using namespace std::chrono;
    // The two readings enclose the call. Both bounds are inclusive, as all three may fall in the
    // same millisecond. The wall clock must not be set back meanwhile.
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t stamp = Utils::GetUnixTimestamp();
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_GT(stamp, int64_t{1'600'000'000'000}); // milliseconds, not seconds
}

TEST(Utils, DestroyAllChildrenKeepsTheParent) {
    engine::Engine e;
    auto* parent = e.CreateObject("Parent");
    // A Ref turns false once its object is gone, so it can be asked after the destruction, where a
    // raw pointer could not.
    engine::Ref<engine::SceneObject> parentRef(parent);
    std::vector<engine::Ref<engine::SceneObject>> children;
    for (const char* name : {"A", "B", "C"}) children.emplace_back(e.CreateObject(name, &parent->transform));
    // Stands outside the parent and shows that only its children are removed.
    engine::Ref<engine::SceneObject> bystander(e.CreateObject("Bystander"));

    Utils::DestroyAllChildren(parent->transform);
    // The checks wait for one step, so they don't depend on the children vanishing within the call
    // itself.
    e.Step(1.0 / 60);

    for (const auto& child : children) EXPECT_FALSE(child);
    EXPECT_TRUE(parentRef);
    EXPECT_EQ(parent->transform.ChildCount(), 0u);
    EXPECT_TRUE(bystander);
}

// Adds nothing to Component; it only gives the routine below something to run on.
class RoutineHost : public engine::Component {};

TEST(Utils, WaitEndsAfterItsGameTime) {
    engine::Engine e;
    auto* host = e.CreateObject("Host")->AddComponent<RoutineHost>();
    auto handle = host->StartRoutine(Utils::Wait(1.0f));
    // Three steps make 0.75 s, short of the second, and two more make 1.25 s, past it. The state
    // at exactly 1.0 s is not checked, so the wait may end on that step or the next. Quarters are
    // exact in binary, so no rounding error builds up.
    for (int i = 0; i < 3; ++i) e.Step(0.25);
    EXPECT_TRUE(handle.IsRunning());
    for (int i = 0; i < 2; ++i) e.Step(0.25);
    EXPECT_FALSE(handle.IsRunning());
}

} // namespace
} // namespace core
