#pragma once

namespace sim {

// How deep the boards' readers and runners nest, one limit for all: brackets, signs, calls and
// assignments in expressions, blocks and loops in statements, and the tree a latte expression is
// compiled to. A full field nests about half as deep.
inline constexpr int kMaxNesting = 100;

// One level deeper for as long as it lives: a recursive reader or runner counts how deep it is, so
// that text nested without end stops it with an error instead of running it out of stack.
class DepthGuard {
  public:
    explicit DepthGuard(int& depth) : depth_(++depth) {}
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

    bool tooDeep() const { return depth_ > kMaxNesting; }

  private:
    int& depth_;
};

} // namespace sim
