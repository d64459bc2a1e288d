#pragma once

#include <string>
#include <vector>

// The board family a program is written for.
enum class Target : int { jam = 0, latte = 1 };

// A palette tab; a card is named by its card set and its index within the set.
enum class CardSet : int { basic = 0, paprika = 1, full = 2 };

inline constexpr int kTargetCount = 2;
inline constexpr int kCardSetCount = 3;

// Stands in a loop card's text for the loop's own name: its counter, or its label (jam).
inline constexpr char kLoopName[] = "$";

// Which cards open and close a loop, and which end belongs to which start: an end card shows the
// mark of its start (forever, 3, 5 or a typed count) and closes only a start with that mark.
enum class LoopKind : int { none = 0, forever, three, five, typed };
enum class LoopEdge : int { none = 0, opens, closes };

struct LoopMark {
    LoopEdge edge = LoopEdge::none;
    LoopKind kind = LoopKind::none;

    bool operator==(const LoopMark&) const = default;
};

// What a number card's number means, for the child and for the board.
enum class NumberUnit : int { seconds, times };

// The numbers a number card can hold on one target. A number is kept in steps of 10^-decimals,
// which the card shows exactly; the board is told the count of steps times unitsPerStep, a plain
// integer in its own unit (sixtieths of a second, milliseconds, passes).
struct NumberRange {
    long long minimum = 0; // in steps
    long long maximum = 0; // in steps
    int decimals = 0;
    int unitsPerStep = 1;
    NumberUnit unit = NumberUnit::times;

    bool operator==(const NumberRange&) const = default;
};

// What one card contributes to a program for one target. Entries set only what differs.
struct CardCode {
    int kind = 0;     // 1: a number card, whose typed number replaces the placeholder
    std::string text; // may hold line feeds
    int delayMs = -1; // pause after each sent character; -1: the target's default
    bool appendNewline = true;
    bool echo = true; // shown in the transfer console
    std::string placeholder;
    float scale = 1.0f; // the typed number is multiplied by this for the card's back label
    LoopMark loop;      // the text holds kLoopName where the loop's own name goes
    NumberRange range;  // number cards only

    bool operator==(const CardCode&) const = default;
};

// Where a number card draws one of its number labels, in points.
struct InputRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const InputRect&) const = default;
};

using InputRects = std::vector<InputRect>;

// The constants of a target: what frames the program lines and how they are joined and paced.
struct TargetProfile {
    std::vector<CardCode> prologue;
    std::vector<CardCode> epilogue;
    CardCode breakCode;
    CardCode stopCode;
    int defaultDelayMs = 0;
    std::string separator;
    std::string newline;
    bool lineNumbers = false;
    // The counter of a counted loop by how many counted loops enclose it: the first for the
    // outermost. Declared in the prologue where the language asks for it.
    std::vector<std::string> loopVariables;
    // The label of the first forever loop; later ones add letters (jam only).
    std::string foreverLabel;
    std::string numberAtlas;
    std::string targetButtonImageOn;
    std::string targetButtonImage;
};
