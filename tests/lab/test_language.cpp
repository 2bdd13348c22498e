// English and Vietnamese: the labels, the symbol words in the shared records,
// on the cards, in the search, the contents and the equations; the keys;
// the lab scene's every label.
#include "support/LabScene.h"
#include "chemistry/ReactEquationText.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/Templates.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "lab/ElementAvatar.h"
#include "scenes/LabBench.h"
#include "scenes/LabGuidance.h"
#include "scenes/LabScene.h"
#include "support/ChemFixture.h"
#include "ui/Controls.h"
#include "ui/LanguageController.h"
#include "ui/LanguageElement.h"
#include "ui/UIOpenClose_Alpha.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using chemtest::ChemFixture;

namespace {

// Checks that a change of language reaches the labels, the shared substance records, the cards,
// the search, the contents and the equations, and that it can be undone. Language works on a small
// database with labels made by hand, LangBench adds the lab bench to it, and LangScene loads the
// whole lab on the shipped tables. A switch comes from ChangeLanguage, a key or the language
// button, and the tests then read the texts back. Tables have to be filled before Start installs
// them, and the engine is made after that.
constexpr int S = 1, L = 2;

// The bench tests press cards by position, 0 for H2SO4 conc and 1 for P red, so further substances
// belong after these.
void Database(ChemFixture& f) {
    f.SymbolWords();
    f.Language("greet", "Hello", "Xin chào");
    f.Substance(1, "H2SO4 conc", {L});
    f.Substance(2, "P red", {S});
    f.Substance(3, "P white", {S});
    f.Substance(4, "S red pure", {S}); // two words
    f.Substance(5, "NaCl", {S});
    f.Substance(6, "SO2", {3});
    // Both inputs carry a symbol word, so the equation this reaction writes has to change with the
    // language.
    f.Reaction(1, {{2, S}, {1, L}}, {{5, S}, {6, 3}});
}

// Reads the shared record itself, so it shows whether the switch changed the data and not just a
// text on the screen.
std::string SymbolOf(int id) { return ChemFixture::Shared(id)->Symbol; }

struct Language : ::testing::Test {
    ChemFixture f;
    std::unique_ptr<engine::Engine> e;
    std::unique_ptr<engine::HeadlessRunner> run;
    // Kept out of SetUp so that a test can still alter the tables, as the NoLanguages tests do;
    // rows have to be in place before Install. The runner is made last because it works on the
    // engine.
    void Start() {
        f.Install();
        e = std::make_unique<engine::Engine>();
        run = std::make_unique<engine::HeadlessRunner>(*e, 1.0 / 60);
    }
    void SetUp() override { Database(f); }
    // Needs Start to have run, since e is null before it. The English text is what the label keeps
    // when the table lacks the key. Without a parent the label stands on its own, outside any
    // panel.
    engine::ui::Text* Label(const char* key, const char* english, engine::Transform* parent = nullptr) {
        auto* t = e->CreateObject(std::string("label ") + key, parent)->AddComponent<engine::ui::Text>();
        ui::Localise(*t, key, english);
        return t;
    }
};

} // namespace

TEST_F(Language, StartsInEnglishSwitchesLabelsAndSymbolsBothWays) {
    Start();
    auto* language = ui::LanguageController::Instance();
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->currentLang, "en-US") << "a first start is in English";
    auto* panel = e->CreateObject("panel");
    auto* hidden = Label("greet", "Hello", &panel->transform);
    // Switched off only after its label is made, so the label exists but is inactive when the
    // language changes.
    panel->SetActive(false);
    auto* shown = Label("greet", "Hello");
    auto* unknown = Label("no_such_key", "Stays");

    language->ChangeLanguage("vi-VN");
    EXPECT_EQ(shown->text, "Xin chào");
    EXPECT_EQ(hidden->text, "Xin chào") << "a label on an inactive panel is switched as well";
    EXPECT_EQ(unknown->text, "Stays") << "a key the table lacks keeps its text";
    EXPECT_EQ(core::CurrentLanguage(), "vi-VN");
    EXPECT_EQ(SymbolOf(1), "H2SO4 đặc");
    EXPECT_EQ(SymbolOf(2), "P đỏ");
    EXPECT_EQ(SymbolOf(3), "P trắng");
    EXPECT_EQ(SymbolOf(4), "S đỏ tinh khiết") << "both words of a symbol are translated";
    EXPECT_EQ(SymbolOf(5), "NaCl");
    // The records already hold Vietnamese words here, so this is a second switch over translated
    // text.
    language->ChangeLanguage("vi-VN");
    EXPECT_EQ(SymbolOf(4), "S đỏ tinh khiết") << "switching to the same language again changes nothing";

    language->ChangeLanguage("en-US");
    EXPECT_EQ(shown->text, "Hello");
    EXPECT_EQ(hidden->text, "Hello");
    for (auto [id, symbol] : std::vector<std::pair<int, const char*>>{
             {1, "H2SO4 conc"}, {2, "P red"}, {3, "P white"}, {4, "S red pure"}, {5, "NaCl"}})
        EXPECT_EQ(SymbolOf(id), symbol);
}

