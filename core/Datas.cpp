#include "core/Datas.h"

#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Strings.h"

#include <pugixml.hpp>

#include <cstring>
#include <algorithm>
#include <atomic>
#include <deque>
#include <span>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace core {

namespace {

// Malformed data: stops the load. The text is the log line.
struct MalformedData : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The longest field a table may hold, in bytes. The shipped tables' longest
// (a text of the language table) is about 200; a field far past that is a
// damaged table, and reading it on would cost seconds in the searches.
constexpr size_t kMaxFieldBytes = 4096;

// The white space that may surround an integer field (as .NET's integer
// parsing allows it).
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A whole decimal 32-bit integer, optionally signed and surrounded by white
// space; kNoInt otherwise. An int64_t comes back in a register, where an
// optional<int32_t> went through memory and stalled the hot loop.
constexpr int64_t kNoInt = std::numeric_limits<int64_t>::min();

int64_t ParseIntRaw(std::string_view s) {
    // Most fields are a few plain digits.
    if (!s.empty() && s.size() <= 9) {
        int64_t value = 0;
        size_t i = 0;
        for (; i < s.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(s[i]) - unsigned{'0'};
            if (digit > 9) break;
            value = value * 10 + digit;
        }
        if (i == s.size()) return value;
    }
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return kNoInt;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return kNoInt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLimit) return kNoInt;
    }
    if (!negative && magnitude == kLimit) return kNoInt;
    return negative ? -magnitude : magnitude;
}

inline std::optional<int32_t> ParseInt(std::string_view s) {
    const int64_t v = ParseIntRaw(s);
    if (v == kNoInt) return std::nullopt;
    return static_cast<int32_t>(v);
}

// A non-key integer field: 0 when it does not parse.
int32_t IntOrZero(std::string_view s) {
    const int64_t v = ParseIntRaw(s);
    return v == kNoInt ? 0 : static_cast<int32_t>(v);
}

// Empty or only Unicode white space (as .NET's IsNullOrWhiteSpace sees it),
// read from UTF-8.
bool IsEmptyOrWhiteSpace(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (!IsBlank(static_cast<char>(c))) return false;
            ++i;
        } else if (c == 0xC2 && i + 1 < n && (p[i + 1] == 0x85 || p[i + 1] == 0xA0)) {
            i += 2; // U+0085, U+00A0
        } else if (c == 0xE1 && i + 2 < n && p[i + 1] == 0x9A && p[i + 2] == 0x80) {
            i += 3; // U+1680
        } else if (c == 0xE2 && i + 2 < n && p[i + 1] == 0x80 &&
                   (p[i + 2] <= 0x8A || p[i + 2] == 0xA8 || p[i + 2] == 0xA9 || p[i + 2] == 0xAF)) {
            i += 3; // U+2000..U+200A, U+2028, U+2029, U+202F
        } else if (c == 0xE2 && i + 2 < n && p[i + 1] == 0x81 && p[i + 2] == 0x9F) {
            i += 3; // U+205F
        } else if (c == 0xE3 && i + 2 < n && p[i + 1] == 0x80 && p[i + 2] == 0x80) {
            i += 3; // U+3000
        } else {
            return false;
        }
    }
    return true;
}

// One table being read: cuts the text into rows at CR LF (dropping empty
// rows) and each row into fields at commas, without copying.
class TableReader {
public:
    TableReader(std::string_view name, std::string_view text) : name_(name), text_(text) { fields_.reserve(16); }

