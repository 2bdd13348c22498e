/*
 * Checks a folder of game tables and reports failures as readable lines together with counts of
 * what was loaded. CheckFolder drives it: the reader it hands to the store runs CheckTableText on
 * each table's text before the loader gets that text, and the loader's log is captured on the way.
 * CheckStore then works on two views of the same data, the raw text the store keeps and the
 * objects built from it, so that rows dropped on loading can be told from rows loaded wrongly. The
 * checks append to one shared list of failures and change nothing in the store. The counts can be
 * printed by FiguresText and read back by ParseFigures, for a comparison with an earlier run.
 */
#include "tools/Check.h"

#include "core/CustomEffects.h"
#include "core/QuizProgress.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/Templates.h"
#include "tools/Formula.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace tools {

namespace fs = std::filesystem;

namespace {

// Space and the range tab to CR count as blank, whatever the locale. An empty string is blank too,
// because all_of over nothing is true.
bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The loader's view of a raw table: rows at CR LF, fields at commas.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    // After a final CR LF `start` equals the size; that last pass finds an empty row, adds nothing
    // and breaks out.
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        std::string row = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!row.empty()) {
            std::vector<std::string> fields;
            size_t f = 0;
            // The field is stored before the test for the last comma, so a trailing comma yields a
            // final empty field: "a," gives "a" and "". Field positions therefore stay true when
            // values are left empty.
            while (true) {
                size_t comma = row.find(',', f);
                fields.push_back(row.substr(f, comma == std::string::npos ? std::string::npos : comma - f));
                if (comma == std::string::npos) break;
                f = comma + 1;
            }
            rows.push_back(std::move(fields));
        }
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return rows;
}