TEST_F(Language, AnotherCodeIsRecordedAndChangesNothing) {
    Start();
    auto* language = ui::LanguageController::Instance();
    auto* label = Label("greet", "Hello");
    language->ChangeLanguage("vi-VN");
    // From here the recorded choice and the screen differ: currentLang says fr-FR while labels and
    // records keep the Vietnamese of the switch before.
    language->ChangeLanguage("fr-FR");
    EXPECT_EQ(language->currentLang, "fr-FR");
    EXPECT_EQ(label->text, "Xin chào");
    EXPECT_EQ(SymbolOf(2), "P đỏ");
    EXPECT_EQ(ui::LocalText("greet", "Hello"), "Hello") << "text the game writes falls back to English";
}

TEST_F(Language, WithoutATableNothingChangesAndWithoutASymbolWordOnlyTheLabels) {
    // Drops the rows that SetUp added, so it has to come before Start.
    f.NoLanguages();
    Start();
    auto* language = ui::LanguageController::Instance();
    auto* label = Label("greet", "Hello");
    language->ChangeLanguage("vi-VN");
    // With a table, a first start reads en-US here; without one the field stays empty even after a
    // choice.
    EXPECT_EQ(language->currentLang, "") << "no table: nothing, not even the choice";
    EXPECT_EQ(label->text, "Hello");
    EXPECT_EQ(SymbolOf(1), "H2SO4 conc");
}

TEST_F(Language, AMissingSymbolWordSkipsTheSymbolsButNotTheLabels) {
    // Empties the table, then gives back one symbol word and one label. The word for "conc" is
    // there, yet H2SO4 conc stays English below: with other symbol words missing, the records are
    // left alone as a whole.
    f.NoLanguages();
    f.Language("hd", "conc", "đặc");
    f.Language("greet", "Hello", "Xin chào");
    Start();
    auto* label = Label("greet", "Hello");
    ui::LanguageController::Instance()->ChangeLanguage("vi-VN");
    EXPECT_EQ(label->text, "Xin chào");
    EXPECT_EQ(SymbolOf(1), "H2SO4 conc");
}

TEST_F(Language, SpaceIsVietnameseEIsEnglishBothInOneFrameEndInEnglish) {
    Start();
    auto* language = ui::LanguageController::Instance();
    run->Frame();
    e->PressKey("space");
    run->Frame();
    EXPECT_EQ(language->currentLang, "vi-VN");
    e->PressKey("e");
    run->Frame();
    EXPECT_EQ(language->currentLang, "en-US");
    // Both keys are pressed before the frame runs, so a single frame has to deal with the two of
    // them.
    e->PressKey("space");
    e->PressKey("e");
    run->Frame();
    EXPECT_EQ(language->currentLang, "en-US");
}

TEST_F(Language, SpaceOnAFocusedButtonPressesItAndLeavesTheLanguage) {
    Start();
    auto* language = ui::LanguageController::Instance();
    auto* canvas = e->CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    // The focus lives on the canvas, and it decides whether the space below goes to the button or
    // to the language.
    auto* keys = canvas->AddComponent<engine::ui::KeyboardFocus>();
    auto* button = ui::TextButton(*e, &canvas->transform, "Press me", "greet", "Hello");
    int presses = 0;
    button->onClick.Subscribe(button, [&presses] { ++presses; });
    run->Frame();
    keys->SetFocus(&button->Owner());
    e->PressKey("space");
    run->Frame();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(language->currentLang, "en-US");
    // With the focus gone, the same key no longer reaches the button, so the count stays at 1 and
    // the language changes instead.
    keys->SetFocus(nullptr);
    e->PressKey("space");
    run->Frame();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(language->currentLang, "vi-VN");
}

