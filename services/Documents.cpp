/*
 * Converts documents between the engine's values and JSON text, reads typed fields out of them,
 * and tracks writes still under way. Encoding and decoding walk nested lists and maps recursively
 * and raise ServiceError for what cannot be represented. The field readers separate an absent
 * field, which yields a default, from one of the wrong type, which is an error.
 */
#include "services/Documents.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace services {

engine::Task<Document> DocumentDatabase::WriteMerged(std::string collection, std::string id, Document fields) {
    // The fields are copied into Write, not moved, because they are returned afterwards as the
    // document's resulting content.
    co_await Write(std::move(collection), std::move(id), fields);
    co_return fields;
}

using engine::Value;
using Json = nlohmann::json;

namespace {

Json ToJson(const Value& value) {
    if (value.IsNull()) return nullptr;
    if (value.IsBool()) return value.AsBool();
    if (value.IsInt()) return value.AsInt();
    if (value.IsDouble()) {
        double d = value.AsDouble();
        // JSON has no NaN or infinity, and the library would write them as null, so the number
        // would be lost without notice.
        if (!std::isfinite(d))
            throw ServiceError(ErrorCode::UnsupportedValue, "A document cannot hold " + value.ToText());
        return d;
    }
    if (value.IsString()) return value.AsString();
    if (value.IsList()) {
        // Starting from an explicit array keeps an empty list as [] where a default Json would be
        // null; the map below does the same for {}.
        Json out = Json::array();
        for (const auto& item : value.AsList()) out.push_back(ToJson(item));
        return out;
    }
    if (value.IsMap()) {
        Json out = Json::object();
        for (const auto& [key, item] : value.AsMap()) out[key] = ToJson(item);
        return out;
    }
    throw ServiceError(ErrorCode::UnsupportedValue, "A document cannot hold an object (" + value.ToText() + ")");
}

Value FromJson(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null: return Value();
    case Json::value_t::boolean: return Value(json.get<bool>());
    case Json::value_t::number_integer: return Value(json.get<int64_t>());
    // The parser gives non-negative integers this type, so an ordinary 42 comes through here and
    // becomes a signed 42. Beyond the signed range, as with 9223372036854775808, the value becomes
    // a double and may lose its last digits.
    case Json::value_t::number_unsigned: {
        auto u = json.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Value(static_cast<double>(u));
        return Value(static_cast<int64_t>(u));
    }
    case Json::value_t::number_float: return Value(json.get<double>());
    case Json::value_t::string: return Value(json.get<std::string>());
    case Json::value_t::array: {
        Value::List list;
        list.reserve(json.size());
        for (const auto& item : json) list.push_back(FromJson(item));
        return Value(std::move(list));
    }
    case Json::value_t::object: {
        Value::Map map;
        for (const auto& [key, item] : json.items()) map.emplace(key, FromJson(item));
        return Value(std::move(map));
    }
    default: break;
    }
    throw ServiceError(ErrorCode::StoreUnavailable, "A stored document holds a value of no known type");
}

[[noreturn]] void Mismatch(const std::string& name, const char* wanted, const Value& got) {
    throw ServiceError(ErrorCode::DocumentMismatch, "Field \"" + name + "\" should be " + wanted + ", not " +
                                                        (got.IsNull() ? "null" : got.ToText()));
}

// Checks the range before narrowing: 2147483647 passes, while 2147483648 raises DocumentMismatch
// instead of wrapping to a negative number.
int32_t ToInt32(const std::string& name, const Value& value) {
    if (!value.IsInt() || value.AsInt() < std::numeric_limits<int32_t>::min() ||
        value.AsInt() > std::numeric_limits<int32_t>::max())
        Mismatch(name, "a 32-bit integer", value);
    return static_cast<int32_t>(value.AsInt());
}

} // namespace

int32_t FieldInt(const Document& document, const std::string& name, int32_t fallback) {
    auto it = document.find(name);
    // The fallback covers an absent field only; a field present as null is a mismatch and throws.
    return it == document.end() ? fallback : ToInt32(name, it->second);
}

std::string FieldText(const Document& document, const std::string& name, const std::string& fallback) {
    auto it = document.find(name);
    if (it == document.end()) return fallback;
    if (!it->second.IsString()) Mismatch(name, "a text", it->second);
    return it->second.AsString();
}

std::vector<int32_t> FieldIntList(const Document& document, const std::string& name) {
    auto it = document.find(name);
    if (it == document.end()) return {};
    if (!it->second.IsList()) Mismatch(name, "a list of integers", it->second);
    std::vector<int32_t> out;
    out.reserve(it->second.AsList().size());
    // One unsuitable item rejects the whole list, and the error names the field, not the item's
    // position.
    for (const auto& item : it->second.AsList()) out.push_back(ToInt32(name, item));
    return out;
}

std::string EncodeDocument(const Document& document) {
    // Stays outside the try so that ToJson's own ServiceError reaches the caller unchanged; dump
    // is what throws on text that is not valid UTF-8.
    Json json = ToJson(Value(document));
    try {
        return json.dump();
    } catch (const Json::exception&) {
        throw ServiceError(ErrorCode::UnsupportedValue, "A document's texts must be UTF-8");
    }
}

Document DecodeDocument(const std::string& text) {
    Json json = Json::parse(text, nullptr, false);
    // Parsing without exceptions marks bad text as discarded. Valid JSON of another kind, such as
    // [1], is refused as well, since a document is a map of fields.
    if (json.is_discarded() || !json.is_object())
        throw ServiceError(ErrorCode::StoreUnavailable, "A stored document cannot be read");
    return FromJson(json).AsMap();
}

// Records the newest write of a document, replacing an earlier one still under way. The returned
// number must be handed to End when this write finishes.
uint64_t PendingWrites::Begin(const std::string& collection, const std::string& id, Document fields) {
    uint64_t sequence = next_++;
    pending_[{collection, id}] = Pending{sequence, std::move(fields)};
    return sequence;
}

void PendingWrites::End(const std::string& collection, const std::string& id, uint64_t sequence) {
    auto it = pending_.find({collection, id});
    // Only the latest write clears the entry. If writes 1 and 2 of one document overlap, End with
    // 1 finds sequence 2 and leaves it, and End with 2 removes it.
    if (it != pending_.end() && it->second.sequence == sequence) pending_.erase(it);
}

// The pointer leads into the table itself, so use it or copy the fields before a later Begin or
// End for the same document.
const Document* PendingWrites::Find(const std::string& collection, const std::string& id) const {
    auto it = pending_.find({collection, id});
    return it == pending_.end() ? nullptr : &it->second.fields;
}

} // namespace services
