// molarion-shot-check: reads the window tests' screenshots and checks what
// a player would see. Regions are fractions of the image, from the top left,
// taken from where the lab scene anchors its widgets at 1280 x 720.
//
//   molarion-shot-check lab BEFORE AFTER
//       both shots are real frames, the vessel changed between them and the
//       equation panel holds text only in the second
//   molarion-shot-check ad OFFER COUNTDOWN CLOSE AFTER
//       the ad covers the offer, its close control appears only once the
//       countdown is over, and closing it brings the scene and its offer back
//   molarion-shot-check glyphs BASE OTHER_HAN OTHER_TONE
//       the search field shows text in BASE and one changed character (a Han
//       character, a Vietnamese tone mark) changes what is drawn
//   molarion-shot-check hint FIRST AFTER HELP
//       the first-run hint shows on a first run, is gone after the first
//       reaction and is back after the help button
//   molarion-shot-check search BY_NAME NO_MATCH
//       the menu's note shows in both, with cards under it in the first and
//       none in the second
//   molarion-shot-check notes HEATING NO_REACTION
//       the note by the vessel shows a text in both, and not the same one
//   molarion-shot-check language ENGLISH VIETNAMESE VI_MENU EN_MENU
//       the lab's buttons along the top and the bottom and the equation
//       panel read differently once switched, and so do the cards of the
//       open menu; each of those places holds text in every shot
//   molarion-shot-check equation SHOT
//       the equation panel at the right holds a card whose lines of text are
//       each at least 14 pixels of ink high (20 px type) and the first at
//       least 20, none cut off at the card's sides
//   molarion-shot-check flame white|warm SHOT
//       a flame of that kind (the white glare of magnesium, an ordinary
//       yellow-orange flame) burns inside the glass, not above its rim
//   molarion-shot-check flash BEFORE BANG AFTER
//       the explosion lights the room (a bare piece of wall) in BANG, and
//       AFTER is back to BEFORE: a flash, not a lasting glow
//   molarion-shot-check settled SHOT
//       a coloured precipitate lies as a layer on the glass's floor, its
//       colour there and not in the liquid above it
//   molarion-shot-check portrait SHOT
//       a portrait frame with the buttons in their corner and none of their
//       blue over the vessel, its stand or its burner
//   molarion-shot-check front-end SIGN_IN REGISTER SELECTION WRONG LAB BACK
//       the front end's screens at 1280 x 720: each a real frame with text on
//       its panel, each panel different from the one before, the message box
//       over the sign-in after a wrong password, the lab unlike the menu, and
//       the menu again after the lab
//   molarion-shot-check quiz QUESTION CELEBRATION REWARDS HINT MAP
//       the quiz lying: the question header has text, the celebration's green
//       disc stands over the bench, the rewards panel holds a card, the hint
//       panel an equation in dark type, and the map's first stage is green
//       while the second is not
//   molarion-shot-check quiz-portrait QUESTION HINT MAP
//       the quiz standing: the header under the top row has text, the hint
//       panel opens below it, the map covers the bench
//   molarion-shot-check same BEFORE_FOLDER AFTER_FOLDER
//       every PNG in the first folder is in the second, pixel for pixel the
//       same (a scripted run before and after a change that must not show)
//   molarion-shot-check front-end-portrait SIGN_IN SETTINGS
//       the front end standing: the panel under the title, text on it, and
//       the settings unlike the sign-in
#include "engine/sdl/Screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using engine::sdl::RgbImage;

