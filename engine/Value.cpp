/*
 * Reads, prints and compares the contents of a variant. The accessors convert between some scalar
 * types and otherwise fall back to zero or a shared empty object, so callers need not check the
 * type first. ToText recurses through lists and maps.
 */
#include "engine/Value.h"

#include <cstdio>

namespace engine {

namespace {
// The accessors return references, so their fallbacks must outlive the call.
const std::string kEmpty;
const Value::List kEmptyList;
const Value::Map kEmptyMap;

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Only quotes and backslashes are escaped; a line break passes through as it is.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
} // namespace

int64_t Value::AsInt() const {
    if (auto i = std::get_if<int64_t>(&data_)) return *i;
    // The cast drops the fraction: 2.9 reads 2 and -2.9 reads -2.
    if (auto d = std::get_if<double>(&data_)) return static_cast<int64_t>(*d);
    if (auto b = std::get_if<bool>(&data_)) return *b ? 1 : 0;
    return 0;
}

double Value::AsDouble() const {
    if (auto d = std::get_if<double>(&data_)) return *d;
    if (auto i = std::get_if<int64_t>(&data_)) return static_cast<double>(*i);
    // Bools land here too, unlike in AsInt: true reads 0.0.
    return 0.0;
}

const std::string& Value::AsString() const {
    if (auto s = std::get_if<std::string>(&data_)) return *s;
    return kEmpty;
}

const Value::List& Value::AsList() const {
    if (auto l = std::get_if<List>(&data_)) return *l;
    return kEmptyList;
}

const Value::Map& Value::AsMap() const {
    if (auto m = std::get_if<Map>(&data_)) return *m;
    return kEmptyMap;
}

std::string Value::ToText() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            char buf[32];
            // Nine significant digits at most and no trailing zeros: 0.5 gives 0.5, while 2.0
            // gives 2, the same text as the integer.
            std::snprintf(buf, sizeof buf, "%.9g", d);
            return buf;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const List& l) const {
            std::string out = "[";
            for (size_t i = 0; i < l.size(); ++i) {
                if (i) out += ",";
                // Texts are quoted only inside a container; at the top level they are written
                // bare.
                out += l[i].IsString() ? Quote(l[i].AsString()) : l[i].ToText();
            }
            return out + "]";
        }
        std::string operator()(const Map& m) const {
            std::string out = "{";
            bool first = true;
            for (auto& [k, v] : m) {
                if (!first) out += ",";
                first = false;
                out += Quote(k) + ":" + (v.IsString() ? Quote(v.AsString()) : v.ToText());
            }
            return out + "}";
        }
        std::string operator()(const Object& o) const { return o.text; }
    };
    return std::visit(Visitor{}, data_);
}

bool operator==(const Value& a, const Value& b) {
    // The types must match before contents are compared, so integer 1 and double 1.0 are unequal.
    if (a.data_.index() != b.data_.index()) return false;
    if (a.IsObject()) return false; // opaque: never equal by content
    return a.data_ == b.data_;
}

} // namespace engine
