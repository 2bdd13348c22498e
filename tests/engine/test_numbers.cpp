// Numbers as text: the portable stand-ins write and read exactly what
// std::to_chars and std::from_chars do, on a table of awkward values and on
// a large spread of random doubles.
#include "engine/Numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The text is cut at the end pointer because to_chars writes no terminating null. A double's
// shortest text takes at most 24 characters, so the 64 here always hold it.
std::string StandardText(double v) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    EXPECT_EQ(ec, std::errc{});
    return std::string(buffer, end);
}

// from_chars reports success once it has read a number at the front, whatever follows it, so the
// end pointer is checked too. "12abc" reads 12, stops at the a and gives nothing. "1e400" is
// refused through ec, being out of range.
std::optional<double> StandardParse(const std::string& text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

} // namespace

// The rows sit where plain and scientific notation change over: the shorter one wins, and a tie
// goes to plain. 1e15 is written "1e+15" rather than as 16 digits, and 0.000123 stays plain
// because "1.23e-04" is just as long. 123456789012345680000.0 takes 21 digits plain against 22
// characters scientific, and the plain form spells out the exact stored integer.
TEST(Numbers, ShortestTextOfATable) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {100, "100"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {1e22, "1e+22"},
        {1e-7, "1e-07"},
        {123456789, "123456789"},
        {0.000123, "0.000123"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1e21, "1e+21"},
        {1e15, "1e+15"},
        {123456789012345680000.0, "123456789012345683968"},
        {0.3, "0.3"},
        {2.0 / 3, "0.6666666666666666"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::ShortestText(c.value), c.text);
        EXPECT_EQ(engine::detail::PortableShortestText(c.value), c.text);
    }
}

TEST(Numbers, ThePortableTextIsTheStandardOneForRandomDoubles) {
    // A fixed seed makes a mismatch come back on the next run.
    std::mt19937_64 random(20270102);
    std::uniform_real_distribution<double> small(-1000, 1000);
    std::vector<double> values;
    for (int i = 0; i < 30000; ++i) {
        values.push_back(std::bit_cast<double>(random())); // any bit pattern: every exponent
        values.push_back(small(random));
        values.push_back(std::round(small(random) * 100) / 100); // money and temperatures
    }
    int differ = 0;
    for (double v : values) {
        if (std::isnan(v)) continue;
        const std::string standard = StandardText(v);
        const std::string portable = engine::detail::PortableShortestText(v);
        // The count goes up only on a mismatch, since && skips the increment otherwise. The first
        // ten are printed, and the rest still count towards the total.
        if (standard != portable && ++differ <= 10) ADD_FAILURE() << standard << " written as " << portable;
    }
    EXPECT_EQ(differ, 0);
}

TEST(Numbers, ParseTakesTheWholeTextOrNothing) {
    const char* texts[] = {
        "1.5",      "-2e3", "0",   "-0",   ".5",  "5.",    "1e",     "",       " 1",  "1 ",    "+1",
        "0x10",     "-0x1", "inf", "-inf", "nan", "1e400", "-1e400", "1e-400", "abc", "12abc", "3.14159265358979323846",
        "4.9e-324", "1,5",  "--1", "1e+5", "1E5"};
    for (const char* t : texts) {
        const auto standard = StandardParse(t);
        const auto portable = engine::detail::PortableParseDouble(t);
        // This must stop the test on a mismatch, because the lines below dereference both results
        // once the standard one has a value.
        ASSERT_EQ(standard.has_value(), portable.has_value()) << "'" << t << "'";
        // A NaN is unequal even to itself, so for "nan" only the fact that both parsers accept it
        // is compared.
        if (standard && !std::isnan(*standard)) {
            EXPECT_EQ(*standard, *portable) << t;
        }
        EXPECT_EQ(engine::ParseDouble(t).has_value(), standard.has_value()) << t;
    }
    // What a text written reads back as the same value.
    for (double v : {0.1, -2.5e-300, 1e22, 123.456})
        EXPECT_EQ(engine::detail::PortableParseDouble(engine::ShortestText(v)), v);
}
