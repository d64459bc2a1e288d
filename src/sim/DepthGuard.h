#pragma once

// One level deeper for as long as it lives: a recursive reader or runner counts how deep it is, so
// that text nested without end stops it with an error instead of running it out of stack.
class DepthGuard {
  public:
    explicit DepthGuard(int& depth) : depth_(++depth) {}
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    int& depth_;
};
