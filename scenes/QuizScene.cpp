#include "scenes/QuizScene.h"

#include "scenes/AdsScene.h"

#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/Templates.h"
#include "engine/ui/Text.h"
#include "lab/draw/LabDrawables.h"
#include "ui/Dialog.h"
#include "ui/FrontEndPictures.h"
#include "ui/LanguageElement.h"
#include "ui/Pictures.h"
#include "ui/WidgetBuilder.h"

namespace scenes {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

// Every text the quiz scene shows, in one place.
struct Texts {
    // These strings go to the controls at build time, paired with a localisation key where they
    // are used. NoQuestions and NoQuestionsNote are the exceptions: they are written straight into
    // the header with no key.
    static constexpr const char* Help = "Goal";
    static constexpr const char* Hint = "Hint";
    static constexpr const char* Map = "Map";
    static constexpr const char* MapTitle = "Progress map";
    static constexpr const char* Close = "Close";
    static constexpr const char* HintTitle = "Hint: the reaction to make";
    static constexpr const char* RewardsTitle = "Rewards: new substances";
    static constexpr const char* Next = "Next question";
    static constexpr const char* Passed = "Passed!";
    static constexpr const char* NoQuestions = "No questions";
    static constexpr const char* NoQuestionsNote = "The question table is empty.";
    static constexpr const char* Ok = "OK";
    static constexpr const char* WatchAd = "Watch an ad: +1 hint";
};

constexpr Color kQuizColour{0.55f, 0.35f, 0.85f, 1};
constexpr Color kQuietColour{0.3f, 0.36f, 0.48f, 1};
constexpr Color kHintColour{0.95f, 0.65f, 0.15f, 1};
constexpr Color kPanelColour{0.1f, 0.13f, 0.21f, 1}; // opaque: the text behind never shows through
constexpr Color kTitleColour{1, 0.85f, 0.55f, 1};

// The shared base of the hint, help, rewards and map panels. Min and max are passed on as
// fractions of the parent, so 0.2 to 0.8 takes the middle 60 percent of its width.
SceneObject* Panel(engine::Engine& e, const char* name, engine::Transform* parent, Vec2 min, Vec2 max) {
    auto* obj = ui::Widget(e, name, parent, min, max);
    obj->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = kPanelColour; });
    obj->AddComponent<ui::GlassPanelPicture>();
    return obj;
}

// A panel that fades in and out, closed at start.
ui::UIOpenClose_Alpha* Fading(SceneObject* panel) {
    // The panel is hidden by alpha and its object stays active, so the components added to it
    // afterwards sit on a live object even while nothing is visible.
    panel->AddComponent<engine::ui::CanvasGroup>()->SetAlpha(0);
    return panel->AddComponent<ui::UIOpenClose_Alpha>([](ui::UIOpenClose_Alpha& f) { f.fadeTime = 0.25f; });
}

// A fading panel that is a dialog while open, over a veil of its own.
ui::UIOpenClose_Alpha* FadingDialog(engine::Engine& e, SceneObject* panel, engine::ui::KeyboardFocus* keys,
                                    SceneObject* first = nullptr) {
    auto* fading = Fading(panel);
    auto* veil = ui::DialogVeil(e, (panel->Name() + " veil").c_str(), panel->transform.Parent());
    panel->AddComponent<ui::Dialog>([&](ui::Dialog& d) {
        d.panel = fading;
        d.veil = veil;
        d.keys = keys;
        d.firstFocus = first;
    });
    return fading;
}

