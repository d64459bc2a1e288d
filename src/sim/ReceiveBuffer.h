#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace sim {

// Characters received and not yet read, oldest first, each with where it arrived: its position
// among all the characters the board received. A byte each, and a record only where those
// positions jump (a character taken out of the stream, or dropped), so a full buffer is small and
// every character goes in and out in constant time.
class ReceiveBuffer {
  public:
    struct Received {
        char c;
        std::size_t offset;
    };

    bool empty() const { return head_ == bytes_.size(); }
    std::size_t size() const { return bytes_.size() - head_; }
    // The oldest character; the buffer must not be empty.
    Received front() const { return {bytes_[head_], runs_.front().offset}; }
    void pop();
    void push(Received received);
    void clear();
    // Moves every character, in order, to the end of `other`.
    void moveTo(ReceiveBuffer& other);

  private:
    // Characters that arrived one after another.
    struct Run {
        std::size_t offset; // of the first
        std::size_t length;
    };

    std::string bytes_;
    std::size_t head_ = 0; // bytes_ before it are read
    std::deque<Run> runs_;
};

} // namespace sim
