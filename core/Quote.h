#pragma once
// One quote of the quote file.
#include <cstdint>
#include <memory>
#include <string>

namespace core {

class Quote {
public:
    int32_t ID = 0;
    std::string Category;
    std::string Author;
    std::string Content;
};
using QuotePtr = std::shared_ptr<Quote>;

} // namespace core
