#include "lab/ElementListController.h"

#include "core/Datas.h"
#include "core/OpenedSubstances.h"
#include "core/SubstanceNames.h"
#include "core/UnicodeText.h"
#include "core/Utils.h"
#include "engine/Random.h"
#include "engine/Strings.h"
#include "lab/ContainerController.h"
#include "lab/Effects.h"
#include "lab/ElementAvatar.h"
#include "ui/IToggleBehaviour.h"
#include "ui/LanguageElement.h"

#include <algorithm>
#include <unordered_set>

namespace lab {

namespace {
// Unicode lower case (root locale): the typing aid upper-cases every letter,
// so "ĐẶC" must find "H2SO4 đặc".
std::string Lower(const std::string& s) { return core::unicode::ToLower(s); }
std::string WithoutSpaces(std::string s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == '\t'; });
    return s;
}
} // namespace

void ElementListController::Awake() {
    elements.clear();
    auto* datas = core::Datas::Instance();
    auto* game = core::OpenedSubstances();
    if (datas) {
        for (auto& substance : datas->allElements)
            for (auto& detail : datas->allElementState) {
                if (detail->ElementID != substance->ID) continue;
                auto entry = core::Element::Copy(*substance);
                auto state = datas->GetState(detail->StateID);
                entry->CurrentState = state ? std::make_shared<core::ElementStates>(*state) : nullptr;
                entry->IsOpened = game && game->IsOpened(substance->ID);
                elements.push_back(entry);
            }
    }
    // Free substances first, and within each group the opened ones first.
    std::stable_sort(elements.begin(), elements.end(), [](const core::ElementPtr& a, const core::ElementPtr& b) {
        auto rank = [](const core::Element& e) { return (e.IsFree ? 0 : 2) + (e.IsOpened ? 0 : 1); };
        return rank(*a) < rank(*b);
    });
    if (auto* scroll = scrollRect.Get())
        scroll->onValueChanged.Subscribe(this, [this](engine::Vec2 position) { OnScroll(position); });
    if (auto* items = itemContainer.Get()) core::Utils::DestroyAllChildren(items->transform);
    cards_.clear();
    shown_.clear();
    lastMade_ = 0;
    CreateBatch(0);
}

void ElementListController::OnScroll(engine::Vec2 position) {
    // y falls towards 0 at the bottom. Awake made the first batch, so the first load here starts
    // at entry 50. During a search the shown matches are complete, and a batch would mix other
    // cards in.
    if (position.y < 0.1f && !searching) {
        ++countLoad;
        CreateBatch(static_cast<size_t>(countLoad) * kBatch);
    }
}

void ElementListController::Search(const std::string&) {
    auto* field = searchText.Get();
    if (!field) return;
    const std::string& text = field->GetText();
    // The typing aid rewrites each keystroke ("n" becomes "N", "2" a
    // subscript), which raises the change again with the same query: the
    // cards and the note shown stand.
    if (!text.empty() && searching && Lower(core::Utils::StripTags(text)) == lastQuery) return;
    SetNote(nullptr, nullptr);
    if (text.empty()) {
        searching = false;
        countLoad = 0;
        HideCards();
        CreateBatch(0);
        return;
    }
    searching = true;
    HideCards();
    const std::string query = Lower(core::Utils::StripTags(text));
    lastQuery = query;
    bool found = false;
    for (size_t i = 0; i < elements.size(); ++i)
        if (LowerSymbol(i).find(query) != std::string::npos) {
            CreateCard(i);
            found = true;
        }
    OrderCards();
    if (found) return;
    // No formula has it: the names in either language, accents ignored, so
    // that "copper" and "dong" find the copper compounds.
    // Spaces are left out on both sides: the typing aid drops a typed space.
    const std::string name = WithoutSpaces(core::FoldForSearch(core::Utils::StripTags(text)));
    if (!name.empty())
        for (size_t i = 0; i < elements.size(); ++i)
            if (FoldedNames(i).find(name) != std::string::npos) {
                CreateCard(i);
                found = true;
            }
    OrderCards();
    if (found) SetNote(kByNameKey, kByName);
    else SetNote(kNoMatchKey, kNoMatch);
}

void ElementListController::HideCards() {
    for (size_t i : shown_)
        if (auto* c = i < cards_.size() ? cards_[i].Get() : nullptr) c->SetActive(false);
    shown_.clear();
}

ElementListController::Symbol& ElementListController::SymbolOf(size_t i) {
    if (symbols_.size() != elements.size()) symbols_.assign(elements.size(), {});
    Symbol& s = symbols_[i];
    // Read again for another entry or a new language, and then only when
    // the formula changed.
    if (s.of == elements[i].get() && s.version == symbolsVersion_) return s;
    s.of = elements[i].get();
    s.version = symbolsVersion_;
    if (s.symbol != elements[i]->Symbol) {
        s.symbol = elements[i]->Symbol;
        s.lower = Lower(s.symbol);
        s.written.clear();
    }
    return s;
}