namespace {

struct Region {
    const char* name;
    float x0, y0, x1, y1; // fractions, top left origin
};

// The top of the equation panel (anchors 0.6 to 0.985 across, from 0.985
// down), where its first equation stands; y flipped.
constexpr Region kEquations{"equation panel", 0.61f, 0.02f, 0.98f, 0.20f};
// The beaker and what rises from it, left of the open menu (which starts at 0.55).
constexpr Region kVessel{"vessel", 0.36f, 0.30f, 0.54f, 0.95f};
// The search field inside the menu panel.
constexpr Region kSearch{"search field", 0.57f, 0.08f, 0.96f, 0.16f};
// Inside the glass at 1280 x 720, menu closed: from just under the rim (y 0.5)
// to the floor; and the air above the rim.
constexpr Region kInGlass{"inside the glass", 0.40f, 0.52f, 0.60f, 0.84f};
constexpr Region kAboveRim{"above the rim", 0.36f, 0.15f, 0.64f, 0.48f};
// The air over the glass, above where the vessel's notes ("Needs heating") stand.
constexpr Region kOverTheGlass{"over the glass", 0.36f, 0.15f, 0.64f, 0.38f};
// Two bands across the glass: on its floor, and in the liquid above (a
// liquid poured twice stands above 0.72).
constexpr Region kFloorBand{"the floor of the glass", 0.43f, 0.795f, 0.57f, 0.812f};
constexpr Region kLiquidBand{"the liquid above it", 0.43f, 0.73f, 0.57f, 0.76f};
// Portrait (720 x 1280): the vessel with its stand and burner in the middle,
// the two buttons in the lower left corner.
constexpr Region kPortraitApparatus{"vessel, stand and burner", 0.2f, 0.48f, 0.8f, 0.85f};
constexpr Region kPortraitButtons{"button corner", 0.02f, 0.85f, 0.3f, 0.99f};

// Where the lab's guidance stands at 1280 x 720 (see scenes/LabGuidance.cpp
// and the landscape layout of scenes/LabScene.cpp).
constexpr Region kHint{"first-run hint", 0.03f, 0.19f, 0.34f, 0.36f};
constexpr Region kSearchNote{"search note", 0.57f, 0.17f, 0.96f, 0.23f};
constexpr Region kMenuCards{"menu cards", 0.57f, 0.24f, 0.96f, 0.9f};
constexpr Region kVesselNote{"vessel note", 0.41f, 0.41f, 0.59f, 0.47f};
constexpr Region kEquationPanel{"equation panel", 0.6f, 0.015f, 0.985f, 0.8f};
// The ads scene: the offer button, and the ad panel's close control.
constexpr Region kAdOffer{"ad offer", 0.36f, 0.44f, 0.64f, 0.58f};
constexpr Region kAdClose{"close control", 0.54f, 0.78f, 0.74f, 0.90f};
constexpr Region kWhole{"screen", 0, 0, 1, 1};

int failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

RgbImage Load(const char* path) {
    RgbImage image;
    std::string error;
    if (!engine::sdl::ReadPng(path, image, error)) {
        std::fprintf(stderr, "molarion-shot-check: %s\n", error.c_str());
        std::exit(1);
    }
    return image;
}

struct Box {
    int x0, y0, x1, y1;
};
Box Pixels(const RgbImage& im, const Region& r) {
    return {static_cast<int>(r.x0 * static_cast<float>(im.width)), static_cast<int>(r.y0 * static_cast<float>(im.height)),
            static_cast<int>(r.x1 * static_cast<float>(im.width)), static_cast<int>(r.y1 * static_cast<float>(im.height))};
}

uint32_t Key(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]; }
int Distance(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

size_t DistinctColours(const RgbImage& im) {
    std::set<uint32_t> seen;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) seen.insert(Key(im.At(x, y)));
    return seen.size();
}

// Pixels far from the region's commonest colour: strokes of text on a panel.
size_t Ink(const RgbImage& im, const Region& r) {
    Box b = Pixels(im, r);
    std::map<uint32_t, size_t> counts;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) ++counts[Key(im.At(x, y))];
    uint32_t bg = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& c) { return a.second < c.second; })->first;
    const uint8_t ground[3] = {static_cast<uint8_t>(bg >> 16), static_cast<uint8_t>(bg >> 8), static_cast<uint8_t>(bg)};
    size_t ink = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) ink += Distance(im.At(x, y), ground) > 150;
    return ink;
}

// Pixels of the region that differ clearly between two shots.
size_t Changed(const RgbImage& a, const RgbImage& b, const Region& r) {
    Box box = Pixels(a, r);
    size_t n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) n += Distance(a.At(x, y), b.At(x, y)) > 60;
    return n;
}

size_t Area(const RgbImage& im, const Region& r) {
    Box b = Pixels(im, r);
    return static_cast<size_t>(b.x1 - b.x0) * static_cast<size_t>(b.y1 - b.y0);
}

bool SameSize(const RgbImage& a, const RgbImage& b) { return a.width == b.width && a.height == b.height; }

std::string N(size_t n) { return std::to_string(n); }

void Lab(const char* beforePath, const char* afterPath) {
    RgbImage before = Load(beforePath), after = Load(afterPath);
    Check(SameSize(before, after) && before.width >= 640, "both shots are " + N(static_cast<size_t>(before.width)) +
                                                              " x " + N(static_cast<size_t>(before.height)));
    if (!SameSize(before, after)) return;
    size_t cb = DistinctColours(before), ca = DistinctColours(after);
    Check(cb >= 200 && ca >= 200, "the frames are drawn, not blank (" + N(cb) + " and " + N(ca) + " colours)");
    size_t changed = Changed(before, after, kVessel);
    Check(changed * 100 >= Area(after, kVessel) * 2,
          "the vessel changed with the reaction (" + N(changed) + " of " + N(Area(after, kVessel)) + " pixels)");
    size_t inkBefore = Ink(before, kEquations), inkAfter = Ink(after, kEquations);
    Check(inkAfter >= 400 && inkAfter >= inkBefore * 2 + 200,
          "the equation panel shows text after the reaction (" + N(inkAfter) + " text pixels, " + N(inkBefore) +
              " before)");
}

void Glyphs(const char* basePath, const char* hanPath, const char* tonePath) {
    RgbImage base = Load(basePath), han = Load(hanPath), tone = Load(tonePath);
    if (!SameSize(base, han) || !SameSize(base, tone)) {
        Check(false, "the shots have one size");
        return;
    }
    size_t ink = Ink(base, kSearch);
    Check(ink >= 150, "the search field shows the typed text (" + N(ink) + " text pixels)");
    size_t h = Changed(base, han, kSearch), t = Changed(base, tone, kSearch);
    Check(h >= 25, "水 and 火 draw differently (" + N(h) + " pixels): the Han glyphs are real");
    Check(t >= 8, "ớ and ợ draw differently (" + N(t) + " pixels): the Vietnamese marks are real");
}