// One stage of the map: a numbered round button, ticked once passed.
SceneObject* Stage(engine::Engine& e, engine::Transform* parent) {
    // Registered as a template builder, so the map can make stages by path; the number is left
    // blank here for the StageAvatar to handle.
    auto* obj = ui::Widget(e, "Stage", parent, {0, 0}, {0, 0});
    // Both anchors are the same point, so the size comes from the offsets alone: 96 by 96, equal
    // to the cell size of the map's grid. Change the two together.
    obj->GetComponent<engine::ui::RectTransform>()->offsetMax = {96, 96};
    obj->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = kQuietColour; });
    obj->AddComponent<ui::GlassButtonPicture>();
    auto* number = ui::Label(e, "number", &obj->transform, {0, 0.1f}, {1, 1}, "", 34);
    auto* tick = ui::Label(e, "passed mark", &obj->transform, {0.55f, 0}, {1, 0.4f}, "✔", 24, {0, 1, 0, 1});
    // The visible tick is a text, while the avatar's pass field is given an image. A fully
    // transparent image on the tick's own object supplies one without painting over the character,
    // and leads from the avatar to the object that is switched off just below.
    auto* mark = tick->Owner().AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0, 0, 0, 0}; });
    tick->Owner().SetActive(false);
    auto* stage = obj->AddComponent<quiz::StageAvatar>([&](quiz::StageAvatar& s) {
        s.text = number;
        s.pass = mark;
    });
    // The click handler holds a Ref instead of the raw pointer, so a click that arrives after the
    // stage is gone finds null and does nothing. The other handlers in this scene follow the same
    // pattern.
    engine::Ref<quiz::StageAvatar> ref(stage);
    obj->AddComponent<engine::ui::Button>()->onClick.Subscribe(stage, [ref] {
        if (auto* s = ref.Get()) s->Click();
    });
    return obj;
}

// An equation label of the bench's (a light card with dark text), in a panel or the header.
chemistry::ReactEquationText* Equation(SceneObject* parent, Vec2 min, Vec2 max) {
    // Returns null when the template yields no object, so a caller that dereferences the result
    // has to test it first, as the empty-table branch of BuildQuizScene does.
    auto* row = engine::Templates::Instantiate(kEquationLabelTemplate, &parent->transform);
    if (!row) return nullptr;
    // Instantiate takes no rectangle, so the anchors are set afterwards to fit the row into its
    // slot in the parent.
    auto* rect = row->AddComponent<engine::ui::RectTransform>();
    rect->anchorMin = min;
    rect->anchorMax = max;
    auto* eq = row->GetComponent<chemistry::ReactEquationText>();
    return eq;
}

// Where the quiz's own pieces go. Lying: the hint panel at the left over the
// contents, Goal, Hint and Map in a row at the bottom right with the ad offer
// above them. Standing, the two bottom rows hold the lab's Empty, Sound,
// Burner and Lamp, so the three stand two rows higher and the offer above
// them; the hint panel runs across the screen under the header.
class QuizLayout : public engine::Component {
public:
    engine::Ref<SceneObject> hintPanel, help, hint, map, offer, nextAd;

protected:
    void Start() override { Apply(); }
    void Update() override {
        // Polls the orientation every frame but places the pieces again only when it differs from
        // the cached value.
        if (LabLayout::Portrait() != portrait_) Apply();
    }

private:
    void Apply() {
        portrait_ = LabLayout::Portrait();
        const float row = portrait_ ? 160 : 0; // two rows up when standing
        if (auto* p = hintPanel.Get())
            portrait_ ? Place(p, {0.02f, 0.6f}, {0.98f, 0.78f}) : Place(p, {0.02f, 0.6f}, {0.45f, 0.84f});
        if (auto* m = map.Get()) Pin(m, {1, 0}, {-176, 28 + row}, {-26, 92 + row});
        if (auto* h = hint.Get()) Pin(h, {1, 0}, {-362, 28 + row}, {-192, 92 + row});
        if (auto* g = help.Get()) Pin(g, {1, 0}, {-514, 28 + row}, {-378, 92 + row});
        if (auto* o = offer.Get()) Pin(o, {1, 0}, {-362, 108 + row}, {-26, 172 + row});
        // When the day's ads are spent, in the offer's place.
        if (auto* n = nextAd.Get()) Pin(n, {1, 0}, {-498, 108 + row}, {-26, 172 + row});
    }
    bool portrait_ = false;
};

// The saving system, inactive until every participant stands.
account::SavingSystem* BuildSaving(engine::Engine& e) {
    auto* savingObj = e.CreateObject("Saving system");
    savingObj->SetActive(false); // loads once the participants stand
    return savingObj->AddComponent<account::SavingSystem>();
}

// The question header over the equations: "Question N" and start → wanted,
// with a teacher's assignment just under it while there is one.
struct Header {
    quiz::CurrentQuestionUI* current = nullptr;
    quiz::AssignmentBanner* assignment = nullptr;
    engine::ui::Text* title = nullptr;
    chemistry::ReactEquationText* question = nullptr;
};

