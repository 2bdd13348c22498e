/*
 * Writes doubles as the shortest text that reads back as the same value, and parses text strictly,
 * with no leftover characters. ShortestText and ParseDouble use to_chars and from_chars where the
 * library has them for floating point; otherwise the Portable functions do the work through printf
 * and strtod, and add the checks that make them follow the same rules.
 */
#include "engine/Numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// libc++ before 15 has no floating-point to_chars and from_chars.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define MOLARION_FLOAT_CHARCONV 1
#endif

namespace engine {

namespace detail {

std::string PortableShortestText(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // signbit sees the sign of negative zero, which value < 0 would miss, so -0.0 gives "-0".
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0";
    // The fewest significant digits that read back as the value; printf
    // rounds correctly, so the first precision that does gives the closest.
    char buffer[40];
    // 17 significant digits are enough for any double, so the buffer reads back exactly even when
    // only the last pass succeeds.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(value));
        if (std::strtod(buffer, nullptr) == std::fabs(value)) break;
    }
    // buffer: d[.ddd]e±XX
    std::string text(buffer);
    const size_t e = text.find('e');
    // Precision 1 prints no decimal point, as in "1e+05", so e is 1 and there is no fraction to
    // copy.
    std::string digits = text.substr(0, 1) + (e > 1 ? text.substr(2, e - 2) : "");
    const int exponent = std::atoi(text.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());

    std::string fixed;
    if (exponent >= n - 1) {
        // A whole number is written out exactly, as the standard library does.
        char whole[320]; // DBL_MAX has 309 digits
        // Padding the digits with zeros would be wrong for large values: 2^60 has the shortest
        // digits 1152921504606847 but must print as 1152921504606846976.
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                digits.substr(static_cast<size_t>(exponent + 1));
    } else {
        // For 0.05 the digits are "5" and the exponent -2, so one zero goes between the point and
        // the 5.
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    scientific +=
        std::string("e") + (exponent < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    // The shorter form wins and a tie goes to fixed: 100000 becomes "1e+05", while 0.001 stays, as
    // "1e-03" is just as long.
    return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}

std::optional<double> PortableParseDouble(std::string_view text) {
    // from_chars takes no white space, no plus sign and no hexadecimal.
    if (text.empty() || text.front() == '+' || text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))
        return std::nullopt;
    const size_t unsigned_at = text.front() == '-' ? 1 : 0;
    if (text.size() > unsigned_at + 1 && text[unsigned_at] == '0' &&
        (text[unsigned_at + 1] == 'x' || text[unsigned_at + 1] == 'X'))
        return std::nullopt;
    const std::string copy(text); // strtod wants the terminating NUL
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12px" and a lone "-" are refused
    // here.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // ERANGE may also be set for tiny subnormal results, which are kept. Only overflow, as in
    // "1e999", and underflow to zero are refused; a written "inf" sets no error and passes.
    if (errno == ERANGE && (std::isinf(value) || value == 0)) return std::nullopt;
    return value;
}

} // namespace detail

std::string ShortestText(double value) {
#ifdef MOLARION_FLOAT_CHARCONV
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc{}) return std::string(buffer, end);
#endif
    return detail::PortableShortestText(value);
}

std::optional<double> ParseDouble(std::string_view text) {
#ifdef MOLARION_FLOAT_CHARCONV
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also succeeds on a mere prefix, hence the check that it reached the end.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
#else
    return detail::PortableParseDouble(text);
#endif
}

} // namespace engine