float Lum(const uint8_t* p) { return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f; }

// The share of a region's pixels lighter than `above`.
float LightShare(const RgbImage& im, const Region& r, float above) {
    Box b = Pixels(im, r);
    size_t n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) n += Lum(im.At(x, y)) > above;
    return static_cast<float>(n) / static_cast<float>(std::max<size_t>(1, Area(im, r)));
}

// Dark strokes on a light panel: pixels darker than `below`.
size_t DarkInk(const RgbImage& im, const Region& r, float below) {
    Box b = Pixels(im, r);
    size_t n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) n += Lum(im.At(x, y)) < below;
    return n;
}

std::string Pct(float f) { return std::to_string(static_cast<int>(f * 100 + 0.5f)) + "%"; }

void Hint(const char* firstPath, const char* afterPath, const char* helpPath) {
    RgbImage first = Load(firstPath), after = Load(afterPath), help = Load(helpPath);
    auto shown = [](const RgbImage& im) { return LightShare(im, kHint, 0.8f) > 0.6f && DarkInk(im, kHint, 0.35f) >= 300; };
    Check(shown(first), "the hint shows on a first run (" + Pct(LightShare(first, kHint, 0.8f)) + " panel, " +
                            N(DarkInk(first, kHint, 0.35f)) + " text pixels)");
    Check(LightShare(after, kHint, 0.8f) < 0.2f,
          "the hint is gone after the first reaction (" + Pct(LightShare(after, kHint, 0.8f)) + " panel)");
    Check(shown(help), "the help button shows it again (" + Pct(LightShare(help, kHint, 0.8f)) + " panel)");
}

void Search(const char* byNamePath, const char* noMatchPath) {
    RgbImage byName = Load(byNamePath), none = Load(noMatchPath);
    size_t a = Ink(byName, kSearchNote), b = Ink(none, kSearchNote);
    Check(a >= 150 && b >= 150, "the menu's note shows a text in both (" + N(a) + " and " + N(b) + " text pixels)");
    size_t differ = Changed(byName, none, kSearchNote);
    Check(differ >= 100, "the two notes differ (" + N(differ) + " pixels)");
    float cards = LightShare(byName, kMenuCards, 0.85f), empty = LightShare(none, kMenuCards, 0.85f);
    Check(cards >= 0.25f, "cards found by name stand under the note (" + Pct(cards) + " card)");
    Check(empty < 0.02f, "no card when nothing matches (" + Pct(empty) + " card)");
}

void Notes(const char* heatingPath, const char* nothingPath) {
    RgbImage heating = Load(heatingPath), nothing = Load(nothingPath);
    for (const RgbImage* im : {&heating, &nothing}) {
        float pill = 1 - LightShare(*im, kVesselNote, 0.25f);
        size_t ink = 0;
        Box b = Pixels(*im, kVesselNote);
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) ink += Lum(im->At(x, y)) > 0.8f;
        Check(pill > 0.5f && ink >= 150,
              "a note by the vessel: light text on its dark pill (" + Pct(pill) + " pill, " + N(ink) + " text pixels)");
    }
    size_t differ = Changed(heating, nothing, kVesselNote);
    Check(differ >= 100, "\"Needs heating\" and \"No reaction\" read differently (" + N(differ) + " pixels)");
}

void Equation(const char* path) {
    RgbImage im = Load(path);
    Box b = Pixels(im, kEquationPanel);
    // The first card: the first run of rows that are mostly light.
    auto lightRow = [&](int y) {
        int n = 0;
        for (int x = b.x0; x < b.x1; ++x) n += Lum(im.At(x, y)) > 0.85f;
        return n * 3 > b.x1 - b.x0; // a line of text darkens up to half of a row
    };
    int top = b.y0;
    while (top < b.y1 && !lightRow(top)) ++top;
    int bottom = top;
    while (bottom < b.y1 && lightRow(bottom)) ++bottom;
    Check(bottom - top >= 40, "an equation card at the right (rows " + N(static_cast<size_t>(top)) + " to " +
                                  N(static_cast<size_t>(bottom)) + ")");
    if (bottom - top < 40) return;
    int left = b.x1, right = b.x0;
    for (int x = b.x0; x < b.x1; ++x)
        if (Lum(im.At(x, (top + bottom) / 2)) > 0.85f) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    // Lines of text: runs of rows holding dark pixels inside the card, clear
    // of its rounded corners (12 px).
    left += 10;
    right -= 10;
    std::vector<int> heights;
    int run = 0;
    bool cut = false;
    for (int y = top + 12; y < bottom - 12; ++y) {
        bool ink = false;
        for (int x = left; x <= right; ++x)
            if (Lum(im.At(x, y)) < 0.7f) {
                ink = true;
                if (x <= left + 2 || x >= right - 2) cut = true; // within 12 px of a side
            }
        if (ink) ++run;
        if ((!ink || y == bottom - 13) && run) {
            heights.push_back(run);
            run = 0;
        }
    }
    std::string list;
    for (int h : heights) list += (list.empty() ? "" : ", ") + N(static_cast<size_t>(h));
    Check(heights.size() >= 2, "the card holds several lines of text (" + N(heights.size()) + " lines: " + list + " px)");
    if (heights.empty()) return;
    Check(heights.front() >= 20, "the equation's first line is " + N(static_cast<size_t>(heights.front())) +
                                     " px of ink high (at least 20)");
    Check(*std::min_element(heights.begin(), heights.end()) >= 14,
          "no line under 14 px of ink, the cap height of 20 px type (" + list + ")");
    Check(!cut, "no text runs into the card's sides");
    Check(left >= static_cast<int>(0.55f * static_cast<float>(im.width)),
          "the panel uses the right side of the screen (card from x = " + N(static_cast<size_t>(left)) + ")");
}

