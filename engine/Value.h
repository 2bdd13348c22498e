#pragma once
// An untyped value: what a stored document field, a state-map entry or a bus
// message argument holds. JSON-like, plus an opaque object for passing a
// reference to a game record or list around without the engine knowing it.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Value {
public:
    using List = std::vector<Value>;
    using Map = std::map<std::string, Value>;
    // An object held by the value; `text` is what its text form reads.
    struct Object {
        std::any payload;
        std::string text;
        // Opaque: two objects never compare equal by content.
        friend bool operator==(const Object&, const Object&) { return false; }
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(int v) : data_(static_cast<int64_t>(v)) {}
    Value(int64_t v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(float v) : data_(static_cast<double>(v)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(List l) : data_(std::move(l)) {}
    Value(Map m) : data_(std::move(m)) {}

    template <class T> static Value FromList(const std::vector<T>& items) {
        List l;
        l.reserve(items.size());
        for (auto& i : items) l.emplace_back(i);
        return Value(std::move(l));
    }

    // Wraps any object; AsObject<T>() gives it back. A pointer to a record is
    // the usual payload.
    template <class T> static Value FromObject(T object, std::string text = {}) {
        Value v;
        v.data_ = Object{std::any(std::move(object)), std::move(text)};
        return v;
    }

    bool IsNull() const { return std::holds_alternative<std::monostate>(data_); }
    bool IsBool() const { return std::holds_alternative<bool>(data_); }
    bool IsInt() const { return std::holds_alternative<int64_t>(data_); }
    bool IsDouble() const { return std::holds_alternative<double>(data_); }
    bool IsString() const { return std::holds_alternative<std::string>(data_); }
    bool IsList() const { return std::holds_alternative<List>(data_); }
    bool IsMap() const { return std::holds_alternative<Map>(data_); }
    bool IsObject() const { return std::holds_alternative<Object>(data_); }
    // A list or a text (a text is a sequence of characters).

    bool AsBool() const { return IsBool() && std::get<bool>(data_); }
    int64_t AsInt() const;
    double AsDouble() const;
    const std::string& AsString() const;
    const List& AsList() const;
    const Map& AsMap() const;
    template <class T> const T* AsObject() const {
        if (auto o = std::get_if<Object>(&data_)) return std::any_cast<T>(&o->payload);
        return nullptr;
    }

    // The text form: numbers in decimal, texts as they are, lists and maps in
    // a JSON-like notation, null as the empty text.
    std::string ToText() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, List, Map, Object> data_;
};

} // namespace engine
