#pragma once
// "AdsScene": the house ads on their own: the ad offer of the daily
// allowance, a control for an interstitial, and the ad panel over them. The
// quiz places the same pieces in its scene; this one lets them be seen and
// scripted without it.
namespace scenes {

inline constexpr const char* kAdsScene = "AdsScene";
inline constexpr const char* kAdOfferName = "Watch an ad";
inline constexpr const char* kInterstitialButtonName = "Show interstitial";

void RegisterAdsScene();

} // namespace scenes
