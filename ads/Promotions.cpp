/*
 * Builds one list of house promotions by interleaving two fixed tables with the quotes passed in.
 * Quotes are first filtered into promotions of their own, so a skipped one leaves no gap in the
 * rotation. The order is the same for the same quotes, as nothing is shuffled.
 */
#include "ads/Promotions.h"

#include <algorithm>

namespace ads {

namespace {

using Kind = services::HousePromotion::Kind;

const services::HousePromotion kFacts[] = {
    {Kind::Fact, "Gold does not rust", "Gold hardly reacts with air or water: coins from shipwrecks still shine."},
    {Kind::Fact, "Water expands as it freezes", "Ice is lighter than water, so lakes freeze from the top down."},
    {Kind::Fact, "Copper turns green", "Copper roofs go green as the metal meets air, water and carbon dioxide."},
    {Kind::Fact, "Helium is light", "A balloon of helium rises: the gas is seven times lighter than air."},
};

const services::HousePromotion kExperiments[] = {
    {Kind::Experiment, "Sodium meets water", "Drop sodium into water and watch it fizz out hydrogen."},
    {Kind::Experiment, "A blue precipitate", "Pour sodium hydroxide into copper sulfate: blue copper hydroxide sinks."},
    {Kind::Experiment, "Silver chloride", "Add silver nitrate to table salt dissolved in water: a white solid forms."},
    {Kind::Experiment, "Starch and iodine", "Starch meets iodine and the mixture turns deep blue."},
};

} // namespace

std::vector<services::HousePromotion> HousePromotions(const std::vector<core::QuotePtr>& quotes) {
    std::vector<services::HousePromotion> out;
    std::vector<services::HousePromotion> said;
    // Null quotes and those without text are dropped; one without an author still gets a title.
    for (const auto& q : quotes)
        if (q && !q->Content.empty())
            said.push_back({Kind::Quote, q->Author.empty() ? "A word from the lab" : q->Author, q->Content});
    // The longest list sets the rounds, and shorter ones drop out as they end. Six usable quotes
    // give 6 rounds and 14 promotions, the last two being quotes alone; with none, facts and
    // experiments alternate for 4 rounds.
    const size_t rounds = std::max({std::size(kFacts), std::size(kExperiments), said.size()});
    for (size_t i = 0; i < rounds; ++i) {
        if (i < std::size(kFacts)) out.push_back(kFacts[i]);
        if (i < said.size()) out.push_back(said[i]);
        if (i < std::size(kExperiments)) out.push_back(kExperiments[i]);
    }
    return out;
}

} // namespace ads
