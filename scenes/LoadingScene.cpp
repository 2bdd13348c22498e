/*
 * Builds the front end's scene: sign-in, registration, waiting, mode choice and settings screens
 * under one canvas, with a message box over them. Build makes the canvas first, because the
 * buttons need its LoadingUI, then the panels, and finally hands the panels and presenters to
 * FrontLayout and LoadingUI before asking for the waiting screen. Clicks go through handlers to
 * the account presenters or to LoadingUI, which is asked for the next screen. Small components
 * here place the panels, give the keyboard focus and keep the settings labels in step with the
 * engine's quality and accessibility state.
 */
#include "scenes/LoadingScene.h"

#include "account/Classroom.h"
#include "account/GameManager.h"
#include "account/LoadingUI.h"
#include "account/QualityController.h"
#include "core/Mediator.h"
#include "engine/Accessibility.h"
#include "engine/Engine.h"
#include "engine/Quality.h"
#include "engine/Screen.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "ui/Controls.h"
#include "ui/FrontEndPictures.h"
#include "ui/LanguageController.h"
#include "ui/LanguageElement.h"
#include "ui/NotificationPermissionPanel.h"
#include "ui/Pictures.h"
#include "ui/SafeArea.h"
#include "ui/Speech.h"
#include "ui/WidgetBuilder.h"

#include <string>
#include <tuple>

