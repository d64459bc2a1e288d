#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
// Ordered, so that a property list written twice from the same map is byte-for-byte the same.
using ValueMap = std::map<std::string, Value>;

// A dynamically typed value as property lists hold it. Reading a value as another type converts
// it; a null value reads as 0, false, the empty string or an empty container.
class Value {
  public:
    // DATA is a property list's <data>: bytes, such as a picture file, that are no text.
    enum class Type { NONE, INTEGER, DOUBLE, BOOLEAN, STRING, VECTOR, MAP, DATA };

    static const Value Null;

    Value();
    Value(int v);
    Value(long long v);
    Value(double v);
    Value(bool v);
    Value(const char* v);
    Value(std::string v);
    Value(ValueVector v);
    Value(ValueMap v);
    // Bytes, not text: written as <data>.
    static Value data(std::string bytes);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Type getType() const { return type_; }
    bool isNull() const { return type_ == Type::NONE; }

    int asInt() const;
    long long asInt64() const;
    double asDouble() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    bool asBool() const;
    std::string asString() const;
    // The bytes of a DATA value; empty for any other type.
    const std::string& asData() const;

    // A value of another type reads as an empty container; the non-const forms turn a null
    // value into an empty container first, so that it can be filled in place.
    const ValueVector& asValueVector() const;
    ValueVector& asValueVector();
    const ValueMap& asValueMap() const;
    ValueMap& asValueMap();

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

  private:
    void reset();
    void copyFrom(const Value& other);

    Type type_ = Type::NONE;
    long long int_ = 0;
    double double_ = 0.0;
    bool bool_ = false;
    std::string string_;
    std::unique_ptr<ValueVector> vector_;
    std::unique_ptr<ValueMap> map_;
};

} // namespace engine