namespace {
// A card whose switch fails, and one that counts its switches.
struct Failing : engine::Component, ui::ILanguageListener {
    void OnLanguageChanged(const ui::LanguageController&) override { throw std::runtime_error("broken card"); }
};
struct Counting : engine::Component, ui::ILanguageListener {
    int calls = 0;
    void OnLanguageChanged(const ui::LanguageController&) override { ++calls; }
};
} // namespace

TEST_F(Language, AFailingCardIsLoggedAndTheOthersStillSwitch) {
    Start();
    auto* language = ui::LanguageController::Instance();
    engine::LogCapture log;
    e->CreateObject("broken")->AddComponent<Failing>();
    auto* counting = e->CreateObject("fine")->AddComponent<Counting>();
    // The exception raised inside this call must not come out of it. It ends in the error log, and
    // the other card and the records are still switched.
    language->ChangeLanguage("vi-VN");
    EXPECT_EQ(counting->calls, 1);
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Error, "broken card"));
    EXPECT_EQ(SymbolOf(2), "P đỏ");
    // Counting stays at 1, so listeners are told only of a language the lab can show, though the
    // code itself is recorded.
    language->ChangeLanguage("fr-FR");
    EXPECT_EQ(counting->calls, 1) << "another code touches no card";
}

TEST_F(Language, TemplateInstancesMadeAfterASwitchAreBornInIt) {
    Start();
    engine::Templates::Register("Test/Greeting", [](engine::Engine& eng, engine::Transform* parent) {
        auto* obj = eng.CreateObject("greeting", parent);
        // The builder passes English text even after the switch; Localise looks up the key in the
        // current language as the object is made.
        ui::Localise(*obj->AddComponent<engine::ui::Text>(), "greet", "Hello");
        return obj;
    });
    ui::LanguageController::Instance()->ChangeLanguage("vi-VN");
    auto* made = engine::Templates::Instantiate("Test/Greeting");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponent<engine::ui::Text>()->text, "Xin chào");
    // Register takes no engine, so the entry is removed by hand rather than left for later tests.
    engine::Templates::Unregister("Test/Greeting");
}

TEST_F(Language, ALabelChangesKeyAndATableTextBreaksLines) {
    // The table holds a break as two characters, a backslash and an n, and the label must show CR
    // LF: "Một\\nHai" in this source comes out as "Một\r\nHai".
    f.Language("two_lines", "One\\nTwo", "Một\\nHai");
    Start();
    auto* language = ui::LanguageController::Instance();
    auto* label = Label("greet", "Hello");
    // The label already has a key. This replaces it and must not add a second element, or two keys
    // would compete for one text.
    ui::Localise(*label, "two_lines", "One\r\nTwo");
    EXPECT_EQ(label->text, "One\r\nTwo");
    language->ChangeLanguage("vi-VN");
    EXPECT_EQ(label->text, "Một\r\nHai");
    ui::Localise(*label, "greet", "Hello");
    EXPECT_EQ(label->text, "Xin chào") << "the new key in the current language";
    EXPECT_EQ(label->Owner().GetComponents<ui::LanguageElement>().size(), 1u) << "one element, reused";
}

// ------------------------------------------------------------------ the bench

