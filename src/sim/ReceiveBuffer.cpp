#include "sim/ReceiveBuffer.h"

namespace sim {

namespace {
// Read bytes are cut off the front once there are this many and they are at least half: each
// byte is moved at most once on average.
constexpr std::size_t kCompactFrom = 4096;
} // namespace

void ReceiveBuffer::pop() {
    ++head_;
    Run& run = runs_.front();
    ++run.offset;
    if (--run.length == 0) runs_.pop_front();
    if (head_ == bytes_.size()) {
        bytes_.clear();
        head_ = 0;
    } else if (head_ >= kCompactFrom && head_ * 2 >= bytes_.size()) {
        bytes_.erase(0, head_);
        head_ = 0;
    }
}

void ReceiveBuffer::push(Received received) {
    bytes_ += received.c;
    if (!runs_.empty() && runs_.back().offset + runs_.back().length == received.offset) {
        ++runs_.back().length;
    } else {
        runs_.push_back({received.offset, 1});
    }
}

void ReceiveBuffer::clear() {
    bytes_.clear();
    head_ = 0;
    runs_.clear();
}

void ReceiveBuffer::moveTo(ReceiveBuffer& other) {
    if (empty()) return;
    other.bytes_.append(bytes_, head_);
    for (const Run& run : runs_) {
        if (!other.runs_.empty() && other.runs_.back().offset + other.runs_.back().length == run.offset) {
            other.runs_.back().length += run.length;
        } else {
            other.runs_.push_back(run);
        }
    }
    clear();
}

} // namespace sim
