/*
 * Implements Value as a tagged record. The tag says which of the scalar fields, the string, or the
 * owned vector or map is meaningful. A copy deep-copies the vector or map, and a move hands them
 * over and leaves the source NONE. The as* readers convert from whatever the tag says, and unknown
 * cases read as zero or empty.
 */
#include "engine/Value.h"

#include <cstdlib>
#include <sstream>

namespace engine {

const Value Value::Null;

namespace {
// The const container readers return these when no container is held, so the reference they give
// stays valid.
const ValueVector emptyVector;
const ValueMap emptyMap;
} // namespace

Value::Value() = default;
Value::Value(int v) : type_(Type::INTEGER), int_(v) {}
Value::Value(long long v) : type_(Type::INTEGER), int_(v) {}
Value::Value(double v) : type_(Type::DOUBLE), double_(v) {}
Value::Value(bool v) : type_(Type::BOOLEAN), bool_(v) {}
Value::Value(const char* v) : type_(Type::STRING), string_(v ? v : "") {}
Value::Value(std::string v) : type_(Type::STRING), string_(std::move(v)) {}
Value::Value(ValueVector v) : type_(Type::VECTOR), vector_(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : type_(Type::MAP), map_(std::make_unique<ValueMap>(std::move(v))) {}
Value Value::data(std::string bytes) {
    Value value;
    value.type_ = Type::DATA;
    value.string_ = std::move(bytes);
    return value;
}

Value::Value(const Value& other) { copyFrom(other); }
// Moved unique_ptrs become null and the tag is set to NONE, so the source reads as null
// afterwards.
Value::Value(Value&& other) noexcept
    : type_(other.type_), int_(other.int_), double_(other.double_), bool_(other.bool_),
      string_(std::move(other.string_)), vector_(std::move(other.vector_)), map_(std::move(other.map_)) {
    other.type_ = Type::NONE;
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copying first leaves *this untouched if the copy throws; only then are the fields moved
        // in.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        type_ = other.type_;
        int_ = other.int_;
        double_ = other.double_;
        bool_ = other.bool_;
        string_ = std::move(other.string_);
        vector_ = std::move(other.vector_);
        map_ = std::move(other.map_);
        other.type_ = Type::NONE;
    }
    return *this;
}

Value::~Value() = default;

void Value::reset() {
    type_ = Type::NONE;
    int_ = 0;
    double_ = 0.0;
    bool_ = false;
    string_.clear();
    vector_.reset();
    map_.reset();
}

// Only the copy constructor calls this, on an object whose vector_ and map_ are still null, so a
// source without a container leaves them null.
void Value::copyFrom(const Value& other) {
    type_ = other.type_;
    int_ = other.int_;
    double_ = other.double_;
    bool_ = other.bool_;
    string_ = other.string_;
    if (other.vector_) vector_ = std::make_unique<ValueVector>(*other.vector_);
    if (other.map_) map_ = std::make_unique<ValueMap>(*other.map_);
}

long long Value::asInt64() const {
    switch (type_) {
    case Type::INTEGER: return int_;
    case Type::DOUBLE:
        // NaN and doubles beyond the range would be undefined behaviour when cast (a file can hold
        // any real); they read as 0, as asInt reads them.
        if (!(double_ >= -9223372036854775808.0 && double_ < 9223372036854775808.0)) return 0;
        return static_cast<long long>(double_);
    case Type::BOOLEAN: return bool_ ? 1 : 0;
    // Base-10 prefix parse: "12abc" reads as 12 and "abc" as 0.
    case Type::STRING: return std::strtoll(string_.c_str(), nullptr, 10);
    default: return 0;
    }
}

int Value::asInt() const {
    if (type_ == Type::DOUBLE) {
        // Out-of-range doubles would be undefined behaviour when cast.
        if (!(double_ > -2147483648.0 && double_ < 2147483648.0)) return 0;
        return static_cast<int>(double_);
    }
    const long long v = asInt64();
    // A value from another type that does not fit in 32 bits reads as 0, e.g. the string
    // "5000000000".
    if (v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int>(v);
}

double Value::asDouble() const {
    switch (type_) {
    case Type::INTEGER: return static_cast<double>(int_);
    case Type::DOUBLE: return double_;
    case Type::BOOLEAN: return bool_ ? 1.0 : 0.0;
    case Type::STRING: return std::strtod(string_.c_str(), nullptr);
    default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (type_) {
    case Type::INTEGER: return int_ != 0;
    case Type::DOUBLE: return double_ != 0.0;
    case Type::BOOLEAN: return bool_;
    // Case-sensitive: "False" and "no" read as true.
    case Type::STRING: return !(string_.empty() || string_ == "0" || string_ == "false");
    default: return false;
    }
}

std::string Value::asString() const {
    switch (type_) {
    case Type::INTEGER: return std::to_string(int_);
    case Type::DOUBLE: {
        std::ostringstream out;
        // Default stream precision gives six significant digits: 0.1234567 becomes "0.123457".
        out << double_;
        return out.str();
    }
    case Type::BOOLEAN: return bool_ ? "true" : "false";
    case Type::STRING: return string_;
    // NONE, VECTOR, MAP and DATA all read as the empty string.
    default: return {};
    }
}

const std::string& Value::asData() const {
    static const std::string none;
    return type_ == Type::DATA ? string_ : none;
}

const ValueVector& Value::asValueVector() const { return vector_ ? *vector_ : emptyVector; }

ValueVector& Value::asValueVector() {
    // Any other type is discarded, not only null: a STRING "x" loses its text and becomes an empty
    // vector.
    if (type_ != Type::VECTOR) {
        reset();
        type_ = Type::VECTOR;
        vector_ = std::make_unique<ValueVector>();
    }
    return *vector_;
}

const ValueMap& Value::asValueMap() const { return map_ ? *map_ : emptyMap; }

ValueMap& Value::asValueMap() {
    if (type_ != Type::MAP) {
        reset();
        type_ = Type::MAP;
        map_ = std::make_unique<ValueMap>();
    }
    return *map_;
}

bool Value::operator==(const Value& other) const {
    // Types must match exactly, so Value(1) differs from Value(1.0) and Value(true), and a STRING
    // never equals DATA with the same bytes.
    if (type_ != other.type_) return false;
    switch (type_) {
    case Type::NONE: return true;
    case Type::INTEGER: return int_ == other.int_;
    case Type::DOUBLE: return double_ == other.double_;
    case Type::BOOLEAN: return bool_ == other.bool_;
    case Type::STRING:
    case Type::DATA: return string_ == other.string_;
    case Type::VECTOR: return *vector_ == *other.vector_;
    case Type::MAP: return *map_ == *other.map_;
    }
    return false;
}

} // namespace engine
