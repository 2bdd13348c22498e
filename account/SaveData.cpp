/*
 * Turns the typed progress record into a document map and back, and builds changed copies of it.
 */
#include "account/SaveKey.h"

#include "services/Documents.h"

namespace account {

namespace {

bool Empty(const SaveData::IntArray& a) { return !a || a->empty(); }

engine::Value Array(const SaveData::IntArray& a) {
    // A null array is written as an empty list, so the key is there either way; read back, it is
    // an empty array and no longer null.
    return a ? engine::Value::FromList(*a) : engine::Value(engine::Value::List{});
}

} // namespace

SaveData SaveData::CopyWith(IntArray pass, IntArray opened, std::optional<int32_t> hints,
                            std::optional<int32_t> level) const {
    SaveData copy(*this);
    // A given 0 replaces the old value, whereas an empty array below counts as not given, so
    // CopyWith can't clear a list.
    copy.Hints = hints.value_or(Hints);
    copy.Level = level.value_or(Level);
    if (!Empty(pass)) copy.Passed = std::move(pass);
    if (!Empty(opened)) copy.Opened = std::move(opened);
    return copy;
}

engine::Value::Map SaveData::ToDocument() const {
    return {{SaveKey::Hints, engine::Value(Hints)},
            {SaveKey::Level, engine::Value(Level)},
            {SaveKey::Passed, Array(Passed)},
            {SaveKey::Opened, Array(Opened)}};
}

SaveData SaveData::FromDocument(const engine::Value::Map& document) {
    SaveData data;
    data.Hints = services::FieldInt(document, SaveKey::Hints);
    data.Level = services::FieldInt(document, SaveKey::Level);
    data.Passed = std::make_shared<std::vector<int32_t>>(services::FieldIntList(document, SaveKey::Passed));
    data.Opened = std::make_shared<std::vector<int32_t>>(services::FieldIntList(document, SaveKey::Opened));
    return data;
}

} // namespace account
