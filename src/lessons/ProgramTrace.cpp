/*
 * Types a field's program into a new simulated board the way Run does, runs it on the virtual
 * clock, and turns the board's effects into a trace of visible changes. RowMarking wraps the
 * generator and notes which input characters each row's line took. rowAt uses those notes to map
 * the input offsets on faults and effects back to field rows. TargetFor switches DeviceManager's
 * target for the typing only.
 */
#include "lessons/ProgramTrace.h"

#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "lessons/Goal.h"
#include "link/SimulatorLink.h"
#include "link/Transfer.h"
#include "sim/SimBoard.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace lessons {

namespace {

// Where each row's line went in the board's input, as the editor's Simulator notes it.
struct SentRow {
    std::size_t begin;
    std::size_t end;
    int row;
};

class RowMarking : public ChunkSource {
  public:
    RowMarking(ProgramGenerator& generator, const sim::SimBoard& board, std::vector<SentRow>& sent)
        : generator_(generator), board_(board), sent_(sent) {}
    void reset() override { generator_.reset(); }
    std::optional<TextChunk> next() override {
        std::optional<TextChunk> chunk = generator_.next();
        // A chunk's span starts at the board's received count when the generator hands the chunk
        // out. Chunks with no row (lastRow below 0) are passed on without a note.
        if (chunk && generator_.lastRow() >= 0) {
            const std::size_t begin = board_.receivedCount();
            sent_.push_back({begin, begin + chunk->text.size(), generator_.lastRow()});
        }
        return chunk;
    }

  private:
    ProgramGenerator& generator_;
    const sim::SimBoard& board_;
    std::vector<SentRow>& sent_;
};

// The generator reads the target from DeviceManager at its reset.
class TargetFor {
  public:
    // The current target is saved here and put back by the destructor, so it is restored on every
    // way out of the typing block.
    explicit TargetFor(Target target) : previous_(DeviceManager::getInstance()->target.load()) {
        DeviceManager::getInstance()->target = static_cast<int>(target);
    }
    ~TargetFor() { DeviceManager::getInstance()->target = previous_; }
    TargetFor(const TargetFor&) = delete;
    TargetFor& operator=(const TargetFor&) = delete;

  private:
    int previous_;
};

int rowAt(const std::vector<SentRow>& sent, std::optional<std::size_t> offset) {
    // With no offset, or an offset in no noted span, the answer is -1. The search is linear over
    // the spans.
    if (!offset) return -1;
    for (const SentRow& row : sent)
        if (*offset >= row.begin && *offset < row.end) return row.row;
    return -1;
}

double secondsOf(sim::Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

ProgramTrace runProgram(const CardField& field, Target target, double seconds) {
    const std::unique_ptr<sim::SimBoard> board = sim::SimBoard::create(target);
    // Nobody reads the board's own record: the run returns the effects.
    board->effects().setCapacity(0);
    std::vector<SentRow> sent;
    {
        // This block ends before the run, so the target is back to its old value before the board
        // starts running.
        const TargetFor typing(target);
        ProgramGenerator generator(field);
        RowMarking chunks(generator, *board, sent);
        SimulatorLink link(*board);
        // The cancel flag is never set, so the transfer is never cancelled.
        const std::atomic<bool> never{false};
        Transfer transfer(link, never, {});
        // The board on screen takes every character, so the transfer cannot fail.
        transfer.sendProgram(
            chunks, [](const KestrelAppsError&) {}, [] {});
    }

    const auto span =
        std::chrono::duration_cast<sim::Clock::duration>(std::chrono::duration<double>(seconds));
    // Enough steps for the whole span of a loop without waits, and for the typed lines before it.
    const std::uint64_t budget = static_cast<std::uint64_t>(span / sim::SimBoard::kStepTime) + 100'000;
    const sim::VirtualRun run = board->runFor(span, budget);

    ProgramTrace trace;
    trace.started = run.outcome != sim::VirtualRun::Outcome::noProgram;
    // A run counts as ended only when it stopped by itself without a fault. Running out of time or
    // steps leaves ended false.
    trace.ended = run.outcome == sim::VirtualRun::Outcome::stopped && !run.faulted();
    trace.end = secondsOf(run.end - run.start);
    // A program that never started but has a stop report is one the board could not read, and that
    // report is kept as its fault.
    if (run.faulted() || (!trace.started && run.stop)) {
        trace.fault = run.stop;
        trace.faultRow = rowAt(sent, run.stop->inputOffset);
    }
    // A run that kept only its first effects is known up to the last one kept.
    if (run.effectsNotKept > 0 && !run.effects.empty()) {
        // Effects were dropped, so what happened after the last kept one is unknown. The trace
        // stops there and is not treated as ended.
        trace.ended = false;
        trace.end = secondsOf(run.effects.back().at - run.start);
    }

    // Every channel starts at 0, so a first effect that sets 0, such as the LED switched off at
    // the start, counts as no change and is skipped.
    std::array<int, kChannelCount> shown{};
    for (const sim::Effect& effect : run.effects) {
        TraceEvent event;
        switch (effect.kind) {
        case sim::Effect::Kind::led:
            event.channel = kLedChannel;
            break;
        case sim::Effect::Kind::outputs:
            event.channel = kOutputsChannel;
            break;
        case sim::Effect::Kind::pwm:
            // A pulse on a pin outside 1 to 6 has no channel and is dropped.
            if (effect.pin < 1 || effect.pin > 6) continue;
            event.channel = pwmChannel(effect.pin);
            break;
        case sim::Effect::Kind::beep:
            event.channel = kBeepChannel;
            break;
        case sim::Effect::Kind::waitStart:
        case sim::Effect::Kind::waitEnd:
            continue;
        }
        event.value = event.channel == kBeepChannel ? 0 : effect.value;
        int& now = shown[static_cast<std::size_t>(event.channel)];
        // Every beep is kept, even a repeat, because its value is always 0 and would otherwise
        // look like no change.
        if (event.channel != kBeepChannel && now == event.value) continue;
        now = event.value;
        event.at = secondsOf(effect.at - run.start);
        event.row = rowAt(sent, effect.inputOffset);
        trace.events.push_back(event);
    }
    return trace;
}

} // namespace lessons
