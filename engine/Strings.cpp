/*
 * Trims by narrowing the view from both ends; nothing is copied, so the result points into the
 * caller's text.
 */
#include "engine/Strings.h"

namespace engine {

namespace {
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
} // namespace

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace engine