Header BuildHeader(engine::Engine& e, LabRoom& room) {
    Header h;
    auto* header = ui::Widget(e, kQuizHeaderName, &room.area->transform, {0.14f, 0.85f}, {0.53f, 0.98f});
    header->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.16f, 0.12f, 0.3f, 1}; });
    header->AddComponent<ui::GlassPanelPicture>();
    h.title = ui::Label(e, "Quiz title", &header->transform, {0.03f, 0}, {0.3f, 1}, "", 30, kTitleColour);
    h.question = Equation(header, {0.32f, 0.05f}, {0.98f, 0.95f});
    h.current = header->AddComponent<quiz::CurrentQuestionUI>([&](quiz::CurrentQuestionUI& c) {
        c.text = h.question;
        c.quizTitle = h.title;
    });
    room.layout->header = header;
    auto* assignment = ui::Label(e, kAssignmentName, &header->transform, {0.02f, -0.42f}, {0.98f, -0.04f}, "", 22,
                                 Color{1, 0.85f, 0.45f, 1});
    h.assignment =
        header->AddComponent<quiz::AssignmentBanner>([&](quiz::AssignmentBanner& b) { b.text = assignment; });
    return h;
}

// Goal, Hint (with the count) and Map, and the offer of a rewarded ad, which
// pays hints, above the hint control. QuizLayout places them.
struct Controls {
    engine::ui::Button* help = nullptr;
    engine::ui::Button* hint = nullptr;
    engine::ui::Button* map = nullptr;
    engine::ui::Button* adOffer = nullptr;
    quiz::HintController* hints = nullptr;
};

Controls BuildControls(engine::Engine& e, LabRoom& room, account::SavingSystem* saving) {
    auto* area = &room.area->transform;
    // The open menu stays above Goal, Hint, Map and the ad offer.
    room.layout->bottomRows = 184;
    room.layout->bottomRowsStanding = 344;
    Controls c;
    c.help = ui::LabelledButton(e, kQuizHelpName, area, {0, 0}, {0, 0}, Texts::Help, kQuietColour);
    ui::Localise(c.help->Owner(), "quiz_goal");
    c.hint = ui::LabelledButton(e, kHintButtonName, area, {0, 0}, {0, 0}, Texts::Hint, kHintColour);
    ui::Localise(c.hint->Owner(), "hint_title");
    if (auto* label = c.hint->Owner().GetComponentInChildren<engine::ui::Text>()) {
        label->Owner().GetComponent<engine::ui::RectTransform>()->anchorMax = {0.68f, 1};
    }
    auto* badge = ui::Widget(e, "Hint count", &c.hint->Owner().transform, {0.66f, 0.18f}, {0.94f, 0.82f});
    badge->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.75f, 0.2f, 0.15f, 1}; });
    auto* count = ui::Label(e, "count", &badge->transform, {0, 0}, {1, 1}, "0", 26);
    c.map = ui::LabelledButton(e, kMapButtonName, area, {0, 0}, {0, 0}, Texts::Map, kQuizColour);
    ui::Localise(c.map->Owner(), "quiz_map");
    c.adOffer = ui::LabelledButton(e, kAdOfferName, area, {0, 0}, {0, 0}, Texts::WatchAd, kHintColour, 24);
    ui::Localise(c.adOffer->Owner(), "quiz_watch_ad");
    c.hint->Owner().AddComponent<account::SaveableEntity>();
    c.hints = c.hint->Owner().AddComponent<quiz::HintController>([&](quiz::HintController& h) {
        h.saving = saving;
        h.hintNumber = count;
    });
    return c;
}

// The hint panel: the equation of the question's reaction. The quiz's
// layout, which places it with the controls, goes on the area with it.
struct HintPanel {
    ui::UIOpenClose_Alpha* fading = nullptr;
    quiz::HintUI* presenter = nullptr;
    QuizLayout* layout = nullptr;
};

