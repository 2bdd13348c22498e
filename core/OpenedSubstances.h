#pragma once
// The substances the player has opened through quiz rewards, as the
// substance menu reads them. The account layer keeps the list
// (account::GameManager); the menu reads it without knowing who keeps it.
#include <cstdint>
#include <functional>

namespace core {

class IOpenedSubstances {
public:
    virtual ~IOpenedSubstances() = default;
    virtual bool IsOpened(int32_t elementID) const = 0;
};

// Where the list is found: set once by the game. The source may create its
// keeper on first use and may give none; with no source there is no list.
void SetOpenedSubstancesSource(std::function<IOpenedSubstances*()> source);
IOpenedSubstances* OpenedSubstances();

} // namespace core
