/*
 * Turns lists of question numbers into the comma-separated text of the questions column and back.
 */
#include "server/Schema.h"

#include <charconv>

namespace server {

std::string JoinNumbers(const std::vector<int32_t>& numbers) {
    std::string text;
    for (int32_t n : numbers) {
        if (!text.empty()) text += ',';
        text += std::to_string(n);
    }
    return text;
}

std::vector<int32_t> SplitNumbers(const std::string& text) {
    std::vector<int32_t> numbers;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        int32_t n = 0;
        auto [next, ec] = std::from_chars(p, end, n);
        // A part that doesn't begin with a number in range is skipped, not reported: "3,x,17"
        // gives 3 and 17.
        if (ec == std::errc()) numbers.push_back(n);
        p = next;
        while (p < end && *p != ',') ++p;
        if (p < end) ++p;
    }
    return numbers;
}

} // namespace server