HintPanel BuildHintPanel(engine::Engine& e, engine::Transform* area, const Controls& c,
                         engine::ui::KeyboardFocus* keys) {
    HintPanel h;
    auto* hintPanel = Panel(e, kHintPanelName, area, {0.02f, 0.6f}, {0.45f, 0.84f});
    ui::Localise(*ui::Label(e, "Hint title", &hintPanel->transform, {0.04f, 0.66f}, {0.72f, 0.96f}, Texts::HintTitle, 24,
                            kTitleColour),
                 "quiz_hint_title");
    auto* closeHint = ui::LabelledButton(e, kCloseHintName, &hintPanel->transform, {0.74f, 0.7f}, {0.96f, 0.94f},
                                         Texts::Close, kQuietColour);
    ui::Localise(closeHint->Owner(), "ad_close");
    h.fading = FadingDialog(e, hintPanel, keys, &closeHint->Owner());
    engine::Ref<ui::UIOpenClose_Alpha> hintPanelRef(h.fading);
    closeHint->onClick.Subscribe(h.fading, [hintPanelRef] {
        if (auto* p = hintPanelRef.Get()) p->Close();
    });
    auto* hintEquation = Equation(hintPanel, {0.04f, 0.06f}, {0.96f, 0.66f});
    h.layout = area->Owner().AddComponent<QuizLayout>([&](QuizLayout& l) {
        l.hintPanel = hintPanel;
        l.help = &c.help->Owner();
        l.hint = &c.hint->Owner();
        l.map = &c.map->Owner();
        l.offer = &c.adOffer->Owner();
    });
    h.presenter = hintPanel->AddComponent<quiz::HintUI>([&](quiz::HintUI& u) { u.text = hintEquation; });
    return h;
}

// A sparkle round the vessel while the hint comes.
engine::ParticleEffect* BuildHintSparkle(engine::Engine& e, SceneObject* vessel) {
    auto* sparkleObj = e.CreateObject("Hint sparkle", &vessel->transform);
    sparkleObj->transform.localPosition = {0, 0.6f, 0};
    sparkleObj->AddComponent<engine::Renderer>();
    auto* sparkle = sparkleObj->AddComponent<engine::ParticleEffect>([](engine::ParticleEffect& p) {
        p.startColor = {1, 0.9f, 0.4f, 1};
        p.emissionRate = 60;
        p.lifetime = 1;
    });
    sparkleObj->AddComponent<lab::draw::EffectDrawable>(
        [](lab::draw::EffectDrawable& d) { d.style = lab::draw::ParticleStyle::Sparkle; });
    return sparkle;
}

// The help box: which substance to obtain, from which; Goal opens it.
struct HelpBox {
    account::MessagePresenter* box = nullptr;
    quiz::HelpController* help = nullptr;
};

HelpBox BuildHelpBox(engine::Engine& e, engine::Transform* area, engine::ui::Button* goal) {
    HelpBox h;
    auto* boxRoot = ui::Widget(e, kHelpBoxName, area, {0, 0}, {1, 1});
    auto* group = boxRoot->AddComponent<engine::ui::CanvasGroup>();
    auto* veil = ui::Widget(e, "Veil", &boxRoot->transform, {-0.1f, -0.1f}, {1.1f, 1.1f});
    veil->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.02f, 0.03f, 0.06f, 0.55f}; });
    veil->AddComponent<engine::ui::Button>([](engine::ui::Button& b) { b.takesFocus = false; });
    auto* box = Panel(e, "Message", &boxRoot->transform, {0.3f, 0.32f}, {0.7f, 0.68f});
    h.box = boxRoot->AddComponent<account::MessagePresenter>();
    h.box->canvas = group;
    h.box->titleUI = ui::Label(e, "Title", &box->transform, {0.06f, 0.68f}, {0.94f, 0.94f}, "", 34, kTitleColour);
    h.box->messageUI = ui::Label(e, "Text", &box->transform, {0.06f, 0.36f}, {0.94f, 0.68f}, "", 28);
    auto* ok = ui::LabelledButton(e, "OK", &box->transform, {0.3f, 0.08f}, {0.7f, 0.3f}, Texts::Ok, kQuizColour);
    ui::Localise(ok->Owner(), "front_ok");
    engine::Ref<account::MessagePresenter> boxRef(h.box);
    ok->onClick.Subscribe(h.box, [boxRef] {
        if (auto* b = boxRef.Get()) b->Close();
    });
    h.box->closeButton = &ok->Owner();
    h.box->Close();
    h.help = goal->Owner().AddComponent<quiz::HelpController>([&](quiz::HelpController& c) { c.helpBox = h.box; });
    engine::Ref<quiz::HelpController> helpRef(h.help);
    goal->onClick.Subscribe(h.help, [helpRef] {
        if (auto* c = helpRef.Get()) c->ShowHelp();
    });
    return h;
}

// The rewards: the cards handed out and the way on.
struct Rewards {
    quiz::RewardsPresenter* presenter = nullptr;
    ui::UIOpenClose_Alpha* fading = nullptr;
    engine::ui::Button* next = nullptr;
};

