/*
 * Builds the ad settings by reading each of the three values under its own key, with the built-in
 * default passed as the fallback.
 */
#include "services/Ads.h"

#include "engine/SettingsStore.h"

namespace services {

AdsSettings AdsSettings::FromStore(const engine::SettingsStore& store) {
    AdsSettings s;
    s.rewardedUnitId = store.GetString(RewardedUnitKey, s.rewardedUnitId);
    s.interstitialUnitId = store.GetString(InterstitialUnitKey, s.interstitialUnitId);
    s.testDeviceId = store.GetString(TestDeviceKey, s.testDeviceId);
    return s;
}

} // namespace services
