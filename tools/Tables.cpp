/*
 * Turns a compiled database into the bytes of the game's tables, all in memory, and separately
 * puts such a set on disk. BuildFromFolder reads and compiles a source folder and reaches
 * MakeTables only when neither step reported an error; the caller passes the result to
 * WriteTables. The comma tables are put together row by row in CommaTable, while quotes.xml is
 * built as plain text with escaping.
 */
#include "tools/Tables.h"

#include <fstream>

namespace tools {

namespace fs = std::filesystem;

namespace {

// The loader cuts rows at CR LF only.
constexpr std::string_view kRowEnd = "\r\n";

// Collects rows as one growing text. Fields go in exactly as given, without quoting, so they must
// hold no comma and no CR LF: either would be taken for a separator.
class CommaTable {
public:
    void Row(std::initializer_list<std::string> fields) {
        bool first = true;
        for (const auto& f : fields) {
            if (!first) text_ += ',';
            text_ += f;
            first = false;
        }
        text_ += kRowEnd;
    }
    // Moves the text out, so this is the last call on a table.
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

std::string Flag(bool b) { return b ? "1" : "0"; }
std::string Num(int64_t n) { return std::to_string(n); }

// Returns a pointer into `db`, good only while its states stay unchanged, or null for an unknown
// ID, which MakeTables turns into an empty field.
const std::string* StateName(const Database& db, int32_t id) {
    for (const auto& s : db.states)
        if (s.id == id) return &s.name;
    return nullptr;
}

std::string PhenomenonKeyword(const Database& db, int32_t id) {
    for (const auto& p : db.phenomena)
        if (p.id == id) return p.keyword;
    return {};
}

// Gives the rows of one side of one reaction, without a title. `rowId` is advanced in the caller,
// so numbers run on across reactions: after a first reaction with two inputs, the next one's
// inputs start at 3.
std::string Sides(const std::vector<Term>& terms, int32_t reactionId, int32_t& rowId) {
    CommaTable t;
    for (const auto& term : terms)
        t.Row({Num(rowId++), Num(reactionId), Num(term.substanceId), Num(term.factor), term.formula, Num(term.stateId)});
    return t.Take();
}

} // namespace

// These names must match the keys MakeTables fills. The order differs from that of the Tables map,
// which sorts by name.
const std::vector<std::string>& TableFileNames() {
    static const std::vector<std::string> names{"nguyen_to.txt", "input.txt",   "output.txt",      "phan_ung.txt",
                                                "the.txt",       "the_tung_chat.txt", "loai_hien_tuong.txt",
                                                "hien_tuong.txt", "lang.txt",   "question.txt",    "quotes.xml"};
    return names;
}

// Works byte by byte in a single pass. UTF-8 letters come through whole, since the five replaced
// characters are ASCII, and the ampersands it adds are not escaped again: "a<b" becomes "a&lt;b".
std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

Tables MakeTables(const Database& db) {
    Tables out;

    // Title rows: a key field that is not a number, so the loader skips them.
    CommaTable substances;
    substances.Row({"No", "ID", "Symbol", "Name", "Dissolves", "Free", "English name", "Vietnamese name"});
    CommaTable details;
    details.Row({"ID", "ElementID", "Symbol", "StateID", "State", "", "Color"});
    // `number` counts substances and is separate from their own IDs; `detailId` counts states and
    // does not restart with each substance.
    int32_t number = 1, detailId = 1;
    for (const auto& s : db.substances) {
        // The Vietnamese name is written twice, under "Name" and under "Vietnamese name".
        substances.Row({Num(number++), Num(s.id), s.formula, s.vietnamese, Flag(s.dissolves), Flag(s.free), s.english,
                        s.vietnamese});
        for (const auto& st : s.states) {
            const std::string* name = StateName(db, st.stateId);
            // The empty sixth field matches the untitled column and keeps the colour in the
            // seventh.
            details.Row({Num(detailId++), Num(s.id), s.formula, Num(st.stateId), name ? *name : "", "", st.colour});
        }
    }
    out["nguyen_to.txt"] = substances.Take();
    out["the_tung_chat.txt"] = details.Take();

    CommaTable states;
    states.Row({"ID", "Name", "English name"});
    for (const auto& s : db.states) states.Row({Num(s.id), s.name, s.english});
    out["the.txt"] = states.Take();

    CommaTable types;
    types.Row({"ID", "Name", "English name", "Keyword"});
    for (const auto& p : db.phenomena) types.Row({Num(p.id), p.name, p.english, p.keyword});
    out["loai_hien_tuong.txt"] = types.Take();

    CommaTable reactions, phenomena;
    reactions.Row({"ID", "Temperature", "LightOrCatalyst", "Decompose", "Custom", "Equation"});
    phenomena.Row({"ID", "ReactionID", "PhenomenonID", "Keyword"});
    std::string inputs = "ID,ReactionID,ElementID,Factor,Symbol,StateID\r\n";
    // Copied while `inputs` holds only its title row, so both files get the same one; it must come
    // before the loop.
    std::string outputs = inputs;
    int32_t inputId = 1, outputId = 1, phenomenonId = 1;
    for (const auto& r : db.reactions) {
        const Conditions& c = r.conditions;
        reactions.Row({Num(r.id), c.temperature, c.marker, Flag(c.decompose), Flag(c.custom), r.equation});
        // Inputs and outputs go to separate files, so each has its own counter.
        inputs += Sides(r.inputs, r.id, inputId);
        outputs += Sides(r.outputs, r.id, outputId);
        for (int32_t p : r.phenomena) phenomena.Row({Num(phenomenonId++), Num(r.id), Num(p), PhenomenonKeyword(db, p)});
    }
    out["phan_ung.txt"] = reactions.Take();
    out["hien_tuong.txt"] = phenomena.Take();
    out["input.txt"] = std::move(inputs);
    out["output.txt"] = std::move(outputs);

    CommaTable lang;
    // The language table has no number key: an empty first field is what
    // makes the loader skip the title row.
    lang.Row({"", "Vietnamese", "English"});
    for (const auto& l : db.lang) lang.Row({l.key, l.vietnamese, l.english});
    out["lang.txt"] = lang.Take();

    CommaTable questions;
    questions.Row({"ReactionID", "Source", "Destination", "Starting substance", "Wanted substance", "Retired"});
    // Only retired rows carry the sixth field; the others end after the fifth.
    for (const auto& q : db.questions)
        if (q.retired)
            questions.Row({Num(q.reactionId), Num(q.source), Num(q.destination), q.from, q.to, "1"});
        else
            questions.Row({Num(q.reactionId), Num(q.source), Num(q.destination), q.from, q.to});
    out["question.txt"] = questions.Take();

    std::string quotes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    if (db.quotes.empty()) {
        quotes += "<quotes/>\r\n";
    } else {
        quotes += "<quotes>\r\n";
        for (const auto& q : db.quotes)
            quotes += "  <quote id=\"" + Num(q.id) + "\" category=\"" + XmlEscape(q.category) + "\" author=\"" +
                      XmlEscape(q.author) + "\">" + XmlEscape(q.text) + "</quote>\r\n";
        quotes += "</quotes>\r\n";
    }
    out["quotes.xml"] = std::move(quotes);
    return out;
}

// Works in two passes over the map: write every temporary file, then rename them all.
std::string WriteTables(const Tables& tables, const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot create " + dir.string() + ": " + ec.message();
    // All temporaries first, so a failed write leaves the old tables whole.
    for (const auto& [name, bytes] : tables) {
        fs::path temp = dir / (name + ".tmp");
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a write that fails only then still shows in the check
        // below.
        out.close();
        if (!out) {
            // Clears the temporaries of all tables, including those not reached yet; removing a
            // missing file is no error.
            for (const auto& [other, unused] : tables) fs::remove(dir / (other + ".tmp"), ec);
            return "cannot write " + temp.string();
        }
    }
    for (const auto& [name, bytes] : tables) {
        fs::rename(dir / (name + ".tmp"), dir / name, ec);
        if (ec) return "cannot replace " + (dir / name).string() + ": " + ec.message();
    }
    return {};
}

BuildResult BuildFromFolder(const fs::path& source) {
    BuildResult result;
    SourceTexts texts = ReadSourceFolder(source, result.errors);
    if (!result.errors.empty()) return result;
    CompileResult compiled = Compile(texts);
    // The errors must be moved before Ok() is asked, because it looks at `result`, not at
    // `compiled`. Warnings do not keep the tables from being made.
    result.errors = std::move(compiled.errors);
    result.warnings = std::move(compiled.warnings);
    if (result.Ok()) result.tables = MakeTables(compiled.db);
    return result;
}

} // namespace tools
