#pragma once
// Physics layers of the lab's scene objects.
#include <string>

namespace core {

class Layers {
public:
    Layers() = delete;

    static inline const std::string ElementContainer = "ElementContainer";
    static inline const std::string Floor = "Floor";
    static inline const std::string Equipment = "Equipment";
};

} // namespace core
