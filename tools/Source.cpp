/*
 * Turns the plain-text chemistry sources into a Database, with lists of errors and warnings beside
 * it. ReadSourceFolder gathers the files into a SourceTexts, and Compile hands that to a Compiler,
 * which takes the kinds of table in a fixed order because later ones look up what earlier ones
 * registered. A record goes through RecordLines and Fields and then through the checks of its own
 * table. One with an error is left out and work goes on with the next line, so a single run can
 * show many errors. A reaction that does not balance gives a warning only and stays in the
 * database.
 */
#include "tools/Source.h"

#include "engine/Resources.h"
#include "engine/Strings.h"
#include "tools/Formula.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace tools {

namespace fs = std::filesystem;

std::string Diagnostic::Text() const {
    if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

namespace {

using engine::Trim;

// Changes the ASCII letters A to Z only. The bytes of multi-byte UTF-8 characters fall outside
// that range, so accented text passes through intact.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A whole decimal number that fits 32 bits; a sign only when `allowNegative`.
std::optional<int32_t> ParseNumber(std::string_view s, bool allowNegative = false) {
    if (s.empty()) return std::nullopt;
    // The minus sign needs a test of its own because from_chars accepts one for a signed type.
    if (s.front() == '+') return std::nullopt;
    if (s.front() == '-' && !allowNegative) return std::nullopt;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Both halves are needed: the error code catches text without digits and values beyond 32
    // bits, such as 3000000000, while the end pointer catches trailing text, such as "12a", where
    // from_chars itself succeeds with 12.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}


// One record with its place in the file. The text is a view into the file's contents, so a Line
// must not outlive the TextFile it was cut from.
struct Line {
    int number;
    std::string_view text;
};

// The record lines of a file: no blank lines, no comments, no byte-order mark.
std::vector<Line> RecordLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<Line> lines;
    // Counts every line, the skipped blank and comment lines too, so that a reported number
    // matches what an editor shows.
    int number = 0;
    while (true) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        std::string_view t = Trim(raw);
        if (!t.empty() && t.front() != '#') lines.push_back({number, t});
        // Tests the find result, not whether text is empty: a last line without a line break is
        // still handled, and an empty file ends after one round with no records.
        if (end == std::string_view::npos) break;
    }
    return lines;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The state written after each term of an equation.
const std::map<std::string, std::string, std::less<>>& TermStates() {
    // Both "l" and "aq" become "liquid", so the state ID of a term no longer tells a solution from
    // a pure liquid; only the equation text kept in the reaction does. The words on the right must
    // exist as English names in the state table, since ParseTerm looks them up there.
    static const std::map<std::string, std::string, std::less<>> codes{
        {"s", "solid"}, {"l", "liquid"}, {"aq", "liquid"}, {"g", "gas"}, {"wax", "wax"}, {"glue", "glue"}};
    return codes;
}

// Holds the lookup tables built while one set of sources is compiled, and writes into a
// CompileResult owned by the caller, which must outlive it. An instance is meant for one Run: the
// tables are not cleared, so a second Run would see the first one's IDs as duplicates.
class Compiler {
public:
    explicit Compiler(CompileResult& out) : out_(out), db_(out.db) {}

    // The order matters. Substances look up state words, reactions look up formulas, states and
    // phenomenon keywords, and questions look up finished reactions. Moving a step ahead of one it
    // depends on would report good records as unknown. Language texts and quotes depend on none of
    // the others.
    void Run(const SourceTexts& src) {
        States(src.states);
        Phenomena(src.phenomena);
        for (const auto& f : src.substances) Substances(f);
        for (const auto& f : src.reactions) Reactions(f);
        if (src.questions) Questions(*src.questions);
        if (src.lang) Lang(*src.lang);
        if (src.quotes) Quotes(*src.quotes);
    }

private:
    void Error(const TextFile& f, int line, std::string message) {
        out_.errors.push_back({f.name, line, std::move(message)});
    }
    void Warning(const TextFile& f, int line, std::string message) {
        out_.warnings.push_back({f.name, line, std::move(message)});
    }
    static std::string At(const Diagnostic& d) { return d.file + ":" + std::to_string(d.line); }

    // Cuts a line into exactly `min`..`max` fields (missing trailing ones come
    // back empty); reports and returns nullopt otherwise.
    std::optional<std::vector<std::string>> Fields(const TextFile& f, const Line& l, size_t min, size_t max,
                                                   std::string_view layout) {
        SplitResult split = SplitFields(l.text);
        if (!split.error.empty()) {
            Error(f, l.number, split.error);
            return std::nullopt;
        }
        if (split.fields.size() < min || split.fields.size() > max) {
            Error(f, l.number,
                  std::to_string(split.fields.size()) + " fields where " +
                      (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
                      " are expected: " + std::string(layout));
            return std::nullopt;
        }
        // Pads a short record so callers can index up to max - 1 without a size check. A reaction
        // written as "7 | equation" comes back with four fields, the last two empty.
        split.fields.resize(max);
        return split.fields;
    }

    // The game's tables are comma-separated, so their fields cannot hold one.
    bool NoComma(const TextFile& f, const Line& l, const std::string& field, std::string_view what) {
        if (field.find(',') == std::string::npos) return true;
        Error(f, l.number, "a comma in the " + std::string(what) + " '" + field + "' (the game's tables are comma-separated)");
        return false;
    }

    // IDs start at 1: zero, signs, fractions and values beyond 32 bits are all refused. The value
    // returned is a number, and callers build the key for Unique from it, so "07" and "7" count as
    // the same ID.
    std::optional<int32_t> Id(const TextFile& f, const Line& l, const std::string& field, std::string_view what) {
        auto id = ParseNumber(field);
        if (!id || *id <= 0) {
            Error(f, l.number, std::string(what) + " '" + field + "' is not a positive whole number");
            return std::nullopt;
        }
        return id;
    }

    // Remembers where an ID was first seen; reports a second use.
    bool Unique(std::map<std::string, Diagnostic>& seen, const std::string& key, const TextFile& f, const Line& l,
                std::string_view what) {
        // try_emplace leaves an existing entry alone, so a third use of a key is still reported
        // against the first place. The Diagnostic serves only as a file and line here; its message
        // stays empty.
        auto [it, added] = seen.try_emplace(key, Diagnostic{f.name, l.number, {}});
        if (added) return true;
        Error(f, l.number, "duplicate " + std::string(what) + " " + key + " (first at " + At(it->second) + ")");
        return false;
    }

    // Fills db_.states and stateByWord_, keyed by the English name in lower case: "Solid" is
    // stored under "solid". Names that differ only in ASCII case therefore clash. The ID is
    // registered before the names are checked, so a row refused for its name still occupies its
    // ID.
    void States(const TextFile& f) {
        std::map<std::string, Diagnostic> ids;
        for (const Line& l : RecordLines(f.text)) {
            auto fields = Fields(f, l, 3, 3, "ID | name | English name");
            if (!fields) continue;
            auto id = Id(f, l, (*fields)[0], "state ID");
            if (!id || !Unique(ids, std::to_string(*id), f, l, "state ID")) continue;
            if (!NoComma(f, l, (*fields)[1], "name") || !NoComma(f, l, (*fields)[2], "English name")) continue;
            std::string keyword = Lower((*fields)[2]);
            if (stateByWord_.contains(keyword)) {
                Error(f, l.number, "duplicate state name '" + (*fields)[2] + "'");
                continue;
            }
            stateByWord_[keyword] = *id;
            db_.states.push_back({*id, (*fields)[1], (*fields)[2], keyword});
        }
    }

    void Phenomena(const TextFile& f) {
        std::map<std::string, Diagnostic> ids;
        for (const Line& l : RecordLines(f.text)) {
            auto fields = Fields(f, l, 4, 4, "ID | name | English name | source keyword");
            if (!fields) continue;
            auto id = Id(f, l, (*fields)[0], "phenomenon ID");
            if (!id || !Unique(ids, std::to_string(*id), f, l, "phenomenon ID")) continue;
            const std::string& keyword = (*fields)[3];
            if (!NoComma(f, l, (*fields)[1], "name") || !NoComma(f, l, (*fields)[2], "English name")) continue;
            // A space or a comma could not work in a keyword, because Reactions splits its
            // phenomena field at commas. Refusing the empty keyword also means that a stray comma
            // in that field can never match a phenomenon.
            if (keyword.empty() || keyword.find_first_of(" ,") != std::string::npos) {
                Error(f, l.number, "the keyword '" + keyword + "' must be one word");
                continue;
            }
            if (phenomenonByWord_.contains(keyword)) {
                Error(f, l.number, "duplicate phenomenon keyword '" + keyword + "'");
                continue;
            }
            phenomenonByWord_[keyword] = *id;
            db_.phenomena.push_back({*id, (*fields)[1], (*fields)[2], keyword});
        }
    }

    std::string KnownStates() const {
        std::string s;
        for (const auto& st : db_.states) s += (s.empty() ? "" : ", ") + st.keyword;
        return s;
    }

    // "liquid #66A8D8F0; solid #E6F0F8FF"
    std::optional<std::vector<SubstanceState>> StateList(const TextFile& f, const Line& l, std::string_view text) {
        std::vector<SubstanceState> states;
        while (true) {
            size_t semi = text.find(';');
            std::string_view item = Trim(text.substr(0, semi));
            size_t space = item.find(' ');
            std::string word(Trim(item.substr(0, space)));
            std::string_view colour = space == std::string_view::npos ? std::string_view{} : Trim(item.substr(space));
            auto it = stateByWord_.find(word);
            if (it == stateByWord_.end()) {
                Error(f, l.number, "unknown state '" + word + "' (known: " + KnownStates() + ")");
                return std::nullopt;
            }
            // Nine characters are '#' and eight hex digits, two each for alpha, red, green and
            // blue; a six-digit colour without alpha is refused. The size test comes first so that
            // colour[0] is not read from an empty view.
            bool hex = colour.size() == 9 && colour[0] == '#' &&
                       std::all_of(colour.begin() + 1, colour.end(), [](char c) { return IsHex(c); });
            if (!hex) {
                Error(f, l.number, "the " + word + " state needs a colour #AARRGGBB, not '" + std::string(colour) + "'");
                return std::nullopt;
            }
            for (const auto& s : states)
                if (s.stateId == it->second) {
                    Error(f, l.number, "the " + word + " state is listed twice");
                    return std::nullopt;
                }
            // Stores one spelling for each colour: "#66a8d8f0" and "#66A8D8F0" both end up as the
            // latter.
            std::string upper(colour);
            for (char& c : upper)
                if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
            states.push_back({it->second, upper});
            if (semi == std::string_view::npos) break;
            text = text.substr(semi + 1);
        }
        return states;
    }

    std::optional<bool> YesNo(const TextFile& f, const Line& l, const std::string& field, std::string_view what) {
        if (field == "yes") return true;
        if (field == "no") return false;
        Error(f, l.number, std::string(what) + " must be yes or no, not '" + field + "'");
        return std::nullopt;
    }

    // Called once per substance file, so IDs and formulas are tracked in members and must be
    // unique across all the files. A row that is refused never enters substanceByFormula_, so
    // equations that use its formula are then reported as having an unknown formula as well.
    void Substances(const TextFile& f) {
        for (const Line& l : RecordLines(f.text)) {
            auto fields = Fields(f, l, 7, 7, "ID | formula | states | dissolves | free | English name | Vietnamese name");
            if (!fields) continue;
            auto& v = *fields;
            auto id = Id(f, l, v[0], "substance ID");
            if (!id) continue;
            // A duplicate is still checked through, so one run shows every fault.
            bool duplicate = !Unique(substanceIds_, std::to_string(*id), f, l, "substance ID");
            Substance s;
            s.id = *id;
            s.formula = v[1];
            if (s.formula.empty()) {
                Error(f, l.number, "empty formula");
                continue;
            }
            if (!NoComma(f, l, v[1], "formula") || !NoComma(f, l, v[5], "English name") ||
                !NoComma(f, l, v[6], "Vietnamese name"))
                continue;
            // Only the error is used here; the atoms are counted again when a reaction is
            // balanced. The check means that each formula a term can refer to has already parsed
            // once.
            FormulaResult atoms = ParseFormula(s.formula);
            if (!atoms.Ok()) {
                Error(f, l.number, "formula '" + s.formula + "': " + atoms.error);
                continue;
            }
            // All three are evaluated before any is tested, so a row with a bad state list and a
            // bad yes/no value gets both messages.
            auto states = StateList(f, l, v[2]);
            auto dissolves = YesNo(f, l, v[3], "dissolves");
            auto free = YesNo(f, l, v[4], "free");
            if (!states || !dissolves || !free || duplicate) continue;
            if (v[5].empty() || v[6].empty()) {
                Error(f, l.number, "the English and the Vietnamese name are both needed");
                continue;
            }
            // The index stored is the place the substance is about to take at the end of
            // db_.substances. Nothing may refuse the row between here and the push_back, or the
            // map would point at the wrong substance. This test also comes after the duplicate-ID
            // test, so a row with a repeated ID does not claim its formula.
            if (auto [it, added] = substanceByFormula_.try_emplace(s.formula, db_.substances.size()); !added) {
                Error(f, l.number, "duplicate formula " + s.formula + " (also substance " +
                                       std::to_string(db_.substances[it->second].id) + ")");
                continue;
            }
            s.states = std::move(*states);
            s.dissolves = *dissolves;
            s.free = *free;
            s.english = v[5];
            s.vietnamese = v[6];
            db_.substances.push_back(std::move(s));
        }
    }

    std::string StateWord(int32_t stateId) const {
        for (const auto& s : db_.states)
            if (s.id == stateId) return s.keyword;
        return std::to_string(stateId);
    }

    // "2H2O(l)"
    std::optional<Term> ParseTerm(const TextFile& f, const Line& l, std::string_view text) {
        text = Trim(text);
        // Searches from the right because formulas have brackets of their own. If the state is
        // left off "Ca(OH)2", the text does not end in a bracket, code stays empty and the term is
        // refused. In "Fe(OH)" the last brackets hold "OH", which is not a state code.
        size_t open = text.rfind('(');
        std::string_view code;
        if (!text.empty() && text.back() == ')' && open != std::string_view::npos)
            code = text.substr(open + 1, text.size() - open - 2);
        auto state = TermStates().find(code);
        if (code.empty() || state == TermStates().end()) {
            Error(f, l.number, "the term '" + std::string(text) + "' must end with its state: (s), (l), (aq), (g), (wax) or (glue)");
            return std::nullopt;
        }
        std::string_view body = Trim(text.substr(0, open));
        // Leading digits always belong to the coefficient. Without any, the default factor of the
        // Term stands; an explicit 0 or a number beyond 32 bits is an error.
        size_t digits = 0;
        while (digits < body.size() && body[digits] >= '0' && body[digits] <= '9') ++digits;
        Term term;
        if (digits > 0) {
            auto factor = ParseNumber(body.substr(0, digits));
            if (!factor || *factor < 1) {
                Error(f, l.number, "bad coefficient in '" + std::string(text) + "'");
                return std::nullopt;
            }
            term.factor = *factor;
        }
        term.formula = std::string(Trim(body.substr(digits)));
        auto sub = substanceByFormula_.find(term.formula);
        if (sub == substanceByFormula_.end()) {
            Error(f, l.number, "unknown formula '" + term.formula + "' (not in the substance files)");
            return std::nullopt;
        }
        const Substance& s = db_.substances[sub->second];
        term.substanceId = s.id;
        // Goes from code to word to ID: "aq" to "liquid" to the ID that the state table gives it.
        // This step fails when that table has no row with the word, although the code itself is
        // valid.
        auto stateIt = stateByWord_.find(state->second);
        if (stateIt == stateByWord_.end()) {
            Error(f, l.number, "states.txt has no state '" + state->second + "'");
            return std::nullopt;
        }
        term.stateId = stateIt->second;
        // Keeps an equation from using a substance in a state for which its row gives no colour.
        bool listed = std::any_of(s.states.begin(), s.states.end(),
                                  [&](const SubstanceState& st) { return st.stateId == term.stateId; });
        if (!listed) {
            std::string have;
            for (const auto& st : s.states) have += (have.empty() ? "" : ", ") + StateWord(st.stateId);
            Error(f, l.number, term.formula + " is used as " + state->second + " but substance " + std::to_string(s.id) +
                                   " lists only " + have);
            return std::nullopt;
        }
        return term;
    }

    // Cuts at each plus sign, with or without spaces around it, so a formula cannot contain one. A
    // bad term is reported and the remaining terms are still read, but the side as a whole then
    // comes back as nullopt. An empty term, as in "A(s) + + B(s)", ends the side at once.
    std::optional<std::vector<Term>> ParseSide(const TextFile& f, const Line& l, std::string_view side) {
        std::vector<Term> terms;
        bool ok = true;
        while (true) {
            size_t plus = side.find('+');
            std::string_view piece = Trim(side.substr(0, plus));
            if (piece.empty()) {
                Error(f, l.number, "an empty term in the equation");
                return std::nullopt;
            }
            if (auto t = ParseTerm(f, l, piece))
                terms.push_back(std::move(*t));
            else
                ok = false;
            if (plus == std::string_view::npos) break;
            side = side.substr(plus + 1);
        }
        if (!ok) return std::nullopt;
        return terms;
    }

    // Checks one equation per line and stores it only if its ID, both sides, conditions and
    // phenomena all pass. The ID goes into reactionIds_ as soon as it is read, but into
    // reactionIndex_ only when the reaction is stored; Questions relies on that difference.
    void Reactions(const TextFile& f) {
        for (const Line& l : RecordLines(f.text)) {
            auto fields = Fields(f, l, 2, 4, "ID | equation | conditions | phenomena");
            if (!fields) continue;
            auto& v = *fields;
            auto id = Id(f, l, v[0], "reaction ID");
            if (!id) continue;
            bool duplicate = !Unique(reactionIds_, std::to_string(*id), f, l, "reaction ID");
            Reaction r;
            r.id = *id;
            r.equation = v[1];
            r.where = {f.name, l.number, {}};
            if (!NoComma(f, l, v[1], "equation")) continue;

            std::string_view eq = v[1];
            std::string_view arrow = "->";
            // The ASCII arrow is looked for first and the Unicode one only if it is absent. The
            // second search below uses whichever was found and starts just past it, so a chain
            // such as "A -> B -> C" is refused.
            size_t at = eq.find(arrow);
            if (at == std::string_view::npos) {
                arrow = "\xE2\x86\x92"; // →
                at = eq.find(arrow);
            }
            if (at == std::string_view::npos || eq.find(arrow, at + arrow.size()) != std::string_view::npos) {
                Error(f, l.number, "the equation needs exactly one ' -> '");
                continue;
            }
            // Both sides, the conditions and the phenomena are read before anything is dropped, so
            // one line can report errors from each of them.
            auto inputs = ParseSide(f, l, eq.substr(0, at));
            auto outputs = ParseSide(f, l, eq.substr(at + arrow.size()));

            std::string condError;
            auto conditions = ParseConditions(v[2], condError);
            if (!conditions) Error(f, l.number, condError);

            bool phenomenaOk = true;
            if (!v[3].empty()) {
                // Commas are allowed in this field because they separate its keywords, so it does
                // not go through NoComma. An unknown or repeated keyword is reported and the loop
                // goes on to the next. Keywords keep the case of the phenomenon table.
                std::string_view rest = v[3];
                while (true) {
                    size_t comma = rest.find(',');
                    std::string word(Trim(rest.substr(0, comma)));
                    auto it = phenomenonByWord_.find(word);
                    if (it == phenomenonByWord_.end()) {
                        std::string known;
                        for (const auto& p : db_.phenomena) known += (known.empty() ? "" : ", ") + p.keyword;
                        Error(f, l.number, "unknown phenomenon '" + word + "' (known: " + known + ")");
                        phenomenaOk = false;
                    } else if (std::find(r.phenomena.begin(), r.phenomena.end(), it->second) != r.phenomena.end()) {
                        Error(f, l.number, "the phenomenon '" + word + "' is listed twice");
                        phenomenaOk = false;
                    } else {
                        r.phenomena.push_back(it->second);
                    }
                    if (comma == std::string_view::npos) break;
                    rest = rest.substr(comma + 1);
                }
            }
            if (!inputs || !outputs || !conditions || !phenomenaOk || duplicate) continue;
            r.inputs = std::move(*inputs);
            r.outputs = std::move(*outputs);
            r.conditions = std::move(*conditions);

            // Balance is checked on the finished terms with their factors. "2H2(g) + O2(g) ->
            // 2H2O(l)" has H 4 and O 2 on both sides and passes; without the first 2, the hydrogen
            // would differ, 2 against 4. The outcome is only a warning, and the reaction is stored
            // either way.
            std::vector<BalanceTerm> left, right;
            for (const auto& t : r.inputs) left.push_back({t.factor, t.formula});
            for (const auto& t : r.outputs) right.push_back({t.factor, t.formula});
            BalanceResult balance = CheckBalance(left, right);
            if (!balance.Ok())
                Warning(f, l.number, "reaction " + v[0] + ": " + balance.error);
            else if (!balance.Balanced())
                Warning(f, l.number, "reaction " + v[0] + " does not balance (" + balance.Difference() + ")");

            // Taken before the push_back, so the size is the index the reaction will have. An
            // index stays valid when the vector grows, which a pointer or reference would not.
            reactionIndex_[r.id] = db_.reactions.size();
            db_.reactions.push_back(std::move(r));
        }
    }

    // Zero-based place of the first term with this formula. Factor and state are ignored: in
    // "2H2(g) + O2(g)" the formula "O2" is at 1, and a formula listed twice gives its first place.
    template <class T> static std::optional<int32_t> Position(const std::vector<T>& terms, const std::string& formula) {
        for (size_t i = 0; i < terms.size(); ++i)
            if (terms[i].formula == formula) return static_cast<int32_t>(i);
        return std::nullopt;
    }

    // Turns each question into a reaction ID and two positions, one among the inputs and one among
    // the outputs. The positions follow the order of terms in the equation, so reordering an
    // equation changes the numbers stored here although the question's text stays the same.
    void Questions(const TextFile& f) {
        for (const Line& l : RecordLines(f.text)) {
            auto fields = Fields(f, l, 3, 4, "reaction ID | starting substance | wanted substance [| retired]");
            if (!fields) continue;
            auto& v = *fields;
            auto id = Id(f, l, v[0], "reaction ID");
            if (!id) continue;
            if (!NoComma(f, l, v[1], "starting substance") || !NoComma(f, l, v[2], "wanted substance")) continue;
            // Fields has padded the record to four entries, so a question without the last field
            // arrives here with an empty one and counts as not retired.
            const bool retired = v.size() > 3 && !v[3].empty();
            if (retired && v[3] != "retired") {
                Error(f, l.number, "the fourth field can only be 'retired', not '" + v[3] + "'");
                continue;
            }
            // Finds stored reactions only. If the ID is in reactionIds_ but not here, its line was
            // refused earlier, and the question is dropped without a second message; an ID in
            // neither is reported as unknown.
            auto it = reactionIndex_.find(*id);
            if (it == reactionIndex_.end()) {
                // A reaction with errors of its own is already reported.
                if (!reactionIds_.contains(std::to_string(*id))) Error(f, l.number, "unknown reaction " + v[0]);
                continue;
            }
            const Reaction& r = db_.reactions[it->second];
            auto source = Position(r.inputs, v[1]);
            auto destination = Position(r.outputs, v[2]);
            // The two ends are tested separately so that a question with both wrong gets both
            // messages. Each message also names the line of the reaction, which is why the
            // reaction keeps its place in `where`.
            if (!source) Error(f, l.number, "'" + v[1] + "' is not an input of reaction " + v[0] + " (" + At(r.where) + ")");
            if (!destination)
                Error(f, l.number, "'" + v[2] + "' is not an output of reaction " + v[0] + " (" + At(r.where) + ")");
            if (!source || !destination) continue;
            db_.questions.push_back({*id, *source, *destination, v[1], v[2], retired});
        }
    }

    // Each row needs its key and both texts. Keys are compared exactly, so two that differ only in
    // case are two keys. A row refused for an empty field or a comma does not claim its key,
    // because Unique runs last.
    void Lang(const TextFile& f) {
        std::map<std::string, Diagnostic> keys;
        for (const Line& l : RecordLines(f.text)) {
            auto fields = Fields(f, l, 3, 3, "key | English | Vietnamese");
            if (!fields) continue;
            auto& v = *fields;
            if (v[0].empty() || v[1].empty() || v[2].empty()) {
                Error(f, l.number, "the key, the English and the Vietnamese text are all needed");
                continue;
            }
            if (!NoComma(f, l, v[0], "key") || !NoComma(f, l, v[1], "English text") ||
                !NoComma(f, l, v[2], "Vietnamese text"))
                continue;
            if (!Unique(keys, v[0], f, l, "language key")) continue;
            db_.lang.push_back({v[0], v[1], v[2]});
        }
    }

    // Only the ID and the text are required; category and author may be empty. Commas are accepted
    // in these fields, unlike in the other tables. A bar is still refused, since SplitFields does
    // not allow one inside a field.
    void Quotes(const TextFile& f) {
        std::map<std::string, Diagnostic> ids;
        for (const Line& l : RecordLines(f.text)) {
            auto fields = Fields(f, l, 4, 4, "ID | category | author | text");
            if (!fields) continue;
            auto& v = *fields;
            auto id = Id(f, l, v[0], "quote ID");
            if (!id || !Unique(ids, std::to_string(*id), f, l, "quote ID")) continue;
            if (v[3].empty()) {
                Error(f, l.number, "empty quote text");
                continue;
            }
            db_.quotes.push_back({*id, v[1], v[2], v[3]});
        }
    }

    CompileResult& out_;
    Database& db_;
    std::map<std::string, int32_t, std::less<>> stateByWord_;
    std::map<std::string, int32_t, std::less<>> phenomenonByWord_;
    // These two are members, while the other ID maps are local to their methods, because
    // substances and reactions are spread over several files and their IDs must be unique across
    // all of them.
    std::map<std::string, Diagnostic> substanceIds_;
    std::map<std::string, Diagnostic> reactionIds_;
    // Index into db_.substances, not the substance ID; reactionIndex_ likewise maps a reaction ID
    // to its place in db_.reactions. Both stay right only while those vectors are appended to and
    // never reordered.
    std::map<std::string, size_t, std::less<>> substanceByFormula_;
    std::map<int32_t, size_t> reactionIndex_;
};

} // namespace

// "7 | H2O | " gives "7", "H2O" and an empty third field, and "a | | b" has an empty field in the
// middle. "a|b" is an error, and so is a line that starts with a bar. On an error the fields are
// cleared, so callers must look at the error first. An empty line gives one empty field.
SplitResult SplitFields(std::string_view line) {
    SplitResult out;
    line = Trim(line);
    size_t start = 0;
    // Runs one step past the last character so that the end of the line closes the last field just
    // as a bar does.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '|') continue;
        if (i < line.size()) {
            // A bar at the very end needs a space only before it, because Trim has already removed
            // what followed.
            bool spaced = i > 0 && line[i - 1] == ' ' && (i + 1 == line.size() || line[i + 1] == ' ');
            if (!spaced) {
                out.fields.clear();
                out.error = "a bar inside a field (fields are separated by ' | ', and no field may contain a bar)";
                return out;
            }
        }
        out.fields.emplace_back(Trim(line.substr(start, i - start)));
        start = i + 1;
    }
    return out;
}

// Reads space-separated words in any order, each kind at most once. No words at all is valid and
// gives the default conditions. `error` is written only on failure, so it means something only
// when the result is nullopt. A condition may not contain spaces: "heat >= 500" is read as three
// words and fails at ">=".
std::optional<Conditions> ParseConditions(std::string_view words, std::string& error) {
    Conditions c;
    bool heat = false, light = false, catalyst = false;
    auto fail = [&](std::string message) {
        error = std::move(message);
        return std::nullopt;
    };
    words = Trim(words);
    while (!words.empty()) {
        size_t space = words.find(' ');
        std::string_view w = words.substr(0, space);
        words = space == std::string_view::npos ? std::string_view{} : Trim(words.substr(space));
        std::string word(w);
        // Matches on the prefix because the comparison is written onto the word. Something like
        // "heater" gets in here too, but its rest "er" starts with no operator, so it ends as an
        // unknown condition.
        if (w.starts_with("heat")) {
            if (heat) return fail("more than one heat condition");
            heat = true;
            std::string_view rest = w.substr(4);
            if (rest.empty()) {
                c.temperature = "9999";
                continue;
            }
            std::string_view op;
            // The two-character operators must come before their first characters. With ">" tried
            // first, ">=500" would leave "=500", which is not a number.
            for (std::string_view candidate : {">=", "<=", ">", "<", "="})
                if (rest.starts_with(candidate)) {
                    op = candidate;
                    break;
                }
            if (op.empty()) return fail("unknown condition '" + word + "'");
            std::string_view number = rest.substr(op.size());
            if (op == "=") {
                // A dash after the first character makes a range: "heat=300-400" gives "300-400",
                // and equal ends are allowed. A dash in first place, as in "heat=-5", is a sign
                // and falls through to the single number below, which refuses it.
                size_t dash = number.find('-');
                if (dash != std::string_view::npos && dash > 0) {
                    auto a = ParseNumber(number.substr(0, dash));
                    auto b = ParseNumber(number.substr(dash + 1));
                    if (!a || !b) return fail("'" + word + "': a range is heat=A-B with A and B not negative");
                    if (*a > *b) return fail("'" + word + "': the range runs backwards");
                    c.temperature = std::to_string(*a) + "-" + std::to_string(*b);
                    continue;
                }
                auto n = ParseNumber(number);
                // The game reads 9999 as "any temperature" and cannot read a
                // negative number alone.
                if (!n) return fail("'" + word + "': heat=N needs a number N of 0 or more");
                if (*n == 9999) return fail("'" + word + "': 9999 means heat without a temperature; write heat");
                c.temperature = std::to_string(*n);
                continue;
            }
            // Negative limits are allowed after a comparison, so "heat>-10" gives ">-10". The
            // number is written back from its parsed value, which drops leading zeros: "heat>=050"
            // becomes ">=50".
            auto n = ParseNumber(number, true);
            if (!n) return fail("'" + word + "': a whole number is expected after " + std::string(op));
            c.temperature = std::string(op) + std::to_string(*n);
        } else if (w == "light") {
            if (light) return fail("light is listed twice");
            light = true;
        } else if (w == "catalyst") {
            if (catalyst) return fail("catalyst is listed twice");
            catalyst = true;
        } else if (w == "decompose") {
            if (c.decompose) return fail("decompose is listed twice");
            c.decompose = true;
        } else if (w == "custom") {
            if (c.custom) return fail("custom is listed twice");
            c.custom = true;
        } else {
            return fail("unknown condition '" + word +
                        "' (known: heat, heat>=N, heat>N, heat<=N, heat<N, heat=A-B, heat=N, light, catalyst, "
                        "decompose, custom)");
        }
    }
    // Light and catalyst share the single marker field, which can hold only one of the two codes.
    // The test waits until all words are read because they may come in either order.
    if (light && catalyst) return fail("a reaction needs light or a catalyst, not both");
    c.marker = light ? "as" : catalyst ? "xt" : "";
    return c;
}

// Collects the files and leaves their contents unparsed. Problems go to `errors` and reading goes
// on, so the result may be partial and the caller has to look at the list before relying on it.
SourceTexts ReadSourceFolder(const fs::path& dir, std::vector<Diagnostic>& errors) {
    SourceTexts src;
    auto read = [&](const fs::path& rel, bool required) -> std::optional<TextFile> {
        // The path relative to the folder, with forward slashes on every platform, is the name
        // that later messages show, such as "reactions/a.txt".
        std::string name = rel.generic_string();
        std::error_code ec;
        if (!fs::is_regular_file(dir / rel, ec)) {
            // Only a required file is reported when it is not there. A file that exists but cannot
            // be read is reported in either case.
            if (required) errors.push_back({name, 0, "missing (looked in " + dir.string() + ")"});
            return std::nullopt;
        }
        auto text = engine::Resources::ReadFile(dir / rel);
        if (!text) {
            errors.push_back({name, 0, "cannot be read"});
            return std::nullopt;
        }
        return TextFile{name, std::move(*text)};
    };
    if (auto f = read("states.txt", true)) src.states = std::move(*f);
    if (auto f = read("phenomena.txt", true)) src.phenomena = std::move(*f);
    if (auto f = read("substances.txt", true)) src.substances.push_back(std::move(*f));

    std::vector<std::string> extra;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with("substances-") && name.ends_with(".txt")) extra.push_back(name);
    }
    // Directory listings come in no particular order. Sorting makes the order of rows in the
    // database, and which of two duplicates counts as the first, the same on each run. The main
    // substances.txt always comes ahead of these.
    std::sort(extra.begin(), extra.end());
    for (const auto& name : extra)
        if (auto f = read(name, true)) src.substances.push_back(std::move(*f));

    std::vector<std::string> reactions;
    // With the error code passed in, a folder that cannot be opened gives an empty listing instead
    // of an exception, so having no "reactions" folder simply means no reactions.
    for (const auto& entry : fs::directory_iterator(dir / "reactions", ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            reactions.push_back(entry.path().filename().string());
    std::sort(reactions.begin(), reactions.end());
    for (const auto& name : reactions)
        if (auto f = read(fs::path("reactions") / name, true)) src.reactions.push_back(std::move(*f));

    // These three may be absent; the optional then stays empty and Run skips that table.
    src.questions = read("questions.txt", false);
    src.lang = read("lang.txt", false);
    src.quotes = read("quotes.txt", false);
    return src;
}

// Does not touch the disk, so it can run on texts built in memory. The result is returned even
// when it holds errors, and its database then lacks the refused records.
CompileResult Compile(const SourceTexts& source) {
    CompileResult result;
    Compiler(result).Run(source);
    return result;
}

} // namespace tools
