#pragma once
// The persistent app-flow component: holds the player's progress lists and
// turns a tap on a 3D object into that object's click.
#include "core/OpenedSubstances.h"
#include "core/Singleton.h"

#include <cstdint>
#include <vector>

namespace account {

class GameManager : public core::Singleton<GameManager>, public core::IOpenedSubstances {
public:
    // Element IDs of the substances opened through quiz rewards, each once.
    std::vector<int32_t> opened;
    // Numbers of the passed questions, in the order passed; repeats allowed.
    std::vector<int32_t> passes;

    // How far a tap reaches into the 3D view.
    static constexpr float kTapDistance = 1000;

    bool IsOpened(int32_t elementID) const override;
    // Makes this the source of core::OpenedSubstances (the instance, created
    // on first use as Instance does).
    static void ProvideOpenedSubstances();

protected:
    // Survives scene loads; unlike the base, it leaves duplicates alone.
    void Awake() override;
    void Update() override;

private:
    void HandleTap();
};

} // namespace account
