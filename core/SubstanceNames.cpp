/*
 * Picks the wording a player sees for substances, states and reaction phenomena in one of two
 * languages, and folds text for searching. Names fall back on the other language when one is
 * missing, while state words are fixed here. SeenLine is the one function that needs the loaded
 * data tables, and gives an empty line without them.
 */
#include "core/SubstanceNames.h"

#include "core/Datas.h"
#include "core/UnicodeText.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/SettingsStore.h"

#include <memory>

namespace core {

NameLanguage CurrentNameLanguage() { return InVietnamese() ? NameLanguage::Vietnamese : NameLanguage::English; }

// The result refers into the given substance, so it must not outlive that record or a change to
// its names.
const std::string& SubstanceName(const Element& e, NameLanguage language) {
    const std::string& wanted = language == NameLanguage::Vietnamese ? e.VietnameseName : e.EnglishName;
    if (!wanted.empty()) return wanted;
    return language == NameLanguage::Vietnamese ? e.EnglishName : e.VietnameseName;
}

std::string StateWord(const Element& card, NameLanguage language) {
    const bool vi = language == NameLanguage::Vietnamese;
    const int state = card.CurrentState ? card.CurrentState->ID : 0;
    switch (state) {
    case Utils::State_Solid: return vi ? "rắn" : "solid";
    case Utils::State_Liquid: {
        // The first available state decides the word: solid or gas there makes a liquid card a
        // "solution". An empty list or a null first entry counts as liquid and gives "liquid".
        const int first = card.AvaiableStates.empty() || !card.AvaiableStates.front()
                              ? Utils::State_Liquid
                              : card.AvaiableStates.front()->ID;
        if (first == Utils::State_Solid || first == Utils::State_Air) return vi ? "dung dịch" : "solution";
        return vi ? "lỏng" : "liquid";
    }
    case Utils::State_Air: return vi ? "khí" : "gas";
    case Utils::State_Wax: return vi ? "sáp" : "wax";
    case Utils::State_Glue: return vi ? "keo" : "glue";
    default: return {};
    }
}

std::string SeenLine(const Reaction& reaction, NameLanguage language) {
    auto* datas = Datas::Instance();
    if (!datas) return {};
    std::string line;
    for (auto& row : reaction.Phenomena) {
        if (!row) continue;
        for (auto& type : datas->allPhenomenonTypes) {
            if (!type || type->ID != row->PhenomenonID) continue;
            std::string text = language == NameLanguage::English && !type->EnglishName.empty() ? type->EnglishName
                                                                                                 : type->Name;
            // The break leaves only the loop over types, so an empty text, or one already
            // contained in the line, just moves on to the next row.
            if (text.empty() || line.find(text) != std::string::npos) break;
            if (!line.empty()) {
                line += "; ";
                // Only the line's first word keeps its capital.
                if (language == NameLanguage::English && text[0] >= 'A' && text[0] <= 'Z')
                    text[0] = static_cast<char>(text[0] - 'A' + 'a');
            }
            line += text;
            break;
        }
    }
    return line;
}

std::string FoldForSearch(std::string_view text) {
    // "Đồng" loses its marks to become "Đong", then folds to "đong". Folding before the
    // replacement below means only the small đ has to be looked for, and its two bytes become one
    // "d".
    std::string folded = unicode::FoldCase(unicode::StripNonspacingMarks(text));
    // đ has no mark to take off: it is d for the search all the same.
    for (size_t at = folded.find("\u0111"); at != std::string::npos; at = folded.find("\u0111", at + 1))
        folded.replace(at, 2, "d");
    return folded;
}

} // namespace core
