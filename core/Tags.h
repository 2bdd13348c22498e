#pragma once
// Scene tags carried by the lab's scene objects.
#include <string>

namespace core {

class Tags {
public:
    Tags() = delete;

    static inline const std::string Floor = "Floor";
    static inline const std::string BottomContainer = "BottomContainer";
    static inline const std::string ElementContainerTypes = "ElementContainerTypes";
    static inline const std::string ElementMenu = "ElementMenu";
    static inline const std::string ElementMenuContainer = "ElementMenuContainer";
};

} // namespace core
