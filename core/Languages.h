#pragma once
// One localised string of the language table.
#include <string>

namespace core {

class Languages {
public:
    std::string Key;     // the lookup key
    std::string Eng;     // English text
    std::string Vietnam; // Vietnamese text
};

} // namespace core
