#pragma once

#include "cards/CardCode.h"
#include "sim/StopReport.h"

#include <cstdint>
#include <optional>
#include <vector>

class CardField;

namespace lessons {

// One visible change a program made: the channel (Goal.h's kLedChannel, kOutputsChannel,
// pwmChannel(pin), kBeepChannel), what it shows after it (the LED 0 or 1, the output pins as bits,
// the pulse; 0 for a beep), when, and the field row of the card that made it (-1 when unknown).
struct TraceEvent {
    int channel = 0;
    int value = 0;
    double at = 0; // seconds from the program's start
    int row = -1;

    bool operator==(const TraceEvent&) const = default;
};

// What a program did on a board of its own, on a virtual clock.
struct ProgramTrace {
    // The program's changes, in order. An effect that leaves its channel as it was (the LED
    // switched on while on) is no change and is left out; every beep is one.
    std::vector<TraceEvent> events;
    // The program started.
    bool started = false;
    // It ran to its end within the span: what it showed last, it shows for good.
    bool ended = false;
    // Seconds from its start to its end, or to where the trace stops (the span's end, or the last
    // effect kept when it made more than a run keeps).
    double end = 0;
    // It could not go on, or (latte) could not be read at all: why, and the field row of the line
    // at fault (-1 when no row can be named).
    std::optional<sim::StopReport> fault;
    int faultRow = -1;
};

// Types the field's program into a new board on screen for `target` exactly as Run types it (the
// generator through the transfer and the Simulator's link, the row of every line noted), and runs
// it on the board's virtual clock for `seconds` of board time. A loop without waits costs the
// most: 10,000 steps a second of board time.
//
// The generator reads the target from DeviceManager: for another target than the current one,
// it is set for the typing and put back, so call this on the main thread while no transfer runs.
ProgramTrace runProgram(const CardField& field, Target target, double seconds);

} // namespace lessons
