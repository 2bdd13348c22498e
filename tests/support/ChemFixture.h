#pragma once
// A small chemistry database written to a temporary data folder, loaded by
// the game's own store. Tests describe substances and reactions compactly.
#include "chemistry/ReactController.h"
#include "chemistry/ReactionSoundController.h"
#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Visuals.h"
#include "lab/ContainerController.h"
#include "lab/PhaseVisuals.h"
#include "support/Files.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace engine

namespace chemtest {

// One substance-state row with its colour, "#AARRGGBB" (empty: none given).
struct StateColor {
    int state;
    std::string color;
};

struct Term {
    int id;
    int state; // 1 solid, 2 liquid, 3 gas, 4 wax, 5 glue
    int factor = 1;
};

class ChemFixture {
public:
    // `states`: state IDs in the order of the substance's rows.
    void Substance(int id, const std::string& symbol, std::vector<int> states, bool dissolves = false, bool free = false) {
        elements_ += "x," + std::to_string(id) + "," + symbol + ",name," + (dissolves ? "1" : "0") + "," +
                     (free ? "1" : "0") + "\r\n";
        for (int s : states)
            details_ += std::to_string(++detailRow_) + "," + std::to_string(id) + "," + symbol + "," + std::to_string(s) +
                        ",,,#FF808080\r\n";
    }
    // A substance with its English and Vietnamese names (the extra columns).
    void Named(int id, const std::string& symbol, std::vector<int> states, const std::string& english,
               const std::string& vietnamese, bool dissolves = false) {
        Substance(id, symbol, std::move(states), dissolves);
        elements_.resize(elements_.size() - 2); // the row's CR LF
        elements_ += "," + english + "," + vietnamese + "\r\n";
    }
    // A substance whose rows carry their own colours.
    void Colored(int id, const std::string& symbol, std::vector<StateColor> rows, bool dissolves = false) {
        elements_ += "x," + std::to_string(id) + "," + symbol + ",name," + (dissolves ? "1" : "0") + ",0\r\n";
        for (auto& r : rows)
            details_ += std::to_string(++detailRow_) + "," + std::to_string(id) + "," + symbol + "," +
                        std::to_string(r.state) + ",,," + r.color + "\r\n";
    }
    // `lightOrCatalyst`: "as" for light, "xt" for a catalyst.
    void Reaction(int id, std::vector<Term> inputs, std::vector<Term> outputs, const std::string& heat = "",
                  bool decompose = false, const std::string& lightOrCatalyst = "") {
        for (auto& t : inputs) inputs_ += Row(++inputRow_, id, t);
        for (auto& t : outputs) outputs_ += Row(++outputRow_, id, t);
        reactions_ += std::to_string(id) + "," + heat + "," + lightOrCatalyst + "," + (decompose ? "1" : "0") + "\r\n";
    }

    // A phenomenon row of a reaction (6 fire, 12 glow, ...).
    void Phenomenon(int reactionID, int phenomenonID) {
        phenomena_ += std::to_string(++phenomenonRow_) + "," + std::to_string(reactionID) + "," +
                      std::to_string(phenomenonID) + "\r\n";
    }
    // A row of the language table (the default table holds only "hd").
    void Language(const std::string& key, const std::string& english, const std::string& vietnamese) {
        lang_ += key + "," + vietnamese + "," + english + "\r\n";
    }
    // The four symbol words as the game ships them.
    void SymbolWords() {
        Language("white", "white", "trắng");
        Language("red", "red", "đỏ");
        Language("pure", "pure", "tinh khiết");
    }
    // No language table at all.
    void NoLanguages() { lang_.clear(); }

    // A quiz question: the reaction, the input's and the output's positions;
    // a retired one keeps its number and is no longer asked.
    void Question(int reaction, int source, int destination, bool retired = false) {
        questions_ += std::to_string(reaction) + "," + std::to_string(source) + "," + std::to_string(destination) +
                      (retired ? ",,,1" : "") + "\r\n";
    }