void Ad(const char* offerPath, const char* countdownPath, const char* closePath, const char* afterPath) {
    RgbImage offer = Load(offerPath), countdown = Load(countdownPath), close = Load(closePath), after = Load(afterPath);
    if (!SameSize(offer, countdown) || !SameSize(offer, close) || !SameSize(offer, after)) {
        Check(false, "the shots have one size");
        return;
    }
    size_t covered = Changed(offer, countdown, kWhole);
    Check(covered * 100 >= Area(offer, kWhole) * 60,
          "the ad covers the screen (" + N(covered) + " of " + N(Area(offer, kWhole)) + " pixels changed)");
    size_t button = Changed(countdown, close, kAdClose);
    Check(button * 100 >= Area(close, kAdClose) * 30,
          "the close control appears after the countdown (" + N(button) + " of " + N(Area(close, kAdClose)) +
              " pixels)");
    size_t ink = Ink(close, kAdClose);
    Check(ink >= 100, "the close control is labelled (" + N(ink) + " text pixels)");
    size_t back = Changed(offer, after, kWhole);
    Check(back * 100 <= Area(offer, kWhole) * 10,
          "closing the ad shows the scene again (" + N(back) + " pixels differ from before)");
    size_t label = Ink(after, kAdOffer);
    Check(label >= 100, "the offer is back with the next ad loaded (" + N(label) + " text pixels)");
}

// Pixels of a region that pass a test.
template <class Test> size_t Count(const RgbImage& im, const Region& r, Test test) {
    Box b = Pixels(im, r);
    size_t n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) n += test(im.At(x, y));
    return n;
}

bool White(const uint8_t* p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; }
// Yellow to orange, bright: red high, blue clearly lower.
bool Warm(const uint8_t* p) { return p[0] > 200 && p[1] > 110 && p[2] + 60 < p[0]; }
// The buttons' glassy blue.
bool ButtonBlue(const uint8_t* p) { return p[2] > 170 && p[0] < 110 && p[1] > 80 && p[1] < 170 && p[2] > p[1] + 50; }

// The wall right of the vessel, below the shelf: nothing is drawn there but
// light falling on it.
constexpr Region kBareWall{"bare wall", 0.75f, 0.4f, 0.98f, 0.8f};

double MeanLevel(const RgbImage& im, const Region& r) {
    Box b = Pixels(im, r);
    double sum = 0;
    size_t n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, n += 3) sum += im.At(x, y)[0] + im.At(x, y)[1] + im.At(x, y)[2];
    return n ? sum / static_cast<double>(n) : 0;
}

void Flame(const std::string& kind, const char* path) {
    RgbImage shot = Load(path);
    auto test = kind == "white" ? White : Warm;
    size_t inside = Count(shot, kInGlass, test), above = Count(shot, kAboveRim, test);
    Check(inside * 1000 >= Area(shot, kInGlass) * 15, "a " + kind + " flame burns in the glass (" + N(inside) + " of " +
                                                        N(Area(shot, kInGlass)) + " pixels)");
    Check(above * 3 < inside, "it burns at the substance, not above the rim (" + N(above) + " pixels there)");
}

void Flash(const char* beforePath, const char* bangPath, const char* afterPath) {
    RgbImage before = Load(beforePath), bang = Load(bangPath), after = Load(afterPath);
    if (!SameSize(before, bang) || !SameSize(before, after)) {
        Check(false, "the shots have one size");
        return;
    }
    const double b = MeanLevel(before, kBareWall), x = MeanLevel(bang, kBareWall), a = MeanLevel(after, kBareWall);
    char line[160];
    std::snprintf(line, sizeof line, "the bang lights the room (the bare wall at %.1f against %.1f before)", x, b);
    Check(x >= b + 10, line);
    std::snprintf(line, sizeof line, "and it is over: the wall at %.1f after, %.1f before", a, b);
    Check(a <= b + 2, line);
    // Nothing glows on over the glass either (the gas there fades).
    const double gb = MeanLevel(before, kOverTheGlass), ga = MeanLevel(after, kOverTheGlass);
    std::snprintf(line, sizeof line, "no glow over the glass after it (%.1f, %.1f before)", ga, gb);
    Check(ga <= gb + 6, line);
}