    // Moves to the next non-empty row; false at the end.
    bool Next() {
        const char* base = text_.data();
        const size_t n = text_.size();
        while (pos_ <= n) {
            ++line_;
            // One pass over the row finds both the commas and the CR LF.
            fields_.clear();
            const size_t start = pos_;
            size_t fieldStart = start, end = n;
            for (size_t i = start; i < n; ++i) {
                const char c = base[i];
                if (static_cast<unsigned char>(c) > ',') continue; // digits, letters, UTF-8: one test
                if (c == ',') {
                    fields_.emplace_back(base + fieldStart, i - fieldStart);
                    fieldStart = i + 1;
                } else if (c == '\r' && i + 1 < n && base[i + 1] == '\n') {
                    end = i;
                    break;
                }
            }
            pos_ = end + 2; // past CR LF (or past the end)
            if (end == start) continue;
            fields_.emplace_back(base + fieldStart, end - fieldStart);
            row_ = std::string_view(base + start, end - start);
            for (size_t f = 0; f < fields_.size(); ++f)
                if (fields_[f].size() > kMaxFieldBytes)
                    throw MalformedData(Where() + ": field " + std::to_string(f + 1) + " is " +
                                        std::to_string(fields_[f].size()) + " bytes long, at most " +
                                        std::to_string(kMaxFieldBytes) + " allowed");
            return true;
        }
        return false;
    }

    const std::vector<std::string_view>& Fields() const { return fields_; }
    std::string_view Field(size_t i) const { return fields_[i]; }
    size_t Count() const { return fields_.size(); }

    // The key of the row: the field parsed as an integer, or nothing (the row
    // is then skipped silently; also when the row has no such field).
    std::optional<int32_t> Key(size_t field) const {
        if (field >= fields_.size()) return std::nullopt;
        return ParseInt(fields_[field]);
    }

    std::string Where() const { return std::string(name_) + " line " + std::to_string(line_); }

    // Malformed when the row has fewer fields than the table needs.
    void Require(size_t count) const {
        if (fields_.size() < count)
            throw MalformedData(Where() + ": " + std::to_string(fields_.size()) + " fields, at least " +
                                std::to_string(count) + " needed: " + std::string(row_));
    }
    // Reported and skipped (the language table).
    bool Has(size_t count) const {
        if (fields_.size() >= count) return true;
        engine::Log::Error(Where() + ": " + std::to_string(fields_.size()) + " fields, at least " +
                           std::to_string(count) + " needed: " + std::string(row_));
        return false;
    }

private:
    std::string_view name_;
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 0;
    std::string_view row_;
    std::vector<std::string_view> fields_;
};

// The rows of one table grouped by an integer key, each group in table
// order; built once the table is read. Lookups by ID take the first row of the
// group, which keeps the first-row-wins rule of the linear scans. Dense keys
// (the usual case) are grouped by counting, sparse ones by a sort.
class KeyIndex {
public:
    template <class T, class KeyOf> void Build(const std::vector<std::shared_ptr<T>>& rows, KeyOf keyOf) {
        const size_t n = rows.size();
        positions_.assign(n, 0);
        offsets_.clear();
        sortedKeys_.clear();
        dense_ = true;
        if (n == 0) {
            min_ = 1;
            max_ = 0;
            return;
        }
        min_ = max_ = keyOf(*rows[0]);
        for (const auto& row : rows) {
            int32_t k = keyOf(*row);
            min_ = std::min(min_, k);
            max_ = std::max(max_, k);
        }
        const uint64_t range = static_cast<uint64_t>(int64_t{max_} - int64_t{min_}) + 1;
        if (range <= 2 * n + 1024) {
            offsets_.assign(range + 1, 0);
            for (const auto& row : rows) ++offsets_[Slot(keyOf(*row)) + 1];
            for (size_t i = 1; i < offsets_.size(); ++i) offsets_[i] += offsets_[i - 1];
            std::vector<uint32_t> cursor(offsets_.begin(), offsets_.end() - 1);
            for (size_t i = 0; i < n; ++i) positions_[cursor[Slot(keyOf(*rows[i]))]++] = static_cast<uint32_t>(i);
        } else {
            dense_ = false;
            std::vector<std::pair<int32_t, uint32_t>> pairs(n);
            for (size_t i = 0; i < n; ++i) pairs[i] = {keyOf(*rows[i]), static_cast<uint32_t>(i)};
            std::sort(pairs.begin(), pairs.end()); // by key, then by position: table order kept
            sortedKeys_.resize(n);
            for (size_t i = 0; i < n; ++i) {
                sortedKeys_[i] = pairs[i].first;
                positions_[i] = pairs[i].second;
            }
        }
    }

