// molarion-shot-check: reads the window tests' screenshots and checks what
// a player would see. Regions are fractions of the image, from the top left,
// taken from where the lab scene anchors its widgets at 1280 x 720.
//
//   molarion-shot-check lab BEFORE AFTER
//       both shots are real frames, the vessel changed between them and the
//       equation panel holds text only in the second
//   molarion-shot-check glyphs BASE OTHER_HAN OTHER_TONE
//       the search field shows text in BASE and one changed character (a Han
//       character, a Vietnamese tone mark) changes what is drawn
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
#include "engine/sdl/Screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

using engine::sdl::RgbImage;

namespace {

struct Region {
    const char* name;
    float x0, y0, x1, y1; // fractions, top left origin
};

// The top of the equation panel (anchors 0.14 to 0.53 across, from 0.98 down),
// where its first equation stands; y flipped.
constexpr Region kEquations{"equation panel", 0.14f, 0.02f, 0.53f, 0.20f};
// The beaker and what rises from it, left of the open menu (which starts at 0.55).
constexpr Region kVessel{"vessel", 0.36f, 0.30f, 0.54f, 0.95f};
// The search field inside the menu panel.
constexpr Region kSearch{"search field", 0.57f, 0.08f, 0.96f, 0.16f};
// Inside the glass at 1280 x 720, menu closed: from just under the rim (y 0.5)
// to the floor; and the air above the rim.
constexpr Region kInGlass{"inside the glass", 0.40f, 0.52f, 0.60f, 0.84f};
constexpr Region kAboveRim{"above the rim", 0.36f, 0.15f, 0.64f, 0.48f};
// Two bands across the glass: on its floor, and in the liquid above (a
// liquid poured twice stands above 0.72).
constexpr Region kFloorBand{"the floor of the glass", 0.43f, 0.795f, 0.57f, 0.812f};
constexpr Region kLiquidBand{"the liquid above it", 0.43f, 0.73f, 0.57f, 0.76f};
// Portrait (720 x 1280): the vessel with its stand and burner in the middle,
// the two buttons in the lower left corner.
constexpr Region kPortraitApparatus{"vessel, stand and burner", 0.2f, 0.48f, 0.8f, 0.85f};
constexpr Region kPortraitButtons{"button corner", 0.02f, 0.85f, 0.3f, 0.99f};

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
    const double gb = MeanLevel(before, kAboveRim), ga = MeanLevel(after, kAboveRim);
    std::snprintf(line, sizeof line, "no glow over the glass after it (%.1f, %.1f before)", ga, gb);
    Check(ga <= gb + 6, line);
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

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lab" && argc == 4) Lab(argv[2], argv[3]);
    else if (mode == "glyphs" && argc == 5) Glyphs(argv[2], argv[3], argv[4]);
    else if (mode == "flame" && argc == 4 && (std::string(argv[2]) == "white" || std::string(argv[2]) == "warm"))
        Flame(argv[2], argv[3]);
    else if (mode == "flash" && argc == 5) Flash(argv[2], argv[3], argv[4]);
    else if (mode == "portrait" && argc == 3) Portrait(argv[2]);
    else if (mode == "settled" && argc == 3) Settled(argv[2]);
    else {
        std::fprintf(stderr, "usage: molarion-shot-check lab BEFORE AFTER | glyphs BASE OTHER_HAN OTHER_TONE |\n"
                             "       flame white|warm SHOT | flash BEFORE BANG AFTER | settled SHOT | portrait SHOT\n");
        return 2;
    }
    return failures ? 1 : 0;
}