namespace scenes {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;
using engine::ui::TextField;

constexpr Color kPanelColour{0.1f, 0.13f, 0.21f, 0.9f};
constexpr Color kButtonColour{0.2f, 0.45f, 0.85f, 1};
// For second-rank actions such as going back, signing out or stepping a setting, so that the main
// button of a panel stands out.
constexpr Color kQuietButtonColour{0.3f, 0.36f, 0.48f, 1};
// Also the colour of the button that joins a class, so a change here reaches beyond the guest's
// controls.
constexpr Color kGuestButtonColour{0.2f, 0.62f, 0.45f, 1};
constexpr Color kTitleColour{0.95f, 0.97f, 1, 1};
constexpr Color kNoteColour{0.72f, 0.8f, 0.92f, 1};

// The game's widget builders, in the argument order this scene reads best in.
SceneObject* Widget(const char* name, engine::Transform* parent, Vec2 anchorMin, Vec2 anchorMax) {
    return ui::Widget(engine::Engine::Current(), name, parent, anchorMin, anchorMax);
}

Text* Label(engine::Transform* parent, const char* name, const std::string& text, Vec2 anchorMin, Vec2 anchorMax,
            float size, Color colour) {
    return ui::Label(engine::Engine::Current(), name, parent, anchorMin, anchorMax, text, size, colour);
}

// Leaving out the colour gives the main action's blue.
Button* GlassButton(engine::Transform* parent, const char* name, const char* label, Vec2 anchorMin, Vec2 anchorMax,
                    Color colour = kButtonColour) {
    return ui::LabelledButton(engine::Engine::Current(), name, parent, anchorMin, anchorMax, label, colour, 26);
}

// The label's text follows the language (a key of the language table).
Text* Key(Text* label, const char* key) {
    // Key and Hint hand back what they were given, so a control can be built, tied to its table
    // key and subscribed to in one expression. The English text passed at creation stays in the
    // code beside the key.
    ui::Localise(*label, key);
    return label;
}
Button* Key(Button* button, const char* key) {
    // The button's object is passed here, not a Text, so callers need not find the label inside
    // it.
    ui::Localise(button->Owner(), key);
    return button;
}
TextField* Hint(TextField* field, const char* key) {
    ui::LocaliseHint(*field, key);
    return field;
}

// One object carries the background, the text and the field. The Text has to be added before the
// TextField, which is given a pointer to it as the place to show what is typed.
TextField* Field(engine::Transform* parent, const char* name, const char* placeholder, bool masked, Vec2 anchorMin,
                 Vec2 anchorMax) {
    auto* obj = Widget(name, parent, anchorMin, anchorMax);
    obj->AddComponent<Image>([](Image& i) { i.color = {0.95f, 0.97f, 1, 1}; });
    auto* label = obj->AddComponent<Text>([](Text& t) {
        t.fontSize = 26;
        t.color = {0.1f, 0.12f, 0.18f, 1};
    });
    return obj->AddComponent<TextField>([&](TextField& f) {
        f.textComponent = label;
        f.masked = masked;
        f.placeholder = placeholder;
        f.searchIcon = false;
    });
}

// Fills its parent at first. FrontLayout later replaces the anchors of the panels it is given, so
// the rows inside a panel are placed as fractions of the panel and not of the screen.
SceneObject* Panel(engine::Transform* parent, const char* name) {
    auto* obj = Widget(name, parent, {0, 0}, {1, 1});
    obj->AddComponent<Image>([](Image& i) { i.color = kPanelColour; });
    obj->AddComponent<ui::GlassPanelPicture>();
    return obj;
}

// The rows of a panel, top down: row i of n between the margins.
Vec2 RowMin(int i, int n, float x0 = 0.08f) { return {x0, 1 - 0.06f - 0.88f * static_cast<float>(i + 1) / static_cast<float>(n) + 0.012f}; }
// The rows share 0.88 of the height between margins of 0.06, and each gives up 0.012 at both
// edges. For row 0 of 5 the top is 1 - 0.06 - 0.012 = 0.928 and the bottom 0.94 - 0.176 + 0.012 =
// 0.776; row 1 starts at 0.752, which leaves a gap of 0.024. The index counts from 0 and must stay
// below n, or the row falls out of the panel.
Vec2 RowMax(int i, int n, float x1 = 0.92f) { return {x1, 1 - 0.06f - 0.88f * static_cast<float>(i) / static_cast<float>(n) - 0.012f}; }

// Where the panels stand: lying, at the right of the title; standing, below it.
class FrontLayout : public engine::Component {
public:
    // Filled by Build once the panels exist, since the layout itself is made before them.
    std::vector<engine::Ref<SceneObject>> panels;
    engine::Ref<SceneObject> messageBox;

protected:
    void Start() override { Apply(); }
    void Update() override {
        // Anchors are fractions, so a resize that keeps the orientation needs no work here; the
        // panels move when the screen turns from lying to standing or back.
        if (Standing() != standing_) Apply();
    }

private:
    static bool Standing() {
        const auto& s = engine::ui::Screen::Current();
        // A square screen counts as lying, because the height must exceed the width.
        return s.height > s.width;
    }
    static void Place(SceneObject* obj, Vec2 a, Vec2 b) {
        auto* rect = obj->GetComponent<RectTransform>();
        rect->anchorMin = a;
        rect->anchorMax = b;
    }
    void Apply() {
        // Stored before placing, so that Update compares later frames with the orientation the
        // panels were really laid out for.
        standing_ = Standing();
        // All panels get the same rectangle: standing, the top 32 % stays free for the title;
        // lying, the left 52 %. Two panels shown together would cover one another.
        for (auto& p : panels)
            if (auto* obj = p.Get()) standing_ ? Place(obj, {0.05f, 0.05f}, {0.95f, 0.68f}) : Place(obj, {0.52f, 0.07f}, {0.95f, 0.93f});
        // The box is centred in both orientations, as 0.08 and 0.92 or 0.28 and 0.72 lie equally
        // far from 0.5.
        if (auto* box = messageBox.Get())
            standing_ ? Place(box, {0.08f, 0.36f}, {0.92f, 0.64f}) : Place(box, {0.28f, 0.3f}, {0.72f, 0.7f});
    }
    bool standing_ = false;
};

// A panel's first control takes the keyboard focus when the panel shows, so
// a player with a keyboard starts typing at once.
class FocusOnShow : public engine::Component {
public:
    engine::Ref<engine::ui::KeyboardFocus> keys;
    engine::Ref<SceneObject> first;

protected:
    // Showing the panel merely notes the wish; Update fulfils it, because a dialog may hold the
    // keys for many frames first.
    void OnEnable() override { pending_ = true; }
    void Update() override {
        if (!pending_) return;
        auto* k = keys.Get();
        auto* f = first.Get();
        // A dialog over the panel (the reminders' question) has the keys:
        // the panel's first control takes the focus once it is answered.
        if (k && k->modal.Get() && k->modal->ActiveInHierarchy()) return;
        // Cleared after the dialog check and before the focus is set: a dialog keeps the wish
        // alive, but once it is gone there is a single attempt per showing. Otherwise later frames
        // would pull the focus away from where the player moved it.
        pending_ = false;
        // A control still in sight keeps the focus (the message box's button).
        if (k && k->Focused() && engine::ui::Focusable(*k->Focused())) return;
        if (k && f && engine::ui::Focusable(*f)) k->SetFocus(f);
    }

private:
    bool pending_ = false;
};

// The quality row of the settings: the stored level applied at start, the
// buttons that step it and the label that shows it.
class QualityRow : public engine::Component, public ui::ILanguageListener {
public:
    engine::Ref<Text> label;