// Reads a whole field as a 32-bit number, or gives nothing. from_chars takes neither leading
// blanks nor a plus sign, so these are removed first; " +12 " gives 12. The end pointer must reach
// the end of the text, which refuses "12a", and a value out of range such as 3000000000 comes back
// as an error in `ec`.
std::optional<int32_t> Integer(std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(s.begin());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    if (!s.empty() && s.front() == '+') s.erase(s.begin());
    int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Duplicate keys in a raw table: the loader keeps both rows, and the first
// one wins every lookup, so a second row is always a mistake.
void DuplicateKeys(const std::string& text, std::string_view table, size_t keyField, bool numeric,
                   std::vector<std::string>& failures) {
    // Maps each key to the row it was first seen in, with rows numbered from 1 and the title row
    // included.
    std::map<std::string, size_t> seen;
    size_t rowNumber = 0;
    for (const auto& row : Rows(text)) {
        ++rowNumber;
        if (row.size() <= keyField) continue;
        std::string key = row[keyField];
        if (numeric) {
            // Numeric keys are compared by value, not by spelling, so "7" and " 07" are the same
            // ID. A key that is no number, such as a column title, is passed over here.
            auto n = Integer(key);
            if (!n) continue;
            key = std::to_string(*n);
        } else if (Blank(key)) {
            continue;
        }
        // try_emplace leaves an existing entry alone, so a third row with the same key is also
        // reported against the first one, not against the second.
        auto [it, added] = seen.try_emplace(key, rowNumber);
        if (!added)
            failures.push_back(std::string(table) + " row " + std::to_string(rowNumber) + ": duplicate ID " + key +
                               " (first in row " + std::to_string(it->second) + ")");
    }
}

// Elements use their atomic number as ID; everything above is a compound.
constexpr int32_t kLastElement = 118;

std::string Label(int32_t reactionId) { return "reaction " + std::to_string(reactionId); }

// The symbol words and their translations, as the language table has them.
std::vector<std::string> SymbolWords(const core::Datas& store) {
    // CheckBalance gets these words along with the formulas, so the list follows the language
    // table instead of being fixed here. A key that is absent is only skipped; CheckStore reports
    // it. Blank texts and words already in the list are left out.
    std::vector<std::string> words = DefaultSymbolWords();
    for (const char* key : {"hd", "white", "red", "pure"}) {
        auto it = store.allLanguages.find(key);
        if (it == store.allLanguages.end()) continue;
        for (const auto& w : {it->second.Eng, it->second.Vietnam})
            if (!Blank(w) && std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
    }
    return words;
}

// Checks one side of a reaction and collects its terms for the balance. The result is false when a
// substance or a state is missing, and the caller then skips the balance, since a sum over half a
// side would only add a misleading second failure. A state that is set but has no row for its
// substance is reported too, yet leaves the side complete, because the state plays no part in the
// terms. The row number in the messages is the term's own ID, not its position in the table.
template <class Side>
bool CheckSide(const core::Reaction& r, const std::vector<std::shared_ptr<Side>>& side, std::string_view what,
               std::vector<BalanceTerm>& terms, std::vector<std::string>& failures) {
    bool complete = true;
    for (const auto& term : side) {
        if (!term) continue;
        std::string where = Label(r.ID) + " " + std::string(what) + " row " + std::to_string(term->ID);
        if (!term->Element) {
            failures.push_back(where + ": no substance");
            complete = false;
            continue;
        }
        if (!term->State) {
            failures.push_back(where + ": no state");
            complete = false;
        } else {
            const auto& details = term->Element->AvaiableStateDetails;
            bool listed = std::any_of(details.begin(), details.end(),
                                      [&](const auto& d) { return d && d->StateID == term->State->ID; });
            if (!listed)
                failures.push_back(where + ": " + term->Element->Symbol + " has no substance-state row for state " +
                                   std::to_string(term->State->ID));
        }
        terms.push_back({term->Factor, term->Element->Symbol});
    }
    return complete;
}

} // namespace

namespace {

// Ties a printed label to the member of Figures it stands for, so that writing and reading walk
// the same table and cannot disagree on names.
struct FigureLine {
    const char* name;
    size_t Figures::*field;
};

// The order here is the order of printing. The names are also what ParseFigures matches exactly,
// so after a rename the line of that figure in a text saved earlier is no longer recognised.
constexpr FigureLine kFigureLines[] = {
    {"substances", &Figures::substances},
    {"states rows", &Figures::stateRows},
    {"reactions", &Figures::reactions},
    {"balanced reactions", &Figures::balancedReactions},
    {"heated reactions", &Figures::heatedReactions},
    {"catalysed reactions", &Figures::catalysedReactions},
    {"phenomenon types", &Figures::phenomenonTypes},
    {"questions", &Figures::questions},
    {"free questions", &Figures::freeQuestions},
    {"language keys", &Figures::languageKeys},
    {"quotes", &Figures::quotes},
};

} // namespace

// Writes one line per figure, with the change when earlier figures are given: 120 now and 118
// before gives "substances: 120 (was 118, +2)".
std::string FiguresText(const Figures& now, const std::optional<Figures>& before) {
    std::ostringstream out;
    for (const auto& line : kFigureLines) {
        const size_t value = now.*line.field;
        out << line.name << ": " << value;
        if (before) {
            // The sizes are unsigned, so the smaller is always taken from the larger and the sign
            // is written separately; a plain difference would wrap round on a decrease.
            const size_t old = (*before).*line.field;
            if (old == value)
                out << " (unchanged)";
            else
                out << " (was " << old << ", " << (value > old ? "+" : "-") << (value > old ? value - old : old - value)
                    << ")";
        }
        out << "\n";
    }
    return out.str();
}

// Reads back text that FiguresText wrote without earlier figures. Lines with an unknown name or
// without ": " are ignored, and a figure whose line is missing keeps its default. The result is
// empty only when not a single figure could be read.
std::optional<Figures> ParseFigures(std::string_view text) {
    Figures figures;
    bool any = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // getline-style cutting at LF leaves a CR behind in text with CR LF endings, and the
        // number would then fail the whole-text test below.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon), number = line.substr(colon + 2);
        for (const auto& known : kFigureLines) {
            if (name != known.name) continue;
            size_t value = 0;
            auto [at, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
            // The number must fill the rest of the line. "120" is taken, but "120 (unchanged)" is
            // not, so a printed comparison cannot serve as the earlier figures.
            if (ec == std::errc{} && at == number.data() + number.size()) {
                figures.*known.field = value;
                any = true;
            }
        }
    }
    if (!any) return std::nullopt;
    return figures;
}

std::optional<std::string> ReadTable(const fs::path& dir, std::string_view resource) {
    return engine::Resources::LoadTextFrom(dir, resource);
}

namespace {

// The first byte of `text` from `at` on that is not part of well-formed
// UTF-8, or npos.
size_t BadUtf8(std::string_view text, size_t at = 0) {
    // Plain char may be signed, and bytes from 0x80 up would then be negative and fail the
    // comparisons and shifts below.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = at; i < n;) {
        const unsigned char c = p[i];
        // The top bits of the lead byte give the length: 0 for one byte, 110 for two, 1110 for
        // three, 11110 for four. Anything else, including a continuation byte with no lead before
        // it, gets length 0 and is refused.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > n) return i;
        // The mask keeps the payload bits of the lead byte, and each following byte adds six more.
        // For E2 82 AC the lead gives 2, the next byte makes it 0x82, and the last makes it
        // 0x20AC, the euro sign.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The smallest code point that needs each length, indexed by the length. It refuses
        // overlong forms: C0 80 decodes to 0, which is below 0x80 and so has no business in two
        // bytes. The same test refuses surrogates and values past 0x10FFFF.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::string_view::npos;
}

// Field `index` of a row cut at commas, or nothing when the row has fewer.
std::optional<std::string_view> Field(std::string_view row, size_t index) {
    // A field that exists but is empty gives an empty view, while a row that is too short gives
    // nothing: in "a,,c" field 1 is empty and field 3 is absent. The view points into the row, so
    // the row's text must outlive it.
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        const size_t comma = row.find(',', start);
        if (comma == std::string_view::npos) return std::nullopt;
        start = comma + 1;
    }
    // With no further comma, find returns npos, and npos - start is still at least the length that
    // is left, so substr stops at the end of the row.
    return row.substr(start, row.find(',', start) - start);
}

// Where a table's rows have their integer key (the language table has text keys).
std::optional<size_t> KeyField(std::string_view resource) {
    if (resource == core::Datas::LanguagesPath) return std::nullopt;
    // The substances table has its ID in the second column; CheckStore reads it from there as
    // well, so the two must change together.
    if (resource == core::Datas::ElementsPath) return 1;
    return 0;
}

} // namespace

