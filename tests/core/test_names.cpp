// Names for the player: the language setting, names with their fallback, the
// state a card shows, and the folding that makes a search ignore accents.
#include "core/SubstanceNames.h"
#include "engine/Engine.h"
#include "engine/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

// The states get IDs but empty names, so the words tested below can only come from the IDs. The
// current state is its own record, not one from the list, so comparing pointers would find no
// match.
core::Element Substance(std::vector<int> states, int current) {
    core::Element e;
    for (int s : states) e.AvaiableStates.push_back(std::make_shared<core::ElementStates>(s, ""));
    e.CurrentState = std::make_shared<core::ElementStates>(current, "");
    return e;
}

} // namespace

// Unicode gives đ no decomposition into d plus a mark, so dropping combining marks would not be
// enough; it needs its own mapping.
TEST(Names, FoldingIgnoresCaseAndAccentsAndReadsDBarAsD) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Đồng(II) sunfat", "dong(ii) sunfat"},
        {"COPPER", "copper"},
        {"Nước", "nuoc"},
        {"đặc", "dac"},
        {"Hiđro clorua", "hidro clorua"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(core::FoldForSearch(c.in), c.out) << c.in;
}

TEST(Names, TheChosenLanguagePicksTheNameAndAMissingNameFallsBack) {
    core::Element e;
    e.EnglishName = "Copper";
    e.VietnameseName = "Đồng";
    // This must run before the first Engine is built, to cover a call with no settings to read.
    EXPECT_EQ(core::CurrentNameLanguage(), core::NameLanguage::English) << "no engine: English";
    {
        engine::Engine engine;
        EXPECT_EQ(core::CurrentNameLanguage(), core::NameLanguage::English) << "nothing chosen: English";
        core::SetCurrentLanguage(core::kVietnameseCode);
        EXPECT_EQ(core::CurrentNameLanguage(), core::NameLanguage::Vietnamese);
        EXPECT_EQ(core::SubstanceName(e, core::CurrentNameLanguage()), "Đồng");
        core::SetCurrentLanguage(core::kEnglishCode);
        EXPECT_EQ(core::SubstanceName(e, core::CurrentNameLanguage()), "Copper");
        // The first engine ends with Vietnamese chosen, so the next block would notice a choice
        // that outlived its run.
        core::SetCurrentLanguage(core::kVietnameseCode);
    }
    {
        engine::Engine next;
        EXPECT_EQ(core::CurrentNameLanguage(), core::NameLanguage::English) << "a new run starts in English";
    }
    e.VietnameseName.clear();
    EXPECT_EQ(core::SubstanceName(e, core::NameLanguage::Vietnamese), "Copper") << "the other language's name";
    e.EnglishName.clear();
    EXPECT_EQ(core::SubstanceName(e, core::NameLanguage::English), "");
}

// State 2 has two readings. In these rows it is "liquid" when it comes first in the substance's
// list, as in {2, 3}, and "solution" when it follows 1 or 3.
TEST(Names, AStateAsAPlayerSaysIt) {
    struct Case {
        std::vector<int> states;
        int current;
        const char* english;
        const char* vietnamese;
    } cases[] = {
        {{1, 2}, 1, "solid", "rắn"},
        {{1, 2}, 2, "solution", "dung dịch"}, // a solid's liquid card: CuSO4 in water
        {{3, 2}, 2, "solution", "dung dịch"}, // a gas's liquid card
        {{2, 3}, 2, "liquid", "lỏng"},        // water
        {{2, 3}, 3, "gas", "khí"},
        {{4}, 4, "wax", "sáp"},
        {{5}, 5, "glue", "keo"},
    };
    for (auto& c : cases) {
        auto e = Substance(c.states, c.current);
        EXPECT_EQ(core::StateWord(e, core::NameLanguage::English), c.english);
        EXPECT_EQ(core::StateWord(e, core::NameLanguage::Vietnamese), c.vietnamese);
    }
    // A substance without a current state gives empty text, so callers need not check for null
    // first.
    core::Element none;
    EXPECT_EQ(core::StateWord(none, core::NameLanguage::English), "");
}
