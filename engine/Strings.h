#pragma once
// Small text helpers shared by every layer.
#include <string_view>

namespace engine {

// Without the ASCII white space (space, tab, CR, LF, vertical tab, form feed)
// at either end. Other bytes, UTF-8 included, are kept as they are.
std::string_view Trim(std::string_view s);

} // namespace engine
