#pragma once

#include <cmath>

namespace program {

// A point or a displacement in field content units: the field's own coordinates, whatever its
// zoom or scroll, origin at the bottom left of the field, y up.
struct Point {
    float x = 0;
    float y = 0;

    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    Point operator*(float s) const { return {x * s, y * s}; }
    Point& operator+=(const Point& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    bool operator==(const Point&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Point& o) const { return (*this - o).length(); }
    float dot(const Point& o) const { return x * o.x + y * o.y; }
};

// A width and a height in content units.
struct Extent {
    float width = 0;
    float height = 0;

    bool operator==(const Extent&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
};

} // namespace program