// With less motion the bang lights no room: the bare wall stays as it was,
// while the fireball and shock ring still show in the glass.
void Calm(const char* beforePath, const char* bangPath) {
    RgbImage before = Load(beforePath), bang = Load(bangPath);
    if (!SameSize(before, bang)) {
        Check(false, "the shots have one size");
        return;
    }
    const double b = MeanLevel(before, kBareWall), x = MeanLevel(bang, kBareWall);
    char line[160];
    std::snprintf(line, sizeof line, "no flash: the bare wall at %.1f against %.1f before", x, b);
    Check(x <= b + 3, line);
    const double gb = MeanLevel(before, kInGlass), gx = MeanLevel(bang, kInGlass);
    std::snprintf(line, sizeof line, "the bang still shows in the glass (%.1f against %.1f before)", gx, gb);
    Check(gx >= gb + 10, line);
}

// The sign-in behind the reminders' question lies under its veil: the same
// place is clearly brighter once the question is answered.
void Veil(const char* questionPath, const char* afterPath) {
    constexpr Region kSignInTitle{"the sign-in's title", 0.74f, 0.12f, 0.92f, 0.24f};
    RgbImage question = Load(questionPath), after = Load(afterPath);
    if (!SameSize(question, after)) {
        Check(false, "the shots have one size");
        return;
    }
    const double q = MeanLevel(question, kSignInTitle), a = MeanLevel(after, kSignInTitle);
    char line[160];
    std::snprintf(line, sizeof line, "the veil darkens the sign-in (%.1f under it, %.1f after)", q, a);
    Check(a >= q + 12, line);
}

// How far a region's mean colour leans to blue over red (a copper(II)
// hydroxide precipitate is blue).
double Blueness(const RgbImage& im, const Region& r) {
    Box b = Pixels(im, r);
    double sum = 0;
    size_t n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++n) sum += im.At(x, y)[2] - im.At(x, y)[0];
    return n ? sum / static_cast<double>(n) : 0;
}

void Settled(const char* path) {
    RgbImage shot = Load(path);
    const double floor = Blueness(shot, kFloorBand), above = Blueness(shot, kLiquidBand);
    char line[160];
    std::snprintf(line, sizeof line, "the precipitate lies on the floor (blue over red %.0f there, %.0f in the liquid above)",
                  floor, above);
    Check(floor >= above + 40, line);
}

void Portrait(const char* path) {
    RgbImage shot = Load(path);
    Check(shot.height > shot.width, "a portrait frame (" + N(static_cast<size_t>(shot.width)) + " x " +
                                        N(static_cast<size_t>(shot.height)) + ")");
    size_t over = Count(shot, kPortraitApparatus, ButtonBlue), corner = Count(shot, kPortraitButtons, ButtonBlue);
    Check(corner * 100 >= Area(shot, kPortraitButtons) * 10, "the buttons stand in their corner (" + N(corner) + " pixels)");
    Check(over * 1000 < Area(shot, kPortraitApparatus), "no button over the vessel or the burner (" + N(over) + " pixels)");
}

// Where the front end's panel stands lying (at the right of the title) and
// standing (below it), and the message box over them.
constexpr Region kPanel{"panel", 0.55f, 0.12f, 0.92f, 0.9f};
constexpr Region kPanelStanding{"panel", 0.08f, 0.36f, 0.92f, 0.92f};
constexpr Region kMessage{"message box", 0.3f, 0.32f, 0.7f, 0.68f};

bool Drawn(const RgbImage& im, const char* name) {
    size_t colours = DistinctColours(im);
    Check(colours >= 200, std::string(name) + " is drawn, not blank (" + N(colours) + " colours)");
    return colours >= 200;
}

// Share of a region's pixels that differ clearly between two shots, in percent.
size_t ChangedPercent(const RgbImage& a, const RgbImage& b, const Region& r) {
    return Changed(a, b, r) * 100 / std::max<size_t>(1, Area(a, r));
}

// Loads n shots; false (with a failed check) unless they have one size.
bool LoadSameSize(char** paths, RgbImage* shots, int n) {
    for (int i = 0; i < n; ++i) shots[i] = Load(paths[i]);
    for (int i = 1; i < n; ++i)
        if (!SameSize(shots[0], shots[i])) {
            Check(false, "the shots have one size");
            return false;
        }
    return true;
}