Rewards BuildRewardsPanel(engine::Engine& e, engine::Transform* area, engine::ui::KeyboardFocus* keys) {
    Rewards r;
    auto* rewards = Panel(e, kRewardsPanelName, area, {0.2f, 0.18f}, {0.8f, 0.82f});
    ui::Localise(*ui::Label(e, "Rewards title", &rewards->transform, {0.05f, 0.82f}, {0.95f, 0.96f}, Texts::RewardsTitle,
                            32, kTitleColour),
                 "quiz_rewards_title");
    auto* cards = ui::Widget(e, "Reward cards", &rewards->transform, {0.05f, 0.26f}, {0.95f, 0.8f});
    cards->AddComponent<engine::ui::GridLayout>([](engine::ui::GridLayout& g) {
        g.cellSize = {150, 190};
        g.spacing = {24, 24};
    });
    r.presenter = rewards->AddComponent<quiz::RewardsPresenter>([&](quiz::RewardsPresenter& p) {
        p.rewardsPanel = cards;
        p.avatarTemplate.path = kCardTemplate;
    });
    r.next = ui::LabelledButton(e, kNextQuestionName, &rewards->transform, {0.3f, 0.05f}, {0.7f, 0.2f}, Texts::Next,
                                kQuizColour);
    ui::Localise(r.next->Owner(), "quiz_next");
    // Return presses Next, whatever the language: it has the focus.
    r.fading = FadingDialog(e, rewards, keys, &r.next->Owner());
    return r;
}

// The progress map: a scrolling grid of numbered stages, and over them why
// no question is on show (the end of the table, a question that waits).
struct MapPanel {
    ui::UIOpenClose_Alpha* fading = nullptr;
    quiz::ProgressMap* map = nullptr;
    engine::ui::Button* close = nullptr;
};

MapPanel BuildMapPanel(engine::Engine& e, engine::Transform* area, engine::ui::KeyboardFocus* keys,
                       account::SavingSystem* saving, quiz::CurrentQuestionUI* header) {
    MapPanel m;
    auto* mapPanel = Panel(e, kMapPanelName, area, {0.12f, 0.06f}, {0.88f, 0.94f});
    ui::Localise(*ui::Label(e, "Map title", &mapPanel->transform, {0.04f, 0.88f}, {0.7f, 0.98f}, Texts::MapTitle, 34,
                            kTitleColour),
                 "quiz_map_title");
    m.close = ui::LabelledButton(e, kCloseMapName, &mapPanel->transform, {0.74f, 0.885f}, {0.96f, 0.975f}, Texts::Close,
                                 kQuietColour);
    ui::Localise(m.close->Owner(), "ad_close");
    m.fading = FadingDialog(e, mapPanel, keys, &m.close->Owner());
    header->stopNote =
        ui::Label(e, "Map note", &mapPanel->transform, {0.04f, 0.8f}, {0.96f, 0.87f}, "", 26, kTitleColour);
    auto* stageView = ui::Widget(e, "Stages", &mapPanel->transform, {0.03f, 0.03f}, {0.97f, 0.79f});
    auto* stages = ui::Widget(e, "Stage grid", &stageView->transform, {0, 0}, {1, 1});
    stages->AddComponent<engine::ui::GridLayout>([](engine::ui::GridLayout& g) {
        g.cellSize = {96, 96};
        g.spacing = {14, 14};
    });
    stageView->AddComponent<engine::ui::ScrollView>([&](engine::ui::ScrollView& v) { v.content = stages; });
    mapPanel->AddComponent<account::SaveableEntity>();
    m.map = mapPanel->AddComponent<quiz::ProgressMap>([&](quiz::ProgressMap& p) {
        p.content = stages;
        p.stageTemplate.path = kStageTemplate;
        p.saving = saving;
    });
    return m;
}

// The celebration over everything but the help box.
quiz::PassEffect* BuildPassEffect(engine::Engine& e, engine::Transform* area) {
    auto* passObj = ui::Widget(e, kPassEffectName, area, {0, 0}, {1, 1});
    auto* fanfare = passObj->AddComponent<engine::AudioSource>([](engine::AudioSource& a) { a.clip = "fanfare"; });
    auto* pass = passObj->AddComponent<quiz::PassEffect>([&](quiz::PassEffect& p) {
        p.fanfare = fanfare;
        p.title = ui::LocalText("quiz_passed_title", Texts::Passed);
    });
    passObj->SetActive(false);
    return pass;
}

