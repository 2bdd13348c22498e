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
//   molarion-shot-check front-end SIGN_IN REGISTER SELECTION WRONG LAB BACK
//       the front end's screens at 1280 x 720: each a real frame with text on
//       its panel, each panel different from the one before, the message box
//       over the sign-in after a wrong password, the lab unlike the menu, and
//       the menu again after the lab
//   molarion-shot-check front-end-portrait SIGN_IN SETTINGS
//       the front end standing: the panel under the title, text on it, and
//       the settings unlike the sign-in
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

// Where the front end's panel stands lying (at the right of the title) and
// standing (below it), and the message box over them.
constexpr Region kPanel{"panel", 0.55f, 0.12f, 0.92f, 0.9f};
constexpr Region kPanelStanding{"panel", 0.08f, 0.36f, 0.92f, 0.92f};
constexpr Region kMessage{"message box", 0.3f, 0.32f, 0.7f, 0.68f};
constexpr Region kWhole{"frame", 0, 0, 1, 1};

bool Drawn(const RgbImage& im, const char* name) {
    size_t colours = DistinctColours(im);
    Check(colours >= 200, std::string(name) + " is drawn, not blank (" + N(colours) + " colours)");
    return colours >= 200;
}

// Share of a region's pixels that differ clearly between two shots, in percent.
size_t ChangedPercent(const RgbImage& a, const RgbImage& b, const Region& r) {
    return Changed(a, b, r) * 100 / std::max<size_t>(1, Area(a, r));
}

void FrontEnd(char** paths) {
    const char* names[6] = {"sign-in", "registration", "scene selection", "wrong password", "lab", "back to the menu"};
    RgbImage shots[6];
    for (int i = 0; i < 6; ++i) shots[i] = Load(paths[i]);
    for (int i = 1; i < 6; ++i)
        if (!SameSize(shots[0], shots[i])) {
            Check(false, "the shots have one size");
            return;
        }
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

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lab" && argc == 4) Lab(argv[2], argv[3]);
    else if (mode == "glyphs" && argc == 5) Glyphs(argv[2], argv[3], argv[4]);
    else if (mode == "front-end" && argc == 8) FrontEnd(argv + 2);
    else if (mode == "front-end-portrait" && argc == 4) FrontEndStanding(argv[2], argv[3]);
    else {
        std::fprintf(stderr, "usage: molarion-shot-check lab BEFORE AFTER | glyphs BASE OTHER_HAN OTHER_TONE\n"
                             "       | front-end SIGN_IN REGISTER SELECTION WRONG LAB BACK\n"
                             "       | front-end-portrait SIGN_IN SETTINGS\n");
        return 2;
    }
    return failures ? 1 : 0;
}