// Checks the raw text for damage that the loaded objects no longer show, such as wrong line ends,
// a missing title row or a file cut short. Failures are appended and the text is not altered.
void CheckTableText(std::string_view resource, const std::string& text, std::vector<std::string>& failures) {
    const std::string name(resource);
    constexpr size_t kMaxReported = 10; // per table; the rest are counted
    size_t reported = 0, unreported = 0;
    // Keeps one broken file from flooding the report. With 14 failures, ten are written out and a
    // last line says "4 more failure(s)".
    auto fail = [&](std::string message) {
        if (reported < kMaxReported) {
            failures.push_back(std::move(message));
            ++reported;
        } else {
            ++unreported;
        }
    };
    // Quotes are not cut into comma rows here, so only the encoding of the whole text is checked,
    // and the message gives a byte offset counted from 0.
    if (resource == core::Datas::QuotesPath) {
        if (size_t bad = BadUtf8(text); bad != std::string_view::npos)
            fail(name + " byte " + std::to_string(bad) + ": not valid UTF-8");
        return;
    }
    // Rows as the loader cuts them, numbered as its messages number them.
    const std::optional<size_t> keyField = KeyField(resource);
    size_t line = 0, dataRows = 0, start = 0;
    // The strict comparison ends the loop right after a final CR LF, so a well-ended file has no
    // extra empty last line. For a row without CR LF, `end` is the text's size and `start` then
    // passes it, which ends the loop too.
    while (start < text.size()) {
        ++line;
        size_t end = text.find("\r\n", start);
        const bool cut = end == std::string::npos;
        if (cut) end = text.size();
        const std::string_view row(text.data() + start, end - start);
        const std::string where = name + " line " + std::to_string(line);
        if (BadUtf8(row) != std::string_view::npos) fail(where + ": not valid UTF-8");
        if (auto lf = row.find('\n'); lf != std::string_view::npos)
            fail(where + ": a line ends with LF alone, so the loader reads it and the next as one row (rows end with CR LF)");
        if (cut) fail(name + ": the last row does not end with CR LF (is the file cut short?)");
        // The row's key: its field `keyField` (the language table: its first), or nothing.
        const std::optional<std::string_view> key = Field(row, keyField.value_or(0));
        // For the language table any text in the first field counts as a key, so its title row has
        // to leave that field blank. For the other tables a title passes as long as its key column
        // is not a whole number.
        if (line == 1) {
            // The first row is the title. A row the loader would read in its
            // place means the title row is missing: the check would take that
            // row for the title and check it no further.
            const bool readByLoader = keyField ? key && Integer(std::string(*key))
                                               : key && key->find_first_not_of(" \t") != std::string_view::npos;
            if (readByLoader) fail(where + ": a row of data where the title row belongs (the title row is missing)");
        } else if (!row.empty()) {
            // Counts rows below the title that are not empty, even those whose key is bad; the bad
            // ones get their own message.
            ++dataRows;
            if (keyField && !(key && Integer(std::string(*key))))
                fail(where + ": skipped by the loader, its key is not a whole number");
        }
        start = end + 2;
    }
    if (dataRows == 0) fail(name + ": no rows, the table loads empty");
    if (unreported > 0) failures.push_back(name + ": " + std::to_string(unreported) + " more failure(s)");
}