void FrontEnd(char** paths) {
    const char* names[6] = {"sign-in", "registration", "scene selection", "wrong password", "lab", "back to the menu"};
    RgbImage shots[6];
    if (!LoadSameSize(paths, shots, 6)) return;
    Check(shots[0].width > shots[0].height, "the window lies (" + N(static_cast<size_t>(shots[0].width)) + " x " +
                                                N(static_cast<size_t>(shots[0].height)) + ")");
    for (int i = 0; i < 6; ++i) Drawn(shots[i], names[i]);
    for (int i : {0, 1, 2}) {
        size_t ink = Ink(shots[i], kPanel);
        Check(ink >= 800, std::string("the ") + names[i] + " panel has text and controls (" + N(ink) + " pixels)");
    }
    size_t a = ChangedPercent(shots[0], shots[1], kPanel), b = ChangedPercent(shots[1], shots[2], kPanel);
    Check(a >= 5 && b >= 5, "each panel differs from the one before (" + N(a) + "% and " + N(b) + "%)");
    size_t box = ChangedPercent(shots[0], shots[3], kMessage);
    Check(box >= 30, "the message box stands over the sign-in after the wrong password (" + N(box) + "% changed)");
    size_t boxInk = Ink(shots[3], {"message text", 0.33f, 0.36f, 0.67f, 0.55f});
    Check(boxInk >= 300, "the message box has its title and message (" + N(boxInk) + " pixels)");
    size_t lab = ChangedPercent(shots[2], shots[4], kWhole);
    Check(lab >= 30, "the lab is another scene (" + N(lab) + "% of the frame changed)");
    size_t back = ChangedPercent(shots[2], shots[5], kPanel);
    Check(back <= 2, "back from the lab, the scene selection again (" + N(back) + "% of the panel differs)");
}

// The notes of the way in: a guest's sign-out note over the scene selection,
// the same guest back after it, the box of a store that cannot be written
// (with its two choices) and the session-only guest after it, the box of a
// server that does not answer and the sign-in on this computer after it.
void FrontEndNotes(char** paths) {
    const char* names[7] = {"guest's selection", "sign-out note", "guest back", "store error", "session only",
                            "server away", "playing here"};
    RgbImage shots[7];
    if (!LoadSameSize(paths, shots, 7)) return;
    for (int i = 0; i < 7; ++i) Drawn(shots[i], names[i]);
    size_t note = ChangedPercent(shots[0], shots[1], kMessage);
    Check(note >= 30, "the sign-out note stands over the selection (" + N(note) + "% changed)");
    for (int i : {1, 3, 5}) {
        size_t ink = Ink(shots[i], {"message text", 0.33f, 0.36f, 0.67f, 0.55f});
        Check(ink >= 300, std::string("the ") + names[i] + " box has its text (" + N(ink) + " pixels)");
    }
    size_t back = ChangedPercent(shots[0], shots[2], kPanel);
    Check(back <= 2, "the guest comes back to the same selection (" + N(back) + "% of the panel differs)");
    for (int i : {3, 5}) {
        size_t after = ChangedPercent(shots[i], shots[i + 1], kMessage);
        Check(after >= 30, std::string("after the ") + names[i] + " box's choice it is gone (" + N(after) + "% changed)");
        size_t ink = Ink(shots[i + 1], kPanel);
        Check(ink >= 800, std::string("then a panel: ") + names[i + 1] + " (" + N(ink) + " pixels)");
    }
}

void FrontEndStanding(const char* signInPath, const char* settingsPath) {
    RgbImage signIn = Load(signInPath), settings = Load(settingsPath);
    if (!SameSize(signIn, settings)) {
        Check(false, "the shots have one size");
        return;
    }
    Check(signIn.height > signIn.width, "the window stands (" + N(static_cast<size_t>(signIn.width)) + " x " +
                                            N(static_cast<size_t>(signIn.height)) + ")");
    Drawn(signIn, "sign-in");
    Drawn(settings, "settings");
    size_t ink = Ink(signIn, kPanelStanding), inkSettings = Ink(settings, kPanelStanding);
    Check(ink >= 800 && inkSettings >= 800,
          "the panels below the title have text and controls (" + N(ink) + " and " + N(inkSettings) + " pixels)");
    size_t changed = ChangedPercent(signIn, settings, kPanelStanding);
    Check(changed >= 5, "the settings differ from the sign-in (" + N(changed) + "%)");
}

// The quiz at 1280 x 720 (see scenes/QuizScene.cpp and the landscape layout
// of scenes/LabScene.cpp), and standing at 720 x 1280.
constexpr Region kQuizHeader{"question header", 0.6f, 0.015f, 0.985f, 0.145f};
constexpr Region kCelebrationDisc{"celebration disc", 0.44f, 0.33f, 0.56f, 0.57f};
constexpr Region kRewardsPanel{"rewards panel", 0.2f, 0.18f, 0.8f, 0.82f};
constexpr Region kRewardCard{"reward card", 0.31f, 0.34f, 0.41f, 0.57f};
constexpr Region kHintCard{"hint equation", 0.08f, 0.27f, 0.39f, 0.36f};
constexpr Region kHintPanelLying{"hint panel", 0.02f, 0.16f, 0.45f, 0.40f};
constexpr Region kFirstStage{"stage 1", 0.165f, 0.2f, 0.235f, 0.33f};
constexpr Region kSecondStage{"stage 2", 0.25f, 0.2f, 0.32f, 0.33f};
constexpr Region kQuizHeaderStanding{"question header", 0.03f, 0.1f, 0.97f, 0.195f};
constexpr Region kHintPanelStanding{"hint panel", 0.03f, 0.23f, 0.97f, 0.39f};

bool Green(const uint8_t* p) { return p[1] > 150 && p[0] < 110 && p[2] < 130; }