    // Positions of the rows with the key, in table order.
    std::span<const uint32_t> Find(int32_t key) const {
        if (key < min_ || key > max_) return {};
        if (dense_) {
            size_t slot = Slot(key);
            return {positions_.data() + offsets_[slot], offsets_[slot + 1] - offsets_[slot]};
        }
        auto [lo, hi] = std::equal_range(sortedKeys_.begin(), sortedKeys_.end(), key);
        return {positions_.data() + (lo - sortedKeys_.begin()), static_cast<size_t>(hi - lo)};
    }

    // The first row with the key, or null.
    template <class T> std::shared_ptr<T> First(const std::vector<std::shared_ptr<T>>& rows, int32_t key) const {
        auto found = Find(key);
        return found.empty() ? nullptr : rows[found.front()];
    }

    // Every row with the key, in table order.
    template <class T> std::vector<std::shared_ptr<T>> All(const std::vector<std::shared_ptr<T>>& rows, int32_t key) const {
        auto found = Find(key);
        std::vector<std::shared_ptr<T>> out;
        out.reserve(found.size());
        for (uint32_t i : found) out.push_back(rows[i]);
        return out;
    }

private:
    size_t Slot(int32_t key) const { return static_cast<size_t>(int64_t{key} - int64_t{min_}); }

    bool dense_ = true;
    int32_t min_ = 1, max_ = 0;
    std::vector<uint32_t> offsets_;   // dense: group bounds per key
    std::vector<int32_t> sortedKeys_; // sparse: keys in order
    std::vector<uint32_t> positions_; // row positions, grouped by key
};

// The indexes a load builds as it goes.
struct Indexes {
    KeyIndex states;           // allState by ID
    KeyIndex detailsByElement; // allElementState by ElementID
    KeyIndex elements;         // allElements by ID
    KeyIndex phenomena;        // allReactionPhenomenons by ReactionID
    KeyIndex inputs;           // allInputs by ReactionID
    KeyIndex outputs;          // allOutputs by ReactionID
    KeyIndex reactions;        // allReactions by ID
    // Per substance (position in allElements), the position in allState of
    // the state of the last input or output row naming it, or -1. Only the
    // last copy of those rows can be seen, so one copy is made at the end.
    std::vector<int32_t> lastState;
};

void ParseLanguages(Datas& d, std::string_view text) {
    TableReader t(Datas::LanguagesPath, text);
    while (t.Next()) {
        if (IsEmptyOrWhiteSpace(t.Field(0))) continue;
        if (!t.Has(3)) continue;
        std::string key(t.Field(0));
        if (d.allLanguages.count(key)) continue; // the first row with a key wins
        Languages entry;
        entry.Key = key;
        entry.Vietnam = std::string(t.Field(1));
        entry.Eng = std::string(t.Field(2));
        d.allLanguages.emplace(std::move(key), std::move(entry));
    }
}

void ParseStates(Datas& d, Indexes& ix, std::string_view text) {
    TableReader t(Datas::StatesPath, text);
    while (t.Next()) {
        auto id = t.Key(0);
        if (!id) continue;
        t.Require(2);
        d.allState.push_back(std::make_shared<ElementStates>(*id, std::string(t.Field(1))));
    }
    ix.states.Build(d.allState, [](const ElementStates& s) { return s.ID; });
}

void ParseElementStates(Datas& d, Indexes& ix, std::string_view text) {
    TableReader t(Datas::ElementStatesPath, text);
    while (t.Next()) {
        auto id = t.Key(0);
        if (!id) continue;
        t.Require(7);
        auto detail = std::make_shared<ElementState_Detail>();
        detail->ID = *id;
        detail->ElementID = IntOrZero(t.Field(1));
        detail->StateID = IntOrZero(t.Field(3));
        try {
            // Empty, white space or no '#' give transparent black.
            detail->Color = Utils::CreateColor(t.Field(6));
        } catch (const std::invalid_argument& e) {
            throw MalformedData(t.Where() + ": " + e.what());
        }
        d.allElementState.push_back(std::move(detail));
    }
    ix.detailsByElement.Build(d.allElementState, [](const ElementState_Detail& r) { return r.ElementID; });
}