// A question is free when each input of its reaction is a free substance. An input without a
// substance makes it not free, and a question without a reaction is not counted.
size_t CountFreeQuestions(const core::Datas& store) {
    size_t count = 0;
    for (const auto& q : store.allQuestions) {
        if (!q || !q->Reaction) continue;
        const auto& inputs = q->Reaction->Inputs;
        if (std::all_of(inputs.begin(), inputs.end(), [](const auto& in) { return in && in->Element && in->Element->IsFree; }))
            ++count;
    }
    return count;
}

// Looks for a catalyst as the same substance on both sides with the same factor and the same
// state. A substance with factor 1 in state 1 on both sides qualifies; going from factor 1 to
// factor 2 does not. A missing state counts as 0, so two terms without a state match each other.
void CheckCatalysts(const core::Datas& store, std::vector<std::string>& failures) {
    for (const auto& r : store.allReactions) {
        if (!r || !r->UseCatalyst) continue;
        bool unchanged = false;
        std::string changed;
        for (const auto& in : r->Inputs) {
            if (!in || !in->Element) continue;
            for (const auto& out : r->Outputs) {
                if (!out || !out->Element || out->Element->ID != in->Element->ID) continue;
                const int32_t inState = in->State ? in->State->ID : 0, outState = out->State ? out->State->ID : 0;
                if (in->Factor == out->Factor && inState == outState) {
                    unchanged = true;
                } else if (changed.empty()) {
                    changed = " (" + in->Element->Symbol + " is on both sides but goes from " +
                              std::to_string(in->Factor) + " in state " + std::to_string(inState) + " to " +
                              std::to_string(out->Factor) + " in state " + std::to_string(outState) + ")";
                }
            }
        }
        if (!unchanged)
            failures.push_back(Label(r->ID) +
                               ": marked catalyst, but no substance is an input and the same unchanged output, so "
                               "the lab runs it without its catalyst" +
                               changed);
    }
}

// Plays the whole table once for each seed from 1 to kReachabilitySeeds and reports plays that
// stall. One gap in the data tends to stall many seeds, hence the set; a stall with no missing
// substance is filed under ID 0.
void CheckReachability(const core::Datas& store, std::vector<std::string>& failures) {
    std::set<std::pair<int32_t, int32_t>> said; // a question and its substance, once whatever the seed
    for (uint32_t seed = 1; seed <= kReachabilitySeeds; ++seed) {
        const core::TablePlay play = core::PlayTable(store, seed);
        if (play.Complete()) continue;
        if (!said.emplace(play.stalled->Number, play.missing ? play.missing->ID : 0).second) continue;
        failures.push_back(play.Failure() + " (the play with seed " + std::to_string(seed) + ")");
    }
}