namespace {

struct LangBench : Language {
    scenes::LabBench bench;
    ui::LanguageController* language = nullptr;
    // The base SetUp only fills the tables, so Start has to follow it before the controller or the
    // bench is asked for.
    void SetUp() override {
        Language::SetUp();
        Start();
        core::Mediator::Instance();
        language = ui::LanguageController::Instance();
        bench = scenes::BuildLabBench(*e);
        run->Frame();
    }
    // Gives the name on each card in use, in the order of the grid. Cards marked for destruction
    // may still be among the children, so they are skipped along with inactive ones; otherwise
    // cards of an earlier search could be listed with the new ones. The name is read after
    // MakeContents, because a card not yet shown may have no label to read.
    std::vector<std::string> CardLabels() const {
        std::vector<std::string> out;
        for (auto* c : bench.cards->transform.Children())
            if (!c->Owner().IsDestroying() && c->Owner().ActiveSelf()) {
                auto* card = c->Owner().GetComponent<lab::ElementAvatar>();
                card->MakeContents(); // as when it first shows
                out.push_back(card->elementName->text);
            }
        return out;
    }
    void Type(const std::string& text) {
        // Typing adds to what the field holds, so it is emptied first. The frame afterwards lets
        // the menu bring its cards up to date.
        bench.search->SetText("");
        engine::ui::UiDriver(*e).Type(scenes::kSearchFieldName, text);
        run->Frame();
    }
    // Writes each equation on the panel as one line, inputs before outputs. With none there the
    // result is "", which is how a test knows that no reaction has been shown.
    std::string Equations() const {
        std::string out;
        for (auto* child : bench.equations->GetTransform().Children())
            if (!child->Owner().IsDestroying())
                if (auto* eq = child->Owner().GetComponent<chemistry::ReactEquationText>())
                    out += eq->inputsText->text + " = " + eq->outputText->text + "\n";
        return out;
    }
};

// Matches the whole label, tags included: "P red" is not found by "red", and H2SO4 has to be given
// with its sub tags.
bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TEST_F(LangBench, CardsTheirSearchTheContentsAndTheEquationsFollowTheLanguage) {
    EXPECT_TRUE(Has(CardLabels(), "H<sub>2</sub>SO<sub>4</sub> conc"));
    // An experiment first, so that contents and an equation are shown.
    bench.menu->Press(1); // P red (free first, then table order: all equal)
    bench.menu->Press(0); // H2SO4 conc
    run->RunFor(4);
    // Guards the checks below: with no equation on the panel, the later search for a leftover
    // "conc" would pass without testing anything.
    ASSERT_NE(Equations(), "");
    EXPECT_NE(Equations().find("conc"), std::string::npos) << Equations();

    // The cards and the equation were made in English, so the switch has to reach texts that
    // already exist.
    language->ChangeLanguage("vi-VN");
    run->Frame();
    auto cards = CardLabels();
    EXPECT_TRUE(Has(cards, "H<sub>2</sub>SO<sub>4</sub> đặc")) << "with its subscripts";
    EXPECT_TRUE(Has(cards, "P đỏ"));
    EXPECT_TRUE(Has(cards, "S đỏ tinh khiết"));
    EXPECT_NE(Equations().find("H<sub>2</sub>SO<sub>4</sub> đặc"), std::string::npos) << Equations();
    EXPECT_EQ(Equations().find("conc"), std::string::npos) << Equations();

    // The typing aid makes every letter upper case; the search still finds the word.
    Type("đặc");
    EXPECT_EQ(bench.search->GetText(), "ĐẶC");
    // Compares the whole list, so one extra card from a loose match would fail it.
    EXPECT_EQ(CardLabels(), std::vector<std::string>{"H<sub>2</sub>SO<sub>4</sub> đặc"})
        << "cards made after the switch carry the new words";
    Type("trắng");
    EXPECT_EQ(CardLabels(), std::vector<std::string>{"P trắng"});
    // Brings the full set of cards back. The last search left just P trắng, and the checks after
    // the switch look for other cards.
    Type("");

    language->ChangeLanguage("en-US");
    run->Frame();
    cards = CardLabels();
    EXPECT_TRUE(Has(cards, "H<sub>2</sub>SO<sub>4</sub> conc"));
    EXPECT_TRUE(Has(cards, "P red"));
    EXPECT_FALSE(Has(cards, "P đỏ"));
    EXPECT_NE(Equations().find("conc"), std::string::npos) << Equations();
    Type("conc");
    EXPECT_EQ(CardLabels(), std::vector<std::string>{"H<sub>2</sub>SO<sub>4</sub> conc"});
}

TEST_F(LangBench, TheContentsListTakesTheNewWords) {
    bench.menu->Press(0); // H2SO4 conc
    run->RunFor(2);
    EXPECT_EQ(bench.contents->text, "H<sub>2</sub>SO<sub>4</sub> conc\r\n");
    language->ChangeLanguage("vi-VN");
    // No frame is run after the switch, so the list has to be rewritten within ChangeLanguage
    // itself.
    EXPECT_EQ(bench.contents->text, "H<sub>2</sub>SO<sub>4</sub> đặc\r\n");
    language->ChangeLanguage("en-US");
    EXPECT_EQ(bench.contents->text, "H<sub>2</sub>SO<sub>4</sub> conc\r\n");
}

TEST_F(LangBench, SearchNotesAreLocalised) {
    // Added after SetUp has installed the tables, so the table in use stays without this key.
    f.Language("lab_no_match", "No substance matches", "Không có chất nào phù hợp");
    language->ChangeLanguage("vi-VN");
    Type("zzz");
    auto* note = e->Find(scenes::kSearchNoteName);
    ASSERT_TRUE(note && note->ActiveSelf());
    // The fixture's table lacks the key: English stands in.
    EXPECT_EQ(note->GetComponent<engine::ui::Text>()->text, "No substance matches");
    // The note shows English here but still carries its key, which is what ties a label to the
    // language.
    EXPECT_NE(note->GetComponent<ui::LanguageElement>(), nullptr);
}

// ------------------------------------------------------------- the lab scene

namespace {

// Works on the whole lab scene and the shipped tables instead of the small database, so the words
// expected below are those of the real language table.
struct LangScene : ::testing::Test {
    engine::Engine e;
    engine::HeadlessRunner run{e, 1.0 / 60};
    void SetUp() override {
        engine::Resources::ResolveDataFolder(0, nullptr); // the shipped tables, whatever ran before
        chemtest::LoadLabScene(e, 1280, 720);
        run.Frames(3);
    }