    // Writes the tables and points the resources at them.
    void Install() {
        dir_.emplace("molarion-chem");
        std::filesystem::create_directories(dir_->Path() / "Data");
        Write("the", "ID,Name\r\n1,Solid\r\n2,Liquid\r\n3,Gas\r\n4,Wax\r\n5,Glue\r\n");
        Write("the_tung_chat", "ID,ElementID,Symbol,StateID,,,Color\r\n" + details_);
        Write("nguyen_to", "No,ID,Symbol,Name,Dissolve,Free\r\n" + elements_);
        Write("input", "ID,ReactionID,ElementID,Factor,Symbol,StateID\r\n" + inputs_);
        Write("output", "ID,ReactionID,ElementID,Factor,Symbol,StateID\r\n" + outputs_);
        Write("phan_ung", "ID,Temp,Cond,Decompose\r\n" + reactions_);
        Write("loai_hien_tuong", "ID,Name\r\n");
        Write("hien_tuong", "ID,ReactionID,PhenomenonID\r\n" + phenomena_);
        Write("lang", lang_);
        Write("question", "ReactionID,Source,Destination\r\n" + questions_);
        support::WriteAll(dir_->Path() / "Data" / "quotes.xml", "<quotes/>");
        engine::Resources::SetDataFolder(dir_->Path());
    }

    // The store's shared record of a substance.
    static core::ElementPtr Shared(int id) {
        for (auto& e : core::Datas::Instance()->allElements)
            if (e->ID == id) return e;
        return nullptr;
    }
    // A vessel's private copy of a substance in one state.
    static core::ElementPtr InState(int id, int state) {
        auto copy = core::Element::Copy(*Shared(id));
        copy->CurrentState = std::make_shared<core::ElementStates>(state, "");
        return copy;
    }

private:
    static std::string Row(int row, int reaction, const Term& t) {
        return std::to_string(row) + "," + std::to_string(reaction) + "," + std::to_string(t.id) + "," +
               std::to_string(t.factor) + ",s," + std::to_string(t.state) + "\r\n";
    }
    void Write(const std::string& name, const std::string& text) {
        support::WriteAll(dir_->Path() / "Data" / (name + ".txt"), text);
    }

    std::string elements_, details_, inputs_, outputs_, reactions_, phenomena_, questions_;
    std::string lang_ = "hd,đặc,conc\r\n";
    int detailRow_ = 0, inputRow_ = 0, outputRow_ = 0, phenomenonRow_ = 0;
    std::optional<support::TempFolder> dir_;
};

// Coloured substances for the phenomenon and effect tests. Channels of 0 or 1
// where sums must tie exactly.
inline void ColourPalette(ChemFixture& f) {
    f.Colored(367, "H2O", {{2, "#FF0000FF"}});  // blue
    f.Colored(501, "Red", {{2, "#FFFF0000"}});  // same sum as water
    f.Colored(502, "Yel", {{2, "#FFFFFF00"}});  // lighter
    f.Colored(503, "Ink", {{2, "#80000000"}});  // translucent black liquid
    f.Colored(80, "Hg", {{2, "#FF333333"}});    // darker than water
    f.Colored(1, "H2", {{3, "#80FFFFFF"}});     // colourless gas
    f.Colored(2, "N2", {{3, "#40FFFFFF"}});     // colourless gas
    f.Colored(3, "Cl2", {{3, "#FFCCCC33"}});    // coloured gas
    f.Colored(4, "NO2", {{3, "#FF993300"}});    // darker coloured gas
    f.Colored(600, "S", {{1, "#FFFFFF00"}});    // no gas row
    f.Colored(700, "AgCl", {{1, "#FFFFFFFF"}}); // white precipitate
    f.Colored(800, "Wax", {{4, "#FF00FF00"}});
    f.Colored(801, "Glue", {{5, "#FFFF00FF"}});
    f.Colored(802, "Twice", {{2, "#FF00FF00"}, {2, "#FFFF0000"}}); // two liquid rows: the first counts
    f.Install();
}

// The colour a palette row gives.
inline engine::Color Hex(const std::string& argb) { return core::Utils::CreateColor(argb); }

// `expected` occurs among the info lines in this order (others may come between).
inline bool InfoInOrder(const engine::LogCapture& log, const std::vector<std::string>& expected) {
    auto lines = log.Texts(engine::LogLevel::Info);
    size_t next = 0;
    for (const auto& l : lines)
        if (next < expected.size() && l == expected[next]) ++next;
    return next == expected.size();
}

// A vessel as a lab scene builds it: the reaction engine beside the vessel,
// a liquid and a gas visual, the four effects and the four sound slots.
struct TestVessel {
    engine::SceneObject* root = nullptr;
    chemistry::ReactController* rc = nullptr;
    lab::ContainerController* vessel = nullptr;
    chemistry::ReactionSoundController* sound = nullptr;
    engine::LiquidRenderer* liquid = nullptr;
    engine::ParticleEffect *gas = nullptr, *fire = nullptr, *explosion = nullptr, *fireworks = nullptr,
                           *bubbles = nullptr;
    engine::AudioSource *fireSound = nullptr, *explosionSound = nullptr, *boilingSound = nullptr,
                        *glassSound = nullptr;