void CheckBurnerReach(const core::Datas& store, std::vector<std::string>& failures) {
    for (const auto& r : store.allReactions) {
        // An open lower bound (-infinity) or the plain "heat" (+infinity) asks for no particular heat.
        if (!r || !r->UseThermal || !std::isfinite(r->MinThermal)) continue;
        // A lower bound exactly at kBurnerReachC already counts as out of reach.
        if (r->MinThermal >= kBurnerReachC)
            failures.push_back(Label(r->ID) + ": needs at least " + std::to_string(static_cast<long long>(r->MinThermal)) +
                               " °C, beyond a lab burner (about " +
                               std::to_string(static_cast<long long>(kBurnerReachC)) + " °C)");
    }
}

// Finds reactions that ask for more heat than a vessel with water in it can get to. Liquid water
// itself counts, and so does any dissolved input. A lower bound equal to kBoilingWaterC passes,
// since only more than that is out of reach.
void CheckWaterReach(const core::Datas& store, std::vector<std::string>& failures) {
    for (const auto& r : store.allReactions) {
        if (!r || !r->UseThermal || !std::isfinite(r->MinThermal) || r->MinThermal <= kBoilingWaterC) continue;
        for (const auto& in : r->Inputs) {
            if (!in || !in->Element || !in->State) continue;
            const bool water = in->Element->ID == core::Utils::WaterID && in->State->ID == core::Utils::State_Liquid;
            if (!water && !core::Utils::IsDissolved(*in->Element, in->State->ID)) continue;
            failures.push_back(
                Label(r->ID) + ": needs more than " + std::to_string(static_cast<long long>(r->MinThermal)) +
                " °C with " + in->Element->Symbol + (water ? "" : " in solution") + ", but water holds the vessel at " +
                std::to_string(static_cast<long long>(kBoilingWaterC)) + " °C, so it never runs");
            // One wet input is enough to hold the temperature down, so a reaction with several is
            // reported once, for the first of them.
            break;
        }
    }
}

namespace {
// CnH2n+2, from CH4 on.
bool IsAlkane(const std::string& formula) {
    // `i` is the reading position shared with `number`, which moves it past the digits. C2H6 gives
    // c = 2 and h = 6, and 2 * 2 + 2 = 6 fits; C2H4 does not. CH3Cl fails because text is left
    // after the hydrogen count.
    size_t i = 0;
    auto number = [&](long long fallback) {
        const size_t start = i;
        while (i < formula.size() && std::isdigit(static_cast<unsigned char>(formula[i]))) ++i;
        // A missing count means one atom, which is how CH4 gives c = 1.
        return i == start ? fallback : std::stoll(formula.substr(start, i - start));
    };
    if (formula.empty() || formula[i++] != 'C') return false;
    const long long c = number(1);
    if (i >= formula.size() || formula[i++] != 'H') return false;
    const long long h = number(1);
    return i == formula.size() && h == 2 * c + 2;
}

// Why light must drive this reaction; empty when nothing says so.
std::string NeedsLight(const core::Reaction& r) {
    // Works on formulas, compared exactly as written in the table. The number of inputs is part of
    // each rule, so a reaction with one more input, such as a second reagent, matches none of
    // them.
    std::vector<std::string> in;
    for (const auto& i : r.Inputs)
        if (i && i->Element) in.push_back(i->Element->Symbol);
    auto has = [&](const char* f) { return std::find(in.begin(), in.end(), f) != in.end(); };
    bool oxygen = false;
    for (const auto& o : r.Outputs)
        if (o && o->Element && o->Element->Symbol == "O2") oxygen = true;
    if (in.size() == 1 && r.IsDecompose && (has("AgCl") || has("AgBr") || has("AgI")))
        return "a silver halide darkening";
    // The oxygen among the outputs matters here: a decomposition of the same acid that gives no O2
    // is not claimed to need light.
    if (in.size() == 1 && r.IsDecompose && oxygen && (has("HClO") || has("HBrO"))) return in[0] + " giving off oxygen";
    if (in.size() == 2 && has("H2") && has("Cl2")) return "hydrogen with chlorine";
    if (in.size() == 2 && (has("Cl2") || has("Br2")) &&
        std::any_of(in.begin(), in.end(), [](const std::string& f) { return IsAlkane(f); }))
        return "an alkane with a halogen";
    return "";
}
} // namespace