// The house ad over the quiz's panels; the reward it pays goes to the hints.
// When the day's ads are spent, a note of when the next comes stands in the
// offer's place.
struct HintAds {
    ads::AdPanel* panel = nullptr;
    ads::AdsController* ads = nullptr;
    ads::DailyAdsReward* daily = nullptr;
};

HintAds BuildHintAds(engine::Engine& e, engine::Transform* area, const Controls& c, QuizLayout* layout) {
    HintAds a;
    a.panel = ads::BuildAdPanel(e, area);
    auto* adsObj = e.CreateObject("Ads");
    a.ads = adsObj->AddComponent<ads::AdsController>([&](ads::AdsController& ctl) { ctl.panel = a.panel; });
    auto* nextAd = ui::Label(e, kNextAdNoteName, area, {0, 0}, {0, 0}, "", 18);
    nextAd->wrap = true;
    nextAd->Owner().SetActive(false);
    layout->nextAd = &nextAd->Owner();
    a.daily = adsObj->AddComponent<ads::DailyAdsReward>([&](ads::DailyAdsReward& d) {
        d.adsUI = &c.adOffer->Owner();
        d.adsController = a.ads;
        d.nextAdNote = nextAd;
    });
    engine::Ref<ads::DailyAdsReward> dailyRef(a.daily);
    c.adOffer->onClick.Subscribe(a.daily, [dailyRef] {
        if (auto* d = dailyRef.Get()) d->ShowAds();
    });
    engine::Ref<quiz::HintController> hintsRef(c.hints);
    a.ads->OnRewardedCompleted.Subscribe(c.hints, [hintsRef](int32_t amount) {
        if (auto* h = hintsRef.Get()) h->AddHint(amount);
    });
    return a;
}

// The quiz itself, a participant of the saving with the hints and the map.
quiz::QuestionController* BuildQuestions(engine::Engine& e, const QuizRoom& q, engine::ParticleEffect* sparkle) {
    auto* quizObj = e.CreateObject("Quiz");
    quizObj->AddComponent<account::SaveableEntity>();
    return quizObj->AddComponent<quiz::QuestionController>([&](quiz::QuestionController& c) {
        c.saving = q.saving;
        c.mainReactor = q.bench.reactor;
        c.mainContainer = q.bench.container;
        c.passEffect = q.pass;
        c.hintEffect = sparkle;
        c.rewardUI = q.rewards;
        c.hintController = q.hints;
    });
}

// Next, Escape on the rewards, Map and its close, and Hint.
void ConnectControls(const QuizRoom& q, const Controls& c, const Rewards& rewards, const MapPanel& map) {
    engine::Ref<quiz::QuestionController> quizRef(q.quiz);
    engine::Ref<ui::UIOpenClose_Alpha> rewardsRef(q.rewardsPanel), mapRef(q.mapPanel);
    rewards.next->onClick.Subscribe(q.quiz, [quizRef, rewardsRef] {
        auto* quiz = quizRef.Get();
        if (!quiz || quiz->Celebrating()) return;
        if (auto* r = rewardsRef.Get()) r->Close();
        quiz->NextQuestion();
    });
    // Escape on the rewards goes on as Next does: closing them is moving on.
    engine::Ref<engine::ui::Button> nextRef(rewards.next);
    rewards.fading->Owner().GetComponent<ui::Dialog>()->OnEscape.Subscribe(q.quiz, [nextRef] {
        if (auto* n = nextRef.Get()) n->Press();
    });
    c.map->onClick.Subscribe(q.quiz, [mapRef] {
        if (auto* m = mapRef.Get()) m->Open();
    });
    map.close->onClick.Subscribe(q.quiz, [mapRef] {
        if (auto* m = mapRef.Get()) m->Close();
    });
    // A hint is spent only on a question on show.
    engine::Ref<quiz::HintController> hintsRef(q.hints);
    c.hint->onClick.Subscribe(q.hints, [hintsRef, quizRef] {
        auto* quiz = quizRef.Get();
        if (auto* h = hintsRef.Get(); h && quiz && quiz->QuestionOnShow()) h->UseHint();
    });
}