void ParsePhenomenonTypes(Datas& d, std::string_view text) {
    TableReader t(Datas::PhenomenonTypesPath, text);
    while (t.Next()) {
        auto id = t.Key(0);
        if (!id) continue;
        t.Require(2);
        auto type = std::make_shared<PhenomenonType>();
        type->ID = *id;
        type->Name = std::string(t.Field(1));
        if (t.Count() > 2) type->EnglishName = std::string(t.Field(2));
        d.allPhenomenonTypes.push_back(std::move(type));
    }
}

void ParseElements(Datas& d, Indexes& ix, std::string_view text) {
    TableReader t(Datas::ElementsPath, text);
    while (t.Next()) {
        auto id = t.Key(1); // field 0 is free for a row number or a name
        if (!id) continue;
        t.Require(6);
        auto details = ix.detailsByElement.Find(*id);
        if (details.empty()) continue; // a substance needs at least one state
        auto element = std::make_shared<Element>();
        element->ID = *id;
        element->Symbol = std::string(t.Field(2));
        element->CanDissolve = t.Field(4) == "1";
        element->IsFree = t.Field(5) == "1";
        // The names are extra columns: a table without them loads as before.
        if (t.Count() > 6) element->EnglishName = std::string(engine::Trim(t.Field(6)));
        if (t.Count() > 7) element->VietnameseName = std::string(engine::Trim(t.Field(7)));
        element->AvaiableStateDetails.reserve(details.size());
        element->AvaiableStates.reserve(details.size());
        for (uint32_t i : details) {
            const auto& detail = d.allElementState[i];
            element->AvaiableStateDetails.push_back(detail);
            if (auto state = ix.states.First(d.allState, detail->StateID))
                element->AvaiableStates.push_back(std::move(state));
        }
        if (element->AvaiableStates.empty())
            throw MalformedData(t.Where() + ": substance " + std::to_string(*id) +
                                " has no substance-state row with a known state");
        element->CurrentState = element->AvaiableStates.front(); // the shared record itself
        d.allElements.push_back(std::move(element));
    }
    ix.elements.Build(d.allElements, [](const Element& e) { return e.ID; });
    ix.lastState.assign(d.allElements.size(), -1);
}

void ParseReactionPhenomena(Datas& d, Indexes& ix, std::string_view text) {
    TableReader t(Datas::ReactionPhenomenaPath, text);
    while (t.Next()) {
        auto id = t.Key(0);
        if (!id) continue;
        t.Require(3);
        auto phenomenon = std::make_shared<ReactionPhenomenon>();
        phenomenon->ID = *id;
        phenomenon->ReactionID = IntOrZero(t.Field(1));
        phenomenon->PhenomenonID = IntOrZero(t.Field(2));
        d.allReactionPhenomenons.push_back(std::move(phenomenon));
    }
    ix.phenomena.Build(d.allReactionPhenomenons, [](const ReactionPhenomenon& r) { return r.ReactionID; });
}

