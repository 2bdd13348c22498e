/*
 * Checks the table of custom effects: no reaction twice, a name and a positive time in each row,
 * and the lookup and path functions built on the reaction ID.
 */
#include "core/CustomEffects.h"

#include <gtest/gtest.h>

#include <set>

TEST(CustomEffects, OneRowPerReactionEachUnderItsTemplatePath) {
    std::set<int> ids;
    for (const auto& fx : core::CustomEffects()) {
        EXPECT_TRUE(ids.insert(fx.reactionID).second) << "reaction " << fx.reactionID << " twice";
        EXPECT_FALSE(fx.name.empty());
        EXPECT_GT(fx.reactTime, 0.0f);
        EXPECT_TRUE(core::HasCustomEffect(fx.reactionID));
    }
    EXPECT_FALSE(ids.empty());
    EXPECT_FALSE(core::HasCustomEffect(4));
    EXPECT_EQ(core::CustomEffectPath(3), "CustomPhenomenoms/3");
}