// A pass, no question left to show, a stage pressed on the map.
void ConnectRound(const QuizRoom& q) {
    engine::Ref<quiz::QuestionController> quizRef(q.quiz);
    engine::Ref<ui::UIOpenClose_Alpha> mapRef(q.mapPanel);
    engine::Ref<engine::ui::KeyboardFocus> keysRef(q.bench.keys);
    // The Goal box is about the question on show: a pass closes it.
    engine::Ref<account::MessagePresenter> helpBoxRef(q.helpBox);
    // The focus lets go too, so that Enter skips the celebration.
    q.quiz->OnPass.Subscribe(q.quiz, [helpBoxRef, keysRef] {
        if (auto* b = helpBoxRef.Get()) b->Close();
        if (auto* k = keysRef.Get()) k->SetFocus(nullptr);
    });
    // No question left to show: the header says why and the map is offered.
    engine::Ref<quiz::CurrentQuestionUI> headerRef(q.header);
    engine::Ref<quiz::HelpController> helpCtlRef(q.help);
    q.quiz->OnNoQuestion.Subscribe(
        q.quiz, [headerRef, helpCtlRef, helpBoxRef, mapRef](const quiz::QuestionController::Stop& stop) {
            if (auto* h = headerRef.Get()) h->ShowStop(stop.waiting, stop.missing);
            if (auto* h = helpCtlRef.Get()) h->Forget();
            if (auto* b = helpBoxRef.Get()) b->Close();
            if (auto* m = mapRef.Get()) m->Open();
        });
    // Pressing a stage shows its question, passed or not.
    q.map->OnSelectQuiz.Subscribe(q.quiz, [quizRef, mapRef](core::QuestionPtr selected) {
        if (auto* m = mapRef.Get()) m->Close();
        if (auto* c = quizRef.Get()) c->SelectQuestion(std::move(selected));
    });
}

// An empty question table: say so instead of a question.
void ShowEmptyTable(const Header& header, const Controls& c) {
    auto* datas = core::Datas::Instance();
    if (datas && !datas->allQuestions.empty()) return;
    header.title->text = Texts::NoQuestions;
    if (header.question && header.question->inputsText.Get())
        header.question->inputsText->text = Texts::NoQuestionsNote;
    c.hint->interactable = false;
    c.help->interactable = false;
}

} // namespace

QuizRoom BuildQuizScene(engine::Engine& e) {
    engine::Templates::Register(kStageTemplate, Stage);
    core::Mediator::Instance();
    QuizRoom q;
    q.bench = BuildLabBench(e);
    q.room = BuildLabRoom(e, q.bench);
    auto* area = &q.room.area->transform;
    q.saving = BuildSaving(e);
    const Header header = BuildHeader(e, q.room);
    q.header = header.current;
    q.assignment = header.assignment;
    const Controls controls = BuildControls(e, q.room, q.saving);
    q.adOffer = controls.adOffer;
    q.hints = controls.hints;
    const HintPanel hint = BuildHintPanel(e, area, controls, q.bench.keys);
    q.hintPanel = hint.fading;
    q.hintUI = hint.presenter;
    auto* sparkle = BuildHintSparkle(e, q.bench.vessel);
    const HelpBox help = BuildHelpBox(e, area, controls.help);
    q.helpBox = help.box;
    q.help = help.help;
    const Rewards rewards = BuildRewardsPanel(e, area, q.bench.keys);
    q.rewards = rewards.presenter;
    q.rewardsPanel = rewards.fading;
    const MapPanel map = BuildMapPanel(e, area, q.bench.keys, q.saving, q.header);
    q.map = map.map;
    q.mapPanel = map.fading;
    q.pass = BuildPassEffect(e, area);
    const HintAds ads = BuildHintAds(e, area, controls, hint.layout);
    q.adPanel = ads.panel;
    q.ads = ads.ads;
    q.daily = ads.daily;
    q.quiz = BuildQuestions(e, q, sparkle);
    ConnectControls(q, controls, rewards, map);
    ConnectRound(q);
    ShowEmptyTable(header, controls);
    q.saving->Owner().SetActive(true);
    return q;
}

// Only registers the builder; the scene is built when the engine runs it, on whichever engine is
// current then. The returned QuizRoom is dropped, since the running scene relies on its components
// and subscriptions, while direct callers of BuildQuizScene can keep it.
void RegisterQuizScene() {
    engine::Engine::RegisterScene(kQuizScene, [](engine::Scene&) { BuildQuizScene(engine::Engine::Current()); });
}

} // namespace scenes