// Input and output tables share their layout.
template <class Side>
void ParseSides(Datas& d, std::vector<std::shared_ptr<Side>>& all, KeyIndex& byReaction, Indexes& ix,
                std::string_view name, std::string_view text, std::string_view notFound) {
    TableReader t(name, text);
    while (t.Next()) {
        auto id = t.Key(0);
        if (!id) continue;
        t.Require(6);
        auto side = std::make_shared<Side>();
        side->ID = *id;
        side->ReactionID = IntOrZero(t.Field(1));
        side->Factor = IntOrZero(t.Field(3));
        int32_t elementPos = -1;
        if (auto elementID = ParseInt(t.Field(2))) {
            auto found = ix.elements.Find(*elementID);
            if (!found.empty()) {
                elementPos = static_cast<int32_t>(found.front());
                side->Element = d.allElements[found.front()];
            } else {
                std::string line = std::to_string(side->ReactionID);
                line += notFound;
                line += std::to_string(*elementID);
                engine::Log::Info(line);
            }
        }
        if (auto stateID = ParseInt(t.Field(5))) {
            auto found = ix.states.Find(*stateID);
            if (!found.empty()) {
                side->State = std::make_shared<ElementStates>(*d.allState[found.front()]);
                // The substance record is shared: the last row naming it sets
                // its current state (ApplyLastStates).
                if (elementPos >= 0) ix.lastState[static_cast<size_t>(elementPos)] = static_cast<int32_t>(found.front());
            }
        }
        all.push_back(std::move(side));
    }
    byReaction.Build(all, [](const Side& s) { return s.ReactionID; });
}

// Each substance named by an input or output row with a known state gets its
// own copy of the last such row's state.
void ApplyLastStates(Datas& d, Indexes& ix) {
    for (size_t i = 0; i < ix.lastState.size(); ++i) {
        if (ix.lastState[i] < 0) continue;
        d.allElements[i]->CurrentState = std::make_shared<ElementStates>(*d.allState[static_cast<size_t>(ix.lastState[i])]);
        ix.lastState[i] = -1;
    }
}

void ReadTemperature(Reaction& r, std::string_view field) {
    if (field.empty()) return;
    r.UseThermal = true;
    auto starts = [&](std::string_view op) { return field.substr(0, op.size()) == op; };
    if (field == "9999") {
        r.MinThermal = kInfinity;
        r.MaxThermal = kInfinity;
    } else if (starts(">=") || starts(">")) {
        if (auto n = ParseInt(field.substr(starts(">=") ? 2 : 1))) {
            r.MinThermal = *n;
            r.MaxThermal = kInfinity;
        }
    } else if (starts("<=") || starts("<")) {
        if (auto n = ParseInt(field.substr(starts("<=") ? 2 : 1))) {
            r.MinThermal = -kInfinity;
            r.MaxThermal = *n;
        }
    } else if (auto dash = field.find('-'); dash != std::string_view::npos) {
        // Cut at every '-': the first two pieces are the bounds.
        std::string_view a = field.substr(0, dash);
        std::string_view rest = field.substr(dash + 1);
        std::string_view b = rest.substr(0, rest.find('-'));
        auto lo = ParseInt(a), hi = ParseInt(b);
        if (lo && hi) {
            r.MinThermal = *lo;
            r.MaxThermal = *hi;
        }
    } else if (auto n = ParseInt(field)) {
        r.MinThermal = *n;
        r.MaxThermal = *n;
    }
}

void ParseReactions(Datas& d, Indexes& ix, std::string_view text) {
    TableReader t(Datas::ReactionsPath, text);
    while (t.Next()) {
        auto id = t.Key(0);
        if (!id) continue;
        t.Require(4);
        auto reaction = std::make_shared<Reaction>();
        reaction->ID = *id;
        reaction->Inputs = ix.inputs.All(d.allInputs, *id);
        reaction->Outputs = ix.outputs.All(d.allOutputs, *id);
        reaction->Phenomena = ix.phenomena.All(d.allReactionPhenomenons, *id);
        ReadTemperature(*reaction, t.Field(1));
        reaction->UseLight = t.Field(2) == "as";
        reaction->UseCatalyst = t.Field(2) == "xt";
        reaction->IsDecompose = t.Field(3) == "1";
        reaction->UseCustomPhenomena = t.Count() > 4 && t.Field(4) == "1";
        if (reaction->Inputs.empty() || reaction->Outputs.empty()) continue;
        d.allReactions.push_back(std::move(reaction));
    }
    ix.reactions.Build(d.allReactions, [](const Reaction& r) { return r.ID; });
    engine::Log::Info("reaction count: " + std::to_string(d.allReactions.size()));
}

