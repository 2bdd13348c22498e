#pragma once
// The renderer's quality levels, 0 (least work) to 5 (most); 2 unless set.
// Drawing code reads what a level lets it spend: how many particles it
// draws, whether soft glows are drawn, how finely curves are cut.
namespace engine {

class Quality {
public:
    static constexpr int kLowest = 0;
    static constexpr int kHighest = 5;
    static constexpr int kDefault = 2;

    static int Level();
    // Kept within kLowest..kHighest.
    static void SetLevel(int level);

    // Share of the particles a drawable would draw at the default level.
    static float ParticleShare();
    // Halos and soft glows round flames, sparks and lamps (off at level 0).
    static bool SoftGlows();
    // Factor on the segments of circles, ellipses and soft dots.
    static float CurveDetail();
};

} // namespace engine
