#pragma once

#include <cstddef>
#include <optional>

namespace sim {

// Why the last stored program on a board stopped, and where: what the editor needs to say it in a
// child's words and mark the row. The board's console keeps its own text for the teacher.
struct StopReport {
    enum class Reason {
        ended,  // it ran to its end, or to END (jam) or exit() (latte)
        broken, // the stop key ended it: jam's ESC, or a character a latte program received
        fault,  // it could not go on; `fault` says why
    };
    enum class Fault {
        none,
        syntax,            // a line the board cannot read
        numberOutOfRange,  // jam: a number beyond 32767, however it is written (1e+06)
        notWholeNumber,    // jam: a number with a point or an exponent (2.5): jam counts in whole numbers
        unknownStatement,  // jam: a word that is no statement (HELLO)
        unknownFunction,   // latte: a call of a function the board does not have (blink())
        undefinedVariable, // latte: a name that was never given a value
        noSuchPin,         // a pin outside 1 to 6 (jam: OUT 7,1, PWM 9,60; latte: pwm(9, 1000))
        noSuchLine,        // jam: GOTO to a line or label that is not there, NEXT back to a line gone
        nextWithoutFor,    // jam: NEXT with no FOR open
        tooDeep,           // brackets, calls, signs or blocks nested deeper than the board reads
    };

    Reason reason = Reason::ended;
    Fault fault = Fault::none;
    // Where the line it stopped in arrived, counted as runningInputOffset counts: the line that
    // ran last (ended), the line running when the key came (broken), or the line at fault. Nothing
    // when no line had run (jam: RUN without a program).
    std::optional<std::size_t> inputOffset;

    bool operator==(const StopReport&) const = default;
};

} // namespace sim