void ParseQuestions(Datas& d, Indexes& ix, std::string_view text) {
    TableReader t(Datas::QuestionsPath, text);
    int32_t number = 0;
    while (t.Next()) {
        auto reactionID = t.Key(0);
        if (!reactionID) continue;
        t.Require(3);
        auto question = std::make_shared<Question>();
        question->Number = ++number;
        question->Reaction = ix.reactions.First(d.allReactions, *reactionID);
        question->SourceElement = IntOrZero(t.Field(1));
        question->DestinationElement = IntOrZero(t.Field(2));
        // Field 5, after the two formulas the build writes for people reading the table.
        question->Retired = t.Count() > 5 && t.Field(5) == "1";
        d.allQuestions.push_back(std::move(question));
    }
}

// The text of every descendant, joined (the XML inner text).
void AppendInnerText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata: out += child.value(); break;
        case pugi::node_element: AppendInnerText(child, out); break;
        default: break;
        }
    }
}

void ReadQuote(Datas& d, const pugi::xml_node& node) {
    auto quote = std::make_shared<Quote>();
    if (auto id = node.attribute("id")) quote->ID = ParseInt(id.value()).value_or(0);
    if (auto category = node.attribute("category")) quote->Category = category.value();
    if (auto author = node.attribute("author")) quote->Author = author.value();
    AppendInnerText(node, quote->Content);
    d.allQuotes.push_back(std::move(quote));
}

// Deeper than this the file is no quote list but garbage (or an attack).
constexpr size_t kMaxQuoteDepth = 256;

void ReadQuoteOrSkip(Datas& d, const pugi::xml_node& node) {
    try {
        ReadQuote(d, node);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(Datas::QuotesPath) + ": quote at offset " + std::to_string(node.offset_debug()) +
                           " skipped: " + e.what());
    }
}

// Visits every element below `root` in document order, without recursion so
// that a deep file cannot exhaust the stack; false, visiting nothing, when
// elements are nested deeper than kMaxQuoteDepth.
bool WalkElements(const pugi::xml_node& root, const std::function<void(const pugi::xml_node&)>& visit) {
    for (int pass = visit ? 0 : 1; pass < 2; ++pass) { // the depth check first, then the visits
        std::vector<pugi::xml_node> path; // the open elements above `node`
        pugi::xml_node node = root.first_child();
        while (node) {
            if (node.type() == pugi::node_element) {
                if (pass == 1 && visit) visit(node);
                if (pugi::xml_node child = node.first_child()) {
                    if (path.size() + 1 >= kMaxQuoteDepth) return false;
                    path.push_back(node);
                    node = child;
                    continue;
                }
            }
            while (!node.next_sibling() && !path.empty()) {
                node = path.back();
                path.pop_back();
            }
            node = node.next_sibling();
        }
    }
    return true;
}

bool ParseQuotes(Datas& d, std::string_view text) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        engine::Log::Error(std::string(Datas::QuotesPath) + ": not well-formed XML (" + result.description() +
                           " at offset " + std::to_string(result.offset) + "); no quotes loaded");
        return false;
    }
    // Every element named "quote", at any depth, in document order.
    if (!WalkElements(doc, [&d](const pugi::xml_node& node) {
            if (std::strcmp(node.name(), "quote") == 0) ReadQuoteOrSkip(d, node);
        })) {
        engine::Log::Error(std::string(Datas::QuotesPath) + ": elements nested more than " +
                           std::to_string(kMaxQuoteDepth) + " deep; no quotes loaded");
        return false;
    }
    return true;
}

} // namespace

bool Datas::Load(const ReadText& read) {
    auto get = [&](std::string_view path) { return read ? read(path).value_or(std::string{}) : std::string{}; };
    elementsListData = get(ElementsPath);
    inputListData = get(InputsPath);
    outputListData = get(OutputsPath);
    reactListData = get(ReactionsPath);
    stateListData = get(StatesPath);
    elementStateData = get(ElementStatesPath);
    phenomenonTypeData = get(PhenomenonTypesPath);
    reactionPhenomenonListData = get(ReactionPhenomenaPath);
    languages = get(LanguagesPath);
    questions = get(QuestionsPath);
    quotesData = get(QuotesPath);
    return Parse();
}

