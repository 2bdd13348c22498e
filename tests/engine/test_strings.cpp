/*
 * Runs engine::Trim over a table of inputs: leading and trailing ASCII white space goes, inner
 * spaces and multi-byte text stay, and an all-blank input comes back as an empty string.
 */
#include "engine/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Strings, TrimTakesAsciiWhiteSpaceOffBothEndsOnly) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases{
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  HCl conc\r\n", "HCl conc"},
        {"\tclick Open menu", "click Open menu"},
        {"a  b", "a  b"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"}, // a no-break space is not ASCII white space
        {"Nước ", "Nước"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(engine::Trim(c.in)), c.out) << "'" << c.in << "'";
}