// Applies the rules of NeedsLight to reactions marked neither light nor heat. A heated reaction is
// left out because it already has a condition and does not simply run by itself in the dark.
void CheckLightGate(const core::Datas& store, std::vector<std::string>& failures) {
    for (const auto& r : store.allReactions) {
        if (!r || r->UseLight || r->UseThermal) continue;
        if (std::string why = NeedsLight(*r); !why.empty())
            failures.push_back(Label(r->ID) + ": " + why +
                               " needs light, but the reaction is not marked light, so it runs in the dark");
    }
}

// Reads the raw table, Vietnamese name in the second column and English in the third, so that a
// row too short to have a name is seen as well. The title row drops out because its first field is
// no number.
void CheckPhenomenonNames(const core::Datas& store, std::vector<std::string>& failures) {
    size_t rowNumber = 0;
    for (const auto& row : Rows(store.phenomenonTypeData)) {
        ++rowNumber;
        if (row.empty() || !Integer(row[0])) continue;
        const bool vietnamese = row.size() > 1 && !Blank(row[1]);
        const bool english = row.size() > 2 && !Blank(row[2]);
        if (!vietnamese || !english)
            failures.push_back("loai_hien_tuong row " + std::to_string(rowNumber) + ": phenomenon " + row[0] +
                               " needs both the Vietnamese and the English name");
    }
}

void CheckCustomTemplates(const core::Datas& store, std::vector<std::string>& failures) {
    // The lab plays a reaction's own effect from its template; none may be
    // missing. The lab makes one template per shipped effect; a template
    // registered otherwise counts too.
    for (const auto& r : store.allReactions)
        if (r->UseCustomPhenomena && !core::HasCustomEffect(r->ID) &&
            !engine::Templates::Has(core::CustomEffectPath(r->ID)))
            failures.push_back("reaction " + std::to_string(r->ID) + ": no custom phenomenon template " +
                               core::CustomEffectPath(r->ID));
}