    // Steps from the engine's current level and not from the one last shown, then reads the level
    // back in Show, so the label tells what is in force after the call.
    void Step(int by) {
        account::QualityController::SetQuality(engine::Quality::Level() + by);
        Show();
    }

protected:
    void Start() override {
        // Loading comes before Show so that the label starts with the stored level. Without a
        // controller the engine's current level is shown.
        if (auto* q = account::QualityController::Instance()) q->LoadQuality();
        Show();
    }
    void Update() override {
        // Catches a level changed by something other than these buttons; the label is rewritten on
        // a change and not on every frame.
        if (shown_ != engine::Quality::Level()) Show();
    }
    // The label is put together from two table texts and a number, so it cannot be tied to a
    // single key and is rebuilt here.
    void OnLanguageChanged(const ui::LanguageController&) override { Show(); }

private:
    // No level has this value, so the first comparison in Update counts as a change if nothing was
    // shown before.
    int shown_ = -1;
    void Show() {
        // Indexed by the level, so the order must follow levels 0 to 5. Each word also completes a
        // table key: level 2 looks up "quality_medium", and with the English words the label reads
        // "Quality 2 (medium)".
        static const char* const kNames[] = {"lowest", "low", "medium", "high", "higher", "highest"};
        // Remembered even when there is no label, or Update would call Show again on each frame.
        int level = shown_ = engine::Quality::Level();
        if (auto* t = label.Get())
            t->text = ui::LocalText("settings_quality_level", "Quality") + " " + std::to_string(level) + " (" +
                      ui::LocalText(std::string("quality_") + kNames[level], kNames[level]) + ")";
    }
};

// The way the game is drawn for this player: the text size (100, 125,
// 150 %), the focus ring (thin or bold) and the motion (full or less), each
// a button that steps its choice and says it; kept in the settings store.
class AccessRow : public engine::Component, public ui::ILanguageListener {
public:
    engine::Ref<Text> textSize, ring, motion;