bool Datas::Parse() {
    static std::atomic<uint64_t> generations{0};
    tablesGeneration_ = ++generations;
    allQuotes.clear();
    allElements.clear();
    allInputs.clear();
    allOutputs.clear();
    allReactions.clear();
    allState.clear();
    allElementState.clear();
    allPhenomenonTypes.clear();
    allReactionPhenomenons.clear();
    allLanguages.clear();
    allQuestions.clear();

    Indexes ix;
    try {
        ParseLanguages(*this, languages);
        ParseStates(*this, ix, stateListData);
        ParseElementStates(*this, ix, elementStateData);
        ParsePhenomenonTypes(*this, phenomenonTypeData);
        ParseElements(*this, ix, elementsListData);
        ParseReactionPhenomena(*this, ix, reactionPhenomenonListData);
        try {
            ParseSides(*this, allInputs, ix.inputs, ix, InputsPath, inputListData, " not found input element ");
            ParseSides(*this, allOutputs, ix.outputs, ix, OutputsPath, outputListData, " not found output element ");
        } catch (const MalformedData&) {
            ApplyLastStates(*this, ix); // the rows read before the bad one count
            throw;
        }
        ApplyLastStates(*this, ix);
        ParseReactions(*this, ix, reactListData);
        ParseQuestions(*this, ix, questions);
    } catch (const MalformedData& e) {
        engine::Log::Error(std::string(e.what()) + "; loading stopped");
        return false;
    }
    return ParseQuotes(*this, quotesData);
}

void Datas::Awake() {
    // Not Singleton::Awake: the store has its own creation behaviour.
    Owner().GetEngine().DontDestroyOnLoad(&Owner());
    Load([](std::string_view path) { return engine::Resources::LoadText(path); });
}

ElementStatesPtr Datas::GetState(int32_t id) const {
    for (const auto& state : allState)
        if (state && state->ID == id) return state;
    return nullptr;
}

ElementState_DetailPtr Datas::GetFirstElementStateDetail(const Element& element) const {
    for (const auto& detail : allElementState)
        if (detail && detail->ElementID == element.ID) return detail;
    return nullptr;
}

std::vector<ElementStatesPtr> Datas::GetElementStates(const Element& element) const {
    std::vector<ElementStatesPtr> result;
    for (const auto& state : allState) {
        if (!state) continue;
        for (const auto& detail : allElementState) {
            if (detail && detail->ElementID == element.ID && detail->StateID == state->ID) {
                result.push_back(state);
                break;
            }
        }
    }
    return result;
}

engine::Routine Datas::testTask() {
    ElementPtr start;
    for (const auto& e : allElements)
        if (e && e->ID == 11) {
            start = e;
            break;
        }
    if (!start) {
        engine::Log::Warning("testTask: substance 11 not found");
        co_return;
    }
    auto hasInput = [](const Reaction& r, int32_t elementID) {
        for (const auto& in : r.Inputs)
            if (in && in->Element && in->Element->ID == elementID) return true;
        return false;
    };

    std::deque<ReactionPtr> queue;
    std::vector<TestData> list;
    for (const auto& r : allReactions)
        if (r && hasInput(*r, start->ID)) {
            queue.push_back(r);
            list.push_back({r->ID, -1});
        }
    engine::Log::Info("start count: " + std::to_string(queue.size()));

    while (!queue.empty()) {
        if (Owner().GetEngine().GetKeyDown("space")) co_return;
        ReactionPtr r = queue.front();
        queue.pop_front();
        for (const auto& out : r->Outputs) {
            if (!out || !out->Element) continue;
            for (const auto& x : allReactions)
                if (x && x->ID != r->ID && hasInput(*x, out->Element->ID)) {
                    queue.push_back(x);
                    list.push_back({x->ID, r->ID});
                }
        }
        engine::Log::Info(std::to_string(list.size()));
        co_await engine::NextFrame{};
    }
}

} // namespace core
