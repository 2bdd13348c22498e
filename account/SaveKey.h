#pragma once
// The saved progress as one map of named values, the names in use, and the
// same progress as a typed record.
#include "engine/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace account {

// Text key to a value of any type; keys compare exactly, case included.
using StateMap = engine::Value::Map;

struct SaveKey {
    static constexpr const char* Hints = "Hints";
    static constexpr const char* Opened = "Opened";
    static constexpr const char* Level = "Level";
    static constexpr const char* Passed = "Passed";
};

// The progress with typed fields. Copies share the arrays, as the record's
// readers only ever replace them whole.
class SaveData {
public:
    using IntArray = std::shared_ptr<std::vector<int32_t>>;

    int32_t Hints = 0;
    int32_t Level = 0;
    IntArray Passed; // null: no array
    IntArray Opened;

    SaveData() = default;

    // A new record: `pass` and `opened` unless empty or absent, `hints` and
    // `level` when given; this one's values otherwise. This one is unchanged.
    SaveData CopyWith(IntArray pass, IntArray opened, std::optional<int32_t> hints = std::nullopt,
                      std::optional<int32_t> level = std::nullopt) const;

    // As a document: "Hints" and "Level" integers, "Passed" and "Opened"
    // arrays of integers.
    engine::Value::Map ToDocument() const;
    static SaveData FromDocument(const engine::Value::Map& document);
};

} // namespace account