    // The three choices are stored together, so each step changes its own and passes the other two
    // as they stand now.
    void StepTextSize() { Store(engine::Accessibility::NextTextSize(engine::Accessibility::TextSize()), Strong(), Calm()); }
    void ToggleRing() { Store(engine::Accessibility::TextSize(), !Strong(), Calm()); }
    void ToggleMotion() { Store(engine::Accessibility::TextSize(), Strong(), !Calm()); }

protected:
    void Start() override {
        // The stored choices have to be applied before Show, which reads the state of
        // engine::Accessibility and keeps no copy of its own.
        engine::Accessibility::ApplyStored(engine::Engine::Current().Settings());
        Show();
    }
    void OnLanguageChanged(const ui::LanguageController&) override { Show(); }

private:
    static bool Strong() { return engine::Accessibility::StrongFocus(); }
    static bool Calm() { return engine::Accessibility::ReducedMotion(); }
    void Store(int size, bool strong, bool calm) {
        // Show follows the store so that the button at once names the new choice.
        engine::Accessibility::Store(engine::Engine::Current().Settings(), size, strong, calm);
        Show();
    }
    void Show() {
        // These texts name the present state, not what a press will do: "Ring: bold" means the
        // ring is bold now.
        if (auto* t = textSize.Get())
            t->text = ui::LocalText("settings_text_size", "Text") + " " + std::to_string(engine::Accessibility::TextSize()) + " %";
        if (auto* t = ring.Get())
            t->text = Strong() ? ui::LocalText("settings_ring_bold", "Ring: bold") : ui::LocalText("settings_ring_thin", "Ring: thin");
        if (auto* t = motion.Get())
            t->text = Calm() ? ui::LocalText("settings_motion_less", "Motion: less")
                             : ui::LocalText("settings_motion_full", "Motion: full");
    }
};

// A panel's first control takes the focus when the panel shows.
void FocusFirst(engine::ui::KeyboardFocus* keys, SceneObject* panel, SceneObject* first) {
    // Sits on the panel itself, so that its OnEnable runs when the panel is shown.
    panel->AddComponent<FocusOnShow>([&](FocusOnShow& f) {
        f.keys = keys;
        f.first = first;
    });
}

// The canvas over the front end's room, its safe area with the layout of the
// screens, and the flow of the way in on its object.
struct FrontCanvas {
    // Plain pointers, used while the scene is being built. Click handlers outlive that and hold an
    // engine::Ref instead.
    engine::ui::KeyboardFocus* keys = nullptr;
    SceneObject* safe = nullptr;
    FrontLayout* screens = nullptr;
    SceneObject* flow = nullptr;
    account::LoadingUI* loading = nullptr;
};

FrontCanvas BuildCanvas() {
    FrontCanvas c;
    auto* canvas = Widget("Canvas", nullptr, {0, 0}, {1, 1});
    c.keys = canvas->AddComponent<engine::ui::KeyboardFocus>();
    canvas->AddComponent<engine::ui::CanvasScaler>([](engine::ui::CanvasScaler& s) {
        s.referenceResolution = {1280, 720};
        s.matchWidthOrHeight = 0.5f;
    });
    // A child of the canvas and not of the safe area, so the picture reaches the edges of the
    // screen while the controls stay within the safe part.
    Widget("Backdrop", &canvas->transform, {0, 0}, {1, 1})->AddComponent<ui::FrontEndBackdrop>();
    c.safe = Widget("Safe area", &canvas->transform, {0, 0}, {1, 1});
    c.safe->AddComponent<ui::SafeArea>();
    c.screens = c.safe->AddComponent<FrontLayout>();
    // An object apart from the panels, so hiding a panel does not stop what runs here. The
    // quality, class and accessibility components of the settings are added to it for the same
    // reason.
    c.flow = engine::Engine::Current().CreateObject("Front end", &c.safe->transform);
    c.loading = c.flow->AddComponent<account::LoadingUI>();
    return c;
}

// The panel goes to the layout and the presenter to LoadingUI, so Build needs both back.
struct SignIn {
    SceneObject* panel = nullptr;
    account::LoginPresenter* login = nullptr;
};

SignIn BuildSignIn(const FrontCanvas& c) {
    // The handlers capture a Ref and test it on each click, so a click that comes after the
    // component is gone does nothing. The other panels follow the same pattern.
    engine::Ref<account::LoadingUI> ui(c.loading);
    auto* signIn = Panel(&c.safe->transform, kSignInPanel);
    auto* login = signIn->AddComponent<account::LoginPresenter>();
    engine::Ref<account::LoginPresenter> loginRef(login);
    Key(Label(&signIn->transform, "Title", "Sign in", RowMin(0, 7), RowMax(0, 7), 40, kTitleColour), "login_title");
    login->emailText = Hint(Field(&signIn->transform, kEmailField, "E-mail address", false, RowMin(1, 7), RowMax(1, 7)), "front_email");
    login->passwordText = Hint(Field(&signIn->transform, kPasswordField, "Password", true, RowMin(2, 7), RowMax(2, 7)), "login_password_label");
    // Shares row 3 with the register button: this one spans 0.08 to 0.49 and the other 0.51 to
    // 0.92.
    Key(GlassButton(&signIn->transform, kSignInButton, "Sign in", RowMin(3, 7), RowMax(3, 7, 0.49f)), "login_button")
        ->onClick.Subscribe(login, [loginRef] { if (auto* l = loginRef.Get()) l->Login(); });
    Key(GlassButton(&signIn->transform, kOpenRegisterButton, "Register", RowMin(3, 7, 0.51f), RowMax(3, 7), kQuietButtonColour), "register_button")
        ->onClick.Subscribe(c.loading, [ui] { if (auto* u = ui.Get()) u->ShowRegisterUI(); });
    auto* google = Key(GlassButton(&signIn->transform, kGoogleButton, "Sign in with Google", RowMin(4, 7), RowMax(4, 7), Color{0.85f, 0.3f, 0.25f, 1}), "login_google");
    google->onClick.Subscribe(login, [loginRef] { if (auto* l = loginRef.Get()) l->LoginWithGoogle(); });
    auto* guestPlay = Key(GlassButton(&signIn->transform, kGuestButton, "Play without an account", RowMin(5, 7), RowMax(5, 7), kGuestButtonColour), "front_guest");
    guestPlay->onClick.Subscribe(login, [loginRef] { if (auto* l = loginRef.Get()) l->PlayWithoutAccount(); });
    auto* guestNote = Key(Label(&signIn->transform, "Note", "Your progress is kept on this computer.", RowMin(6, 7), RowMax(6, 7), 22, kNoteColour), "front_note");
    // The presenter gets the whole objects of the two other ways in and of the note, not their
    // Button and Text components.
    login->googleButton = &google->Owner();
    login->guestButton = &guestPlay->Owner();
    login->guestNote = &guestNote->Owner();
    // Reads emailText back from the presenter, so it must come after the field has been assigned
    // above.
    FocusFirst(c.keys, signIn, &login->emailText->Owner());
    return {signIn, login};
}

struct Registration {
    SceneObject* panel = nullptr;
    account::RegisterPresenter* registration = nullptr;
};

// Laid out on six rows with the last left empty. It uses the same presenter type as the guest's
// form in the settings, but calls Register where that one calls RegisterGuest.
Registration BuildRegistration(const FrontCanvas& c) {
    engine::Ref<account::LoadingUI> ui(c.loading);
    auto* reg = Panel(&c.safe->transform, kRegisterPanel);
    auto* registration = reg->AddComponent<account::RegisterPresenter>();
    engine::Ref<account::RegisterPresenter> regRef(registration);
    Key(Label(&reg->transform, "Title", "Create an account", RowMin(0, 6), RowMax(0, 6), 40, kTitleColour), "register_title");
    registration->emailText = Hint(Field(&reg->transform, kRegisterEmailField, "E-mail address", false, RowMin(1, 6), RowMax(1, 6)), "front_email");
    registration->passwordText =
        Hint(Field(&reg->transform, kRegisterPasswordField, "Password (6 or more characters)", true, RowMin(2, 6), RowMax(2, 6)), "front_password_rule");
    Key(GlassButton(&reg->transform, kCreateAccountButton, "Create account", RowMin(3, 6), RowMax(3, 6)), "front_create")
        ->onClick.Subscribe(registration, [regRef] { if (auto* r = regRef.Get()) r->Register(); });
    Key(GlassButton(&reg->transform, kBackToSignInButton, "Back", RowMin(4, 6), RowMax(4, 6), kQuietButtonColour), "front_back")
        ->onClick.Subscribe(c.loading, [ui] { if (auto* u = ui.Get()) u->ShowLoginUI(); });
    FocusFirst(c.keys, reg, &registration->emailText->Owner());
    return {reg, registration};
}

// The wait: a bubbling flask over "Loading" and its dots.
struct Progress {
    SceneObject* panel = nullptr;
    SceneObject* flask = nullptr;
    Text* text = nullptr;
};

Progress BuildProgress(const FrontCanvas& c) {
    // A bare container without a background. The layout moves it like a panel, and the flask and
    // text follow as fractions of it: lying, the flask spans 0.52 + 0.43 * 0.3 = 0.649 to 0.52 +
    // 0.43 * 0.7 = 0.821 of the safe area's width.
    auto* progress = Widget("Progress", &c.safe->transform, {0, 0}, {1, 1});
    auto* flask = Widget(kProgressEffect, &progress->transform, {0.3f, 0.4f}, {0.7f, 0.9f});
    flask->AddComponent<ui::LoadingFlaskPicture>();
    // Not tied to a language key here, unlike the panel titles; LoadingUI is handed this text to
    // work with.
    auto* loadingText = Label(&progress->transform, kProgressText, "Loading", {0.1f, 0.2f}, {0.9f, 0.38f}, 40, kTitleColour);
    return {progress, flask, loadingText};
}

// The choice of mode.
SceneObject* BuildSelection(const FrontCanvas& c) {
    engine::Ref<account::LoadingUI> ui(c.loading);
    auto* selection = Panel(&c.safe->transform, kSceneSelectionPanel);
    auto* select = selection->AddComponent<account::SceneSelect>();
    engine::Ref<account::SceneSelect> selectRef(select);
    Key(Label(&selection->transform, "Title", "What shall we do?", RowMin(0, 5), RowMax(0, 5), 40, kTitleColour), "front_choose");
    auto* lab = Key(GlassButton(&selection->transform, kLabButton, "Lab", RowMin(1, 5), RowMax(1, 5)), "menu_lab");
    lab->onClick.Subscribe(select, [selectRef] { if (auto* s = selectRef.Get()) s->LoadExperimentScene(); });
    Key(GlassButton(&selection->transform, kQuizButton, "Quiz", RowMin(2, 5), RowMax(2, 5), Color{0.55f, 0.35f, 0.85f, 1}), "menu_quiz")
        ->onClick.Subscribe(select, [selectRef] { if (auto* s = selectRef.Get()) s->LoadQuizScene(); });
    // Row 3 holds three buttons, at 0.08 to 0.36, 0.38 to 0.64 and 0.66 to 0.92. Widening one
    // means moving its neighbours.
    Key(GlassButton(&selection->transform, kSettingsButton, "Settings", RowMin(3, 5), RowMax(3, 5, 0.36f), kQuietButtonColour), "menu_settings")
        ->onClick.Subscribe(c.loading, [ui] { if (auto* u = ui.Get()) u->ShowSettingsUI(); });
    Key(GlassButton(&selection->transform, kSignOutButton, "Sign out", RowMin(3, 5, 0.38f), RowMax(3, 5, 0.64f), kQuietButtonColour), "front_sign_out")
        ->onClick.Subscribe(select, [selectRef] { if (auto* s = selectRef.Get()) s->ChangeAccount(); });
    // Leaving the game from where a session starts and ends.
    Key(GlassButton(&selection->transform, kQuitButton, "Quit", RowMin(3, 5, 0.66f), RowMax(3, 5), kQuietButtonColour), "front_quit")
        ->onClick.Subscribe(select, [] { engine::Engine::Current().Quit(); });
    // Starts empty; the PlayerLabel component on the panel is given the text to fill.
    selection->AddComponent<account::PlayerLabel>()->label =
        Label(&selection->transform, kPlayerLabel, "", RowMin(4, 5), RowMax(4, 5), 22, kNoteColour);
    FocusFirst(c.keys, selection, &lab->Owner());
    return selection;
}

// The settings' quality row: "-", the level, "+". On the controller's
// object, which is always active: the stored level applies from the start,
// not when the settings first open. Gives the "-" button, the panel's first.
Button* BuildQualityRow(SceneObject* flow, SceneObject* settings) {
    auto* qualityRow = flow->AddComponent<QualityRow>();
    engine::Ref<QualityRow> rowRef(qualityRow);
    // The three parts of the row meet at 0.22 and 0.78 without a gap. The signs read the same in
    // any language, so neither button has a table key.
    auto* lower = GlassButton(&settings->transform, kLowerQualityButton, "-", RowMin(2, 10), RowMax(2, 10, 0.22f), kQuietButtonColour);
    lower->onClick.Subscribe(qualityRow, [rowRef] { if (auto* q = rowRef.Get()) q->Step(-1); });
    qualityRow->label = Label(&settings->transform, kQualityLabel, "", RowMin(2, 10, 0.22f), RowMax(2, 10, 0.78f), 26, kTitleColour);
    GlassButton(&settings->transform, kHigherQualityButton, "+", RowMin(2, 10, 0.78f), RowMax(2, 10), kQuietButtonColour)
        ->onClick.Subscribe(qualityRow, [rowRef] { if (auto* q = rowRef.Get()) q->Step(1); });
    return lower;
}

// An address for a guest, to keep the progress with.
SceneObject* BuildGuestRegistration(SceneObject* settings) {
    // Covers the whole settings panel, so its rows use the same grid of ten, and the group can be
    // shown or hidden as one object. It takes rows 3 to 6, of which the class row uses 5 and 6 as
    // well: the two must not be visible together.
    auto* guest = Widget("Guest registration", &settings->transform, {0, 0}, {1, 1});
    auto* keep = guest->AddComponent<account::RegisterPresenter>();
    engine::Ref<account::RegisterPresenter> keepRef(keep);
    Key(Label(&guest->transform, "Keep", "Register an address to keep your progress", RowMin(3, 10), RowMax(3, 10), 22, kNoteColour), "front_keep");
    keep->emailText = Hint(Field(&guest->transform, kGuestEmailField, "E-mail address", false, RowMin(4, 10), RowMax(4, 10)), "front_email");
    keep->passwordText = Hint(Field(&guest->transform, kGuestPasswordField, "Password", true, RowMin(5, 10), RowMax(5, 10)), "login_password_label");
    Key(GlassButton(&guest->transform, kRegisterGuestButton, "Register address", RowMin(6, 10), RowMax(6, 10), kGuestButtonColour), "front_register_address")
        ->onClick.Subscribe(keep, [keepRef] { if (auto* k = keepRef.Get()) k->RegisterGuest(); });
    return guest;
}

// A signed-in player on the school's server: the class, or its code to join with.
void BuildClassRow(SceneObject* flow, SceneObject* settings) {
    auto* classRow = Widget("Class", &settings->transform, {0, 0}, {1, 1});
    // The presenter lives on the flow object and receives the row as its section, so hiding the
    // row does not switch off the component that has to show it again.
    auto* classes = flow->AddComponent<account::ClassPresenter>();
    engine::Ref<account::ClassPresenter> classesRef(classes);
    classes->section = classRow;
    classes->status = Label(&classRow->transform, kClassName, "", RowMin(5, 10), RowMax(5, 10, 0.66f), 22, kNoteColour);
    // The status text ends at 0.66 to leave room for this button; in the row below, the code field
    // ends at 0.6 and the join button starts at 0.62.
    auto* leave = Key(GlassButton(&classRow->transform, kLeaveClassButton, "Leave class", RowMin(5, 10, 0.68f), RowMax(5, 10), kQuietButtonColour), "class_leave");
    leave->onClick.Subscribe(classes, [classesRef] { if (auto* c = classesRef.Get()) c->LeaveClass(); });
    classes->leaveButton = &leave->Owner();
    classes->codeField = Hint(Field(&classRow->transform, kClassCodeField, "Class code", false, RowMin(6, 10), RowMax(6, 10, 0.6f)), "class_code");
    Key(GlassButton(&classRow->transform, kJoinClassButton, "Join class", RowMin(6, 10, 0.62f), RowMax(6, 10), kGuestButtonColour), "class_join")
        ->onClick.Subscribe(classes, [classesRef] { if (auto* c = classesRef.Get()) c->JoinClass(); });
}

// Text size, focus ring and motion, side by side.
void BuildAccessRow(SceneObject* flow, SceneObject* settings) {
    auto* access = flow->AddComponent<AccessRow>();
    engine::Ref<AccessRow> accessRef(access);
    // Makes one button of the row and returns its text for AccessRow to write. The label is empty
    // because AccessRow::Show fills it, with the state included.
    auto accessButton = [&](const char* name, float from, float to, void (AccessRow::*step)()) {
        auto* button = ui::LabelledButton(engine::Engine::Current(), name, &settings->transform, RowMin(7, 10, from), RowMax(7, 10, to), "",
                                          kQuietButtonColour, 18);
        // The Ref and the member pointer are copied into the handler, since the locals of this
        // function are gone by the time of a click.
        button->onClick.Subscribe(access, [accessRef, step] { if (auto* a = accessRef.Get()) (a->*step)(); });
        return engine::Ref<Text>(button->Owner().GetComponentInChildren<Text>(true));
    };
    access->textSize = accessButton(kTextSizeButton, 0.08f, 0.36f, &AccessRow::StepTextSize);
    access->ring = accessButton(kFocusRingButton, 0.38f, 0.64f, &AccessRow::ToggleRing);
    access->motion = accessButton(kMotionButton, 0.66f, 0.92f, &AccessRow::ToggleMotion);
}

// Language and sound, then speech and the way back.
void BuildLastRows(const FrontCanvas& c, SceneObject* settings) {
    engine::Engine& e = engine::Engine::Current();
    // These buttons come ready made from shared builders, so they are moved onto the settings grid
    // afterwards. Each entry gives the button, its row and its left and right edges; speech takes
    // the left half of row 9 and the way back the right half.
    for (auto [button, row, from, to] : {std::tuple{ui::LanguageButton(e, &settings->transform), 8, 0.08f, 0.49f},
                                         std::tuple{ui::SoundButton(e, &settings->transform), 8, 0.51f, 0.92f},
                                         std::tuple{ui::SpeechButton(e, &settings->transform), 9, 0.08f, 0.49f}}) {
        auto* rect = button->Owner().GetComponent<RectTransform>();
        // Row 9 of 10 is the last one: it runs from 0.94 - 0.88 + 0.012 = 0.072 up to 0.136.
        rect->anchorMin = RowMin(row, 10, from);
        rect->anchorMax = RowMax(row, 10, to);
    }
    engine::Ref<account::LoadingUI> ui(c.loading);
    Key(GlassButton(&settings->transform, kBackToMenuButton, "Back", RowMin(9, 10, 0.51f), RowMax(9, 10), kQuietButtonColour), "front_back")
        ->onClick.Subscribe(c.loading, [ui] { if (auto* u = ui.Get()) u->ShowSceneSelection(); });
}

// Settings: the player, the quality level, and an address for a guest.
SceneObject* BuildSettings(const FrontCanvas& c) {
    // The panel is a grid of ten rows shared by the helpers below: title, player and quality in 0
    // to 2, the guest's form from 3 to 6, the class in 5 and 6, accessibility in 7, and the last
    // buttons in 8 and 9. A new row means changing the row count in all of them.
    auto* settings = Panel(&c.safe->transform, kSettingsPanel);
    auto* setting = settings->AddComponent<account::SettingPresenter>();
    Key(Label(&settings->transform, "Title", "Settings", RowMin(0, 10), RowMax(0, 10), 40, kTitleColour), "settings_title");
    Key(Label(&settings->transform, "Player", "Player", RowMin(1, 10), RowMax(1, 10, 0.3f), 24, kNoteColour), "front_player");
    setting->userName = Label(&settings->transform, kPlayerName, "", RowMin(1, 10, 0.3f), RowMax(1, 10), 26, kTitleColour);
    auto* lower = BuildQualityRow(c.flow, settings);
    setting->serverName = Label(&settings->transform, kServerName, "", RowMin(3, 10), RowMax(4, 10), 22, kNoteColour);
    setting->guestSection = BuildGuestRegistration(settings);
    BuildClassRow(c.flow, settings);
    BuildAccessRow(c.flow, settings);
    BuildLastRows(c, settings);
    // The first control that can take the focus is the "-" button, as the rows above it hold
    // labels.
    FocusFirst(c.keys, settings, &lower->Owner());
    return settings;
}

// The message box, over everything; the veil behind it takes the clicks
// meant for what lies behind.
struct MessageBox {
    SceneObject* box = nullptr;
    account::MessagePresenter* message = nullptr;
};

MessageBox BuildMessageBox(const FrontCanvas& c) {
    auto* boxRoot = Widget(kMessageBox, &c.safe->transform, {0, 0}, {1, 1});
    auto* group = boxRoot->AddComponent<engine::ui::CanvasGroup>();
    // Reaches a tenth beyond the root on every side, so that it also dims the strip outside the
    // safe area when that strip is no wider.
    auto* veil = Widget("Veil", &boxRoot->transform, {-0.1f, -0.1f}, {1.1f, 1.1f});
    veil->AddComponent<Image>([](Image& i) { i.color = {0.02f, 0.03f, 0.06f, 0.55f}; });
    // The button has no handler: it is there to catch the click. It takes no focus, so the
    // keyboard does not stop at it.
    veil->AddComponent<Button>()->takesFocus = false;
    // The layout moves this inner box and not the root, so the veil keeps its size when the screen
    // turns.
    auto* box = Panel(&boxRoot->transform, "Message");
    // Replaces the half-clear panel colour with a solid one, so the screen behind does not show
    // through the message.
    box->GetComponent<Image>()->color = {0.12f, 0.15f, 0.24f, 1};
    auto* message = boxRoot->AddComponent<account::MessagePresenter>();
    engine::Ref<account::MessagePresenter> messageRef(message);
    message->canvas = group;
    message->titleUI = Label(&box->transform, "Title", "", {0.06f, 0.68f}, {0.94f, 0.94f}, 34, Color{1, 0.78f, 0.5f, 1});
    message->messageUI = Label(&box->transform, "Text", "", {0.06f, 0.34f}, {0.94f, 0.7f}, 24, kTitleColour);
    message->messageUI->wrap = true; // a note of two sentences reads at its size, on lines
    auto* ok = Key(GlassButton(&box->transform, kCloseMessageButton, "OK", {0.3f, 0.08f}, {0.7f, 0.3f}), "front_ok");
    ok->onClick.Subscribe(message, [messageRef] { if (auto* m = messageRef.Get()) m->Close(); });
    message->closeButton = &ok->Owner();
    // The choices a message may offer instead of OK, side by side.
    for (size_t i = 0; i < 2; ++i) {
        float x0 = i == 0 ? 0.04f : 0.52f;
        auto* choice = ui::LabelledButton(engine::Engine::Current(), kMessageChoiceButtons[i], &box->transform, {x0, 0.08f}, {x0 + 0.44f, 0.3f}, "",
                                          i == 0 ? kButtonColour : kQuietButtonColour, 22);
        // The index is captured by value, so each button reports its own number, which is also its
        // place in actionButtons.
        choice->onClick.Subscribe(message, [messageRef, i] { if (auto* m = messageRef.Get()) m->Choose(i); });
        message->actionButtons.emplace_back(choice);
    }
    // The box starts closed. This comes last, when the presenter has its canvas group, texts and
    // buttons.
    message->Close();
    return {box, message};
}

void Build(engine::Scene&) {
    ui::LanguageController::Instance(); // the labels follow the language chosen anywhere
    core::Mediator::Instance();

    const FrontCanvas c = BuildCanvas();
    const SignIn signIn = BuildSignIn(c);
    const Registration reg = BuildRegistration(c);
    const Progress progress = BuildProgress(c);
    auto* selection = BuildSelection(c);
    auto* settings = BuildSettings(c);
    const MessageBox box = BuildMessageBox(c);
    // The reminders' question, asked once, a dialog over the way in.
    ui::BuildNotificationPermissionPanel(c.safe->transform);

    // The message box is left out of this list because it has a rectangle of its own.
    c.screens->panels = {signIn.panel, reg.panel, selection, settings, progress.panel};
    c.screens->messageBox = box.box;

    auto* loading = c.loading;
    // LoadingUI was made before the screens, since their buttons refer to it, so it learns of them
    // only here. All these fields must be set before the call below that shows the first screen.
    loading->loginUI = signIn.login;
    loading->registerUI = reg.registration;
    loading->loadingText = progress.text;
    loading->messageBox = box.message;
    loading->loadingEffect = progress.flask;
    loading->sceneSelection = selection;
    loading->settingUI = settings;
    // Until the account answers, the game waits.
    loading->ShowLoadingProgress();
}

} // namespace

// Nothing is built here: the engine gets Build under the scene's name, to run when the scene is
// made.
void RegisterLoadingScene() { engine::Engine::RegisterScene(account::kLoadingScene, Build); }

} // namespace scenes