// Expects a store that has finished loading and the log lines of that load. It goes through all
// its checks without stopping at the first failure, so one run lists the problems together.
CheckReport CheckStore(const core::Datas& store, const std::vector<engine::LogLine>& log) {
    CheckReport report;
    auto& fail = report.failures;

    // Anything the loader logged above Info is a failure here, so a new warning in the loader
    // makes this check fail without a change in this function.
    for (const auto& line : log)
        if (line.level != engine::LogLevel::Info)
            fail.push_back(std::string("loader ") + engine::ToString(line.level) + ": " + line.text);

    // Rows the loader takes without complaint but that can never be right.
    DuplicateKeys(store.elementsListData, "nguyen_to", 1, true, fail);
    DuplicateKeys(store.inputListData, "input", 0, true, fail);
    DuplicateKeys(store.outputListData, "output", 0, true, fail);
    DuplicateKeys(store.reactListData, "phan_ung", 0, true, fail);
    DuplicateKeys(store.stateListData, "the", 0, true, fail);
    DuplicateKeys(store.elementStateData, "the_tung_chat", 0, true, fail);
    DuplicateKeys(store.phenomenonTypeData, "loai_hien_tuong", 0, true, fail);
    DuplicateKeys(store.reactionPhenomenonListData, "hien_tuong", 0, true, fail);
    DuplicateKeys(store.languages, "lang", 0, false, fail);
    {
        // Quotes have no comma table to pass to DuplicateKeys, so the loaded list is searched
        // instead, with positions counted from 1.
        std::map<int32_t, size_t> seen;
        for (size_t i = 0; i < store.allQuotes.size(); ++i) {
            if (!store.allQuotes[i]) continue;
            auto [it, added] = seen.try_emplace(store.allQuotes[i]->ID, i + 1);
            if (!added)
                fail.push_back("quote " + std::to_string(i + 1) + ": duplicate ID " + std::to_string(it->first) +
                               " (first in quote " + std::to_string(it->second) + ")");
        }
    }

    // Substances and reactions the loader dropped.
    std::set<int32_t> loadedElements, loadedReactions;
    // The IDs that survived loading are compared with the keys in the raw text. A key that reads
    // as a number but has no object belongs to a dropped row.
    for (const auto& e : store.allElements)
        if (e) loadedElements.insert(e->ID);
    for (const auto& r : store.allReactions)
        if (r) loadedReactions.insert(r->ID);
    for (const auto& row : Rows(store.elementsListData))
        if (row.size() > 1)
            if (auto id = Integer(row[1]); id && !loadedElements.contains(*id))
                fail.push_back("substance " + std::to_string(*id) + ": not loaded (no substance-state row)");
    for (const auto& row : Rows(store.reactListData))
        if (!row.empty())
            if (auto id = Integer(row[0]); id && !loadedReactions.contains(*id))
                fail.push_back(Label(*id) + ": not loaded (no input or no output)");

    std::set<int32_t> phenomenonTypes;
    for (const auto& p : store.allPhenomenonTypes)
        if (p) phenomenonTypes.insert(p->ID);
    for (const auto& p : store.allReactionPhenomenons)
        if (p && !phenomenonTypes.contains(p->PhenomenonID))
            fail.push_back("hien_tuong row " + std::to_string(p->ID) + ": unknown phenomenon " +
                           std::to_string(p->PhenomenonID));

    const std::vector<std::string> words = SymbolWords(store);
    for (const auto& r : store.allReactions) {
        if (!r) continue;
        std::vector<BalanceTerm> left, right;
        bool complete = CheckSide(*r, r->Inputs, "input", left, fail);
        // The call stands before `complete` on purpose: the other way round, a bad input side
        // would skip the outputs and hide their failures.
        complete = CheckSide(*r, r->Outputs, "output", right, fail) && complete;
        if (!complete) continue;
        // Three outcomes: the formulas could not be worked out, they could but the sides differ,
        // or they agree. Only the last adds to the balanced figure.
        BalanceResult balance = CheckBalance(left, right, words);
        if (!balance.Ok())
            fail.push_back(Label(r->ID) + ": " + balance.error);
        else if (!balance.Balanced())
            fail.push_back(Label(r->ID) + ": does not balance (" + balance.Difference() + ")");
        else
            ++report.figures.balancedReactions;
    }

    for (const auto& q : store.allQuestions) {
        if (!q) continue;
        std::string where = "question " + std::to_string(q->Number);
        if (!q->Reaction) {
            fail.push_back(where + ": no reaction");
            continue;
        }
        // Positions count from 0 into the reaction's inputs, so with two inputs 0 and 1 pass and 2
        // fails. The sign is tested before the cast to an unsigned type.
        if (q->SourceElement < 0 || static_cast<size_t>(q->SourceElement) >= q->Reaction->Inputs.size())
            fail.push_back(where + ": source position " + std::to_string(q->SourceElement) + " outside the " +
                           std::to_string(q->Reaction->Inputs.size()) + " inputs of " + Label(q->Reaction->ID));
        if (q->DestinationElement < 0 || static_cast<size_t>(q->DestinationElement) >= q->Reaction->Outputs.size())
            fail.push_back(where + ": destination position " + std::to_string(q->DestinationElement) +
                           " outside the " + std::to_string(q->Reaction->Outputs.size()) + " outputs of " +
                           Label(q->Reaction->ID));
    }

    CheckReachability(store, fail);

    // The lab and the quiz refer to these substances by ID.
    for (int32_t id : {367, 80, 3, 11, 19, 20, 56})
        if (!loadedElements.contains(id)) fail.push_back("substance " + std::to_string(id) + ": missing");

    for (const char* key : {"hd", "white", "red", "pure"})
        if (!store.allLanguages.contains(key)) fail.push_back(std::string("language key ") + key + ": missing");
    // A key that is absent is reported by the loop above; this one covers keys that are there but
    // have an empty or blank text in either language.
    for (const auto& [key, entry] : store.allLanguages)
        if (Blank(entry.Eng) || Blank(entry.Vietnam))
            fail.push_back("language key " + key + ": needs both the English and the Vietnamese text");

    // The lab draws a gas as a coloured cloud only when its colour is opaque;
    // below alpha 1 it rises as colourless bubbles. A tinted gas colour that
    // is not opaque is a gas whose colour the player would never see.
    std::map<int32_t, std::string> symbols;
    for (const auto& e : store.allElements)
        if (e) symbols.emplace(e->ID, e->Symbol);
    for (const auto& d : store.allElementState) {
        if (!d || d->StateID != 3 || !core::Utils::IsTransparentAir(d->Color)) continue;
        const engine::Color c = d->Color;
        // The spread between the strongest and weakest channel is 0 for any grey. A colour of 0.9,
        // 0.9, 0.7 has a spread of 0.2 and counts as tinted, while 0.5, 0.5, 0.4 has 0.1 and
        // passes as colourless.
        const float tint = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
        if (tint > 0.15f)
            fail.push_back("the_tung_chat row " + std::to_string(d->ID) + ": the gas colour of substance " +
                           std::to_string(d->ElementID) + " (" + symbols[d->ElementID] +
                           ") is tinted but not opaque, so the lab shows it colourless (give it alpha FF)");
    }

    CheckCatalysts(store, fail);
    CheckBurnerReach(store, fail);
    CheckWaterReach(store, fail);
    CheckLightGate(store, fail);
    CheckPhenomenonNames(store, fail);

    // A compound no reaction names is a card that can never do anything; the
    // elements stay in the table whether they react or not.
    {
        // Collects the substances on either side of any loaded reaction, so a compound that is
        // only ever a product is not reported.
        std::set<int32_t> reacting;
        for (const auto& r : store.allReactions) {
            if (!r) continue;
            for (const auto& in : r->Inputs)
                if (in && in->Element) reacting.insert(in->Element->ID);
            for (const auto& out : r->Outputs)
                if (out && out->Element) reacting.insert(out->Element->ID);
        }
        size_t rowNumber = 0;
        for (const auto& row : Rows(store.elementsListData)) {
            ++rowNumber;
            // The name for the message is in the third field, so shorter rows are skipped.
            if (row.size() <= 2) continue;
            auto id = Integer(row[1]);
            // A compound that was not loaded already has its own failure from the comparison above
            // and is not reported twice.
            if (!id || *id <= kLastElement || reacting.contains(*id) || !loadedElements.contains(*id)) continue;
            fail.push_back("nguyen_to row " + std::to_string(rowNumber) + ": substance " + std::to_string(*id) + " (" +
                           row[2] + ") is a compound in no reaction");
        }
    }

    CheckCustomTemplates(store, fail);

    for (const auto& r : store.allReactions) {
        if (!r) continue;
        if (r->UseThermal) ++report.figures.heatedReactions;
        if (r->UseCatalyst) ++report.figures.catalysedReactions;
    }
    // The remaining figures are plain sizes of the loaded lists, so they describe what the loader
    // kept, not how many rows the files have.
    report.figures.phenomenonTypes = store.allPhenomenonTypes.size();

    report.figures.substances = store.allElements.size();
    report.figures.stateRows = store.allElementState.size();
    report.figures.reactions = store.allReactions.size();
    report.figures.questions = store.allQuestions.size();
    report.figures.freeQuestions = CountFreeQuestions(store);
    report.figures.languageKeys = store.allLanguages.size();
    report.figures.quotes = store.allQuotes.size();
    return report;
}

