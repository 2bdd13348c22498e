#pragma once
// The house ads' promotions: chemistry facts, experiments to try in the lab,
// and the game's quotes, taken in turn.
#include "core/Quote.h"
#include "services/HouseAds.h"

#include <vector>

namespace ads {

// In turn a fact, a quote and an experiment, for as long as any is left.
std::vector<services::HousePromotion> HousePromotions(const std::vector<core::QuotePtr>& quotes);

} // namespace ads
