#pragma once

#include "cards/CardCode.h"
#include "sim/Effect.h"

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The text that makes a board do one thing at once, for a real board over its link or the board on
// screen: a line without a number, which jam's monitor runs as it arrives, or a statement typed
// into latte's reader, which `ms` starts and `exit()` leaves. Typed to a board at rest (after the
// stop sequence): a running program would keep the lines for afterwards (jam) or take the first
// character as its stop key (latte).
//
//     text = enter(target, outputs) + line + line + ... + leave(target)
//
// Mirroring a held program on a real board (Step and Slow with a real board chosen): the program
// runs held on the board on screen, and each HeldStep's effects go to the real board as
// forEffect() lines as they happen. The timing is approximate: the real board gets no waits (the
// board on screen skips them and the editor shows a countdown), and each line reaches it only
// after it has been typed, a character at a time with the target's pause (jam: 50 ms a
// character, so "LED 1\r\n" arrives about 0.35 s after the step; latte: 5 ms a character). Only
// what can be seen is sent: the real board's own variables, counters and loops are not involved.
class DirectCommand {
  public:
    // Typed once before the lines. jam: a line end, so that the first line starts on a fresh one.
    // latte: starts the reader, and gives it the program's variables, `o` with the pins as they
    // are (`outputs`), which the output cards' code (out(o=o|4)) builds on, and `go`, which the
    // wait cards' code (sleep(1000*go)) reads.
    static std::string enter(Target target, int outputs = 0);
    // Typed once after the lines. jam: nothing. latte: leaves the reader.
    static std::string leave(Target target);

    // The line that makes the effect happen: jam "LED 1\r\n", "OUT 5\r\n", "PWM 3, 145\r\n",
    // "BEEP\r\n"; latte "led(1);\n", "out(o=5);\n" (keeping `o` as the pins are), "pwm(3, 1450);\n",
    // "beep();\n". Nothing for a wait, which is no effect a command makes.
    static std::optional<std::string> forEffect(Target target, const Effect& effect);

    // A card's code (its text with the number filled in, as the generator writes it) as a line
    // that runs at once. Nothing when the code cannot run on its own: empty, a loop's start or
    // end, a label or jump, or (latte) text the reader cannot read or a call other than the
    // board's led, sleep, out, pwm and beep. A wait runs as a wait.
    static std::optional<std::string> forCode(Target target, std::string_view code);

    // Trying one card: enter, the card's line, leave. Nothing when the code cannot run on its own.
    static std::optional<std::string> tryCode(Target target, std::string_view code, int outputs = 0);
};

} // namespace sim
