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

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lab" && argc == 4) Lab(argv[2], argv[3]);
    else if (mode == "glyphs" && argc == 5) Glyphs(argv[2], argv[3], argv[4]);
    else if (mode == "ad" && argc == 6) Ad(argv[2], argv[3], argv[4], argv[5]);
    else {
        std::fprintf(stderr, "usage: molarion-shot-check lab BEFORE AFTER | glyphs BASE OTHER_HAN OTHER_TONE |\n"
                             "       ad OFFER COUNTDOWN CLOSE AFTER\n");
        return 2;
    }
    return failures ? 1 : 0;
}
