#pragma once

#include "cards/ProgramGenerator.h"
#include "field/WorkerLifeline.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct KestrelAppsError;

// Direct commands for the chosen board (not the board on screen): a card tried, or the effects of
// a program stepped on screen. They are typed in the order given, by one worker at a time, with the
// target's pause after each character; a run or stop of the program cancels what is left.
class DirectTyping {
  public:
    explicit DirectTyping(WorkerLifeline& lifeline);

    // A new series: what an earlier one (or a transfer) still types is cancelled, the board's
    // program is stopped by the stop sequence, and `text` follows it.
    void begin(const std::string& text);
    // Typed after what is queued; dropped when the series was cancelled since.
    void add(const std::string& text);
    // A series was begun and not cancelled since.
    bool isOpen() const;

    // A write failed; on the main thread.
    std::function<void(const KestrelAppsError&)> failed;

  private:
    struct Queue {
        std::mutex mutex;
        std::deque<TextChunk> chunks;
        bool typing = false; // a worker takes chunks from this queue
    };

    void push(TextChunk chunk);

    WorkerLifeline& lifeline_;
    WorkerLifeline::TicketPtr ticket_;
    std::shared_ptr<Queue> queue_;
};