    // Every label the player reads that is not chemistry: not on a card, in
    // the equations, in the contents list or the typed search, not the "?".
    std::vector<engine::ui::Text*> Labels() {
        std::vector<engine::ui::Text*> out;
        // Climbs from the text's own object to the root, so a text counts as under a name when it
        // bears that name itself.
        auto under = [](engine::ui::Text* t, const char* name) {
            for (engine::Transform* p = &t->Owner().transform; p; p = p->Parent())
                if (p->Owner().Name() == name) return true;
            return false;
        };
        auto onCard = [](engine::ui::Text* t) {
            for (engine::Transform* p = &t->Owner().transform; p; p = p->Parent())
                if (p->Owner().GetComponent<lab::ElementAvatar>()) return true;
            return false;
        };
        // The true asks for inactive objects too, so labels on closed panels are checked as well.
        // The loop then drops chemistry, typed text and bare signs, none of which has a
        // translation to follow.
        for (auto* t : e.FindObjectsOfType<engine::ui::Text>(true)) {
            if (t->Owner().IsDestroying() || onCard(t)) continue;
            if (under(t, scenes::kEquationPanelName) || t->Owner().Name() == "Contents") continue;
            if (t->Owner().Name() == scenes::kSearchFieldName || t->text == "?" || t->text == "×" || t->text.empty()) continue;
            // Leaves out a text that has neither a rectangle nor a parent.
            if (!t->GetComponent<engine::ui::RectTransform>() && !t->Owner().transform.Parent()) continue;
            out.push_back(t);
        }
        return out;
    }
};

} // namespace

TEST_F(LangScene, EveryLabelSwitchesToVietnameseAndBack) {
    // The note shows a text the game wrote.
    e.FindObjectOfType<scenes::LabGuidance>()->ShowNote(scenes::kNeedsHeatingKey, scenes::kNeedsHeatingText);
    run.Frame();
    // Keyed by the label object, so each text can be compared with its own earlier one. The
    // pointers hold only until the scene is loaded again; after that Labels is called afresh.
    std::map<engine::ui::Text*, std::string> english;
    for (auto* t : Labels()) {
        EXPECT_NE(t->GetComponent<ui::LanguageElement>(), nullptr) << "'" << t->text << "' has no key";
        english[t] = t->text;
    }
    std::set<std::string> names;
    for (auto& [t, text] : english) names.insert(text);
    // The language button names the language it would switch to, so it reads "Tiếng Việt" in
    // English and "English" in Vietnamese.
    for (const char* expected :
         {"Burner", "Empty", "Tiếng Việt", "Sound on", "+ Add substance", "Formula or name", "Needs heating"})
        EXPECT_TRUE(names.contains(expected)) << expected;

    e.PressKey("space");
    run.Frame();
    // Every label has to differ from its English text, so a translation spelled the same as the
    // English would fail here.
    for (auto& [t, text] : english) EXPECT_NE(t->text, text) << "still English: " << text;
    std::set<std::string> vietnamese;
    for (auto& [t, text] : english) vietnamese.insert(t->text);
    for (const char* expected : {"Đèn cồn", "Đổ bỏ", "English", "Âm thanh: bật", "+ Thêm chất", "Cần đun nóng"})
        EXPECT_TRUE(vietnamese.contains(expected)) << expected;

    // A button whose meaning changes keeps to the language.
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kBurnerButtonName));
    run.Frame();
    EXPECT_EQ(e.Find(scenes::kBurnerButtonName)->GetComponentInChildren<engine::ui::Text>()->text, "Đèn đang cháy");

    // The lab opened again keeps the language: its labels and cards are born in it.
    e.LoadScene(scenes::kLabScene);
    run.Frames(2);
    EXPECT_EQ(e.Find(scenes::kBurnerButtonName)->GetComponentInChildren<engine::ui::Text>()->text, "Đèn cồn");
    auto* search = e.Find(scenes::kSearchFieldName)->GetComponent<engine::ui::TextField>();
    // Narrows the menu to the concentrated substances, so that a card with a translated word is
    // among those made.
    search->SetText("ĐẶC");
    run.Frame();
    bool cardInVietnamese = false;
    for (auto* card : e.FindObjectsOfType<lab::ElementAvatar>()) {
        // Called on each card before its name is read, because the label may not have been made
        // for a card not yet shown.
        card->MakeContents();
        cardInVietnamese |= !card->Owner().IsDestroying() && card->elementName->text == "HCl đặc";
    }
    EXPECT_TRUE(cardInVietnamese);
    search->SetText("");
    // Lit again before the switch back, so the button is translated in its second meaning: it has
    // to read "Burner on", not "Burner".
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kBurnerButtonName));
    run.Frame();
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(ui::kLanguageButtonName));
    run.Frame();
    EXPECT_EQ(e.Find(scenes::kBurnerButtonName)->GetComponentInChildren<engine::ui::Text>()->text, "Burner on");
    // Put out again, because the list below expects the unlit "Burner".
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kBurnerButtonName));
    run.Frame();
    for (auto* t : Labels()) EXPECT_NE(t->GetComponent<ui::LanguageElement>(), nullptr) << t->text;
    std::set<std::string> back;
    for (auto* t : Labels()) back.insert(t->text);
    // "Needs heating" is not expected this time: the note was shown in the first scene and not
    // again after the reload.
    for (const char* expected : {"Burner", "Empty", "Tiếng Việt", "Sound on", "+ Add substance", "Formula or name"})
        EXPECT_TRUE(back.contains(expected)) << expected;
}