void Quiz(char** paths) {
    const char* names[5] = {"question", "celebration", "rewards", "hint", "map"};
    RgbImage shots[5];
    if (!LoadSameSize(paths, shots, 5)) return;
    Check(shots[0].width > shots[0].height, "the window lies");
    for (int i = 0; i < 5; ++i) Drawn(shots[i], names[i]);
    size_t header = Ink(shots[0], kQuizHeader);
    Check(header >= 300, "the question header has text (" + N(header) + " pixels)");
    size_t changed = ChangedPercent(shots[0], shots[1], kWhole);
    size_t green = Count(shots[1], kCelebrationDisc, Green);
    Check(changed >= 30 && green * 100 >= Area(shots[1], kCelebrationDisc) * 20,
          "the celebration covers the bench (" + N(changed) + "% changed) round a green disc (" + N(green) + " pixels)");
    size_t panel = ChangedPercent(shots[0], shots[2], kRewardsPanel);
    float card = LightShare(shots[2], kRewardCard, 0.85f);
    Check(panel >= 30 && card >= 0.4f, "the rewards panel (" + N(panel) + "% changed) holds a card (" + Pct(card) + ")");
    // The dark hint panel where the lab's light first-run note stood, its
    // equation in dark type on a light card.
    size_t hintPanel = ChangedPercent(shots[0], shots[3], kHintPanelLying);
    size_t hintInk = DarkInk(shots[3], kHintCard, 0.35f);
    float hintCard = LightShare(shots[3], kHintCard, 0.8f);
    Check(hintPanel >= 30 && hintCard >= 0.4f && hintInk >= 200,
          "the hint panel opens (" + N(hintPanel) + "% changed) with an equation in dark type (" + N(hintInk) +
              " pixels on a " + Pct(hintCard) + " light card)");
    size_t first = Count(shots[4], kFirstStage, Green), second = Count(shots[4], kSecondStage, Green);
    Check(first >= 40 && second < 10,
          "the map's stage 1 is green, stage 2 not (" + N(first) + " and " + N(second) + " green pixels)");
}

void QuizStanding(const char* questionPath, const char* hintPath, const char* mapPath) {
    RgbImage question = Load(questionPath), hint = Load(hintPath), map = Load(mapPath);
    if (!SameSize(question, hint) || !SameSize(question, map)) {
        Check(false, "the shots have one size");
        return;
    }
    Check(question.height > question.width, "the window stands");
    Drawn(question, "question");
    size_t header = Ink(question, kQuizHeaderStanding);
    Check(header >= 300, "the question header under the top row has text (" + N(header) + " pixels)");
    size_t opened = ChangedPercent(question, hint, kHintPanelStanding);
    size_t hintInk = DarkInk(hint, kHintPanelStanding, 0.35f);
    Check(opened >= 30 && hintInk >= 200,
          "the hint panel opens under the header (" + N(opened) + "% changed, " + N(hintInk) + " dark text pixels)");
    size_t covered = ChangedPercent(hint, map, kWhole);
    Check(covered >= 30, "the map covers the bench (" + N(covered) + "% changed)");
}

} // namespace

// The buttons: add, help, language and sound along the top; the burner over
// Empty in the bottom corner.
constexpr Region kTopButtons{"top buttons", 0.02f, 0.03f, 0.55f, 0.15f};
constexpr Region kBottomButtons{"bottom buttons", 0.02f, 0.76f, 0.16f, 0.96f};
// The equation panel at the right, with the menu closed: the first equation.
constexpr Region kEquationCard{"equation panel", 0.61f, 0.03f, 0.98f, 0.3f};
// The first row of cards in the open menu: their formulas and names.
constexpr Region kCardTexts{"card texts", 0.58f, 0.41f, 0.96f, 0.56f};

void Language(const char* enPath, const char* viPath, const char* viMenuPath, const char* enMenuPath) {
    RgbImage en = Load(enPath), vi = Load(viPath), viMenu = Load(viMenuPath), enMenu = Load(enMenuPath);
    if (!SameSize(en, vi) || !SameSize(en, viMenu) || !SameSize(en, enMenu)) {
        Check(false, "the shots have one size");
        return;
    }
    auto pair = [](const RgbImage& a, const RgbImage& b, const Region& r) {
        size_t inkA = Ink(a, r), inkB = Ink(b, r), differ = Changed(a, b, r);
        Check(inkA >= 300 && inkB >= 300, std::string(r.name) + " hold text in both languages (" + N(inkA) + " and " +
                                              N(inkB) + " text pixels)");
        Check(differ >= 300, std::string(r.name) + " read differently once switched (" + N(differ) + " pixels)");
    };
    pair(en, vi, kTopButtons);
    pair(en, vi, kBottomButtons);
    pair(en, vi, kEquationCard);
    pair(viMenu, enMenu, kCardTexts);
}