    static TestVessel Build(bool withSound = true) {
        TestVessel v;
        v.root = engine::CreateObject("Vessel");
        auto child = [&](const char* name) { return engine::CreateObject(name, &v.root->transform); };
        auto* liquidObj = child("Liquid");
        v.liquid = liquidObj->AddComponent<engine::LiquidRenderer>();
        auto* liquidCtrl = liquidObj->AddComponent<lab::VS_LiquidRendererController>();
        auto* gasObj = child("Gas");
        v.gas = gasObj->AddComponent<engine::ParticleEffect>();
        gasObj->AddComponent<engine::Renderer>();
        auto* air = gasObj->AddComponent<lab::VS_AirController>([&](lab::VS_AirController& a) { a.effect = v.gas; });
        v.fire = child("Fire")->AddComponent<engine::ParticleEffect>();
        v.explosion = child("Explosion")->AddComponent<engine::ParticleEffect>();
        v.fireworks = child("Fireworks")->AddComponent<engine::ParticleEffect>();
        v.bubbles = child("Bubbles")->AddComponent<engine::ParticleEffect>();
        v.vessel = v.root->AddComponent<lab::ContainerController>([&](lab::ContainerController& c) {
            c.liquidCtrl = liquidCtrl;
            c.gasCtrl = air;
        });
        if (withSound) {
            auto* sounds = child("Sounds");
            v.fireSound = sounds->AddComponent<engine::AudioSource>();
            v.explosionSound = sounds->AddComponent<engine::AudioSource>();
            v.boilingSound = sounds->AddComponent<engine::AudioSource>();
            v.glassSound = sounds->AddComponent<engine::AudioSource>();
            v.sound = v.root->AddComponent<chemistry::ReactionSoundController>([&](chemistry::ReactionSoundController& s) {
                s.fire = v.fireSound;
                s.explosion = v.explosionSound;
                s.boiling = v.boilingSound;
                s.glassBreak = v.glassSound;
            });
        }
        v.rc = v.root->AddComponent<chemistry::ReactController>([&](chemistry::ReactController& r) {
            r.fireEffect = v.fire;
            r.explosionParticle = v.explosion;
            r.explosionWithFireworkEffect = v.fireworks;
            r.bubbleEffect = v.bubbles;
        });
        v.rc->SetContainer(v.vessel);
        v.rc->SetSound(v.sound);
        v.vessel->reactor = v.rc;
        return v;
    }

    // Plays of any sound slot so far.
    int SoundPlays() const {
        if (!sound) return 0;
        return fireSound->PlayCount() + explosionSound->PlayCount() + boilingSound->PlayCount() +
               glassSound->PlayCount();
    }
};

} // namespace chemtest
