#pragma once
// The pictures on a substance card: the card itself, and its state's picture
// in the substance's colour (a flask for a liquid, a lump or powder for a
// solid, a cloud for a gas). Each is a widget's drawable beside its Image,
// whose colour it takes.
#include "engine/Drawing.h"

#include <string>
#include <vector>

namespace lab::draw {

// A card with a soft shadow, lighter at the top. Kept with its labels and
// pictures while they stay the same.
class CardPicture : public engine::Drawable {
public:
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
    Keeping PictureKeeping() const override { return Keeping::WithChildren; }
};

// An Erlenmeyer flask: the glass, or the liquid inside it.
class FlaskPicture : public engine::Drawable {
public:
    bool liquid = false;
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
};

// Lumps of a solid: one, two or three rocks, or a powder mound; which one is
// the place of the Image's sprite among `variants` (the first when absent).
class LumpPicture : public engine::Drawable {
public:
    std::vector<std::string> variants;
    int Variant() const;
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
};

// A puffy cloud of a gas.
class CloudPicture : public engine::Drawable {
public:
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
};

} // namespace lab::draw
