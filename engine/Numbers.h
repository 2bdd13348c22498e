#pragma once
// Numbers as text and back, the way std::to_chars and std::from_chars write
// and read them, also where the standard library lacks their floating-point
// forms (the browser build's libc++): there portable code stands in.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The shortest decimal text that reads back as the same double, fixed or
// scientific, whichever is shorter (fixed on a tie): "100", "0.1", "1e+22".
std::string ShortestText(double value);
// The whole text as a decimal number ("1.5", "-2e3", "inf"); none when
// anything is left over, it is out of range, or it starts with white space
// or a plus sign.
std::optional<double> ParseDouble(std::string_view text);

namespace detail {
// The stand-ins, built on printf and strtod in the "C" locale; always built
// so the tests can hold them to the standard library's answers.
std::string PortableShortestText(double value);
std::optional<double> PortableParseDouble(std::string_view text);
} // namespace detail

} // namespace engine
