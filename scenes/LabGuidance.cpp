/*
 * Shows the player the first-run hint and short notes by the vessel, and puts the vessel's state
 * into words for speech. AddLabGuidance builds the widgets on a bench that must already stand,
 * since it uses the bench's reactor, contents and equations without a null test, and subscribes
 * the component to the reactor's events. Those events set the note and collect the reactions
 * playing; Update then polls each frame to retire the hint, the note and that collection. Every
 * widget and bench part is held through a Ref and tested before use.
 */
#include "scenes/LabGuidance.h"

#include "core/SpokenText.h"
#include "engine/Engine.h"
#include "engine/SettingsStore.h"
#include "engine/ui/Widgets.h"
#include "ui/LanguageElement.h"
#include "ui/Pictures.h"
#include "ui/Speech.h"

namespace scenes {

namespace {

// Sets only size and colour; the caller gives the words, through Localise or directly.
engine::ui::Text* AddText(engine::SceneObject* obj, float size, engine::Color colour) {
    return obj->AddComponent<engine::ui::Text>([&](engine::ui::Text& t) {
        t.fontSize = size;
        t.color = colour;
    });
}

} // namespace

void LabGuidance::Start() {
    // Any stored value but 1 counts as not done, so the hint opens.
    done_ = Owner().GetEngine().Settings().GetInt(kHintDoneKey) == 1;
    if (auto* h = hint.Get()) h->SetActive(!done_);
    if (auto* n = note.Get()) n->Owner().SetActive(false);
}

void LabGuidance::Update() {
    // The lab's layout places the hint and the note (LabLayout).
    if (!done_)
        if (auto* r = reactor.Get(); r && !r->doneReactions.empty()) {
            // The first reaction: the player has found the way.
            done_ = true;
            // Written once: done_ is set just above, so later frames skip this block, and the next
            // Start reads the 1 and keeps the hint closed.
            Owner().GetEngine().Settings().SetInt(kHintDoneKey, 1);
            if (auto* h = hint.Get()) h->SetActive(false);
        }
    if (auto* n = note.Get(); n && n->Owner().ActiveSelf()) {
        // What the note asked for has been done: the burner or the lamp lit.
        auto* r = reactor.Get();
        // noteKey_ is a std::string, so these compare the text of the keys. A "No reaction" note
        // matches neither and goes only when its time is up.
        const bool answered = r && ((noteKey_ == kNeedsHeatingKey && r->UsesTemperature()) ||
                                    (noteKey_ == kNeedsLightKey && r->UsesLight()));
        if (answered || Owner().GetEngine().Time() >= noteUntil_) n->Owner().SetActive(false);
    }
    // The reactions gathered last as long as the reactor runs; without this, a later run would be
    // described with the phenomena of an earlier one.
    if (auto* r = reactor.Get(); r && !r->Running()) playing_.clear();
    if (Owner().GetEngine().GetKeyDown(kDescribeVesselKey)) ui::Speaker::Say(DescribeVessel());
}

// Null and repeated reactions are dropped here, which is why DescribeVessel can dereference each
// entry of playing_ unchecked.
void LabGuidance::OnPhenomena(const std::vector<core::ReactionPtr>& reactions) {
    for (auto& r : reactions)
        if (r && !core::Contains(playing_, r)) playing_.push_back(r);
}

std::string LabGuidance::DescribeVessel() const {
    const auto language = core::CurrentNameLanguage();
    std::string said;
    auto* v = vessel.Get();
    if (!v || v->elements.empty()) {
        said = core::TableText("speech_vessel_empty", "The vessel is empty", language);
    } else {
        std::string list;
        for (auto& e : v->elements)
            if (e) list += (list.empty() ? "" : "; ") + core::SpokenCard(*e, language);
        said = core::TableText("speech_vessel_holds", "In the vessel: {name}", language, list);
    }
    said += ". ";
    auto* r = reactor.Get();
    std::string seen;
    for (auto& reaction : playing_) {
        const std::string line = core::SeenLine(*reaction, language);
        // A line already in the text is not added again, so two reactions that look the same are
        // described once.
        if (!line.empty() && seen.find(line) == std::string::npos) seen += (seen.empty() ? "" : "; ") + line;
    }
    // Running decides, not the list: a run with no line to tell is "Reacting", and lines left in
    // playing_ before Update clears them are not spoken once the reactor stops.
    if (r && r->Running())
        said += core::TableText("speech_happening", "Happening now: {name}", language,
                                seen.empty() ? core::TableText("speech_reacting", "Reacting", language) : seen);
    else
        said += core::TableText("speech_nothing_happening", "Nothing is happening", language);
    if (r && r->UsesTemperature()) said += ". " + core::TableText("speech_burner_lit", "The burner is lit", language);
    if (r && r->UsesLight()) said += ". " + core::TableText("speech_lamp_lit", "The lamp is on", language);
    return said;
}

// Leaves done_ alone: a hint reopened before the first reaction still closes with it, and one
// reopened afterwards stays until toggled again.
void LabGuidance::ToggleHint() {
    if (auto* h = hint.Get()) h->SetActive(!h->ActiveSelf());
}

void LabGuidance::ShowNote(const char* key, const char* english) {
    auto* n = note.Get();
    if (!n) return;
    // The same note again while it shows (two runs finding nothing) is said once.
    const bool again = n->Owner().ActiveSelf() && noteKey_ == key;
    ui::Localise(*n, key, english);
    // Must come after the test for a repeat above, which needs the key of the note shown before;
    // the same holds for SetActive.
    noteKey_ = key;
    n->Owner().SetActive(true);
    if (!again) ui::Speaker::Say(n->text);
    // A repeat is silent but still restarts the time: shown at 10 and again at 12 with noteSeconds
    // 3, the note stays until 15.
    noteUntil_ = Owner().GetEngine().Time() + noteSeconds;
}

void LabGuidance::OnNoReaction(bool needsHeat) {
    // Heat comes first and skips the count below, so even a single substance can bring up "Needs
    // heating".
    if (needsHeat) {
        ShowNote(kNeedsHeatingKey, kNeedsHeatingText);
        return;
    }
    auto* v = vessel.Get();
    // A substance still on its way in brings a run of its own: the run of
    // the one before it found nothing on its own, which says nothing yet.
    if (v && v->elements.size() >= 2 && v->PendingAdds() == 0) ShowNote(kNoReactionKey, kNoReactionText);
}

engine::SceneObject* AddLabGuidance(engine::Engine& e, LabBench& bench, engine::Transform* area) {
    // The menu button says what it does.
    if (auto* opener = e.Find(kMenuButtonName)) {
        if (auto* face = opener->GetComponent<ui::GlassButtonPicture>()) face->menuBars = false;
        if (auto* image = opener->GetComponent<engine::ui::Image>()) image->color = {0.2f, 0.45f, 0.85f, 1};
        ui::Localise(*AddText(Widget(e, "label", &opener->transform, {0, 0}, {1, 1}), 26, engine::Color::White()),
                     kAddSubstanceKey, kAddSubstanceText);
    }

    auto* hint = Widget(e, kHintName, area, {0.02f, 0.62f}, {0.35f, 0.83f});
    hint->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {1, 0.97f, 0.85f, 0.95f}; });
    ui::Localise(*AddText(hint, 22, {0.15f, 0.15f, 0.2f, 1}), kHintKey, kHintText);

    // Just above the vessel's rim, its size in canvas units.
    auto* noteObj = Widget(e, kReactionNoteName, area, {0.5f, 0.56f}, {0.5f, 0.56f});
    // Both anchors are the same point, so the offsets alone give the size: 260 by 56 units,
    // centred on it.
    if (auto* rect = noteObj->GetComponent<engine::ui::RectTransform>()) {
        rect->offsetMin = {-130, -28};
        rect->offsetMax = {130, 28};
    }
    noteObj->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.1f, 0.12f, 0.18f, 0.85f}; });
    auto* note = AddText(noteObj, 28, engine::Color::White());

    auto* guidance = area->Owner().AddComponent<LabGuidance>([&](LabGuidance& g) {
        g.hint = hint;
        g.note = note;
        g.reactor = bench.reactor;
        g.vessel = bench.container;
    });
    // The handlers capture this Ref instead of the bare pointer, so each call can find out whether
    // the component is still there.
    engine::Ref<LabGuidance> guide(guidance);
    bench.reactor->OnNoReaction.Subscribe(guidance, [guide](bool needsHeat) {
        if (auto* g = guide.Get()) g->OnNoReaction(needsHeat);
    });
    bench.reactor->OnPhenomena.Subscribe(guidance, [guide](const std::vector<core::ReactionPtr>& reactions) {
        if (auto* g = guide.Get()) g->OnPhenomena(reactions);
    });
    bench.reactor->OnNeedsLight.Subscribe(guidance, [guide] {
        if (auto* g = guide.Get()) g->ShowNote(kNeedsLightKey, kNeedsLightText);
    });

    auto* help = Widget(e, kHelpButtonName, area, {0, 1}, {0, 1});
    if (auto* rect = help->GetComponent<engine::ui::RectTransform>()) {
        // 88 units square, between the menu button, which LabScene.cpp pins up to 270, and the
        // Menu button, which starts at 386.
        rect->offsetMin = {284, -110};
        rect->offsetMax = {372, -22};
    }
    help->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.2f, 0.45f, 0.85f, 1}; });
    help->AddComponent<ui::GlassButtonPicture>();
    // The same mark in either language.
    AddText(Widget(e, "label", &help->transform, {0, 0}, {1, 1}), 34, engine::Color::White())->text.assign(1, '?');
    help->AddComponent<engine::ui::Button>()->onClick.Subscribe(guidance, [guide] {
        if (auto* g = guide.Get()) g->ToggleHint();
    });

    // A tap on the contents list shows the names beside the formulas.
    engine::Ref<lab::ContainerController> vessel(bench.container);
    bench.contents->Owner().AddComponent<engine::ui::Button>()->onClick.Subscribe(bench.container, [vessel] {
        if (auto* v = vessel.Get()) {
            v->showNames = !v->showNames;
            v->UpdateText();
        }
    });

    // The equations scroll when they are more than the panel holds; a tap
    // shows the names of their substances.
    auto* panel = Widget(e, kEquationPanelName, area, {0, 0}, {1, 1});
    auto& equations = bench.equations->Owner();
    // LabLayout::ShowsEquations reaches the equations through this content pointer and looks for
    // active children there, so the list must stay the view's content.
    panel->AddComponent<engine::ui::ScrollView>([&](engine::ui::ScrollView& v) { v.content = &equations; });
    equations.transform.SetParent(&panel->transform);
    equations.AddComponent<engine::ui::RectTransform>();
    engine::Ref<chemistry::CurrentReactionUI> list(bench.equations);
    // LabLayout::Apply makes this button interactable only while the panel shows equations.
    panel->AddComponent<engine::ui::Button>()->onClick.Subscribe(bench.equations, [list] {
        if (auto* l = list.Get()) l->SetShowNames(!l->ShowNames());
    });
    return panel;
}

} // namespace scenes