CheckReport CheckFolder(const fs::path& dir) {
    // Makes an engine only when the caller has none running. It is declared first so that it is
    // destroyed last, after the store and everything else in this function that was built while it
    // was current.
    std::unique_ptr<engine::Engine> engine;
    if (!engine::Engine::HasCurrent()) engine = std::make_unique<engine::Engine>();

    CheckReport missing;
    // The store calls this for each table it wants. Text with failures is still returned, so the
    // load goes on and the later checks can report more; a table that is not there is noted and
    // the empty result passed on.
    auto reader = [&](std::string_view resource) {
        auto text = ReadTable(dir, resource);
        if (!text)
            missing.failures.push_back(std::string(resource) + ": no table in " + dir.string());
        else
            CheckTableText(resource, *text, missing.failures);
        return text;
    };
    core::Datas store;
    std::vector<engine::LogLine> log;
    {
        // The capture has to exist before Load to see its messages, and its scope ends once the
        // lines are copied out, so it does not cover the checks that follow.
        engine::LogCapture capture;
        store.Load(reader);
        log = capture.Lines();
    }
    CheckReport report = CheckStore(store, log);
    // Failures in the files themselves go to the front, because a missing or damaged table is
    // often the cause of the failures listed after it.
    report.failures.insert(report.failures.begin(), missing.failures.begin(), missing.failures.end());
    return report;
}

} // namespace tools