// The quiz in English and in Vietnamese: both rows of controls read
// differently once switched.
void QuizLanguage(const char* enPath, const char* viPath) {
    RgbImage en = Load(enPath), vi = Load(viPath);
    if (!SameSize(en, vi)) {
        Check(false, "the shots have one size");
        return;
    }
    for (const Region* r : {&kTopButtons, &kBottomButtons}) {
        size_t inkA = Ink(en, *r), inkB = Ink(vi, *r), differ = Changed(en, vi, *r);
        Check(inkA >= 300 && inkB >= 300, std::string(r->name) + " hold text in both languages (" + N(inkA) + " and " +
                                              N(inkB) + " text pixels)");
        Check(differ >= 300, std::string(r->name) + " read differently once switched (" + N(differ) + " pixels)");
    }
}

// Every shot of one folder against its namesake in the other.
void Same(const char* beforeFolder, const char* afterFolder) {
    size_t compared = 0;
    for (auto& entry : std::filesystem::directory_iterator(beforeFolder)) {
        if (entry.path().extension() != ".png") continue;
        const auto other = std::filesystem::path(afterFolder) / entry.path().filename();
        const std::string name = entry.path().filename().string();
        if (!std::filesystem::exists(other)) {
            Check(false, name + " was taken after too");
            continue;
        }
        RgbImage a = Load(entry.path().c_str()), b = Load(other.c_str());
        ++compared;
        if (!SameSize(a, b)) {
            Check(false, name + " has one size in both");
            continue;
        }
        size_t differ = 0;
        int most = 0;
        for (size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
            int d = 0;
            for (size_t k = i; k < i + 3; ++k)
                d = std::max(d, std::abs(static_cast<int>(a.pixels[k]) - static_cast<int>(b.pixels[k])));
            differ += d > 0;
            most = std::max(most, d);
        }
        Check(differ == 0, name + " is the same (" + N(differ) + " pixels differ, by at most " +
                               N(static_cast<size_t>(most)) + " levels)");
    }
    Check(compared > 0, "there were shots to compare (" + N(compared) + ")");
}

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "same" && argc == 4) {
        Same(argv[2], argv[3]);
        return failures ? 1 : 0;
    }
    if (mode == "lab" && argc == 4) Lab(argv[2], argv[3]);
    else if (mode == "glyphs" && argc == 5) Glyphs(argv[2], argv[3], argv[4]);
    else if (mode == "hint" && argc == 5) Hint(argv[2], argv[3], argv[4]);
    else if (mode == "search" && argc == 4) Search(argv[2], argv[3]);
    else if (mode == "notes" && argc == 4) Notes(argv[2], argv[3]);
    else if (mode == "equation" && argc == 3) Equation(argv[2]);
    else if (mode == "ad" && argc == 6) Ad(argv[2], argv[3], argv[4], argv[5]);
    else if (mode == "quiz-language" && argc == 4) QuizLanguage(argv[2], argv[3]);
    else if (mode == "flame" && argc == 4 && (std::string(argv[2]) == "white" || std::string(argv[2]) == "warm"))
        Flame(argv[2], argv[3]);
    else if (mode == "flash" && argc == 5) Flash(argv[2], argv[3], argv[4]);
    else if (mode == "calm" && argc == 4) Calm(argv[2], argv[3]);
    else if (mode == "veil" && argc == 4) Veil(argv[2], argv[3]);
    else if (mode == "portrait" && argc == 3) Portrait(argv[2]);
    else if (mode == "settled" && argc == 3) Settled(argv[2]);
    else if (mode == "front-end" && argc == 8) FrontEnd(argv + 2);
    else if (mode == "front-end-portrait" && argc == 4) FrontEndStanding(argv[2], argv[3]);
    else if (mode == "front-end-notes" && argc == 9) FrontEndNotes(argv + 2);
    else if (mode == "language" && argc == 6) Language(argv[2], argv[3], argv[4], argv[5]);
    else if (mode == "quiz" && argc == 7) Quiz(argv + 2);
    else if (mode == "quiz-portrait" && argc == 5) QuizStanding(argv[2], argv[3], argv[4]);
    else {
        std::fprintf(stderr, "usage: molarion-shot-check lab BEFORE AFTER | glyphs BASE OTHER_HAN OTHER_TONE |\n"
                             "       hint FIRST AFTER HELP | search BY_NAME NO_MATCH | notes HEATING NO_REACTION |\n"
                             "       equation SHOT | ad OFFER COUNTDOWN CLOSE AFTER | flame white|warm SHOT |\n"
                             "       flash BEFORE BANG AFTER | calm BEFORE BANG | veil QUESTION AFTER |\n"
                             "       settled SHOT | portrait SHOT | quiz-language EN VI |\n"
                             "       front-end SIGN_IN REGISTER SELECTION WRONG LAB BACK | front-end-portrait SIGN_IN SETTINGS |\n"
                             "       front-end-notes GUEST SIGN_OUT_NOTE GUEST_BACK STORE_ERROR SESSION_ONLY SERVER_AWAY HERE |\n"
                             "       language ENGLISH VIETNAMESE VI_MENU EN_MENU |\n"
                             "       quiz QUESTION CELEBRATION REWARDS HINT MAP | quiz-portrait QUESTION HINT MAP\n");
        return 2;
    }
    return failures ? 1 : 0;
}
