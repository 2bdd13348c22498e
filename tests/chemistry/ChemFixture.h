/*
 * Collects table rows as text, writes them to a temporary data folder and points the game's
 * resources there. Substance and Reaction only append rows, so they must be called before Install,
 * which writes everything out. Shared and InState read the store's single instance and need it
 * loaded from that folder. The folder is removed with the fixture.
 */
#pragma once
// A small chemistry database written to a temporary data folder, loaded by
// the game's own store. Tests describe substances and reactions compactly.
#include "core/Datas.h"
#include "engine/Engine.h"
#include "engine/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace chemtest {

// The factor may be left out, so {1, 3} means one unit of substance 1 as a gas.
struct Term {
    int id;
    int state; // 1 solid, 2 liquid, 3 gas, 4 wax, 5 glue
    int factor = 1;
};

class ChemFixture {
public:
    // `states`: state IDs in the order of the substance's rows.
    void Substance(int id, const std::string& symbol, std::vector<int> states, bool dissolves = false, bool free = false) {
        // Substance 1 with symbol H gives "x,1,H,name,0,0", in the column order of the header in
        // Install. Symbols are not quoted, so a comma in one would shift the columns.
        elements_ += "x," + std::to_string(id) + "," + symbol + ",name," + (dissolves ? "1" : "0") + "," +
                     (free ? "1" : "0") + "\r\n";
        // One row for each state; the row IDs start at 1 and run on across substances.
        for (int s : states)
            details_ += std::to_string(++detailRow_) + "," + std::to_string(id) + "," + symbol + "," + std::to_string(s) +
                        ",,,#FF808080\r\n";
    }
    void Reaction(int id, std::vector<Term> inputs, std::vector<Term> outputs, const std::string& heat = "",
                  bool decompose = false) {
        for (auto& t : inputs) inputs_ += Row(++inputRow_, id, t);
        for (auto& t : outputs) outputs_ += Row(++outputRow_, id, t);
        // An empty heat leaves its column blank: reaction 1 with decompose set gives "1,,,1".
        reactions_ += std::to_string(id) + "," + heat + ",," + (decompose ? "1" : "0") + "\r\n";
    }

    // Writes the tables and points the resources at them.
    void Install() {
        // The process ID separates test programs running side by side, and the counter separates
        // fixtures within one.
        dir_ = std::filesystem::temp_directory_path() / ("molarion-chem-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(++counter_));
        // Both folder levels must exist before Write, as a file stream does not create
        // directories.
        std::filesystem::create_directories(dir_ / "Data");
        Write("the", "ID,Name\r\n1,Solid\r\n2,Liquid\r\n3,Gas\r\n4,Wax\r\n5,Glue\r\n");
        Write("the_tung_chat", "ID,ElementID,Symbol,StateID,,,Color\r\n" + details_);
        Write("nguyen_to", "No,ID,Symbol,Name,Dissolve,Free\r\n" + elements_);
        Write("input", "ID,ReactionID,ElementID,Factor,Symbol,StateID\r\n" + inputs_);
        Write("output", "ID,ReactionID,ElementID,Factor,Symbol,StateID\r\n" + outputs_);
        Write("phan_ung", "ID,Temp,Cond,Decompose\r\n" + reactions_);
        // This table and the next hold just their header, so no reaction has a phenomenon.
        Write("loai_hien_tuong", "ID,Name\r\n");
        Write("hien_tuong", "ID,ReactionID,PhenomenonID\r\n");
        Write("lang", "hd,đặc,conc\r\n");
        Write("question", "ReactionID,Source,Destination\r\n");
        std::ofstream(dir_ / "Data" / "quotes.xml") << "<quotes/>";
        // Comes last, so the resources never point at a half-written folder.
        engine::Resources::SetDataFolder(dir_);
    }
    ~ChemFixture() {
        std::error_code ec;
        // The error code keeps a failed removal from throwing out of the destructor. The path is
        // empty if Install was never called, and then there is nothing to remove.
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // The store's shared record of a substance.
    static core::ElementPtr Shared(int id) {
        for (auto& e : core::Datas::Instance()->allElements)
            if (e->ID == id) return e;
        // An unknown ID gives null, which InState dereferences, so its ID must be in the tables.
        return nullptr;
    }
    // A vessel's private copy of a substance in one state.
    static core::ElementPtr InState(int id, int state) {
        auto copy = core::Element::Copy(*Shared(id));
        // The copy gets a new state object of its own, so the shared record keeps its state.
        copy->CurrentState = std::make_shared<core::ElementStates>(state, "");
        return copy;
    }

private:
    // Row 4 of reaction 2 with the term {7, 3, 2} gives "4,2,7,2,s,3": the factor comes before the
    // state, the reverse of their order in Term.
    static std::string Row(int row, int reaction, const Term& t) {
        return std::to_string(row) + "," + std::to_string(reaction) + "," + std::to_string(t.id) + "," +
               std::to_string(t.factor) + ",s," + std::to_string(t.state) + "\r\n";
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode keeps the "\r\n" endings as written on every platform. The temporary stream
        // closes at the end of the statement, so the file is complete on return.
        std::ofstream(dir_ / "Data" / (name + ".txt"), std::ios::binary) << text;
    }

    std::string elements_, details_, inputs_, outputs_, reactions_;
    int detailRow_ = 0, inputRow_ = 0, outputRow_ = 0;
    std::filesystem::path dir_;
    static inline int counter_ = 0;
};

} // namespace chemtest