const std::string& ElementListController::WrittenSymbol(size_t i) {
    Symbol& s = SymbolOf(i);
    if (s.written.empty()) s.written = core::Utils::GetElementSymbol(s.symbol);
    return s.written;
}

void ElementListController::SetNote(const char* key, const char* english) {
    auto* t = searchNote.Get();
    if (!t) return;
    if (key) {
        ui::Localise(*t, key, english);
    } else {
        if (auto* element = t->Owner().GetComponent<ui::LanguageElement>()) element->key.clear();
        t->text.clear();
    }
    t->Owner().SetActive(key != nullptr);
}

void ElementListController::OnLanguageChanged(const ui::LanguageController& language) {
    for (auto& entry : elements)
        if (entry) entry->Symbol = language.TranslateSymbol(entry->Symbol);
    ++symbolsVersion_;
}

const std::string& ElementListController::FoldedNames(size_t i) {
    // The cache is reset when its size no longer fits the entries; an entry is folded only when a
    // name search first reaches it.
    if (foldedNames_.size() != elements.size()) {
        foldedNames_.assign(elements.size(), std::string());
        folded_.assign(elements.size(), false);
    }
    if (!folded_[i]) {
        const auto& e = *elements[i];
        // The line break keeps a query from matching the end of one name joined to the start of
        // the other.
        foldedNames_[i] =
            WithoutSpaces(core::FoldForSearch(e.EnglishName)) + "\n" + WithoutSpaces(core::FoldForSearch(e.VietnameseName));
        folded_[i] = true;
    }
    return foldedNames_[i];
}

void ElementListController::ProcessSearchInput(const std::string& input) {
    auto* field = searchText.Get();
    if (!field) return;
    const std::string trimmed(engine::Trim(input));
    if (!trimmed.empty()) {
        const size_t at = engine::ui::Utf8LastStart(trimmed);
        const std::string last = trimmed.substr(at);
        const std::string head = trimmed.substr(0, at);
        if (core::Utils::IsLetterOrNumber(last)) {
            if (last.size() == 1 && last[0] >= '0' && last[0] <= '9') {
                field->SetText(head + "<sub>" + last + "</sub>");
            } else if (core::Utils::IsLetter(last)) {
                std::string upper;
                core::unicode::AppendUtf8(upper, core::unicode::ToUpper(core::unicode::DecodeAt(last, 0).code));
                field->SetText(head + upper);
            }
        }
    }
    field->MoveTextEnd();
    field->ForceLabelUpdate();
}

void ElementListController::CreateBatch(size_t start) {
    if (start >= elements.size()) return;
    for (size_t i = start; i < start + kBatch && i < elements.size(); ++i) CreateCard(i);
    OrderCards();
}

// The cards stay in the order of the entries, shown or hidden: those made
// before the last one made are put in their places at once, after the search.
void ElementListController::OrderCards() {
    if (!outOfOrder_) return;
    outOfOrder_ = false;
    auto* items = itemContainer.Get();
    if (!items) return;
    const auto& children = items->transform.Children();
    std::vector<engine::Transform*> order;
    order.reserve(children.size());
    for (auto& ref : cards_)
        if (auto* c = ref.Get(); c && c->transform.Parent() == &items->transform) order.push_back(&c->transform);
    if (order.size() < children.size()) { // anything else the grid holds stays after the cards
        const std::unordered_set<engine::Transform*> cards(order.begin(), order.end());
        for (auto* t : children)
            if (!cards.contains(t)) order.push_back(t);
    }
    items->transform.ReorderChildren(order);
}