TEST_F(LangScene, ELeavesTheMenuClosedAndTheSoundButtonMutesAndIsRemembered) {
    // Goes to Vietnamese first, so that E has a language to change.
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(ui::kLanguageButtonName));
    run.Frame();
    EXPECT_EQ(core::CurrentLanguage(), "vi-VN");
    // Other letters open the menu when typed, as the keyboard tests show; E is taken by the
    // language and must not.
    e.PressKey("e");
    run.Frames(2);
    EXPECT_EQ(core::CurrentLanguage(), "en-US");
    EXPECT_FALSE(e.Find("Substance menu")->GetComponent<ui::UIOpenClose_Alpha>()->show) << "E opens no menu";

    EXPECT_FALSE(engine::AudioMaster::Muted());
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(ui::kSoundButtonName));
    run.Frame();
    EXPECT_TRUE(engine::AudioMaster::Muted());
    // The default passed is the opposite of the value expected, 1 here and 0 at the end of the
    // test, so a setting that was not stored cannot pass for a stored one.
    EXPECT_EQ(e.Settings().GetInt(ui::kSoundSettingKey, 1), 0);
    EXPECT_EQ(e.Find(ui::kSoundButtonName)->GetComponentInChildren<engine::ui::Text>()->text, "Sound off");
    // The lab opened again reads the choice back.
    e.LoadScene(scenes::kLabScene);
    run.Frames(2);
    EXPECT_TRUE(engine::AudioMaster::Muted());
    EXPECT_EQ(e.Find(ui::kSoundButtonName)->GetComponentInChildren<engine::ui::Text>()->text, "Sound off");
    // Besides testing the way back, this leaves the sound on. Muted is asked without an engine, so
    // the state could reach past this test.
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(ui::kSoundButtonName));
    run.Frame();
    EXPECT_FALSE(engine::AudioMaster::Muted());
    EXPECT_EQ(e.Settings().GetInt(ui::kSoundSettingKey, 0), 1);
}
