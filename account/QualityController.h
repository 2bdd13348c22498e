#pragma once
// Applies the renderer's quality level chosen on the settings panel; the
// level is kept in the settings store under "Quality".
#include "core/Singleton.h"
#include "engine/Value.h"

namespace account {

class QualityController : public core::Singleton<QualityController> {
public:
    static constexpr const char* kQualityKey = "Quality";
    static constexpr int kDefaultQuality = 2;

    // The stored level, 2 when none is stored.
    void LoadQuality();
    // Sets the level, stores it and flushes the settings store.
    static void SetQuality(int level);

protected:
    void Start() override;

private:
    // Bus message QualityLevel: sets the level (not stored) when the
    // argument reads as an integer.
    void OnQualityLevel(const engine::Value& args);
};

} // namespace account