// The card of entry i is made once and kept: a search that finds it again
// shows it, one that does not hides it. Shown again, it is filled in anew,
// as a new card would be, but for the copy of its substance it still holds.
void ElementListController::CreateCard(size_t i) {
    auto* items = itemContainer.Get();
    if (cards_.size() != elements.size()) cards_.resize(elements.size());
    engine::SceneObject* card = cards_[i].Get();
    if (card && (card->IsDestroying() || (items && card->transform.Parent() != &items->transform))) card = nullptr;
    ElementAvatar* avatar = nullptr;
    if (card) {
        card->SetActive(true);
        avatar = card->GetComponent<ElementAvatar>();
    } else {
        card = avatarTemplate.Instantiate(items ? &items->transform : nullptr);
        if (!card) return;
        avatar = card->GetComponent<ElementAvatar>();
        if (!avatar) {
            engine::Destroy(card); // a template without a card makes none
            return;
        }
        cards_[i] = engine::Ref<engine::SceneObject>(card);
        // Made after one further down the list, it joins the grid at its end
        // and is put in its place once the search is done.
        if (i < lastMade_) outOfOrder_ = true;
        lastMade_ = std::max(lastMade_, i + 1);
        avatar->OnClick.Subscribe(this, [this, i] { Press(i); });
    }
    if (!avatar) return;
    shown_.push_back(i);
    const auto& entry = elements[i];
    avatar->SetName(WrittenSymbol(i));
    // Its own copy of the entry; one shown again keeps the copy it has while
    // that still reads as the entry does (the language moves both alike).
    const auto& held = avatar->element;
    const bool current = held && held->ID == entry->ID && held->Symbol == entry->Symbol && held->CurrentState &&
                         entry->CurrentState && held->CurrentState->ID == entry->CurrentState->ID;
    avatar->SetElement(current ? held : core::Element::Copy(*entry));
    // The card shows its own state: a solution's colour, not its solid's.
    core::ElementState_DetailPtr detail;
    for (auto& d : entry->AvaiableStateDetails)
        if (d && entry->CurrentState && d->StateID == entry->CurrentState->ID) {
            detail = d;
            break;
        }
    if (!detail && !entry->AvaiableStateDetails.empty()) detail = entry->AvaiableStateDetails.front();
    if (detail)
        avatar->SetColor(detail->Color);
    else
        avatar->SetColor({engine::Random::Value(), engine::Random::Value(), engine::Random::Value(), 0.5f});
}

void ElementListController::Press(size_t i) {
    if (i >= elements.size()) return;
    // The panel closes before the checks below, so it closes even when one of them ends the press
    // with nothing added.
    if (auto* panel = Owner().GetComponent<ui::IToggleBehaviour>()) panel->Close();
    const auto& entry = elements[i];
    auto* datas = core::Datas::Instance();
    if (!datas || !entry->CurrentState) return;
    core::ElementState_DetailPtr detail;
    for (auto& d : datas->allElementState)
        if (d->ElementID == entry->ID && d->StateID == entry->CurrentState->ID) {
            detail = d;
            break;
        }
    if (!detail) return;
    auto* vessel = mainContainer.Get();
    const int state = entry->CurrentState->ID;
    if (state == core::Utils::State_Solid) {
        engine::SceneObject* heap = powderPourEffect.Instantiate(vessel ? &vessel->GetTransform() : nullptr);
        if (heap) {
            // The random offset of up to 0.4 along x and z spreads repeated heaps instead of
            // stacking them on one spot.
            heap->transform.SetPosition(
                {engine::Random::Range(-0.4f, 0.4f), 1.4f, engine::Random::Range(-0.4f, 0.4f)});
            if (auto* powder = heap->GetComponent<PowderController>()) {
                powder->elementID = entry->ID;
                powder->SetColor(detail->Color);
            }
            if (vessel) vessel->AddSolid(heap);
        }
    } else if (state != core::Utils::State_Air) {
        StartRoutine(Pour(detail->Color));
    }
    // The contents are handed over at once, without waiting for the stream or the rise.
    if (vessel) vessel->AddElements(core::Element::Copy(*entry));
}

engine::Routine ElementListController::Pour(engine::Color color) {
    auto* stream = liquidPouring.Get();
    if (stream) {
        if (auto* pouring = stream->Owner().GetComponent<Effect_LiquidPouring>()) pouring->SetColor(color);
        stream->Play();
    }
    const uint64_t emptied = mainContainer.Get() ? mainContainer.Get()->EmptiedCount() : 0;
    co_await engine::WaitSeconds{0.8f};
    if (auto* vessel = mainContainer.Get(); vessel && vessel->EmptiedCount() != emptied) {
        // Emptied while it poured: the liquid went with the rest, and so
        // does the stream.
        if (auto* s = liquidPouring.Get()) s->Stop();
        co_return;
    }
    if (auto* vessel = mainContainer.Get(); vessel && !vessel->HasLiquid()) {
        // The first liquid comes in its own colour: the vessel still has the
        // colour it was emptied with (white), which the reaction engine only
        // replaces once the run that follows has shown its result.
        vessel->SetLiquidColor(color);
        vessel->SetLiquidFill(0);
        vessel->ShowLiquid();
        vessel->LiquidRising(core::Utils::LiquidUpperBound, 3, nullptr);
    } else if (vessel) {
        // More liquid raises the level; a rise still running counts as done.
        auto* liquid = vessel->liquidCtrl.Get();
        const float level = std::max(liquid ? liquid->GetFill() : 0.0f, core::Utils::LiquidUpperBound);
        if (level < kFullFill) vessel->LiquidRising(std::min(kFullFill, level + kPourRise), 3, nullptr);
    }
    co_await engine::WaitSeconds{1.2f};
    if (auto* s = liquidPouring.Get()) s->Stop();
}

} // namespace lab
