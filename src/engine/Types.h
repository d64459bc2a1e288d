/*
 * Defines the engine's value types: 2D points, sizes, rectangles, byte and float colors, and
 * affine transforms, all plain structs that check nothing. Rect builds on Vec2 and Size, and
 * AffineTransform maps both points and rectangles. Color4B and Color4F convert into each other:
 * bytes are divided by 255 one way, and floats are clamped and rounded back the other way. The
 * named constants are inline constexpr, so every translation unit shares one definition.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

// Points and vectors in design space: origin bottom-left, y up.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Nothing guards s == 0; the result follows float rules, giving infinities or NaN.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison; fuzzyEquals is the version with a tolerance.
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }

    // std::hypot avoids the overflow or underflow that squaring large or tiny components could
    // cause.
    float length() const { return std::hypot(x, y); }
    // Skips the square root, so it is cheaper when only comparing distances.
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    float dot(const Vec2& o) const { return x * o.x + y * o.y; }
    // Example: (0, 0) and (4, 2) give (2, 1).
    Vec2 getMidpoint(const Vec2& o) const { return {(x + o.x) / 2, (y + o.y) / 2}; }
    bool equals(const Vec2& o) const { return *this == o; }
    // Each axis is checked separately and inclusively, so the tolerance is a square, not a circle.
    // Example: (0, 0) and (0.1, 0.1) match with variance 0.1.
    bool fuzzyEquals(const Vec2& o, float variance) const {
        return std::fabs(x - o.x) <= variance && std::fabs(y - o.y) <= variance;
    }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};
// Lets the scalar come first, as in 2.0f * v.
constexpr Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}
using Point = Vec2;

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
// Anchors are fractions of a size, with x across and y up, so (0.5, 0.5) is the center.
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
// Because y points up, the top edge has y 1 and the bottom edge y 0.
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_RIGHT{1.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_LEFT{0.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_RIGHT{1.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_TOP{0.5f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM{0.5f, 0.0f};

// Rotation angles in degrees about x, y and z.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vec3& o) const { return !(*this == o); }
};

// Nothing keeps the width or height non-negative.
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
    constexpr Size operator+(const Size& o) const { return {width + o.width, height + o.height}; }
    constexpr Size operator-(const Size& o) const { return {width - o.width, height - o.height}; }
    constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const Size& o) const { return !(*this == o); }
    bool equals(const Size& o) const { return *this == o; }

    static const Size ZERO;
};
inline constexpr Size Size::ZERO{0.0f, 0.0f};

// An axis-aligned rectangle; origin is its bottom-left corner.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    // For Rect(10, 20, 30, 40): min x is 10, mid x is 25 and max x is 40. With a negative width,
    // the max is below the min.
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges included.
    bool containsPoint(const Vec2& p) const {
        // With the rectangle above, the corner (40, 60) counts as inside.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Touching edges do not count as intersecting.
    bool intersectsRect(const Rect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    // The overlap, or a zero rectangle when there is none.
    Rect intersection(const Rect& r) const {
        // Example: (0, 0, 10, 10) and (5, 5, 10, 10) give x0 = 5, y0 = 5, x1 = 10, y1 = 10, so the
        // result is (5, 5, 5, 5).
        const float x0 = std::fmax(getMinX(), r.getMinX());
        const float y0 = std::fmax(getMinY(), r.getMinY());
        const float x1 = std::fmin(getMaxX(), r.getMaxX());
        const float y1 = std::fmin(getMaxY(), r.getMaxY());
        // Touching or separate rectangles give a zero size, but the origin stays at (x0, y0)
        // rather than at the zero point.
        if (x1 <= x0 || y1 <= y0) return Rect(x0, y0, 0, 0);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // The bounding box of both: (0, 0, 10, 10) with (20, 5, 5, 5) gives (0, 0, 25, 10). An empty
    // rectangle's origin still stretches the result.
    Rect unionWithRect(const Rect& r) const {
        const float x0 = std::fmin(getMinX(), r.getMinX());
        const float y0 = std::fmin(getMinY(), r.getMinY());
        const float x1 = std::fmax(getMaxX(), r.getMaxX());
        const float y1 = std::fmax(getMaxY(), r.getMaxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
    bool equals(const Rect& o) const { return *this == o; }

    static const Rect ZERO;
};
inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

struct Color4B;
struct Color4F;

struct Color3B {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(std::uint8_t rr, std::uint8_t gg, std::uint8_t bb) : r(rr), g(gg), b(bb) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE;
    static const Color3B BLACK;
    static const Color3B RED;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B GRAY;
};
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

// Straight (not premultiplied) alpha.
struct Color4B {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(std::uint8_t rr, std::uint8_t gg, std::uint8_t bb, std::uint8_t aa)
        : r(rr), g(gg), b(bb), a(aa) {}
    constexpr Color4B(const Color3B& c, std::uint8_t aa) : r(c.r), g(c.g), b(c.b), a(aa) {}
    // Only declared here; it is defined below, once Color4F is complete.
    inline Color4B(const Color4F& c);
    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4B WHITE;
    static const Color4B BLACK;
};
inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};

struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Each byte maps to [0, 1]: 255 gives 1.0 and 128 about 0.502.
    constexpr Color4F(const Color4B& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    // The alpha is already a float and is taken as given, not divided by 255.
    constexpr Color4F(const Color3B& c, float aa)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(aa) {}
    constexpr bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4F& o) const { return !(*this == o); }
};

namespace detail {
inline std::uint8_t unitToByte(float v) {
    // Clamps to [0, 1], scales and rounds to nearest. For example, 0.5 gives 128, -0.2 gives 0,
    // 1.3 gives 255, and NaN gives 0 because fmax returns the non-NaN argument.
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
}
} // namespace detail

inline Color4B::Color4B(const Color4F& c)
    : r(detail::unitToByte(c.r)), g(detail::unitToByte(c.g)), b(detail::unitToByte(c.b)),
      a(detail::unitToByte(c.a)) {}

// A 2x3 affine transform mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    // The default values are the identity.
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float tx = 0.0f, ty = 0.0f;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float ttx, float tty)
        : a(aa), b(bb), c(cc), d(dd), tx(ttx), ty(tty) {}

    // Example: with only tx = 5, the point (1, 2) maps to (6, 2).
    constexpr Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The axis-aligned bounds of the transformed rectangle.
    Rect apply(const Rect& r) const {
        // All four corners are needed because a rotation or negative scale can move any corner to
        // an extreme. Example: a 90° rotation maps (0, 0, 2, 1) to corners (0, 0), (0, 2), (-1, 0)
        // and (-1, 2), giving (-1, 0, 1, 2).
        const Vec2 p0 = apply(Vec2(r.getMinX(), r.getMinY()));
        const Vec2 p1 = apply(Vec2(r.getMaxX(), r.getMinY()));
        const Vec2 p2 = apply(Vec2(r.getMinX(), r.getMaxY()));
        const Vec2 p3 = apply(Vec2(r.getMaxX(), r.getMaxY()));
        const float x0 = std::fmin(std::fmin(p0.x, p1.x), std::fmin(p2.x, p3.x));
        const float x1 = std::fmax(std::fmax(p0.x, p1.x), std::fmax(p2.x, p3.x));
        const float y0 = std::fmin(std::fmin(p0.y, p1.y), std::fmin(p2.y, p3.y));
        const float y1 = std::fmax(std::fmax(p0.y, p1.y), std::fmax(p2.y, p3.y));
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    // this * other: apply `this` first, then `other` (so child.concat(parentToWorld) is child-to-world).
    constexpr AffineTransform concat(const AffineTransform& o) const {
        // The result maps p to o.apply(apply(p)). For example, its tx is this tx and ty passed
        // through o's linear part, plus o.tx.
        return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
                c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    // The identity when the transform is singular.
    AffineTransform invert() const {
        // Example: scale 2 with tx 4 has det 4 and inverts to scale 0.5 with tx -2. The point 1
        // maps to 6, and 6 maps back to 1.
        const float det = a * d - b * c;
        // Only an exactly zero determinant is caught; a nearly singular transform gives very large
        // entries.
        if (det == 0.0f) return {};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    AffineTransform translate(float x, float y) const {
        // The translation is applied before this transform. So scale(2, 2).translate(3, 0) sends
        // (0, 0) to (3, 0) and then to (6, 0).
        return AffineTransform(1, 0, 0, 1, x, y).concat(*this);
    }
    AffineTransform scale(float sx, float sy) const {
        // As with translate, the scale acts before this transform, in its input space.
        return AffineTransform(sx, 0, 0, sy, 0, 0).concat(*this);
    }
    // Counter-clockwise by `radians` in a y-up space.
    AffineTransform rotate(float radians) const {
        // Example: π/2 gives cos about 0 and sin 1, mapping (1, 0) to (0, 1).
        const float s = std::sin(radians), co = std::cos(radians);
        return AffineTransform(co, s, -s, co, 0, 0).concat(*this);
    }
    constexpr bool operator==(const AffineTransform& o) const {
        // Exact float comparison, with no tolerance.
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }

    static const AffineTransform IDENTITY;
};
// Default construction already gives the identity.
inline constexpr AffineTransform AffineTransform::IDENTITY{};

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

} // namespace engine
